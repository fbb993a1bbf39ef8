/*
 * Turns SVG text into shape records: the XML tree is flattened into a list in document order, then
 * each element with a known name becomes one record. Path data goes a longer way: it is cut into
 * one piece per letter, the pieces become commands with numbers, and the commands append to a
 * single point list, curves as sampled positions. Flipping, scaling and dropping repeated points
 * come last, so the steps before them work in the file's own units. A malformed coordinate or a
 * missing required attribute throws out of the whole parse, while an unreadable colour is logged
 * and turns black.
 */
#include "game/geometry/svg_parser.h"

#include "game/geometry/svg_bspline.h"
#include "platform/engine/log.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <regex>

namespace geometry {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Narrows the view without copying, so the result points into the caller's text. Text of blanks
// alone ends as an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The first capture group of `pattern` in `text`, or nothing.
std::optional<std::string> capture(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, pattern)) return std::nullopt;
  return m[1].str();
}

// The number must fill the whole field: "12.5" and "50%" fail because reading stops early, 256 and
// -1 fail on the range. from_chars accepts no leading plus, so one is taken off first.
std::optional<int> parseChannel(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0 || v > 255) return std::nullopt;
  return v;
}

// Empty fields are kept, so parseRgb can count them: "1,,2" gives three parts and an empty text
// gives one. The loop runs one step past the end to close the last part.
std::vector<std::string_view> splitCommas(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ',') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// "rgb(r, g, b)" or "rgba(r, g, b, a)": integer channels 0-255, alpha a decimal 0-1.
bool parseRgb(const std::string& text, bool withAlpha, math::Color& color) {
  // Anchored at the start and captures up to the first closing bracket, or to the end of the text
  // when there is none.
  static const std::regex rgba(R"(^rgba\(([^\)]*))");
  static const std::regex rgb(R"(^rgb\(([^\)]*))");
  const auto inner = capture(text, withAlpha ? rgba : rgb);
  if (!inner) return false;
  const auto parts = splitCommas(*inner);
  if (parts.size() != (withAlpha ? 4u : 3u)) return false;
  std::array<int, 3> c{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto v = parseChannel(parts[i]);
    if (!v) return false;
    c[i] = *v;
  }
  float alpha = 1.f;
  if (withAlpha) {
    float a = 0.f;
    if (!SvgParser::tryParseFloat(parts[3], a) || a < 0.f || a > 1.f) return false;
    // Snaps alpha to a whole 255th, the same steps the hex forms have: 0.5 becomes 127.5, rounds
    // to 128 and is stored as 128/255.
    alpha = std::round(a * 255.f) / 255.f;
  }
  // Written only after all parts were read, so a failed parse leaves the caller's colour as it
  // was.
  color = {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, alpha};
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  std::string_view name;
  const char* hex;
};
// Names must be lower case, because parseHtmlColor lowers the text before comparing. The values
// carry no "#", as they join the hex path after that sign has been cut off.
constexpr NamedColor kNamedColors[] = {
    {"red", "FF0000"},    {"cyan", "00FFFF"},   {"blue", "0000FF"},    {"darkblue", "0000A0"}, {"lightblue", "ADD8E6"},
    {"purple", "800080"}, {"yellow", "FFFF00"}, {"lime", "00FF00"},    {"fuchsia", "FF00FF"},  {"white", "FFFFFF"},
    {"silver", "C0C0C0"}, {"grey", "808080"},   {"gray", "808080"},    {"black", "000000"},    {"orange", "FFA500"},
    {"brown", "A52A2A"},  {"maroon", "800000"}, {"green", "008000"},   {"olive", "808000"},    {"navy", "000080"},
    {"teal", "008080"},   {"aqua", "00FFFF"},   {"magenta", "FF00FF"},
};

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a basic colour name.
bool parseHtmlColor(std::string_view text, math::Color& color) {
  std::string_view digits;
  if (!text.empty() && text.front() == '#') {
    digits = text.substr(1);
  } else {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const NamedColor& n : kNamedColors)
      if (n.name == lower) digits = n.hex;
    if (digits.empty()) return false;
  }
  const std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return false;
  const bool shortForm = n <= 4;
  const std::size_t channels = shortForm ? n : n / 2;
  // Alpha starts at 1, so the forms with three or six digits come out opaque.
  std::array<float, 4> c{0.f, 0.f, 0.f, 1.f};
  for (std::size_t i = 0; i < channels; ++i) {
    int v = 0;
    if (shortForm) {
      const int d = hexDigit(digits[i]);
      if (d < 0) return false;
      // Multiplying by 17 doubles the digit: "A" is 10, and 10 * 17 = 170, which is AA.
      v = d * 17;
    } else {
      const int hi = hexDigit(digits[2 * i]), lo = hexDigit(digits[2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      v = hi * 16 + lo;
    }
    c[i] = v / 255.f;
  }
  color = {c[0], c[1], c[2], c[3]};
  return true;
}

// Rounds before clamping, so channels outside 0 to 1 still give a byte that prints as two hex
// digits.
int toByte(float channel) { return static_cast<int>(std::clamp(std::round(channel * 255.f), 0.f, 255.f)); }

std::string htmlColor(const math::Color& c) {
  return fmt::format("{:02X}{:02X}{:02X}{:02X}", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
}

std::string elementName(const pugi::xml_node& e) { return fmt::format("<{}>", e.name()); }

// The text of a required attribute.
std::string_view required(const pugi::xml_node& e, const char* name) {
  // Checks presence alone: an attribute that is there but empty passes here and fails later in
  // parseFloat. The returned view points into the document, which must outlive it.
  const pugi::xml_attribute a = e.attribute(name);
  if (!a) throw SvgError(fmt::format("{} is missing its \"{}\" attribute", elementName(e), name));
  return a.value();
}

float requiredFloat(const pugi::xml_node& e, const char* name) { return SvgParser::parseFloat(required(e, name)); }

float optionalFloat(const pugi::xml_node& e, const char* name) {
  const pugi::xml_attribute a = e.attribute(name);
  // Absence counts as 0, but an attribute that is present and malformed still throws.
  return SvgParser::parseFloat(a ? a.value() : "0");
}

// SVG's y axis points down, hence the minus: (3, 4) with scaling 2 becomes (6, -8). Sizes and
// radii do not pass through here and keep the file's units.
math::Vec2 flip(float x, float y, float scaling) { return {x * scaling, -(y * scaling)}; }

// Guards the indexed reads in generatePath. It is a minimum, so a longer argument list passes.
void needArguments(const SvgCommand& c, std::size_t count) {
  if (c.arguments().size() < count)
    throw SvgError(
        fmt::format("path command '{}' needs {} arguments, got {}", c.command(), count, c.arguments().size()));
}

// Drops every point that repeats the one before it (the first is compared with the last).
// A path whose points are all the same keeps one.
std::vector<math::Vec2> removeRepeats(const std::vector<math::Vec2>& points) {
  const std::size_t n = points.size();
  std::vector<math::Vec2> kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before the modulo keeps the unsigned index from wrapping at i = 0, which yields the
    // last point. The neighbour is taken from the input, not from what was kept. For the square
    // (0,0), (1,0), (1,1), (0,0) the first point is dropped, and the outline then starts at (1,0).
    const math::Vec2& previous = points[(i + n - 1) % n];
    // A lone point is its own predecessor at distance 0, so it needs the exception for n == 1.
    if (n == 1 || glm::distance(previous, points[i]) >= 0.00001f) kept.push_back(points[i]);
  }
  if (kept.empty() && n > 0) kept.push_back(points.front());
  return kept;
}

// Walks depth first, a parent before its children, and skips text and other nodes that are not
// elements. The recursion goes as deep as the document is nested.
void collect(const pugi::xml_node& node, std::vector<pugi::xml_node>& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    out.push_back(child);
    collect(child, out);
  }
}

