#pragma once
// The app's fonts: "Default", the rounded Quicksand for Latin text with DejaVu Sans for every
// script Quicksand lacks (Cyrillic, Greek, Arabic, Hebrew, ...) and IPA P Gothic for Japanese
// and Chinese characters; "DejaVuSans" and "IPAPGothic", which the themes pick for some
// languages. Layout measures with the same faces the renderer draws. A face file is read when
// text first needs it: a fallback when a character the faces before it lack shows, a themes'
// font when it does.
#include "platform/ui/font.h"

#include <memory>
#include <string>
#include <vector>

namespace app_fonts {

struct FontFolders {
  std::string quicksand = "/usr/share/fonts/truetype/quicksand";
  std::string dejavu = "/usr/share/fonts/truetype/dejavu";
  std::string ipa = "/usr/share/fonts/opentype/ipafont-gothic";
};

// The fonts; a face that is missing is logged when it is first needed and left out (without
// Quicksand the default font is DejaVu Sans, known at once; a themes' font without its file
// measures and draws as the fixed-advance font an unknown name gets).
std::vector<std::shared_ptr<const ui::Font>> Load(const FontFolders& folders = {});

}  // namespace app_fonts
