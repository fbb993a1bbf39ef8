// The registry of the six contexts: their order, the entity-index lookups, the shared
// instance, reset, and the tagging of new entities with the active game's name.
#include "entity/app/feature.h"
#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/game_tagging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

template <class E>
std::vector<E*> Members(const ecs::EntitySet<E>& set) {
  // A snapshot in a plain vector, which the gmock container matchers can take. Order within a set
  // is not tested, hence UnorderedElementsAre at the callers.
  return set.ToVector();
}

class Registry : public ::testing::Test {
 protected:
  Contexts contexts;
};

TEST_F(Registry, SixContextsInOrder) {
  const auto all = contexts.allContexts();
  std::vector<std::string> names;
  for (ecs::ContextBase* c : all) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"App", "Audio", "Config", "Game", "GameState", "Input"}));
  // Addresses are compared as well as names: accessor and list must hand out the same object, not
  // two contexts with equal names.
  EXPECT_EQ(all[0], &contexts.app());
  EXPECT_EQ(all[1], &contexts.audio());
  EXPECT_EQ(all[2], &contexts.config());
  EXPECT_EQ(all[3], &contexts.game());
  EXPECT_EQ(all[4], &contexts.gameState());
  EXPECT_EQ(all[5], &contexts.input());
}

// One primary index through its lookup: filing, a miss, re-filing on a key replacement,
// unfiling on destruction, and the refusal of a second entity under one key.
template <class Context, class Key, class Add, class Replace, class Find>
void CheckPrimary(Context& context, std::string_view index, Key first, Key second, std::string_view keyText, Add add,
                  Replace replace, Find find) {
  SCOPED_TRACE(std::string(index));
  // Needs a context with nothing filed under either key. Both entities made below are destroyed
  // before the end, so runs can follow one another in the same context.
  EXPECT_EQ(find(context, first), nullptr);

  auto* holder = context.CreateEntity();
  add(holder, first);
  EXPECT_EQ(find(context, first), holder);
  EXPECT_EQ(find(context, second), nullptr);

  auto* intruder = context.CreateEntity();
  // The message is inspected, so the exception is caught by hand. ADD_FAILURE is reached if add
  // returns without throwing; it marks the test failed but lets the remaining checks run.
  try {
    add(intruder, first);
    ADD_FAILURE() << "a second entity under one primary key was accepted";
  } catch (const ecs::EntityIndexError& e) {
    EXPECT_THAT(e.what(), HasSubstr("'" + std::string(index) + "'"));
    // Enumeration and pointer keys come with an empty keyText, and then the key is not looked for
    // in the message. Text keys are expected in quotes, such as 'Block'.
    if (!keyText.empty()) {
      EXPECT_THAT(e.what(), HasSubstr("'" + std::string(keyText) + "'"));
    }
  }
  EXPECT_EQ(find(context, first), holder);
  intruder->Destroy();
  EXPECT_EQ(find(context, first), holder);

  // The old key must be freed and the new one filed in a single call: "Block" then finds nothing,
  // "Avatar" finds the holder.
  replace(holder, second);
  EXPECT_EQ(find(context, first), nullptr);
  EXPECT_EQ(find(context, second), holder);

  // Destroying without removing the component first must unfile the entity under its present key,
  // second, not the one it was added with.
  holder->Destroy();
  EXPECT_EQ(find(context, second), nullptr);
}

