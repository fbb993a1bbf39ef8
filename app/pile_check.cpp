// twinspot_pile_check: proves that the pile stays in view. For every shipped level it runs the
// app headless (the wiring twinspot runs, seeded, on a fixed frame time, offline, in a fresh
// data directory, nothing drawn) and takes the level by every route a player has into it: a
// deep link and Play, a restart ("Try again" and the restart button), the hint's restart,
// Shuffle and Same, a loss and a revive, a relaunch of the app, and a skip followed by
// "continue" into the next level. After each it lets the physics settle the pile and, on each
// of the check's screens in turn (the device reports the new size and safe area; the HUD and
// the camera follow), projects every block on the board to the screen: each must lie wholly
// inside the play area, the rect between the HUD's lowest element and the tray's top, inside
// the box's side walls. Every level runs in a process of its own; the check fails naming the
// level, screen, route and the first block outside.
//
//   twinspot_pile_check [--first N] [--count N] [--jobs N] [--screen NAME] [--verbose]
#include "app/check_options.h"
#include "app/level_workers.h"
#include "app/modal_buttons.h"
#include "app/wiring.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "entity/game/view.h"
#include "frame/core/logging_system.h"
#include "game/levels/level_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/views/box_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef TWINSPOT_ASSETS_DIR
#define TWINSPOT_ASSETS_DIR "assets"
#endif

namespace {

struct Screen {
  const char* name;
  int width, height, safeTop, safeBottom;
};

// A tall phone, a small one, a long one with unsafe strips, a tablet.
constexpr Screen kScreens[] = {
    {"1080x1920", 1080, 1920, 0, 0},
    {"540x960", 540, 960, 0, 0},
    {"1080x2400+120,100", 1080, 2400, 120, 100},
    {"1536x2048", 1536, 2048, 0, 0},
};

constexpr float kSlack = 1.f;         // pixels a projected edge may stray (rounding)
constexpr float kRestSpeed = 0.25f;   // a block slower than this (units/s) has come to rest
constexpr int kRestFrames = 20;       // ... for this many frames in a row
constexpr long kSettleFrames = 1500;  // 25 s: a pile that has not settled by then fails
constexpr long kStepFrames = 3000;    // the most frames a route's step may wait for the app

AppOptions RunOptions(const std::filesystem::path& dir, const Screen& screen, int seed) {
  AppOptions options = level_workers::WorkerRunOptions(dir, seed);
  options.screen.width = screen.width;
  options.screen.height = screen.height;
  options.screen.safeTop = screen.safeTop;
  options.screen.safeBottom = screen.safeBottom;
  return options;
}

engine::SceneObject* ViewObject(GameEntity* e) {
  if (!e || !e->hasView() || !e->view().Value) return nullptr;
  return e->view().Value->sceneObject();
}

// The screen rect of a box (its local corners at ±half around `center`) under `toWorld`.
math::Rect Project(const engine::Camera& camera, const glm::mat4& toWorld, math::Vec3 center, math::Vec3 half) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const math::Vec3 local{center.x + ((i & 1) ? half.x : -half.x), center.y + ((i & 2) ? half.y : -half.y),
                           center.z + ((i & 4) ? half.z : -half.z)};
    const glm::vec4 w = toWorld * glm::vec4(local, 1.f);
    const math::Vec3 p = camera.WorldToScreenPoint({w.x, w.y, w.z});
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

std::string Show(const math::Rect& r) {
  return fmt::format("x {:.0f}..{:.0f}, y {:.0f}..{:.0f}", r.xMin(), r.xMax(), r.yMin(), r.yMax());
}

// The blocks on the board: not picked, not matched, not gone.
std::vector<GameEntity*> BoardBlocks(GameContext& game) {
  std::vector<GameEntity*> blocks;
  for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()).GetEntities())
    if (!e->isPicked() && !e->hasMatchBlock() && !e->isDestroyed() && ViewObject(e)) blocks.push_back(e);
  std::sort(blocks.begin(), blocks.end(),
            [](GameEntity* a, GameEntity* b) { return a->creationIndex() < b->creationIndex(); });
  return blocks;
}

