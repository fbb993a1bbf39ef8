/*
 * Shows a full-screen loading overlay while the App context's AsyncLoading flag is set. The system
 * creates the view when the flag is added; the view listens for its removal and then marks its own
 * entity destroyed, so the cancel button only has to clear the flag. Link sets up the listener,
 * colours, animation and go-back entry, and OnDestroyed undoes what could outlast the view. The
 * template at the end builds the scene objects that the view's pointers refer to.
 */
#include "frame/modal/async_loading.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/core/time_service.h"
#include "frame/ui/theme_config.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/ui/assets.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>

namespace {

const char* const kBlockGoBack = "BlockGoBack";

// Switches the whole scene object, not just the component; null is accepted because the view's
// parts are optional.
void SetActive(engine::Behaviour* b, bool active) {
  if (b != nullptr) b->sceneObject().setActive(active);
}

math::Color WithAlpha(math::Color c, float a) {
  c.a = a;
  return c;
}

ui::Image* ImageOf(ui::Button* button) {
  return button != nullptr ? button->sceneObject().getComponent<ui::Image>() : nullptr;
}

}  // namespace

AsyncLoadingSystem::AsyncLoadingSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AsyncLoading(), ecs::GroupEvent::Added)),
      contexts_(contexts) {}

// The collected entities don't matter: one execution requests one overlay, however many were
// collected.
void AsyncLoadingSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  ViewGameContextExtension::CreateUnsafeForegroundCanvasView(contexts_.game(), "AsyncLoading", true);
}

// Fetched anew on each call, so the view never holds a pointer to a list that has since been
// replaced. Null when there are no contexts or no list.
std::vector<Action>* AsyncLoadingView::GoBackList() {
  if (contexts_ == nullptr) return nullptr;
  AppContext& app = contexts_->app();
  if (!app.hasGoBackActions()) return nullptr;
  return app.goBackActions().Value.get();
}

void AsyncLoadingView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  AppContext& app = contexts.app();
  listener_ = ListenerContextExtension::CreateListenerEntity(app, this);
  listener_->AddAnyAsyncLoadingRemovedListener(static_cast<IAnyAsyncLoadingRemovedListener*>(this));
  if (CloseButton != nullptr) {
    CloseButton->onClick().add([this] { OnCloseButton(); });
    // The button starts hidden, and only ShowCancelButton brings it back. Loading that can't be
    // cancelled therefore shows none.
    SetActive(CloseButton, false);
  }
  // Must come before FadeIn or ShowInstantly, which read the colours and the duration from Style.
  UpdateState();
  AppEntity* holder = app.asyncLoadingEntity();
  if (holder != nullptr && holder->isAsyncLoadingFadeIn()) {
    FadeIn();
  } else {
    ShowInstantly();
  }
  if (holder != nullptr && holder->isCancelable()) ShowCancelButton();
  if (auto* actions = GoBackList()) {
    actions->push_back(Action(this, kBlockGoBack, [this] { BlockGoBack(); }));
    // Remembers that an entry was pushed, so OnDestroyed looks for one only in that case.
    blocking_ = true;
  }
  // The flag went away before the overlay was built: nothing would take it down again.
  if (holder == nullptr) entity->isDestroyed(true);
}

// A style that isn't themeable keeps its own values. The background colour is only stored here;
// FadeIn or ShowInstantly puts it on the image.
void AsyncLoadingView::UpdateState() {
  if (!Style.Themeable) return;
  if (contexts_ != nullptr) {
    ConfigContext& config = contexts_->config();
    if (config.hasThemeConfig() && config.themeConfig().value) {
      const IThemeConfig& theme = *config.themeConfig().value;
      Style.Inner = theme.AsyncLoadingInnerColor();
      Style.Outer = theme.AsyncLoadingOuterColor();
      Style.Background = theme.AsyncLoadingBackground().Color;
      Style.FadeInDuration = theme.AsyncLoadingFadeInDuration();
    }
  }
  if (Inner != nullptr) Inner->setColor(Style.Inner);
  if (Outer != nullptr) Outer->setColor(Style.Outer);
}

