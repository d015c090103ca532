// Hostile picture files for the tests of everything that reads pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mt::test {

// A PNG of signature, IHDR (8-bit RGBA, the given size, checksum right), an empty IDAT and IEND:
// 57 bytes whose header asks for width x height pixels.
std::string pngHeaderOnly(uint32_t width, uint32_t height);
// The start of a GIF whose screen claims 65535 x 65535 pixels: a picture, but no PNG.
std::string gifHeader();

// A sound 8-bit RGBA PNG of one colour (bytes R, G, B, A), compressed row by row: a 4096 x 4096
// one is about 65 KB, and its pixels never exist in memory while it is made.
std::string plainPng(uint32_t width, uint32_t height, uint32_t rgba = 0xff4080c0u);
// `plainPng` with `chunks` compressed text (zTXt) chunks before its pixels, each inflating to
// `inflatedBytes` bytes of text: 64 of just under 4 MiB make a 64 x 64 picture of about 260 KB.
std::string pngWithTextChunks(uint32_t width, uint32_t height, int chunks, size_t inflatedBytes);
// 44 bytes: signature, the IHDR of a 1 x 1 picture and the start of a zTXt chunk whose length
// field says `declaredLength` bytes; the file ends three bytes into that chunk.
std::string pngDeclaringHugeText(uint32_t declaredLength = 1900000000u);

}  // namespace mt::test
