// The program a precompiled header for programs (tests, the app's mains) is built with: they
// are position-independent executables, so their header is built as one.
int main() { return 0; }
