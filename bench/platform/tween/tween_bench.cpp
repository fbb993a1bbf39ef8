// Cost of advancing tweens: one manager update per iteration; items processed = tweens.
#include "platform/tween/tween.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void quiet() {
  tween::setLogHandler([](tween::LogLevel, std::string_view) {});
}

// Endless float tweens, so every iteration updates all of them.
void BM_UpdateFloatTweens(benchmark::State& state) {
  quiet();
  const auto count = std::size_t(state.range(0));
  tween::Manager mgr;
  std::vector<float> values(count, 0.f);
  for (auto& v : values)
    mgr.to<float>([&v] { return v; }, [&v](const float& n) { v = n; }, 1.f, 0.6f)
        .setLoops(-1, tween::LoopType::Yoyo)
        .setEase(tween::Ease::InOutSine);
  for (auto _ : state) {
    mgr.update(1.f / 60.f, 1.f / 60.f);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(count));
}
BENCHMARK(BM_UpdateFloatTweens)->Arg(1000)->Arg(10000);

// Endless sequences of three tweens and a callback, like a widget's idle pulse.
void BM_UpdateSequences(benchmark::State& state) {
  quiet();
  const auto count = std::size_t(state.range(0));
  tween::Manager mgr;
  std::vector<float> values(count, 1.f);
  int calls = 0;
  for (auto& v : values) {
    auto get = [&v] { return v; };
    auto set = [&v](const float& n) { v = n; };
    auto s = mgr.sequence();
    s.appendInterval(0.07f)
        .append(mgr.to<float>(get, set, 0.95f, 0.3f))
        .appendInterval(0.1f)
        .append(mgr.to<float>(get, set, 1.f, 0.6f))
        .appendCallback([&calls] { ++calls; })
        .setLoops(-1);
  }
  for (auto _ : state) {
    mgr.update(1.f / 60.f, 1.f / 60.f);
    benchmark::DoNotOptimize(values.data());
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(count));
}
BENCHMARK(BM_UpdateSequences)->Arg(1000);

// Creating and finishing short tweens: the churn of one-shot UI animations.
void BM_CreateAndComplete(benchmark::State& state) {
  quiet();
  tween::Manager mgr;
  float v = 0.f;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) mgr.to<float>([&v] { return v; }, [&v](const float& n) { v = n; }, 1.f, 0.f);
    mgr.update(0.016f, 0.016f);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_CreateAndComplete);

}  // namespace
