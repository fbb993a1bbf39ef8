// The block icons, drawn by code: a bright symbol with a dark rim on a white disc, 128 px,
// anti-aliased by 4 x 4 samples per pixel.
#include "game/puzzle/views/puzzle_templates.h"

#include "platform/math/math.h"
#include "platform/ui/graphic.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace PuzzleTemplates {
namespace {

constexpr int kSize = 128;
using Shape = std::function<bool(float x, float y)>;  // inside test, x and y in [-1, 1], y up

bool InPolygon(const std::vector<math::Vec2>& poly, float x, float y) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const math::Vec2& a = poly[i];
    const math::Vec2& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

std::vector<math::Vec2> Star(int points, float outer, float inner, float turn = 0.f) {
  std::vector<math::Vec2> poly;
  for (int i = 0; i < points * 2; ++i) {
    const float angle = 1.5707963f + turn + 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 == 0 ? outer : inner;
    poly.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return poly;
}

bool Disc(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }

struct IconDesign {
  math::Color color;
  Shape shape;
};

const std::vector<IconDesign>& Designs() {
  static const std::vector<IconDesign> designs = [] {
    const auto star = Star(5, 0.62f, 0.26f);
    const auto hexagon = Star(3, 0.56f, 0.56f, 0.5235988f);
    const auto bolt = std::vector<math::Vec2>{{0.12f, 0.64f},   {-0.36f, -0.04f}, {-0.02f, -0.04f},
                                              {-0.14f, -0.64f}, {0.36f, 0.10f},   {0.02f, 0.10f}};
    const auto arrow = std::vector<math::Vec2>{{0.f, 0.62f},     {0.5f, 0.08f},   {0.18f, 0.08f}, {0.18f, -0.58f},
                                               {-0.18f, -0.58f}, {-0.18f, 0.08f}, {-0.5f, 0.08f}};
    const auto triangle = std::vector<math::Vec2>{{0.f, 0.58f}, {0.56f, -0.44f}, {-0.56f, -0.44f}};
    const auto sparkle = Star(4, 0.64f, 0.17f);
    const auto crown = std::vector<math::Vec2>{{-0.55f, -0.4f}, {0.55f, -0.4f}, {0.6f, 0.42f}, {0.3f, 0.05f},
                                               {0.f, 0.5f},     {-0.3f, 0.05f}, {-0.6f, 0.42f}};
    std::vector<IconDesign> d;
    d.push_back({{0.93f, 0.16f, 0.24f, 1}, [](float x, float y) {  // heart
                   const float X = x / 0.62f, Y = (y + 0.08f) / 0.58f;
                   const float a = X * X + Y * Y - 1.f;
                   return a * a * a - X * X * Y * Y * Y < 0.f;
                 }});
    d.push_back({{1.f, 0.78f, 0.05f, 1}, [star](float x, float y) { return InPolygon(star, x, y); }});
    d.push_back({{0.05f, 0.72f, 0.95f, 1}, [](float x, float y) { return std::abs(x) * 1.25f + std::abs(y) < 0.66f; }});
    d.push_back({{0.18f, 0.78f, 0.25f, 1}, [](float x, float y) { return Disc(x, y, 0, 0, 0.5f); }});
    d.push_back({{1.f, 0.5f, 0.05f, 1}, [triangle](float x, float y) { return InPolygon(triangle, x, y); }});
    d.push_back({{0.58f, 0.25f, 0.9f, 1}, [](float x, float y) { return std::abs(x) < 0.46f && std::abs(y) < 0.46f; }});
    d.push_back({{0.1f, 0.75f, 0.55f, 1}, [](float x, float y) {  // plus
                   return (std::abs(x) < 0.17f && std::abs(y) < 0.56f) || (std::abs(y) < 0.17f && std::abs(x) < 0.56f);
                 }});
    d.push_back({{0.98f, 0.68f, 0.1f, 1}, [](float x, float y) {  // crescent
                   return Disc(x, y, 0, 0, 0.58f) && !Disc(x, y, 0.26f, 0.16f, 0.46f);
                 }});
    d.push_back({{0.15f, 0.45f, 0.98f, 1}, [](float x, float y) {  // drop
                   if (Disc(x, y, 0, -0.18f, 0.42f)) return true;
                   return y > -0.18f && y < 0.64f && std::abs(x) < 0.42f * (0.64f - y) / 0.82f;
                 }});
    d.push_back({{1.f, 0.58f, 0.f, 1}, [bolt](float x, float y) { return InPolygon(bolt, x, y); }});
    d.push_back({{0.3f, 0.7f, 0.1f, 1}, [](float x, float y) {  // clover
                   return Disc(x, y, 0, 0.27f, 0.26f) || Disc(x, y, -0.27f, 0, 0.26f) || Disc(x, y, 0.27f, 0, 0.26f) ||
                          Disc(x, y, 0, -0.27f, 0.26f);
                 }});
    d.push_back({{0.92f, 0.2f, 0.7f, 1}, [](float x, float y) {  // ring
                   return Disc(x, y, 0, 0, 0.58f) && !Disc(x, y, 0, 0, 0.3f);
                 }});
    d.push_back({{0.f, 0.66f, 0.7f, 1}, [hexagon](float x, float y) { return InPolygon(hexagon, x, y); }});
    d.push_back({{0.95f, 0.3f, 0.12f, 1}, [arrow](float x, float y) { return InPolygon(arrow, x, y); }});
    d.push_back({{1.f, 0.4f, 0.62f, 1}, [](float x, float y) {  // flower
                   if (Disc(x, y, 0, 0, 0.2f)) return true;
                   for (int i = 0; i < 5; ++i) {
                     const float a = 1.5707963f + 1.2566371f * static_cast<float>(i);
                     if (Disc(x, y, 0.34f * std::cos(a), 0.34f * std::sin(a), 0.22f)) return true;
                   }
                   return false;
                 }});
    d.push_back({{0.85f, 0.6f, 0.05f, 1}, [crown](float x, float y) { return InPolygon(crown, x, y); }});
    // The Same-boost icon: a white four-pointed sparkle on a rainbow-violet symbol colour.
    d.push_back({{0.55f, 0.2f, 0.95f, 1}, [sparkle](float x, float y) { return InPolygon(sparkle, x, y); }});
    return d;
  }();
  return designs;
}

std::shared_ptr<ui::Sprite> Draw(const std::string& name, const IconDesign& design) {
  auto texture = std::make_shared<ui::Texture>();
  texture->name = name;
  texture->width = kSize;
  texture->height = kSize;
  texture->pixels.resize(static_cast<std::size_t>(kSize * kSize));
  const math::Color rim{design.color.r * 0.45f, design.color.g * 0.45f, design.color.b * 0.45f, 1.f};
  constexpr int kSamples = 4;
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      float disc = 0.f, outline = 0.f, symbol = 0.f;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = ((static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / kSize) * 2.f - 1.f;
          const float y = ((static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / kSize) * 2.f - 1.f;
          if (x * x + y * y < 0.92f * 0.92f) disc += 1.f;
          if (design.shape(x, y))
            symbol += 1.f;
          else if (design.shape(x * 1.14f, y * 1.14f))
            outline += 1.f;
        }
      }
      constexpr float n = kSamples * kSamples;
      disc /= n;
      outline /= n;
      symbol /= n;
      const float white = std::max(0.f, disc - outline - symbol);
      const float alpha = std::min(1.f, disc + outline + symbol);
      math::Color c{0, 0, 0, alpha};
      if (alpha > 0.f) {
        c.r = (white * 1.f + outline * rim.r + symbol * design.color.r) / alpha;
        c.g = (white * 1.f + outline * rim.g + symbol * design.color.g) / alpha;
        c.b = (white * 1.f + outline * rim.b + symbol * design.color.b) / alpha;
      }
      texture->pixels[static_cast<std::size_t>(py * kSize + px)] = c;
    }
  }
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = name;
  sprite->size = {static_cast<float>(kSize), static_cast<float>(kSize)};
  sprite->pixelsPerUnit = static_cast<float>(kSize);
  sprite->pivot = sprite->size * 0.5f;
  sprite->sourceTexture = texture;
  return sprite;
}

