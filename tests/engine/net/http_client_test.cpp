/*
 * Checks an HTTP client end to end, once over real loopback sockets against a small local server
 * and once against a fake transport that a test finishes by hand. In both, a request is built,
 * given a callback and sent, and its completion waits in the main-thread queue until the test runs
 * that queue. The client is a singleton that is created on demand and can be destroyed, so each
 * fixture ends by destroying it, then emptying the queue, then clearing the autorelease pool.
 * Limits such as timeouts are set on the client before a request is sent.
 */
#include "engine/net/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/net/http_response.h"
#include "support/fake_transport.h"
#include "support/http_server.h"

namespace mt {
namespace {

using test::HttpServer;
using test::pumpMainThreadUntil;

// Gives a test a reference-counted callback owner that it can release while the request is still
// in flight.
struct Owner : Ref {};

struct Outcome {
    // Starts at -1 because 0 already has a meaning here: it is the code reported when no usable
    // answer came.
    long code = -1;
    bool succeed = false;
    std::string body;
    std::string tag;
};

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.addRoute("/ok", 200, "hello");
        server.addRoute("/missing", 404, "no such page");
        server.addRoute("/broken", 500, "oops");
        // This body and the next differ by one byte, which pins the cap as inclusive: exactly the
        // cap passes, one byte more fails.
        server.addRoute("/exactly-cap", 200, std::string(HttpClient::kMaxBodyBytes, 'x'));
        server.addRoute("/over-cap", 200, std::string(HttpClient::kMaxBodyBytes + 1, 'x'));
        server.addRedirect("/to-file", "file:///etc/hostname");
        server.addRedirect("/to-ok", server.url("/ok"));
        server.addSilentRoute("/silent");
        server.addCutRoute("/cut", std::string(4000, 'c'));
        // Redirects to itself, so following it ends only when the client's own redirect limit
        // steps in.
        server.addRedirect("/loop", server.url("/loop"));
        server.addRedirect("/to-ftp", "ftp://127.0.0.1:9/list");
        server.addDripRoute("/drip", std::string(100, 'd'));
    }
    void TearDown() override {
        // The client goes first, so that no transfer can queue anything more. Running the queue
        // then drains what was left in it, before the pool lets go of the requests.
        HttpClient::destroyInstance();
        main_thread::runPending();
        AutoreleasePool::current().clear();  // the frame's end, which frees the requests
    }

    // Sends a GET and waits for its completion (or gives up after `limit`).
    std::optional<Outcome> get(const std::string& url,
                               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::optional<Outcome> out;
        HttpRequest* request = HttpRequest::create();
        request->setUrl(url);
        request->setTag("Get Response");
        // The null owner ties the callback to no object's lifetime. Everything is copied into the
        // outcome, so it can be read after the response is gone.
        request->setResponseCallback(nullptr, [&out](HttpClient*, HttpResponse* response) {
            const auto* data = response->getResponseData();
            out = Outcome{response->getResponseCode(), response->isSucceed(),
                          std::string(data->begin(), data->end()), response->getHttpRequest()->getTag()};
        });
        HttpClient::getInstance()->send(request);
        // The callback runs on this thread when the queue is pumped, so a plain blocking wait
        // would never see it. An empty result tells the caller that the limit passed first.
        pumpMainThreadUntil([&] { return out.has_value(); }, limit);
        return out;
    }

    HttpServer server;
};

// Separates two kinds of failure. A complete answer with an error status keeps its code and body,
// while a transfer that was refused or broken off reports code 0 and no body.
TEST_F(HttpClientTest, AnswersAndFaults) {
    struct Case {
        const char* what;
        std::string url;
        long code;
        bool succeed;
        size_t bodySize;
    };
    // A port that refuses: its server is gone.
    std::string refusedUrl = std::make_unique<HttpServer>()->url("/ok");
    // The sizes count the routes' texts: "hello" is 5 bytes, "no such page" 12 and "oops" 4. The
    // cut route sends part of its body, yet its expected size is 0, since partial data is not
    // handed over.
    const Case cases[] = {
        {"200 with a body", server.url("/ok"), 200, true, 5},
        {"404", server.url("/missing"), 404, false, 12},
        {"500", server.url("/broken"), 500, false, 4},
        {"body exactly at the cap", server.url("/exactly-cap"), 200, true, HttpClient::kMaxBodyBytes},
        {"body over the cap", server.url("/over-cap"), 0, false, 0},
        {"redirect followed", server.url("/to-ok"), 200, true, 5},
        {"redirect to a file: URL", server.url("/to-file"), 0, false, 0},
        {"file: URL", "file:///etc/hostname", 0, false, 0},
        {"connection cut half-way", server.url("/cut"), 0, false, 0},
        {"connection refused", refusedUrl, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = get(c.url);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->code, c.code);
        EXPECT_EQ(out->succeed, c.succeed);
        EXPECT_EQ(out->body.size(), c.bodySize);
        EXPECT_EQ(out->tag, "Get Response");
    }
    // One request shows that the server's redirect was really fetched, and that the refusal came
    // afterwards, at its target.
    EXPECT_EQ(server.requestCount("/to-file"), 1);
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
}

