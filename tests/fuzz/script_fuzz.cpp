// The runner's script parser, on any text.
#include <cstdint>
#include <string>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    host::parseScript(std::string(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
