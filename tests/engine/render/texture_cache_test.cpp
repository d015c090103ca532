/*
 * Checks the texture cache from request to pixels: a picture is asked for by name, its size is
 * read at once, and its pixels are compared, refused or abandoned. Tests write their own PNG
 * files, or bytes that only resemble them, under pathOf() and then go through the shared
 * TextureCache instance. That instance holds references of its own, so tests about lifetime drop
 * the cache's references and the autorelease pool's as separate steps. Failures show up as empty
 * or transparent textures plus a counted log line, not as null pointers.
 */
#include "engine/render/texture_cache.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/ref.h"
#include "engine/render/image_decoder.h"
#include "engine/render/png_writer.h"
#include "engine/render/texture.h"
#include "engine/storage/file_source.h"
#include "engine/storage/file_utils.h"
#include "render_fixture.h"
#include "support/picture_files.h"

namespace mt::test {
namespace {

using TextureCacheTest = RenderTest;

// Binary mode keeps every byte as stored, since tests cut and patch the result at fixed offsets. A
// file that cannot be opened gives an empty string, with no error raised.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(TextureCacheTest, PngDecodesToPremultipliedPixelsWithItsSizeKnownAtOnce) {
    // Straight RGBA in the file: a half-transparent orange and an opaque blue.
    PixelBuffer straight{3, 2, {}};
    // Red sits in the lowest byte and alpha in the highest, so this word is 0x804080ff.
    const uint32_t orange = 0xff | (0x80 << 8) | (0x40 << 16) | (0x80u << 24);
    const uint32_t blue = 0xffu << 16 | 0xffu << 24;
    straight.rgba = {orange, blue, 0, blue, orange, blue};
    ASSERT_TRUE(writePng(pathOf("pic.png"), straight, false));

    Texture2D* t = TextureCache::instance().addImage("pic.png");
    EXPECT_EQ(t->getPixelsWide(), 3);
    EXPECT_EQ(t->getPixelsHigh(), 2);
    EXPECT_EQ(t->getPath(), "pic.png");
    // The size was checked before this call, and isDecoded() only after it: by the time pixels()
    // has returned, the decode must be finished.
    const PixelBuffer& px = t->pixels();
    ASSERT_EQ(px.rgba.size(), 6u);
    EXPECT_EQ(px.rgba[0], pixel(0xff, 0x80, 0x40, 0x80));
    // Alpha 255 leaves a colour unchanged by premultiplying, so the word written to the file is
    // expected back as it was.
    EXPECT_EQ(px.rgba[1], blue);
    EXPECT_EQ(px.rgba[2], 0u);
    // Rows follow one another without padding: index 4 is 1 * 3 + 1, the middle pixel of the
    // second row.
    EXPECT_EQ(px.rgba[4], pixel(0xff, 0x80, 0x40, 0x80));
    EXPECT_TRUE(t->isDecoded());
    EXPECT_EQ(logLines_.size(), 0u);
}

TEST_F(TextureCacheTest, LoadsEachFileOnceAndDropsWhatNobodyHolds) {
    ASSERT_TRUE(writePng(pathOf("a.png"), gradientPicture(4, 4), true));
    ASSERT_TRUE(writePng(pathOf("b.png"), gradientPicture(2, 2), true));
    auto& cache = TextureCache::instance();
    Texture2D* a = cache.addImage("a.png");
    EXPECT_EQ(cache.addImage("a.png"), a);
    EXPECT_EQ(cache.addImage(pathOf("a.png")), a);  // the same file by its full path
    EXPECT_EQ(cache.getTextureForKey("a.png"), a);
    Texture2D* b = cache.addImage("b.png");
    EXPECT_EQ(cache.size(), 2u);

    RefPtr<Texture2D> held(a);  // a sprite showing "a.png"
    // Emptied first, because a reference still waiting in the pool would count as a holder and
    // keep "b.png" in the cache.
    AutoreleasePool::current().clear();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.getTextureForKey("a.png"), a);
    // Checked through the key and not through b, which may dangle once the cache has let go.
    EXPECT_EQ(cache.getTextureForKey("b.png"), nullptr);
    (void)b;

    cache.removeAllTextures();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(held->getPixelsWide(), 4);  // still alive in its holder
    EXPECT_NE(cache.addImage("a.png"), nullptr);
}