float GroupAlpha(const engine::SceneObject* object) {
  float alpha = 1.f;
  for (; object; object = object->parent()) {
    if (auto* group = object->getComponent<ui::CanvasGroup>()) {
      alpha *= group->alpha();
      if (group->ignoreParentGroups()) break;
    }
  }
  return alpha;
}

class Driver {
 public:
  Driver(const std::filesystem::path& dir, std::vector<Screen> screens, int seed, bool verbose, std::ostream& out)
      : dir_(dir), screens_(std::move(screens)), screen_(screens_.front()), seed_(seed), verbose_(verbose), out_(out) {}

  void Launch(const std::vector<std::string>& deepLinks) {
    run_.reset();
    screen_ = screens_.front();
    AppOptions options = RunOptions(dir_, screen_, seed_);
    options.sdk.deepLinks = deepLinks;
    run_ = std::make_unique<AppRun>(options);
  }
  void Close() {
    if (run_) run_->Finish();
    run_.reset();
  }

  GameContext& Game() { return run_->contexts().game(); }

  // Frames until `done` holds; false when it never did within `frames`.
  bool RunUntil(const std::function<bool()>& done, long frames = kStepFrames) {
    for (long i = 0; i < frames; ++i) {
      if (done()) return true;
      run_->Run(1);
    }
    return done();
  }
  void Frames(long n) { run_->Run(n); }

  void Click(math::Vec2 point) { run_->engine().input().feedClick(point); }

  // Presses the first of `names` on the modal on top once it responds.
  bool Press(const std::vector<std::string>& names) {
    return RunUntil([&] {
      if (run_->AdvertShowing()) return false;
      auto button = modal_buttons::FindButton(run_->contexts(), names);
      if (!button || !button->responds) return false;
      Click(button->screenPoint);
      return true;
    });
  }

  // Presses the first of `names` that the modal on top shows, if any responds now.
  void PressIfShown(const std::vector<std::string>& names) {
    if (run_->AdvertShowing()) return;
    if (auto button = modal_buttons::FindButton(run_->contexts(), names))
      if (button->responds) Click(button->screenPoint);
  }

  // A level is being played: a board, input open, no popup in the way.
  bool InLevel() {
    GameContext& game = Game();
    return game.hasCurrentLevel() && !game.isLevelComplete() && !game.isLevelFailed() && !BoardBlocks(game).empty() &&
           modal_buttons::TopModal(run_->contexts()) == nullptr && !run_->AdvertShowing();
  }

  // From the menu into the level it offers.
  bool Play() {
    return RunUntil([&] {
      if (InLevel()) return true;
      if (run_->AdvertShowing()) return false;
      if (auto button = modal_buttons::FindButton(run_->contexts(), {"play", "continue", "later"}))
        if (button->responds) Click(button->screenPoint);
      return false;
    });
  }

  int FirstBlock() {
    auto blocks = BoardBlocks(Game());
    return blocks.empty() ? -1 : blocks.front()->creationIndex();
  }

  // Waits for a fresh board (its first block differs from `before`) and play.
  bool NewBoard(int before) {
    return RunUntil([&] { return InLevel() && FirstBlock() != before && FirstBlock() >= 0; });
  }

  // The physics has brought every block on the board to rest and nothing is moving.
  bool Settle() {
    int still = 0;
    return RunUntil(
        [&] {
          bool resting = !Game().isBoostActive() && !Game().isStartSameBoost() && !Game().hasCurrentBlocks();
          for (GameEntity* e : Game().GetGroup(GameMatcher::BlockTypeId()).GetEntities()) {
            if (e->isDestroyed()) continue;
            if (e->isMoving() || e->hasMatchBlock()) resting = false;
            if (e->isPicked()) continue;
            auto* body = ViewObject(e) ? ViewObject(e)->getComponent<physics::Rigidbody>() : nullptr;
            if (!body || body->isKinematic()) continue;
            const math::Vec3 v = body->velocity();
            if (v.x * v.x + v.y * v.y + v.z * v.z > kRestSpeed * kRestSpeed) resting = false;
          }
          still = resting ? still + 1 : 0;
          return still >= kRestFrames;
        },
        kSettleFrames);
  }