TEST_F(HttpClientTest, ARefusedRequestLogsOneLineSayingWhatAndWhy) {
    std::vector<std::string> lines;
    setLogEcho(false);
    setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    struct Case {
        const char* path;
        // Holds the part after "http request <url> ", which the comparison below puts in front.
        std::string line;  // empty: a failure, not a refusal, logs nothing
    };
    // The over-cap text spells out its limit as a number, so a change to the logged limit has to
    // be matched here.
    const Case cases[] = {
        {"/loop", "refused: redirect loop (more than 5 redirects, the last to " + server.url("/loop") + ")"},
        {"/to-ftp", "refused: redirect to ftp://127.0.0.1:9/list (only http and https are followed)"},
        {"/to-file", "refused: redirect to file:///etc/hostname (only http and https are followed)"},
        {"/over-cap", "refused: body larger than 1048576 bytes"},
        {"/cut", ""},
        {"/missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Drops the previous case's lines, so that the exact comparison below sees this request's
        // alone.
        lines.clear();
        auto out = get(server.url(c.path));
        ASSERT_TRUE(out.has_value());
        // The std::string makes this compare characters; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(out->code, c.path == std::string("/missing") ? 404 : 0);
        if (c.line.empty()) {
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            // Comparing whole vectors also fails on a second line, which a search for the text
            // would miss.
            EXPECT_EQ(lines, std::vector<std::string>{"http request " + server.url(c.path) + " " + c.line});
        }
    }
    // The sink refers to a local vector, so it has to be removed before that vector goes away.
    setLogSink({});
    setLogEcho(true);
}

TEST_F(HttpClientTest, AServerThatDripsEndsAtTheMinimumSpeedsWindow) {
    // A byte a second: the window, not the 10 s deadline, ends it.
    auto started = std::chrono::steady_clock::now();
    // Giving up after 8 s, short of the 10 s deadline, means that having a result at all already
    // rules the deadline out as the cause.
    auto out = get(server.url("/drip"), std::chrono::seconds(8));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->code, 0);
    // Two seconds of slack cover the start of the transfer and the hand-over to this thread.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(HttpClient::kSpeedWindowSeconds + 2));
}

TEST_F(HttpClientTest, AURLThatCanNeverBeFetchedFailsAtTheNextHandOverWithoutATransfer) {
    for (const char* url : {"", "/orchardwix_extra/universal/back_exit.xml", "ftp://example.org/x"}) {
        SCOPED_TRACE(url);
        // Stays empty until the callback runs, which keeps "not called yet" apart from a reported
        // code of 0.
        std::optional<long> code;
        HttpRequest* request = HttpRequest::create();
        request->setUrl(url);
        request->setResponseCallback(nullptr,
                                     [&code](HttpClient*, HttpResponse* r) { code = r->getResponseCode(); });
        HttpClient::getInstance()->send(request);
        // Even an immediate failure must not call back from inside send, so callers can finish
        // their own work first.
        EXPECT_FALSE(code.has_value());
        // Already queued for the main thread when send returns: the next frame hands it over.
        EXPECT_EQ(main_thread::runPending(), 1);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0);
        EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
    }
}

TEST_F(HttpClientTest, ServerThatNeverAnswersEndsAtTheOverallTimeout) {
    // Despite its name this limit covers the whole transfer, which is why it ends a request whose
    // server accepts the connection and then stays silent.
    HttpClient::getInstance()->setTimeoutForRead(1);
    auto started = std::chrono::steady_clock::now();
    auto out = get(server.url("/silent"), std::chrono::seconds(4));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->code, 0);
    EXPECT_FALSE(out->succeed);
    // The limit is 1 s and the wait gives up at 4 s, so 3 s allows for a slow machine and still
    // shows that the timeout worked.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

