#include "engine/render/png_writer.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

namespace mt {
namespace {

// libpng reports errors by longjmp, so this function keeps no objects with destructors of its
// own between setjmp and the end; `row` is owned by the caller.
bool encode(std::FILE* file, const PixelBuffer& pixels, bool opaque, png_bytep row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
                 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const auto* src = reinterpret_cast<const png_byte*>(pixels.rgba.data());
    const size_t rowBytes = static_cast<size_t>(pixels.width) * 4;
    for (int y = 0; y < pixels.height; ++y) {
        const png_byte* s = src + static_cast<size_t>(y) * rowBytes;
        if (opaque) {
            for (int x = 0; x < pixels.width; ++x) {
                row[x * 3 + 0] = s[x * 4 + 0];
                row[x * 3 + 1] = s[x * 4 + 1];
                row[x * 3 + 2] = s[x * 4 + 2];
            }
            png_write_row(png, row);
        } else {
            png_write_row(png, s);
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const PixelBuffer& pixels, bool opaque, bool durable) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::vector<png_byte> row(static_cast<size_t>(pixels.width) * 3);
    bool ok = encode(file, pixels, opaque, row.data());
    // On disk before the caller renames it into place: a crash leaves the old file or the new one.
    ok = std::fflush(file) == 0 && (!durable || ::fsync(fileno(file)) == 0) && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace mt
