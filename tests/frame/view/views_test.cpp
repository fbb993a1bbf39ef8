// Views from templates and pools, the asset caches, the canvases and view requests.
#include "entity/game/contexts_extensions.h"
#include "frame/view/entity_link.h"
#include "frame/view/resetable_object_pool.h"
#include "frame/view/view_game_context_extension.h"
#include "frame/view/view_systems.h"
#include "platform/ui/event_system.h"
#include "tests/frame/hosting_support.h"

#include <gtest/gtest.h>

namespace {

using hostingtest::Host;
using hostingtest::LogLines;
using hostingtest::RecordingModalView;
using hostingtest::RecordingView;
using VGE = ViewGameContextExtension;

// A view that cannot link.
class BrokenView final : public EntityView {
 public:
  // Fails in place of linking. The text thrown here is what the log line is expected to quote.
  void Link(Contexts&, GameEntity*) override { throw std::runtime_error("no wiring"); }
};

// Hosts the view systems with a handful of templates. A test creates request entities, runs a
// frame to have them served, then inspects the view, its scene object and the pool.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.RegisterView<RecordingView>("Plain");
    // With animateHide set, hiding stays unfinished until the test calls FinishHide, which opens a
    // gap in which other things can happen.
    host.RegisterView<RecordingModalView>("Slow", [](RecordingModalView& v) { v.animateHide = true; });
    // Loads like the others but carries no view component, which is a different failure from a
    // missing template.
    host.engine().resources().registerTemplate("Viewless", [](engine::SceneObject&) {});
    host.RegisterView<BrokenView>("Broken");
    host.engine().resources().registerTemplate("EventSystem",
                                               [](engine::SceneObject& root) { root.addComponent<ui::EventSystem>(); });
    host.Use(AppRow::InitAppCanvasSystem);
    host.Use(AppRow::InitGameCanvasSystem);
    // Comes last: the canvases and the event system are made at start, so their systems and
    // templates have to be in place by then.
    host.Start();
  }
  // Only creates the request; the view appears in the next frame. A null parent asks for a place
  // at the scene root.
  GameEntity* Request(const std::string& name, std::shared_ptr<IView> parent, bool pooled) {
    return VGE::CreateCanvasView(host.game(), name, std::move(parent), pooled);
  }
  // Needs an entity that has already been served, since it reads the view without checking.
  static engine::SceneObject* ObjectOf(GameEntity* e) { return e->view().Value->sceneObject(); }
  // Gives -1 when no pool entity exists, which keeps that case apart from an existing but empty
  // pool at 0.
  int PoolCount(const std::string& name) {
    GameEntity* pool = ContextsExtensions::GetEntityWithObjectPool(host.game(), name);
    return pool ? pool->objectPool().Value->count() : -1;
  }

  Host host;
};

TEST_F(ViewsTest, ARequestGetsALinkedViewUnderItsParentOrAtTheRoot) {
  GameEntity* parentEntity = Request("Plain", nullptr, false);
  // The parent takes a frame of its own, because its finished view is an argument of the child's
  // request.
  host.Frame();
  ASSERT_TRUE(parentEntity->hasView());
  engine::SceneObject* parentObject = ObjectOf(parentEntity);
  EXPECT_EQ(parentObject->parent(), nullptr);
  EXPECT_EQ(parentObject->name(), "Plain");

  GameEntity* child = Request("Plain", parentEntity->view().Value, false);
  host.Frame();
  ASSERT_TRUE(child->hasView());
  engine::SceneObject* childObject = ObjectOf(child);
  EXPECT_EQ(childObject->parent(), parentObject);
  EXPECT_EQ(EntityLink::Of(*childObject).entity(), child);
  // The link itself is the owner of the hold on the entity, so the entity stays reserved while the
  // scene object refers to it.
  EXPECT_TRUE(child->IsRetainedBy(&EntityLink::Of(*childObject)));
  EXPECT_EQ(Host::ViewOf<RecordingView>(child)->LinkedEntity(), child);
}

