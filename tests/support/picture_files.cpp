/*
 * Builds PNG and GIF files as byte strings in memory, some complete and some deliberately cut
 * short or empty of pixels. Every PNG starts from the same signature and header, and the other
 * parts are appended in file order. Pixels and compressed text both come from one row-by-row
 * deflater, so large contents are never held uncompressed as a whole.
 */
#include "support/picture_files.h"

#include <zlib.h>

#include <vector>

namespace mt::test {
namespace {

// Most significant byte first, as PNG stores its integers: 0x00000102 becomes 00 00 01 02.
void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The length covers the data alone, while the checksum covers type and data. `type` must have four
// characters; empty data makes a 12-byte chunk.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string rgbaHeader(uint32_t width, uint32_t height) {
    std::string ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    // The explicit length keeps the NUL bytes, at which a plain literal would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", ihdr);
    return out;
}

// Deflates `rows` rows, each made by `row` (filter byte included), into one zlib stream.
template <typename Row>
std::string deflateRows(uint32_t rows, Row row) {
    // Zeroed fields make zlib use its default allocators.
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    // Runs one round more than there are rows: the last has no input and only finishes the stream,
    // so zero rows still give a valid one.
    for (uint32_t y = 0; y <= rows; ++y) {
        std::string in = y < rows ? row() : std::string();
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        const int flush = y < rows ? Z_NO_FLUSH : Z_FINISH;
        // A completely filled buffer may mean more output is pending, so deflate is called again.
        // The row must be used up here, because `in` dies at the end of the round.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    return out;
}

// A row is 1 + 4 * width bytes; 0xff4080c0 is written as ff 40 80 c0.
std::string pixelRow(uint32_t width, uint32_t rgba) {
    std::string row(1, '\0');  // no filter
    for (uint32_t x = 0; x < width; ++x)
        for (int shift = 24; shift >= 0; shift -= 8) row += static_cast<char>((rgba >> shift) & 0xff);
    return row;
}

// `extra` goes in unchanged between header and pixels, so it must consist of whole chunks with
// their checksums.
std::string withChunksBeforePixels(uint32_t width, uint32_t height, uint32_t rgba, const std::string& extra) {
    std::string out = rgbaHeader(width, height) + extra;
    const std::string row = pixelRow(width, rgba);
    chunk(out, "IDAT", deflateRows(height, [&row] { return row; }));
    chunk(out, "IEND", "");
    return out;
}

}  // namespace

std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    std::string out = rgbaHeader(width, height);
    chunk(out, "IDAT", "");
    chunk(out, "IEND", "");
    return out;
}

std::string gifHeader() {
    return std::string("GIF89a\xff\xff\xff\xff\xf7\x00\x00", 13) + std::string(32, '\0');
}

std::string plainPng(uint32_t width, uint32_t height, uint32_t rgba) {
    return withChunksBeforePixels(width, height, rgba, "");
}

std::string pngWithTextChunks(uint32_t width, uint32_t height, int chunks, size_t inflatedBytes) {
    const size_t piece = 1 << 16;
    const std::string letters(piece, 'a');  // text, not NULs: a reader that keeps it keeps all of it
    // Rounds up to whole pieces of 65536 letters: 100000 bytes become 2 pieces, or 131072. The
    // stream is made once and reused for every chunk.
    const std::string text = deflateRows(static_cast<uint32_t>((inflatedBytes + piece - 1) / piece),
                                         [&letters] { return letters; });
    std::string extra;
    for (int i = 0; i < chunks; ++i) {
        // Keyword, its terminator, compression method 0, then the stream.
        chunk(extra, "zTXt", std::string("Comment\0\0", 9) + text);
    }
    return withChunksBeforePixels(width, height, 0xff4080c0u, extra);
}

std::string pngDeclaringHugeText(uint32_t declaredLength) {
    std::string out = rgbaHeader(1, 1);
    // Written by hand because chunk() would record the true length and add a checksum. The 33
    // bytes of signature and header plus 4 and 7 make 44.
    put32(out, declaredLength);
    out += "zTXtCom";
    return out;
}

}  // namespace mt::test
