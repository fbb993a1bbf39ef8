#pragma once
// The loading overlay. While the App flag AsyncLoading is set, the pooled view "AsyncLoading"
// covers everything on the unsafe-foreground canvas: a backdrop and a spinning spinner,
// faded in when AsyncLoadingFadeIn is set, with a cancel button shown after 7 seconds when
// Cancelable is set, and the back key blocked. Clearing AsyncLoading (the cancel button does
// that) takes the overlay away.
//
// Main thread only; the overlay's animations run on the tween clock.
#include "entity/game/generated.h"
#include "frame/view/entity_view.h"
#include "platform/ecs/systems.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <vector>

class Contexts;
namespace engine {
class Resources;
}
namespace ui {
class Button;
class Image;
}  // namespace ui

// AsyncLoading added: requests the pooled "AsyncLoading" view on the unsafe foreground.
class AsyncLoadingSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit AsyncLoadingSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->isAsyncLoading(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The overlay's colours and timing: the active theme's when there is one, else these.
struct AsyncLoadingStyle {
  math::Color Background{0.f, 0.f, 0.f, 0.6f};
  math::Color Inner = math::Color::white();
  math::Color Outer = math::Color::white();
  math::Color ButtonUp = math::Color::white();
  float FadeInDuration = 0.25f;
  bool Themeable = true;
};

class AsyncLoadingView : public EntityView, public IAnyAsyncLoadingRemovedListener {
 public:
  static constexpr float CancelButtonDelay = 7.f;
  static constexpr float CancelButtonFadeDuration = 1.f;
  static constexpr float SpinnerFadeDuration = 0.5f;

  // Set by the template.
  ui::Image* Inner = nullptr;
  ui::Image* Outer = nullptr;
  ui::Button* CloseButton = nullptr;
  ui::Image* Background = nullptr;
  math::Vec3 RotationVector{0.f, 0.f, -360.f};  // degrees per second about the local axes
  AsyncLoadingStyle Style;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void OnAnyAsyncLoadingRemoved(AppEntity* entity) override;

  // Takes the active theme's overlay colours and fade-in into the style and colours the
  // spinner parts, when themeable.
  void UpdateState();
  void FadeIn();
  void ShowInstantly();
  void ShowCancelButton();
  void OnCloseButton();

 protected:
  void update() override;

 private:
  void BlockGoBack() {}
  std::vector<Action>* GoBackList();

  AppEntity* listener_ = nullptr;
  tween::Sequence closeButtonTween_;
  tween::Sequence fadeInTween_;
  bool blocking_ = false;
};

// Registers the "AsyncLoading" template: a backdrop over the whole screen that takes every
// press, a spinning arc on its track in the middle, and a round cancel button below it.
void RegisterAsyncLoadingTemplate(engine::Resources& resources);
