/*
 * Holds transfers in one queue until a test answers them by hand. Each fake transport adds its
 * transfers there marked with its own address, so cancelling removes only its own. Answering takes
 * the oldest and runs its callbacks before returning.
 */
#include "support/fake_transport.h"

#include <deque>
#include <stdexcept>

namespace mt::test {

struct FakeNetwork::State {
    struct Entry {
        const void* owner;
        TransferSpec spec;
    };
    std::deque<Entry> pending;
    std::vector<std::string> started;
};

namespace {

class FakeTransport : public Transport {
  public:
    explicit FakeTransport(std::shared_ptr<FakeNetwork::State> state) : state_(std::move(state)) {}
    ~FakeTransport() override { cancelAll(); }

    void start(TransferSpec spec) override {
        state_->started.push_back(spec.url);
        state_->pending.push_back({this, std::move(spec)});
    }
    void cancelAll() override {
        std::erase_if(state_->pending, [this](const auto& e) { return e.owner == this; });
    }

  private:
    std::shared_ptr<FakeNetwork::State> state_;
};

}  // namespace

FakeNetwork::FakeNetwork() : state_(std::make_shared<State>()) {
    // The factory and each transport share ownership of the state, so a transport that outlives
    // the FakeNetwork can still cancel in its destructor.
    setTransportFactory([s = state_] { return std::make_unique<FakeTransport>(s); });
}

FakeNetwork::~FakeNetwork() {
    setTransportFactory(nullptr);
}

size_t FakeNetwork::pendingCount() const {
    return state_->pending.size();
}

const TransferSpec& FakeNetwork::pending(size_t index) const {
    if (index >= state_->pending.size()) throw std::out_of_range("no such pending transfer");
    return state_->pending[index].spec;
}

const std::vector<std::string>& FakeNetwork::startedUrls() const {
    return state_->started;
}

void FakeNetwork::answer(long status, const std::string& body) {
    TransferResult result;
    result.status = status;
    result.complete = true;
    finish(result, body);
}

void FakeNetwork::finish(const TransferResult& result, const std::string& body) {
    if (state_->pending.empty()) throw std::logic_error("no pending transfer to answer");
    // Moved out and removed before callbacks run, so a callback may start or cancel transfers
    // without touching the one being finished.
    TransferSpec spec = std::move(state_->pending.front().spec);
    state_->pending.pop_front();
    TransferResult r = result;
    // When onData refuses the body, the result becomes incomplete, but onDone still runs.
    if (!body.empty() && spec.onData &&
        !spec.onData(body.data(), body.size(), static_cast<int64_t>(body.size())))
        r.complete = false;
    if (spec.onDone) spec.onDone(r);
}

}  // namespace mt::test