TEST_F(TextureCacheTest, MissingAndBrokenPicturesAreEmptyAndLoggedOncePerFile) {
    ASSERT_TRUE(writePng(pathOf("whole.png"), gradientPicture(8, 8), true));
    std::string png = readAll(pathOf("whole.png"));
    writeBytes("garbage.png", "this is not a picture at all, not even close");
    writeBytes("truncated.png", png.substr(0, png.size() / 2));
    writeBytes("empty.png", "");
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, so width and height fill bytes 16 to 23. Both become 0x7fffffff while the header's old
    // checksum stays, and the expected line is "corrupt", unlike the "oversized" of claims.png.
    std::string hugeHeader =
        png.substr(0, 16) + std::string("\x7f\xff\xff\xff\x7f\xff\xff\xff", 8) + png.substr(24);
    writeBytes("huge.png", hugeHeader);
    writeBytes("claims.png", pngHeaderOnly(100000, 100000));
    writeBytes("gif.png", gifHeader());
    std::string damaged = png;
    // The chunk's data begins 4 bytes after the start of "IDAT", so + 8 flips one bit in the fifth
    // data byte, past the 2-byte zlib header.
    damaged[png.find("IDAT") + 8] ^= 0x10;  // image data no longer matches its checksum
    writeBytes("damaged.png", damaged);
    // A sound header on a file too big for one read: refused before a decoder reads it.
    writeBytes("toobig.png", png);
    std::filesystem::resize_file(pathOf("toobig.png"), FileUtils::kMaxReadBytes + 1);

    struct Case {
        const char* file;
        int width, height;  // a truncated body keeps its header's size, fully transparent
        const char* logLine;
    };
    const Case cases[] = {{"nowhere.png", 0, 0, "missing picture: nowhere.png"},
                          {"garbage.png", 0, 0, "corrupt picture: garbage.png"},
                          {"empty.png", 0, 0, "corrupt picture: empty.png"},
                          {"huge.png", 0, 0, "corrupt picture: huge.png"},
                          {"claims.png", 0, 0, "oversized picture: claims.png"},
                          {"gif.png", 0, 0, "corrupt picture: gif.png"},
                          {"truncated.png", 8, 8, "corrupt picture: truncated.png"},
                          {"damaged.png", 8, 8, "corrupt picture: damaged.png"},
                          {"toobig.png", 0, 0, "oversized picture: toobig.png"}};
    auto& cache = TextureCache::instance();
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            Texture2D* t = cache.addImage(c.file);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->getPixelsWide(), c.width);
            EXPECT_EQ(t->getPixelsHigh(), c.height);
            const PixelBuffer& px = t->pixels();
            // A refused picture has 0 * 0 = 0 pixels; one whose header was sound keeps all 8 * 8 =
            // 64.
            EXPECT_EQ(px.rgba.size(), static_cast<size_t>(c.width * c.height));
            for (uint32_t p : px.rgba) ASSERT_EQ(p, 0u);
            EXPECT_EQ(logged(c.logLine), 1);
        }
        cache.removeAllTextures();  // loading again does not log again
    }
}

TEST_F(TextureCacheTest, PicturesFromOutsideThePackAreHeldToTheSmallerLimit) {
    // The pack's assets may be 16384 on a side; the writable folder (downloads, the photo) 4096.
    FileUtils::getInstance()->setWritablePath(pathOf("writable"));
    // One pixel over the smaller limit and well under the larger, so only the folder decides the
    // outcome. A height of 1 keeps the file small.
    const PixelBuffer wide = gradientPicture(kMaxOutsidePictureSide + 1, 1);
    ASSERT_TRUE(writePng(pathOf("wide.png"), wide, true));
    ASSERT_TRUE(writePng(pathOf("writable/wide.png"), wide, true));
    // A header is enough here, as the picture is refused for its stated height before any image
    // data is needed.
    writeBytes("tall.png", pngHeaderOnly(1, kMaxAssetPictureSide + 1));

    auto& cache = TextureCache::instance();
    Texture2D* asset = cache.addImage("wide.png");
    EXPECT_EQ(asset->getPixelsWide(), kMaxOutsidePictureSide + 1);
    EXPECT_EQ(asset->pixels().rgba, wide.rgba);
    Texture2D* outside = cache.addImage(pathOf("writable/wide.png"));
    EXPECT_TRUE(outside->isEmpty());
    EXPECT_EQ(logged("oversized picture: " + pathOf("writable/wide.png")), 1);
    EXPECT_TRUE(cache.addImage("tall.png")->isEmpty());
    EXPECT_EQ(logged("oversized picture: tall.png"), 1);
}

