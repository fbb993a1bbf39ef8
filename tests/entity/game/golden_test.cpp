// Golden checks of the Game context's shape: the numbering of its 197 components, the order
// of its event and cleanup lists, and the 19 entity indices of the registry. Each list here
// is the reference the rest of the app relies on; a catalogue edit that shifts one fails.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

// Pins the Game context and the entity index registry to written-out tables. The numbering tests
// compare this list with the generated names, derive class names from it, and count components by
// kind. For the system lists, a macro pairs each type with its spelling; NamesOf turns the live
// systems into names by their run-time type, and the result is compared with the expected names as
// a whole. The last test reads the static index declarations and then asks a constructed Contexts
// for each index in its owning context. Order is significant throughout, since a name's position
// is its index.
const std::vector<std::string> kGameComponentNames = {
    "AnyBlockSameBoostListener",
    "AnyBlockSameBoostRemovedListener",
    "AnyBlockSameBoostTimeRemainingListener",
    "AnyBlockSameBoostTimeRemainingRemovedListener",
    "AnyBlockShuffleListener",
    "AnyBlockShuffleRemovedListener",
    "AnyBonusTileAvailableListener",
    "AnyBonusTileAvailableRemovedListener",
    "AnyBonusTileRemainingTimeListener",
    "AnyCanPurchaseThemeListener",
    "AnyCanPurchaseThemeRemovedListener",
    "AnyCompletedLevelsListener",
    "AnyCurrencyListener",
    "AnyCurrentLevelListener",
    "AnyCurrentLevelRemovedListener",
    "AnyDefaultGameUiBlockersListener",
    "AnyGameUiBlockersListener",
    "AnyLevelBoundsListener",
    "AnyLevelCompleteListener",
    "AnyLevelCompleteRemovedListener",
    "AnyLevelFailedListener",
    "AnyLevelFailedRemovedListener",
    "AnyLevelHintListener",
    "AnyLevelHintRemovedListener",
    "AnyLevelProgressListener",
    "AnyLevelTypeListener",
    "AnyMatchBlockListener",
    "AnyReviveActivateListener",
    "AnyReviveActivateRemovedListener",
    "AnySkinCostListener",
    "AnySkinProgressListener",
    "AnySkinSelectedListener",
    "AnySkinSelectorOpenListener",
    "AnyStartFlyingParticlesListener",
    "AnyStartLevelListener",
    "AnyStartNextLevelListener",
    "AnyStartSameBoostListener",
    "AnyStartSameBoostRemovedListener",
    "AnyTargetFlyingParticlesListener",
    "AnyTutorialTapListener",
    "AnyTutorialTapRemovedListener",
    "AnyUnseenThemesListener",
    "AnyUnseenThemesRemovedListener",
    "AppCanvas",
    "AppUnsafeBackgroundCanvas",
    "AppUnsafeForegroundCanvas",
    "Asset",
    "BlockPosition",
    "BlockPositionListener",
    "BlockSameBoost",
    "BlockSameBoostTimeRemaining",
    "BlockShuffle",
    "BlockShuffleListener",
    "BlockShuffleRemovedListener",
    "BlockTypeId",
    "BlockTypeIdListener",
    "BlockUndo",
    "BlockUndoListener",
    "BonusTileAvailable",
    "BonusTile",
    "BonusTileListener",
    "BonusTileRemainingTime",
    "BoostActivate",
    "BoostActivateListener",
    "BoostActive",
    "BoostAvailable",
    "BoostAvailableListener",
    "BoostCooldown",
    "BoostCooldownListener",
    "BoostCooldownRemovedListener",
    "BoostData",
    "BoostMatch",
    "BoostReady",
    "BoostReadyListener",
    "BoostReadyRemovedListener",
    "BoostType",
    "BoostUnlocked",
    "BoostUnlockedListener",
    "BoostUnlockedRemovedListener",
    "Camera",
    "CanPurchaseTheme",
    "ChestReady",
    "CleanUpWithLevel",
    "CollectableCurrency",
    "CompletedLevels",
    "ConsentAlertPrePopup",
    "CurrencyAmount",
    "CurrencyCollected",
    "CurrencyCollectedListener",
    "Currency",
    "CurrencySourceScreen",
    "CurrencySourceWorld",
    "CurrentBlocks",
    "CurrentLevel",
    "CurrentLevelMetaData",
    "DefaultGameUiBlockers",
    "Destroyed",
    "DirectionalLight",
    "EffectColor",
    "EffectPosition",
    "EffectRotation",
    "EffectScale",
    "FailBlock",
    "FailBlockListener",
    "GameCanvas",
    "GameDestroyedListener",
    "GameTag",
    "GameUiBlockers",
    "GameUiIgnoreModal",
    "HighestLevel",
    "InputAllowed",
    "InputData",
    "LevelBounds",
    "LevelComplete",
    "LevelCompletePopupDelay",
    "LevelCount",
    "LevelDynamicLinkProcessor",
    "LevelEndCurrency",
    "LevelEndResult",
    "LevelFailed",
    "LevelHint",
    "LevelProgress",
    "LevelProvider",
    "LevelReused",
    "LevelStartTimestamp",
    "LevelTrackingMetaData1",
    "LevelTrackingMetaData2",
    "LevelTrackingMetaData3",
    "LevelType",
    "MatchBlock",
    "MatchBlockListener",
    "MatchCount",
    "ModalCategory",
    "Modal",
    "ModalHistory",
    "ModalState",
    "MoveBlock",
    "MoveBlockListener",
    "MoveWithLevel",
    "Moving",
    "ObjectPool",
    "Parent",
    "Picked",
    "Pooled",
    "Position3",
    "Position3Listener",
    "RecordInput",
    "RecordStartTime",
    "RequiredMatch",
    "ReviveActivate",
    "ScrollLock",
    "ShiftBlock",
    "ShiftBlockListener",
    "Size",
    "SkinChangedTrackRequest",
    "SkinCost",
    "SkinData",
    "SkinId",
    "SkinInitializing",
    "SkinPreviousSelected",
    "SkinProgress",
    "SkinProgressCurrentSkin",
    "SkinProgressPreviousSkin",
    "SkinSeen",
    "SkinSeenListener",
    "SkinSeenRemovedListener",
    "SkinSelected",
    "SkinSelectorOpen",
    "SkinType",
    "SkinUnlockable",
    "SkinUnlockableListener",
    "SkinUnlockableRemovedListener",
    "SkinUnlocked",
    "SkinUnlockedListener",
    "SkinUnlockedRemovedListener",
    "SkinUnlockOrder",
    "SkinUnlockTime",
    "SkinUnlockType",
    "StartFlyingParticles",
    "StartLevel",
    "StartNextLevel",
    "StartSameBoost",
    "TargetFlyingParticles",
    "TileComplete",
    "TileCompleteListener",
    "Tile",
    "TileOccupier",
    "TopModal",
    "TopModalListener",
    "TopModalRemovedListener",
    "TotalCurrencySpent",
    "TotalLevels",
    "TutorialComplete",
    "Tutorial",
    "TutorialTap",
    "UnseenThemes",
    "View",
};

