/*
 * Parses the built-in manifest text into one function-local static that both accessors share, so
 * whichever is called first triggers the parse.
 */
#include "assets/registry.h"

namespace mtgen {
namespace {

struct Parsed {
    Manifest manifest;
    std::string error;
    Parsed() {
        if (!parseManifest(registryText(), manifest, error)) manifest = {};
    }
};

const Parsed& parsed() {
    static const Parsed p;
    return p;
}

}  // namespace

const Manifest& assetRegistry() {
    return parsed().manifest;
}
const std::string& registryError() {
    return parsed().error;
}

}  // namespace mtgen
