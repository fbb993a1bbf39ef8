#pragma once
// Listener entities: an object without an entity of its own (a service, a scene component)
// holds one to carry its any-entity listener components.

namespace ecs {
class Entity;
}

struct ListenerContextExtension {
  // A new entity of the context, retained for owner. Works with every context class.
  template <class Context>
  static auto* CreateListenerEntity(Context& context, const void* owner) {
    auto* entity = context.CreateEntity();
    entity->Retain(owner, "ListenerOwner");
    return entity;
  }

  // Lets go of owner's hold, then destroys the entity unless it is destroyed already (for
  // example with a torn-down game's tagged entities). A null entity is ignored.
  template <class Entity>
  static void DestroyListenerEntity(Entity* entity, const void* owner) {
    if (entity == nullptr) return;
    entity->Release(owner, "ListenerOwner");
    if (entity->isEnabled()) entity->Destroy();
  }
};
