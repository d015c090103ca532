// UTF-8 encoding of one code point, for the readers that turn escapes and UTF-16 into the
// engine's UTF-8 strings (character references of property lists, Java strings).
#pragma once

#include <cstdint>
#include <string>

namespace mt {

// Appends `codePoint` (at most U+10FFFF, not a surrogate: the caller checks, or maps what it
// cannot take to U+FFFD) to `out` as one to four bytes.
void appendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace mt
