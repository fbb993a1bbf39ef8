/*
 * Serves collected Asset requests by giving each entity a view, either newly built or taken from a
 * pool that is itself a Game entity found by template name. Both routes build through
 * InstantiateView, since a pool's factory calls it too, so a missing template or view component is
 * logged there. A null view ends that request quietly, and a failed link is rolled back for its
 * entity alone.
 */
#include "frame/hosting/add_view_from_resources_system.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/hosting/assets.h"
#include "frame/hosting/entity_view.h"
#include "platform/ecs/logging.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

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
    // Repeats Filter's test because work on an earlier entity of the batch may have disabled this
    // one or given it a view.
    if (!entity->isEnabled() || entity->hasView()) continue;
    const std::string name = entity->asset().Value;
    engine::SceneObject* parent = entity->hasParent() ? ObjectOf(entity->parent().Value) : nullptr;
    std::shared_ptr<IView> view = entity->isPooled() ? GetPooledView(name, parent) : InstantiateView(name, parent);
    if (!view) continue;
    try {
      view->name(name);
      view->Link(contexts_, entity);
      entity->AddView(view);
    } catch (const std::exception& e) {
      // A view that cannot link is of no use: it goes, and the other requests are served.
      Log().Errorf("Cannot show \"{}\": {}", name, e.what());
      // Link may have got partway before the exception, so the link is undone before the object is
      // destroyed. A view that came from a pool is destroyed too, not handed back.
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
    // The instance is already in the scene here, so without this it would stay there with no
    // entity to own it.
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
    // The factory captures a handle instead of the raw pointer because the pool can outlive the
    // parent of its first request.
    auto pool = std::make_shared<ViewPool>([name, firstParent]() -> std::shared_ptr<IView> {
      return InstantiateView(name, firstParent.get());
    });
    poolEntity = game.CreateEntity();
    poolEntity->AddObjectPool(name, pool);
  }
  std::shared_ptr<IView> view = poolEntity->objectPool().Value->Get();
  engine::SceneObject* object = ObjectOf(view);
  // Null when the factory could build nothing; InstantiateView has then logged the reason.
  if (object == nullptr) return nullptr;
  // A reused view may still hang under the parent of an earlier request, so it is moved to this
  // one's parent and placed after its siblings.
  object->setParent(parent, false);
  object->setAsLastSibling();
  return view;
}
