#pragma once
// Font assets and the glyph metrics that text layout measures with.
//
// Metrics are in em units: multiply by the font size to get canvas units. Two kinds exist:
// a fixed-advance metric (the default; simple and identical on every machine) and TrueType
// metrics read from a font file with stb_truetype (e.g. DejaVu Sans), for a renderer that
// draws the real glyphs and wants the layout to match.
#include <memory>
#include <string>

namespace ui {

class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;
  // Horizontal advance of a character.
  virtual float advance(char32_t cp, bool bold) const = 0;
  // Extra advance between two neighbours (kerning); 0 by default.
  virtual float kerning(char32_t, char32_t) const { return 0.f; }
  virtual float ascent() const = 0;   // above the baseline, positive
  virtual float descent() const = 0;  // below the baseline, positive
  virtual float lineGap() const = 0;
  float lineHeight() const { return ascent() + descent() + lineGap(); }
};

// Every character advances the same amount: 0.6 em (bold does not widen); ascent 0.8,
// descent 0.2, line gap 0.2, so a line is 1.2 em.
class FixedMetrics final : public GlyphMetrics {
 public:
  float advance(char32_t, bool) const override { return 0.6f; }
  float ascent() const override { return 0.8f; }
  float descent() const override { return 0.2f; }
  float lineGap() const override { return 0.2f; }
};

// Metrics of a TrueType file, with an optional bold face for bold runs.
class TrueTypeMetrics final : public GlyphMetrics {
 public:
  // Loads the files; returns nullptr (and logs) when the regular face cannot be read.
  static std::shared_ptr<TrueTypeMetrics> load(const std::string& regularPath, const std::string& boldPath = {});
  ~TrueTypeMetrics() override;

  float advance(char32_t cp, bool bold) const override;
  float kerning(char32_t a, char32_t b) const override;
  float ascent() const override { return ascent_; }
  float descent() const override { return descent_; }
  float lineGap() const override { return lineGap_; }

  struct Face;

 private:
  TrueTypeMetrics() = default;
  std::unique_ptr<Face> regular_;
  std::unique_ptr<Face> bold_;
  float ascent_ = 0.f, descent_ = 0.f, lineGap_ = 0.f;
};

// A font asset as labels and themes refer to it: a name (what a renderer looks up) and the
// metrics layout uses.
struct Font {
  std::string name;
  std::shared_ptr<const GlyphMetrics> metrics;

  // The default font: fixed metrics under the name "Default".
  static std::shared_ptr<const Font> defaultFont();
  static std::shared_ptr<const Font> make(std::string name, std::shared_ptr<const GlyphMetrics> metrics);
};

// A font material (the look a world label's renderer uses); carried by name only.
struct FontMaterial {
  std::string name;
};

}  // namespace ui
