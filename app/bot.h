#pragma once
// The auto-player (--bot). It plays through the engine's input as a finger would: for every
// block on the board that has come to rest it looks for a point where a tap would take it
// (the game's own ray test, at the centre or any other part of the block that shows, never
// under a button of the interface), and taps one chosen by the rules of bot_policy.h: finish
// what the tray and the board allow, start a new type only with room for its triple, the
// closed bonus slot (its advert opens it) once per level when the tray is too full.
// A level where it finds nothing to tap for 30 s of frames counts as lost (and is retried).
// When a level ends it presses the popup button that goes on ("continue" after a win,
// "retry" after a loss) in the modal on top; when no such button comes, it starts the next
// level (or the same again) itself (bot_levels.h). A modal that blocks the board and offers
// none of its buttons ("play", "continue", "retry", "later") is closed after a while, with a
// log line. While a full-screen advert shows it taps nothing.
// After the last level asked for it quits once the game has recorded that level's end.
// One line per finished level: "Bot level 3 (index 2): won, 24 taps, 41.20 s of game time".
// At debug level every tap is logged in an input script's terms ("Bot: tap at frame 130:
// [540.000, 1250.000]"), so a bot run can be replayed as a script.
#include "platform/math/math.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Contexts;
class GameEntity;
namespace ecs {
template <class E>
class Collector;
}
namespace engine {
class Camera;
class Engine;
}  // namespace engine
namespace ui {
class EventSystem;
}

class Bot {
 public:
  struct Options {
    long levels = -1;  // stop (quit the app) after this many finished levels; -1: never
    // The progress indices to play directly, each until won or `tries` are used up; empty:
    // play on from wherever the app goes. Lost tries are retried directly too.
    std::vector<int> directLevels;
    int tries = 1;
    int tapInterval = 6;  // frames at least between two taps
    // True while a full-screen advert shows: it would take every tap (as advert clicks), so
    // the bot waits, its timers stopped, until the advert has closed. Null: never.
    std::function<bool()> advertShowing;
    // Every finished level's line (the app prints it on standard output).
    std::function<void(const std::string&)> report;
  };
  struct LevelResult {
    int progress = 0;  // 0 for the first level
    int index = 0;     // the configured level played
    bool won = false;
    int taps = 0;
    double seconds = 0.0;  // game time from the level's start to its end
  };

  Bot(engine::Engine& engine, Contexts& contexts, Options options);
  ~Bot();

  // Before every frame; false once the bot is done (and has asked the app to quit).
  bool BeforeFrame();

  const std::vector<LevelResult>& results() const { return results_; }
  bool done() const { return done_; }

 private:
  enum class Phase { Waiting, Playing, Ended };
  void Play();
  void AfterEnd();
  struct TapPoint {
    math::Vec2 screen;  // origin bottom left, as the engine's input takes it
    float depth;        // distance from the camera
  };
  // A point where a tap would take `block`: it rests, shows there and no button covers it.
  std::optional<TapPoint> FindTapPoint(GameEntity* block, engine::Camera& camera, ui::EventSystem* events);
  void Click(math::Vec2 screenPoint);  // feeds a tap, logged at debug level
  void Finish(bool won);
  void StartDirect(int progress);
  // After the last level: quits once the game has recorded the level's end.
  void QuitAfterEnd();
  void Quit();
  // Whether the game has recorded a win, skip or loss since the level began.
  bool LevelEndRecorded() const;

  engine::Engine& engine_;
  Contexts& contexts_;
  Options options_;
  Phase phase_ = Phase::Waiting;
  LevelResult current_;
  std::vector<LevelResult> results_;
  long framesSinceTap_ = 1'000'000;
  long framesSinceLook_ = 1'000'000;  // frames since the last look found nothing to tap
  long framesEnded_ = 0;
  long framesBlocked_ = 0;
  bool bonusAsked_ = false;
  bool advertWait_ = false;  // waiting for an advert to close
  std::size_t directAt_ = 0;
  bool directStarted_ = false;
  int triesUsed_ = 0;
  bool done_ = false;
  bool quitting_ = false;  // the last level is over; waiting for its end to be recorded
  long framesQuitting_ = 0;
  std::unique_ptr<ecs::Collector<GameEntity>> levelEnds_;  // the level results set since the level began
  ui::EventSystem* events_ = nullptr;                      // the scene's, found on first use
};
