/*
 * Turns the base64 text of a picture into pixels in stages, each handing its bytes to the next:
 * text to bytes, an inflate step skipped when those bytes already start with the PNG signature,
 * then the image decoder. A stage that fails gives an empty optional, and decodeEmbeddedPicture
 * reports which one through the caller's error string.
 */
#include "engine/particles/embedded_picture.h"

#include <zlib.h>

#include <cstring>

#include "engine/render/image_decoder.h"

namespace mt {

namespace {

// A particle picture is small; anything bigger than this is a broken or hostile file.
constexpr size_t kMaxInflated = 16u << 20;

// Gives the 6-bit value of a base64 character, or -1 outside the alphabet; '=' and whitespace also
// give -1, so the caller has to handle them first.
int base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isPng(const std::vector<unsigned char>& bytes) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size test comes first so that memcmp never reads past a short buffer.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

}  // namespace

std::optional<std::vector<unsigned char>> decodeBase64(const std::string& text) {
    std::vector<unsigned char> out;
    out.reserve(text.size() * 3 / 4);
    unsigned bits = 0;
    int count = 0;
    bool padded = false;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        int d = base64Digit(c);
        if (d < 0 || padded) return std::nullopt;  // stray character, or data after the padding
        bits = (bits << 6) | static_cast<unsigned>(d);
        // Four digits carry 24 bits, exactly three bytes; the casts keep the low 8 bits of each
        // shift.
        if (++count == 4) {
            out.push_back(static_cast<unsigned char>(bits >> 16));
            out.push_back(static_cast<unsigned char>(bits >> 8));
            out.push_back(static_cast<unsigned char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A single leftover digit holds 6 bits, too few for a byte. Two give one byte and three give
    // two, the spare low bits being shifted out: "TQ==" has digits 19 and 16, so bits is 1232, and
    // 1232 >> 4 is 77, 'M'.
    if (count == 1) return std::nullopt;
    if (count == 2) out.push_back(static_cast<unsigned char>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<unsigned char>(bits >> 10));
        out.push_back(static_cast<unsigned char>(bits >> 2));
    }
    return out;
}

std::optional<std::vector<unsigned char>> inflateBytes(const std::vector<unsigned char>& data, size_t limit) {
    z_stream zs{};
    // 15 window bits + 32: accept both the gzip and the zlib header.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
    std::vector<unsigned char> out;
    unsigned char chunk[16384];
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        // Checked after every chunk, so a small input that expands enormously is stopped at most
        // one chunk past the limit.
        if (out.size() > limit)
            rc = Z_MEM_ERROR;
        else if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            rc = Z_DATA_ERROR;  // truncated
    }
    // Every way out of the loop passes here, so zlib's internal state is released on failure too.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<PixelBuffer> decodeEmbeddedPicture(const std::string& base64, std::string* error) {
    auto fail = [&](const char* what) -> std::optional<PixelBuffer> {
        if (error) *error = what;
        return std::nullopt;
    };
    auto raw = decodeBase64(base64);
    // Empty or all-whitespace text decodes successfully to no bytes, hence the separate empty
    // test.
    if (!raw || raw->empty()) return fail("bad base64 text");
    std::vector<unsigned char> png;
    if (isPng(*raw)) {
        png = std::move(*raw);
    } else {
        auto inflated = inflateBytes(*raw, kMaxInflated);
        if (!inflated) return fail("bad gzip data");
        png = std::move(*inflated);
    }
    // Needed for the inflated branch: a valid gzip stream can hold something other than a PNG.
    if (!isPng(png)) return fail("not a PNG picture");

    PixelBuffer out;
    std::string why;
    if (!decodeImage(png.data(), png.size(), out, kMaxAssetPictureSide, &why)) {
        if (error) *error = "bad PNG data: " + why;
        return std::nullopt;
    }
    return out;
}

}  // namespace mt
