/*
 * Keeps one mutex-guarded queue that any thread can fill and runPending empties in batches. Calls
 * through runOnEngineThread are also counted while they wait, and are refused once the counters
 * reach their bounds; tasks given to post are not counted. The frame-end hooks are a separate
 * list, used without the lock.
 */
#include "engine/core/main_thread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace mt::main_thread {
namespace {
std::mutex g_mutex;
std::deque<std::function<void()>> g_tasks;
std::vector<std::function<void()>> g_frameEndHooks;

// The default id matches no running thread, so until the first claim every call is queued.
std::atomic<std::thread::id> g_engineThread{std::thread::id()};
// The calls from Java queued and not yet run (guarded by g_mutex).
size_t g_foreignCalls = 0;
size_t g_foreignBytes = 0;
bool g_refusalLogged = false;
std::atomic<void (*)()> g_wake{nullptr};
}  // namespace

void claimEngineThread() {
    g_engineThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool isEngineThread() {
    return g_engineThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool runOnEngineThread(std::function<void()> task, size_t bytes) {
    if (isEngineThread()) {
        task();
        return true;
    }
    std::unique_lock<std::mutex> lock(g_mutex);
    // Subtracting from the bound avoids overflow for a huge bytes, and cannot wrap because held
    // bytes never exceed it. With 1048000 held, 576 more fit and 577 are refused.
    if (g_foreignCalls >= kMaxForeignCalls || bytes > kMaxForeignBytes - g_foreignBytes) {
        if (!g_refusalLogged) {
            g_refusalLogged = true;
            const size_t calls = g_foreignCalls, held = g_foreignBytes;
            g_tasks.push_back([calls, held, bytes] {
                log("calls from Java come faster than the engine takes them: %zu waiting with %zu bytes, "
                    "one of %zu bytes refused (at most %zu calls and %zu bytes wait); further refusals are "
                    "not logged",
                    calls, held, bytes, kMaxForeignCalls, kMaxForeignBytes);
            });
        }
        return false;
    }
    ++g_foreignCalls;
    g_foreignBytes += bytes;
    g_tasks.push_back([task = std::move(task), bytes] {
        {
            // The share is given back before the task runs, and the lock is dropped first so that
            // the task can queue more work without deadlock.
            std::lock_guard<std::mutex> relock(g_mutex);
            --g_foreignCalls;
            g_foreignBytes -= bytes;
        }
        task();
    });
    lock.unlock();
    // A front end asleep in the background wakes for it, as for any posted task.
    if (void (*wake)() = g_wake.load()) wake();
    return true;
}

void post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_tasks.push_back(std::move(task));
    }
    if (void (*wake)() = g_wake.load()) wake();
}

void setWakeHook(void (*wake)()) {
    g_wake.store(wake);
}

int runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Swapping leaves an empty queue for tasks posted meanwhile and lets the batch run
        // unlocked.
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

void addFrameEndHook(std::function<void()> hook) {
    g_frameEndHooks.push_back(std::move(hook));
}

void runFrameEndHooks() {
    for (auto& hook : g_frameEndHooks) hook();
}

}  // namespace mt::main_thread
