#pragma once
// CameraView: the view of a camera template ("App Camera", the hosted game's camera). Once
// linked to an entity it follows the theme: a Config listener entity of its own hears every
// theme change, and the theme's camera background colour is applied at link and on each
// change. An unlinked camera view (the app camera) keeps the colour its template gave it.
//
// InitAppCameraSystem builds "App Camera" (uncached) at start and stores its camera as the App
// unique AppCamera. RegisterAppCameraTemplate puts the frame's "App Camera" template into the
// engine's resources: an orthographic camera that clears to the app's background colour.
#include "entity/game/generated.h"
#include "frame/view/entity_view.h"
#include "platform/ecs/systems.h"
#include "platform/math/math.h"
#include "platform/render/camera.h"

#include <functional>
#include <optional>

class Contexts;
namespace engine {
class Resources;
class SceneObject;
}  // namespace engine

class CameraView : public EntityView, public IAnyThemeConfigListener {
 public:
  engine::Camera* Camera = nullptr;  // the camera it shows through; the template sets it

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void OnAnyThemeConfig(ConfigEntity* entity, const std::shared_ptr<IThemeConfig>& value) override;

 private:
  void ApplyTheme(const IThemeConfig* theme);

  ConfigEntity* configListener_ = nullptr;
};

// The background colour a theme gives cameras; none while themes carry no colours, and the
// camera then keeps its own.
std::optional<math::Color> ThemeCameraBackgroundColor(const IThemeConfig& theme);

class InitAppCameraSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitAppCameraSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

inline constexpr math::Color kAppCameraBackground{0.38f, 0.62f, 0.93f, 1.f};
inline constexpr float kAppCameraOrthographicSize = 5.f;
// `extend` adds the components of the pieces above (the app's wiring gives it the safe-area
// fit) to the camera's object.
void RegisterAppCameraTemplate(engine::Resources& resources, std::function<void(engine::SceneObject&)> extend = {});
