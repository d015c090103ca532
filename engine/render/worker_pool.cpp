#include "engine/render/worker_pool.h"

#include <algorithm>
#include <atomic>

namespace mt {

WorkerPool::WorkerPool(int threads, std::function<void()> atThreadExit)
    : atThreadExit_(std::move(atThreadExit)) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] {
            run();
            if (atThreadExit_) atThreadExit_();
        });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
}

// One parallelFor: the next item to hand out, and the count of items finished (under the mutex:
// the caller sleeps until it reaches `count`). Shared with the workers it was handed to, so one
// that starts after the caller has returned finds it still alive and empty.
struct WorkerPool::Batch {
    const std::function<void(int)>* job;
    int count;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
};

void WorkerPool::runItems(Batch& batch) {
    for (;;) {
        const int i = batch.next.fetch_add(1);
        // Past the end: every item is taken, and `job` may already be gone.
        if (i >= batch.count) return;
        (*batch.job)(i);
        std::lock_guard<std::mutex> lock(batch.mutex);
        if (++batch.done == batch.count) batch.finished.notify_one();
    }
}

void WorkerPool::parallelFor(int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    auto batch = std::make_shared<Batch>();
    batch->job = &job;
    batch->count = count;
    const int helpers = std::min(count - 1, threadCount());
    for (int i = 0; i < helpers; ++i) submit([batch] { runItems(*batch); });
    runItems(*batch);
    std::unique_lock<std::mutex> lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == count; });
}

void WorkerPool::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to finish
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted before the lock is released, so waitIdle does not take an empty queue for idle
        // while this job still runs.
        ++busy_;
        lock.unlock();
        job();
        lock.lock();
        --busy_;
        if (jobs_.empty() && busy_ == 0) idle_.notify_all();
    }
}

}  // namespace mt
