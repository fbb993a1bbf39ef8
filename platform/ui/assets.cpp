/*
 * Converts JSON into Sprite and Texture values and loads both by resource name. The from_json
 * overloads are the hooks nlohmann finds by argument-dependent lookup when a JSON value is
 * converted to these types. They report bad input by throwing, and may leave the target half
 * filled when they do. The load functions fetch the asset and then fill in a name if it has none.
 */
#include "platform/ui/assets.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace ui {

namespace {

// A value that is not a JSON number already throws inside get. The finite check also catches
// numbers too large for a float, which can come out as infinity.
float nonNegative(const nlohmann::json& j, const char* what) {
  const float v = j.get<float>();
  if (!std::isfinite(v) || v < 0.f) throw std::invalid_argument(std::string(what) + " must be a number of 0 or more");
  return v;
}

}  // namespace

void from_json(const nlohmann::json& j, Sprite& s) {
  const auto& size = j.at("size");
  if (!size.is_array() || size.size() != 2) throw std::invalid_argument("size must be [width, height]");
  s.size = {nonNegative(size[0], "size"), nonNegative(size[1], "size")};
  if (j.contains("pixelsPerUnit")) {
    s.pixelsPerUnit = nonNegative(j["pixelsPerUnit"], "pixelsPerUnit");
    // nonNegative lets 0 through, so zero needs its own refusal here.
    if (s.pixelsPerUnit == 0.f) throw std::invalid_argument("pixelsPerUnit must be above 0");
  }
  if (j.contains("pivot")) {
    const auto& pv = j["pivot"];
    if (!pv.is_array() || pv.size() != 2) throw std::invalid_argument("pivot must be [x, y]");
    s.pivot = {pv[0].get<float>(), pv[1].get<float>()};
    if (!std::isfinite(s.pivot.x) || !std::isfinite(s.pivot.y)) throw std::invalid_argument("pivot must be finite");
  } else {
    // Needs the size read above: a size of [64, 32] gives the pivot (32, 16).
    s.pivot = s.size * 0.5f;
  }
  if (j.contains("border")) {
    const auto& b = j["border"];
    if (!b.is_array() || b.size() != 4) throw std::invalid_argument("border must be [left, bottom, right, top]");
    s.border = {nonNegative(b[0], "border"), nonNegative(b[1], "border"), nonNegative(b[2], "border"),
                nonNegative(b[3], "border")};
  }
  if (j.contains("name")) s.name = j["name"].get<std::string>();
  if (j.contains("texture")) s.texture = j["texture"].get<std::string>();
}

int pixels(const nlohmann::json& j, const char* what) {
  constexpr long long kMax = 1 << 20;
  // The type test comes first, so 64.0 is refused for being a floating-point number and get is not
  // reached for strings. The range test is done in long long, which makes the cast to int below
  // lossless.
  if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > kMax) {
    throw std::invalid_argument(std::string(what) + " must be a whole number of pixels from 0 to 1048576");
  }
  return static_cast<int>(j.get<long long>());
}

void from_json(const nlohmann::json& j, Texture& t) {
  t.width = pixels(j.at("width"), "width");
  t.height = pixels(j.at("height"), "height");
  if (j.contains("name")) t.name = j["name"].get<std::string>();
}

std::shared_ptr<const Sprite> loadSprite(engine::Resources& resources, std::string_view name) {
  auto s = resources.load<Sprite>(name);
  if (s && s->name.empty()) s->name = std::string(name);
  return s;
}

std::shared_ptr<const Texture> loadTexture(engine::Resources& resources, std::string_view name) {
  auto t = resources.load<Texture>(name);
  if (t && t->name.empty()) t->name = std::string(name);
  return t;
}

}  // namespace ui
