// The picture inside a particle file: base64 text, usually gzip, then PNG.
#include <cstdint>
#include <string>

#include "engine/particles/embedded_picture.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    mt::decodeEmbeddedPicture(std::string(reinterpret_cast<const char*>(data), size), &error);
    return 0;
}
