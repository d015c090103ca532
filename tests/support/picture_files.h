// Hostile picture files for the tests of everything that reads pictures.
#pragma once

#include <cstdint>
#include <string>

namespace mt::test {

// A PNG of signature, IHDR (8-bit RGBA, the given size, checksum right), an empty IDAT and IEND:
// 57 bytes whose header asks for width x height pixels.
std::string pngHeaderOnly(uint32_t width, uint32_t height);
// The start of a GIF whose screen claims 65535 x 65535 pixels: a picture, but no PNG.
std::string gifHeader();

}  // namespace mt::test
