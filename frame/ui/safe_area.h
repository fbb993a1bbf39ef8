#pragma once
// The safe area: the unsafe strips at the top and bottom of the screen (notch, home bar),
// measured once at start into the App unique SafeArea, and SafeAreaFactor, which sizes a
// canvas so that its safe part keeps the app's reference resolution. All arithmetic is in
// single precision, in the order written (this file's translation unit is built without
// floating-point contraction).
#include "entity/app/generated/AppEntity.h"
#include "entity/app/generated/AppListeners.h"
#include "platform/ecs/systems.h"
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"

class Contexts;

struct SafeAreaInsets {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
};
struct SafeAreaFactors {
  math::Vec2 BorderScreenSize{0.f, 0.f};
  math::Vec2 BorderCanvasSize{0.f, 0.f};
  math::Vec2 RequiredCanvasSize{0.f, 0.f};
};

namespace SafeAreaMath {
// Insets of a safe area (screen pixels, origin bottom left) on a screen `screenHeight` high;
// a top inset above 300 pixels counts as 0. Side insets are not measured.
SafeAreaInsets Measure(const math::Rect& safeArea, int screenHeight);
// The factor of `insets` on a W x H screen for reference resolution R.
SafeAreaFactors Derive(const SafeAreaInsets& insets, int screenWidth, int screenHeight, math::Vec2 reference);
// The factor's BorderCanvasSize is the border in units of the expanding safe canvas (the
// larger of required / screen on the two axes, per screen pixel).
// A length in screen pixels in canvas units: BorderCanvasSize.y x h / BorderScreenSize.y,
// rounded up; h itself when there is no vertical border.
int PhysicalHeight(const SafeAreaFactors& factors, float height);
// The safe rectangle of the insets on a W x H screen.
math::Rect SafeAreaRect(int top, int bottom, int left, int right, int screenWidth, int screenHeight);
// An orthographic camera fitted to the safe rectangle: its size and its vertical shift.
struct CameraFit {
  float OrthographicSize;
  float OffsetY;
};
CameraFit FitCamera(int top, int bottom, int left, int right, int screenWidth, int screenHeight,
                    float initialOrthographicSize);
inline constexpr float TargetAspectRatio = 0.5625f;  // 9 : 16
inline constexpr int MaxTopInset = 300;
}  // namespace SafeAreaMath

// Row 13: measures the engine's screen at start and sets SafeArea and SafeAreaFactor; the
// execute step derives the factor again whenever SafeArea is set.
class SafeAreaSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  explicit SafeAreaSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  void DeriveFactor();

  Contexts& _contexts;
  math::Rect _safeArea{};
};

class SafeAreaUtil {
 public:
  // Screen pixels into canvas units through the App unique SafeAreaFactor (which must exist).
  static int CalculatePhysicalHeight(int height);
  static int CalculatePhysicalHeight(float height);
};

namespace ui {
class LayoutElement;
}

// A scene component that applies the safe area: at start it registers for AnySafeArea and
// applies the current insets at once; when destroyed it drops its listener entity.
class AbstractSafeArea : public engine::Behaviour, public IAnySafeAreaListener {
 public:
  void start() override;
  void onDestroy() override;
  // The safe rectangle of the insets on the engine's screen, in screen pixels.
  math::Rect CalculateSafeAreaRect(int top, int bottom, int left, int right) const;

 protected:
  Contexts* _contexts = nullptr;
  AppEntity* _appListener = nullptr;
};

// On a canvas root: gives the canvas scaler the required reference resolution and the spacer
// strips their heights (widths for the sides) in canvas units. The spacers are optional.
class SafeAreaCanvas : public AbstractSafeArea {
 public:
  ui::LayoutElement* Top = nullptr;
  ui::LayoutElement* Bottom = nullptr;
  ui::LayoutElement* Left = nullptr;
  ui::LayoutElement* Right = nullptr;

  void OnAnySafeArea(AppEntity* entity, std::int32_t top, std::int32_t bottom, std::int32_t left,
                     std::int32_t right) override;
};
