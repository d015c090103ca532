#include "engine/render/image_decoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/storage/file_utils.h"

namespace mt {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature, then the IHDR chunk: length, type, 13 bytes of data, checksum.
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;

// Every ancillary chunk but tRNS is skipped unread (below), so libpng keeps none and stores
// only PLTE and tRNS (768 and 256 bytes at most); the two limits are a second fence should a
// kept chunk come back. A skipped chunk is read through a small buffer and its checksum checked,
// never stored or inflated, so text, profiles and the like cost no memory whatever they declare.
constexpr png_uint_32 kMaxKeptChunks = 8;
constexpr png_alloc_size_t kMaxChunkBytes = 64u << 10;
// A picture that makes libpng warn more often than this is taken for damaged.
constexpr int kMaxWarnings = 64;
// Rows decoded between two looks at whether the caller still wants the picture.
constexpr png_uint_32 kRowsPerStopCheck = 16;

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool validDepth(unsigned colourType, unsigned depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

PictureHeader fault(PictureFault kind, std::string detail) {
    PictureHeader h;
    h.fault = kind;
    h.detail = std::move(detail);
    return h;
}

// Everything one decode touches, owned by the caller of `run` so that nothing in the frame
// that calls setjmp is changed between setjmp and a longjmp back to it.
struct Decode {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    int maxSide = 0;
    int warnings = 0;
    // Null: decode to the end. Otherwise asked every few rows; true ends the decode.
    const std::function<bool()>* stop = nullptr;
    // Only check the picture: every row is decoded into one scratch row, no pixels are kept.
    bool checkOnly = false;
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PixelBuffer pixels;
    std::vector<png_bytep> rows;
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decode*>(png_get_error_ptr(png));
    d->error = message ? message : "libpng error";
    png_longjmp(png, 1);
}

// Warnings are not printed (a damaged file could make a lot of them); too many end the decode.
void onWarning(png_structp png, png_const_charp) {
    auto* d = static_cast<Decode*>(png_get_error_ptr(png));
    if (++d->warnings > kMaxWarnings) png_error(png, "too many warnings");
}

void readBytes(png_structp png, png_bytep out, size_t count) {
    auto* d = static_cast<Decode*>(png_get_io_ptr(png));
    if (count > d->size - d->pos) png_error(png, "the file ends early");
    std::memcpy(out, d->data + d->pos, count);
    d->pos += count;
}

// The only frame with a setjmp: it changes nothing but `d`, which lives in the caller's frame.
bool run(Decode& d) {
    png_structp png = d.png;
    png_infop info = d.info;
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_read_fn(png, &d, readBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(d.maxSide), static_cast<png_uint_32>(d.maxSide));
    // The pixels need IHDR, PLTE, tRNS, IDAT and IEND only; libpng's "all but those" list skips
    // every other chunk it knows (text, time, profiles, gamma, ...) and every unknown one.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // A bad checksum in any chunk, critical or not, ends the decode.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    // Every kind of PNG becomes 8-bit RGBA.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // A colour key (gray or RGB) or palette transparency becomes an alpha channel.
    const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (keyed) png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !keyed) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4 || png_get_channels(png, info) != 4 ||
        png_get_bit_depth(png, info) != 8)
        png_error(png, "unexpected pixel layout");

    auto keepGoing = [&d, png](png_uint_32 y) {
        if (d.stop && y % kRowsPerStopCheck == 0 && (*d.stop)()) png_error(png, "no longer wanted");
    };
    if (d.checkOnly) {
        // Interlaced or not, libpng hands over each row of each pass into the one buffer.
        d.pixels.rgba.assign(width, 0);
        auto* row = reinterpret_cast<png_bytep>(d.pixels.rgba.data());
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) {
                keepGoing(y);
                png_read_row(png, row, nullptr);
            }
        d.pixels.rgba.clear();
    } else if (passes == 1) {
        // The buffer is reserved whole but filled (and so paid for) row by row: a file that ends
        // or breaks early costs the rows it held.
        d.pixels.rgba.reserve(size_t{width} * height);
        for (png_uint_32 y = 0; y < height; ++y) {
            keepGoing(y);
            d.pixels.rgba.resize(size_t{width} * (y + 1));
            png_read_row(png, reinterpret_cast<png_bytep>(d.pixels.rgba.data() + size_t{width} * y), nullptr);
        }
    } else {
        // Every pass writes into every row, so the picture is needed whole from the first one.
        d.pixels.rgba.assign(size_t{width} * height, 0);
        d.rows.resize(height);
        auto* base = reinterpret_cast<png_bytep>(d.pixels.rgba.data());
        for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = base + size_t{y} * width * 4;
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) {
                keepGoing(y);
                png_read_row(png, d.rows[y], nullptr);
            }
    }
    d.pixels.width = static_cast<int>(width);
    d.pixels.height = static_cast<int>(height);
    // Reads on to the end: the checksum of the last image data chunk is checked there.
    png_read_end(png, nullptr);
    return true;
}

