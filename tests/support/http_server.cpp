/*
 * Runs an httplib server on its own thread and answers from the handlers a test registers. Each
 * handler first counts its request, then replies from its own copies of the arguments, so the
 * caller's strings may go away after registration. Handlers run outside the test's thread, so the
 * counts and the stop flag share one mutex. Handlers that hold back an answer wait on a condition
 * variable until the destructor sets that flag.
 */
#include "support/http_server.h"

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/main_thread.h"

namespace mt::test {

struct HttpServer::Impl {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::map<std::string, int> counts;

    // Takes the mutex itself, and std::mutex is not recursive, so handlers must call this before
    // they lock it for waiting.
    void count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        ++counts[path];
    }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
    // Binding happens here, before the thread starts, so the port is already known when the
    // constructor returns and url() can use it.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // The socket already listens (connections queue); wait only so that stop() cannot come
    // before the accept loop has begun.
    while (!impl_->server.is_running()) std::this_thread::yield();
}

HttpServer::~HttpServer() {
    {
        // The flag changes under the mutex, so a handler between testing it and falling asleep
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    // Waking the handlers comes before the join: one still waiting would keep the server from
    // winding down, and join() would not return.
    impl_->released.notify_all();
    impl_->server.stop();
    impl_->thread.join();
}

int HttpServer::port() const {
    return impl_->port;
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

void HttpServer::addRoute(const std::string& path, int status, const std::string& body,
                          const std::string& contentType) {
    impl_->server.Get(
        path, [this, path, status, body, contentType](const httplib::Request&, httplib::Response& res) {
            impl_->count(path);
            res.status = status;
            res.set_content(body, contentType.c_str());
        });
}

void HttpServer::addSilentRoute(const std::string& path) {
    impl_->server.Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
        impl_->count(path);
        std::unique_lock<std::mutex> lock(impl_->mutex);
        // The wait releases the mutex while it sleeps, so other requests are still counted. A
        // request that arrives after the flag is set passes straight through.
        impl_->released.wait(lock, [this] { return impl_->stopping; });
        res.status = 503;
    });
}

void HttpServer::addCutRoute(const std::string& path, const std::string& body) {
    impl_->server.Get(path, [this, path, body](const httplib::Request&, httplib::Response& res) {
        impl_->count(path);
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // httplib calls again with the offset moved on by what was
                                     // written: for 10 bytes, the first call sends 5 and the
                                     // second, at offset 5, gives up.
                                     if (offset > 0) return false;  // drop the connection
                                     sink.write(body.data(), body.size() / 2);
                                     return true;
                                 });
    });
}

void HttpServer::addDripRoute(const std::string& path, const std::string& body) {
    impl_->server.Get(path, [this, path, body](const httplib::Request&, httplib::Response& res) {
        impl_->count(path);
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         // The server's pace, not the test's: woken early when it stops.
                                         std::unique_lock<std::mutex> lock(impl_->mutex);
                                         // True means the server is stopping; a timeout gives
                                         // false and falls through to the next byte. The first
                                         // byte needs no wait, so 3 bytes take about two seconds.
                                         if (impl_->released.wait_for(lock, std::chrono::seconds(1),
                                                                      [this] { return impl_->stopping; }))
                                             return false;
                                     }
                                     return sink.write(body.data() + offset, 1);
                                 });
    });
}

void HttpServer::addRedirect(const std::string& path, const std::string& location, int status) {
    impl_->server.Get(path, [this, path, location, status](const httplib::Request&, httplib::Response& res) {
        impl_->count(path);
        res.status = status;
        res.set_header("Location", location);
    });
}

int HttpServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Uses find, not operator[], so asking about a path without requests gives 0 and adds no
    // entry.
    auto it = impl_->counts.find(path);
    return it == impl_->counts.end() ? 0 : it->second;
}

// Tests `done` before the clock, so a condition that already holds succeeds even with a zero
// limit, and tasks run in the last round still count.
bool pumpMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Pauses only when runPending returned 0, so a backlog drains without delay and an idle
        // wait does not spin.
        if (main_thread::runPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace mt::test
