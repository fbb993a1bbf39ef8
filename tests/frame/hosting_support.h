#pragma once
// A small host for the hosting, view and modal tests: an engine on a manual clock with the
// app's engine wiring, its own Contexts, and the app's main list (AppRows) cut down to the
// rows those tests need, in the app's order: view barrier, modal stacks, game-UI blockers,
// view creation, the entity event and cleanup lists, late barrier, game switcher. A test
// adds more of the app's rows with Use. Recording views write what they hear into a journal.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated.h"
#include "frame/core/app_systems.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/hosting/game_switcher_systems.h"
#include "frame/modal/game_ui.h"
#include "frame/modal/modal_entity_view.h"
#include "frame/modal/modal_service.h"
#include "frame/modal/modal_systems.h"
#include "frame/view/assets.h"
#include "frame/view/entity_view.h"
#include "frame/view/safe_canvas_view.h"
#include "frame/view/view_systems.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hostingtest {

struct Journal {
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
  void clear() { lines.clear(); }
};

// A plain view that notes its destruction notice.
class RecordingView : public EntityView {
 public:
  std::shared_ptr<Journal> journal;
  void OnDestroyed(GameEntity* entity) override {
    if (journal) journal->add(name() + ":Destroyed");
    EntityView::OnDestroyed(entity);
  }
};

// A screen or popup that notes every transition. With animateHide its hide waits until the
// test calls FinishHide, as a hide animation would.
class RecordingModalView : public ModalEntityView {
 public:
  std::shared_ptr<Journal> journal;
  bool animateHide = false;
  Completion pendingHide;

  void Show(Completion c) override {
    note("Show");
    ModalEntityView::Show(std::move(c));
  }
  void Resume(Completion c) override {
    note("Resume");
    ModalEntityView::Resume(std::move(c));
  }
  void Suspend(Completion c) override {
    note("Suspend");
    ModalEntityView::Suspend(std::move(c));
  }
  void Hide(Completion c) override {
    note("Hide");
    if (animateHide) {
      pendingHide = std::move(c);
      return;
    }
    ModalEntityView::Hide(std::move(c));
  }
  void FinishHide() {
    auto c = std::move(pendingHide);
    pendingHide = nullptr;
    ModalEntityView::Hide(std::move(c));
  }
  void OnDestroyed(GameEntity* entity) override {
    note("Destroyed");
    ModalEntityView::OnDestroyed(entity);
  }
  void Cleanup(bool isPooled) override {
    note(isPooled ? "Cleanup(pooled)" : "Cleanup");
    ModalEntityView::Cleanup(isPooled);
  }

 private:
  void note(const char* what) {
    if (journal) journal->add(name() + ":" + what);
  }
};

// Captures ecs log lines (the facade's appender) while alive.
class LogLines {
 public:
  LogLines() {
    ecs::SetLogAppender([this](const ecs::Logger& logger, ecs::LogLevel level, std::string_view message) {
      lines.push_back({level, logger.name() + ": " + std::string(message)});
    });
  }
  ~LogLines() { ecs::SetLogAppender(nullptr); }
  struct Line {
    ecs::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
  int count(ecs::LogLevel level, std::string_view part) const {
    int n = 0;
    for (const auto& l : lines) n += l.level == level && l.text.find(part) != std::string::npos;
    return n;
  }
};

class Host {
 public:
  // The app's rows every host runs.
  static constexpr AppRow kRows[] = {AppRow::ViewBarrier,           AppRow::ModalFeature,
                                     AppRow::GameUiFeature,         AppRow::AddViewFromResourcesSystem,
                                     AppRow::AppEventSystems,       AppRow::ConfigEventSystems,
                                     AppRow::GameStateEventSystems, AppRow::AudioEventSystems,
                                     AppRow::GameEventSystems,      AppRow::AppCleanupSystems,
                                     AppRow::GameCleanupSystems,    AppRow::GameStateCleanupSystems,
                                     AppRow::AudioCleanupSystems,   AppRow::InputCleanupSystems,
                                     AppRow::AfterEventsBarrier,    AppRow::GameSwitcherFeature};
  // The host's pass counter stands in the first row, which it does not otherwise run.
  static constexpr AppRow kPassCounterRow = AppRow::TimeFeature;

  // With sharedContexts the host's contexts are a fresh Contexts::sharedInstance(), for views
  // and widgets that reach the contexts through it.
  explicit Host(bool sharedContexts = false)
      : owned_(sharedContexts ? nullptr : std::make_unique<Contexts>()),
        contexts_(sharedContexts ? &FreshSharedContexts() : owned_.get()) {
    tween::resetDefaultManager();
    Assets::ClearCaches();
    RegisterCanvases();
  }