  // The HUD's elements at the top of the screen: the lowest edge of any that shows.
  std::optional<float> HudBottom() {
    const float h = static_cast<float>(screen_.height);
    std::optional<float> bottom;
    for (GameEntity* e : Game().GetGroup(GameMatcher::Asset()).GetEntities()) {
      if (e->isDestroyed() || e->asset().Value.find(" GameUi") == std::string::npos) continue;
      engine::SceneObject* root = ViewObject(e);
      if (!root) continue;
      for (ui::Graphic* g : root->getComponentsInChildren<ui::Graphic>()) {
        if (!g->enabled() || g->alpha() <= 0.f || GroupAlpha(&g->sceneObject()) <= 0.f) continue;
        ui::RectTransform* rect = g->rectTransform();
        if (!rect) continue;
        const math::Rect r = rect->screenRect();
        if (r.width <= 0.f || r.height <= 0.f || r.center().y < h * 0.5f) continue;
        bottom = bottom ? std::min(*bottom, r.yMin()) : r.yMin();
      }
    }
    return bottom;
  }

  // The device's screen becomes `screen`: its size and the safe area it reports. The physics
  // of the pile does not depend on it, so one settled pile is checked on every screen.
  void UseScreen(const Screen& screen) {
    engine::Screen& s = run_->engine().screen();
    s.setSize(screen.width, screen.height);
    if (screen.safeTop > 0 || screen.safeBottom > 0)
      s.setSafeArea({0.f, static_cast<float>(screen.safeBottom), static_cast<float>(screen.width),
                     static_cast<float>(screen.height - screen.safeTop - screen.safeBottom)});
    else
      s.clearSafeArea();
    run_->contexts().app().ReplaceSafeArea(screen.safeTop, screen.safeBottom, 0, 0);
    screen_ = screen;
    // The HUD lays itself out again and the camera refits; the game's time stands still, so
    // the pile the routes go on with is the one that settled, whatever screens were checked.
    engine::FrameTime& time = run_->engine().time();
    const float scale = time.timeScale();
    time.setTimeScale(0.f);
    Frames(2);
    time.setTimeScale(scale);
  }

  // Checks every block on the board on every screen; one line per fault in `faults`.
  void Check(const std::string& route, std::vector<std::string>& faults) {
    for (const Screen& screen : screens_) {
      UseScreen(screen);
      CheckScreen(route, faults);
    }
    UseScreen(screens_.front());
  }

