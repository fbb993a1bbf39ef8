// The program a test programs' precompiled header is built with (test programs are
// position-independent executables, so their header is built as one).
int main() { return 0; }
