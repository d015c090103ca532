/*
 * Checks the picture decoder against PNG bytes made in memory. The encode helper turns a PngFile
 * description into a file through libpng, and decoded runs it back, so the expected premultiplied
 * pixels can be worked out by hand from the samples. Other tests damage or cut such bytes, or pad
 * them with bulky text, and look at the reason given, the buffer and the memory used. The memory
 * checks compare the process's peak before and after, so within a test the frugal decodes must
 * come before one that fills a large buffer.
 */
#include "engine/render/image_decoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "engine/render/png_writer.h"
#include "render_fixture.h"
#include "support/picture_files.h"

namespace mt::test {
namespace {

// A PNG written by libpng from samples at the file's own bit depth (one list per pixel, rows
// top to bottom), so that every colour type, depth and kind of transparency can be made.
struct PngFile {
    PngFile(int w, int h, int type, int bits, std::vector<std::vector<int>> s = {})
        : width(w), height(h), colourType(type), depth(bits), samples(std::move(s)) {}
    // The with... functions work on a temporary and hand the same object on, so calls can be
    // chained inside an initialiser; the result has to be moved into a PngFile or used before the
    // full expression ends.
    PngFile&& withPalette(std::vector<png_color> colours, std::vector<png_byte> alpha = {}) && {
        palette = std::move(colours);
        paletteAlpha = std::move(alpha);
        return std::move(*this);
    }
    PngFile&& withKey(png_color_16 k) && {
        key = k;
        return std::move(*this);
    }
    PngFile&& withSrgb() && {
        srgb = true;
        return std::move(*this);
    }

    int width, height;
    int colourType;
    int depth;
    // Row by row, width * height entries; encode indexes it without a check, so a file made
    // without samples must be filled first.
    std::vector<std::vector<int>> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    std::optional<png_color_16> key;  // tRNS colour key of a gray or RGB picture
    bool interlaced = false;
    bool srgb = false;
};

// Packs the samples into rows as the file stores them, lets libpng compress them and add
// checksums, and collects the output in a string.
std::string encode(const PngFile& f) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.depth,
                 f.colourType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    // The list may be shorter than the palette, and entries past its end are opaque: {255, 128, 0}
    // for four colours leaves index 3 opaque.
    if (!f.paletteAlpha.empty())
        png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()), nullptr);
    if (f.key) png_set_tRNS(png, info, nullptr, 0, &*f.key);
    if (f.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    if (f.interlaced) png_set_interlace_handling(png);

    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(f.height));
    for (int y = 0; y < f.height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<size_t>(y)];
        // Bits used in this row. Starting from 0 again makes each row begin on a fresh byte, as
        // PNG requires.
        int bits = 0;
        for (int x = 0; x < f.width; ++x) {
            for (int s : f.samples[static_cast<size_t>(y * f.width + x)]) {
                if (f.depth == 16) {
                    // PNG stores 16-bit samples high byte first.
                    row.push_back(static_cast<png_byte>(s >> 8));
                    row.push_back(static_cast<png_byte>(s));
                } else if (f.depth == 8) {
                    row.push_back(static_cast<png_byte>(s));
                } else {  // packed from the high bits down
                    if (bits % 8 == 0) row.push_back(0);
                    // At depth 2 the samples 0, 1, 2, 3 are shifted by 6, 4, 2 and 0 and give the
                    // byte 0x1b. A new byte is added whenever the last one is full.
                    row.back() |= static_cast<png_byte>(s << (8 - f.depth - bits % 8));
                    bits += f.depth;
                }
            }
        }
    }
    // Taken only once the rows are filled, since push_back can move a row's bytes.
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // Expects every row at full width even for an interlaced file and picks the pixels of each
    // pass itself, which is why the rows are all built first.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The key is given at the file's own depth: grayKey(1) in a 2-bit picture matches sample 1, not
// the widened 85.
png_color_16 grayKey(int g) {
    png_color_16 k{};
    k.gray = static_cast<png_uint_16>(g);
    return k;
}

