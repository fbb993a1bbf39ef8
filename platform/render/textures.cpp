#include "platform/render/textures.h"

#include "platform/engine/log.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace render {

namespace {

using Shape = std::function<float(float x, float y, int w, int h)>;  // coverage 0..1 at a pixel centre

std::shared_ptr<ui::Texture> paint(const std::string& name, int w, int h, const Shape& shape) {
  auto t = ui::Texture::make(name, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float a = std::clamp(shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, w, h), 0.f, 1.f);
      t->set(x, y, {1.f, 1.f, 1.f, a});
    }
  }
  ++t->revision;
  return t;
}

// Signed distance to a rounded rectangle's edge (negative inside), pixels.
float roundedRectDistance(float x, float y, float w, float h, float r) {
  const float qx = std::abs(x - w * 0.5f) - (w * 0.5f - r);
  const float qy = std::abs(y - h * 0.5f) - (h * 0.5f - r);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Signed distance to a five-pointed star's edge (negative inside), one point up: outer radius
// r, the notches at r * notch from the centre, pixels.
float starDistance(float x, float y, float r, float notch) {
  // Folded into the half-arm between the top point and its right notch.
  constexpr float k1x = 0.809017f, k1y = -0.587785f;  // cos and -sin of 36 degrees
  x = std::abs(x);
  float reflect = 2.f * std::max(k1x * x + k1y * y, 0.f);
  x -= reflect * k1x;
  y -= reflect * k1y;
  reflect = 2.f * std::max(-k1x * x + k1y * y, 0.f);
  x += reflect * k1x;
  y -= reflect * k1y;
  x = std::abs(x);
  y -= r;
  // The edge from the point (0, r) towards the notch.
  const float bax = -notch * k1y, bay = notch * k1x - 1.f;
  const float h = std::clamp((x * bax + y * bay) / (bax * bax + bay * bay), 0.f, r);
  const float dx = x - bax * h, dy = y - bay * h;
  return std::hypot(dx, dy) * (y * bax - x * bay > 0.f ? 1.f : -1.f);
}

std::shared_ptr<ui::Texture> makeBuiltin(const std::string& name) {
  if (name == "UI/White") return paint(name, 4, 4, [](float, float, int, int) { return 1.f; });
  if (name == "UI/Circle") {
    return paint(name, 128, 128, [](float x, float y, int w, int) {
      const float r = static_cast<float>(w) * 0.5f;
      return r - 1.f - std::hypot(x - r, y - r) + 0.5f;
    });
  }
  if (name == "UI/Ring") {
    return paint(name, 128, 128, [](float x, float y, int w, int) {
      const float r = static_cast<float>(w) * 0.5f;
      const float d = std::abs(std::hypot(x - r, y - r) - (r - 9.f));
      return 8.f - d + 0.5f;
    });
  }
  if (name == "UI/RoundedRect") {
    return paint(name, 64, 64, [](float x, float y, int w, int h) {
      return 0.5f - roundedRectDistance(x, y, static_cast<float>(w), static_cast<float>(h), 22.f);
    });
  }
  if (name == "UI/Star") {
    // A plump star with rounded points, its outline centred in the square.
    return paint(name, 128, 128, [](float x, float y, int w, int) {
      constexpr float kRound = 9.f;
      const float half = static_cast<float>(w) * 0.5f;
      const float r = (half - 2.f - kRound) / 0.905f;  // its height is 1.809 r
      const float cy = half - 0.0955f * r;             // the outline's middle, not the star's centre
      return 0.5f - (starDistance(x - half, y - cy, r, 0.5f) - kRound);
    });
  }
  if (name == "UI/Cross") {
    // Two bars crossing at right angles with rounded ends (a close mark), centred.
    return paint(name, 128, 128, [](float x, float y, int w, int) {
      const float c = static_cast<float>(w) * 0.5f;
      const float u = x - c, v = y - c;
      constexpr float kReach = 42.f, kHalfWidth = 11.f;  // from the centre along each arm; half the bar
      const auto arm = [&](float dx, float dy) {         // distance to the segment from -reach to +reach
        const float along = std::clamp((u * dx + v * dy) * 0.70710678f, -kReach, kReach);
        return std::hypot(u - along * dx * 0.70710678f, v - along * dy * 0.70710678f);
      };
      return 0.5f - (std::min(arm(1.f, 1.f), arm(1.f, -1.f)) - kHalfWidth);
    });
  }
  if (name == "FX/SoftDot") {
    return paint(name, 64, 64, [](float x, float y, int w, int) {
      const float r = static_cast<float>(w) * 0.5f;
      const float d = std::hypot(x - r, y - r) / r;
      const float a = std::clamp(1.f - d, 0.f, 1.f);
      return a * a * (3.f - 2.f * a);
    });
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const ui::Texture> builtinTexture(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const ui::Texture>> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  std::shared_ptr<const ui::Texture> t = makeBuiltin(name);
  made.emplace(name, t);
  return t;
}

void registerBuiltinSprites(engine::Resources& resources) {
  for (const char* name : {"UI/White", "UI/Circle", "UI/Ring", "UI/RoundedRect", "UI/Star", "UI/Cross", "FX/SoftDot"}) {
    auto texture = builtinTexture(name);
    auto sprite = std::make_shared<ui::Sprite>();
    sprite->name = name;
    sprite->size = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
    sprite->pivot = sprite->size * 0.5f;
    sprite->texture = name;
    sprite->sourceTexture = texture;
    if (std::string(name) == "UI/RoundedRect") sprite->border = {24.f, 24.f, 24.f, 24.f};
    resources.registerAsset<ui::Sprite>(name, sprite);
    resources.registerAsset<ui::Texture>(name, std::const_pointer_cast<ui::Texture>(texture));
  }
}

const std::shared_ptr<const ui::Texture>& TextureResolver::textureOf(const ui::Sprite& sprite,
                                                                     engine::Resources* resources) {
  if (sprite.sourceTexture) return sprite.sourceTexture;
  return textureNamed(sprite.texture.empty() ? sprite.name : sprite.texture, resources);
}

const std::shared_ptr<const ui::Texture>& TextureResolver::textureNamed(const std::string& name,
                                                                        engine::Resources* resources) {
  if (auto it = named_.find(name); it != named_.end()) return it->second;
  std::shared_ptr<const ui::Texture> t = builtinTexture(name);
  if (!t && resources && !name.empty() && engine::isValidResourceName(name)) {
    // A missing resource is reported by the loader itself.
    if (std::shared_ptr<const ui::Texture> loaded = resources->load<ui::Texture>(name)) {
      if (loaded->hasPixels()) {
        t = loaded;
      } else {
        engine::logWarning("Texture \"{}\" has no pixels to draw; drawn white", name);
      }
    }
  } else if (!t) {
    engine::logWarning("Texture \"{}\" cannot be found; drawn white", name);
  }
  return named_.emplace(name, std::move(t)).first->second;
}

}  // namespace render
