#include "engine/core/main_thread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace mt::main_thread {
namespace {
std::mutex g_mutex;
std::deque<std::function<void()>> g_tasks;
std::vector<std::function<void()>> g_frameEndHooks;
std::atomic<void (*)()> g_wake{nullptr};
}  // namespace

void post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_tasks.push_back(std::move(task));
    }
    if (void (*wake)() = g_wake.load()) wake();
}

void setWakeHook(void (*wake)()) { g_wake.store(wake); }

int runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        batch.swap(g_tasks);
    }
    for (auto& task : batch) task();
    return static_cast<int>(batch.size());
}

size_t pendingCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_tasks.size();
}

}  // namespace mt::main_thread

namespace mt::main_thread {

void addFrameEndHook(std::function<void()> hook) { g_frameEndHooks.push_back(std::move(hook)); }

void runFrameEndHooks() {
    for (auto& hook : g_frameEndHooks) hook();
}

}  // namespace mt::main_thread