TEST_F(Registry, PrimaryLookupsOfTheGameContextByText) {
  using Add = void (*)(GameEntity*, const std::string&);
  using Find = GameEntity* (*)(GameContext&, const std::string&);
  struct Case {
    std::string_view index;
    Add add;
    Add replace;
    Find find;
  };
  // Each lambda fills in the values besides the key. Where replace alters them too (cost 100 to
  // 200, "a" to "b"), the index still goes by the key alone.
  const Case cases[] = {
      {"CanPurchaseTheme", [](GameEntity* e, const std::string& k) { e->AddCanPurchaseTheme(k); },
       [](GameEntity* e, const std::string& k) { e->ReplaceCanPurchaseTheme(k); },
       &ContextsExtensions::GetEntityWithCanPurchaseTheme},
      {"ObjectPool", [](GameEntity* e, const std::string& k) { e->AddObjectPool(k, nullptr); },
       [](GameEntity* e, const std::string& k) { e->ReplaceObjectPool(k, nullptr); },
       &ContextsExtensions::GetEntityWithObjectPool},
      {"SkinCost", [](GameEntity* e, const std::string& k) { e->AddSkinCost(k, 100); },
       [](GameEntity* e, const std::string& k) { e->ReplaceSkinCost(k, 200); },
       &ContextsExtensions::GetEntityWithSkinCost},
      {"SkinId", [](GameEntity* e, const std::string& k) { e->AddSkinId(k); },
       [](GameEntity* e, const std::string& k) { e->ReplaceSkinId(k); }, &ContextsExtensions::GetEntityWithSkinId},
      {"SkinPreviousSelected", [](GameEntity* e, const std::string& k) { e->AddSkinPreviousSelected(k, "a"); },
       [](GameEntity* e, const std::string& k) { e->ReplaceSkinPreviousSelected(k, "b"); },
       &ContextsExtensions::GetEntityWithSkinPreviousSelected},
      {"SkinSelected", [](GameEntity* e, const std::string& k) { e->AddSkinSelected(k, "a"); },
       [](GameEntity* e, const std::string& k) { e->ReplaceSkinSelected(k, "b"); },
       &ContextsExtensions::GetEntityWithSkinSelected},
      {"UnseenThemes", [](GameEntity* e, const std::string& k) { e->AddUnseenThemes(k); },
       [](GameEntity* e, const std::string& k) { e->ReplaceUnseenThemes(k); },
       &ContextsExtensions::GetEntityWithUnseenThemes},
  };
  for (const Case& c : cases) {
    CheckPrimary(contexts.game(), c.index, std::string("Block"), std::string("Avatar"), "Block", c.add, c.replace,
                 c.find);
  }
}

TEST_F(Registry, PrimaryLookupsOfTheAppContextByText) {
  CheckPrimary(
      contexts.app(), "Game", std::string("Twinspot"), std::string("Other"), "Twinspot",
      [](AppEntity* e, const std::string& k) { e->AddGame(k, nullptr); },
      [](AppEntity* e, const std::string& k) { e->ReplaceGame(k, nullptr); }, &ContextsExtensions::GetEntityWithGame);
  CheckPrimary(
      contexts.app(), "Theme", std::string("Default"), std::string("Dark"), "Default",
      [](AppEntity* e, const std::string& k) { e->AddTheme(k, nullptr); },
      [](AppEntity* e, const std::string& k) { e->ReplaceTheme(k, nullptr); }, &ContextsExtensions::GetEntityWithTheme);
}

TEST_F(Registry, PrimaryLookupsByEnumeration) {
  CheckPrimary(
      contexts.game(), "BoostType", BoostType::Same, BoostType::Shuffle, "",
      [](GameEntity* e, BoostType k) { e->AddBoostType(k); },
      [](GameEntity* e, BoostType k) { e->ReplaceBoostType(k); }, &ContextsExtensions::GetEntityWithBoostType);
  CheckPrimary(
      contexts.app(), "ModalStack", ModalCategory::Popup, ModalCategory::ModalPopup, "",
      [](AppEntity* e, ModalCategory k) { e->AddModalStack(k, std::make_shared<std::vector<GameEntity*>>()); },
      [](AppEntity* e, ModalCategory k) { e->ReplaceModalStack(k, std::make_shared<std::vector<GameEntity*>>()); },
      &ContextsExtensions::GetEntityWithModalStack);
}

TEST_F(Registry, PrimaryLookupsByObjectIdentity) {
  // Two objects with equal values but distinct addresses, which have to count as different keys.
  // They must stay in scope while their addresses are filed.
  const int service = 0, other = 0;
  CheckPrimary(
      contexts.app(), "PendingInitialization", static_cast<const void*>(&service), static_cast<const void*>(&other), "",
      [](AppEntity* e, const void* k) { e->AddPendingInitialization(k); },
      [](AppEntity* e, const void* k) { e->ReplacePendingInitialization(k); },
      &ContextsExtensions::GetEntityWithPendingInitialization);
  CheckPrimary(
      contexts.app(), "PendingPreInitialization", static_cast<const void*>(&service), static_cast<const void*>(&other),
      "", [](AppEntity* e, const void* k) { e->AddPendingPreInitialization(k); },
      [](AppEntity* e, const void* k) { e->ReplacePendingPreInitialization(k); },
      &ContextsExtensions::GetEntityWithPendingPreInitialization);
}