// Stops at once if the total is wrong, since comparing 197 names would then only produce noise.
// The names are compared as whole vectors, so a missing, extra or moved entry fails.
TEST(GameNumbering, NamesInIndexOrder) {
  ASSERT_EQ(GameComponentsLookup::TotalComponents, 197);
  EXPECT_EQ(GameComponentsLookup::componentNames(), kGameComponentNames);
  ASSERT_EQ(GameComponentsLookup::componentTypes().size(), 197u);
}

// Checks the class name at each index against the name there. Index 193, Tutorial, must be
// TutorialComponent, while index 194, TutorialTap, stays as it is.
TEST(GameNumbering, ClassNamesFollowTheNames) {
  // Every class is its component's name with the Component ending, except five.
  const std::vector<std::string_view> bare = {"CurrentLevelMetaData", "LevelTrackingMetaData1",
                                              "LevelTrackingMetaData2", "LevelTrackingMetaData3", "TutorialTap"};
  const auto& names = GameComponentsLookup::componentNames();
  const auto& types = GameComponentsLookup::componentTypes();
  // The loop below uses one index for both tables, so they must be equally long before it starts.
  ASSERT_EQ(names.size(), types.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A linear search is enough for five entries. A newly declared class without the ending must
    // be added to bare, or its index fails here.
    const bool isBare = std::find(bare.begin(), bare.end(), names[i]) != bare.end();
    EXPECT_EQ(types[i].name, isBare ? names[i] : names[i] + "Component") << "at index " << i;
  }
}

