// A scene's build step: 15 pictures (2 of them 960 x 640) asked of the texture cache. The main
// thread only reads each file's header; decoding runs on the cache's workers. Aim: the step
// costs the main thread under one frame (33 ms). The second figure is the time until every
// picture is decoded (what the first drawn frame would wait for at most).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/png_writer.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/file_utils.h"

namespace {

using namespace mt;

// Smooth shapes with some grain, so that the files compress and decode like drawn artwork.
PixelBuffer artwork(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    PixelBuffer p{w, h, {}};
    p.rgba.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t grain = rng() & 7;
            uint32_t r = ((x * 255 / w) + grain) & 255, g = ((y * 255 / h) + grain) & 255,
                     b = ((x + y) / 4 + seed * 30) & 255;
            p.rgba.push_back(r | g << 8 | b << 16 | 0xffu << 24);
        }
    return p;
}

struct Pictures {
    std::string dir;
    std::vector<std::string> names;
    Pictures() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mt-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        for (int i = 0; i < 15; ++i) {
            int w = i < 2 ? 960 : 120 + 20 * i, h = i < 2 ? 640 : 100 + 15 * i;
            names.push_back("picture" + std::to_string(i) + ".png");
            writePng(dir + "/" + names.back(), artwork(w, h, static_cast<unsigned>(i)), true);
        }
        FileUtils::getInstance()->setAssetRoot(dir);
    }
    ~Pictures() { std::filesystem::remove_all(dir); }
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

void clearCache() {
    TextureCache::instance().waitForPending();
    TextureCache::instance().removeAllTextures();
    AutoreleasePool::current().clear();
}

void BM_BuildStepMainThread(benchmark::State& state) {
    const auto& names = pictures().names;
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(TextureCache::instance().addImage(name));
        state.PauseTiming();
        clearCache();
        state.ResumeTiming();
    }
}

void BM_BuildStepUntilDecoded(benchmark::State& state) {
    const auto& names = pictures().names;
    for (auto _ : state) {
        for (const std::string& name : names) TextureCache::instance().addImage(name);
        TextureCache::instance().waitForPending();
        state.PauseTiming();
        clearCache();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_BuildStepMainThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildStepUntilDecoded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