// A percentage gives 100 whatever its number. Other text must be a bare number, so a unit such as
// "100px" throws.
float rootSize(const pugi::xml_node& root, const char* name) {
  const pugi::xml_attribute a = root.attribute(name);
  if (!a) return 0.f;
  const std::string_view text = a.value();
  return contains(text, "%") ? 100.f : SvgParser::parseFloat(text);
}

}  // namespace

// --- numbers ---------------------------------------------------------------------------------

bool SvgParser::tryParseFloat(std::string_view s, float& result) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const std::size_t body = !s.empty() && s.front() == '-' ? 1 : 0;
  // from_chars would also read "inf" and "nan"; asking for a digit or a point after the optional
  // sign keeps them out. "-.5" and "1e3" pass.
  if (s.size() <= body || !(std::isdigit(static_cast<unsigned char>(s[body])) || s[body] == '.')) return false;
  float v = 0.f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12px" fails. `result` is untouched on failure, which lets
  // callers keep a default in it.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  result = v;
  return true;
}

float SvgParser::parseFloat(std::string_view s) {
  float v = 0.f;
  if (!tryParseFloat(s, v)) throw SvgError(fmt::format("'{}' is not a number", s));
  return v;
}

// --- colours ---------------------------------------------------------------------------------

bool SvgParser::tryParseColor(std::string_view colorString, math::Color& color) {
  const std::string text(trim(colorString));
  // The colour is assigned on each way out, so callers may use it even when the return value is
  // false.
  if (text.empty() || contains(text, "none")) {
    color = math::Color::clear();
    return false;
  }
  bool ok;
  // "rgba" has to be tested first, since text with "rgba" in it also contains "rgb".
  if (contains(text, "rgba"))
    ok = parseRgb(text, true, color);
  else if (contains(text, "rgb"))
    ok = parseRgb(text, false, color);
  else
    ok = parseHtmlColor(text, color);
  if (ok) return true;
  engine::logWarning("Color string: '{}' could not be parsed. Returning black.", colorString);
  color = math::Color::black();
  return false;
}