  ~Host() {
    AppContext& app = contexts_->app();
    if (app.hasAppSystemsViewBarrier() || app.hasAppSystemsAfterEventsBarrier()) {
      for (Feature* barrier : {&viewBarrier(), &afterEventsBarrier()}) {
        const auto members = barrier->executeSystems();
        for (const auto& m : members)
          if (m) barrier->Remove(*m);
      }
    }
    // The uniques that hold the list go before the list, as the app controller does it.
    ReleaseAppSystemsUniques(app);
    root_.reset();
    ModalService::Instance.reset();
    GameSwitcherService::Instance.reset();
    tween::resetDefaultManager();
    Assets::ClearCaches();
  }

  Contexts& contexts() { return *contexts_; }
  AppContext& app() { return contexts_->app(); }
  GameContext& game() { return contexts_->game(); }
  engine::Engine& engine() { return engine_; }
  Feature& root() { return *root_; }
  Feature& viewBarrier() { return *contexts_->app().appSystemsViewBarrier().Value; }
  Feature& afterEventsBarrier() { return *contexts_->app().appSystemsAfterEventsBarrier().Value; }
  const std::shared_ptr<Journal>& journal() const { return journal_; }

  // One more of the app's rows (GoBackSystem, InitAppCanvasSystem, ...), built as the app
  // builds it, at its place in the list. Before Start.
  void Use(AppRow row) { used_.push_back(row); }

  // Builds the list from the app's rows and runs Initialize.
  void Start() {
    AppSystemsRows rows = AppRows(AppServices{});
    for (const AppRowInfo& info : AppSystemsRows::Rows()) {
      const bool kept = std::find(std::begin(kRows), std::end(kRows), info.row) != std::end(kRows) ||
                        std::find(used_.begin(), used_.end(), info.row) != used_.end();
      if (!kept) rows.Set(info.row, {});
    }
    rows.Set(kPassCounterRow, [this](const AppSystemsEnvironment&) -> std::shared_ptr<ecs::ISystem> {
      return std::make_shared<PassCounter>(passes_);
    });
    root_ = std::make_shared<AppSystems>(*contexts_, std::this_thread::get_id(), engine_, rows);
    contexts_->app().ReplaceAppSystems(root_);
    root_->Initialize();
  }

  // One pass of the main list, as the app controller runs it every frame.
  void Pass() {
    root_->Execute();
    root_->Cleanup();
  }
  // One engine frame: a pass, then the engine's own frame (tweens, deferred destruction).
  void Frame(float seconds = 1.f / 60.f) {
    Pass();
    clock_->advance(seconds);
    engine_.frame();
  }
  int passes() const { return passes_; }

  // Registers a template whose root carries a view of type V; setup may adjust the view.
  template <class V>
  void RegisterView(const std::string& name, std::function<void(V&)> setup = {}) {
    auto journal = journal_;
    engine_.resources().registerTemplate(name, [journal, setup](engine::SceneObject& root) {
      auto& view = root.addComponent<V>();
      if constexpr (requires { view.journal; }) view.journal = journal;
      if (setup) setup(view);
    });
  }

  // The view of an entity, as its concrete type (null when it has none or another type).
  template <class V>
  static V* ViewOf(GameEntity* e) {
    return e != nullptr && e->hasView() ? dynamic_cast<V*>(e->view().Value.get()) : nullptr;
  }

  // The entities of a category's stack, oldest first.
  std::vector<GameEntity*> Stack(ModalCategory category) {
    AppEntity* e = ContextsExtensions::GetEntityWithModalStack(app(), category);
    return e && e->modalStack().Value ? *e->modalStack().Value : std::vector<GameEntity*>{};
  }

 private:
  // Counts the passes of the list, the nested pass of a game switch among them.
  class PassCounter final : public ecs::IExecuteSystem {
   public:
    explicit PassCounter(int& passes) : passes_(passes) {}
    void Execute() override { ++passes_; }

   private:
    int& passes_;
  };

  void RegisterCanvases() {
    for (const char* name : {"Safe App Canvas", "Safe Game Canvas"}) {
      engine_.resources().registerTemplate(name, [](engine::SceneObject& root) {
        auto& canvas = root.addComponent<SafeCanvasView>();
        canvas.UnsafeBackground = &root.scene().create("UnsafeBackground", &root).addComponent<EntityView>();
        canvas.Content = &root.scene().create("Content", &root).addComponent<EntityView>();
        canvas.UnsafeForeground = &root.scene().create("UnsafeForeground", &root).addComponent<EntityView>();
      });
    }
  }

  static Contexts& FreshSharedContexts() {
    Contexts::sharedInstance(std::make_unique<Contexts>());
    return Contexts::sharedInstance();
  }

  // Declared before the engine, so the scene goes first and its views still reach them.
  std::unique_ptr<Contexts> owned_;
  Contexts* contexts_;
  std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
  engine::Engine engine_{engine::EngineOptions{clock_, "assets"}};
  EngineWiring wiring_{engine_, {}};
  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  std::vector<AppRow> used_;
  std::shared_ptr<AppSystems> root_;
  int passes_ = 0;
};

}  // namespace hostingtest
