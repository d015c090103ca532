// One HTTP request as the game builds it: URL, method, tag and the completion handler.
//
// The handler is tied to an owner: it runs on the main thread only while the owner is alive, so
// a screen that has gone away can never be called back. With a null owner it always runs (while
// the client is up). The client retains the request until its completion has been handed over
// or dropped. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/core/ref.h"

namespace mt {

class HttpClient;
class HttpResponse;

using HttpResponseHandler = std::function<void(HttpClient* client, HttpResponse* response)>;

class HttpRequest : public Ref {
  public:
    enum class Type { GET };

    static HttpRequest* create();

    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }

    // A body larger than this fails the request (a refusal, logged) once that much has arrived;
    // 0: the client's own cap (HttpClient::kMaxBodyBytes), which also bounds a larger value.
    void setMaxResponseBytes(size_t bytes) { maxResponseBytes_ = bytes; }
    size_t getMaxResponseBytes() const { return maxResponseBytes_; }

    void setResponseCallback(Ref* owner, HttpResponseHandler handler);
    const HttpResponseHandler& getResponseCallback() const { return handler_; }
    // True when an owner was given and has been destroyed: the completion is dropped.
    bool isOwnerGone() const { return hasOwner_ && !owner_; }

  private:
    HttpRequest() = default;

    std::string url_;
    Type type_ = Type::GET;
    std::string tag_;
    size_t maxResponseBytes_ = 0;
    HttpResponseHandler handler_;
    WeakPtr<Ref> owner_;
    bool hasOwner_ = false;
};

}  // namespace mt
