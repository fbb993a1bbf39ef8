// The real app's picture of a full level, drawn by the offscreen GL backend: the app is built
// through its own wiring (AppRun, headless), level 62 (144 blocks) is started as a player past
// the tutorial starts it and its pile settles; then each operation draws one frame of that
// scene and waits for the rasteriser (glFinish), so the time is the whole frame on Mesa's
// software rasteriser (llvmpipe), its worker threads included (real time). BM_WritePng writes
// the frame's picture as a PNG.
//
//   ./build/release/bench/platform/render/level_render_bench [--screen WxH] [--level N] [--picture FILE]
//       [--samples N] [--scale S] [--window] [benchmark flags]
//
// --picture keeps the frame's picture (to see that the bench draws the level); --samples N
// draws with N samples a pixel instead of the app's render pipeline's, --scale S the 3D scene
// at render scale S (the UI stays at the screen's resolution); --window draws as the app's
// window does on this GL renderer (its quality limit and heap setting on a software rasteriser).
// Counters: draw calls, triangles, mesh instances and state changes of one frame.
//
// --steady-frames N draws N frames after the warm-up in SteadyFrames and exits, without the
// benchmark runner: a fixed amount of work for an instruction count on one thread, which a
// shared machine's load does not move:
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*SteadyFrames*'
//       ./build/release/bench/platform/render/level_render_bench --screen 540x960 --window --steady-frames 3
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/tween/tween.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr double kFrame = 1.0 / 60;

struct Level {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<AppRun> run;
  std::unique_ptr<render::GlContext> context;
  std::unique_ptr<render::GlRenderer> renderer;
  int width = 540, height = 960;
  std::filesystem::path dir;

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock->advance(kFrame);
      run->engine().frame();
    }
  }
};

Level* gLevel = nullptr;
const char* gPicture = nullptr;  // --picture: where to keep the frame's picture
int gSamples = 0;                // --samples: multisampling other than the app's
float gScale = 0.f;              // --scale: a render scale other than the app's
bool gWindow = false;            // --window: the window's quality limit

bool SetUp(Level& level, int progress) {
  AppOptions options;
  options.dataDir = level.dir / "data";
  options.assetsRoot = TWINSPOT_ASSETS_DIR;
  options.clock = level.clock;
  options.seed = 7;
  options.offline = true;
  options.screen.width = level.width;
  options.screen.height = level.height;
  level.run = std::make_unique<AppRun>(options);
  GameContext& game = level.run->contexts().game();
  for (int i = 0; i < 900 && !game.hasCurrentLevel(); ++i) level.Frames(1);
  if (!game.hasCurrentLevel()) {
    std::fputs("the game did not build its first level\n", stderr);
    return false;
  }
  level.Frames(120);  // the menu shows and the splash over it lifts
  // The main menu goes as the play button would take it away.
  for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities()) e->isDestroyed(true);
  game.isTutorialComplete(true);
  game.CreateEntity()->AddStartLevel(progress);
  level.Frames(600);  // the door transition, the fall and the settling of the pile
  if (gSamples > 0 || gScale > 0.f) {
    engine::RenderSettings& settings = engine::RenderSettings::current();
    auto pipeline = std::make_shared<engine::RenderPipelineAsset>(
        settings.renderPipeline ? *settings.renderPipeline : engine::RenderPipelineAsset{});
    if (gSamples > 0) pipeline->msaaSamples = gSamples;
    if (gScale > 0.f) pipeline->renderScale = gScale;
    settings.renderPipeline = pipeline;
  }
  std::string error;
  level.context = render::GlContext::create(render::WindowOptions{"Twinspot bench", 16, 16, true}, error);
  if (level.context) level.renderer = render::GlRenderer::create(error);
  if (!level.renderer) {
    std::fprintf(stderr, "no offscreen renderer: %s\n", error.c_str());
    return false;
  }
  if (gWindow) {
    const render::QualityLimit limit = render::windowQualityLimit(level.context->rendererName());
    level.renderer->limitQuality(limit);
    if (limit != render::QualityLimit{}) render::keepFreedHeapForReuse();
    std::fprintf(stderr, "window quality: at most %d samples, render scale %.2f\n", limit.maxSamples,
                 static_cast<double>(limit.maxRenderScale));
  }
  return true;
}

