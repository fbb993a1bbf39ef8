/*
 * Keeps a camera's background colour in step with the theme, and sets up the app camera. Link
 * creates a listener entity in the config context and OnDestroyed removes it; between the two,
 * theme changes arrive through OnAnyThemeConfig and end in ApplyTheme. The app camera takes
 * another path: its template must be registered before InitAppCameraSystem runs, which builds it
 * and publishes the camera without linking the view.
 */
#include "frame/view/camera_view.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/view/assets.h"
#include "platform/ecs/logging.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"

void CameraView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  ConfigContext& config = contexts.config();
  configListener_ = ListenerContextExtension::CreateListenerEntity(config, this);
  configListener_->AddAnyThemeConfigListener(static_cast<IAnyThemeConfigListener*>(this));
  // The listener hears later changes, so a theme that is already set has to be applied here.
  ApplyTheme(config.hasThemeConfig() ? config.themeConfig().value.get() : nullptr);
}

void CameraView::OnDestroyed(GameEntity* entity) {
  EntityView::OnDestroyed(entity);
  if (configListener_) ListenerContextExtension::DestroyListenerEntity(configListener_, this);
  // Cleared so that a second call destroys nothing. A pooled view gets a new listener entity at
  // its next Link.
  configListener_ = nullptr;
}

void CameraView::OnAnyThemeConfig(ConfigEntity*, const std::shared_ptr<IThemeConfig>& value) {
  ApplyTheme(value.get());
}

void CameraView::ApplyTheme(const IThemeConfig* theme) {
  // A missing camera or theme leaves the colour as it is, and so does a theme that gives none.
  if (!Camera || !theme) return;
  if (const auto color = ThemeCameraBackgroundColor(*theme)) Camera->setBackgroundColor(*color);
}

std::optional<math::Color> ThemeCameraBackgroundColor(const IThemeConfig& theme) {
  return theme.CameraBackgroundColor();
}

void InitAppCameraSystem::Initialize() {
  engine::SceneObject* object = Assets::Instantiate(false, "App Camera");
  auto* view = object != nullptr ? object->getComponent<CameraView>() : nullptr;
  if (view == nullptr || view->Camera == nullptr) {
    ecs::GetLogger("InitAppCameraSystem")
        .Error("Cannot build \"App Camera\": no such template, or it has no camera view");
    return;
  }
  // The deleter does nothing because the camera is a component of the scene object; the pointer
  // stored here doesn't keep it alive.
  contexts_.app().ReplaceAppCamera(std::shared_ptr<engine::Camera>(view->Camera, [](engine::Camera*) {}));
}

void RegisterAppCameraTemplate(engine::Resources& resources, std::function<void(engine::SceneObject&)> extend) {
  resources.registerTemplate("App Camera", [extend = std::move(extend)](engine::SceneObject& root) {
    root.markSurvivesSceneLoads();
    root.setPosition({0.f, 0.f, -10.f});
    auto& camera = root.addComponent<engine::Camera>();
    camera.setOrthographic(true);
    camera.setOrthographicSize(kAppCameraOrthographicSize);
    camera.setBackgroundColor(kAppCameraBackground);
    // The camera is added first because the view needs its address. The extension runs last and so
    // finds both components in place.
    root.addComponent<CameraView>().Camera = &camera;
    if (extend) extend(root);
  });
}
