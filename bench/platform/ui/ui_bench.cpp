// Cost of the per-frame UI work: building the draw list (layouts included) and hit testing,
// on a screen of nested panels with images and labels.
#include "platform/engine/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// `panels` panels stacked by a vertical layout group, each with ten images and one label.
struct Screen {
  engine::Scene scene;
  // Points at a component the scene holds, so it is valid only as long as this Screen's scene; the
  // constructor sets it last.
  ui::EventSystem* events = nullptr;

  explicit Screen(int panels) {
    auto& root = ui::createUiObject(scene, "Canvas", nullptr);
    auto& canvas = root.sceneObject().addComponent<ui::Canvas>();
    // The screen and the scaler's reference resolution are both 1080 by 1920, so layout units and
    // screen pixels coincide.
    canvas.setScreenSize(math::Vec2{1080.f, 1920.f});
    root.sceneObject().addComponent<ui::CanvasScaler>().setReferenceResolution({1080.f, 1920.f});
    auto& list = ui::createUiObject(scene, "List", &root.sceneObject());
    list.stretchToParent();
    auto& group = list.sceneObject().addComponent<ui::VerticalLayoutGroup>();
    group.childControlHeight = group.childControlWidth = true;
    for (int p = 0; p < panels; ++p) {
      auto& panel = ui::createUiObject(scene, "Panel" + std::to_string(p), &list.sceneObject());
      panel.sceneObject().addComponent<ui::Image>();
      panel.sceneObject().addComponent<ui::LayoutElement>().preferredHeight = 40.f;
      for (int i = 0; i < 10; ++i) {
        auto& icon = ui::createUiObject(scene, "Icon", &panel.sceneObject());
        icon.setSizeDelta({30.f, 30.f});
        // Ten icons sit 100 apart, from x = -500 for i = 0 to x = 400 for i = 9; at 30 wide they
        // leave gaps of 70 and never overlap.
        icon.setAnchoredPosition({-500.f + 100.f * static_cast<float>(i), 0.f});
        icon.sceneObject().addComponent<ui::Image>();
      }
      auto& text = ui::createUiObject(scene, "Text", &panel.sceneObject());
      text.stretchToParent();
      auto& label = text.sceneObject().addComponent<ui::Label>();
      label.setText("Level <b>" + std::to_string(p) + "</b> <link=\"more\">more</link>");
      label.setFontSize(24.f);
    }
    events = &scene.create("EventSystem").addComponent<ui::EventSystem>();
  }
};

void BM_BuildDrawList(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The list is a local of the loop body, so each iteration also pays for allocating and freeing
    // it.
    auto items = ui::buildDrawList(s.scene);
    benchmark::DoNotOptimize(items.data());
  }
  // Each panel counts as 12 items: its own image, ten icons and one label. With 10 panels that is
  // 120 items per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
}
BENCHMARK(BM_BuildDrawList)->Arg(10)->Arg(40);

void BM_PointerSample(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  float y = 0.f;
  for (auto _ : state) {
    // Moves the pointer down the middle column in steps of 7, so successive samples hit different
    // heights. The values run 7, 14 and so on up to 1904, the first above 1900, and then restart
    // at 0.
    y = y > 1900.f ? 0.f : y + 7.f;
    s.events->process({0, {540.f, y}, false});
  }
}
BENCHMARK(BM_PointerSample)->Arg(10)->Arg(40);

}  // namespace
