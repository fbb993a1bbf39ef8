/*
 * Fixes what an event does when its own handlers change it during a run. Handlers add, remove,
 * clear and fire the same event from inside a call, and the logged values show which handlers were
 * reached and in what order.
 */
#include "platform/ecs/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

TEST(Event, HandlersChangedDuringARunTakeEffectAsDocumented) {
  ecs::Event<int> ev;
  std::vector<std::string> log;
  ecs::SubscriptionId later = 0;
  ecs::SubscriptionId added = 0;
  ev.Add([&](int v) {
    log.push_back("first " + std::to_string(v));
    if (v == 1) {
      ev.Remove(later);                                                             // not called later in this run
      added = ev.Add([&](int w) { log.push_back("added " + std::to_string(w)); });  // from the next run
    }
  });
  later = ev.Add([&](int v) { log.push_back("later " + std::to_string(v)); });
  ev(1);
  ev(2);
  EXPECT_THAT(log, ElementsAre("first 1", "first 2", "added 2"));
  EXPECT_EQ(ev.size(), 2u);
  EXPECT_FALSE(ev.Remove(later));
  EXPECT_TRUE(ev.Remove(added));
}

TEST(Event, AHandlerMayRemoveItselfOrClearAllAndNestedRunsWork) {
  ecs::Event<int> ev;
  std::vector<int> seen;
  ecs::SubscriptionId self = 0;
  self = ev.Add([&](int v) {
    seen.push_back(v);
    // For ev(1) this logs 1, then the nested run logs 2 and 102 and removes this handler, and the
    // outer run still goes on to 101.
    if (v == 1) ev(2);  // nested run
    if (v == 2) ev.Remove(self);
  });
  ev.Add([&](int v) {
    seen.push_back(100 + v);
    if (v == 3) ev.Clear();
  });
  ev(1);
  EXPECT_THAT(seen, ElementsAre(1, 2, 102, 101));
  seen.clear();
  ev(3);
  ev(4);
  EXPECT_THAT(seen, ElementsAre(103));
  EXPECT_TRUE(ev.empty());
}

}  // namespace
