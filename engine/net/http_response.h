// The outcome of one HttpRequest, handed to its handler on the main thread.
//
// `isSucceed()` is true only when a complete response with a 2xx status arrived and its body
// fits the client's cap. `getResponseCode()` is the HTTP status of a complete response, 0 when
// none arrived whole (refused, timed out, cut, over the cap, refused scheme or redirect), so a
// check of the status alone never takes a broken answer for a good one. On failure
// `getErrorBuffer()` says why; the body is kept only for complete responses.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/net/http_request.h"

namespace mt {

class HttpResponse : public Ref {
  public:
    // Retains `request` for the response's lifetime.
    explicit HttpResponse(HttpRequest* request) : request_(request) {}

    HttpRequest* getHttpRequest() const { return request_.get(); }
    long getResponseCode() const { return code_; }
    const std::vector<char>* getResponseData() const { return &data_; }
    bool isSucceed() const { return succeed_; }
    const char* getErrorBuffer() const { return error_.c_str(); }

    void setResponseCode(long code) { code_ = code; }
    void setResponseData(std::vector<char> data) { data_ = std::move(data); }
    void setSucceed(bool succeed) { succeed_ = succeed; }
    void setErrorBuffer(const std::string& error) { error_ = error; }

  private:
    RefPtr<HttpRequest> request_;
    long code_ = 0;
    std::vector<char> data_;
    bool succeed_ = false;
    std::string error_;
};

}  // namespace mt
