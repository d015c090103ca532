// A network backend without sockets, for the tests of what the engine and the game do with an
// answer rather than how it travels. While a FakeNetwork lives, every transport created (by an
// HttpClient or a Downloader) is a fake one whose transfers wait until the test answers them.
// An answer is delivered on the calling thread, as the worker would deliver it: body pieces
// through onData, then onDone; the owner's hand-over to the main thread is the real one.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/net/transport.h"

namespace mt::test {

class FakeNetwork {
  public:
    // Installs the fake backend; the destructor restores the real one.
    FakeNetwork();
    ~FakeNetwork();
    FakeNetwork(const FakeNetwork&) = delete;
    FakeNetwork& operator=(const FakeNetwork&) = delete;

    // Transfers started and neither answered nor cancelled, oldest first.
    size_t pendingCount() const;
    const TransferSpec& pending(size_t index = 0) const;
    // Every URL started so far, cancelled ones included.
    const std::vector<std::string>& startedUrls() const;

    // Answers the oldest pending transfer with a whole response.
    void answer(long status, const std::string& body);
    // Ends the oldest pending transfer as the backend reports it (`body` first goes to onData,
    // stopping where onData refuses it).
    void finish(const TransferResult& result, const std::string& body = "");

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace mt::test
