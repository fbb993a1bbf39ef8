#pragma once
// RunStatics: the statics of ours that live for one run of the app, in one place.
//
// A run sets some of them itself (the seed override, the store behind UserSettings, the
// hooks of the layers above the frame); the run's systems set others (the services'
// Instance locators, the random streams, caches that hold entities). Each is registered
// here with how to put it back and how to tell that it is back, so the run's end resets
// every one of them and nothing of the run outlives it. Main thread only.
#include <functional>
#include <string>
#include <vector>

class RunStatics {
 public:
  struct Entry {
    std::string name;               // the static, as the code spells it
    std::function<void()> reset;    // puts its default back
    std::function<bool()> isClear;  // it holds its default (nothing of a run)
  };

  RunStatics() = default;
  ~RunStatics();  // ResetAll
  RunStatics(const RunStatics&) = delete;
  RunStatics& operator=(const RunStatics&) = delete;

  // Sets a static for the run now; ResetAll puts it back.
  void Install(std::string name, const std::function<void()>& install, std::function<void()> reset,
               std::function<bool()> isClear);
  // A static the run's systems set while it runs; ResetAll puts it back.
  void Track(std::string name, std::function<void()> reset, std::function<bool()> isClear);
  // Puts every registered static back, the last registered first. Once; later calls do nothing.
  void ResetAll();

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  bool reset_ = false;
};

// Registers the statics the run's systems set (the service locators, the random streams, the
// caches and recorders that keep entities or contexts, the shared tween manager).
void TrackRunStatics(RunStatics& statics);
