#pragma once
// What every sandbox shares: the recording, the answer scheduler and the script.
#include "platform/sdk/record.h"
#include "platform/sdk/scheduler.h"
#include "platform/sdk/script.h"

#include <thread>

namespace sdk {

struct SandboxContext {
  Recorder& recorder;
  Scheduler& scheduler;
  const Script& script;
  bool windowed = false;  // a window shows the overlays and waits for the player's presses

  // "main" or "worker": where a callback was delivered, for the recording.
  const char* ThreadName() const { return scheduler.IsMainThread() ? "main" : "worker"; }
};

}  // namespace sdk
