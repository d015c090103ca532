// Pictures: the header check (with the limits of the pack and of downloads), the whole decode and
// the check without pixels, as the texture cache, the downloader and the promotion service use
// them. Seeds include text chunks that inflate to megabytes and one that claims 1.9 GB: run with
// a malloc limit (tools/fuzz.sh's rss limit), either would show if it were read.
#include <cstdint>
#include <string>

#include "engine/render/image_decoder.h"
#include "engine/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mt::readPictureHeader(data, size, mt::kMaxAssetPictureSide);
    const mt::PictureHeader header = mt::readPictureHeader(data, size, mt::kMaxOutsidePictureSide);
    mt::PixelBuffer pixels;
    std::string error;
    const bool decoded = mt::decodeImage(data, size, pixels, mt::kMaxOutsidePictureSide, &error);
    // A picture that decodes has the size its header gave.
    if (decoded && (!header.ok() || pixels.width != header.width || pixels.height != header.height))
        __builtin_trap();
    // The check without pixels agrees with the decode.
    if (mt::checkPicture(data, size, mt::kMaxOutsidePictureSide) != decoded) __builtin_trap();
    return 0;
}
