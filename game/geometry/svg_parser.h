#pragma once
// Reads a small subset of SVG into plain shape records: paths as 2D point lists (curves
// sampled into points), rectangles, circles and ellipses, each with fill and stroke data.
// The y axis is turned upward and positions are scaled. Runs on the caller's thread.
//
// The document is read without DTD processing: a doctype is skipped, and only XML's
// predefined and numeric character entities are expanded (nothing external is loaded).
#include "platform/math/math.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace geometry {

// A document or path the parser cannot read; no partial result is returned.
class SvgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SvgShape {
  std::string htmlFillColor;  // RRGGBBAA, upper case, no "#"
  std::string id;
  bool hasStroke = false;
  float strokeWidth = 0.f;
  bool hasFill = false;
  math::Color fillColor;
  math::Color strokeColor;
};

struct SvgPath : SvgShape {
  std::vector<math::Vec2> points;
  bool isClosed = false;
};

struct SvgRect : SvgShape {
  math::Vec2 position{0.f};
  math::Vec2 size{0.f};
  float rotation = 0.f;
};

struct SvgCircle : SvgShape {
  math::Vec2 position{0.f};
  float radius = 0.f;
};

struct SvgEllipse : SvgShape {
  math::Vec2 position{0.f};
  float radiusX = 0.f;
  float radiusY = 0.f;
};

struct SvgData {
  std::vector<SvgPath> paths;
  std::vector<SvgCircle> circles;
  std::vector<SvgEllipse> ellipses;
  std::vector<SvgRect> rects;
  float width = 0.f;   // 0 when the root has no "width"
  float height = 0.f;  // 0 when the root has no "height"
};

class SvgCommand {
 public:
  SvgCommand(char command, std::vector<float> arguments) : command_(command), arguments_(std::move(arguments)) {}

  // The first character is the command; the rest is split at white space, commas and
  // before every minus sign. Throws SvgError on a malformed number.
  static SvgCommand parse(std::string_view token);

  char command() const { return command_; }
  const std::vector<float>& arguments() const { return arguments_; }
  std::string toString() const;  // "Command: M, Arguments: 1, -2"

 private:
  char command_;
  std::vector<float> arguments_;
};

struct SvgParser {
  // Throws SvgError on malformed XML, numbers, missing required attributes or path data.
  static SvgData parse(std::string_view svg, float pointsPerUnit, float scaling);
  static SvgPath generatePath(std::string_view pathString, float pointsPerUnit, float scaling);
  static void readShapeData(SvgShape& shape, const pugi::xml_node& element);

  // A decimal number in the invariant culture; throws SvgError otherwise.
  static float parseFloat(std::string_view s);
  static bool tryParseFloat(std::string_view s, float& result);
  // False for empty text or "none" (transparent black) and for unreadable text (opaque
  // black, with a logged warning).
  static bool tryParseColor(std::string_view colorString, math::Color& color);

  // The most points one path curve is sampled into.
  static constexpr int kMaxCurveSamples = 10000;
};

}  // namespace geometry
