// Unique components through the context, the Config shortcuts and by-name field access,
// app-scoped holders, and listener entities.

#include "entity/app/config_remote.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/AppFields.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/listener_context_extension.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

using ::testing::HasSubstr;

class UniqueAccessors : public ::testing::Test {
 protected:
  // Built anew for each test, so creation indices start at 0 and no unique component has a holder
  // yet.
  AppContext app;
};

TEST_F(UniqueAccessors, SetReplaceRemove) {
  // With no holder, the has and entity accessors answer false and nullptr, while reading or
  // removing the value throws. Code that is unsure must ask first.
  EXPECT_FALSE(app.hasAdId());
  EXPECT_EQ(app.adIdEntity(), nullptr);
  EXPECT_THROW(app.adId(), ecs::NullReferenceError);
  EXPECT_THROW(app.RemoveAdId(), ecs::NullReferenceError);

  app.ReplaceAdId("first");  // no holder: creates one
  AppEntity* holder = app.adIdEntity();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->creationIndex(), 0);
  // Replacing keeps the holder entity and changes its value, so a pointer to the holder stays good
  // across replacements.
  app.ReplaceAdId("second");
  EXPECT_EQ(app.adIdEntity(), holder);
  EXPECT_EQ(app.adId().Value, "second");

  // A second unique component on the same entity tells the two kinds of removal apart: had
  // RemoveAdId taken off just its own component, ActiveGame would survive and the count would be
  // 1.
  holder->isActiveGame(true);
  app.RemoveAdId();  // destroys the holder with everything on it
  EXPECT_FALSE(holder->isEnabled());
  EXPECT_FALSE(app.hasAdId());
  EXPECT_FALSE(app.isActiveGame());
  EXPECT_EQ(app.count(), 0);
}

struct SecondHolderCase {
  const char* name;
  // Run twice on one context with the same arguments, so it must succeed the first time and fail
  // because a holder exists, not because the values differ.
  std::function<void(AppContext&)> set;
  // Compared as a whole, line breaks included, so a change to the wording of the error has to be
  // repeated here.
  const char* text;
};
// Found by GoogleTest through argument-dependent lookup; without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const SecondHolderCase& c, std::ostream* os) { *os << c.name; }

class SecondHolder : public ::testing::TestWithParam<SecondHolderCase> {};

