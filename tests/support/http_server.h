// A small HTTP server on 127.0.0.1 for tests: it listens on a free port from construction until
// destruction and answers the routes the test registers. Besides plain answers it can play the
// faults a client must survive: a route that accepts and never answers, one that announces a
// body and cuts the connection half-way, one that drips its body a byte a second, and
// redirects (to anywhere, file: URLs included).
// Register routes before the client asks for them; unknown paths get 404.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace mt::test {

class HttpServer {
  public:
    HttpServer();
    // Stops listening; requests held by silent routes are let go first.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;

    void addRoute(const std::string& path, int status, const std::string& body,
                  const std::string& contentType = "text/plain");
    // Accepts the request and sends nothing until the server is destroyed.
    void addSilentRoute(const std::string& path);
    // Announces body.size() bytes, sends the first half, then closes the connection.
    void addCutRoute(const std::string& path, const std::string& body);
    void addRedirect(const std::string& path, const std::string& location, int status = 302);
    // Announces body.size() bytes and sends them one a second, for as long as the client stays
    // (the server's destruction ends it at once).
    void addDripRoute(const std::string& path, const std::string& body);

    // Requests received on `path` so far (any thread).
    int requestCount(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs the main thread's posted tasks until `done` holds or `limit` of real time has passed
// (answers from the server take real time). Returns done().
bool pumpMainThreadUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace mt::test
