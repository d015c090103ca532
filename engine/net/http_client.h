// The game's HTTP client: GET requests done on a network worker, completions on the main thread.
//
// Every request ends by itself: a connect timeout (default 4 s), an overall deadline (default
// 10 s, connection included) and a minimum speed (kMinBytesPerSecond on average over
// kSpeedWindowSeconds, waiting for the answer included) bound it, so a server that accepts and
// never answers, or answers a byte at a time, cannot keep it open. Only http and https are
// allowed, also as redirect targets (at most 5 redirects are followed); a request for anything
// else fails without a transfer, its completion handed over in the next frame. A body over
// 1 MiB, or over the request's own cap, is a failure. A request refused rather than failed (a
// redirect loop, a redirect to another scheme, a body over its cap) logs one line saying what
// was refused and why: "http request <url> refused: <why>". Each completion is posted to the
// main thread and handed to the request's handler only if its owner is still alive and the
// client has not been shut down since the request was sent. Trace events: "http" {url, tag}
// when sent, "http_done" {url, status} when a completion is handed to the game.
//
// `destroyInstance()` shuts the client down: transfers are aborted at once and no handler of a
// pending request runs afterwards. A later getInstance() makes a fresh client.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/net/http_request.h"

namespace mt {

class Transport;
struct TransferResult;

class HttpClient {
  public:
    static constexpr size_t kMaxBodyBytes = 1 << 20;
    // The overall deadline of a request unless the game sets another (setTimeoutForRead).
    static constexpr int kDefaultTotalTimeoutSeconds = 10;
    // The minimum speed. The game's requests are lists of a few hundred bytes that arrive in one
    // piece, so in practice the window bounds the wait for the answer once connected: 2 s is
    // ample for a phone's link, and a list that fails is asked for again at the next scene. A
    // server dripping a byte a second is cut after 2 s instead of holding on to the deadline.
    static constexpr long kMinBytesPerSecond = 1024;
    static constexpr long kSpeedWindowSeconds = 2;

    static HttpClient* getInstance();
    static void destroyInstance();

    // Retains the request until its completion is handed over or dropped.
    void send(HttpRequest* request);
    void setTimeoutForConnect(int seconds) { connectTimeout_ = seconds; }
    int getTimeoutForConnect() const { return connectTimeout_; }
    // Overall limit of one request, connection included.
    void setTimeoutForRead(int seconds) { totalTimeout_ = seconds; }
    int getTimeoutForRead() const { return totalTimeout_; }

    // Requests sent whose completion has not yet been handed over (the host keeps its virtual
    // clock at real speed while this is non-zero).
    size_t getPendingCount() const { return inflight_.size(); }
    // Same, 0 without an instance (does not create one).
    static size_t pendingCountOfInstance();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

  private:
    HttpClient();
    ~HttpClient();
    void complete(uint64_t id, const TransferResult& result, std::vector<char> body);

    std::unique_ptr<Transport> transport_;
    // Shared with posted completions: false once this client is shut down.
    std::shared_ptr<bool> alive_;
    int connectTimeout_ = 4;
    int totalTimeout_ = kDefaultTotalTimeoutSeconds;
    uint64_t nextId_ = 1;
    // Requests sent and not yet completed, retained until then.
    std::unordered_map<uint64_t, RefPtr<HttpRequest>> inflight_;
};

}  // namespace mt
