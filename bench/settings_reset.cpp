// The policy screen's reset at every start writes its whole table of settings in a row, in one
// frame. Measures that burst plus the frame end that makes it durable, and counts the fsyncs it
// costs; for comparison, the same burst with a flush after every write.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "engine/core/main_thread.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"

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

// On the disk the game's files are on (not a memory file system), so that fsync costs what it costs.
struct BenchFolder {
    BenchFolder() {
        char pattern[] = "./bench-settings-XXXXXX";
        path = std::filesystem::absolute(mkdtemp(pattern));
        mt::FileUtils::getInstance()->setWritablePath(path.string());
    }
    ~BenchFolder() {
        mt::Settings::destroyInstance();
        std::filesystem::remove_all(path);
    }
    std::filesystem::path path;
};

void run(benchmark::State& state, bool flushEach) {
    BenchFolder folder;
    mt::Settings* s = mt::Settings::getInstance();
    policyReset(s, false);
    s->flush();
    long fsyncsBefore = g_fsyncs;
    for (auto _ : state) {
        policyReset(s, flushEach);
        mt::main_thread::runFrameEndHooks();  // the frame ends: the store reaches the disk
    }
    state.counters["fsyncs_per_reset"] =
        benchmark::Counter(static_cast<double>(g_fsyncs - fsyncsBefore) / static_cast<double>(state.iterations()));
}

void BM_PolicyResetOneFrame(benchmark::State& state) { run(state, false); }
void BM_PolicyResetFlushEachWrite(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_PolicyResetOneFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PolicyResetFlushEachWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
