/*
 * Checks keyed lookup of entities: primary indexes give one entity or null for a key, the multi
 * index gives a set. The fixture registers four of them on one context, each fed by a group and by
 * a lambda that reads the key out of the component it is handed. The tests mostly change or
 * destroy entities and then look them up by key, so filing, re-filing and letting go are seen
 * through the same calls a user makes.
 */
#include "test_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ecstest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using TextPrimary = ecs::PrimaryEntityIndex<TestEntity, std::string>;
using CategoryPrimary = ecs::PrimaryEntityIndex<TestEntity, Category>;
using ObjectPrimary = ecs::PrimaryEntityIndex<TestEntity, const void*>;
using TextMulti = ecs::EntityIndex<TestEntity, std::string>;

class EntityIndexTest : public ::testing::Test {
 protected:
  // The casts in the lambdas are unchecked, so the group of each index has to hand over the very
  // component type its lambda casts to. The names given here are the ones the lookups below must
  // use.
  void SetUp() override {
    ctx.AddEntityIndex(std::make_shared<TextPrimary>(
        "AdId", ctx.GetGroup(TestMatcher::AdId()),
        [](TestEntity*, ecs::IComponent* c) { return static_cast<AdIdComponent*>(c)->Value; }));
    ctx.AddEntityIndex(std::make_shared<TextMulti>(
        "GameTag", ctx.GetGroup(TestMatcher::GameTag()),
        [](TestEntity*, ecs::IComponent* c) { return static_cast<GameTagComponent*>(c)->Value; }));
    ctx.AddEntityIndex(std::make_shared<CategoryPrimary>(
        "ModalStack", ctx.GetGroup(TestMatcher::ModalStack()),
        [](TestEntity*, ecs::IComponent* c) { return static_cast<ModalStackComponent*>(c)->Value; }));
    ctx.AddEntityIndex(std::make_shared<ObjectPrimary>(
        "Pending", ctx.GetGroup(TestMatcher::Pending()),
        [](TestEntity*, ecs::IComponent* c) { return static_cast<PendingComponent*>(c)->Value; }));
  }
  // Looked up by name on each call; the template type must match the registered one, as a mismatch
  // throws.
  TextPrimary& byAdId() { return ctx.GetEntityIndex<TextPrimary>("AdId"); }
  TextMulti& byTag() { return ctx.GetEntityIndex<TextMulti>("GameTag"); }

  TestContext ctx;
};

TEST_F(EntityIndexTest, PrimaryFilesRetainsAndRefilesOnAKeyReplace) {
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("Block");
  EXPECT_EQ(byAdId().GetEntity("Block"), e);
  EXPECT_EQ(byAdId().GetEntity("block"), nullptr);  // ordinal, case-sensitive
  // One retain is the context's, held since creation, the other is the index's.
  EXPECT_EQ(e->retainCount(), 2);

  // An index that took the entity's own key for a duplicate would throw here.
  e->ReplaceAdId("Block");  // same key: still filed
  EXPECT_EQ(byAdId().GetEntity("Block"), e);
  e->ReplaceAdId("Tile");
  EXPECT_EQ(byAdId().GetEntity("Block"), nullptr);
  EXPECT_EQ(byAdId().GetEntity("Tile"), e);
  EXPECT_EQ(e->retainCount(), 2);

  // The flag is just another component, so it does not touch membership in the AdId group.
  e->isDestroyed(true);  // flagged, not destroyed: still found
  EXPECT_EQ(byAdId().GetEntity("Tile"), e);
  e->Destroy();
  EXPECT_EQ(byAdId().GetEntity("Tile"), nullptr);
  // An entity becomes reusable only when every owner has released it, so a retain left behind by
  // the index would make this 0.
  EXPECT_EQ(ctx.reusableEntitiesCount(), 1);  // the index let go
}