// A listening socket whose accept queue (one place) is taken: further connections hang in the
// handshake, as with a host that does not answer.
struct FullListener {
    FullListener() {
        // Zeroed, so the port is 0 and bind lets the system pick a free one; getsockname reads the
        // chosen port back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(listener, 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        // The system completes this handshake without an accept call. As nobody accepts, the
        // connection keeps the queue's one place for as long as the listener lives.
        connect(filler, reinterpret_cast<sockaddr*>(&address), size);
    }
    ~FullListener() {
        close(filler);
        close(listener);
    }
    // Member initialisers run before the constructor's body, so both sockets are open by the time
    // it binds and connects.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
};

TEST_F(HttpClientTest, ConnectTimeoutEndsARequestThatCannotConnect) {
    FullListener full;
    // Only the connect limit is lowered, so an end within 3 s is due to it and not to the limit on
    // the whole transfer.
    HttpClient::getInstance()->setTimeoutForConnect(1);
    auto started = std::chrono::steady_clock::now();
    auto out = get("http://127.0.0.1:" + std::to_string(full.port) + "/", std::chrono::seconds(4));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->code, 0);
    EXPECT_FALSE(out->succeed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(HttpClientTest, ShutdownAbortsAHangingTransferAtOnceAndALaterClientWorks) {
    bool ran = false;
    HttpRequest* request = HttpRequest::create();
    request->setUrl(server.url("/silent"));
    request->setResponseCallback(nullptr, [&](HttpClient*, HttpResponse*) { ran = true; });
    HttpClient::getInstance()->send(request);
    auto started = std::chrono::steady_clock::now();
    // Called with the transfer still open on a server that never replies, so waiting for it to
    // finish would break the 500 ms bound below.
    HttpClient::destroyInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    // Asks through the static function, because getInstance() would create a new client and count
    // that one's requests.
    EXPECT_EQ(HttpClient::pendingCountOfInstance(), 0u);
    // Gives a completion that was queued during the shutdown its chance to run, so the check on
    // `ran` means something.
    main_thread::runPending();
    EXPECT_FALSE(ran);

    // Sending again creates a fresh client, which must work after the first was torn down in
    // mid-transfer.
    auto out = get(server.url("/ok"));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->code, 200);
}

// What the client does with an answer, on the fake transport: no socket, no waiting.
class HttpClientAnswerTest : public ::testing::Test {
  protected:
    // Runs before the fixture's members are destroyed, so the client is gone while the fake
    // network still exists.
    void TearDown() override {
        HttpClient::destroyInstance();
        main_thread::runPending();
        AutoreleasePool::current().clear();
    }
    // Returns without waiting: the test decides when the transfer finishes and when the queue
    // runs. The callback writes through the reference, so `out` has to outlive the request.
    HttpRequest* send(const std::string& url, Ref* owner, std::optional<Outcome>& out) {
        HttpRequest* request = HttpRequest::create();
        request->setUrl(url);
        request->setTag("Get Response");
        request->setResponseCallback(owner, [&out](HttpClient*, HttpResponse* response) {
            const auto* data = response->getResponseData();
            out = Outcome{response->getResponseCode(), response->isSucceed(),
                          std::string(data->begin(), data->end()), response->getHttpRequest()->getTag()};
        });
        HttpClient::getInstance()->send(request);
        return request;
    }

    test::FakeNetwork network;
};

TEST_F(HttpClientAnswerTest, TransferCarriesTheLimitsSetBeforeSending) {
    HttpClient::getInstance()->setTimeoutForConnect(2);
    HttpClient::getInstance()->setTimeoutForRead(7);
    std::optional<Outcome> out;
    send("http://promo.invalid/list", nullptr, out);
    // The transfer is already at the transport when send returns, so its limits can be read with
    // no waiting.
    ASSERT_EQ(network.pendingCount(), 1u);
    EXPECT_EQ(network.pending().url, "http://promo.invalid/list");
    EXPECT_EQ(network.pending().connectTimeoutSeconds, 2);
    EXPECT_EQ(network.pending().totalTimeoutSeconds, 7);
    EXPECT_EQ(network.pending().maxBytes, static_cast<int64_t>(HttpClient::kMaxBodyBytes));
    EXPECT_EQ(network.pending().minBytesPerSecond, HttpClient::kMinBytesPerSecond);
    EXPECT_EQ(network.pending().speedWindowSeconds, HttpClient::kSpeedWindowSeconds);

    // A request's own cap applies below the client's, never above it.
    for (size_t cap : {size_t{100}, HttpClient::kMaxBodyBytes * 2}) {
        // With a cap of 100 the transfer gets 100; with twice the client's cap it gets the
        // client's.
        HttpRequest* request = HttpRequest::create();
        request->setUrl("http://promo.invalid/capped");
        request->setMaxResponseBytes(cap);
        HttpClient::getInstance()->send(request);
        // Nothing is finished in this test, so transfers pile up and the newest is the last.
        EXPECT_EQ(network.pending(network.pendingCount() - 1).maxBytes,
                  static_cast<int64_t>(std::min(cap, HttpClient::kMaxBodyBytes)));
    }
}

