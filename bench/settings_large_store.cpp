// The main thread's cost of one setting change when the store is large: a store holding a 1 MB
// list body (a million bytes, as a promotion server may send; a file a start still reads, under
// Settings::kMaxFileBytes), then frames that each change one small setting and end (the frame end
// hands the change to the writer thread). Each iteration is one such frame; its figure is the main
// thread's own CPU time (wall time would add the time the writer thread, running meanwhile, takes
// the main thread's core from it). For comparison, the same frames with an empty store: the two
// figures should be alike. The last flush is outside the timed part, and the last value set is
// checked on disk at the end.
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "engine/core/main_thread.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "settings_folder.h"

namespace {

double threadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// A list body of about `bytes` bytes: lines of '|'-separated fields, as the promotion list has.
std::string listBody(size_t bytes) {
    std::string body;
    body.reserve(bytes + 128);
    for (int row = 0; body.size() < bytes; ++row)
        body += "com.example.app" + std::to_string(row) + "|Some App " + std::to_string(row) +
                "|http://127.0.0.1/pictures/" + std::to_string(row) + ".png\n";
    body.resize(bytes);
    return body;
}

void changeFrames(benchmark::State& state, size_t storeBytes) {
    BenchFolder folder;
    mt::Settings* s = mt::Settings::getInstance();
    if (storeBytes > 0) s->setStringForKey("rulesMetaResponce", listBody(storeBytes));
    s->flush();
    int n = 0;
    for (auto _ : state) {
        const double cpu = threadCpuNs();
        s->setIntegerForKey("totalCoins", ++n);
        mt::main_thread::runFrameEndHooks();
        state.SetIterationTime((threadCpuNs() - cpu) / 1e9);
    }
    if (!s->flush()) state.SkipWithError("the store could not be written");
    mt::Settings::destroyInstance();
    if (mt::Settings::getInstance()->getIntegerForKey("totalCoins") != n)
        state.SkipWithError("the last change is not on disk after flush()");
}

void BM_ChangeWith1MBStore(benchmark::State& state) {
    changeFrames(state, 1000 * 1000);
}
void BM_ChangeWithEmptyStore(benchmark::State& state) {
    changeFrames(state, 0);
}

BENCHMARK(BM_ChangeWith1MBStore)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_ChangeWithEmptyStore)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