  void CheckScreen(const std::string& route, std::vector<std::string>& faults) {
    GameContext& game = Game();
    const int level = game.hasCurrentLevel() ? game.currentLevel().Value + 1 : 0;
    const std::string where = fmt::format("level {} on {}, {}", level, screen_.name, route);
    if (!game.hasCamera() || !game.camera().Value) {
      faults.push_back(where + ": no game camera");
      return;
    }
    const engine::Camera& camera = *game.camera().Value;
    const float w = static_cast<float>(screen_.width), h = static_cast<float>(screen_.height);

    float top = h;
    if (auto hud = HudBottom())
      top = std::min(top, *hud);
    else
      faults.push_back(where + ": no HUD element at the top of the screen");
    float bottom = 0.f;
    int slots = 0;
    for (GameEntity* e : game.GetGroup(GameMatcher::Tile()).GetEntities()) {
      engine::SceneObject* slot = ViewObject(e);
      if (e->isDestroyed() || !slot) continue;
      ++slots;
      // The slot's body: 0.94 square, 0.24 deep, in front of the slot's centre.
      bottom = std::max(bottom, Project(camera, slot->localToWorld(), {0.f, 0.f, 0.56f}, {0.47f, 0.47f, 0.12f}).yMax());
    }
    if (slots == 0) faults.push_back(where + ": no tray");
    float left = 0.f, right = w;
    BoxView* box = nullptr;
    for (GameEntity* e : game.GetGroup(GameMatcher::Asset()).GetEntities())
      if (!e->isDestroyed() && e->asset().Value == "BoxView" && ViewObject(e))
        box = ViewObject(e)->getComponent<BoxView>();
    if (!box || !box->LeftWall || !box->RightWall) {
      faults.push_back(where + ": no box with walls");
    } else {
      // The walls' inner faces as far as they show: the edge nearest the camera.
      const math::Rect l =
          Project(camera, box->LeftWall->sceneObject().localToWorld(), {0.5f, 0.f, -0.5f}, {0.f, 0.5f, 0.f});
      const math::Rect r =
          Project(camera, box->RightWall->sceneObject().localToWorld(), {-0.5f, 0.f, -0.5f}, {0.f, 0.5f, 0.f});
      left = std::max(left, l.xMax());
      right = std::min(right, r.xMin());
    }
    const math::Rect area{left, bottom, right - left, top - bottom};
    if (area.width < w * 0.5f || area.height < h * 0.25f)
      faults.push_back(fmt::format("{}: the play area is too small: {}", where, Show(area)));

    const std::vector<GameEntity*> blocks = BoardBlocks(game);
    int outside = 0;
    std::string first;
    for (GameEntity* e : blocks) {
      engine::SceneObject* object = ViewObject(e);
      const math::Rect r = Project(camera, object->localToWorld(), math::Vec3(0.f), math::Vec3(0.5f));
      if (r.xMin() >= area.xMin() - kSlack && r.xMax() <= area.xMax() + kSlack && r.yMin() >= area.yMin() - kSlack &&
          r.yMax() <= area.yMax() + kSlack)
        continue;
      if (outside++ == 0) {
        const math::Vec3 p = object->position();
        first =
            fmt::format("block {} at ({:.2f}, {:.2f}, {:.2f}) shows at {}", e->creationIndex(), p.x, p.y, p.z, Show(r));
      }
    }
    if (verbose_)
      out_ << fmt::format("info {}: {} blocks, play area {}, frame {}\n", where, blocks.size(), Show(area),
                          run_->engine().time().frameCount());
    if (outside > 0)
      faults.push_back(fmt::format("{}: {} of {} blocks leave the play area ({}); the first: {}", where, outside,
                                   blocks.size(), Show(area), first));
  }

  // Settles, then checks; a pile that never settles is a fault of its own.
  void SettleAndCheck(const std::string& route, std::vector<std::string>& faults) {
    if (!Settle()) {
      int moving = 0;
      float fastest = 0.f;
      math::Vec3 where{0.f};
      for (GameEntity* e : Game().GetGroup(GameMatcher::BlockTypeId()).GetEntities()) {
        auto* body = ViewObject(e) ? ViewObject(e)->getComponent<physics::Rigidbody>() : nullptr;
        if (e->isDestroyed() || e->isPicked() || !body || body->isKinematic()) continue;
        const math::Vec3 v = body->velocity();
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (speed > kRestSpeed) ++moving;
        if (speed > fastest) where = body->position();
        fastest = std::max(fastest, speed);
      }
      faults.push_back(fmt::format(
          "level {} on {}, {}: the pile did not come to rest in {} s ({} blocks moving, the fastest at {:.2f}/s at "
          "({:.2f}, {:.2f}, {:.2f}); boost running: {}, Same: {})",
          Game().hasCurrentLevel() ? Game().currentLevel().Value + 1 : 0, screen_.name, route, kSettleFrames / 60,
          moving, fastest, where.x, where.y, where.z, Game().isBoostActive(),
          Game().isStartSameBoost() || Game().hasCurrentBlocks()));
      return;
    }
    Check(route, faults);
  }