TEST_F(HttpClientAnswerTest, AnswerReachesTheHandlerOnlyOnTheMainThreadsTurn) {
    struct Case {
        const char* what;
        TransferResult result;
        std::string body;
        long code;
        bool succeed;
        std::string seen;
    };
    // Builds a transport result. An error text is set only for an incomplete transfer, so the
    // too-large case has to be recognised by its flag alone.
    auto result = [](long status, bool complete, bool tooLarge = false) {
        TransferResult r;
        r.status = status;
        r.complete = complete;
        r.tooLarge = tooLarge;
        if (!complete) r.error = "transfer closed";
        return r;
    };
    // In the last two cases the status is 200 and the code seen is still 0: a transfer that is
    // incomplete or too large overrides whatever status arrived.
    const Case cases[] = {
        {"whole 200", result(200, true), "hello", 200, true, "hello"},
        {"whole 404", result(404, true), "no such page", 404, false, "no such page"},
        {"cut short", result(200, false), "hel", 0, false, ""},
        {"over the cap", result(200, true, true), "", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Outcome> out;
        send("http://promo.invalid/x", nullptr, out);
        network.finish(c.result, c.body);
        EXPECT_FALSE(out.has_value()) << "handed over by the next frame, not by the worker";
        // A request counts as pending until its completion is handed over, not merely until the
        // network is done.
        EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 1u);
        main_thread::runPending();
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->code, c.code);
        EXPECT_EQ(out->succeed, c.succeed);
        EXPECT_EQ(out->body, c.seen);
        EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
    }
}

TEST_F(HttpClientAnswerTest, CompletionOfADestroyedOwnerIsDropped) {
    auto* owner = new Owner();
    std::optional<Outcome> out;
    send("http://promo.invalid/x", owner, out);
    // Gives up the test's only reference before the answer arrives. The dropped callback also
    // shows that a waiting request does not keep its owner alive.
    owner->release();
    network.answer(200, "hello");
    main_thread::runPending();
    EXPECT_FALSE(out.has_value());
    // The callback was skipped, but the request must still be taken off the count.
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
}

TEST_F(HttpClientAnswerTest, ShutdownDropsACompletionAlreadyQueuedAndCancelsTheRest) {
    std::optional<Outcome> quick, slow;
    send("http://promo.invalid/quick", nullptr, quick);
    send("http://promo.invalid/slow", nullptr, slow);
    network.answer(200, "hello");
    // Fixes the state the shutdown meets: one completion waiting in the queue and one transfer
    // still open.
    ASSERT_EQ(main_thread::pendingCount(), 1u);
    HttpClient::destroyInstance();
    EXPECT_EQ(network.pendingCount(), 0u) << "the transport was told to abort";
    main_thread::runPending();
    EXPECT_FALSE(quick.has_value());
    EXPECT_FALSE(slow.has_value());

    // The same transport serves the next client, so the abort must leave nothing behind that
    // blocks a new transfer.
    std::optional<Outcome> later;
    send("http://promo.invalid/later", nullptr, later);
    network.answer(200, "again");
    main_thread::runPending();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->body, "again");
}

TEST_F(HttpClientAnswerTest, TracesSendAndCompletion) {
    std::vector<std::string> events;
    setTraceSink([&](const char* ev, json_t* fields) {
        // Sorted keys and compact form give one fixed text for each event, whatever order the
        // fields were added in. json_dumps allocates the text, and the caller has to free it.
        char* text = json_dumps(fields, JSON_COMPACT | JSON_SORT_KEYS);
        events.push_back(std::string(ev) + " " + text);
        std::free(text);
    });
    std::optional<Outcome> out;
    send("http://promo.invalid/missing", nullptr, out);
    network.answer(404, "no such page");
    main_thread::runPending();
    // The sink refers to the local list, so it is removed before the list goes out of scope.
    setTraceSink(nullptr);
    const std::string url = "http://promo.invalid/missing";
    EXPECT_EQ(events, (std::vector<std::string>{"http {\"tag\":\"Get Response\",\"url\":\"" + url + "\"}",
                                                "http_done {\"status\":404,\"url\":\"" + url + "\"}"}));
}

}  // namespace
}  // namespace mt