// Runs in two stages: the background goes from transparent to its style colour over
// FadeInDuration, then the ring parts fade in together over SpinnerFadeDuration.
void AsyncLoadingView::FadeIn() {
  SetActive(Inner, false);
  SetActive(Outer, false);
  if (Background != nullptr) Background->setColor(WithAlpha(Style.Background, 0.f));
  if (fadeInTween_) fadeInTween_.kill();
  fadeInTween_ = tween::sequence();
  if (Background != nullptr) {
    ui::Image* background = Background;
    fadeInTween_.append(tween::to<math::Color>([background] { return background->color(); },
                                               [background](const math::Color& c) { background->setColor(c); },
                                               Style.Background, Style.FadeInDuration));
  } else {
    // Without a background the same time still passes, so the ring appears at the same moment
    // either way.
    fadeInTween_.appendInterval(Style.FadeInDuration);
  }
  // The parts are activated and made transparent in one step, so they don't flash at full strength
  // before their fade begins.
  fadeInTween_.appendCallback([this] {
    for (ui::Image* part : {Inner, Outer}) {
      if (part == nullptr) continue;
      SetActive(part, true);
      part->setAlpha(0.f);
    }
  });
  bool first = true;
  for (ui::Image* part : {Inner, Outer}) {
    if (part == nullptr) continue;
    auto fade = tween::to<float>([part] { return part->alpha(); }, [part](const float& a) { part->setAlpha(a); }, 1.f,
                                 SpinnerFadeDuration);
    // The first part that exists is appended and so waits for the callback; the other joins it and
    // runs at the same time. Testing first instead of Inner keeps this right when Inner is null.
    if (first) {
      fadeInTween_.append(fade);
    } else {
      fadeInTween_.join(fade);
    }
    first = false;
  }
}

void AsyncLoadingView::ShowInstantly() {
  SetActive(Inner, true);
  SetActive(Outer, true);
  if (Background != nullptr) Background->setColor(Style.Background);
}

void AsyncLoadingView::ShowCancelButton() {
  if (CloseButton == nullptr) return;
  if (closeButtonTween_) closeButtonTween_.kill();
  ui::Button* button = CloseButton;
  ui::Image* image = ImageOf(button);
  // Reads the image's own colour now, before the callback below overwrites it with the transparent
  // ButtonUp colour. The fade thus ends at the original colour, fully opaque.
  const math::Color target = WithAlpha(image != nullptr ? image->color() : math::Color::white(), 1.f);
  const math::Color up = WithAlpha(Style.ButtonUp, 0.f);
  closeButtonTween_ = tween::sequence();
  // The button stays inactive during this delay. Loading that ends earlier never shows it, because
  // OnDestroyed kills the sequence.
  closeButtonTween_.appendInterval(CancelButtonDelay);
  closeButtonTween_.appendCallback([button, image, up] {
    SetActive(button, true);
    if (image != nullptr) image->setColor(up);
  });
  if (image != nullptr) {
    closeButtonTween_.append(tween::to<math::Color>([image] { return image->color(); },
                                                    [image](const math::Color& c) { image->setColor(c); }, target,
                                                    CancelButtonFadeDuration));
  }
}

// Doesn't destroy the view itself: the removal listener does, so cancelling and finishing take the
// same way out.
void AsyncLoadingView::OnCloseButton() {
  if (contexts_ != nullptr) contexts_->app().isAsyncLoading(false);
}

void AsyncLoadingView::OnAnyAsyncLoadingRemoved(AppEntity*) {
  // The entity may already be gone or disabled when the flag is removed; it is marked only while
  // still enabled.
  if (linkedEntity_ != nullptr && linkedEntity_->isEnabled()) linkedEntity_->isDestroyed(true);
}

void AsyncLoadingView::OnDestroyed(GameEntity* entity) {
  EntityView::OnDestroyed(entity);
  ListenerContextExtension::DestroyListenerEntity(listener_, this);
  listener_ = nullptr;
  if (CloseButton != nullptr) CloseButton->onClick().clear();
  // The tweens' callbacks hold raw pointers to the view or its parts, so they must not run on
  // after the view is destroyed.
  if (closeButtonTween_) closeButtonTween_.kill();
  if (fadeInTween_) fadeInTween_.kill();
  if (blocking_) {
    if (auto* actions = GoBackList()) {
      // Built with the owner and name used in Link but with an empty callback; finding the entry
      // relies on Action's equality not depending on the callback.
      const Action mine(this, kBlockGoBack, {});
      auto it = std::find(actions->begin(), actions->end(), mine);
      if (it != actions->end()) actions->erase(it);
    }
    blocking_ = false;
  }
}