TEST_F(EntityIndexTest, SecondEntityUnderAPrimaryKeyFailsNamingTheKey) {
  TestEntity* a = ctx.CreateEntity();
  a->AddAdId("Block");
  TestEntity* b = ctx.CreateEntity();
  try {
    // The component is attached before the index refuses the key: b still holds AdId after the
    // throw, which is why it can be removed below.
    b->AddAdId("Block");
    FAIL() << "no error";
  } catch (const ecs::EntityIndexError& err) {
    EXPECT_THAT(err.what(), HasSubstr("'Block'"));
    EXPECT_THAT(err.what(), HasSubstr("Only one entity for a primary key"));
  }
  EXPECT_EQ(byAdId().GetEntity("Block"), a);
  // The refused entity was never filed, so losing its component leaves the first filed.
  b->RemoveAdId();
  EXPECT_EQ(byAdId().GetEntity("Block"), a);
  EXPECT_EQ(a->retainCount(), 2);
}

TEST_F(EntityIndexTest, MultiGivesALiveSetAndAnEmptyOneForAnUnknownKey) {
  // The reference is taken while nobody has the tag and is kept to the end. Asking for an unknown
  // key must therefore already give the set that later entities are filed in, and that set must
  // outlive becoming empty.
  const ecs::EntitySet<TestEntity>& set = byTag().GetEntities("Twinspot");
  EXPECT_TRUE(set.empty());
  TestEntity* a = ctx.CreateEntity();
  TestEntity* b = ctx.CreateEntity();
  a->ReplaceGameTag("Twinspot");
  b->ReplaceGameTag("Twinspot");
  EXPECT_EQ(&byTag().GetEntities("Twinspot"), &set);  // the same set object, now filled
  EXPECT_THAT(set, ElementsAre(a, b));
  b->ReplaceGameTag("Other");
  EXPECT_THAT(set, ElementsAre(a));
  EXPECT_THAT(byTag().GetEntities("Other"), ElementsAre(b));
  // Destroy removes the tag like any other component, which is what takes the entity out of the
  // set.
  a->Destroy();
  EXPECT_TRUE(set.empty());
}

// Keys filed, re-keyed, removed and destroyed in a seeded random order, checked against a
// plain map after every step: every filed key is found, every other one is not, the count
// agrees and each filed entity is retained once by the index. Enough keys to grow the table
// several times and to make runs of neighbouring entries whose removal moves others.
TEST_F(EntityIndexTest, PrimaryFindsExactlyTheFiledKeysThroughRekeyingRemovalAndDestruction) {
  // An entity holds one key at a time, so at most 300 of the 700 keys are filed and each check
  // also covers at least 400 misses.
  constexpr int kEntities = 300;
  constexpr int kKeys = 700;
  std::vector<TestEntity*> entities;
  for (int i = 0; i < kEntities; ++i) entities.push_back(ctx.CreateEntity());
  std::map<std::string, TestEntity*> filed;
  auto keyOf = [](int k) { return "k" + std::to_string(k); };
  // A failed ASSERT leaves only this lambda; the loop that called it goes on.
  auto check = [&](int step) {
    ASSERT_EQ(byAdId().size(), filed.size()) << "step " << step;
    for (int k = 0; k < kKeys; ++k) {
      auto it = filed.find(keyOf(k));
      ASSERT_EQ(byAdId().GetEntity(keyOf(k)), it == filed.end() ? nullptr : it->second)
          << "key " << keyOf(k) << " at step " << step;
    }
  };
  // The fixed seed and the standard's exact definition of mt19937 repeat the same steps on every
  // run.
  std::mt19937 random(11);
  for (int step = 0; step < 3000; ++step) {
    const auto slot = static_cast<std::size_t>(random() % kEntities);
    TestEntity* e = entities[slot];
    const std::string key = keyOf(static_cast<int>(random() % kKeys));
    const bool taken = filed.count(key) != 0;
    if (e->hasAdId()) {
      // Copied, because the component object goes to the pool and a later add can overwrite its
      // value.
      const std::string old = e->adId().Value;
      // Of four outcomes one removes, one destroys and two re-key.
      switch (random() % 4) {
        case 0:
          e->RemoveAdId();
          filed.erase(old);
          break;
        case 1:
          e->Destroy();
          filed.erase(old);
          // The destroyed entity refuses components, so the slot needs a live one, which may be
          // the same object reused.
          entities[slot] = ctx.CreateEntity();
          break;
        default:
          // Taken includes the entity's own key; a key filed for another entity would be refused
          // with an error.
          if (taken) break;
          e->ReplaceAdId(key);
          filed.erase(old);
          filed[key] = e;
      }
    } else if (!taken) {
      e->AddAdId(key);
      filed[key] = e;
    }
    // Each check looks up all 700 keys, so it runs at steps 0, 50 and so on up to 2950, 60 times
    // in all.
    if (step % 50 == 0) check(step);
  }
  check(-1);
  for (const auto& [key, e] : filed) EXPECT_TRUE(e->IsRetainedBy(&byAdId())) << key;
}

