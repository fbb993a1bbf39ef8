#include "app/fonts.h"

#include "platform/engine/log.h"

namespace app_fonts {

std::vector<std::shared_ptr<const ui::Font>> Load(const FontFolders& folders) {
  const ui::FaceFiles quicksand{folders.quicksand + "/Quicksand-Medium.ttf", folders.quicksand + "/Quicksand-Bold.ttf"};
  const ui::FaceFiles dejavu{folders.dejavu + "/DejaVuSans.ttf", folders.dejavu + "/DejaVuSans-Bold.ttf"};
  std::vector<std::shared_ptr<const ui::Font>> fonts;
  auto main = ui::Font::loadTrueType("Default", {quicksand, dejavu});
  if (!main) {
    engine::logWarning("The Quicksand font is missing; text is drawn with DejaVu Sans");
    main = ui::Font::loadTrueType("Default", {dejavu});
  }
  if (main) fonts.push_back(std::move(main));
  // Only some languages' themes pick it: its files are read when it is first shown.
  if (auto sans = ui::Font::loadTrueTypeOnFirstUse("DejaVuSans", {dejavu})) fonts.push_back(std::move(sans));
  return fonts;
}

}  // namespace app_fonts