TEST_F(ViewsTest, AnUnpooledViewIsDestroyedWithItsEntity) {
  GameEntity* e = Request("Plain", nullptr, false);
  host.Frame();
  // A handle can still report that its object is gone, where a plain pointer would dangle.
  engine::Handle<engine::SceneObject> object(ObjectOf(e));
  // Setting the flag only marks the entity; the following frame takes it and its object away.
  e->isDestroyed(true);
  host.Frame();
  EXPECT_FALSE(e->isEnabled());
  EXPECT_TRUE(object.destroyed());
  EXPECT_EQ(host.journal()->lines, (std::vector<std::string>{"Plain:Destroyed"}));
}

TEST_F(ViewsTest, PooledViewsAreReusedLastInFirstOutAndMovedUnderTheNewParent) {
  GameEntity* first = Request("Plain", nullptr, true);
  GameEntity* second = Request("Plain", nullptr, true);
  host.Frame();
  // Plain pointers are enough to compare identity later: the pool keeps both views alive after
  // their entities have gone.
  IView* firstView = first->view().Value.get();
  IView* secondView = second->view().Value.get();
  ASSERT_NE(firstView, secondView);  // both made by the factory
  // The pool exists by now but is empty, as views handed out are not counted.
  EXPECT_EQ(PoolCount("Plain"), 0);

  // Destroyed in separate frames to fix the order of return: the first view goes in first and the
  // second ends up on top.
  first->isDestroyed(true);
  host.Frame();
  second->isDestroyed(true);
  host.Frame();
  EXPECT_EQ(PoolCount("Plain"), 2);
  EXPECT_FALSE(firstView->sceneObject()->activeSelf());

  // A new parent with a child of its own: the reused view goes under it, drawn last.
  GameEntity* holder = Request("Plain", nullptr, false);
  // The holder is not pooled, so it gets a new view and leaves the two waiting ones untouched.
  host.Frame();
  engine::SceneObject* holderObject = ObjectOf(holder);
  host.engine().scene().create("Sibling", holderObject);

  GameEntity* third = Request("Plain", holder->view().Value, true);
  GameEntity* fourth = Request("Plain", holder->view().Value, true);
  host.Frame();
  EXPECT_EQ(third->view().Value.get(), secondView);  // returned last, taken first
  EXPECT_EQ(fourth->view().Value.get(), firstView);
  EXPECT_EQ(secondView->sceneObject()->parent(), holderObject);
  EXPECT_EQ(firstView->sceneObject()->parent(), holderObject);
  // The sibling has index 0 and the second view index 1, so the view served last lands at 2.
  EXPECT_EQ(firstView->sceneObject()->siblingIndex(), 2);
  EXPECT_TRUE(secondView->sceneObject()->activeSelf());
  // The scene object is the old one, but its link must now name the new entity.
  EXPECT_EQ(EntityLink::Of(*secondView->sceneObject()).entity(), third);
  EXPECT_EQ(PoolCount("Plain"), 0);
}

TEST_F(ViewsTest, AMissingTemplateOrOneWithoutAViewIsLoggedAndGetsNoView) {
  LogLines log;
  GameEntity* missing = Request("Nowhere", nullptr, false);
  GameEntity* pooledMissing = Request("Nowhere", nullptr, true);
  GameEntity* viewless = Request("Viewless", nullptr, false);
  // Taken after the requests and before the frame, so objects made while serving them show up as a
  // difference.
  const std::size_t objects = host.engine().scene().objectCount();
  host.Frame();
  EXPECT_FALSE(missing->hasView());
  EXPECT_FALSE(pooledMissing->hasView());
  EXPECT_FALSE(viewless->hasView());
  // One line for the plain request and one for the pooled request, so both routes report the
  // missing template.
  EXPECT_EQ(log.count(ecs::LogLevel::Error, "\"Nowhere\""), 2);
  EXPECT_EQ(log.count(ecs::LogLevel::Error, "\"Viewless\": the template has no view"), 1);
  EXPECT_EQ(host.engine().scene().objectCount(), objects);  // the viewless copy is gone again

  // A view that fails to link is logged and gone; the rest of the batch is still served.
  GameEntity* broken = Request("Broken", nullptr, false);
  GameEntity* fine = Request("Plain", nullptr, false);
  // Both requests are served in this frame, so the exception from the first has to be contained
  // for the second to get its view.
  host.Frame();
  EXPECT_FALSE(broken->hasView());
  EXPECT_EQ(log.count(ecs::LogLevel::Error, "\"Broken\": no wiring"), 1);
  EXPECT_TRUE(fine->hasView());
  // The one extra object belongs to the working view; the copy that failed to link has been
  // removed.
  EXPECT_EQ(host.engine().scene().objectCount(), objects + 1);
}

