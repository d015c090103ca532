/*
 * Decodes a picture held in memory with SDL_image, converts it to R, G, B, A bytes and multiplies
 * the colour by alpha into a tightly packed buffer.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>

#include "engine/render/image_decoder.h"

namespace mt {

void initImageDecoder() {
    // SDL_image initialises its PNG loader lazily and not thread-safely, so do it once up front.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

void releaseDecoderThreadState() {
    // SDL keeps its error text per thread and frees it only for threads it started itself.
    SDL_TLSCleanup();
}

bool decodeImage(const void* data, size_t size, PixelBuffer& out) {
    // SDL takes the size as an int, so a larger one would not survive the cast below.
    if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return false;
    // The 1 makes SDL_image close `rw`, on failure too.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;

    PixelBuffer result;
    result.width = rgba->w;
    result.height = rgba->h;
    result.rgba.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h));
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    auto* dst = reinterpret_cast<uint8_t*>(result.rgba.data());
    for (int y = 0; y < rgba->h; ++y) {
        // Surface rows may be padded, so the source steps by pitch while the result steps by width
        // * 4.
        const uint8_t* s = src + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
        uint8_t* d = dst + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4;
        for (int x = 0; x < rgba->w; ++x, s += 4, d += 4) {
            unsigned a = s[3];
            if (a == 255) {
                std::memcpy(d, s, 4);
            } else {
                // Rounded c * a / 255.
                for (int k = 0; k < 3; ++k) {
                    // For c = 200 and a = 128, v is 25728, v >> 8 is 100, and (25728 + 100) >> 8
                    // gives 100; the exact value is 100.39.
                    unsigned v = s[k] * a + 128;
                    d[k] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
                }
                d[3] = static_cast<uint8_t>(a);
            }
        }
    }
    SDL_FreeSurface(rgba);
    out = std::move(result);
    return true;
}

}  // namespace mt
