#pragma once
// The resident set counts every page of a mapped file that the process has touched, and a
// page once touched stays counted until the kernel needs the memory. Starting the GL driver
// on a software rasteriser reads tens of megabytes of library code and tables exactly once
// (the dynamic loader's relocation tables, the shader compiler's start-up code), which an
// offscreen run that draws one picture would otherwise carry to its end.
//
// releaseCleanFilePages drops the process's mappings of such pages: file-backed, private,
// not writable and holding no page of the process's own (one written before the mapping was
// made read-only, as the loader does with relocated data, keeps the whole mapping). The
// pages stay in the page cache and come back on the next touch as a minor fault; nothing a
// mapping held is lost. Call it where no other thread is loading a library (the loader
// writes into mappings it then makes read-only). Linux only; elsewhere it releases nothing.
#include <cstddef>

namespace render {

struct ReleasedPages {
  std::size_t mappings = 0;    // mappings whose pages were released
  std::size_t residentKb = 0;  // what they held in the resident set
};

ReleasedPages releaseCleanFilePages();

}  // namespace render