void Counters(benchmark::State& state, const render::RenderStats& s) {
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["triangles"] = s.triangles;
  state.counters["instances"] = s.instances;
  state.counters["state_changes"] = s.stateChanges;
}

void BM_AppLevelFrame(benchmark::State& state) {
  Level& level = *gLevel;
  engine::Scene& scene = level.run->engine().scene();
  for (int i = 0; i < 3; ++i) level.renderer->render(scene, level.width, level.height);  // uploads, shader variants
  glFinish();
  for (auto _ : state) {
    level.renderer->render(scene, level.width, level.height);
    glFinish();
  }
  Counters(state, level.renderer->stats());
}
BENCHMARK(BM_AppLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frames of --steady-frames, apart from the warm-up (uploads, shader variants) so an
// instruction count can be limited to them.
[[gnu::noinline]] void SteadyFrames(Level& level, int frames) {
  engine::Scene& scene = level.run->engine().scene();
  for (int i = 0; i < frames; ++i) {
    level.renderer->render(scene, level.width, level.height);
    glFinish();
  }
}

void BM_WritePng(benchmark::State& state) {
  Level& level = *gLevel;
  level.renderer->render(level.run->engine().scene(), level.width, level.height);
  render::Image image;
  if (!level.renderer->capture(image)) {
    state.SkipWithError("no picture");
    return;
  }
  const std::filesystem::path file = gPicture ? std::filesystem::path(gPicture) : level.dir / "frame.png";
  for (auto _ : state) benchmark::DoNotOptimize(render::writePng(file, image));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

// Removes "NAME VALUE" from the arguments; VALUE or null.
const char* TakeOption(int& argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    const char* value = argv[i + 1];
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return value;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int progress = 61;
  Level level;
  if (const char* screen = TakeOption(argc, argv, "--screen")) {
    if (std::sscanf(screen, "%dx%d", &level.width, &level.height) != 2 || level.width <= 0 || level.height <= 0) {
      std::fprintf(stderr, "--screen takes WIDTHxHEIGHT, not '%s'\n", screen);
      return 2;
    }
  }
  if (const char* n = TakeOption(argc, argv, "--level")) progress = std::atoi(n);
  gPicture = TakeOption(argc, argv, "--picture");
  if (const char* n = TakeOption(argc, argv, "--samples")) gSamples = std::atoi(n);
  if (const char* n = TakeOption(argc, argv, "--scale")) {
    gScale = static_cast<float>(std::atof(n));
    if (!(gScale >= 0.25f && gScale <= 2.f)) {
      std::fprintf(stderr, "--scale takes a render scale from 0.25 to 2, not '%s'\n", n);
      return 2;
    }
  }
  int steadyFrames = 0;
  if (const char* n = TakeOption(argc, argv, "--steady-frames")) steadyFrames = std::max(1, std::atoi(n));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") != 0) continue;
    gWindow = true;
    for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  benchmark::Initialize(&argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  level.dir = pattern;
  int rc = 0;
  if (SetUp(level, progress)) {
    gLevel = &level;
    if (steadyFrames > 0) {
      engine::Scene& scene = level.run->engine().scene();
      for (int i = 0; i < 3; ++i) level.renderer->render(scene, level.width, level.height);
      glFinish();
      SteadyFrames(level, steadyFrames);
      std::printf("%d steady frames drawn\n", steadyFrames);
    } else {
      benchmark::RunSpecifiedBenchmarks();
    }
    gLevel = nullptr;
  } else {
    rc = 1;
  }
  level.renderer.reset();
  level.context.reset();
  level.run.reset();
  benchmark::Shutdown();
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(level.dir, ec);
  return rc;
}
