/*
 * Turns the engine's safe-area rectangle into insets, derives from them the factor that sizes
 * canvases, and applies both to the UI. SafeAreaSystem stores SafeArea first and SafeAreaFactor
 * second in the App context, since the factor is computed from the stored insets. Components built
 * on AbstractSafeArea receive the insets as an event or at start, and SafeAreaCanvas also reads
 * the factor, which must exist by then. The functions in SafeAreaMath work on plain numbers and
 * touch neither engine nor contexts.
 */
#include "frame/ui/safe_area.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

namespace SafeAreaMath {

SafeAreaInsets Measure(const math::Rect& safeArea, int screenHeight) {
  SafeAreaInsets insets;
  // The cast drops the fraction of yMax, so the top inset rounds up: on a height of 2400, a yMax
  // of 2299.5 gives 2400 - 2299 = 101. The bottom inset below rounds down instead: a yMin of 60.7
  // gives 60.
  insets.Top = screenHeight - static_cast<int>(safeArea.yMax());
  // An inset of exactly 300 is kept and 301 becomes 0; the bottom inset has no such limit.
  if (insets.Top > MaxTopInset) insets.Top = 0;
  insets.Bottom = static_cast<int>(safeArea.yMin());
  return insets;
}

SafeAreaFactors Derive(const SafeAreaInsets& s, int screenWidth, int screenHeight, math::Vec2 r) {
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  const math::Vec2 border{static_cast<float>(s.Left + s.Right), static_cast<float>(s.Top + s.Bottom)};
  // The reference grows by the border's share of the screen. On 1080 x 2400 with insets of 100 and
  // 60, the vertical share is 2560 / 2400 = 1.067, so a reference height of 1920 becomes 2048
  // while the width stays 1080. Both screen dimensions must be above zero.
  const math::Vec2 grownShare{(border.x + w) / w, (border.y + h) / h};
  const math::Vec2 required{r.x * grownShare.x, r.y * grownShare.y};
  // The safe canvas expands: it keeps the whole required rectangle on screen, so its scale
  // follows whichever axis is tighter (the width on a phone taller than the reference, the
  // height on a wider screen). Its units per screen pixel are the larger of the two ratios,
  // and the border in canvas units must use that same ratio on both axes, or the strips end
  // inside the notch on tall screens.
  const float unitsPerPixel = std::max(required.x / w, required.y / h);
  // In the 1080 x 2400 example the ratios are 1 and 0.853, so the border stays 160 units; at a
  // width of 1600 they are 0.675 and 0.853, and it becomes about 136.5.
  const math::Vec2 borderCanvas{border.x * unitsPerPixel, border.y * unitsPerPixel};
  return {border, borderCanvas, required};
}

int PhysicalHeight(const SafeAreaFactors& f, float height) {
  // The quotient of the two borders gives back the units per pixel used in Derive, so a ratio of
  // 0.853 turns 100 pixels into 85.3 and then 86. Without a vertical border that quotient would be
  // 0 / 0, hence the guard.
  if (f.BorderScreenSize.y > 0.f) {
    const float product = f.BorderCanvasSize.y * height;
    // Rounded up (less a rounding error's worth): a strip sized from an inset must cover the
    // whole inset, and a truncated one would leave the UI a pixel into it.
    return static_cast<int>(std::ceil(product / f.BorderScreenSize.y - 1e-3f));
  }
  return static_cast<int>(height);
}

math::Rect SafeAreaRect(int top, int bottom, int left, int right, int screenWidth, int screenHeight) {
  return {static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(screenWidth - right - left),
          static_cast<float>(screenHeight - top - bottom)};
}

CameraFit FitCamera(int top, int bottom, int left, int right, int screenWidth, int screenHeight,
                    float initialOrthographicSize) {
  const math::Rect rect = SafeAreaRect(top, bottom, left, right, screenWidth, screenHeight);
  // A safe rectangle wider than 9 : 16 is limited by its height, a narrower one by its width: 1080
  // x 2240 gives 1080 / 0.5625 = 1920.
  const float fittedHeight =
      TargetAspectRatio < rect.width / rect.height ? rect.height : rect.width / TargetAspectRatio;
  const float h = static_cast<float>(screenHeight);
  // The camera covers the whole screen, not just the safe part, so the size grows by screen height
  // over fitted height: 2400 / 1920 turns 5 into 6.25.
  const float size = h / fittedHeight * initialOrthographicSize;
  // An orthographic size is half the view height, so size / h is half a pixel's worth of world
  // units and the product is half the inset difference. Insets of 100 and 60 with size 6.25 give
  // about 0.104.
  return {size, size / h * static_cast<float>(top - bottom)};
}

}  // namespace SafeAreaMath

