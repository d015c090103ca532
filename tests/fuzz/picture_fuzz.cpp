// Picture decoding: the bytes of a picture file (pack, download or capture) to pixels.
#include <cstdint>

#include "engine/render/image_decoder.h"
#include "engine/render/texture.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mt::PixelBuffer pixels;
    mt::decodeImage(data, size, pixels);
    return 0;
}
