/*
 * Keeps one stack of open modals per category and a history of the open ones that have reached the
 * top. Adding Modal to an entity pushes it, suspends the previous top and marks the new one;
 * losing Modal takes it out and resumes what lies beneath. Setting Destroyed enters the same path
 * by clearing Modal first. The lists are shared pointers edited in place, then written back with a
 * Replace call so that the change is noticed. The last element of a stack is its top.
 */
#include "frame/modal/modal_systems.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/modal/modal_service.h"

#include <algorithm>

namespace {

using EntityList = std::vector<GameEntity*>;

void Erase(EntityList& list, GameEntity* entity) {
  list.erase(std::remove(list.begin(), list.end(), entity), list.end());
}

// Never returns null: it creates and stores the list when the component is missing or holds null,
// so callers can edit the result directly.
std::shared_ptr<EntityList> HistoryOf(GameContext& game) {
  if (!game.hasModalHistory()) game.ReplaceModalHistory(std::make_shared<EntityList>());
  auto list = game.modalHistory().Value;
  if (!list) {
    list = std::make_shared<EntityList>();
    game.ReplaceModalHistory(list);
  }
  return list;
}

}  // namespace

void InitializeModalServiceSystem::Initialize() { ModalService::Instance = std::make_shared<ModalService>(contexts_); }

// --- RemoveModalWhenDestroyedSystem -------------------------------------------------------

RemoveModalWhenDestroyedSystem::RemoveModalWhenDestroyedSystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::Destroyed(), ecs::GroupEvent::Added)) {}

bool RemoveModalWhenDestroyedSystem::Filter(GameEntity* entity) { return entity->isDestroyed() && entity->isModal(); }

void RemoveModalWhenDestroyedSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  // Clearing Modal is what sets the stack and history removal systems to work.
  for (GameEntity* e : entities)
    if (e->isEnabled()) e->isModal(false);
}

// --- history ----------------------------------------------------------------------------------

void InitializeModalHistorySystem::Initialize() {
  contexts_.game().ReplaceModalHistory(std::make_shared<EntityList>());
}

AddModalToHistorySystem::AddModalToHistorySystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::TopModal(), ecs::GroupEvent::Added)),
      game_(contexts.game()) {}

bool AddModalToHistorySystem::Filter(GameEntity* entity) { return entity->isTopModal(); }

void AddModalToHistorySystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  auto list = HistoryOf(game_);
  for (GameEntity* e : entities) {
    // Moves a returning modal to the end instead of listing it twice: with A, B, C in the list, A
    // coming back to the top gives B, C, A.
    Erase(*list, e);
    list->push_back(e);
  }
  game_.ReplaceModalHistory(list);
}

RemoveModalFromHistorySystem::RemoveModalFromHistorySystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::Modal(), ecs::GroupEvent::Removed)),
      game_(contexts.game()) {}

void RemoveModalFromHistorySystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  auto list = HistoryOf(game_);
  for (GameEntity* e : entities) Erase(*list, e);
  game_.ReplaceModalHistory(list);
}

// --- stacks -----------------------------------------------------------------------------------

AddModalSystem::AddModalSystem(Contexts& contexts, ModalCategory category)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::Modal(), ecs::GroupEvent::Added)),
      contexts_(contexts),
      category_(category) {}

void AddModalSystem::Initialize() {
  contexts_.app().CreateEntity()->AddModalStack(category_, std::make_shared<EntityList>());
}

bool AddModalSystem::Filter(GameEntity* entity) {
  return entity->isModal() && entity->hasModalCategory() && entity->modalCategory().Value == category_;
}

// With A on the stack and B and C added together, A and B end as Suspend and C as top with Show; B
// is not marked TopModal here. Needs at least one entity, since added.back() is read without a
// check.
void AddModalSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  AppEntity* stackEntity = ContextsExtensions::GetEntityWithModalStack(contexts_.app(), category_);
  if (stackEntity == nullptr) return;
  auto list = stackEntity->modalStack().Value;
  if (!list) list = std::make_shared<EntityList>();

  if (!list->empty() && list->back()->isEnabled()) {
    GameEntity* top = list->back();
    top->isTopModal(false);
    top->ReplaceModalState(ModalState::Suspend);
  }
  std::vector<GameEntity*> added(entities.begin(), entities.end());
  // The entity created last ends on top, whatever order the collector delivered them in.
  std::stable_sort(added.begin(), added.end(),
                   [](GameEntity* a, GameEntity* b) { return a->creationIndex() < b->creationIndex(); });
  for (GameEntity* e : added) {
    Erase(*list, e);  // never twice in one stack
    list->push_back(e);
  }
  for (std::size_t i = 0; i + 1 < added.size(); ++i) added[i]->ReplaceModalState(ModalState::Suspend);
  GameEntity* last = added.back();
  last->isTopModal(true);
  last->ReplaceModalState(ModalState::Show);
  stackEntity->ReplaceModalStack(category_, list);
}

RemoveModalSystem::RemoveModalSystem(Contexts& contexts, ModalCategory category)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::Modal(), ecs::GroupEvent::Removed)),
      contexts_(contexts),
      category_(category) {}

bool RemoveModalSystem::Filter(GameEntity* entity) {
  // An entity without a ModalCategory cannot be matched to one stack, so the system of each
  // category takes it; erasing it from a list that lacks it does nothing.
  return !entity->isModal() && (!entity->hasModalCategory() || entity->modalCategory().Value == category_);
}

void RemoveModalSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  AppEntity* stackEntity = ContextsExtensions::GetEntityWithModalStack(contexts_.app(), category_);
  if (stackEntity == nullptr) return;
  auto list = stackEntity->modalStack().Value;
  if (!list) list = std::make_shared<EntityList>();
  for (GameEntity* e : entities) {
    // Entities no longer enabled get no new state but still leave the list, so no stale pointer
    // stays in the stack.
    if (e->isEnabled()) {
      e->isTopModal(false);
      e->ReplaceModalState(ModalState::Hide);
    }
    Erase(*list, e);
  }
  stackEntity->ReplaceModalStack(category_, list);
  // With A and B on the stack, removing B makes A the top with Resume; an emptied stack leaves
  // nobody marked.
  if (!list->empty() && list->back()->isEnabled()) {
    GameEntity* top = list->back();
    top->isTopModal(true);
    top->ReplaceModalState(ModalState::Resume);
  }
}

// --- ModalFeature -----------------------------------------------------------------------------

ModalFeature::ModalFeature(Contexts& contexts, std::initializer_list<ModalCategory> categories,
                           std::shared_ptr<ecs::ISystem> trackTopModal)
    : Feature("ModalFeature") {
  Add(std::make_shared<InitializeModalServiceSystem>(contexts));
  // Goes ahead of the history and stack systems, so a Destroyed modal can leave them in the same
  // pass.
  Add(std::make_shared<RemoveModalWhenDestroyedSystem>(contexts));
  Add(std::make_shared<InitializeModalHistorySystem>(contexts));
  Add(std::make_shared<AddModalToHistorySystem>(contexts));
  Add(std::make_shared<RemoveModalFromHistorySystem>(contexts));
  if (trackTopModal) Add(std::move(trackTopModal));
  for (ModalCategory category : categories) {
    // Removal goes first. If A closes and B opens in one pass, A leaves and B is then pushed with
    // Show; the other way round, the removal would find B on top and change its Show to Resume.
    Add(std::make_shared<RemoveModalSystem>(contexts, category));
    Add(std::make_shared<AddModalSystem>(contexts, category));
  }
}