TEST_F(Registry, TextKeysAreCaseSensitive) {
  GameEntity* block = contexts.game().CreateEntity();
  block->AddSkinSelected("Block", "classic");
  EXPECT_EQ(ContextsExtensions::GetEntityWithSkinSelected(contexts.game(), "block"), nullptr);
  EXPECT_EQ(ContextsExtensions::GetEntityWithSkinSelected(contexts.game(), "Block"), block);
}

TEST_F(Registry, ReplacingTheSelectionOfATypeKeepsItFiledUnderTheType) {
  GameEntity* block = contexts.game().CreateEntity();
  block->AddSkinSelected("Block", "classic");
  // The key stays "Block", so the entity replaces its own entry and must not be refused as a
  // second holder of the key.
  block->ReplaceSkinSelected("Block", "neon");
  EXPECT_EQ(ContextsExtensions::GetEntityWithSkinSelected(contexts.game(), "Block"), block);
}

TEST_F(Registry, DestroyedFlagKeepsAnEntityFiledUntilItIsDestroyed) {
  GameEntity* skin = contexts.game().CreateEntity();
  skin->AddSkinId("classic");
  skin->isDestroyed(true);
  EXPECT_EQ(ContextsExtensions::GetEntityWithSkinId(contexts.game(), "classic"), skin);
  // Built after the flag was set, so it must also pick up entities flagged before it existed. The
  // flag alone unfiles nothing; Cleanup does, by destroying the entity.
  GameCleanupSystems cleanup(contexts.game());
  cleanup.Cleanup();
  EXPECT_EQ(ContextsExtensions::GetEntityWithSkinId(contexts.game(), "classic"), nullptr);
}

// One multi index through its lookup: the set per key, an unknown key's empty set that
// later fills, and unfiling.
template <class Context, class Key, class Add, class Remove, class Find>
void CheckMulti(Context& context, Key key, Key other, Add add, Remove remove, Find find) {
  // Kept as a reference for the whole function: the later checks on set read the same object while
  // entities come and go.
  const auto& set = find(context, key);
  EXPECT_TRUE(set.empty());
  auto* a = context.CreateEntity();
  auto* b = context.CreateEntity();
  auto* c = context.CreateEntity();
  add(a, key);
  add(b, key);
  add(c, other);
  // The set handed out before is the index's live set.
  EXPECT_THAT(Members(set), UnorderedElementsAre(a, b));
  EXPECT_EQ(&find(context, key), &set);
  EXPECT_THAT(Members(find(context, other)), UnorderedElementsAre(c));
  // Two ways out of the index: a loses the component but lives on, b is destroyed with the
  // component still on it.
  remove(a);
  EXPECT_THAT(Members(set), UnorderedElementsAre(b));
  b->Destroy();
  // The emptied set must stay readable through the old reference. c is still filed under other, so
  // a second run on the same context with the same keys would find one entity too many there.
  EXPECT_TRUE(set.empty());
}

TEST_F(Registry, GameTagLookupsOfEveryTaggedContext) {
  auto add = [](auto* e, const std::string& k) { e->AddGameTag(k); };
  auto remove = [](auto* e) { e->RemoveGameTag(); };
  // GetEntitiesWithGameTag takes five context types, so a lambda picks the right one per call.
  // decltype(auto) passes the reference through; plain auto would return a copy, which would not
  // fill as entities are added, and CheckMulti could not take its address.
  auto find = [](auto& context, const std::string& k) -> decltype(auto) {
    return ContextsExtensions::GetEntitiesWithGameTag(context, k);
  };
  const std::string twinspot = "Twinspot", other = "Other";
  {
    SCOPED_TRACE("Game");
    CheckMulti(contexts.game(), twinspot, other, add, remove, find);
  }
  {
    SCOPED_TRACE("GameState");
    CheckMulti(contexts.gameState(), twinspot, other, add, remove, find);
  }
  {
    SCOPED_TRACE("Input");
    CheckMulti(contexts.input(), twinspot, other, add, remove, find);
  }
  {
    SCOPED_TRACE("Config");
    CheckMulti(contexts.config(), twinspot, other, add, remove, find);
  }
  {
    SCOPED_TRACE("Audio");
    CheckMulti(contexts.audio(), twinspot, other, add, remove, find);
  }
}

