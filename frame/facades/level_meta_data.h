#pragma once
// The statistics record of the running level: how often it was lost and retried, the time
// played on it, whether it was skipped and whether a hint was used. The level flow keeps it
// in the Game component CurrentLevelMetaData and passes it to every level event.
#include "frame/util/invariant_number.h"

#include <string>

class LevelMetaData {
 public:
  int Fails = 0;         // times this level was lost
  float Duration = 0.f;  // seconds played on this level
  int Retries = 0;       // times it was restarted
  bool Skipped = false;  // skipped with an advert
  bool Hint = false;     // a hint was used

  // "Fails: 2, Retries: 1, Time: 1,095.50s, Skipped: False, Hint: True": the time with two
  // decimals and digit grouping, the same on every locale.
  std::string ToString() const {
    return "Fails: " + std::to_string(Fails) + ", Retries: " + std::to_string(Retries) +
           ", Time: " + InvariantNumber::Grouped(Duration, 2) + "s, Skipped: " + (Skipped ? "True" : "False") +
           ", Hint: " + (Hint ? "True" : "False");
  }
};