void AsyncLoadingView::update() {
  // No turning while the arc is hidden, as in the first stage of FadeIn.
  if (Outer == nullptr || !Outer->sceneObject().activeInHierarchy()) return;
  float dt = 0.f;
  if (TimeService::Instance) {
    dt = TimeService::Instance->DeltaTime();
  } else if (engine::Engine* e = engine()) {
    dt = e->time().deltaTime();
  }
  engine::SceneObject& outer = Outer->sceneObject();
  // Scaling by the frame time keeps the speed independent of the frame rate: two frames of 0.01 s
  // turn the arc as far as one of 0.02 s.
  outer.setLocalEulerAngles(outer.localEulerAngles() + RotationVector * dt);
}

namespace {

ui::Image& Part(engine::SceneObject& parent, const char* name, math::Vec2 position, math::Vec2 size, const char* sprite,
                math::Color color) {
  ui::RectTransform& rect = ui::createUiObject(parent.scene(), name, &parent);
  // Both anchors sit at the parent's centre, so the part keeps its given size whatever the
  // parent's size.
  rect.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.setAnchoredPosition(position);
  rect.setSizeDelta(size);
  auto& image = rect.sceneObject().addComponent<ui::Image>();
  if (engine::Engine* engine = parent.scene().engine()) image.setSprite(ui::loadSprite(engine->resources(), sprite));
  image.setColor(color);
  // Parts are decoration by default and let presses through; the cancel disc switches this back
  // on.
  image.setRaycastTarget(false);
  return image;
}

void BuildAsyncLoading(engine::SceneObject& root) {
  ui::requireRect(root).stretchToParent();
  // Added first because its Style supplies the initial colours below; Link applies the theme's
  // colours later.
  auto& view = root.addComponent<AsyncLoadingView>();
  auto& background = root.addComponent<ui::Image>();
  if (engine::Engine* engine = root.scene().engine())
    background.setSprite(ui::loadSprite(engine->resources(), "UI/White"));
  background.setColor(view.Style.Background);  // takes every press meant for what lies under it
  view.Background = &background;

  // The track, and the arc that runs round it.
  view.Inner = &Part(root, "Inner", {0.f, 0.f}, {220.f, 220.f}, "UI/Ring", view.Style.Inner);
  ui::Image& outer = Part(root, "Outer", {0.f, 0.f}, {220.f, 220.f}, "UI/Ring", view.Style.Outer);
  outer.setType(ui::Image::Type::Filled);
  outer.setFillMethod(ui::Image::FillMethod::Radial360);
  // 0.3 of a full turn, an arc of 108 degrees.
  outer.setFillAmount(0.3f);
  view.Outer = &outer;

  // The cancel button: a light disc with a cross.
  ui::Image& disc = Part(root, "CloseButton", {0.f, -300.f}, {150.f, 150.f}, "UI/Circle", math::Color::white());
  disc.setRaycastTarget(true);
  for (float angle : {45.f, -45.f}) {
    // The bars are children of the disc, so they are shown and hidden with it. Two equal bars
    // turned by 45 and -45 degrees form the cross.
    ui::Image& bar = Part(disc.sceneObject(), "Cross", {0.f, 0.f}, {84.f, 14.f}, "UI/White", {0.2f, 0.2f, 0.3f, 1.f});
    bar.sceneObject().setLocalEulerAngles({0.f, 0.f, angle});
  }
  // The button sits on the same scene object as the disc's image, which is where ImageOf looks for
  // the image to fade.
  view.CloseButton = &disc.sceneObject().addComponent<ui::Button>();
}

}  // namespace

void RegisterAsyncLoadingTemplate(engine::Resources& resources) {
  // This is the name ExecuteEntities passes when it creates the view; change both together.
  resources.registerTemplate("AsyncLoading", [](engine::SceneObject& root) { BuildAsyncLoading(root); });
}
