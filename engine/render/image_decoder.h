// Turns the bytes of a picture file into premultiplied RGBA pixels. Safe to call from worker
// threads once `initImageDecoder()` has run on the main thread. Implemented by the SDL2_image
// backend (engine/render/sdl/).
#pragma once

#include <cstddef>

#include "engine/render/texture.h"

namespace mt {

void initImageDecoder();
// False (and `out` untouched) when the data is not a picture the decoder knows.
bool decodeImage(const void* data, size_t size, PixelBuffer& out);
// Frees what the decoder keeps per thread; a decoding worker calls it as it ends.
void releaseDecoderThreadState();

}  // namespace mt