// As on a phone: the picture is inside the app's package, which only the file source opens; no
// file of its name exists, and the asset root is "".
TEST_F(TextureCacheTest, APictureOnlyTheFileSourceCanOpenIsFoundAndDecoded) {
    class Package : public FileSource {
      public:
        explicit Package(std::string png) : png_(std::move(png)) {}
        const char* name() const override { return "package"; }
        std::unique_ptr<FileReader> open(const std::string& path) const override {
            // The name must match exactly: an empty root, the search path "misc" and "inside.png"
            // have to join without a leading slash.
            if (path != "misc/inside.png") return nullptr;
            struct Entry : FileReader {
                explicit Entry(const std::string& b) : bytes(b) {}
                long long size() const override { return static_cast<long long>(bytes.size()); }
                size_t read(void* buffer, size_t count) override {
                    // Clips the last read: with 10 bytes and at = 8, asking for 4 gives 2, and the
                    // next call gives 0. Since at never passes the size, the subtraction cannot
                    // wrap.
                    const size_t n = std::min(count, bytes.size() - at);
                    std::copy_n(bytes.data() + at, n, static_cast<char*>(buffer));
                    at += n;
                    return n;
                }
                // Refers to the package's own string, so a reader must not outlive the Package
                // that opened it.
                const std::string& bytes;
                size_t at = 0;
            };
            return std::make_unique<Entry>(png_);
        }

      private:
        std::string png_;
    };
    const PixelBuffer picture = gradientPicture(5, 3);
    ASSERT_TRUE(writePng(pathOf("made.png"), picture, true));
    FileUtils::setSource(std::make_unique<Package>(readAll(pathOf("made.png"))));
    FileUtils::getInstance()->setAssetRoot("");
    FileUtils::getInstance()->addSearchPath("misc");

    Texture2D* t = TextureCache::instance().addImage("inside.png");
    // The texture keeps the name it was asked for, not the "misc/" path it was found under.
    EXPECT_EQ(t->getPath(), "inside.png");
    EXPECT_EQ(t->pixels().rgba, picture.rgba);
    EXPECT_EQ(logLines_.size(), 0u);
}

TEST_F(TextureCacheTest, PicturesMadeInMemory) {
    Texture2D* t = Texture2D::createFromPixels("made", gradientPicture(5, 3));
    EXPECT_EQ(t->getContentSize(), Size(5, 3));
    EXPECT_EQ(t->pixels().rgba.size(), 15u);
    // 4 x 4 needs 16 pixels and gets 3; the mismatch yields an empty texture, not a null one.
    PixelBuffer wrong{4, 4, std::vector<uint32_t>(3)};
    EXPECT_TRUE(Texture2D::createFromPixels("wrong", wrong)->isEmpty());
}

TEST_F(TextureCacheTest, WaitForPendingLeavesEveryPictureDecoded) {
    auto& cache = TextureCache::instance();
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 6; ++i) {
        std::string name = "p" + std::to_string(i) + ".png";
        ASSERT_TRUE(writePng(pathOf(name), gradientPicture(64 + i, 32), true));
        textures.push_back(cache.addImage(name));
    }
    cache.waitForPending();
    // Nothing has called pixels() yet, so the wait alone must have finished these decodes.
    for (Texture2D* t : textures) EXPECT_TRUE(t->isDecoded());
    // Each width differs, 64 + 5 = 69 for the last, so mixed-up results would show.
    EXPECT_EQ(textures[5]->pixels().width, 69);
}

TEST_F(TextureCacheTest, APictureNobodyHoldsAnyMoreStopsDecodingAndFreesItsPixels) {
    // Four 4096 x 4096 pictures (64 MiB of pixels each), dropped as soon as they are asked for,
    // as a scene's build step drops the pictures of the scene before it: their decodes end
    // within a few rows, so the peak stays far below even one of them.
    const std::string png = plainPng(4096, 4096);
    auto& cache = TextureCache::instance();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "big" + std::to_string(i) + ".png";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // addImage() opens it.
        std::ofstream(pathOf(name), std::ios::binary) << png;
        EXPECT_EQ(cache.addImage(name)->getPixelsWide(), 4096);
    }
    // The cache and the pool must both let go before the wait; otherwise the textures still have a
    // holder and would be decoded in full.
    cache.removeAllTextures();
    AutoreleasePool::current().clear();
    cache.waitForPending();
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the process's peak, in KiB on Linux, so the division gives MiB of growth. One
    // full picture takes 4096 * 4096 * 4 bytes = 64 MiB and would break the limit of 48.
    EXPECT_LT(static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0, 48.0);
    EXPECT_EQ(logLines_.size(), 0u);  // a picture nobody wants is not reported as broken
}

}  // namespace
}  // namespace mt::test