  GameEntity* Boost(BoostType type) {
    for (GameEntity* e : Game().GetGroup(GameMatcher::BoostType()).GetEntities())
      if (!e->isDestroyed() && e->boostType().Value == type) return e;
    return nullptr;
  }

  // Uses a boost as its button does, with one in stock and its cooldown over.
  bool UseBoost(BoostType type) {
    GameEntity* boost = Boost(type);
    if (!boost) return false;
    if (boost->hasBoostCooldown()) boost->RemoveBoostCooldown();
    boost->ReplaceBoostAvailable(std::max(1, boost->hasBoostAvailable() ? boost->boostAvailable().Value : 0));
    boost->isBoostActivate(true);
    return true;
  }

  // Fills the tray as a player who never makes a triple until the level is lost; false when
  // the board's types cannot fill it without one.
  bool Lose() {
    std::map<int, int> inTray;
    return RunUntil([&] {
      GameContext& game = Game();
      if (game.isLevelFailed()) return true;
      for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()).GetEntities())
        if (e->isMoving()) return false;
      for (GameEntity* e : BoardBlocks(game)) {
        const int type = e->blockTypeId().Value;
        if (inTray[type] >= 2) continue;
        ++inTray[type];
        e->isPicked(true);
        return false;
      }
      return game.isLevelFailed();
    });
  }

  AppRun& run() { return *run_; }

 private:
  std::filesystem::path dir_;
  std::vector<Screen> screens_;
  Screen screen_;
  int seed_;
  bool verbose_;
  std::ostream& out_;
  std::unique_ptr<AppRun> run_;
};

// One level on one screen, every route; faults and notes go to `out` as lines.
void Work(int level, const std::vector<Screen>& screens, int seed, bool verbose, std::ostream& out) {
  const Screen& screen = screens.front();
  const level_workers::TempDir dir("twinspot-pile");

  std::vector<std::string> faults;
  Driver d(dir.path(), screens, seed, verbose, out);
  const auto step = [&](bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(fmt::format("level {} on {}: {} did not happen", level, screen.name, what));
  };

  if (level == 0) {
    d.Launch({});
    step(d.Play(), "the first level");
    ConfigContext& config = d.run().contexts().config();
    out << "levels " << config.twinspotConfig().value->Levels().size() << "\n";
    d.Close();
    return;
  }
  const int index = level - 1;

  // A deep link to the level, then Play: a fresh start of it.
  d.Launch({fmt::format("twinspot://open?level={}", index)});
  step(d.Play(), "play after the deep link");
  step(d.Game().currentLevel().Value == index, "the deep link's level");
  d.SettleAndCheck("deep link", faults);

  // "Try again" and the restart button end in the same restart of the level.
  int before = d.FirstBlock();
  LevelService::StartCurrentLevel();
  step(d.NewBoard(before), "the retry");
  d.SettleAndCheck("retry", faults);

  // Shuffle and Same stir and regroup the settled pile.
  if (d.UseBoost(BoostType::Shuffle)) {
    d.Frames(10);
    d.SettleAndCheck("Shuffle", faults);
  }
  if (d.UseBoost(BoostType::Same)) {
    d.Frames(10);
    d.SettleAndCheck("Same", faults);
  }

  // A loss and a revive: the tray's blocks fly back to where they were spawned.
  if (d.Lose()) {
    step(d.Press({"revive"}), "the revive button");
    step(d.RunUntil([&] { return d.InLevel(); }), "the revive");
    d.SettleAndCheck("revive", faults);
  }

  // The hint restarts the level on a fresh board, as the retry does.
  before = d.FirstBlock();
  LevelService::StartCurrentLevel();
  step(d.NewBoard(before), "the hint's restart");
  d.SettleAndCheck("hint", faults);

  // A relaunch of the app starts the stored level afresh.
  d.Close();
  d.Launch({});
  step(d.Play(), "play after the relaunch");
  d.SettleAndCheck("relaunch", faults);

  // Skip the level and continue: the next level's blocks join the pile that remains.
  if (index + 1 < LevelService::LevelCount()) {
    d.Game().isLevelComplete(true);
    step(d.Press({"continue"}), "the continue button");
    // Whatever else the win brings (a chest, a rating request) is passed as a player would.
    step(d.RunUntil([&] {
      if (d.InLevel()) return d.Game().currentLevel().Value == index + 1 && d.Game().isInputAllowed();
      d.PressIfShown({"continue", "later", "close", "nothanks", "no"});
      return false;
    }),
         "the next level");
    d.SettleAndCheck("skip and continue", faults);
  }
  d.Close();
  for (const std::string& f : faults) out << "fault " << f << "\n";
}

