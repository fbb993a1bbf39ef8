/*
 * Builds the app and game canvases from templates and publishes each area as its own Game entity,
 * to be found by its mark. A canvas that cannot be built is logged and its entities are left out;
 * the event system is still attempted after a failed app canvas.
 */
#include "frame/hosting/canvas_systems.h"

#include "entity/game/contexts.h"
#include "frame/hosting/assets.h"
#include "frame/ui/safe_canvas_view.h"
#include "platform/ecs/logging.h"
#include "platform/ui/event_system.h"

namespace {

const ecs::Logger& Log() { return ecs::GetLogger("CanvasSystems"); }

SafeCanvasView* BuildCanvas(const std::string& name) {
  engine::SceneObject* object = Assets::Instantiate(false, name);
  if (object == nullptr) {
    Log().Errorf("Cannot build the canvas \"{}\": there is no such template", name);
    return nullptr;
  }
  auto* canvas = object->getComponent<SafeCanvasView>();
  if (canvas == nullptr) Log().Errorf("Cannot build the canvas \"{}\": the template has no SafeCanvasView", name);
  return canvas;
}

// The mark is set before AddView, so code that reacts to the new View can already see which area
// the entity stands for.
template <class Mark>
void AddArea(GameContext& game, EntityView* area, Mark mark) {
  GameEntity* entity = game.CreateEntity();
  mark(entity);
  entity->AddView(ViewPointerOf(area));
}

}  // namespace

void InitAppCanvasSystem::Initialize() {
  GameContext& game = contexts_.game();
  if (SafeCanvasView* canvas = BuildCanvas("Safe App Canvas")) {
    AddArea(game, canvas->Content, [](GameEntity* e) { e->isAppCanvas(true); });
    AddArea(game, canvas->UnsafeBackground, [](GameEntity* e) { e->isAppUnsafeBackgroundCanvas(true); });
    AddArea(game, canvas->UnsafeForeground, [](GameEntity* e) { e->isAppUnsafeForegroundCanvas(true); });
  }
  engine::SceneObject* events = Assets::Instantiate(false, "EventSystem");
  auto* eventSystem = events != nullptr ? events->getComponent<ui::EventSystem>() : nullptr;
  if (eventSystem == nullptr) {
    Log().Error("Cannot build \"EventSystem\": no such template, or it has no event system");
    return;
  }
  // The component belongs to its scene object, so the shared pointer gets a deleter that does
  // nothing; the default one would delete it a second time.
  contexts_.app().ReplaceCanvasEventSystem(std::shared_ptr<ui::EventSystem>(eventSystem, [](ui::EventSystem*) {}));
}

void InitGameCanvasSystem::Initialize() {
  if (SafeCanvasView* canvas = BuildCanvas("Safe Game Canvas")) {
    AddArea(contexts_.game(), canvas->Content, [](GameEntity* e) { e->isGameCanvas(true); });
  }
}
