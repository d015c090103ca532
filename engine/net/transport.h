// The network backend the HTTP client and the downloader share: runs transfers on its own
// worker thread and reports back on that thread. Each HttpClient and Downloader owns one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mt {

struct TransferResult {
    long status = 0;        // HTTP status, 0 without a response
    bool complete = false;  // the whole body arrived and the transport reported no error
    bool tooLarge = false;  // stopped because the body went over maxBytes
    int transportCode = 0;  // the backend's own error code (0 = none)
    std::string error;      // why it failed, empty on success
    // Set when the transfer was refused rather than failed: what was refused and why (a redirect
    // loop, a redirect to a scheme other than http or https, a body over maxBytes). Empty for
    // timeouts, cut connections, unreachable servers and successes.
    std::string refusal;
};

struct TransferSpec {
    std::string url;
    long connectTimeoutSeconds = 4;
    long totalTimeoutSeconds = 0;  // overall deadline from the start, connection included; 0 = none
    // Minimum speed: a transfer slower than minBytesPerSecond on average over speedWindowSeconds
    // (waiting for the answer included, connecting not) is ended. 0 = no minimum.
    long minBytesPerSecond = 0;
    long speedWindowSeconds = 0;
    int64_t maxBytes = 0;  // 0 = no cap
    // Worker thread, for each piece of the body; `expected` is the announced length or -1.
    // Return false to abort the transfer (reported as incomplete).
    std::function<bool(const char* data, size_t size, int64_t expected)> onData;
    // Worker thread, once, unless the transfer was cancelled.
    std::function<void(const TransferResult& result)> onDone;
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Only http and https URLs are fetched (also on redirects); anything else ends at once with
    // an error through onDone, called on the caller's thread before start returns.
    virtual void start(TransferSpec spec) = 0;
    // Aborts every transfer; when it returns, no callback of theirs runs any more.
    virtual void cancelAll() = 0;
};

// The one place the network backend is chosen: the factory set below, else libcurl.
std::unique_ptr<Transport> createTransport();

// Puts an in-process transport in place of the network for every HttpClient and Downloader made
// afterwards (tests and fuzzers answer requests themselves); an empty factory gives the network
// back. Main thread only.
using TransportFactory = std::function<std::unique_ptr<Transport>()>;
void setTransportFactory(TransportFactory factory);

}  // namespace mt