png_color_16 rgbKey(int r, int g, int b) {
    png_color_16 k{};
    k.red = static_cast<png_uint_16>(r);
    k.green = static_cast<png_uint_16>(g);
    k.blue = static_cast<png_uint_16>(b);
    return k;
}

// A failed decode is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
// value, so the caller goes on with whatever the buffer holds.
PixelBuffer decoded(const std::string& bytes, int maxSide = kMaxAssetPictureSide,
                    std::string* error = nullptr) {
    PixelBuffer out;
    EXPECT_TRUE(decodeImage(bytes.data(), bytes.size(), out, maxSide, error)) << (error ? *error : "");
    return out;
}

TEST(ImageDecoderTest, EveryColourTypeDrawsPixelExact) {
    // Premultiplied colour at alpha 0 is zero in every channel, so the file's colour leaves no
    // trace, as with the blue palette entry.
    const uint32_t clear = 0;
    struct Case {
        const char* name;
        PngFile file;
        std::vector<uint32_t> expected;  // premultiplied
    };
    // Low depths are widened to the full range: 4-bit 5 becomes 5 * 17 = 85, 2-bit 2 becomes 2 *
    // 85 = 170. Sixteen-bit samples keep their high byte, so 0x00ff becomes 0, not the nearest
    // value 1. A colour key is compared before that cut: 0x1234 and 0x1235 share the high byte
    // 0x12, yet only the first turns clear.
    const std::vector<Case> cases = {
        {"palette, 2-bit, partly transparent",
         PngFile(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0}, {1}, {2}, {3}})
             .withPalette({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, {255, 128, 0}),
         {pixel(255, 0, 0), pixel(0, 255, 0, 128), clear, pixel(255, 255, 255)}},
        {"palette, 8-bit, opaque",
         PngFile(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1}, {0}}).withPalette({{10, 20, 30}, {200, 100, 50}}),
         {pixel(200, 100, 50), pixel(10, 20, 30)}},
        {"gray, 1-bit",
         PngFile(4, 1, PNG_COLOR_TYPE_GRAY, 1, {{0}, {1}, {1}, {0}}),
         {pixel(0, 0, 0), pixel(255, 255, 255), pixel(255, 255, 255), pixel(0, 0, 0)}},
        {"gray, 4-bit",
         PngFile(4, 1, PNG_COLOR_TYPE_GRAY, 4, {{0}, {5}, {10}, {15}}),
         {pixel(0, 0, 0), pixel(85, 85, 85), pixel(170, 170, 170), pixel(255, 255, 255)}},
        {"gray, 8-bit, colour key",
         PngFile(2, 2, PNG_COLOR_TYPE_GRAY, 8, {{90}, {0}, {200}, {90}}).withKey(grayKey(90)),
         {clear, pixel(0, 0, 0), pixel(200, 200, 200), clear}},
        {"gray, 2-bit, colour key",
         PngFile(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0}, {1}, {2}, {3}}).withKey(grayKey(1)),
         {pixel(0, 0, 0), clear, pixel(170, 170, 170), pixel(255, 255, 255)}},
        {"gray, 16-bit, colour key",
         PngFile(4, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x1234}, {0x1235}, {0xffff}, {0}}).withKey(grayKey(0x1234)),
         {clear, pixel(0x12, 0x12, 0x12), pixel(255, 255, 255), pixel(0, 0, 0)}},
        {"gray + alpha, 8-bit",
         PngFile(3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{200, 128}, {0, 255}, {255, 0}}),
         {pixel(200, 200, 200, 128), pixel(0, 0, 0), clear}},
        {"gray + alpha, 16-bit",
         PngFile(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{0xc8ff, 0x8000}}),
         {pixel(200, 200, 200, 128)}},
        {"RGB, 8-bit, sRGB chunk",
         PngFile(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}, {250, 128, 7}}).withSrgb(),
         {pixel(1, 2, 3), pixel(250, 128, 7)}},
        {"RGB, 8-bit, colour key",
         PngFile(3, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30}, {10, 20, 31}, {255, 0, 0}})
             .withKey(rgbKey(10, 20, 30)),
         {clear, pixel(10, 20, 31), pixel(255, 0, 0)}},
        {"RGB, 16-bit",
         PngFile(2, 1, PNG_COLOR_TYPE_RGB, 16, {{0xffff, 0x8000, 0x00ff}, {0x1234, 0xabcd, 0}}),
         {pixel(255, 128, 0), pixel(0x12, 0xab, 0)}},
        {"RGB, 16-bit, colour key",
         PngFile(2, 1, PNG_COLOR_TYPE_RGB, 16, {{0x0101, 0x0202, 0x0303}, {0x0101, 0x0202, 0x0304}})
             .withKey(rgbKey(0x0101, 0x0202, 0x0303)),
         {clear, pixel(1, 2, 3)}},
        {"RGBA, 16-bit",
         PngFile(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0xffff, 0, 0x4000, 0x8000}}),
         {pixel(255, 0, 0x40, 128)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer px = decoded(encode(c.file));
        EXPECT_EQ(px.width, c.file.width);
        EXPECT_EQ(px.height, c.file.height);
        EXPECT_EQ(px.rgba, c.expected);
    }
}

