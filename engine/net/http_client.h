// The game's HTTP client: GET requests done on a network worker, completions on the main thread.
//
// Every request ends by itself: a connect timeout (default 4 s) and an overall limit (default
// 10 s) bound it, so a server that accepts and never answers cannot keep it open. Only http and
// https are allowed, also as redirect targets (redirects are followed); a request for anything
// else fails without a transfer, its completion handed over in the next frame. A body over 1 MiB is a
// failure. Each completion is posted to the main thread and handed to the request's handler
// only if its owner is still alive and the client has not been shut down since the request was
// sent. Trace events: "http" {url, tag} when sent, "http_done" {url, status} when a completion
// is handed to the game.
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
    int totalTimeout_ = 10;
    uint64_t nextId_ = 1;
    // Requests sent and not yet completed, retained until then.
    std::unordered_map<uint64_t, RefPtr<HttpRequest>> inflight_;
};

}  // namespace mt
