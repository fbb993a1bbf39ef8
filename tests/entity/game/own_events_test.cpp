// Own-entity events of the Game context reach the listeners held on the changed entity, in
// the order of the Game event list, whatever order the changes were made in.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Records every callback as one line: the callback, the entity's creation index, the values.
class Recorder : public IBlockPositionListener,
                 public IBlockTypeIdListener,
                 public IBlockUndoListener,
                 public IFailBlockListener,
                 public IMatchBlockListener,
                 public IAnyMatchBlockListener,
                 public IMoveBlockListener,
                 public IShiftBlockListener,
                 public IBonusTileListener,
                 public IPosition3Listener,
                 public ITileCompleteListener,
                 public ITopModalListener,
                 public ITopModalRemovedListener,
                 public ISkinSeenListener,
                 public ISkinSeenRemovedListener,
                 public ISkinUnlockableListener,
                 public ISkinUnlockableRemovedListener,
                 public ISkinUnlockedListener,
                 public ISkinUnlockedRemovedListener,
                 public IAnyCurrencyListener,
                 public ICurrencyCollectedListener,
                 public IGameDestroyedListener {
 public:
  std::vector<std::string> log;

  void OnBlockPosition(GameEntity* e, const math::Vec3& v) override { Add("OnBlockPosition", e, v); }
  void OnBlockTypeId(GameEntity* e, std::int32_t v) override { Add("OnBlockTypeId", e, v); }
  void OnBlockUndo(GameEntity* e) override { Add("OnBlockUndo", e); }
  // full prints as 1 or 0, since the stream keeps its default bool format: "OnFailBlock e0 0.2 1".
  void OnFailBlock(GameEntity* e, float v, bool full) override { Add("OnFailBlock", e, v, full); }
  void OnMatchBlock(GameEntity* e, float v) override { Add("OnMatchBlock", e, v); }
  void OnAnyMatchBlock(GameEntity* e, float v) override { Add("OnAnyMatchBlock", e, v); }
  void OnMoveBlock(GameEntity* e, const math::Vec3& v) override { Add("OnMoveBlock", e, v); }
  void OnShiftBlock(GameEntity* e, const math::Vec3& v) override { Add("OnShiftBlock", e, v); }
  void OnBonusTile(GameEntity* e) override { Add("OnBonusTile", e); }
  void OnPosition3(GameEntity* e, const math::Vec3& v) override { Add("OnPosition3", e, v); }
  void OnTileComplete(GameEntity* e, float v) override { Add("OnTileComplete", e, v); }
  void OnTopModal(GameEntity* e) override { Add("OnTopModal", e); }
  void OnTopModalRemoved(GameEntity* e) override { Add("OnTopModalRemoved", e); }
  void OnSkinSeen(GameEntity* e) override { Add("OnSkinSeen", e); }
  void OnSkinSeenRemoved(GameEntity* e) override { Add("OnSkinSeenRemoved", e); }
  void OnSkinUnlockable(GameEntity* e) override { Add("OnSkinUnlockable", e); }
  void OnSkinUnlockableRemoved(GameEntity* e) override { Add("OnSkinUnlockableRemoved", e); }
  void OnSkinUnlocked(GameEntity* e) override { Add("OnSkinUnlocked", e); }
  void OnSkinUnlockedRemoved(GameEntity* e) override { Add("OnSkinUnlockedRemoved", e); }
  void OnAnyCurrency(GameEntity* e, std::int32_t v) override { Add("OnAnyCurrency", e, v); }
  void OnCurrencyCollected(GameEntity* e) override { Add("OnCurrencyCollected", e); }
  void OnDestroyed(GameEntity* e) override { Add("OnDestroyed", e); }

 private:
  // For a Vec3 both overloads match equally well, and the compiler then prefers this non-template
  // one; the result reads like "0.5,0,-1".
  static void Put(std::ostringstream& s, const math::Vec3& v) { s << v.x << "," << v.y << "," << v.z; }
  // The default stream format gives six significant digits, so 0.2f reads "0.2" and -1.f reads
  // "-1"; the expected lines rely on that.
  template <class T>
  static void Put(std::ostringstream& s, const T& v) {
    s << v;
  }
  // The fold puts a space before each value and runs left to right. With no values it expands to
  // nothing, so a flag callback logs just its name and entity, as in "OnBlockUndo e0".
  template <class... Values>
  void Add(const char* callback, GameEntity* e, const Values&... values) {
    std::ostringstream s;
    // Creation indices start at 0 in each test, because the fixture builds fresh contexts, so e0
    // is the first entity a test creates in the Game context.
    s << callback << " e" << e->creationIndex();
    ((s << " ", Put(s, values)), ...);
    log.push_back(s.str());
  }
};

