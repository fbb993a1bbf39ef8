#pragma once
// Deterministic text layout: rich text in a rectangle, with word wrap, alignment and
// auto-sizing, giving glyph boxes, glyph runs for a renderer and the link under a point.
#include "platform/math/math.h"
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextAlignment {
  HorizontalAlignment horizontal = HorizontalAlignment::Left;
  VerticalAlignment vertical = VerticalAlignment::Top;
  friend bool operator==(const TextAlignment&, const TextAlignment&) = default;
};

struct TextSettings {
  std::shared_ptr<const Font> font;  // null: Font::defaultFont()
  float fontSize = 36.f;
  bool autoSize = false;  // pick the largest size in [fontSizeMin, fontSizeMax] that fits
  float fontSizeMin = 18.f;
  float fontSizeMax = 72.f;
  TextAlignment alignment;
  // True: lines wrap at the box's width. False: the text keeps to its own lines (shrinking,
  // when it auto-sizes) as long as they fit, and wraps inside the box only when they cannot
  // fit even at the smallest size it may take.
  bool wordWrap = true;
  math::Color color = math::Color::white();
};

struct Glyph {
  char32_t character = 0;
  math::Rect box;  // advance by line extent (ascent to descent) in the layout's space
  float baseline = 0.f;
  float size = 0.f;
  math::Color color;
  bool bold = false, italic = false;
  bool whitespace = false;  // laid out but not drawn
  int link = -1;
  int line = 0;
};

// Consecutive glyphs of one line with one look: what a renderer draws in one go.
struct GlyphRun {
  std::string text;     // UTF-8, whitespace included
  math::Vec2 origin{};  // left end of the run on its baseline
  float size = 0.f;
  math::Color color;
  bool bold = false, italic = false;
  int link = -1;
  size_t firstGlyph = 0, glyphCount = 0;
};

struct TextLine {
  float baseline = 0.f;
  float width = 0.f;   // without trailing whitespace
  float height = 0.f;  // ascent + descent of the line's largest size
  size_t firstGlyph = 0, glyphCount = 0;
};

struct TextLayout {
  float fontSize = 0.f;  // the size used (after auto-sizing)
  bool fits = true;      // the text fits the rectangle without splitting a word
  math::Vec2 extent{};   // widest line, total height
  std::vector<Glyph> glyphs;
  std::vector<GlyphRun> runs;
  std::vector<TextLine> lines;
  std::vector<TextLink> links;

  // The index of the link whose characters contain the point (layout space), or -1.
  int linkAt(math::Vec2 point) const;
};

// Lays the text out in `rect` (any space; glyph boxes come out in the same space).
TextLayout layoutText(const RichText& text, const TextSettings& settings, const math::Rect& rect);

// The size the text wants: the widest line when not wrapped, and the height when wrapped at
// `wrapWidth` (no wrapping when wrapWidth <= 0).
math::Vec2 preferredTextSize(const RichText& text, const TextSettings& settings, float wrapWidth);

// The last layout of a text object, kept until its text, a setting or the rectangle changes.
// The markup is parsed again only when the text or the rich-text switch changed.
class TextLayoutCache {
 public:
  // `settings.font` must be resolved (not null).
  const TextLayout& get(const std::string& text, bool richText, const TextSettings& settings, const math::Rect& rect);

 private:
  std::string text_;
  bool richText_ = true;
  TextSettings settings_;
  math::Rect rect_;
  RichText parsed_;
  TextLayout layout_;
  bool valid_ = false;
};

}  // namespace ui
