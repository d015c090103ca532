// The asset check the runner makes at every start (headers only) on the placeholder pack, and the
// full check of `meadowtale --check-assets` (every sound opened with SDL_mixer) for comparison.
#include "host/asset_check.h"

#include <benchmark/benchmark.h>

namespace {

void startUpCheck(benchmark::State& state) {
    for (auto _ : state) {
        host::AssetReport report = host::checkAssets(MT_TEST_ASSETS, host::AssetCheckDepth::Headers);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(startUpCheck)->Unit(benchmark::kMillisecond);

void fullCheck(benchmark::State& state) {
    for (auto _ : state) {
        host::AssetReport report = host::checkAssets(MT_TEST_ASSETS, host::AssetCheckDepth::Full);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(fullCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
