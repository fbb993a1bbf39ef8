#include "app/fonts.h"

#include "platform/engine/log.h"

namespace app_fonts {

std::vector<std::shared_ptr<const ui::Font>> Load(const FontFolders& folders) {
  const ui::FaceFiles quicksand{folders.quicksand + "/Quicksand-Medium.ttf", folders.quicksand + "/Quicksand-Bold.ttf"};
  const ui::FaceFiles dejavu{folders.dejavu + "/DejaVuSans.ttf", folders.dejavu + "/DejaVuSans-Bold.ttf"};
  const ui::FaceFiles ipa{folders.ipa + "/ipagp.ttf", ""};  // no bold face: bold runs use regular
  std::vector<std::shared_ptr<const ui::Font>> fonts;
  auto main = ui::Font::loadTrueType("Default", {quicksand, dejavu, ipa});
  if (!main) {
    engine::logWarning("The Quicksand font is missing; text is drawn with DejaVu Sans");
    main = ui::Font::loadTrueType("Default", {dejavu, ipa});
  }
  if (main) fonts.push_back(std::move(main));
  // Only some languages' themes pick these: their files are read when they are first shown.
  if (auto sans = ui::Font::loadTrueTypeOnFirstUse("DejaVuSans", {dejavu})) fonts.push_back(std::move(sans));
  if (auto gothic = ui::Font::loadTrueTypeOnFirstUse("IPAPGothic", {ipa})) fonts.push_back(std::move(gothic));
  return fonts;
}

}  // namespace app_fonts