// --- commands and paths ----------------------------------------------------------------------

SvgCommand SvgCommand::parse(std::string_view token) {
  // Comes first because substr(1) and front() both need at least one character.
  if (token.empty()) throw SvgError("empty path command");
  std::vector<float> arguments;
  const std::string_view rest = token.substr(1);
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    // Empty spans are skipped, so a comma followed by a blank separates two numbers without making
    // a third.
    if (end > start) arguments.push_back(SvgParser::parseFloat(rest.substr(start, end - start)));
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (isSpace(c) || c == ',') {
      flush(i);
      start = i + 1;
    } else if (c == '-') {
      flush(i);
      // The minus stays with the number it begins: "10-5" gives 10 and -5.
      start = i;
    }
  }
  flush(rest.size());
  return SvgCommand(token.front(), std::move(arguments));
}

std::string SvgCommand::toString() const {
  return fmt::format("Command: {}, Arguments: {}", command_, fmt::join(arguments_, ", "));
}

SvgPath SvgParser::generatePath(std::string_view pathString, float pointsPerUnit, float scaling) {
  std::vector<SvgCommand> commands;
  std::size_t start = 0;
  // Starts at 1 because character 0 belongs to the first piece, and runs to the size so the last
  // piece is closed too. "M0 0L5 5" splits into "M0 0" and "L5 5". Blanks before the first letter
  // form a piece of their own, whose command is ignored below. An empty string makes no commands
  // and gives an empty path.
  for (std::size_t i = 1; i <= pathString.size(); ++i) {
    if (i == pathString.size() || isLetter(pathString[i])) {
      const std::string_view piece = pathString.substr(start, i - start);
      if (!piece.empty()) commands.push_back(SvgCommand::parse(piece));
      start = i;
    }
  }
  // Of a run of "H" (or of "V") commands only the last one counts.
  std::vector<SvgCommand> kept;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const char c = commands[i].command();
    // "H5H9" keeps just H9. A different command in between ends the run, so "H5V2H9" keeps all
    // three.
    if ((c == 'H' || c == 'V') && i + 1 < commands.size() && commands[i + 1].command() == c) continue;
    kept.push_back(commands[i]);
  }

  SvgPath path;
  std::vector<math::Vec2>& points = path.points;
  auto last = [&](char command) -> const math::Vec2& {
    if (points.empty()) throw SvgError(fmt::format("path command '{}' comes before any point", command));
    return points.back();
  };
  for (const SvgCommand& c : kept) {
    const auto& a = c.arguments();
    switch (c.command()) {
      case 'M':
      case 'L':
        needArguments(c, 2);
        // A move appends like a line does, so several subpaths end up in one point list with no
        // mark between them.
        points.emplace_back(a[0], a[1]);
        break;
      case 'H':
        needArguments(c, 1);
        points.emplace_back(a[0], last('H').y);
        break;
      case 'V':
        needArguments(c, 1);
        points.emplace_back(last('V').x, a[0]);
        break;
      case 'C': {
        needArguments(c, 6);
        const math::Vec2 from = last('C');
        SvgBSpline curve({from, 0.f}, {a[0], a[1], 0.f}, {a[2], a[3], 0.f}, {a[4], a[5], 0.f});
        // Halves round to even (the default rounding mode).
        const double wanted = std::nearbyint(static_cast<double>(curve.length()) * pointsPerUnit);
        // The length is in unscaled file units: 12.5 at 2 points per unit gives 25 samples, and
        // 0.4 is raised to 3. Clamping happens in double, before the cast, because converting an
        // out-of-range double to int is undefined; a length that is not finite also gets 3.
        const int n = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 3.0, double(kMaxCurveSamples))) : 3;
        std::vector<math::Vec3> samples(static_cast<std::size_t>(n));
        curve.evaluatePositions(samples);
        // The first sample lies on the point the curve starts from, which is already in the list;
        // removeRepeats drops this double later.
        for (const math::Vec3& p : samples) points.emplace_back(p.x, p.y);
        break;
      }
      case 'Z':
        // Closing sets the flag and adds no point.
        path.isClosed = true;
        break;
      default:
        break;  // other commands, relative ones included, are not read
    }
  }
  for (math::Vec2& p : points) p = flip(p.x, p.y, scaling);
  // Must follow the scaling, because the repeat threshold is measured in scaled units.
  points = removeRepeats(points);
  return path;
}

