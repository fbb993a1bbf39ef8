#include "frame/ui/safe_area.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace SafeAreaMath {

SafeAreaInsets Measure(const math::Rect& safeArea, int screenHeight) {
  SafeAreaInsets insets;
  insets.Top = screenHeight - static_cast<int>(safeArea.yMax());
  if (insets.Top > MaxTopInset) insets.Top = 0;
  insets.Bottom = static_cast<int>(safeArea.yMin());
  return insets;
}

SafeAreaFactors Derive(const SafeAreaInsets& s, int screenWidth, int screenHeight, math::Vec2 r) {
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  const math::Vec2 border{static_cast<float>(s.Left + s.Right), static_cast<float>(s.Top + s.Bottom)};
  const math::Vec2 borderShare{border.x / w, border.y / h};
  const math::Vec2 grownShare{(border.x + w) / w, (border.y + h) / h};
  const math::Vec2 required{r.x * grownShare.x, r.y * grownShare.y};
  const math::Vec2 borderCanvas{required.x * borderShare.x, required.y * borderShare.y};
  return {border, borderCanvas, required};
}

int PhysicalHeight(const SafeAreaFactors& f, float height) {
  if (f.BorderScreenSize.y > 0.f) {
    const float product = f.BorderCanvasSize.y * height;
    return static_cast<int>(product / f.BorderScreenSize.y);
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
  const float fittedHeight = TargetAspectRatio < rect.width / rect.height ? rect.height : rect.width / TargetAspectRatio;
  const float h = static_cast<float>(screenHeight);
  const float size = h / fittedHeight * initialOrthographicSize;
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
  DeriveFactor();
}

bool SafeAreaSystem::Filter(AppEntity* entity) { return entity->hasSafeArea(); }

void SafeAreaSystem::ExecuteEntities(std::vector<AppEntity*>&) { DeriveFactor(); }

void SafeAreaSystem::DeriveFactor() {
  engine::Engine* engine = engine::Engine::current();
  AppContext& app = _contexts.app();
  if (!engine || !app.hasSafeArea()) return;
  const auto& s = app.safeArea();
  ConfigContext& config = _contexts.config();
  math::Vec2 reference{1080.f, 1920.f};
  if (config.hasAppConfig() && config.appConfig().value) reference = config.app()->ReferenceResolution();
  else engine::logWarning("No app configuration: the safe area uses the reference resolution 1080 x 1920");
  const SafeAreaFactors f = SafeAreaMath::Derive({s.Top, s.Bottom, s.Left, s.Right}, engine->screen().width(),
                                                 engine->screen().height(), reference);
  app.ReplaceSafeAreaFactor(f.BorderScreenSize, f.BorderCanvasSize, f.RequiredCanvasSize);
}

int SafeAreaUtil::CalculatePhysicalHeight(int height) { return CalculatePhysicalHeight(static_cast<float>(height)); }

int SafeAreaUtil::CalculatePhysicalHeight(float height) {
  auto& f = Contexts::sharedInstance().app().safeAreaFactor();
  return SafeAreaMath::PhysicalHeight({f.BorderScreenSize, f.BorderCanvasSize, f.RequiredCanvasSize}, height);
}
