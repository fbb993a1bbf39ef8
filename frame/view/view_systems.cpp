/*
 * Builds the canvases and the event system at start, then serves view requests whenever the
 * reactive system runs. The areas of a canvas become marked entities whose View the canvas
 * requests read as their parent, so the canvases must be initialized before requests that should
 * hang under them. A request passes Filter and ExecuteEntities, gets its view newly built or from
 * a pool kept on a Game entity under the template's name, and ends with View on its entity, which
 * also stops it from being served twice.
 */
#include "frame/view/view_systems.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/view/assets.h"
#include "frame/view/entity_view.h"
#include "frame/view/safe_canvas_view.h"
#include "platform/ecs/logging.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/ui/event_system.h"

namespace {

const ecs::Logger& CanvasLog() { return ecs::GetLogger("CanvasSystems"); }

SafeCanvasView* BuildCanvas(const std::string& name) {
  engine::SceneObject* object = Assets::Instantiate(false, name);
  if (object == nullptr) {
    CanvasLog().Errorf("Cannot build the canvas \"{}\": there is no such template", name);
    return nullptr;
  }
  auto* canvas = object->getComponent<SafeCanvasView>();
  if (canvas == nullptr) CanvasLog().Errorf("Cannot build the canvas \"{}\": the template has no SafeCanvasView", name);
  return canvas;
}

template <class Mark>
void AddArea(GameContext& game, EntityView* area, Mark mark) {
  // The mark is set before View, so whatever reacts to the added View can already tell which area
  // it is.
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
  // Reached even when the canvas could not be built; the event system does not depend on it.
  engine::SceneObject* events = Assets::Instantiate(false, "EventSystem");
  auto* eventSystem = events != nullptr ? events->getComponent<ui::EventSystem>() : nullptr;
  if (eventSystem == nullptr) {
    CanvasLog().Error("Cannot build \"EventSystem\": no such template, or it has no event system");
    return;
  }
  // The scene object owns the component, so the deleter does nothing; a default one would delete
  // it a second time. The pointer therefore does not keep the event system alive.
  contexts_.app().ReplaceCanvasEventSystem(std::shared_ptr<ui::EventSystem>(eventSystem, [](ui::EventSystem*) {}));
}

void InitGameCanvasSystem::Initialize() {
  if (SafeCanvasView* canvas = BuildCanvas("Safe Game Canvas")) {
    AddArea(contexts_.game(), canvas->Content, [](GameEntity* e) { e->isGameCanvas(true); });
  }
}

namespace {

const ecs::Logger& Log() { return ecs::GetLogger("AddViewFromResourcesSystem"); }

engine::SceneObject* ObjectOf(const std::shared_ptr<IView>& view) { return view ? view->sceneObject() : nullptr; }

}  // namespace

AddViewFromResourcesSystem::AddViewFromResourcesSystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::Asset(), ecs::GroupEvent::Added)),
      contexts_(contexts) {}

bool AddViewFromResourcesSystem::Filter(GameEntity* entity) { return entity->hasAsset() && !entity->hasView(); }

void AddViewFromResourcesSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* entity : entities) {
    // Tested again although Filter did so: linking an earlier view of this batch can run code that
    // destroys a later entity or gives it a view.
    if (!entity->isEnabled() || entity->hasView()) continue;
    // A copy, because the name is still needed in the catch block, after Link has run code that
    // may change or remove Asset.
    const std::string name = entity->asset().Value;
    engine::SceneObject* parent = entity->hasParent() ? ObjectOf(entity->parent().Value) : nullptr;
    std::shared_ptr<IView> view = entity->isPooled() ? GetPooledView(name, parent) : InstantiateView(name, parent);
    if (!view) continue;
    try {
      // The name comes before Link because a pooled view is returned to the pool that bears its
      // name. View comes last, so a Link that throws leaves the entity without one.
      view->name(name);
      view->Link(contexts_, entity);
      entity->AddView(view);
    } catch (const std::exception& e) {
      // A view that cannot link is of no use: it goes, and the other requests are served.
      Log().Errorf("Cannot show \"{}\": {}", name, e.what());
      // Unlink goes first, while the view still exists, so the entity's listener list keeps no
      // pointer to a destroyed view. A pooled view is destroyed here too, not given back.
      if (auto* entityView = dynamic_cast<EntityView*>(view.get())) entityView->Unlink();
      if (engine::SceneObject* object = view->sceneObject()) object->scene().destroy(object);
    }
  }
}

std::shared_ptr<IView> AddViewFromResourcesSystem::InstantiateView(const std::string& name,
                                                                   engine::SceneObject* parent) {
  engine::SceneObject* object = Assets::Instantiate(true, name, parent);
  if (object == nullptr) {
    Log().Errorf("Cannot show \"{}\": there is no such template", name);
    return nullptr;
  }
  IView* view = object->getComponent<IView>();
  if (view == nullptr) {
    Log().Errorf("Cannot show \"{}\": the template has no view", name);
    // The object already hangs under parent at this point and would stay in the scene without a
    // view.
    object->scene().destroy(object);
    return nullptr;
  }
  return ViewPointerOf(view);
}

std::shared_ptr<IView> AddViewFromResourcesSystem::GetPooledView(const std::string& name,
                                                                 engine::SceneObject* parent) {
  GameContext& game = contexts_.game();
  GameEntity* poolEntity = ContextsExtensions::GetEntityWithObjectPool(game, name);
  if (poolEntity == nullptr) {
    // New views of this pool go under the parent of its first request, while it exists.
    engine::Handle<engine::SceneObject> firstParent(parent);
    // The factory outlives this call, so it holds the name by value and the parent by handle,
    // which yields null once that object is gone.
    auto pool = std::make_shared<ViewPool>([name, firstParent]() -> std::shared_ptr<IView> {
      return InstantiateView(name, firstParent.get());
    });
    poolEntity = game.CreateEntity();
    poolEntity->AddObjectPool(name, pool);
  }
  // Null when the factory fails; the pool entity stays, so a later request for the name finds the
  // same pool.
  std::shared_ptr<IView> view = poolEntity->objectPool().Value->Get();
  engine::SceneObject* object = ObjectOf(view);
  if (object == nullptr) return nullptr;
  // Pooled views do not necessarily hang under the right parent: if the first request named A and
  // this one names B, the factory still builds under A, and a reused view may come from either.
  // Moving it to the end places it after the siblings already there.
  object->setParent(parent, false);
  object->setAsLastSibling();
  return view;
}
