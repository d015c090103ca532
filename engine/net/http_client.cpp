#include "engine/net/http_client.h"

#include <strings.h>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/net/http_response.h"
#include "engine/net/transport.h"

namespace mt {
namespace {

HttpClient* g_instance = nullptr;

bool isHttpUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Transport errors win; a complete 404 answer without error text reads "HTTP status 404".
std::string failureText(const TransferResult& result) {
    if (!result.error.empty()) return result.error;
    return "HTTP status " + std::to_string(result.status);
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!g_instance) g_instance = new HttpClient();
    return g_instance;
}

void HttpClient::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

size_t HttpClient::pendingCountOfInstance() {
    return g_instance ? g_instance->getPendingCount() : 0;
}

HttpClient::HttpClient() : transport_(createTransport()), alive_(std::make_shared<bool>(true)) {}

HttpClient::~HttpClient() {
    // Completions already posted see the flag and do nothing; the rest never arrive.
    *alive_ = false;
    transport_.reset();
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    uint64_t id = nextId_++;
    inflight_.emplace(id, RefPtr<HttpRequest>(request));

    json_t* fields = json_object();
    json_object_set_new(fields, "url", json_string(request->getUrl().c_str()));
    json_object_set_new(fields, "tag", json_string(request->getTag().c_str()));
    trace("http", fields);

    auto body = std::make_shared<std::vector<char>>();
    // A URL that can never be fetched (no server address) fails without a transfer, handed over
    // at the start of the next frame like any completion: the same frame every time, where a
    // worker's answer would come whenever its thread gets to run.
    if (!isHttpUrl(request->getUrl())) {
        TransferResult refused;
        refused.error = "only http and https URLs are fetched";
        main_thread::post([this, alive = alive_, id, body, refused] {
            if (*alive) complete(id, refused, std::move(*body));
        });
        return;
    }
    TransferSpec spec;
    spec.url = request->getUrl();
    spec.connectTimeoutSeconds = connectTimeout_;
    spec.totalTimeoutSeconds = totalTimeout_;
    spec.minBytesPerSecond = kMinBytesPerSecond;
    spec.speedWindowSeconds = kSpeedWindowSeconds;
    const size_t cap = request->getMaxResponseBytes();
    spec.maxBytes = static_cast<int64_t>(cap > 0 && cap < kMaxBodyBytes ? cap : kMaxBodyBytes);
    spec.onData = [body](const char* data, size_t size, int64_t) {
        body->insert(body->end(), data, data + size);
        return true;
    };
    spec.onDone = [this, alive = alive_, id, body](const TransferResult& result) {
        main_thread::post([this, alive, id, body, result] {
            if (*alive) complete(id, result, std::move(*body));
        });
    };
    transport_->start(std::move(spec));
}

void HttpClient::complete(uint64_t id, const TransferResult& result, std::vector<char> body) {
    auto it = inflight_.find(id);
    if (it == inflight_.end()) return;
    RefPtr<HttpRequest> request = it->second;
    inflight_.erase(it);
    // Logged whether or not anyone is still waiting for the answer: the refusal happened.
    if (!result.refusal.empty())
        log("http request %s refused: %s", request->getUrl().c_str(), result.refusal.c_str());

    if (request->isOwnerGone()) return;

    bool whole = result.complete && !result.tooLarge;
    long status = whole ? result.status : 0;
    RefPtr<HttpResponse> response(new HttpResponse(request.get()));
    response->release();  // the RefPtr holds the only reference
    response->setResponseCode(status);
    bool ok = whole && status >= 200 && status < 300;
    response->setSucceed(ok);
    if (whole) response->setResponseData(std::move(body));
    if (!ok) response->setErrorBuffer(failureText(result));

    json_t* fields = json_object();
    json_object_set_new(fields, "url", json_string(request->getUrl().c_str()));
    json_object_set_new(fields, "status", json_integer(status));
    trace("http_done", fields);
    // A copy: the handler may replace the request's callback or drop the last other reference.
    HttpResponseHandler handler = request->getResponseCallback();
    if (handler) handler(this, response.get());
}

}  // namespace mt
