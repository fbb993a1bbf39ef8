#pragma once
// The small rich-text markup labels understand:
//   <b>...</b>, <i>...</i>, <color=#RRGGBB[AA]>...</color>, <size=N>...</size> (also N% and
//   +N / -N relative to the label's size), <link="id">...</link> (also <link=id>).
// Anything else that looks like a tag is shown as plain text, and a closing tag without its
// opening one is ignored. Tags nest; each closing tag ends the innermost open tag of its kind.
#include "platform/math/math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// How a run of characters is drawn. Size is a rule applied to the label's font size.
struct TextStyle {
  bool bold = false;
  bool italic = false;
  std::optional<math::Color> color;  // none: the label's own colour
  enum class SizeKind { Inherit, Absolute, Percent, Relative } sizeKind = SizeKind::Inherit;
  float sizeValue = 0.f;
  int link = -1;  // index into RichText::links, -1 outside any link

  // The font size of this run for a label whose size is `base`.
  float sizeFor(float base) const;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextSpan {
  std::u32string text;  // decoded characters, tags removed
  TextStyle style;
};

struct TextLink {
  std::string id;
  std::string text;  // the visible text between the tags (UTF-8)
};

struct RichText {
  std::vector<TextSpan> spans;
  std::vector<TextLink> links;

  // The visible text without markup (UTF-8).
  std::string plainText() const;
};

// Parses markup. Plain text (richText false) yields one span with the text as it stands.
RichText parseRichText(std::string_view text, bool richText = true);

// UTF-8 helpers. Malformed bytes decode to U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// Parses "#RRGGBB" or "#RRGGBBAA" (case-insensitive).
std::optional<math::Color> parseHexColor(std::string_view text);

}  // namespace ui
