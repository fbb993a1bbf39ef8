#pragma once
// The templates of the boosts, the tutorial and the effects, built by code:
//  - the three boost buttons (Match, Shuffle, Same) that the box carries under its
//    "Boosters" holder, tapped through physics layer 12;
//  - "ShuffleView" (the stirring body and its path through the box);
//  - "Twinspot Boost Counters" (the Same boost's count-in and seconds on the game canvas);
//  - "TutorialView" (the finger on the game canvas) with its sprites;
//  - the effects "MergeEffectMini" (a tinted burst where a triple merges) and
//    "LevelCompleteParticles" (confetti in front of the camera after a won level).
#include <memory>

namespace engine {
class Resources;
class SceneObject;
}  // namespace engine
namespace ui {
struct Sprite;
}

namespace BoostTemplates {

inline constexpr const char* kBoostCounters = "Twinspot Boost Counters";
inline constexpr const char* kFingerUp = "Tutorial Finger Up";
inline constexpr const char* kFingerDown = "Tutorial Finger Down";

// The three buttons side by side under `holder`.
void BuildBoostButtons(engine::SceneObject& holder);
// The finger sprites (drawn on first use).
std::shared_ptr<ui::Sprite> FingerSprite(bool pressed);

void Register(engine::Resources& resources);

}  // namespace BoostTemplates