TEST_F(Registry, TargetFlyingParticlesLookup) {
  // Several targets may share a particle type, so this is a multi index, not a primary one. The
  // callable stored beside the type plays no part in filing.
  CheckMulti(
      contexts.game(), FlyingParticleType::Currency, FlyingParticleType::Experience,
      [](GameEntity* e, FlyingParticleType t) { e->AddTargetFlyingParticles(t, [] { return math::Vec2(1.f, 2.f); }); },
      [](GameEntity* e) { e->RemoveTargetFlyingParticles(); },
      [](GameContext& c, FlyingParticleType t) -> decltype(auto) {
        return ContextsExtensions::GetEntitiesWithTargetFlyingParticles(c, t);
      });
}

TEST_F(Registry, ResetEmptiesEveryContextAndItsIndices) {
  GameEntity* skin = contexts.game().CreateEntity();
  skin->AddSkinId("classic");
  contexts.audio().CreateEntity()->AddGameTag("Twinspot");
  // This one has no component, so no index knows it; Reset must still take it away.
  contexts.input().CreateEntity();
  contexts.Reset();
  for (ecs::ContextBase* c : contexts.allContexts()) {
    EXPECT_EQ(c->count(), 0) << c->name();
    EXPECT_EQ(c->creationIndex(), 0) << c->name();
  }
  EXPECT_EQ(ContextsExtensions::GetEntityWithSkinId(contexts.game(), "classic"), nullptr);
  EXPECT_TRUE(ContextsExtensions::GetEntitiesWithGameTag(contexts.audio(), "Twinspot").empty());
}

TEST(SharedRegistry, BuiltOnFirstReadAndKept) {
  // Passing null drops any registry an earlier test left, so the next read has to build one.
  Contexts::sharedInstance(nullptr);
  Contexts& first = Contexts::sharedInstance();
  EXPECT_EQ(&Contexts::sharedInstance(), &first);
  // The shared registry has its indices like any other.
  EXPECT_EQ(ContextsExtensions::GetEntityWithGame(first.app(), "Twinspot"), nullptr);

  auto replacement = std::make_unique<Contexts>();
  // Taken before the move, which leaves replacement null.
  Contexts* expected = replacement.get();
  Contexts::sharedInstance(std::move(replacement));
  EXPECT_EQ(&Contexts::sharedInstance(), expected);
  // Leaves no registry behind for tests that run later in the same process.
  Contexts::sharedInstance(nullptr);
}

// Tagging with the App context's active game.
class Tagging : public Registry {
 protected:
  // Makes a new App entity on each call and leaves the flag on an earlier one alone, so a caller
  // switching games clears that first. Names must differ between calls, because Game is a primary
  // index and refuses a repeated key.
  void Activate(const std::string& name) {
    AppEntity* game = contexts.app().CreateEntity();
    game->AddGame(name, nullptr);
    game->isActiveGame(true);
  }
  // contexts is a member of the base class, so it is built before tagging and destroyed after it.
  GameTagging tagging{contexts};
};

TEST_F(Tagging, NothingIsTaggedWhileNoGameIsActive) {
  EXPECT_FALSE(contexts.game().CreateEntity()->hasGameTag());
  EXPECT_FALSE(contexts.audio().CreateEntity()->hasGameTag());
}