TEST(ImageDecoderTest, InterlacedPicturesDrawLikeTheirProgressiveTwins) {
    // Sizes that leave some of the seven passes empty or partial.
    for (auto [w, h] : {std::pair{7, 5}, std::pair{1, 9}, std::pair{10, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        PngFile rgba(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8);
        PngFile gray(w, h, PNG_COLOR_TYPE_GRAY, 2);
        std::vector<uint32_t> expectedRgba, expectedGray;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // For these sizes the values stay within a byte: r reaches 225, g 224, b falls to
                // 75 and a to 125. Each position gets a pixel of its own, so one put in the wrong
                // place shows.
                const int r = x * 25, g = y * 28, b = 255 - x * 20, a = 255 - (x + y) * 13;
                rgba.samples.push_back({r, g, b, a});
                expectedRgba.push_back(pixel(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                             static_cast<uint8_t>(b), static_cast<uint8_t>(a)));
                const int v = (x + 2 * y) % 4;
                gray.samples.push_back({v});
                expectedGray.push_back(pixel(static_cast<uint8_t>(v * 85), static_cast<uint8_t>(v * 85),
                                             static_cast<uint8_t>(v * 85)));
            }
        }
        for (PngFile* f : {&rgba, &gray}) {
            const std::vector<uint32_t>& expected = f == &rgba ? expectedRgba : expectedGray;
            EXPECT_EQ(decoded(encode(*f)).rgba, expected);
            // The same samples again, now in Adam7 order, must give the same pixels. A picture 1
            // wide has nothing in passes 2, 4 and 6, one 1 high nothing in 3, 5 and 7.
            f->interlaced = true;
            EXPECT_EQ(decoded(encode(*f)).rgba, expected);
        }
    }
}

TEST(ImageDecoderTest, HeaderAloneGivesTheSizeAndRefusesOversizedPictures) {
    const std::string claim = pngHeaderOnly(100000, 100000);
    // These few bytes claim 40 GB of pixels at four bytes each, so the size has to be refused
    // before a buffer is made for it.
    ASSERT_EQ(claim.size(), 57u);
    for (int limit : {kMaxOutsidePictureSide, kMaxAssetPictureSide}) {
        PictureHeader h = readPictureHeader(claim.data(), claim.size(), limit);
        EXPECT_EQ(h.fault, PictureFault::Oversized);
        EXPECT_EQ(h.detail, "100000 x 100000, over " + std::to_string(limit) + " on a side");
        PixelBuffer px;
        std::string error;
        EXPECT_FALSE(decodeImage(claim.data(), claim.size(), px, limit, &error));
        EXPECT_EQ(error, h.detail);
        EXPECT_TRUE(px.rgba.empty());
    }

    // A valid picture one pixel over the outside limit: refused there, drawn as an asset.
    const std::string wide = encode(PngFile(kMaxOutsidePictureSide + 1, 1, PNG_COLOR_TYPE_GRAY, 8,
                                            std::vector<std::vector<int>>(kMaxOutsidePictureSide + 1, {7})));
    PictureHeader h = readPictureHeader(wide.data(), wide.size(), kMaxOutsidePictureSide);
    EXPECT_EQ(h.fault, PictureFault::Oversized);
    PixelBuffer px;
    EXPECT_FALSE(decodeImage(wide.data(), wide.size(), px, kMaxOutsidePictureSide));
    h = readPictureHeader(wide.data(), wide.size(), kMaxAssetPictureSide);
    ASSERT_TRUE(h.ok()) << h.detail;
    EXPECT_EQ(h.width, kMaxOutsidePictureSide + 1);
    EXPECT_EQ(h.height, 1);
    EXPECT_EQ(decoded(wide).rgba.back(), pixel(7, 7, 7));
    // The limit is inclusive: a side equal to it passes.
    EXPECT_EQ(readPictureHeader(wide.data(), wide.size(), kMaxOutsidePictureSide + 1).fault,
              PictureFault::None);
}

