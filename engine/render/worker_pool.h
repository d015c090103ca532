// A fixed set of worker threads running queued jobs in order of submission (picture decoding,
// capture encoding), or one job over many items at once (the software renderer's bands). Jobs must not touch
// Ref objects or anything else main-thread only; they hand results back through main_thread::post or a
// Texture2D::Pending. The destructor finishes every queued job, then joins the threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mt {

class WorkerPool {
  public:
    // `atThreadExit` runs on each worker as it ends (to free per-thread state of libraries).
    explicit WorkerPool(int threads, std::function<void()> atThreadExit = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);
    // Blocks until every job submitted so far has finished.
    void waitIdle();
    // Runs job(i) for every i in [0, count) on the pool's threads and the calling thread, and
    // returns once every item has run. Items are handed out one at a time to whichever thread
    // is free; a worker that starts late (behind other jobs) finds nothing left and returns at
    // once, so a run never waits for a busy worker. `job` must be safe to run on several threads
    // at once for different items.
    void parallelFor(int count, const std::function<void(int)>& job);
    int threadCount() const { return static_cast<int>(threads_.size()); }

  private:
    struct Batch;
    static void runItems(Batch& batch);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::function<void()> atThreadExit_;
    std::vector<std::thread> threads_;
};

}  // namespace mt
