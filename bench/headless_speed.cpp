// How fast the headless runner plays the real game: game seconds per wall-clock second for a
// script that plays the start-up to the main menu, then goes back and forth between the main
// menu and the letter scene for five minutes of game time, with no shots; and the peak memory
// of the run. Arg 0: no promotion server; arg 1: the bundled sample server (its answers pace
// the clock to real time while they are outstanding).
//   build/bench/bench_headless_speed
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "engine/director/director.h"
#include "host/headless_screen.h"
#include "host/runner.h"
#include "host/script.h"

namespace {

constexpr double kGameSeconds = 300.0;

// Start-up, close the more-games advertisement, then: play, wait out the loading panel, back
// to the menu (the letter scene is squeezed below the banner: its back button sits lower),
// close the advertisement again.
std::string backAndForth() {
    std::string script = "wait 8\ntap 780 530\nwait 1\n";
    for (double t = 9; t < kGameSeconds; t += 7.1) script += "tap 452 272\nwait 4.5\ntap 80 413\nwait 1.5\ntap 780 530\nwait 1\n";
    return script;
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_HeadlessSpeed(benchmark::State& state) {
    std::string error;
    const std::optional<host::Script> script = host::parseScript(backAndForth(), error);
    if (!script) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        host::Options options;
        options.headless = true;
        options.assetsDir = MT_TEST_ASSETS;
        options.promo = state.range(0) ? "embedded" : "off";
        host::HeadlessScreen screen(options.screenWidth, options.screenHeight);
        host::Runner runner(options, screen);
        if (!runner.setUp(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        runner.launch(std::make_unique<GameApp>());
        runner.run(&*script);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double game = mt::Director::getInstance()->getTotalTime();
        state.counters["game_seconds"] = game;
        state.counters["game_s_per_wall_s"] = game / wall;
        state.counters["main_thread_cpu_s"] = threadCpuSeconds() - cpuStart;
        state.counters["scenes_entered"] = static_cast<double>(runner.summary().scenesEntered.size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HeadlessSpeed)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
