/*
 * Builds the launch splash out of plain UI objects and takes it away again once there is something
 * else to see. CreateSplashScreen assembles the canvas, backdrop, two logo spots and title, then
 * adds the behaviour that watches for the end. Two paths lead there: the GameReady event, received
 * through a listener entity made in start, and a check in update on each frame for a top modal
 * that is not a screen. Both destroy the splash's own object, and onDestroy then gives the
 * listener entity back.
 */
#include "app/screens/splash_screen_view.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/ui/ui_palette.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

#include <tuple>

void SplashScreenView::start() {
  listener_ = ListenerContextExtension::CreateListenerEntity(Contexts::sharedInstance().app(), this);
  listener_->AddAnyGameReadyListener(static_cast<IAnyGameReadyListener*>(this));
}

void SplashScreenView::OnAnyGameReady(AppEntity*) { sceneObject().scene().destroy(&sceneObject()); }

// Looks at the top modals on each frame, skipping entities already marked destroyed or without a
// category. The first one of a category other than Screen ends the splash, and the return keeps
// destroy from being requested again for further matches.
void SplashScreenView::update() {
  for (GameEntity* e : Contexts::sharedInstance().game().GetGroup(GameMatcher::TopModal()).GetEntities()) {
    if (!e->isDestroyed() && e->hasModalCategory() && e->modalCategory().Value != ModalCategory::Screen) {
      sceneObject().scene().destroy(&sceneObject());
      return;
    }
  }
}

// The member is cleared before the entity goes, so nothing that runs during the teardown can reach
// the entity through it.
void SplashScreenView::onDestroy() {
  AppEntity* listener = listener_;
  listener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(listener, this);
}

namespace {

using UiPalette::kBrandInk;
using UiPalette::kBrandOrange;
using UiPalette::kBrandTeal;

// The splash shows before the theme is loaded, so it carries its colours itself (the
// Default theme's backdrop and logo colours).
constexpr math::Color kBackdrop{0.957f, 0.937f, 0.902f, 1.f};

// Adds one image placed by its offset from the parent's centre. A scene without an engine has no
// resources to load from, so the image then stays without its sprite and keeps only its colour and
// size.
ui::Image& Shape(engine::Scene& scene, engine::SceneObject& parent, const char* name, const char* sprite,
                 math::Vec2 position, math::Vec2 size, math::Color color) {
  ui::RectTransform& rect = ui::createUiObject(scene, name, &parent);
  rect.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.setAnchoredPosition(position);
  rect.setSizeDelta(size);
  auto& image = rect.sceneObject().addComponent<ui::Image>();
  if (engine::Engine* engine = scene.engine()) image.setSprite(ui::loadSprite(engine->resources(), sprite));
  image.setColor(color);
  return image;
}

}  // namespace

engine::SceneObject& CreateSplashScreen(engine::Scene& scene) {
  ui::RectTransform& root = ui::createUiObject(scene, "SplashScreen", nullptr);
  engine::SceneObject& object = root.sceneObject();
  // Kept inactive while it is put together and activated as the last step, so the splash goes live
  // with all its parts in place.
  object.setActive(false);
  object.addComponent<ui::Canvas>().setSortingOrder(SplashScreenView::kSortingOrder);
  auto& scaler = object.addComponent<ui::CanvasScaler>();
  scaler.setReferenceResolution({1080.f, 1920.f});
  scaler.setScreenMatchMode(ui::CanvasScaler::ScreenMatchMode::Expand);
  ui::RectTransform& backdrop = ui::createUiObject(scene, "Backdrop", &object);
  backdrop.stretchToParent();
  backdrop.sceneObject().addComponent<ui::Image>().setColor(kBackdrop);
  // The spots overlap: 300 wide and centred at -95 and 95, they span -245 to 55 and -55 to 245,
  // sharing the middle 110 units.
  for (const auto& [name, x, color] :
       {std::tuple{"SpotLeft", -95.f, kBrandOrange}, std::tuple{"SpotRight", 95.f, kBrandTeal}})
    Shape(scene, object, name, "UI/Knob", {x, 150.f}, {300.f, 300.f}, color);
  ui::RectTransform& title = ui::createUiObject(scene, "Title", &object);
  title.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  title.setAnchoredPosition({0.f, -110.f});
  title.setSizeDelta({800.f, 180.f});
  auto& label = title.sceneObject().addComponent<ui::Label>();
  label.setText("Twinspot");
  label.setFontSize(140.f);
  label.setColor(kBrandInk);
  label.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  object.addComponent<SplashScreenView>();
  object.setActive(true);
  return object;
}