std::shared_ptr<ui::Sprite>& Slot(int index) {
  static std::array<std::shared_ptr<ui::Sprite>, kIconCount + 1> sprites;
  return sprites[static_cast<std::size_t>(index)];
}

}  // namespace

std::string IconName(int index) { return "Block Icon " + std::to_string(index); }

std::shared_ptr<ui::Sprite> IconAsset(int index) {
  const int i = ((index % kIconCount) + kIconCount) % kIconCount;
  auto& sprite = Slot(i);
  if (!sprite) sprite = Draw(IconName(i), Designs()[static_cast<std::size_t>(i)]);
  return sprite;
}

std::shared_ptr<ui::Sprite> SameIconAsset() {
  auto& sprite = Slot(kIconCount);
  if (!sprite) sprite = Draw(kSameIcon, Designs()[kIconCount]);
  return sprite;
}

std::shared_ptr<ui::Sprite> BoostIconAsset(BoostIcon icon) {
  static std::array<std::shared_ptr<ui::Sprite>, 3> sprites;
  auto& sprite = sprites[static_cast<std::size_t>(icon)];
  if (sprite) return sprite;
  switch (icon) {
    case BoostIcon::Match:  // three blocks in a row
      sprite = Draw(kBoostMatchIcon, {{0.98f, 0.55f, 0.12f, 1}, [](float x, float y) {
                                        const float cx = x < -0.22f ? -0.44f : (x > 0.22f ? 0.44f : 0.f);
                                        return std::abs(x - cx) < 0.17f && std::abs(y) < 0.17f;
                                      }});
      break;
    case BoostIcon::Shuffle:  // a ring with a gap and an arrow head
      sprite = Draw(kBoostShuffleIcon,
                    {{0.16f, 0.55f, 0.95f, 1}, [](float x, float y) {
                       const float r = std::sqrt(x * x + y * y);
                       const bool ring = r > 0.36f && r < 0.56f && !(x > 0.f && y > 0.f && y < 0.5f);
                       const bool head = InPolygon({{0.2f, 0.12f}, {0.78f, 0.12f}, {0.49f, -0.28f}}, x, y);
                       return ring || head;
                     }});
      break;
    case BoostIcon::Same: {  // a sparkle
      const auto sparkle = Star(4, 0.66f, 0.2f);
      sprite = Draw(kBoostSameIcon,
                    {{0.62f, 0.3f, 0.92f, 1}, [sparkle](float x, float y) { return InPolygon(sparkle, x, y); }});
      break;
    }
  }
  return sprite;
}

std::shared_ptr<const ui::Sprite> Icon(int index) { return IconAsset(index); }
std::shared_ptr<const ui::Sprite> SameIcon() { return SameIconAsset(); }

}  // namespace PuzzleTemplates