TEST_P(SecondHolder, SetFailsWithTheThreeLineTextAndChangesNothing) {
  AppContext app;
  GetParam().set(app);
  try {
    GetParam().set(app);
    // Reached if the second call returns normally. An exception of another type passes the handler
    // below and is reported by GoogleTest as a failure of its own.
    FAIL() << "second Set did not fail";
  } catch (const UniqueComponentError& e) {
    EXPECT_STREQ(e.what(), GetParam().text);
  }
  // The refused call must not leave a new, empty entity behind: one holder before it, one after.
  EXPECT_EQ(app.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Components, SecondHolder,
    ::testing::Values(SecondHolderCase{"AdId", [](AppContext& a) { a.SetAdId("id"); },
                                       "Could not set AdId!\nApp already has an entity with AdIdComponent!\n"
                                       "You should check if the context already has a adIdEntity before setting it "
                                       "or use context.ReplaceAdId()."},
                      SecondHolderCase{"AppCamera", [](AppContext& a) { a.SetAppCamera(nullptr); },
                                       "Could not set AppCamera!\nApp already has an entity with AppCameraComponent!\n"
                                       "You should check if the context already has a appCameraEntity before setting "
                                       "it or use context.ReplaceAppCamera()."},
                      SecondHolderCase{"SafeArea", [](AppContext& a) { a.SetSafeArea(1, 2, 3, 4); },
                                       "Could not set SafeArea!\nApp already has an entity with SafeAreaComponent!\n"
                                       "You should check if the context already has a safeAreaEntity before setting "
                                       "it or use context.ReplaceSafeArea()."}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(UniqueAccessors, SecondHolderKeepsTheFirstValue) {
  app.SetAdId("first");
  EXPECT_THROW(app.SetAdId("second"), UniqueComponentError);
  EXPECT_EQ(app.adId().Value, "first");
}

TEST_F(UniqueAccessors, OtherContextsNameThemselves) {
  GameStateContext gameState;
  gameState.SetTotalLevelStarts(1);
  // The second line of the text starts with the name of the context, which tells equal messages
  // from different contexts apart.
  EXPECT_THAT([&] { gameState.SetTotalLevelStarts(2); },
              ::testing::ThrowsMessage<UniqueComponentError>(
                  HasSubstr("Could not set TotalLevelStarts!\nGameState already has an entity with "
                            "TotalLevelStartsComponent!")));
  AudioContext audio;
  // Null values are enough to occupy the slot: the second call is refused because a holder exists,
  // whatever it holds.
  audio.SetMusic(nullptr, nullptr);
  EXPECT_THAT(
      [&] { audio.SetMusic(nullptr, nullptr); },
      ::testing::ThrowsMessage<UniqueComponentError>(HasSubstr("Audio already has an entity with MusicComponent!")));
}

TEST_F(UniqueAccessors, SeveralHoldersMakeEveryAccessorFail) {
  AppEntity* a = app.CreateEntity();
  AppEntity* b = app.CreateEntity();
  // Adding on the entity skips the uniqueness check that SetAdId makes, which is how two holders
  // can come about at all.
  a->AddAdId("a");
  b->AddAdId("b");
  EXPECT_THROW(app.adIdEntity(), ecs::GroupSingleEntityError);
  // Even the yes-or-no question throws: with two holders the accessors refuse to pick one, so
  // hasAdId() is no guard against this state.
  EXPECT_THROW(app.hasAdId(), ecs::GroupSingleEntityError);
  EXPECT_THROW(app.ReplaceAdId("c"), ecs::GroupSingleEntityError);
  try {
    app.adId();
    FAIL();
  } catch (const ecs::GroupSingleEntityError& e) {
    // The message has to help find the culprits: the component, how many holders there are, and
    // each holder by its creation index, here 0 and 1.
    const std::string text = e.what();
    EXPECT_THAT(text, HasSubstr("AdId"));
    EXPECT_THAT(text, HasSubstr("2"));
    EXPECT_THAT(text, HasSubstr("Entity_0"));
    EXPECT_THAT(text, HasSubstr("Entity_1"));
  }
  // Removal on the entity takes off the component and leaves the entity alive. Two holders become
  // one, and the context accessors work again without any reset.
  a->RemoveAdId();
  EXPECT_EQ(app.adIdEntity(), b);  // the other is the holder again
}

TEST_F(UniqueAccessors, AHolderMadeByOtherCodeCounts) {
  AppEntity* e = app.CreateEntity();
  e->AddRequestGameSwitch("Twinspot");
  EXPECT_TRUE(app.hasRequestGameSwitch());
  // The holder is found by its component, not by who made it, so removal through the context
  // destroys an entity that other code created and may still point to.
  app.RemoveRequestGameSwitch();
  EXPECT_FALSE(e->isEnabled());
}

TEST_F(UniqueAccessors, ClearingActiveGameOnTheEntityKeepsTheGameEntity) {
  AppEntity* game = app.CreateEntity();
  game->AddGame("Twinspot", nullptr);
  game->isActiveGame(true);
  EXPECT_EQ(app.activeGameEntity(), game);
  // The entity's setter clears just the flag, so Game and the entity outlive it. The same call on
  // the context, further down, destroys the entity with its Game data. Use the entity's setter to
  // deactivate a game that must live on.
  game->isActiveGame(false);
  EXPECT_TRUE(game->isEnabled());
  game->isActiveGame(true);
  app.isActiveGame(false);  // through the context: the holder goes
  EXPECT_FALSE(game->isEnabled());
}

// --- app-scoped holders -------------------------------------------------------------------

// Tags every new entity, as the game switcher does while a game is active.
template <class Context>
ecs::SubscriptionId TagEveryNewEntity(Context& context, const std::string& game) {
  // The name is captured by value because the handler runs long after this call, when a temporary
  // string made from a literal is gone. The auto parameters let one handler serve every context
  // type.
  return context.OnEntityCreated.Add([game](auto&, auto* e) { e->AddGameTag(game); });
}

TEST(AppScoped, MutedHolderIsNeverTagged) {
  AudioContext audio;
  // Subscribed before any holder exists, so a missing tag below comes from how the holder is made
  // and not from a handler that came too late.
  TagEveryNewEntity(audio, "Twinspot");
  audio.isMuted(true);
  // Fatal on purpose: the next line dereferences the holder.
  ASSERT_NE(audio.mutedEntity(), nullptr);
  EXPECT_FALSE(audio.mutedEntity()->hasGameTag());
  audio.SetMusic(nullptr, nullptr);  // every other holder is tagged as before
  EXPECT_TRUE(audio.musicEntity()->hasGameTag());
}

TEST(AppScoped, RemoteConfigHolderIsNeverTagged) {
  ConfigContext config;
  TagEveryNewEntity(config, "Twinspot");
  config.ReplaceRemoteConfig(nullptr);
  EXPECT_FALSE(config.remoteConfigEntity()->hasGameTag());
  // The control case: an ordinary holder in the same context does get the tag, which proves the
  // handler is running.
  config.ReplaceLevelConfig(nullptr);
  EXPECT_TRUE(config.levelConfigEntity()->hasGameTag());
}

// --- Config shortcuts and by-name fields ----------------------------------------------------------

struct FakeLevelConfig : ILevelConfig {
  void Update() override { ++updates; }
  std::int32_t RatePopupLevelStart() const override { return 0; }
  std::int32_t RatePopupLevelInterval() const override { return 0; }
  std::int32_t MinLevelForAds() const override { return 0; }
  std::int32_t MinLevelForBottomUi() const override { return 0; }
  float RemovedLowerLevels() const override { return 0; }
  std::int32_t ShuffleGroups() const override { return 0; }
  float WinAnimationDuration() const override { return 0; }
  float FailAnimationDuration() const override { return 0; }
  float WinParticlesDelay() const override { return 0; }
  const std::string& LevelCompleteSfx() const override { return sound; }
  const std::string& LevelFailedSfx() const override { return sound; }
  const std::string& LevelCompleteConfettiSfx() const override { return sound; }
  int updates = 0;
  // Backs the three sound getters, which return references and so need a string that lives as long
  // as the object.
  std::string sound;
};
// A configuration that is no IRemoteConfig.
struct FakePhysics : IPhysicsConfig {
  math::Vec3 Gravity3D() const override { return {}; }
  math::Vec2 Gravity2D() const override { return {}; }
};

TEST(ConfigShortcuts, ReadTheHoldersValueOrFail) {
  ConfigContext config;
  // With no holder the shortcuts throw instead of returning an empty pointer, the same as the long
  // accessors do.
  EXPECT_THROW(config.level(), ecs::NullReferenceError);
  EXPECT_THROW(config.twinspotSkins(), ecs::NullReferenceError);
  auto level = std::make_shared<FakeLevelConfig>();
  config.ReplaceLevelConfig(level);
  // Compares shared pointers, so it must be the very object that was stored, not an equal copy.
  EXPECT_EQ(config.level(), level);
  auto physics = std::make_shared<FakePhysics>();
  config.SetPhysicsConfig(physics);
  EXPECT_EQ(config.physics(), physics);
}

TEST(ConfigRemote, FindsRemoteConfigsOnlyInFieldsNamedLowerCaseValue) {
  ConfigContext config;
  auto level = std::make_shared<FakeLevelConfig>();
  // Set returns the holder it made, which spares a lookup through the context.
  ConfigEntity* levelHolder = config.SetLevelConfig(level);
  ConfigEntity* physicsHolder = config.SetPhysicsConfig(std::make_shared<FakePhysics>());
  ConfigEntity* registration = config.CreateEntity();
  registration->AddIRemoteConfig(level);  // its field is `Value`: not a configuration holder

  EXPECT_EQ(RemoteConfigInValueField(*levelHolder, ConfigComponentsLookup::LevelConfig), level);
  // The field has the right name but its object is no IRemoteConfig, so the result is null and not
  // a wrongly cast pointer.
  EXPECT_EQ(RemoteConfigInValueField(*physicsHolder, ConfigComponentsLookup::PhysicsConfig), nullptr);
  EXPECT_EQ(RemoteConfigInValueField(*registration, ConfigComponentsLookup::IRemoteConfig), nullptr);
  // Asking for a component the entity lacks gives null too, so callers can probe any index without
  // checking first.
  EXPECT_EQ(RemoteConfigInValueField(*levelHolder, ConfigComponentsLookup::PhysicsConfig), nullptr);
  levelHolder->AddGameTag("Twinspot");
  // Here the component is present, but it was added from a plain string and offers no remote
  // configuration.
  EXPECT_EQ(RemoteConfigInValueField(*levelHolder, ConfigComponentsLookup::GameTag), nullptr);
}

TEST(ComponentFields, VisitsAFieldByItsExactName) {
  AppContext app;
  AppEntity* e = app.CreateEntity();
  e->AddGame("Twinspot", nullptr);
  std::string seen;
  auto visit = [&](const char* name) {
    // Cleared on each call, so a match from an earlier lookup cannot pass for a new one.
    seen.clear();
    return AppComponentFields::Visit(e->GetComponent(AppComponentsLookup::Game), AppComponentsLookup::Game, name,
                                     [&](const auto& field) {
                                       // The field name is known at run time, so the visitor has
                                       // to compile for every field type it may be given. The
                                       // constexpr test drops the assignment for those that are
                                       // not strings, such as the field set to nullptr above.
                                       if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
                                         seen = field;
                                     });
  };
  EXPECT_TRUE(visit("GameName"));
  EXPECT_EQ(seen, "Twinspot");
  // The return value tells whether a field of that name exists. A different first letter is enough
  // to miss, and so is a name that other components use.
  EXPECT_FALSE(visit("gameName"));
  EXPECT_FALSE(visit("Value"));
}

// --- listener entities ---------------------------------------------------------------------------

TEST(ListenerEntities, OwnerHoldsTheEntityUntilItDestroysIt) {
  GameStateContext gameState;
  // Serves as an identity: its address marks who retains the entity, and its value is never read.
  // Release must pass the same address.
  int owner = 0;
  GameStateEntity* e = ListenerContextExtension::CreateListenerEntity(gameState, &owner);
  EXPECT_TRUE(e->IsRetainedBy(&owner));
  EXPECT_EQ(e->retainCount(), 2);  // the context and the owner
  ListenerContextExtension::DestroyListenerEntity(e, &owner);
  EXPECT_FALSE(e->isEnabled());
  EXPECT_EQ(gameState.count(), 0);
  // The owner's hold must end with the entity. If it were kept, the destroyed entity would be
  // counted here as still retained.
  EXPECT_EQ(gameState.retainedEntitiesCount(), 0);
}

TEST(ListenerEntities, AnEntityDestroyedWithItsGameIsOnlyReleased) {
  ConfigContext config;
  int owner = 0;
  ConfigEntity* e = ListenerContextExtension::CreateListenerEntity(config, &owner);
  // Ends the context's hold but not the owner's, so the entity is dead yet still retained and
  // cannot be reused under the owner's pointer.
  e->Destroy();  // torn down with the game
  EXPECT_EQ(config.retainedEntitiesCount(), 1);
  // The helper must notice that the entity is already destroyed and just drop the owner's hold;
  // that last release is what moves it from retained to reusable.
  EXPECT_NO_THROW(ListenerContextExtension::DestroyListenerEntity(e, &owner));
  EXPECT_EQ(config.retainedEntitiesCount(), 0);
  EXPECT_EQ(config.reusableEntitiesCount(), 1);
}

}  // namespace
