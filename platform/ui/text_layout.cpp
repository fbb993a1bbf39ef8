#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace ui {

namespace {

constexpr float kEpsilon = 1e-3f;

constexpr float kMaxFontSize = 10000.f;

// Font sizes outside [0, kMaxFontSize] or not numbers at all are pulled into range.
float saneSize(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, 0.f, kMaxFontSize);
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u3000'; }

// Japanese and Chinese are written without spaces: a line may break between any two of their
// characters, except before closing marks and small kana and after opening brackets.
bool isIdeographic(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
}

bool staysAfter(char32_t c) {  // never starts a line
  static constexpr std::u32string_view kClosing =
      U"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u30FC\u300D\u300F\uFF09\u3011\u3009\u300B\u3015"
      U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5"
      U"\u30E7\u30EE\u30F5\u30F6\u309D\u309E\u30FD\u30FE\u3005\u2026!?.,:;)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}

bool staysBefore(char32_t c) {  // never ends a line
  static constexpr std::u32string_view kOpening = U"\u300C\u300E\uFF08\u3010\u3008\u300A\u3014([{";
  return kOpening.find(c) != std::u32string_view::npos;
}

// Whether a line may break between `before` and `after` though no space stands there.
bool breaksBetween(char32_t before, char32_t after) {
  return (isIdeographic(before) || isIdeographic(after)) && !isSpace(before) && !isSpace(after) && !staysAfter(after) &&
         !staysBefore(before);
}

struct Char {
  char32_t cp;
  const TextStyle* style;
  float size;
};

struct LineRange {
  size_t begin = 0, end = 0;  // [begin, end) into the character list, newline excluded
};

struct Measured {
  std::vector<Char> chars;
  std::vector<LineRange> lines;
  std::vector<float> lineWidth;
  std::vector<float> lineSize;  // largest font size on the line
  bool splitWord = false;
  float width = 0.f;
  float height = 0.f;
};

float advanceOf(const GlyphMetrics& m, const Char& c, const Char* prev) {
  float a = m.advance(c.cp, c.style->bold) * c.size;
  if (prev) a += m.kerning(prev->cp, c.cp) * c.size;
  return a;
}

// Width of chars [b, e) without trailing whitespace.
float widthOf(const GlyphMetrics& m, const std::vector<Char>& chars, size_t b, size_t e) {
  while (e > b && isSpace(chars[e - 1].cp)) --e;
  float w = 0.f;
  for (size_t i = b; i < e; ++i) w += advanceOf(m, chars[i], i > b ? &chars[i - 1] : nullptr);
  return w;
}

// The widths, sizes and total height of the lines of `r`.
void measureLines(Measured& r, const GlyphMetrics& m, float size) {
  r.lineSize.clear();
  r.lineWidth.clear();
  r.width = r.height = 0.f;
  for (size_t l = 0; l < r.lines.size(); ++l) {
    const auto [b, e] = r.lines[l];
    float maxSize = 0.f;
    for (size_t k = b; k < e; ++k) maxSize = std::max(maxSize, r.chars[k].size);
    if (e == b) maxSize = size;
    r.lineSize.push_back(maxSize);
    const float w = widthOf(m, r.chars, b, e);
    r.lineWidth.push_back(w);
    r.width = std::max(r.width, w);
    r.height += maxSize * m.lineHeight();
  }
  if (!r.lineSize.empty()) r.height -= r.lineSize.back() * m.lineGap();
}

Measured measure(const RichText& text, const GlyphMetrics& m, float size, float wrapWidth) {
  Measured r;
  for (const auto& span : text.spans) {
    const float s = span.style.sizeFor(size);
    for (char32_t cp : span.text) r.chars.push_back({cp, &span.style, s});
  }

  const bool wrap = wrapWidth > 0.f;
  size_t lineBegin = 0;
  auto endLine = [&](size_t end) { r.lines.push_back({lineBegin, end}); };

  size_t i = 0;
  float x = 0.f;
  size_t lastBreak = SIZE_MAX;  // first char after the line's last break (a space, or between ideographs)
  while (i < r.chars.size()) {
    const Char& c = r.chars[i];
    if (c.cp == U'\n') {
      endLine(i);
      lineBegin = ++i;
      x = 0.f;
      lastBreak = SIZE_MAX;
      continue;
    }
    if (i > lineBegin && breaksBetween(r.chars[i - 1].cp, c.cp)) lastBreak = i;
    const float a = advanceOf(m, c, i > lineBegin ? &r.chars[i - 1] : nullptr);
    if (wrap && !isSpace(c.cp) && i > lineBegin && x + a > wrapWidth + kEpsilon) {
      size_t breakAt = i;
      if (lastBreak != SIZE_MAX && lastBreak > lineBegin) {
        breakAt = lastBreak;
      } else if (!isSpace(r.chars[i - 1].cp)) {
        r.splitWord = true;  // one word longer than the line
      }
      endLine(breakAt);
      lineBegin = breakAt;
      lastBreak = SIZE_MAX;
      x = 0.f;
      for (size_t k = lineBegin; k < i; ++k) x += advanceOf(m, r.chars[k], k > lineBegin ? &r.chars[k - 1] : nullptr);
      continue;  // re-measure c at the start of (or within) the new line
    }
    x += a;
    if (isSpace(c.cp)) lastBreak = i + 1;
    ++i;
  }
  endLine(r.chars.size());
  measureLines(r, m, size);
  return r;
}

bool fits(const Measured& r, const math::Rect& rect) {
  if (r.splitWord) return false;
  return r.width <= rect.width + kEpsilon && r.height <= rect.height + kEpsilon;
}

// The largest size in tenths of a point within [minSize, maxSize] at which the text fits the
// rectangle (wrapped at wrapWidth when above 0); none when it does not fit even at minSize.
std::optional<float> largestFittingSize(const RichText& text, const GlyphMetrics& m, float minSize, float maxSize,
                                        float wrapWidth, const math::Rect& rect) {
  // Tenths of a point, so the result is the same on every run and machine.
  int lo = static_cast<int>(std::ceil(minSize * 10.f - kEpsilon));
  int hi = std::max(lo, static_cast<int>(std::floor(maxSize * 10.f + kEpsilon)));
  std::optional<float> best;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const float size = static_cast<float>(mid) / 10.f;
    if (fits(measure(text, m, size, wrapWidth), rect)) {
      best = size;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

bool endsSentence(char32_t c) {
  return c == U'.' || c == U'!' || c == U'?' || c == U'\u3002' || c == U'\uFF01' || c == U'\uFF1F';
}

// Japanese phrases end at a comma or after a particle: a line broken there keeps its words
// whole ("データを / 削除します" rather than "削 / 除します").
bool endsPhrase(char32_t c) {
  static constexpr std::u32string_view kEnds = U"\u3001\uFF0C\u3092\u306F\u304C\u306B\u3067\u3068\u3078\u3082";
  return kEnds.find(c) != std::u32string_view::npos;
}

// The text of the two lines of `r` (one paragraph) broken instead at the break nearest its
// middle that `breaksBefore(i)` allows (a line may end before character i), when both lines
// fit `rect` and the narrower is at least `minShare` of the wider. Blanks at the break go.
template <class BreaksBefore>
std::optional<Measured> splitAt(const Measured& r, const GlyphMetrics& m, float size, const math::Rect& rect,
                                float minShare, BreaksBefore breaksBefore) {
  const std::vector<Char>& chars = r.chars;
  if (r.lines.size() != 2 || r.lines[0].begin != 0 || r.lines[1].end != chars.size()) return std::nullopt;
  for (const Char& c : chars)
    if (c.cp == U'\n') return std::nullopt;
  const float total = widthOf(m, chars, 0, chars.size());
  std::optional<Measured> best;
  float bestOffset = 0.f;
  for (size_t i = 1; i + 1 < chars.size(); ++i) {
    if (!breaksBefore(i)) continue;
    size_t next = i;
    while (next < chars.size() && isSpace(chars[next].cp)) ++next;
    if (next >= chars.size()) continue;
    Measured split = r;
    split.lines = {{0, i}, {next, chars.size()}};
    split.splitWord = false;
    measureLines(split, m, size);
    const float a = split.lineWidth[0], b = split.lineWidth[1];
    if (std::min(a, b) < minShare * std::max(a, b) || !fits(split, rect)) continue;
    const float offset = std::abs(a - total * 0.5f);
    if (!best || offset < bestOffset) {
      best = std::move(split);
      bestOffset = offset;
    }
  }
  return best;
}

// Two lines of a centred text read best broken between two sentences ("Well done! / Ready for
// the next one?"), when neither line is under half the other; Japanese, which breaks between
// any two characters, at the end of a phrase rather than inside a word.
std::optional<Measured> preferredSplit(const Measured& r, const GlyphMetrics& m, float size, const math::Rect& rect) {
  const std::vector<Char>& chars = r.chars;
  const auto sentence = [&](size_t i) {
    // Latin scripts break at the blank after the stop; Japanese right after its stop.
    return endsSentence(chars[i - 1].cp) && !staysAfter(chars[i].cp) &&
           (isSpace(chars[i].cp) || isIdeographic(chars[i - 1].cp));
  };
  if (std::optional<Measured> split = splitAt(r, m, size, rect, 0.5f, sentence)) return split;
  if (r.lines.size() != 2) return std::nullopt;
  const size_t at = r.lines[1].begin;
  const bool insideWord = at > 0 && at < chars.size() && isIdeographic(chars[at - 1].cp) &&
                          isIdeographic(chars[at].cp) && !endsPhrase(chars[at - 1].cp) &&
                          !endsSentence(chars[at - 1].cp);
  if (!insideWord) return std::nullopt;
  const auto phrase = [&](size_t i) {
    return endsPhrase(chars[i - 1].cp) && isIdeographic(chars[i].cp) && breaksBetween(chars[i - 1].cp, chars[i].cp);
  };
  return splitAt(r, m, size, rect, 0.6f, phrase);
}

// A centred text that wraps is set in lines of even width rather than greedily: the
// narrowest wrap width that keeps its number of lines (a word left alone on the last line
// reads badly under a centred title). A text whose balanced lines would no longer fit keeps
// its greedy ones.
Measured balanced(const RichText& text, const GlyphMetrics& m, float size, Measured greedy, const math::Rect& rect) {
  const size_t lineCount = greedy.lines.size();
  if (lineCount < 2 || greedy.splitWord) return greedy;
  // Wrapping at the widest greedy line gives the greedy lines again; no width below the
  // widest line over the number of lines can hold them.
  float lo = greedy.width / static_cast<float>(lineCount), hi = greedy.width;
  while (hi - lo > 0.25f) {
    const float mid = (lo + hi) * 0.5f;
    const Measured r = measure(text, m, size, mid);
    if (r.lines.size() <= lineCount && !r.splitWord) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  Measured r = measure(text, m, size, hi);
  if (r.lines.size() > lineCount || r.splitWord || (fits(greedy, rect) && !fits(r, rect))) return greedy;
  if (lineCount == 2) {
    if (std::optional<Measured> split = preferredSplit(r, m, size, rect)) return *split;
  }
  return r;
}

}  // namespace

int TextLayout::linkAt(math::Vec2 p) const {
  for (const auto& g : glyphs) {
    if (g.link >= 0 && g.box.contains(p)) return g.link;
  }
  return -1;
}

TextLayout layoutText(const RichText& text, const TextSettings& settings, const math::Rect& rect) {
  const auto font = settings.font ? settings.font : Font::defaultFont();
  const GlyphMetrics& m = *font->metrics;
  const float boxWidth = std::max(rect.width, kEpsilon);
  // A wrapping label wraps at the box's width; a one-line label keeps to its lines while they
  // fit (shrunk where it auto-sizes) and wraps inside the box only when they cannot.
  float wrapWidth = settings.wordWrap ? boxWidth : 0.f;

  float size = saneSize(settings.fontSize, 0.f);
  if (settings.autoSize) {
    const float minSize = saneSize(settings.fontSizeMin, 0.f);
    const float maxSize = std::max(minSize, saneSize(settings.fontSizeMax, minSize));
    std::optional<float> best = largestFittingSize(text, m, minSize, maxSize, wrapWidth, rect);
    if (!best && !settings.wordWrap) {
      wrapWidth = boxWidth;
      best = largestFittingSize(text, m, minSize, maxSize, wrapWidth, rect);
    }
    size = best.value_or(minSize);
  } else if (!settings.wordWrap && !fits(measure(text, m, size, 0.f), rect)) {
    wrapWidth = boxWidth;
  }

  Measured r = measure(text, m, size, wrapWidth);
  if (wrapWidth > 0.f && settings.alignment.horizontal == HorizontalAlignment::Center)
    r = balanced(text, m, size, std::move(r), rect);
  TextLayout out;
  out.fontSize = size;
  out.fits = fits(r, rect);
  out.extent = {r.width, r.height};
  out.links = text.links;

  float top = rect.yMax();
  switch (settings.alignment.vertical) {
    case VerticalAlignment::Top:
      break;
    case VerticalAlignment::Middle:
      top = rect.yMin() + (rect.height + r.height) * 0.5f;
      break;
    case VerticalAlignment::Bottom:
      top = rect.yMin() + r.height;
      break;
  }

  float y = top;
  for (size_t l = 0; l < r.lines.size(); ++l) {
    const auto [b, e] = r.lines[l];
    const float ls = r.lineSize[l];
    const float baseline = y - m.ascent() * ls;
    float x = rect.xMin();
    switch (settings.alignment.horizontal) {
      case HorizontalAlignment::Left:
        break;
      case HorizontalAlignment::Center:
        x += (rect.width - r.lineWidth[l]) * 0.5f;
        break;
      case HorizontalAlignment::Right:
        x += rect.width - r.lineWidth[l];
        break;
    }
    TextLine line;
    line.baseline = baseline;
    line.width = r.lineWidth[l];
    line.height = ls * (m.ascent() + m.descent());
    line.firstGlyph = out.glyphs.size();
    for (size_t k = b; k < e; ++k) {
      const Char& c = r.chars[k];
      // Kerning moves this glyph towards the previous one; its own box is its advance.
      if (k > b) x += m.kerning(r.chars[k - 1].cp, c.cp) * c.size;
      const float a = m.advance(c.cp, c.style->bold) * c.size;
      Glyph g;
      g.character = c.cp;
      g.box = {x, baseline - m.descent() * ls, a, ls * (m.ascent() + m.descent())};
      g.baseline = baseline;
      g.size = c.size;
      if (c.style->color) {
        g.color = *c.style->color;
        g.color.a *= settings.color.a;
      } else {
        g.color = settings.color;
      }
      g.bold = c.style->bold;
      g.italic = c.style->italic;
      g.whitespace = isSpace(c.cp) || c.cp == U'\r';
      g.link = c.style->link;
      g.line = static_cast<int>(l);
      out.glyphs.push_back(g);
      x += a;
    }
    line.glyphCount = out.glyphs.size() - line.firstGlyph;
    out.lines.push_back(line);
    y -= ls * m.lineHeight();
  }

  // Runs: neighbours on one line with the same look.
  for (size_t gi = 0; gi < out.glyphs.size(); ++gi) {
    const Glyph& g = out.glyphs[gi];
    const char32_t one[1] = {g.character};
    if (!out.runs.empty()) {
      GlyphRun& last = out.runs.back();
      const Glyph& prev = out.glyphs[gi - 1];
      if (prev.line == g.line && prev.size == g.size && prev.color == g.color && prev.bold == g.bold &&
          prev.italic == g.italic && prev.link == g.link) {
        last.text += encodeUtf8(std::u32string_view(one, 1));
        ++last.glyphCount;
        continue;
      }
    }
    GlyphRun run;
    run.text = encodeUtf8(std::u32string_view(one, 1));
    run.origin = {g.box.x, g.baseline};
    run.size = g.size;
    run.color = g.color;
    run.bold = g.bold;
    run.italic = g.italic;
    run.link = g.link;
    run.firstGlyph = gi;
    run.glyphCount = 1;
    out.runs.push_back(std::move(run));
  }
  return out;
}

math::Vec2 preferredTextSize(const RichText& text, const TextSettings& settings, float wrapWidth) {
  const auto font = settings.font ? settings.font : Font::defaultFont();
  const float size = saneSize(settings.autoSize ? settings.fontSizeMax : settings.fontSize, 0.f);
  const Measured unwrapped = measure(text, *font->metrics, size, 0.f);
  const Measured wrapped =
      wrapWidth > 0.f && settings.wordWrap ? measure(text, *font->metrics, size, wrapWidth) : unwrapped;
  return {unwrapped.width, wrapped.height};
}

const TextLayout& TextLayoutCache::get(const std::string& text, bool richText, const TextSettings& s,
                                       const math::Rect& rect) {
  const bool parsedValid = valid_ && text_ == text && richText_ == richText;
  const TextSettings& c = settings_;
  if (parsedValid && c.font == s.font && c.fontSize == s.fontSize && c.fontSizeMin == s.fontSizeMin &&
      c.fontSizeMax == s.fontSizeMax && c.autoSize == s.autoSize && c.wordWrap == s.wordWrap &&
      c.alignment == s.alignment && c.color == s.color && rect_ == rect) {
    return layout_;
  }
  if (!parsedValid) parsed_ = parseRichText(text, richText);
  text_ = text;
  richText_ = richText;
  settings_ = s;
  rect_ = rect;
  layout_ = layoutText(parsed_, s, rect);
  valid_ = true;
  return layout_;
}

}  // namespace ui
