#pragma once
// A frame pass run from inside another one: the game switch runs one extra Execute and
// Cleanup of the main list so that the views of a game's destroyed entities clean up before
// its systems go. Systems that act once per engine frame (the back key, per-frame counters)
// ask IsActive() and skip the nested pass, so they do not act twice in one engine frame.
//
// Main thread only.

class NestedFramePass {
 public:
  // True while a nested pass runs.
  static bool IsActive() noexcept { return depth_ > 0; }

  // Marks a nested pass for its lifetime; nests.
  class Scope {
   public:
    Scope() noexcept { ++depth_; }
    ~Scope() { --depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 private:
  static inline int depth_ = 0;
};
