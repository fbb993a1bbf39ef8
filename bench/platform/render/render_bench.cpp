// One frame's render submission of a scene the size of a full level (150 blocks with icon
// quads, the box, 10 slots, particles and a UI canvas of about 60 elements): the CPU side
// alone (scene walk, batching, UI quads) and the whole submission on the offscreen GL
// backend, with its draw calls and state changes as counters.
#include "level_scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/scene_collector.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

namespace {

void BM_CollectLevel(benchmark::State& state) {
  rendertest::SceneFixture f;
  rendertest::BuildLevelScene(f);
  render::SceneCollector collector;
  render::FramePacket packet;
  collector.collect(f.scene(), 1080, 1920, packet);
  for (auto _ : state) {
    collector.collect(f.scene(), 1080, 1920, packet);
    benchmark::DoNotOptimize(packet.instances.data());
  }
  state.counters["mesh_batches"] = static_cast<double>(packet.meshBatches.size());
  state.counters["ui_quads"] = static_cast<double>(packet.uiVertices.size() / 6);
}
BENCHMARK(BM_CollectLevel)->Unit(benchmark::kMicrosecond);

// The CPU column is the calling thread's time: the submission. Mesa's software rasteriser
// draws on its own worker threads, whose time is not counted; glFinish outside the timing
// keeps frames from piling up. Two picture sizes show how little the size matters here.
void BM_RenderLevelOffscreen(benchmark::State& state) {
  rendertest::SceneFixture f;
  rendertest::BuildLevelScene(f);
  std::string error;
  auto context = render::GlContext::create(render::WindowOptions{"Twinspot bench", 16, 16, true}, error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto renderer = render::GlRenderer::create(error);
  const int side = static_cast<int>(state.range(0));
  for (int i = 0; i < 3; ++i) renderer->render(f.scene(), side, side * 16 / 9);
  glFinish();
  for (auto _ : state) {
    renderer->render(f.scene(), side, side * 16 / 9);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  const render::RenderStats s = renderer->stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["state_changes"] = s.stateChanges;
  state.counters["instances"] = s.instances;
}
BENCHMARK(BM_RenderLevelOffscreen)->Arg(90)->Arg(1080)->Unit(benchmark::kMicrosecond);

}  // namespace