// Ties three things together for chosen components: the generated constant, the literal index and
// the class name. Many rows are neighbours whose order is easy to get wrong. BonusTileAvailable
// (58) precedes BonusTile (59) because the ending counts: A sorts before the C of Component.
// SkinUnlockOrder (175) follows SkinUnlockable (169) because letter case is ignored; by character
// code the capital O would come first.
TEST(GameNumbering, SpotChecks) {
  struct Case {
    int constant;
    int index;
    std::string_view className;
  };
  // The array's size follows from its rows, so a case is added by writing one more line.
  const Case cases[] = {
      {GameComponentsLookup::AnyBlockSameBoostListener, 0, "AnyBlockSameBoostListenerComponent"},
      {GameComponentsLookup::AnyUnseenThemesRemovedListener, 42, "AnyUnseenThemesRemovedListenerComponent"},
      {GameComponentsLookup::BonusTileAvailable, 58, "BonusTileAvailableComponent"},
      {GameComponentsLookup::BonusTile, 59, "BonusTileComponent"},
      {GameComponentsLookup::CurrencyAmount, 86, "CurrencyAmountComponent"},
      {GameComponentsLookup::CurrencyCollected, 87, "CurrencyCollectedComponent"},
      {GameComponentsLookup::CurrencyCollectedListener, 88, "CurrencyCollectedListenerComponent"},
      {GameComponentsLookup::Currency, 89, "CurrencyComponent"},
      {GameComponentsLookup::CurrentLevelMetaData, 94, "CurrentLevelMetaData"},
      {GameComponentsLookup::GameDestroyedListener, 105, "GameDestroyedListenerComponent"},
      {GameComponentsLookup::LevelTrackingMetaData1, 125, "LevelTrackingMetaData1"},
      {GameComponentsLookup::LevelTrackingMetaData2, 126, "LevelTrackingMetaData2"},
      {GameComponentsLookup::LevelTrackingMetaData3, 127, "LevelTrackingMetaData3"},
      {GameComponentsLookup::ModalCategory, 132, "ModalCategoryComponent"},
      {GameComponentsLookup::Modal, 133, "ModalComponent"},
      {GameComponentsLookup::ModalHistory, 134, "ModalHistoryComponent"},
      {GameComponentsLookup::SkinUnlockable, 169, "SkinUnlockableComponent"},
      {GameComponentsLookup::SkinUnlockOrder, 175, "SkinUnlockOrderComponent"},
      {GameComponentsLookup::SkinUnlockType, 177, "SkinUnlockTypeComponent"},
      {GameComponentsLookup::TutorialComplete, 192, "TutorialCompleteComponent"},
      {GameComponentsLookup::Tutorial, 193, "TutorialComponent"},
      {GameComponentsLookup::TutorialTap, 194, "TutorialTap"},
      {GameComponentsLookup::View, 196, "ViewComponent"},
  };
  for (const Case& c : cases) {
    // The class name is streamed because the compared values are bare numbers.
    EXPECT_EQ(c.constant, c.index) << c.className;
    // Looks up by the literal index and not by the constant, so a wrong constant does not also
    // distort this check.
    EXPECT_EQ(GameComponentsLookup::componentTypes()[c.index].name, c.className);
  }
}

