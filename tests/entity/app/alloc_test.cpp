// Steady-state event delivery, flag toggles and unique replacements allocate nothing once
// the pools and buffers are warm. Counted with a replaced global operator new.

#include "entity/app/generated/App.h"
#include "entity/app/listener_context_extension.h"
#include "support/counting_new.h"

#include <gtest/gtest.h>

namespace {

struct Counter : IAnyLanguageListener, IAnyAppPausedListener, IAnyAppPausedRemovedListener {
  void OnAnyLanguage(AppEntity*, const std::string&) override { ++calls; }
  void OnAnyAppPaused(AppEntity*) override { ++calls; }
  void OnAnyAppPausedRemoved(AppEntity*) override { ++calls; }
  int calls = 0;
};

TEST(Allocations, SteadyStateFramesAllocateNothing) {
  AppContext app;
  AppEventSystems events(app);
  AppCleanupSystems cleanup(app);
  Counter counter;
  int owner = 0;
  AppEntity* listeners = ListenerContextExtension::CreateListenerEntity(app, &owner);
  listeners->AddAnyLanguageListener(&counter);
  listeners->AddAnyAppPausedListener(&counter);
  AppEntity* paused = app.CreateEntity();
  auto frame = [&](const char* language) {
    app.ReplaceLanguage(language);
    paused->isAppPaused(!paused->isAppPaused());
    events.Execute();
    cleanup.Cleanup();
  };
  for (int i = 0; i < 4; ++i) frame(i % 2 ? "de" : "en");  // warm pools and buffers
  const int callsBefore = counter.calls;
  const long before = countingnew::Count();
  for (int i = 0; i < 10; ++i) frame(i % 2 ? "de" : "en");
  EXPECT_EQ(countingnew::Count() - before, 0);
  EXPECT_EQ(counter.calls - callsBefore, 15);  // 10 languages, 5 pauses
  ListenerContextExtension::DestroyListenerEntity(listeners, &owner);
}

}  // namespace
