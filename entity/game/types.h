#pragma once
// Declarations the Game context's components refer to: enumerations, the level box, and
// forward declarations of the records and services that the layers above define.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/math/math.h"

// Kind of sprite that flies from a collect point to its target.
enum class FlyingParticleType : int32_t { Currency = 0, Experience = 1 };

// The stack a modal view belongs to; one stack per category.
enum class ModalCategory : int32_t { Screen = 0, Popup = 1, ModalPopup = 2 };

// The state the modal stack gives a modal view.
enum class ModalState : int32_t { Show = 0, Hide = 1, Suspend = 2, Resume = 3 };

// The answer given on the pre-consent popup.
enum class ConsentAlertPrePopupResult : int32_t { Allow = 0, Deny = 1, Later = 2 };

// How a skin is unlocked.
enum class SkinUnlockType : int32_t {
  Disabled = -1,
  Money = 0,
  Level = 1,
  Instagram = 2,
  Progress = 3,
  Buy = 4,
  Chest = 5,
  Rewarded = 6,
  RewardedRandom = 7,
  Time = 8,
};

// The hosted puzzle's boosts; the member names form stored keys ("Game.Boost.Match...").
enum class BoostType : int32_t { Match = 0, Shuffle = 1, Same = 2, Time = 3 };

// Axis-aligned box in world space: centre and half-size along each axis.
struct Bounds {
  math::Vec3 center{0.f};
  math::Vec3 extents{0.f};

  constexpr math::Vec3 size() const { return extents * 2.f; }
  constexpr math::Vec3 min() const { return center - extents; }
  constexpr math::Vec3 max() const { return center + extents; }
  friend constexpr bool operator==(const Bounds&, const Bounds&) = default;
};

// Defined by the engine layer.
namespace engine {
class Camera;
}

// Defined by the layers above; the components only hold them by reference.
class IView;
class ILevelProvider;
class ViewPool;
class SkinData;
class BoostData;
class LevelMetaData;
class LevelDynamicLinkProcessor;
class InputDataContainer;