// Sorts the components into three groups that must add up to the total: 43 + 81 + 73 = 197. Adding
// a plain data component raises data by one and leaves the other two counts alone.
TEST(GameNumbering, KindCounts) {
  // Flags hand out a shared instance; listener components are the ones ending in Listener.
  int flags = 0, listeners = 0, data = 0;
  for (const auto& type : GameComponentsLookup::componentTypes()) {
    // A view into the table's entry. It stays valid through the iteration because type is a
    // reference and not a copy.
    std::string_view name = type.name;
    // Tested before the name, so a component with a shared instance counts as a flag whatever it
    // is called.
    if (type.shared) {
      // For example, BoostUnlockedRemovedListenerComponent is not shared and ends in
      // ListenerComponent, so it is counted in the next branch; removed listeners are not a group
      // of their own.
      ++flags;
    } else if (name.ends_with("ListenerComponent")) {
      ++listeners;
    } else {
      // Whatever is left, including any class without the Component ending that is not a flag.
      ++data;
    }
  }
  EXPECT_EQ(flags, 43);
  EXPECT_EQ(data, 81);
  // The same number as the event systems in GameEventList, so a new event changes both places.
  EXPECT_EQ(listeners, 73);
}

// Writes the type once and gets both its run-time identity and its spelling, so the two cannot
// disagree. It expands to a braced initialiser for SystemName, and typeid needs the complete
// class, so the generated headers must be included first. It is undefined again after the list
// tests.
#define SYSTEM(X) \
  { std::type_index(typeid(X)), #X }

// std::type_index wraps type_info in a value that can be stored and compared. The name views a
// string literal made by the macro, which lives as long as the program, so copies of the view may
// be returned freely.
struct SystemName {
  std::type_index type;
  std::string_view name;
};

// Translates live systems into readable names, one output per system and in the same order. A
// mismatch then prints two lists of class names in place of pointers or compiler-specific type
// names. List may be any range whose elements dereference to a polymorphic system.
template <class List>
std::vector<std::string_view> NamesOf(const List& systems, const std::vector<SystemName>& known) {
  std::vector<std::string_view> out;
  for (const auto& system : systems) {
    // Dereferencing first makes typeid report the object's dynamic type; applied to the pointer it
    // would give the pointer's type. The match is exact, so a class derived from an expected
    // system is not accepted.
    const std::type_index type(typeid(*system));
    // The fallback keeps its place in the output, so later positions stay aligned and an unlisted
    // system makes the comparison fail at its own position.
    std::string_view name = "<unknown system>";
    // Scans the whole list without stopping, so the last match would win if a type were listed
    // twice. With 73 entries the repeated scan costs next to nothing.
    for (const SystemName& k : known)
      if (k.type == type) name = k.name;
    out.push_back(name);
  }
  return out;
}

// Strips the expected list to its names, giving the same vector type as NamesOf so that the two
// can be compared directly.
std::vector<std::string_view> NamesIn(const std::vector<SystemName>& list) {
  std::vector<std::string_view> out;
  for (const SystemName& s : list) out.push_back(s.name);
  return out;
}

// Sorted by component name and not by system name, which is why BlockPosition comes before the
// AnyBlockSameBoost systems. The ending does not count here, unlike in the numbering: BonusTile
// precedes BonusTileAvailable, and Currency precedes CurrencyCollected, though their indices run
// the other way. Destroyed is the exception and stands last.
TEST(GameEventList, SeventyThreeSystemsInOrder) {
  // Where a component has both kinds of event, their order differs by component: BlockShuffle
  // lists the Any systems first, MatchBlock its own-entity system first. Both orders are part of
  // the reference and should not be evened out.
  const std::vector<SystemName> expected = {
      SYSTEM(BlockPositionEventSystem),
      SYSTEM(AnyBlockSameBoostEventSystem),
      SYSTEM(AnyBlockSameBoostRemovedEventSystem),
      SYSTEM(AnyBlockSameBoostTimeRemainingEventSystem),
      SYSTEM(AnyBlockSameBoostTimeRemainingRemovedEventSystem),
      SYSTEM(AnyBlockShuffleEventSystem),
      SYSTEM(AnyBlockShuffleRemovedEventSystem),
      SYSTEM(BlockShuffleEventSystem),
      SYSTEM(BlockShuffleRemovedEventSystem),
      SYSTEM(BlockTypeIdEventSystem),
      SYSTEM(BlockUndoEventSystem),
      SYSTEM(BonusTileEventSystem),
      SYSTEM(AnyBonusTileAvailableEventSystem),
      SYSTEM(AnyBonusTileAvailableRemovedEventSystem),
      SYSTEM(AnyBonusTileRemainingTimeEventSystem),
      SYSTEM(BoostActivateEventSystem),
      SYSTEM(BoostAvailableEventSystem),
      SYSTEM(BoostCooldownEventSystem),
      SYSTEM(BoostCooldownRemovedEventSystem),
      SYSTEM(BoostReadyEventSystem),
      SYSTEM(BoostReadyRemovedEventSystem),
      SYSTEM(BoostUnlockedEventSystem),
      SYSTEM(BoostUnlockedRemovedEventSystem),
      SYSTEM(AnyCanPurchaseThemeEventSystem),
      SYSTEM(AnyCanPurchaseThemeRemovedEventSystem),
      SYSTEM(AnyCompletedLevelsEventSystem),
      SYSTEM(AnyCurrencyEventSystem),
      SYSTEM(CurrencyCollectedEventSystem),
      SYSTEM(AnyCurrentLevelEventSystem),
      SYSTEM(AnyCurrentLevelRemovedEventSystem),
      SYSTEM(AnyDefaultGameUiBlockersEventSystem),
      SYSTEM(FailBlockEventSystem),
      SYSTEM(AnyGameUiBlockersEventSystem),
      SYSTEM(AnyLevelBoundsEventSystem),
      SYSTEM(AnyLevelCompleteEventSystem),
      SYSTEM(AnyLevelCompleteRemovedEventSystem),
      SYSTEM(AnyLevelFailedEventSystem),
      SYSTEM(AnyLevelFailedRemovedEventSystem),
      SYSTEM(AnyLevelHintEventSystem),
      SYSTEM(AnyLevelHintRemovedEventSystem),
      SYSTEM(AnyLevelProgressEventSystem),
      SYSTEM(AnyLevelTypeEventSystem),
      SYSTEM(MatchBlockEventSystem),
      SYSTEM(AnyMatchBlockEventSystem),
      SYSTEM(MoveBlockEventSystem),
      SYSTEM(Position3EventSystem),
      SYSTEM(AnyReviveActivateEventSystem),
      SYSTEM(AnyReviveActivateRemovedEventSystem),
      SYSTEM(ShiftBlockEventSystem),
      SYSTEM(AnySkinCostEventSystem),
      SYSTEM(AnySkinProgressEventSystem),
      SYSTEM(SkinSeenEventSystem),
      SYSTEM(SkinSeenRemovedEventSystem),
      SYSTEM(AnySkinSelectedEventSystem),
      SYSTEM(AnySkinSelectorOpenEventSystem),
      SYSTEM(SkinUnlockableEventSystem),
      SYSTEM(SkinUnlockableRemovedEventSystem),
      SYSTEM(SkinUnlockedEventSystem),
      SYSTEM(SkinUnlockedRemovedEventSystem),
      SYSTEM(AnyStartFlyingParticlesEventSystem),
      SYSTEM(AnyStartLevelEventSystem),
      SYSTEM(AnyStartNextLevelEventSystem),
      SYSTEM(AnyStartSameBoostEventSystem),
      SYSTEM(AnyStartSameBoostRemovedEventSystem),
      SYSTEM(AnyTargetFlyingParticlesEventSystem),
      SYSTEM(TileCompleteEventSystem),
      SYSTEM(TopModalEventSystem),
      SYSTEM(TopModalRemovedEventSystem),
      SYSTEM(AnyTutorialTapEventSystem),
      SYSTEM(AnyTutorialTapRemovedEventSystem),
      SYSTEM(AnyUnseenThemesEventSystem),
      SYSTEM(AnyUnseenThemesRemovedEventSystem),
      SYSTEM(GameDestroyedEventSystem),
  };
  // Checks the hand-written list itself, so a row lost while editing is reported as such before
  // the generated list is compared.
  ASSERT_EQ(expected.size(), 73u);
  // Declared before the system list, which is built on its Game context, so that it is destroyed
  // after the list.
  Contexts contexts;
  GameEventSystems list(contexts.game());
  // The expected list serves twice, as the dictionary for the names and as the required order.
  // Missing, extra, moved and unlisted systems all make the vectors differ.
  EXPECT_EQ(NamesOf(list.executeSystems(), expected), NamesIn(expected));
}

// The order is not alphabetical and mixes two kinds of names, Destroy and Remove. Keep new entries
// at the position where the generated list has them and do not sort.
TEST(GameCleanupList, FourSystemsInOrder) {
  const std::vector<SystemName> expected = {
      SYSTEM(DestroyStartFlyingParticlesGameSystem),
      SYSTEM(RemoveSkinInitializingGameSystem),
      SYSTEM(DestroyDestroyedGameSystem),
      SYSTEM(RemoveBoostActivateGameSystem),
  };
  Contexts contexts;
  GameCleanupSystems list(contexts.game());
  // Reads the cleanup phase; the event test above reads the execute phase of its own list.
  EXPECT_EQ(NamesOf(list.cleanupSystems(), expected), NamesIn(expected));
}

#undef SYSTEM

// The declarations run alphabetically by name, with the five GameTag rows together in the order
// Game, GameState, Input, Config, Audio. Thirteen of the rows are primary; the exceptions are the
// GameTag rows and TargetFlyingParticles.
TEST(EntityIndices, NineteenInCreationOrder) {
  // Local mirror of a declaration's three checked fields. The views refer to string literals, so
  // nothing has to be kept alive for them.
  struct Expected {
    std::string_view name;
    std::string_view context;
    bool primary;
  };
  const Expected expected[] = {
      {"BoostType", "Game", true},
      {"CanPurchaseTheme", "Game", true},
      {"Game", "App", true},
      {"GameTag", "Game", false},
      {"GameTag", "GameState", false},
      {"GameTag", "Input", false},
      {"GameTag", "Config", false},
      {"GameTag", "Audio", false},
      {"ModalStack", "App", true},
      {"ObjectPool", "Game", true},
      {"PendingInitialization", "App", true},
      {"PendingPreInitialization", "App", true},
      {"SkinCost", "Game", true},
      {"SkinId", "Game", true},
      {"SkinPreviousSelected", "Game", true},
      {"SkinSelected", "Game", true},
      {"TargetFlyingParticles", "Game", false},
      {"Theme", "App", true},
      {"UnseenThemes", "Game", true},
  };
  // Called on the class before any Contexts exists: the declarations are static data, and the
  // instance below is needed only to look up the installed indices.
  const auto declared = Contexts::entityIndexDeclarations();
  // Fatal, since the loop indexes both lists by the same i. An index added to the registry fails
  // here until its row is written.
  ASSERT_EQ(declared.size(), std::size(expected));
  Contexts contexts;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    // Adds the row number to failures raised in this iteration. Without it the five GameTag rows
    // would be hard to tell apart.
    SCOPED_TRACE(i);
    EXPECT_EQ(declared[i].name, expected[i].name);
    EXPECT_EQ(declared[i].context, expected[i].context);
    EXPECT_EQ(declared[i].primary, expected[i].primary);
    // The constructor installed it in the named context, under its name.
    ecs::ContextBase* owner = nullptr;
    // Finds the owner by name because an index name is unique only within a context: GameTag
    // exists in five of them, and asking the wrong one would prove nothing about this row.
    for (ecs::ContextBase* c : contexts.allContexts())
      if (c->name() == expected[i].context) owner = c;
    // A misspelt context name leaves owner null. The fatal check ends the test before the next
    // line dereferences it.
    ASSERT_NE(owner, nullptr);
    // Looks the index up by name and asks it for its own, which shows both that it is registered
    // under that key and that it carries the same name itself.
    EXPECT_EQ(owner->GetEntityIndex(expected[i].name).name(), expected[i].name);
  }
}

}  // namespace
