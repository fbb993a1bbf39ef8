// Entity-index lookups of the generated layer: through the generated lookup (which holds its
// typed index), through a search of the context's indices by name (the old way), and a plain
// hash map of the same keys for scale. 1,000 skins; each operation looks one up, the keys in
// a shuffled order (in filing order, neighbouring lookups would share cache lines and flatter
// every table).
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kSkins = 1000;

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kSkins; ++i) keys.push_back("skin-" + std::to_string(i));
  return keys;
}

// The keys in the order of the lookups: a fixed shuffle of the filing order.
std::vector<std::string> Shuffled(std::vector<std::string> keys) {
  std::mt19937 random(7);
  std::shuffle(keys.begin(), keys.end(), random);
  return keys;
}

void BM_GeneratedPrimaryLookup(benchmark::State& state) {
  Contexts contexts;
  const auto keys = Keys();
  for (const auto& k : keys) contexts.game().CreateEntity()->AddSkinId(k);
  const auto lookups = Shuffled(keys);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ContextsExtensions::GetEntityWithSkinId(contexts.game(), lookups[i]));
    i = (i + 1) % lookups.size();
  }
}
BENCHMARK(BM_GeneratedPrimaryLookup);

void BM_PrimaryLookupByName(benchmark::State& state) {
  Contexts contexts;
  const auto keys = Keys();
  for (const auto& k : keys) contexts.game().CreateEntity()->AddSkinId(k);
  const auto lookups = Shuffled(keys);
  std::size_t i = 0;
  for (auto _ : state) {
    auto& index = contexts.game().GetEntityIndex<ecs::PrimaryEntityIndex<GameEntity, std::string>>(Contexts::SkinId);
    benchmark::DoNotOptimize(index.GetEntity(lookups[i]));
    i = (i + 1) % lookups.size();
  }
}
BENCHMARK(BM_PrimaryLookupByName);

void BM_HashMapLookup(benchmark::State& state) {
  const auto keys = Keys();
  std::unordered_map<std::string, int> map;
  for (int k = 0; k < kSkins; ++k) map.emplace(keys[static_cast<std::size_t>(k)], k);
  const auto lookups = Shuffled(keys);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(lookups[i]));
    i = (i + 1) % lookups.size();
  }
}
BENCHMARK(BM_HashMapLookup);

}  // namespace