using Log = std::vector<std::string>;

class OwnEvents : public ::testing::Test {
 protected:
  // One frame: deliver, then clean up. Delivery has to come first, since Cleanup destroys entities
  // flagged as destroyed; the other way round, a flagged entity would be gone before its listeners
  // heard anything. Callers must not touch a flagged entity after this returns.
  void Frame() {
    events.Execute();
    cleanup.Cleanup();
  }

  Contexts contexts;
  GameContext& game = contexts.game();
  GameEventSystems events{game};
  GameCleanupSystems cleanup{game};
  Recorder recorder;
};

TEST_F(OwnEvents, BlockFamilyInListOrder) {
  GameEntity* block = game.CreateEntity();      // e0
  GameEntity* neighbour = game.CreateEntity();  // e1: same components, nobody listens
  GameEntity* watcher = game.CreateEntity();    // e2: holds an any-entity listener
  block->AddBlockPositionListener(&recorder);
  block->AddBlockTypeIdListener(&recorder);
  block->AddBlockUndoListener(&recorder);
  block->AddFailBlockListener(&recorder);
  block->AddMatchBlockListener(&recorder);
  block->AddMoveBlockListener(&recorder);
  block->AddShiftBlockListener(&recorder);
  block->AddGameDestroyedListener(&recorder);
  // Hears match changes on other entities too. The log still names the changed block, e0, not the
  // watcher, e2.
  watcher->AddAnyMatchBlockListener(&recorder);

  // Changes made against the list order.
  block->isDestroyed(true);
  block->AddShiftBlock({4.f, 0.f, 0.f});
  block->AddMoveBlock({3.f, 0.f, 0.f});
  // One change, two lines: the block's own listener hears it first, then the watcher's any-entity
  // listener.
  block->AddMatchBlock(-1.f);
  block->AddFailBlock(0.2f, true);
  block->isBlockUndo(true);
  block->AddBlockTypeId(7);
  block->AddBlockPosition({1.f, 2.f, 3.f});
  // The neighbour's changes must leave no trace: a line with e1 would break the exact comparison
  // below.
  neighbour->AddBlockPosition({9.f, 9.f, 9.f});
  neighbour->AddMoveBlock({9.f, 9.f, 9.f});
  Frame();

  // Comparing the whole log catches a missing, extra or misplaced callback at once. Eight lines
  // come from the block's listeners, one from the watcher.
  EXPECT_EQ(recorder.log, (Log{
                              "OnBlockPosition e0 1,2,3",
                              "OnBlockTypeId e0 7",
                              "OnBlockUndo e0",
                              "OnFailBlock e0 0.2 1",
                              "OnMatchBlock e0 -1",
                              "OnAnyMatchBlock e0 -1",
                              "OnMoveBlock e0 3,0,0",
                              "OnShiftBlock e0 4,0,0",
                              "OnDestroyed e0",
                          }));
}

TEST_F(OwnEvents, ReplacingFiresAgainAndRemovedListenersHearNothing) {
  GameEntity* block = game.CreateEntity();
  block->AddShiftBlockListener(&recorder);
  block->AddMoveBlockListener(&recorder);
  block->AddShiftBlock({1.f, 0.f, 0.f});
  block->AddMoveBlock({1.f, 0.f, 0.f});
  // Takes up the first changes, so that whatever is logged later stems from the replacements. Move
  // is logged before shift, though shift was set first.
  Frame();
  block->ReplaceShiftBlock({1.f, 0.f, 0.f});  // an equal value is a change all the same
  // Removed before the replacement below, so 2,0,0 reaches nobody. With true as the second
  // argument the emptied listener component goes too, as the last check shows.
  block->RemoveMoveBlockListener(&recorder, true);
  block->ReplaceMoveBlock({2.f, 0.f, 0.f});
  Frame();
  EXPECT_EQ(recorder.log, (Log{"OnMoveBlock e0 1,0,0", "OnShiftBlock e0 1,0,0", "OnShiftBlock e0 1,0,0"}));
  EXPECT_FALSE(block->hasMoveBlockListener());
}

