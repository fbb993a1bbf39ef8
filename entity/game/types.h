#pragma once
// Declarations the Game context's components refer to: enumerations, the level box, and
// forward declarations of the records and services that the layers above define.
#include "entity/app/app_types.h"  // ModalCategory, ModalState
#include "platform/ecs/object_pool.h"
#include "platform/math/math.h"

#include <cstdint>
#include <functional>
#include <memory>

// Kind of sprite that flies from a collect point to its target.
enum class FlyingParticleType : int32_t { Currency = 0, Experience = 1 };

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

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Defined by the engine layer.
namespace engine {
class Camera;
}

class IView;           // entity/game/view.h
class ILevelProvider;  // entity/game/level_provider.h

// The pool of one pooled view template: views of that template waiting to be used again.
using ViewPool = ecs::ObjectPool<std::shared_ptr<IView>>;

// Defined by the layers above; the components only hold them by reference.
class SkinData;
class BoostData;
class LevelMetaData;
class LevelDynamicLinkProcessor;
class InputDataContainer;
