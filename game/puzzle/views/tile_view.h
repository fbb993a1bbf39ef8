#pragma once
// TileView: one visible tray slot. It places itself, flashes on completion, shows the bonus
// slot's badge while closed (tappable) and its captioned countdown while open (also on a
// slot built while it is open), and slides with the next-level transition. It writes nothing
// back.
#include "entity/game/generated/GameListeners.h"
#include "frame/view/entity_view.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/tween/tween.h"

#include <string>

namespace engine {
class MeshRenderer;
}
namespace physics {
class BoxCollider;
}
namespace ui {
class WorldText;
}

namespace Twinspot {

class TileView : public EntityView,
                 public IPosition3Listener,
                 public ITileCompleteListener,
                 public IBonusTileListener,
                 public IAnyBonusTileAvailableListener,
                 public IAnyBonusTileAvailableRemovedListener,
                 public IAnyBonusTileRemainingTimeListener,
                 public IAnyStartNextLevelListener {
 public:
  // How far the slot's body lies behind the slot's point (away from the camera).
  static constexpr float kBodyDepth = 0.56f;

  engine::MeshRenderer* BaseMeshRenderer = nullptr;  // the slot's body
  math::Color Color = math::Color::white();          // base colour of the completion flash
  physics::BoxCollider* BoxCollider = nullptr;       // the bonus slot's tap collider
  engine::SceneObject* BonusContainer = nullptr;     // the badge: advert sign and timer
  ui::WorldText* BonusRemainingTime = nullptr;       // the countdown text
  ui::WorldText* BonusCaption = nullptr;             // what the countdown counts, beside it

  static constexpr int kTapLayer = 12;

  // Seconds as "mm:ss": the minutes part (0 to 59) and the seconds, two digits each.
  static std::string FormatRemaining(float seconds);
  // Where the slot's view goes for a slot point seen from `eye`: moved out along the camera's
  // ray, so a block resting at the point (kBodyDepth in front of the body) shows centred on
  // the body. The point's z is kept; a point not in front of the eye stays where it is.
  static math::Vec3 AlignedToEye(const math::Vec3& point, const math::Vec3& eye);

  void Link(Contexts& contexts, GameEntity* entity) override;

  void OnPosition3(GameEntity* entity, const math::Vec3& value) override;
  void OnTileComplete(GameEntity* entity, float value) override;
  void OnBonusTile(GameEntity* entity) override;
  void OnAnyBonusTileAvailable(GameEntity* entity) override;
  void OnAnyBonusTileAvailableRemoved(GameEntity* entity) override;
  void OnAnyBonusTileRemainingTime(GameEntity* entity, float value) override;
  void OnAnyStartNextLevel(GameEntity* entity, std::int32_t value) override;

  bool activeColorSet() const { return activeColorSet_; }
  bool deactiveColorSet() const { return deactiveColorSet_; }
  math::Color shownColor() const;

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  void PlaceAt(const math::Vec3& point);
  void ShowClosed();
  void ShowTimer(bool shown);
  void WriteColor(const math::Color& color);
  void KillAll();

  bool activeColorSet_ = false;
  bool deactiveColorSet_ = false;
  engine::MaterialPropertyBlock mpb_;
  tween::Sequence moveSequence_;
  tween::Sequence flashSequence_;
  tween::Sequence badgeSequence_;
  tween::Tween effectCall_;
};

}  // namespace Twinspot