TEST_F(OwnEvents, TraySlotFamilyInListOrder) {
  GameEntity* slot = game.CreateEntity();
  GameEntity* plain = game.CreateEntity();  // a slot without a view: no listener components
  slot->AddBonusTileListener(&recorder);
  slot->AddPosition3Listener(&recorder);
  slot->AddTileCompleteListener(&recorder);
  // Set in the order complete, position, bonus; heard in the reverse.
  slot->AddTileComplete(0.7f);
  slot->AddPosition3({0.5f, 0.f, -1.f});
  slot->isBonusTile(true);
  slot->isTile(true);
  plain->isTile(true);
  plain->AddPosition3({5.f, 0.f, 0.f});
  Frame();
  EXPECT_EQ(recorder.log, (Log{"OnBonusTile e0", "OnPosition3 e0 0.5,0,-1", "OnTileComplete e0 0.7"}));
}

TEST_F(OwnEvents, ModalFamilyNewTopBeforeTheCoveredOne) {
  GameEntity* below = game.CreateEntity();  // e0
  GameEntity* above = game.CreateEntity();  // e1
  // Both modals hold both listeners, so each may report either event, and the log's order comes
  // from the event list, not from who listens.
  for (GameEntity* modal : {below, above}) {
    modal->AddTopModalListener(&recorder);
    modal->AddTopModalRemovedListener(&recorder);
  }
  below->isTopModal(true);
  Frame();
  // The covered modal loses the mark before the new one gains it, yet the new top hears
  // first: TopModal stands before TopModalRemoved in the list.
  below->isTopModal(false);
  above->isTopModal(true);
  Frame();
  // Given and taken within one frame: only the removal is heard.
  below->isTopModal(true);
  // Events wait for Execute; by then the mark is gone again, so no second "OnTopModal e0" appears.
  below->isTopModal(false);
  Frame();
  EXPECT_EQ(recorder.log, (Log{"OnTopModal e0", "OnTopModal e1", "OnTopModalRemoved e0", "OnTopModalRemoved e0"}));
}

TEST_F(OwnEvents, SkinFamilyInListOrder) {
  GameEntity* skin = game.CreateEntity();
  skin->AddSkinSeenListener(&recorder);
  skin->AddSkinSeenRemovedListener(&recorder);
  skin->AddSkinUnlockableListener(&recorder);
  skin->AddSkinUnlockableRemovedListener(&recorder);
  skin->AddSkinUnlockedListener(&recorder);
  skin->AddSkinUnlockedRemovedListener(&recorder);
  skin->isSkinUnlocked(true);
  skin->isSkinUnlockable(true);
  skin->isSkinSeen(true);
  // The removal listeners are in place already but stay silent here; the first three expected
  // lines belong to this frame.
  Frame();
  skin->isSkinUnlocked(false);
  skin->isSkinUnlockable(false);
  skin->isSkinSeen(false);
  skin->isSkinSeen(false);  // writing the present state again changes nothing
  Frame();
  // The three removal lines of the second frame come in the order seen, unlockable, unlocked,
  // though the flags were cleared the other way round; the repeated write adds no fourth.
  EXPECT_EQ(recorder.log, (Log{"OnSkinSeen e0", "OnSkinUnlockable e0", "OnSkinUnlocked e0", "OnSkinSeenRemoved e0",
                               "OnSkinUnlockableRemoved e0", "OnSkinUnlockedRemoved e0"}));
}

TEST_F(OwnEvents, CurrencyFamily) {
  GameEntity* counter = game.CreateEntity();  // e0: the balance view's listener entity
  counter->AddAnyCurrencyListener(&recorder);
  GameEntity* request = game.CreateEntity();  // e1: a collect request
  request->AddCurrencyCollectedListener(&recorder);
  request->isCollectableCurrency(true);
  request->AddCurrencyAmount(25);
  // Set before the balance but heard after it: the list places AnyCurrency ahead of
  // CurrencyCollected.
  request->isCurrencyCollected(true);
  // No entity held a currency yet, so this call creates one, the third in the context; the log
  // therefore says e2.
  game.ReplaceCurrency(125);  // e2: the balance holder
  Frame();
  EXPECT_EQ(recorder.log, (Log{"OnAnyCurrency e2 125", "OnCurrencyCollected e1"}));
}

}  // namespace
