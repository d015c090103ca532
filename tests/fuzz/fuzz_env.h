// What the fuzz harnesses share: a quiet engine set up once per process (the built asset pack,
// a temporary writable folder, a 960x640 view, a running empty scene, null audio), frames of the
// director on demand, and an in-process transport that answers requests from the fuzz input.
//
// Each harness is one source file defining LLVMFuzzerTestOneInput (and, where it needs one,
// LLVMFuzzerInitialize). The same file links either with libFuzzer (MT_BUILD_FUZZERS) or with
// replay_main.cpp, which runs it over kept inputs as an ordinary test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/net/transport.h"

namespace fuzz {

// Once per process; later calls do nothing.
void setUpEngine();
// `count` director frames (actions, scheduled updates, tasks posted to the main thread, the
// autorelease pool).
void frames(int count);
// The writable folder (ends in '/').
const std::string& writable();
// Writes `size` bytes to writable() + name; returns the full path.
std::string writeFile(const std::string& name, const uint8_t* data, size_t size);
// Removes everything in the writable folder (each input starts from an empty one).
void clearWritable();

// Transfers are kept until the harness answers them, one at a time, on the main thread (the
// clients only ask that callbacks come from somewhere other than inside start()).
class FakeTransport : public mt::Transport {
  public:
    struct Shared {
        std::mutex mutex;
        // Transfers started and not yet answered, with the transport each belongs to.
        std::deque<std::pair<const FakeTransport*, mt::TransferSpec>> pending;
        // The oldest transfer still pending, if any (taken off the queue).
        bool take(mt::TransferSpec& spec);
    };
    explicit FakeTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~FakeTransport() override { cancelAll(); }
    void start(mt::TransferSpec spec) override;
    void cancelAll() override;

  private:
    std::shared_ptr<Shared> shared_;
};

// Installs FakeTransport for every client made afterwards; all of them share one queue.
std::shared_ptr<FakeTransport::Shared> installFakeTransport();

}  // namespace fuzz
