#pragma once
// A failure the app cannot go on after (a required asset is broken, so nothing can be
// shown). The system that finds it records the reason and logs it; the executable stops
// before the next frame and exits non-zero instead of running on with nothing to show.
//
// Main thread only. A run starts with none recorded.
#include <string>

namespace AppFailure {

// Keeps the first reason recorded.
void Record(std::string reason);
// The recorded reason; empty while there is none.
const std::string& Reason();
void Reset();

}  // namespace AppFailure