TEST(ImageDecoderTest, NoPngAndDamagedFilesFailWithTheirReason) {
    std::string png =
        encode(PngFile(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<std::vector<int>>(64, {9, 99, 199})));
    // Chunks after the signature: length, type, data, checksum.
    auto chunkAt = [&](const char* type) { return png.find(type) - 4; };
    // Flips one bit in a copy, which a CRC-32 is sure to notice, and leaves png itself whole for
    // the check at the end.
    auto damaged = [&](size_t at) {
        std::string d = png;
        d[at] = static_cast<char>(d[at] ^ 0x20);
        return d;
    };
    std::string withText;
    {
        // An ancillary chunk with a wrong checksum before the image data.
        std::string text = std::string("\0\0\0\x05tEXta\0bcd", 13);
        text += std::string("\0\0\0\0", 4);
        // The signature takes 8 bytes and IHDR 25 (length 4, type 4, data 13, checksum 4), so the
        // text goes in at 33.
        withText = png.substr(0, 33) + text + png.substr(33);
    }
    std::string badIhdr = png;
    badIhdr[19] = 9;  // width changed, checksum not

    struct Case {
        const char* name;
        std::string bytes;
        PictureFault headerFault;  // what the header alone tells
    };
    // From a chunk's start, 4 bytes of length and 4 of type come first, so IDAT + 10 hits the
    // third data byte; IEND - 2 hits the checksum of the chunk before it. In the cases marked None
    // the header is whole, so only the full decode can find the damage, and it must refuse even a
    // file that merely lacks its end chunk.
    const Case cases[] = {
        {"empty", "", PictureFault::NotPng},
        {"GIF with a huge screen", gifHeader(), PictureFault::NotPng},
        {"text", "<html>busy</html>", PictureFault::NotPng},
        {"cut in the header", png.substr(0, 20), PictureFault::Damaged},
        {"IHDR checksum", badIhdr, PictureFault::Damaged},
        {"image data damaged", damaged(chunkAt("IDAT") + 10), PictureFault::None},
        {"image data checksum", damaged(chunkAt("IEND") - 2), PictureFault::None},
        {"ancillary chunk checksum", withText, PictureFault::None},
        {"cut in the image data", png.substr(0, chunkAt("IDAT") + 12), PictureFault::None},
        {"no end chunk", png.substr(0, chunkAt("IEND")), PictureFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readPictureHeader(c.bytes.data(), c.bytes.size(), kMaxAssetPictureSide).fault,
                  c.headerFault);
        PixelBuffer px;
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), px, kMaxAssetPictureSide, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(px.rgba.empty());
    }
    EXPECT_EQ(decoded(png).rgba[63], pixel(9, 99, 199));  // the undamaged original
}

// The growth of this process's peak resident memory over `work`, in MiB (ctest runs each test in
// a process of its own, so the peak before is the test's own).
template <typename Work>
double peakGrowthMb(Work work) {
    // ru_maxrss is a high-water mark, in KiB on Linux, hence the division. It does not fall when
    // memory is freed, so growth that stays below an earlier peak reads as 0.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    work();
    getrusage(RUSAGE_SELF, &after);
    return static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0;
}

