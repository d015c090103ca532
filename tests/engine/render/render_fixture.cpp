/*
 * Gives each render test its scratch environment and the pictures it draws. SetUp points the file
 * utilities at the scratch folder and redirects the log into logLines_, which logged searches;
 * TearDown undoes this after letting background work end. The picture makers build on pixel, so
 * their colours are already premultiplied.
 */
#include "render_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/ref.h"
#include "engine/render/capture.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/file_utils.h"

namespace mt::test {

void RenderTest::SetUp() {
    FileUtils::getInstance()->setAssetRoot(dir_);
    FileUtils::getInstance()->setWritablePath(dir_);
    setLogEcho(false);
    setLogSink([this](const std::string& line) { logLines_.push_back(line); });
}

void RenderTest::TearDown() {
    // Background work is waited for first, while the cache, the log sink and the file utilities
    // are still in place.
    finishCaptures();
    TextureCache::instance().waitForPending();
    TextureCache::instance().removeAllTextures();
    AutoreleasePool::current().clear();
    setLogSink({});
    setLogEcho(true);
    FileUtils::setSource(nullptr);
    FileUtils::destroyInstance();
}

void RenderTest::writeBytes(const std::string& name, const std::string& bytes) const {
    std::FILE* f = std::fopen(pathOf(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

int RenderTest::logged(const std::string& text) const {
    return static_cast<int>(std::count_if(logLines_.begin(), logLines_.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

// Stops as well when a request still waits for a frame, since this loop draws none and would never
// end.
void RenderTest::finishCaptures() {
    // Encoding runs on a worker; its completions come back through the main-thread queue.
    while (capture::pendingCount() > 0 && !capture::wantsFrame()) main_thread::runPending();
}

uint32_t pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Adding 127 rounds to the nearest value: 7 at alpha 128 is 3.51 and becomes 4. Alpha 255
    // leaves c unchanged.
    auto pm = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return pm(r) | (pm(g) << 8) | (pm(b) << 16) | (uint32_t{a} << 24);
}

uint8_t channel(uint32_t px, int index) {
    return static_cast<uint8_t>(px >> (8 * index));
}

PixelBuffer gradientPicture(int w, int h) {
    PixelBuffer p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgba.push_back(pixel(static_cast<uint8_t>(x * 255 / std::max(1, w - 1)),
                                   static_cast<uint8_t>(y * 255 / std::max(1, h - 1)), 90));
    return p;
}

PixelBuffer discPicture(int size) {
    PixelBuffer p{size, size, {}};
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance of the pixel's centre from the disc's, 0 in the middle and 1 at the rim;
            // beyond it the clamp keeps alpha at 0.
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            p.rgba.push_back(pixel(255, 220, 40, static_cast<uint8_t>(std::clamp(1.0 - d, 0.0, 1.0) * 255)));
        }
    return p;
}

PixelBuffer twoBandPicture(int w, int h) {
    PixelBuffer p{w, h, {}};
    // An odd height gives the extra row to blue: of 5 rows, 2 are red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.rgba.push_back(y < h / 2 ? pixel(255, 0, 0) : pixel(0, 0, 255));
    return p;
}

}  // namespace mt::test