struct Outcome {
  std::vector<std::string> faults;
  std::vector<std::string> notes;
  int levelCount = -1;
  std::string error;
};

Outcome Parse(const std::string& text) {
  Outcome outcome;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("levels ", 0) == 0)
      outcome.levelCount = std::atoi(line.c_str() + 7);
    else if (line.rfind("fault ", 0) == 0)
      outcome.faults.push_back(line.substr(6));
    else if (line.rfind("info ", 0) == 0)
      outcome.notes.push_back(line.substr(5));
    else if (line.rfind("error ", 0) == 0)
      outcome.error = line.substr(6);
  }
  return outcome;
}

using level_workers::WaitFor;
using level_workers::Worker;

Worker Spawn(int level, const std::vector<Screen>& screens, int seed, bool verbose) {
  return level_workers::Spawn(level, [&](std::ostream& out) { Work(level, screens, seed, verbose, out); });
}

// The outcome of a worker that has ended with `status` (waitpid's).
Outcome Collect(Worker& w, int status) { return level_workers::Collect(w, status, Parse); }

}  // namespace

int main(int argc, char** argv) {
  PileCheckOptions options;
  if (const std::optional<int> exit = ReadPileCheckOptions(argc, argv, options)) return *exit;
  const int first = options.first, count = options.count, seed = options.seed, jobs = options.jobs;
  const std::string& screenName = options.screen;
  const bool verbose = options.verbose;
  LogRouting::SetThreshold("error");
  const auto started = std::chrono::steady_clock::now();
  std::vector<Screen> screens;
  for (const Screen& screen : kScreens)
    if (screenName.empty() || screenName == screen.name) screens.push_back(screen);
  if (screens.empty()) {
    std::fprintf(stderr, "twinspot_pile_check: no screen named '%s'\n", screenName.c_str());
    return 2;
  }

  try {
    Worker probe = Spawn(0, screens, seed, false);
    const int last = level_workers::LastLevel(Collect(probe, WaitFor(probe.pid).second), first, count);

    std::vector<int> work;  // the big levels first
    for (int level = last; level >= first; --level) work.push_back(level);
    std::vector<std::string> faults;
    const auto spawn = [&](int level) { return Spawn(level, screens, seed, verbose); };
    level_workers::RunAll(work, jobs, spawn, [&](Worker& w, int status) {
      const Outcome outcome = Collect(w, status);
      for (const std::string& n : outcome.notes) std::fprintf(stderr, "%s\n", n.c_str());
      for (const std::string& f : outcome.faults) {
        std::fprintf(stderr, "%s\n", f.c_str());
        faults.push_back(f);
      }
      if (!outcome.error.empty()) {
        const std::string f = fmt::format("level {}: the run failed: {}", w.level, outcome.error);
        std::fprintf(stderr, "%s\n", f.c_str());
        faults.push_back(f);
      }
    });
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "twinspot_pile_check: %d levels on %zu screens in %.1f s on %d processes\n", last - first + 1,
                 screens.size(), elapsed, jobs);
    if (faults.empty()) return 0;
    std::fprintf(stderr, "twinspot_pile_check: %zu faults\n", faults.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "twinspot_pile_check failed: %s\n", e.what());
  }
  return 1;
}