TEST(ImageDecoderTest, ChunksThePixelsDoNotNeedAreSkippedUnread) {
    // 64 compressed text chunks of almost 4 MiB each (263 KB in all): inflated and kept, they
    // cost 250 MiB.
    const std::string texts = pngWithTextChunks(64, 64, 64, (4u << 20) - (64u << 10));
    // Built before the measurement, so its own memory does not count as growth. Each text inflates
    // to about 3.9 MiB, so five of them kept would already pass the 16 MiB bound.
    EXPECT_LT(texts.size(), 300u << 10);
    PixelBuffer px;
    std::string error;
    EXPECT_LT(
        peakGrowthMb([&] { EXPECT_TRUE(decodeImage(texts.data(), texts.size(), px, 64, &error)) << error; }),
        16.0);
    ASSERT_EQ(px.rgba.size(), 64u * 64u);
    EXPECT_EQ(px.rgba[4095], pixel(0xff, 0x40, 0x80, 0xc0));
    EXPECT_TRUE(checkPicture(texts.data(), texts.size(), 64));

    // One chunk larger than libpng's own chunk limit (128 MiB in 128 KB): skipped all the same.
    const std::string one = pngWithTextChunks(64, 64, 1, 128u << 20);
    // zlib shrinks data by about 1030 to 1 at best, so 128 MiB takes some 127 KB; a file under
    // this bound could not hold the text.
    EXPECT_GT(one.size(), 64u << 10);
    EXPECT_LT(
        peakGrowthMb([&] { EXPECT_TRUE(decodeImage(one.data(), one.size(), px, 64, &error)) << error; }),
        16.0);

    // 44 bytes whose text chunk claims 1.9 GB: the file ends inside it, nothing is set aside for it.
    const std::string claim = pngDeclaringHugeText();
    ASSERT_EQ(claim.size(), 44u);
    EXPECT_LT(peakGrowthMb([&] { EXPECT_FALSE(decodeImage(claim.data(), claim.size(), px, 64, &error)); }),
              4.0);
    EXPECT_EQ(error, "the file ends early");
}

TEST(ImageDecoderTest, ACutPictureCostsTheRowsItHeldAndAStoppedDecodeFreesItsPixels) {
    // 4096 x 4096 would be 64 MiB of pixels; cut after its first compressed bytes it holds a few rows.
    const std::string whole = plainPng(4096, 4096);
    const std::string cut = whole.substr(0, 143);
    PixelBuffer px;
    std::string error;
    EXPECT_LT(peakGrowthMb([&] { EXPECT_FALSE(decodeImage(cut.data(), cut.size(), px, 4096, &error)); }),
              16.0);
    EXPECT_EQ(error, "the file ends early");
    EXPECT_TRUE(px.rgba.empty());
    EXPECT_FALSE(checkPicture(cut.data(), cut.size(), 4096));

    // Asked to stop after a few looks: fails as no longer wanted, having decoded a few rows.
    int looks = 0;
    EXPECT_LT(peakGrowthMb([&] {
                  EXPECT_FALSE(
                      decodeImage(whole.data(), whole.size(), px, 4096, &error, [&] { return ++looks > 3; }));
              }),
              16.0);
    EXPECT_EQ(error, "no longer wanted");
    // The first three looks answer false and the fourth true; a count of 4 shows that the decoder
    // did not ask again after being told to stop.
    EXPECT_EQ(looks, 4);
    EXPECT_TRUE(px.rgba.empty());

    // Whole, checked without keeping its pixels, and decoded.
    EXPECT_LT(
        peakGrowthMb([&] { EXPECT_TRUE(checkPicture(whole.data(), whole.size(), 4096, &error)) << error; }),
        16.0);
    EXPECT_FALSE(checkPicture(whole.data(), whole.size(), 4095));
    // Last, because its 64 MiB raise the process's peak, and a bounded check after it could miss
    // smaller waste.
    ASSERT_TRUE(decodeImage(whole.data(), whole.size(), px, 4096));
    EXPECT_EQ(px.rgba.size(), 4096u * 4096u);
}

}  // namespace
}  // namespace mt::test