void premultiply(PixelBuffer& pixels) {
    auto* p = reinterpret_cast<uint8_t*>(pixels.rgba.data());
    for (size_t i = 0, n = pixels.rgba.size(); i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) {
            // Rounded c * a / 255.
            unsigned v = p[k] * a + 128;
            p[k] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
        }
    }
}

}  // namespace

PictureHeader readPictureHeader(const void* data, size_t size, int maxSide) {
    const auto* b = static_cast<const unsigned char*>(data);
    if (size < sizeof kSignature || std::memcmp(b, kSignature, sizeof kSignature) != 0)
        return fault(PictureFault::NotPng, "no PNG signature");
    if (size < kHeaderBytes) return fault(PictureFault::Damaged, "the file ends within the header");
    if (bigEndian32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return fault(PictureFault::Damaged, "no IHDR chunk first");
    if (crc32(0, b + 12, 4 + 13) != bigEndian32(b + 29))
        return fault(PictureFault::Damaged, "IHDR checksum wrong");
    const uint32_t w = bigEndian32(b + 16), h = bigEndian32(b + 20);
    const unsigned depth = b[24], colourType = b[25];
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return fault(PictureFault::Damaged, "bad size");
    if (!validDepth(colourType, depth) || b[26] != 0 || b[27] != 0 || b[28] > 1)
        return fault(PictureFault::Damaged, "bad IHDR fields");
    if (w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide))
        return fault(PictureFault::Oversized, std::to_string(w) + " x " + std::to_string(h) + ", over " +
                                                  std::to_string(maxSide) + " on a side");
    PictureHeader out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return out;
}

PictureHeader readPictureHeaderFile(const std::string& path, int maxSide) {
    std::vector<unsigned char> head;
    long long size = -1;
    if (FileUtils::readFileStart(path, kHeaderBytes, head, &size) != FileUtils::ReadResult::Ok)
        return fault(PictureFault::Missing, "cannot open the file");
    // A file too big for one read is refused here, before a decoder would read it.
    if (size > 0 && static_cast<unsigned long long>(size) > FileUtils::kMaxReadBytes)
        return fault(PictureFault::Oversized, "a file of " + std::to_string(size) + " bytes, over the " +
                                                  std::to_string(FileUtils::kMaxReadBytes) +
                                                  " one read takes");
    return readPictureHeader(head.data(), head.size(), maxSide);
}

namespace {

bool decodeWith(Decode& d, const void* data, size_t size, int maxSide, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The header first: a picture too large or broken takes no pixel memory at all.
    PictureHeader header = readPictureHeader(data, size, maxSide);
    if (!header.ok()) return fail(header.detail);

    d.data = static_cast<const unsigned char*>(data);
    d.size = size;
    d.maxSide = maxSide;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
    if (!d.png) return fail("out of memory");
    d.info = png_create_info_struct(d.png);
    // Kept apart: destroying the structs clears the pointers.
    const bool hadInfo = d.info != nullptr;
    bool ok = hadInfo && run(d);
    png_destroy_read_struct(&d.png, hadInfo ? &d.info : nullptr, nullptr);
    if (!ok) {
        d.pixels = PixelBuffer{};
        return fail(hadInfo ? d.error : "out of memory");
    }
    return true;
}

}  // namespace

bool decodeImage(const void* data, size_t size, PixelBuffer& out, int maxSide, std::string* error,
                 const std::function<bool()>& stop) {
    Decode d;
    if (stop) d.stop = &stop;
    if (!decodeWith(d, data, size, maxSide, error)) return false;
    premultiply(d.pixels);
    out = std::move(d.pixels);
    return true;
}

bool checkPicture(const void* data, size_t size, int maxSide, std::string* error) {
    Decode d;
    d.checkOnly = true;
    return decodeWith(d, data, size, maxSide, error);
}

bool checkPictureFile(const std::string& path, int maxSide, size_t maxBytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The header alone first: most refusals need no more than its 33 bytes.
    const PictureHeader header = readPictureHeaderFile(path, maxSide);
    if (!header.ok()) return fail(header.detail);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail("cannot open the file");
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (data.size() + n > maxBytes) {
            tooLarge = true;
            break;
        }
        data.insert(data.end(), buf, buf + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return fail("cannot read the file");
    if (tooLarge) return fail("file larger than " + std::to_string(maxBytes) + " bytes");
    return checkPicture(data.data(), data.size(), maxSide, error);
}

}  // namespace mt
