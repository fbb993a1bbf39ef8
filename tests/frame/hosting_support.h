#pragma once
// A small host for the hosting, view and modal tests: an engine on a manual clock, its own
// Contexts, and a main list holding the rows those tests need in their order (view barrier,
// modal stacks, game-UI blockers, view creation, event systems, cleanups, late barrier, game
// switcher). Recording views write what they hear into a journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated.h"
#include "frame/view/view_systems.h"
#include "frame/view/assets.h"
#include "frame/view/entity_view.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/hosting/game_switcher_systems.h"
#include "frame/modal/game_ui.h"
#include "frame/modal/modal_entity_view.h"
#include "frame/modal/modal_service.h"
#include "frame/modal/modal_systems.h"
#include "frame/view/safe_canvas_view.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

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

  void Show(Completion c) override { note("Show"); ModalEntityView::Show(std::move(c)); }
  void Resume(Completion c) override { note("Resume"); ModalEntityView::Resume(std::move(c)); }
  void Suspend(Completion c) override { note("Suspend"); ModalEntityView::Suspend(std::move(c)); }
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
  // With sharedContexts the host's contexts are a fresh Contexts::sharedInstance(), for views
  // and widgets that reach the contexts through it.
  explicit Host(bool sharedContexts = false)
      : owned_(sharedContexts ? nullptr : std::make_unique<Contexts>()),
        contexts_(sharedContexts ? &FreshSharedContexts() : owned_.get()) {
    tween::resetDefaultManager();
    Assets::ClearCaches();
    RegisterCanvases();
    AppContext& app = contexts_->app();
    root_ = std::make_shared<Feature>("AppSystems");
    viewBarrier_ = std::make_shared<Feature>("ViewBarrier");
    afterEventsBarrier_ = std::make_shared<Feature>("AfterEventsBarrier");
    app.ReplaceAppSystemsViewBarrier(viewBarrier_);
    app.ReplaceAppSystemsAfterEventsBarrier(afterEventsBarrier_);
  }

  ~Host() {
    for (Feature* barrier : {viewBarrier_.get(), afterEventsBarrier_.get()}) {
      const auto members = barrier->executeSystems();
      for (const auto& m : members)
        if (m) barrier->Remove(*m);
    }
    root_.reset();
    viewBarrier_.reset();
    afterEventsBarrier_.reset();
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
  Feature& viewBarrier() { return *viewBarrier_; }
  Feature& afterEventsBarrier() { return *afterEventsBarrier_; }
  const std::shared_ptr<Journal>& journal() const { return journal_; }

  // The rows before the view barrier (row 44), for a test's own systems.
  void AddEarly(std::shared_ptr<ecs::ISystem> system) { early_.push_back(std::move(system)); }

  // Builds the list in row order and runs Initialize.
  void Start() {
    for (auto& s : early_) root_->Add(s);
    root_->Add(viewBarrier_);
    root_->Add(std::make_shared<ModalFeature>(
        *contexts_, std::initializer_list<ModalCategory>{ModalCategory::Screen, ModalCategory::Popup,
                                                         ModalCategory::ModalPopup}));
    root_->Add(std::make_shared<GameUiFeature>(*contexts_));
    root_->Add(std::make_shared<AddViewFromResourcesSystem>(*contexts_));
    root_->Add(std::make_shared<AppEventSystems>(contexts_->app()));
    root_->Add(std::make_shared<ConfigEventSystems>(contexts_->config()));
    root_->Add(std::make_shared<GameStateEventSystems>(contexts_->gameState()));
    root_->Add(std::make_shared<GameEventSystems>(contexts_->game()));
    root_->Add(std::make_shared<AppCleanupSystems>(contexts_->app()));
    root_->Add(std::make_shared<GameCleanupSystems>(contexts_->game()));
    root_->Add(std::make_shared<GameStateCleanupSystems>(contexts_->gameState()));
    root_->Add(afterEventsBarrier_);
    root_->Add(std::make_shared<GameSwitcherFeature>(
        *contexts_, [this] { Pass(); }, &engine_.resources()));
    root_->Initialize();
  }

  // One pass of the main list.
  void Pass() {
    ++passes_;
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
  std::vector<std::shared_ptr<ecs::ISystem>> early_;
  std::shared_ptr<Feature> root_;
  std::shared_ptr<Feature> viewBarrier_;
  std::shared_ptr<Feature> afterEventsBarrier_;
  int passes_ = 0;
  std::vector<AppEntity*> games_;
};

}  // namespace hostingtest
