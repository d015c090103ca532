// The policy screen's reset at every start writes its whole table of settings in a row, in one
// frame. Measures the main thread's share of that burst plus the frame end that sends it to the
// disk, the worst such frame, and the fsyncs it costs (the final flush included); for comparison,
// the same burst with a flush after every write, and frames that each change a setting or two.
// The worst frame is taken twice: on the wall clock, and in the main thread's own CPU time, which
// leaves out the time the thread was not running (on a busy machine the scheduler hands its core
// to others for whole time slices of a few ms); and the wall-clock worst is also taken of frames
// that do no settings work at all, in the same run, which shows those slices alone.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/core/main_thread.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "settings_folder.h"

namespace {

std::atomic<long> g_fsyncs{0};

}  // namespace

// Counts every fsync the engine makes in this program, then does the real one.
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    ++g_fsyncs;
    return real(fd);
}

namespace {

// The calling thread's CPU time, ms.
double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void policyReset(mt::Settings* s, bool flushEach) {
    auto after = [&] {
        if (flushEach) s->flush();
    };
    s->setBoolForKey("scaleY", false), after();
    s->setIntegerForKey("adData", 0), after();
    s->setIntegerForKey("totalCoins", 20), after();
    s->setIntegerForKey("currentLevel", 0), after();
    s->setBoolForKey("soundState", true), after();
    s->setBoolForKey("effectState", true), after();
    s->setBoolForKey("touchState", true), after();
    s->setBoolForKey("bannerAllowed", false), after();
    for (int i = 0; i < 10; ++i) s->setBoolForKey("scene_" + std::to_string(i), i == 0), after();
    s->setIntegerForKey("useCase", 2), after();
    s->setIntegerForKey("load", 5), after();
    s->setIntegerForKey("show", 1), after();
}

void run(benchmark::State& state, bool flushEach) {
    BenchFolder folder;
    mt::Settings* s = mt::Settings::getInstance();
    policyReset(s, false);
    s->flush();
    long fsyncsBefore = g_fsyncs;
    double worst = 0, worstCpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        policyReset(s, flushEach);
        mt::main_thread::runFrameEndHooks();  // the frame ends: the store is on its way to the disk
        worstCpu = std::max(worstCpu, threadCpuMs() - cpu);
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    s->flush();
    state.counters["fsyncs_per_frame"] = benchmark::Counter(static_cast<double>(g_fsyncs - fsyncsBefore) /
                                                            static_cast<double>(state.iterations()));
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_frame_cpu_ms"] = worstCpu;
}

void BM_PolicyResetOneFrame(benchmark::State& state) {
    run(state, false);
}

// Frames that each change a setting or two, as the scenes do: the main thread's share of each
// frame's settings work (the writes and the frame end), and the worst frame of the run.
void BM_SettingsWorstFrame(benchmark::State& state) {
    BenchFolder folder;
    mt::Settings* s = mt::Settings::getInstance();
    double worst = 0, worstCpu = 0;
    int n = 0;
    long fsyncsBefore = g_fsyncs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        s->setIntegerForKey("totalCoins", ++n);
        s->setBoolForKey("scene_" + std::to_string(n % 10), true);
        mt::main_thread::runFrameEndHooks();
        worstCpu = std::max(worstCpu, threadCpuMs() - cpu);
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    s->flush();
    state.counters["fsyncs_per_frame"] = benchmark::Counter(static_cast<double>(g_fsyncs - fsyncsBefore) /
                                                            static_cast<double>(state.iterations()));
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_frame_cpu_ms"] = worstCpu;
}
void BM_PolicyResetFlushEachWrite(benchmark::State& state) {
    run(state, true);
}

// The anchor: frames as short as the reset's that touch no setting.
void BM_NoSettingsWorstFrame(benchmark::State& state) {
    double worst = 0;
    volatile unsigned sink = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (unsigned i = 0; i < 2000; ++i) sink = sink + i;
        worst = std::max(
            worst,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_frame_ms"] = worst;
}

BENCHMARK(BM_PolicyResetOneFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SettingsWorstFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_NoSettingsWorstFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PolicyResetFlushEachWrite)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