TEST_F(EntityIndexTest, EnumerationKeysByValueAndObjectKeysByIdentity) {
  auto& byCategory = ctx.GetEntityIndex<CategoryPrimary>("ModalStack");
  TestEntity* popup = ctx.CreateEntity();
  popup->ReplaceModalStack(Category::Popup);
  EXPECT_EQ(byCategory.GetEntity(Category::Popup), popup);
  EXPECT_EQ(byCategory.GetEntity(Category::Screen), nullptr);

  // The key type is a plain pointer, so the strings' contents play no part in the comparison.
  auto& byObject = ctx.GetEntityIndex<ObjectPrimary>("Pending");
  std::string serviceA = "same";
  std::string serviceB = "same";  // equal value, another object
  TestEntity* holder = ctx.CreateEntity();
  holder->ReplacePending(&serviceA);
  EXPECT_EQ(byObject.GetEntity(&serviceA), holder);
  EXPECT_EQ(byObject.GetEntity(&serviceB), nullptr);
  TestEntity* other = ctx.CreateEntity();
  other->ReplacePending(&serviceB);  // no clash: another identity
  EXPECT_EQ(byObject.GetEntity(&serviceB), other);
}

TEST_F(EntityIndexTest, ContextErrorsForDuplicateUnknownAndMistypedNames) {
  try {
    ctx.AddEntityIndex(std::make_shared<TextMulti>(
        "GameTag", ctx.GetGroup(TestMatcher::GameTag()),
        [](TestEntity*, ecs::IComponent* c) { return static_cast<GameTagComponent*>(c)->Value; }));
    FAIL() << "no error";
  } catch (const ecs::ContextEntityIndexDoesAlreadyExistError& err) {
    EXPECT_THAT(err.what(), HasSubstr("GameTag"));
    EXPECT_THAT(err.what(), HasSubstr("Test"));
  }
  try {
    (void)ctx.GetEntityIndex("SkinId");
    FAIL() << "no error";
  } catch (const ecs::ContextEntityIndexDoesNotExistError& err) {
    EXPECT_THAT(err.what(), HasSubstr("SkinId"));
  }
  // GameTag is registered as a multi index, so asking for it as a primary one must throw instead
  // of giving a wrongly typed reference.
  EXPECT_THROW((void)ctx.GetEntityIndex<TextPrimary>("GameTag"), ecs::ContextEntityIndexTypeError);
}

// The entity joined before the index existed and no event will announce it again, so the
// constructor itself has to file the group's members.
TEST(EntityIndex, FilesTheEntitiesItsGroupHoldsAlready) {
  TestContext ctx;
  TestEntity* e = ctx.CreateEntity();
  e->AddAdId("early");
  TextPrimary index("AdId", ctx.GetGroup(TestMatcher::AdId()),
                    [](TestEntity*, ecs::IComponent* c) { return static_cast<AdIdComponent*>(c)->Value; });
  EXPECT_EQ(index.GetEntity("early"), e);
}

}  // namespace
}  // namespace ecstest
