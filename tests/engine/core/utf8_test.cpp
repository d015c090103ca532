// The UTF-8 encoder at the edges of each length.
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mt {
namespace {

TEST(Utf8Test, EachLengthAtItsEdges) {
    // The table straddles each change of length: 0x7F takes one byte and 0x80 two, 0x7FF two and
    // 0x800 three, 0xFFFF three and 0x10000 four.
    const struct {
        std::uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The initial x shows that the encoder appends and keeps the text already there.
        std::string out = "x";
        appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << c.codePoint;
    }
}

}  // namespace
}  // namespace mt
