#pragma once
// The app's fonts: "Default", the rounded Quicksand for Latin text with DejaVu Sans for every
// script Quicksand lacks (Cyrillic, Greek, Arabic, Hebrew, ...), and "DejaVuSans", which the
// themes pick for some languages. Layout measures with the same faces the renderer draws. A
// face file is read when text first needs it: DejaVu Sans when a character Quicksand lacks
// shows, or the "DejaVuSans" font does.
#include "platform/ui/font.h"

#include <memory>
#include <string>
#include <vector>

namespace app_fonts {

struct FontFolders {
  std::string quicksand = "/usr/share/fonts/truetype/quicksand";
  std::string dejavu = "/usr/share/fonts/truetype/dejavu";
};

// The fonts; a face that is missing is logged when it is first needed and left out (without
// Quicksand the default font is DejaVu Sans, known at once; without DejaVu Sans, "DejaVuSans"
// measures and draws as the fixed-advance font an unknown name gets).
std::vector<std::shared_ptr<const ui::Font>> Load(const FontFolders& folders = {});

}  // namespace app_fonts
