#pragma once
// Frame time: the scaled and unscaled delta of the current frame, the time scale, and the
// time since start. The frame driver advances it once per frame from its Clock.
#include "platform/engine/clock.h"

#include <cstdint>

namespace engine {

class FrameTime {
 public:
  explicit FrameTime(const Clock& clock) : clock_(&clock), lastRealtime_(clock.realtime()) {}

  // Seconds of the last frame, times the time scale, capped first at maximumDeltaTime.
  float deltaTime() const { return delta_; }
  // Seconds of the last frame by the real clock, without scale or cap.
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float timeScale() const { return timeScale_; }
  // Negative or non-finite scales are refused; 0 stops scaled time.
  bool setTimeScale(float scale);
  float maximumDeltaTime() const { return maxDelta_; }
  void setMaximumDeltaTime(float seconds);

  // Scaled and unscaled seconds since the first frame, as of the start of this frame.
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  // Seconds since the clock started, read now.
  double realtimeSinceStartup() const { return clock_->realtime(); }
  // Frames begun so far (1 during the first frame).
  std::uint64_t frameCount() const { return frameCount_; }

  // Called by the frame driver at the start of a frame.
  void beginFrame();
  // The app comes back from the background: the time it was away is no frame time, so the
  // next frame lasts no longer than the last one before (a level's timer, the physics, the
  // adverts' countdowns do not run on for the time away).
  void skipGap() { skipGap_ = true; }

 private:
  const Clock* clock_;
  double lastRealtime_;
  float delta_ = 0.f;
  float unscaledDelta_ = 0.f;
  float timeScale_ = 1.f;
  float maxDelta_ = 1.f / 3.f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  std::uint64_t frameCount_ = 0;
  bool skipGap_ = false;
};

}  // namespace engine