TEST_F(Tagging, NewEntitiesOfFourContextsCarryTheActiveGamesName) {
  Activate("Twinspot");
  GameEntity* game = contexts.game().CreateEntity();
  GameStateEntity* state = contexts.gameState().CreateEntity();
  ConfigEntity* config = contexts.config().CreateEntity();
  AudioEntity* audio = contexts.audio().CreateEntity();
  InputEntity* input = contexts.input().CreateEntity();

  EXPECT_EQ(game->gameTag().Value, "Twinspot");
  EXPECT_EQ(state->gameTag().Value, "Twinspot");
  EXPECT_EQ(config->gameTag().Value, "Twinspot");
  EXPECT_EQ(audio->gameTag().Value, "Twinspot");
  // Input entities can carry a tag, as the lookup test above shows, but new ones are not given it.
  EXPECT_FALSE(input->hasGameTag());
  EXPECT_TRUE(ContextsExtensions::GetEntitiesWithGameTag(contexts.input(), "Twinspot").empty());
  EXPECT_THAT(Members(ContextsExtensions::GetEntitiesWithGameTag(contexts.game(), "Twinspot")),
              UnorderedElementsAre(game));

  // Unique holders made through their context are new entities too.
  contexts.game().isLevelComplete(true);
  EXPECT_TRUE(contexts.game().levelCompleteEntity()->hasGameTag());
}

TEST_F(Tagging, HoldersOfAppScopedComponentsStayUntagged) {
  Activate("Twinspot");
  // Setting a unique flag creates its holder in the Audio context, whose ordinary new entities are
  // tagged. The holder must be exempt.
  contexts.audio().isMuted(true);
  contexts.config().ReplaceRemoteConfig(nullptr);
  EXPECT_FALSE(contexts.audio().mutedEntity()->hasGameTag());
  EXPECT_FALSE(contexts.config().remoteConfigEntity()->hasGameTag());
  EXPECT_TRUE(ContextsExtensions::GetEntitiesWithGameTag(contexts.audio(), "Twinspot").empty());
  EXPECT_TRUE(ContextsExtensions::GetEntitiesWithGameTag(contexts.config(), "Twinspot").empty());
}

TEST_F(Tagging, FollowsTheActiveGame) {
  Activate("Twinspot");
  // Fetched while the flag is still set, because the flag is what marks the entity as active.
  AppEntity* twinspot = contexts.app().activeGameEntity();
  twinspot->isActiveGame(false);
  EXPECT_FALSE(contexts.game().CreateEntity()->hasGameTag());
  Activate("Other");
  EXPECT_EQ(contexts.game().CreateEntity()->gameTag().Value, "Other");
}

TEST(TaggingLifetime, StopsWhenDestroyedAndTakesAnyNameSource) {
  Contexts contexts;
  std::string name = "Twinspot";
  {
    // This App context has no game at all, so the tag can come only from the callable. It returns
    // a pointer to name, which outlives tagging.
    GameTagging tagging(contexts, [&name] { return &name; });
    EXPECT_EQ(contexts.gameState().CreateEntity()->gameTag().Value, "Twinspot");
  }
  // contexts outlives tagging, so creating an entity now must not call back into the destroyed
  // object.
  EXPECT_FALSE(contexts.gameState().CreateEntity()->hasGameTag());
}

}  // namespace

namespace {

// A service-like system that keeps a listener entity in the Game context for as long as it
// lives, as the frame's services and the hosted game's systems do.
class HoldsGameListenerEntity final : public ecs::IExecuteSystem {
 public:
  explicit HoldsGameListenerEntity(GameContext& game)
      : entity_(ListenerContextExtension::CreateListenerEntity(game, this)) {}
  // Touches an entity of the Game context, so that context must still exist when the system dies.
  ~HoldsGameListenerEntity() override { ListenerContextExtension::DestroyListenerEntity(entity_, this); }
  void Execute() override {}

 private:
  GameEntity* entity_;
};

TEST(RegistryTeardown, SystemListsHeldByTheAppContextGoWhileTheOtherContextsStillExist) {
  auto contexts = std::make_unique<Contexts>();
  auto barrier = std::make_shared<Feature>("AfterEventsBarrier");
  barrier->Add(std::make_shared<HoldsGameListenerEntity>(contexts->game()));
  contexts->app().SetAppSystemsAfterEventsBarrier(barrier);
  // Gives up the local reference, so the App context holds the last one and the feature dies
  // inside contexts.reset(). Otherwise it would live until the end of the test, after every
  // context was gone.
  barrier.reset();
  // Confirms that the listener entity exists before the teardown; without it the destructor would
  // have nothing to touch.
  ASSERT_EQ(contexts->game().count(), 1);
  // Under the address sanitizer, destroying the Game context before the App context's
  // components would make the system's destructor touch a freed entity.
  contexts.reset();
}

}  // namespace
