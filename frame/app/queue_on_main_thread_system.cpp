/*
 * Owns the queue that carries work from other threads into the frame. The dispatcher exists from
 * construction, but other code can find it in the App context only between Initialize and
 * TearDown.
 */
#include "frame/app/queue_on_main_thread_system.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "platform/ecs/logging.h"

#include <exception>

QueueOnMainThreadSystem::QueueOnMainThreadSystem(Contexts& contexts, std::thread::id mainThread)
    : app_(contexts.app()), dispatcher_(std::make_shared<ecs::MainThreadDispatcher>(mainThread)) {}

void QueueOnMainThreadSystem::Initialize() { app_.ReplaceMainThreadDispatcher(dispatcher_); }

void QueueOnMainThreadSystem::Execute() {
  if (app_.isAppPaused()) return;
  try {
    dispatcher_->Run();
  } catch (const std::exception& e) {
    ecs::GetLogger("QueueOnMainThreadSystem").Errorf("A queued action failed: {}", e.what());
  } catch (...) {
    ecs::GetLogger("QueueOnMainThreadSystem").Error("A queued action failed with an unknown exception");
  }
}

void QueueOnMainThreadSystem::TearDown() {
  // Teardown may come without Initialize having run, so the unique's presence is checked before it
  // is removed.
  if (app_.hasMainThreadDispatcher()) app_.RemoveMainThreadDispatcher();
}