// --- shapes ----------------------------------------------------------------------------------

void SvgParser::readShapeData(SvgShape& shape, const pugi::xml_node& element) {
  std::string fill, stroke, strokeWidth;
  // A style attribute replaces the separate fill and stroke attributes completely; the two sources
  // are not mixed.
  if (const pugi::xml_attribute style = element.attribute("style")) {
    static const std::regex fillRe("fill:([^;]*)");
    // The colon right after the word keeps this from matching "stroke-width:".
    static const std::regex strokeRe("stroke:([^;]*)");
    // Stops at "p", "x" or ";", so "2px" yields "2".
    static const std::regex widthRe("stroke-width:([^px;]*)");
    const std::string text = style.value();
    fill = capture(text, fillRe).value_or("");
    stroke = capture(text, strokeRe).value_or("");
    strokeWidth = capture(text, widthRe).value_or("");
  } else {
    fill = element.attribute("fill").value();
    stroke = element.attribute("stroke").value();
    // Without a width attribute, a given stroke colour means width 1, and no colour or "none"
    // means 0. In the style branch a missing width stays empty, which reads as no stroke.
    if (const pugi::xml_attribute w = element.attribute("stroke-width"))
      strokeWidth = w.value();
    else
      strokeWidth = stroke.empty() || contains(stroke, "none") ? "0" : "1";
  }
  shape.hasFill = tryParseColor(fill, shape.fillColor);
  float width = 0.f;
  const bool widthRead = tryParseFloat(strokeWidth, width);
  shape.strokeWidth = widthRead ? width : 0.f;
  shape.hasStroke = widthRead && width > 0.f;
  tryParseColor(stroke, shape.strokeColor);
  shape.id = element.attribute("id").value();
  // Needs fillColor to be set already. A missing fill gives "00000000".
  shape.htmlFillColor = htmlColor(shape.fillColor);
}

SvgData SvgParser::parse(std::string_view svg, float pointsPerUnit, float scaling) {
  pugi::xml_document doc;
  // The default flags leave the doctype out (no DTD, no entity definitions).
  const pugi::xml_parse_result read = doc.load_buffer(svg.data(), svg.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!read)
    throw SvgError(fmt::format("SVG document could not be read: {} at offset {}", read.description(), read.offset));
  const pugi::xml_node root = doc.document_element();
  if (!root) throw SvgError("SVG document has no root element");

  SvgData data;
  data.width = rootSize(root, "width");
  data.height = rootSize(root, "height");

  // The root is listed as well, so its name is tested like the others. The nodes are handles into
  // `doc`, which has to stay alive through the loop.
  std::vector<pugi::xml_node> elements{root};
  collect(root, elements);
  // Captures just the first number: "rotate(45 10 10)" gives 45, and the pivot is not read.
  static const std::regex rotateRe(R"(rotate\(([-+]?[0-9]*\.?[0-9]+))");
  for (const pugi::xml_node& e : elements) {
    const std::string_view name = e.name();
    if (name == "path") {
      SvgPath path = generatePath(e.attribute("d").value(), pointsPerUnit, scaling);
      readShapeData(path, e);
      data.paths.push_back(std::move(path));
    } else if (name == "rect" && std::string_view(e.parent().name()) != "clipPath") {
      // Rectangles directly inside a clipPath were ruled out by the condition; one nested deeper
      // there is still read.
      SvgRect rect;
      rect.position = flip(optionalFloat(e, "x"), optionalFloat(e, "y"), scaling);
      rect.size = {requiredFloat(e, "width"), requiredFloat(e, "height")};
      if (const pugi::xml_attribute t = e.attribute("transform")) {
        const auto angle = capture(t.value(), rotateRe);
        // A transform without a readable rotation, such as a bare translate, leaves the angle at
        // 0.
        if (!angle || !tryParseFloat(*angle, rect.rotation)) rect.rotation = 0.f;
      }
      readShapeData(rect, e);
      data.rects.push_back(std::move(rect));
    } else if (name == "circle") {
      SvgCircle circle;
      circle.radius = requiredFloat(e, "r");
      circle.position = flip(requiredFloat(e, "cx"), requiredFloat(e, "cy"), scaling);
      readShapeData(circle, e);
      data.circles.push_back(std::move(circle));
    } else if (name == "ellipse") {
      SvgEllipse ellipse;
      ellipse.radiusX = requiredFloat(e, "rx");
      ellipse.radiusY = requiredFloat(e, "ry");
      ellipse.position = flip(requiredFloat(e, "cx"), requiredFloat(e, "cy"), scaling);
      readShapeData(ellipse, e);
      data.ellipses.push_back(std::move(ellipse));
    }
  }
  return data;
}

}  // namespace geometry
