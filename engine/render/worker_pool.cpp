/*
 * Workers share one queue under mutex_: submit wakes one, each takes the front job and runs it
 * unlocked, and the worker that leaves nothing queued or running wakes waitIdle. Destruction sets
 * stopping_, but the workers drain the queue before they exit.
 */
#include "engine/render/worker_pool.h"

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
