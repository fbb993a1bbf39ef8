// stb_truetype built into the harnesses that read fonts, with the sanitizers and the coverage
// of the rest, in place of the system's uninstrumented library: a read outside a font is then
// reported where it happens, and its branches guide the fuzzer.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
