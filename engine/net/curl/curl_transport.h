// The libcurl network backend: one worker thread drives every transfer of its owner through a
// curl multi handle, so aborting is immediate (the worker is woken, not waited out).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/net/transport.h"

namespace mt {

class CurlTransport : public Transport {
  public:
    CurlTransport();
    ~CurlTransport() override;

    void start(TransferSpec spec) override;
    void cancelAll() override;

    // The worker's state of one transfer.
    struct Job;

  private:
    void run();

    void* multi_ = nullptr;  // CURLM*
    std::mutex mutex_;
    std::condition_variable cancelled_;
    std::deque<TransferSpec> incoming_;
    bool stop_ = false;
    bool cancelRequested_ = false;
    unsigned cancelRounds_ = 0;
    std::thread worker_;
};

}  // namespace mt