TEST_F(ViewsTest, APooledViewWhosePoolIsGoneIsDestroyed) {
  GameEntity* slow = VGE::CreateAppPopup(host.game(), "Slow", true);
  host.Frame();
  auto* view = Host::ViewOf<RecordingModalView>(slow);
  engine::Handle<engine::SceneObject> object(view->sceneObject());
  slow->isDestroyed(true);
  host.Frame();  // hiding
  // The pool entity can be found even while its view is out, here in the middle of hiding.
  GameEntity* pool = ContextsExtensions::GetEntityWithObjectPool(host.game(), "Slow");
  pool->isDestroyed(true);
  host.Frame();
  ASSERT_EQ(ContextsExtensions::GetEntityWithObjectPool(host.game(), "Slow"), nullptr);

  // Finishing the hide is the moment the view would return to its pool. With the pool gone it has
  // to be destroyed instead of being left in the scene.
  view->FinishHide();
  host.Frame();
  EXPECT_TRUE(object.destroyed());
}

TEST_F(ViewsTest, CanvasesAreMadeAtStartAndViewRequestsHangUnderThem) {
  GameEntity* appCanvas = host.game().appCanvasEntity();
  GameEntity* gameCanvas = host.game().gameCanvasEntity();
  GameEntity* foreground = host.game().appUnsafeForegroundCanvasEntity();
  ASSERT_NE(appCanvas, nullptr);
  ASSERT_NE(gameCanvas, nullptr);
  ASSERT_NE(foreground, nullptr);
  ASSERT_NE(host.game().appUnsafeBackgroundCanvasEntity(), nullptr);
  // The canvas entity's view is the inner content object, so requested views hang below that and
  // not directly below the canvas.
  EXPECT_EQ(ObjectOf(appCanvas)->name(), "Content");
  EXPECT_EQ(ObjectOf(appCanvas)->parent()->name(), "Safe App Canvas");
  EXPECT_EQ(ObjectOf(gameCanvas)->parent()->name(), "Safe Game Canvas");
  EXPECT_EQ(ObjectOf(foreground)->name(), "UnsafeForeground");
  EXPECT_TRUE(host.app().hasCanvasEventSystem());

  struct Case {
    GameEntity* (*request)(GameContext&, const std::string&, bool);
    GameEntity* canvas;
    bool modal;
    // Read only for modal rows; the plain rows fill it with Screen merely to complete the entry.
    ModalCategory category;
  };
  const Case cases[] = {
      {&VGE::CreateAppCanvasView, appCanvas, false, ModalCategory::Screen},
      {&VGE::CreateGameCanvasView, gameCanvas, false, ModalCategory::Screen},
      {&VGE::CreateUnsafeForegroundCanvasView, foreground, false, ModalCategory::Screen},
      {&VGE::CreateAppScreen, appCanvas, true, ModalCategory::Screen},
      {&VGE::CreateAppPopup, appCanvas, true, ModalCategory::Popup},
      {&VGE::CreateModalPopup, appCanvas, true, ModalCategory::ModalPopup},
      {&VGE::CreateGameScreen, gameCanvas, true, ModalCategory::Screen},
      {&VGE::CreateGamePopup, gameCanvas, true, ModalCategory::Popup},
  };
  for (const Case& c : cases) {
    // No frame follows, so the checks below look at the components of the request itself, not at a
    // finished view.
    GameEntity* e = c.request(host.game(), "Plain", true);
    EXPECT_EQ(e->asset().Value, "Plain");
    EXPECT_EQ(e->parent().Value, c.canvas->view().Value);
    EXPECT_TRUE(e->isPooled());
    EXPECT_EQ(e->isModal(), c.modal);
    EXPECT_EQ(e->hasModalCategory(), c.modal);
    if (c.modal) {
      EXPECT_EQ(e->modalCategory().Value, c.category);
    }
  }
}

