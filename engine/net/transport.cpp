/*
 * Keeps the replaceable backend factory in a function-local static, built on first use, with
 * libcurl as the fallback.
 */
#include "engine/net/transport.h"

#include "engine/net/curl/curl_transport.h"

namespace mt {
namespace {

TransportFactory& factory() {
    static TransportFactory f;
    return f;
}

}  // namespace

std::unique_ptr<Transport> createTransport() { return factory() ? factory()() : createCurlTransport(); }

void setTransportFactory(TransportFactory f) { factory() = std::move(f); }

}  // namespace mt
