// Font files (the themes' faces, read from the fonts folder by stb_truetype): the bytes as a
// face file, read as the text metrics read it, measured, laid out and drawn into the glyph
// atlas as a label's text is.
#include "fuzz/fuzz_support.h"
#include "platform/render/glyph_atlas.h"
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  const std::string path = (fuzz::Folder() / "face.ttf").string();
  fuzz::Write(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::shared_ptr<ui::TrueTypeMetrics> metrics = ui::TrueTypeMetrics::load(path);
  if (!metrics) return 0;
  // Latin, accented, Cyrillic, Greek, Japanese, a CJK ideograph, an emoji, beyond Unicode.
  static constexpr char32_t kCharacters[] = {U'A',      U'g',      U' ',          U'\u00e9', U'\u0416', U'\u03a9',
                                             U'\u3042', U'\u4e00', U'\U0001f600', 0x10ffff,  0x110000};
  (void)metrics->ascent();
  (void)metrics->descent();
  (void)metrics->lineGap();
  for (char32_t a : kCharacters) {
    (void)metrics->advance(a, false);
    (void)metrics->advance(a, true);
    (void)metrics->covers(a);
    (void)metrics->faceIndex(a);
    for (char32_t b : kCharacters) (void)metrics->kerning(a, b);
  }
  auto font = std::make_shared<ui::Font>();
  font->name = "Fuzz";
  font->metrics = metrics;
  font->faces = {ui::FaceFiles{path, {}}};
  ui::TextSettings settings;
  settings.font = font;
  (void)ui::layoutText(ui::parseRichText("Wavy <b>AV</b> \u00e9\u0416\u3042"), settings,
                       math::Rect{0.f, 0.f, 300.f, 100.f});
  render::GlyphAtlas atlas;
  for (char32_t c : {U'A', U'g', U'\u0416', U'\u3042'}) {
    const int face = atlas.faceFor(font.get(), c, false);
    if (face >= 0) (void)atlas.glyph(face, c);
  }
  return 0;
}
