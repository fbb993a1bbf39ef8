#pragma once
// Small helpers the puzzle's views share.
#include "platform/math/math.h"

#include <memory>
#include <string>

class Contexts;
class ITwinspotConfig;
namespace ui {
struct Sprite;
}

inline math::Color LerpColor(const math::Color& a, const math::Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The puzzle's configuration, or null before the game has loaded it.
const ITwinspotConfig* TwinspotConfigOf(Contexts& contexts);

// The sprite registered under `name` (cached); null for an empty or unknown name.
std::shared_ptr<const ui::Sprite> IconNamed(const std::string& name);
// Plays the clip registered under `name` on the app's source; nothing for an empty name.
void PlayAppSound(Contexts& contexts, const std::string& name);

// Shifts the object's world z by -zAmount at once, then, after 0.5 s, slides its local z
// back to where it was over `duration` seconds, linearly: the next-level slide of the tray,
// the camera and the blocks in the tray. Kills `sequence` first and keeps the new one there.
namespace engine {
class SceneObject;
}
namespace tween {
class Sequence;
}
void StartNextLevelSlide(engine::SceneObject& object, float zAmount, float duration, tween::Sequence& sequence);
