#pragma once
// TutorialView: the finger on the game canvas. It is placed at the game camera's screen point
// of each new target (TutorialTap) and taps there, raised then pressed, 0.6 s per cycle,
// until the target goes. It draws beneath the canvas's other elements.
#include "entity/game/generated/GameListeners.h"
#include "frame/view/entity_view.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <memory>

namespace engine {
class Camera;
}
namespace ui {
class Image;
class RectTransform;
struct Sprite;
}  // namespace ui

namespace Twinspot {

class TutorialView : public EntityView, public IAnyTutorialTapListener, public IAnyTutorialTapRemovedListener {
 public:
  ui::Image* Image = nullptr;
  std::shared_ptr<const ui::Sprite> SpriteUp;
  std::shared_ptr<const ui::Sprite> SpriteDown;

  static constexpr float kStep = 0.2f;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnAnyTutorialTap(GameEntity* entity, const math::Vec3& value) override;
  void OnAnyTutorialTapRemoved(GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;

  bool isTapping() const { return tutorialSequence_.isActive(); }

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  void Hide();
  void Place();
  void ShowSprite(const std::shared_ptr<const ui::Sprite>& sprite, math::Vec2 pivot);

  std::shared_ptr<engine::Camera> camera_;
  ui::RectTransform* transform_ = nullptr;
  math::Vec2 pivotUp_{0.5f, 0.5f};
  math::Vec2 pivotDown_{0.5f, 0.5f};
  math::Vec3 target_{0.f, 0.f, 0.f};
  tween::Sequence tutorialSequence_;
};

}  // namespace Twinspot
