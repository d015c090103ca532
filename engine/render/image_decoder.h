// Reads PNG pictures (the only picture format the engine takes, told by its signature) with
// libpng. The header is read on its own first, so that a picture's size is known, and checked
// against a limit, before any pixel is decoded; decoding then gives premultiplied RGBA pixels in
// every PNG colour type, bit depth and interlacing. Damaged data (a bad chunk checksum, a cut
// file, a broken stream) is an error after a bounded amount of work; nothing is printed.
//
// What a picture costs is its own pixels: every chunk the pixels do not need (text, time,
// colour profiles, unknown ones) is skipped unread, whatever length it declares, and the pixel
// buffer of a picture without interlacing fills row by row, so a file cut short or broken
// half-way costs the rows it held, never more than its header's width x height.
//
// Pure functions without shared state: safe on any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/render/texture.h"

namespace mt {

// The largest side of a picture from outside the pack: the downloaded promotion pictures and
// the captured photo (everything in the writable folder).
constexpr int kMaxOutsidePictureSide = 4096;
// The largest side of a picture of the pack's own assets.
constexpr int kMaxAssetPictureSide = 16384;

enum class PictureFault {
    None,
    Missing,    // no such file, or it cannot be read
    NotPng,     // no PNG signature
    Damaged,    // a PNG with a broken header or body
    Oversized,  // a sound header whose width or height is over the limit, or a file too big to read
};

struct PictureHeader {
    int width = 0;
    int height = 0;
    PictureFault fault = PictureFault::None;
    std::string detail;  // what is wrong, for a log line (empty when sound)
    bool ok() const { return fault == PictureFault::None; }
};

// Reads the signature and the IHDR chunk (the first 33 bytes; its checksum included), nothing
// further. A side over `maxSide` is `Oversized`.
PictureHeader readPictureHeader(const void* data, size_t size, int maxSide);
// The same for a file, read through FileUtils' file source: reads only its first bytes. A file
// over FileUtils::kMaxReadBytes is `Oversized` whatever its header says.
PictureHeader readPictureHeaderFile(const std::string& path, int maxSide);

// Decodes a whole PNG. False (and `out` untouched) when it is no PNG, damaged, or has a side over
// `maxSide` (refused from the header, before any pixel memory is taken); `error` then says why.
// `stop`, when set, is asked every few rows (on the decoding thread); true ends the decode as
// failed ("no longer wanted") and frees what it held.
bool decodeImage(const void* data, size_t size, PixelBuffer& out, int maxSide = kMaxAssetPictureSide,
                 std::string* error = nullptr, const std::function<bool()>& stop = {});

// Decodes the whole picture without keeping it (one row of pixels at a time): true when
// `decodeImage` would succeed. For a file from outside, checked before anyone loads it.
bool checkPicture(const void* data, size_t size, int maxSide, std::string* error = nullptr);
// The same for a file; a file over `maxBytes` is refused unread.
bool checkPictureFile(const std::string& path, int maxSide, size_t maxBytes, std::string* error = nullptr);

}  // namespace mt