SafeAreaSystem::SafeAreaSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::SafeArea().Added())),
      _contexts(contexts) {}

void SafeAreaSystem::Initialize() {
  engine::Engine* engine = engine::Engine::current();
  if (!engine) return;
  _safeArea = engine->screen().safeArea();
  const SafeAreaInsets insets = SafeAreaMath::Measure(_safeArea, engine->screen().height());
  _contexts.app().ReplaceSafeArea(insets.Top, insets.Bottom, 0, 0);
  // Called directly so that the factor exists when initialization ends, without waiting for the
  // execute step to react.
  DeriveFactor();
}

bool SafeAreaSystem::Filter(AppEntity* entity) { return entity->hasSafeArea(); }

// SafeArea is unique in the App context, so the collected entities need not be read.
void SafeAreaSystem::ExecuteEntities(std::vector<AppEntity*>&) { DeriveFactor(); }

void SafeAreaSystem::DeriveFactor() {
  engine::Engine* engine = engine::Engine::current();
  AppContext& app = _contexts.app();
  if (!engine || !app.hasSafeArea()) return;
  const auto& s = app.safeArea();
  ConfigContext& config = _contexts.config();
  math::Vec2 reference{1080.f, 1920.f};
  if (config.hasAppConfig() && config.appConfig().value)
    reference = config.app()->ReferenceResolution();
  else
    engine::logWarning("No app configuration: the safe area uses the reference resolution 1080 x 1920");
  // The braces fill SafeAreaInsets by position, so the values must follow its order: Top, Bottom,
  // Left, Right.
  const SafeAreaFactors f = SafeAreaMath::Derive({s.Top, s.Bottom, s.Left, s.Right}, engine->screen().width(),
                                                 engine->screen().height(), reference);
  app.ReplaceSafeAreaFactor(f.BorderScreenSize, f.BorderCanvasSize, f.RequiredCanvasSize);
}

int SafeAreaUtil::CalculatePhysicalHeight(int height) { return CalculatePhysicalHeight(static_cast<float>(height)); }

int SafeAreaUtil::CalculatePhysicalHeight(float height) {
  auto& f = Contexts::sharedInstance().app().safeAreaFactor();
  return SafeAreaMath::PhysicalHeight({f.BorderScreenSize, f.BorderCanvasSize, f.RequiredCanvasSize}, height);
}

void AbstractSafeArea::start() {
  _contexts = &Contexts::sharedInstance();
  AppContext& app = _contexts->app();
  _appListener = ListenerContextExtension::CreateListenerEntity(app, this);
  _appListener->AddAnySafeAreaListener(
      std::make_shared<std::vector<IAnySafeAreaListener*>>(1, static_cast<IAnySafeAreaListener*>(this)));
  if (!app.hasSafeArea()) return;  // the safe-area row has not run: the event applies it later
  const auto& s = app.safeArea();
  // This calls the subclass before start returns, so an override of start must prepare whatever
  // its handler uses before calling this one.
  OnAnySafeArea(app.safeAreaEntity(), s.Top, s.Bottom, s.Left, s.Right);
}

void AbstractSafeArea::onDestroy() {
  // The listener list holds a plain pointer to this object, so the entity has to go before the
  // object does.
  ListenerContextExtension::DestroyListenerEntity(_appListener, this);
  _appListener = nullptr;
}

math::Rect AbstractSafeArea::CalculateSafeAreaRect(int top, int bottom, int left, int right) const {
  engine::Engine* eng = engine();
  const int w = eng ? eng->screen().width() : 0;
  const int h = eng ? eng->screen().height() : 0;
  return SafeAreaMath::SafeAreaRect(top, bottom, left, right, w, h);
}

void SafeAreaCanvas::OnAnySafeArea(AppEntity*, std::int32_t top, std::int32_t bottom, std::int32_t left,
                                   std::int32_t right) {
  if (auto* scaler = sceneObject().getComponent<ui::CanvasScaler>())
    scaler->setReferenceResolution(_contexts->app().safeAreaFactor().RequiredCanvasSize);
  if (Top) Top->preferredHeight = static_cast<float>(SafeAreaUtil::CalculatePhysicalHeight(top));
  if (Bottom) Bottom->preferredHeight = static_cast<float>(SafeAreaUtil::CalculatePhysicalHeight(bottom));
  if (Left) Left->preferredWidth = static_cast<float>(SafeAreaUtil::CalculatePhysicalHeight(left));
  if (Right) Right->preferredWidth = static_cast<float>(SafeAreaUtil::CalculatePhysicalHeight(right));
}
