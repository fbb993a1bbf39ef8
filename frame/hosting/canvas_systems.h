#pragma once
// The canvases the frame makes at start. Each instantiates its template (uncached) and
// creates the Game entities that mark its areas, with View set to the area's view:
//  - InitAppCanvasSystem: "Safe App Canvas" -> AppCanvas (content), AppUnsafeBackgroundCanvas,
//    AppUnsafeForegroundCanvas; then "EventSystem", stored as the App unique CanvasEventSystem.
//  - InitGameCanvasSystem: "Safe Game Canvas" -> GameCanvas (content).
// The canvas views are not linked to these entities. A missing template, or one without a
// SafeCanvasView, is a logged error and no entity is made.
#include "platform/ecs/systems.h"

class Contexts;

class InitAppCanvasSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitAppCanvasSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

class InitGameCanvasSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitGameCanvasSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};
