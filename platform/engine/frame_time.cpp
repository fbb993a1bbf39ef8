/*
 * Turns clock readings into the frame's deltas and running totals; a new scale or cap shows from
 * the next beginFrame().
 */
#include "platform/engine/frame_time.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool FrameTime::setTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0.f) return false;
  timeScale_ = scale;
  return true;
}

void FrameTime::setMaximumDeltaTime(float seconds) {
  if (std::isfinite(seconds) && seconds > 0.f) maxDelta_ = seconds;
}

void FrameTime::beginFrame() {
  const double now = clock_->realtime();
  // The first frame has no previous frame: its delta is 0.
  double raw = frameCount_ == 0 ? 0.0 : std::max(0.0, now - lastRealtime_);
  // unscaledDelta_ still holds the previous frame's length here, so it must not be overwritten
  // earlier.
  if (skipGap_) raw = std::min(raw, static_cast<double>(unscaledDelta_));
  skipGap_ = false;
  lastRealtime_ = now;
  ++frameCount_;
  unscaledDelta_ = static_cast<float>(raw);
  // At scale 0.5 with the default cap, a 2 s frame gives about 0.167 here, yet 2 unscaled.
  delta_ = std::min(unscaledDelta_, maxDelta_) * timeScale_;
  time_ += delta_;
  unscaledTime_ += raw;
}

}  // namespace engine