TEST(AssetsTest, CachedLoadsKeepWhatTheEngineGaveUntilTheCachesAreCleared) {
  engine::Engine engine;
  LogLines log;
  // The caches are shared by the whole process, so entries left by earlier tests must go first.
  Assets::ClearCaches();
  engine.resources().registerAsset<std::string>("Greeting", std::make_shared<std::string>("hello"));

  auto uncached = Assets::Load<std::string>(false, "Greeting");
  ASSERT_TRUE(uncached);
  // Has to run while the asset is still registered, or a null would be cached instead.
  auto cached = Assets::Load<std::string>(true, "Greeting");
  engine.resources().unregisterAsset<std::string>("Greeting");
  // Uncached loads ask the engine each time; the cached one still answers.
  EXPECT_EQ(Assets::Load<std::string>(false, "Greeting"), nullptr);
  EXPECT_EQ(Assets::Load<std::string>(true, "Greeting"), cached);
  // The one warning comes from the uncached load after the asset was removed; a hit in the cache
  // logs nothing.
  EXPECT_EQ(log.count(ecs::LogLevel::Warn, "Loaded Greeting but was null"), 1);

  Assets::ClearCaches();
  EXPECT_EQ(Assets::CacheCount(), 0u);
  EXPECT_EQ(Assets::Load<std::string>(true, "Greeting"), nullptr);
  // A null result is cached as well.
  engine.resources().registerAsset<std::string>("Greeting", std::make_shared<std::string>("again"));
  // The null stored by the previous load still answers although the asset is back. Only clearing
  // the caches makes a cached load ask the engine again.
  EXPECT_EQ(Assets::Load<std::string>(true, "Greeting"), nullptr);
  Assets::ClearCaches();
}

TEST(ResetableObjectPoolTest, TheResetHearsEveryTakeAndReturn) {
  int made = 0;
  std::vector<std::string> calls;
  ResetableObjectPool<int> pool(
      [&made] { return ++made * 10; },
      [&calls](int& v, bool taken) { calls.push_back(std::to_string(v) + (taken ? "+" : "-")); });
  // The factory makes 10 and then 20. The reset hears a take even when the object is brand new,
  // hence "10+" and "20+".
  const int a = pool.Get();
  const int b = pool.Get();
  pool.Push(a);
  pool.Push(b);
  EXPECT_EQ(pool.Get(), b);  // last in, first out
  EXPECT_EQ(calls, (std::vector<std::string>{"10+", "20+", "10-", "20-", "20+"}));
  // Two went in and one came out, so a is still waiting.
  EXPECT_EQ(pool.count(), 1);
}

TEST(ResetableObjectPoolTest, AReturnedObjectIsResetInThePool) {
  std::vector<int> countAtReset;
  // The reset needs the pool it is being passed to, so it reads this pointer, which is set before
  // the first take.
  ResetableObjectPool<int>* self = nullptr;
  ResetableObjectPool<int> pool([] { return 7; },
                                [&](int& v, bool taken) {
                                  if (taken) return;
                                  countAtReset.push_back(self->count());
                                  v = -v;  // the reset acts on the pooled object itself
                                });
  self = &pool;
  // The first round makes 7 and negates it on return; the second takes -7 and turns it back into
  // 7.
  pool.Push(pool.Get());
  pool.Push(pool.Get());
  // A count of 1 means the object is already in the pool when its reset runs.
  EXPECT_EQ(countAtReset, (std::vector<int>{1, 1}));
  EXPECT_EQ(pool.Get(), 7);  // reset twice: negated, then back
}

}  // namespace
