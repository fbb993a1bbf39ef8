#pragma once
// ShuffleView: the Shuffle boost's stirring body. While its entity has BlockShuffle the body
// grows in at the world origin and is moved through `points` by physics moves for 3 s,
// knocking the blocks about; then the entity is destroyed and the body shrinks away. The
// running-boost flag is cleared when the stirring ends and also when the entity goes early
// (a level rebuilt meanwhile), so input never stays locked.
#include "entity/game/generated/GameListeners.h"
#include "frame/view/entity_view.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <vector>

namespace physics {
class Rigidbody;
}

namespace Twinspot {

class ShuffleView : public EntityView, public IBlockShuffleListener, public IBlockShuffleRemovedListener {
 public:
  static constexpr float kDuration = 3.f;

  physics::Rigidbody* Rigidbody = nullptr;
  std::vector<math::Vec3> points;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnBlockShuffle(GameEntity* entity) override;
  void OnBlockShuffleRemoved(GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  void SetBodyScale(const math::Vec3& scale);
  math::Vec3 BodyScale() const;

  tween::Tween sizeTween_;
  tween::Tween pathTween_;
};

}  // namespace Twinspot
