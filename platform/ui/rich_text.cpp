/*
 * Turns label markup into styled spans, and converts between UTF-8 and code points. The parser
 * scans for '<', tries the text up to '>' as a tag, and copies whatever it does not accept as
 * visible text. Accepted tags only change the parser's counters and stacks; each piece of text
 * then takes a style built from their current state. Link tags also add an entry to the result,
 * which spans refer to by index and which collects the link's visible text.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ui {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which bytes above 0x7F are
  // where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Strips one pair of quotes, and only when both ends carry the same mark; a lone quote stays in
// the text.
std::string_view unquote(std::string_view s) {
  s = trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

std::optional<float> parseNumber(std::string_view s) {
  float value = 0.f;
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  // std::from_chars accepts a leading minus but not a plus.
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole text has to be used up, so "12abc" is refused rather than read as 12.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

struct SizeRule {
  TextStyle::SizeKind kind;
  float value;
};

// "150%" gives Percent 150, "+4" Relative 4, "-4px" Relative -4 and "24" Absolute 24. A leading
// sign makes a size relative, except before a percentage, where a negative value is refused.
std::optional<SizeRule> parseSize(std::string_view s) {
  s = unquote(s);
  if (s.empty()) return std::nullopt;
  if (s.back() == '%') {
    auto v = parseNumber(s.substr(0, s.size() - 1));
    if (!v || *v < 0.f) return std::nullopt;
    return SizeRule{TextStyle::SizeKind::Percent, *v};
  }
  // The length check keeps a bare "px" from becoming empty, which would make the front() below
  // invalid.
  if (s.size() > 2 && lower(s.substr(s.size() - 2)) == "px") s.remove_suffix(2);
  const bool relative = s.front() == '+' || s.front() == '-';
  auto v = parseNumber(s);
  if (!v) return std::nullopt;
  if (relative) return SizeRule{TextStyle::SizeKind::Relative, *v};
  if (*v < 0.f) return std::nullopt;
  return SizeRule{TextStyle::SizeKind::Absolute, *v};
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  RichText result;

  void run(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '<') {
        const size_t close = text.find('>', i + 1);
        const size_t nextOpen = text.find('<', i + 1);
        // Another '<' before the '>' means this one opens no tag: in "1 < 2 <b>" the first is
        // copied as text and the second is still parsed.
        if (close != std::string_view::npos && (nextOpen == std::string_view::npos || close < nextOpen) &&
            applyTag(text.substr(i + 1, close - i - 1))) {
          i = close + 1;
          continue;
        }
      }
      // Not a tag we know: copy up to the next '<' (or this one character) as text.
      size_t next = text.find('<', i + 1);
      // The search started one past i, so i advances on every round even when the text begins with
      // a refused '<'.
      if (next == std::string_view::npos) next = text.size();
      appendText(decodeUtf8(text.substr(i, next - i)));
      i = next;
    }
  }

 private:
  // A depth rather than a flag, so in "<b><b>x</b>y</b>" the y is still bold.
  int bold_ = 0;
  int italic_ = 0;
  std::vector<math::Color> colors_;
  std::vector<SizeRule> sizes_;
  // Indices into result.links, which stay valid when that vector grows.
  std::vector<int> links_;

  TextStyle current() const {
    TextStyle s;
    s.bold = bold_ > 0;
    s.italic = italic_ > 0;
    if (!colors_.empty()) s.color = colors_.back();
    // Only the innermost rule counts; nested sizes do not multiply or add up.
    if (!sizes_.empty()) {
      s.sizeKind = sizes_.back().kind;
      s.sizeValue = sizes_.back().value;
    }
    s.link = links_.empty() ? -1 : links_.back();
    return s;
  }

  void appendText(const std::u32string& chars) {
    if (chars.empty()) return;
    const TextStyle style = current();
    // Text arrives in pieces, split at refused '<' characters; joining equal styles keeps "a < b"
    // in one span. Two neighbouring links stay apart because their indices differ.
    if (!result.spans.empty() && result.spans.back().style == style) {
      result.spans.back().text += chars;
    } else {
      result.spans.push_back({chars, style});
    }
    if (style.link >= 0) result.links[static_cast<size_t>(style.link)].text += encodeUtf8(chars);
  }

  // Applies a known tag and returns true; returns false for anything else.
  bool applyTag(std::string_view body) {
    // A tag starts right after '<': "a < b > c" is text.
    if (body.empty() || std::isspace(static_cast<unsigned char>(body.front()))) return false;
    const std::string_view t = trim(body);
    const size_t eq = t.find('=');
    const std::string name = lower(trim(t.substr(0, eq)));
    const std::string_view arg = eq == std::string_view::npos ? std::string_view{} : t.substr(eq + 1);
    const bool hasArg = eq != std::string_view::npos;

    if (!hasArg) {
      if (name == "b") return ++bold_, true;
      if (name == "i") return ++italic_, true;
      // A closing tag with nothing open still returns true, so it is swallowed instead of shown,
      // and the depth never drops below 0.
      if (name == "/b") return (bold_ > 0 ? --bold_ : 0), true;
      if (name == "/i") return (italic_ > 0 ? --italic_ : 0), true;
      if (name == "/color") return pop(colors_), true;
      if (name == "/size") return pop(sizes_), true;
      if (name == "/link") return pop(links_), true;
      return false;
    }
    if (name == "color") {
      auto c = parseHexColor(unquote(arg));
      // Returning false before anything is pushed leaves the stack as it was, and the tag is shown
      // as text.
      if (!c) return false;
      colors_.push_back(*c);
      return true;
    }
    if (name == "size") {
      auto s = parseSize(arg);
      if (!s) return false;
      sizes_.push_back(*s);
      return true;
    }
    if (name == "link") {
      // The visible text starts empty and is filled by appendText while this link is the innermost
      // one.
      result.links.push_back({std::string(unquote(arg)), {}});
      links_.push_back(static_cast<int>(result.links.size() - 1));
      return true;
    }
    return false;
  }

  template <class T>
  static void pop(std::vector<T>& v) {
    if (!v.empty()) v.pop_back();
  }
};

}  // namespace

// For a base of 20, Percent 150 gives 30 and Relative -4 gives 16, while Relative -30 stops at 0.
float TextStyle::sizeFor(float base) const {
  switch (sizeKind) {
    case SizeKind::Inherit:
      return base;
    case SizeKind::Absolute:
      return sizeValue;
    case SizeKind::Percent:
      return base * sizeValue / 100.f;
    case SizeKind::Relative:
      return std::max(0.f, base + sizeValue);
  }
  return base;
}

std::string RichText::plainText() const {
  std::u32string all;
  for (const auto& s : spans) all += s.text;
  return encodeUtf8(all);
}

RichText parseRichText(std::string_view text, bool richText) {
  if (!richText) {
    RichText r;
    auto chars = decodeUtf8(text);
    if (!chars.empty()) r.spans.push_back({std::move(chars), {}});
    return r;
  }
  Parser p;
  p.run(text);
  // A member of a local object is not moved implicitly on return, so without std::move the result
  // would be copied.
  return std::move(p.result);
}

std::optional<math::Color> parseHexColor(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha keeps its 1 when only six digits are given; "#FF8000" becomes about (1, 0.5, 0, 1).
  float channels[4] = {1.f, 1.f, 1.f, 1.f};
  for (size_t c = 0; c < text.size() / 2; ++c) {
    const int hi = hexDigit(text[2 * c]);
    const int lo = hexDigit(text[2 * c + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return math::Color(channels[0], channels[1], channels[2], channels[3]);
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, cp = b0 & 0x07;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // After a bad sequence only one byte is skipped, so the bytes behind it are looked at again
    // and a valid character there is not lost.
    if (i + static_cast<size_t>(extra) >= text.size()) {  // sequence cut short
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point for each sequence length; anything lower is an overlong form, such
    // as C0 80 for 0. Surrogates and values above 0x10FFFF are replaced as well.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    // Replaced up front, so the branches below only see code points that UTF-8 can represent.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = U'\uFFFD';
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace ui
