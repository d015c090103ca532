/*
 * Creates autoreleased requests and ties a handler to a weakly held owner, recording whether one
 * was given.
 */
#include "engine/net/http_request.h"

namespace mt {

HttpRequest* HttpRequest::create() {
    auto* request = new HttpRequest();
    request->autorelease();
    return request;
}

void HttpRequest::setResponseCallback(Ref* owner, HttpResponseHandler handler) {
    handler_ = std::move(handler);
    owner_ = WeakPtr<Ref>(owner);
    // An expired WeakPtr looks the same as a null owner; this flag tells the two apart for
    // isOwnerGone().
    hasOwner_ = owner != nullptr;
}

}  // namespace mt
