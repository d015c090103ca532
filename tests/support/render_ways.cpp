/*
 * Lists the option sets to be tested, draws a frame with one of them and compares two frames pixel
 * by pixel. The single-threaded pixman setting is the yardstick, so the list leaves it out. A test
 * draws the same list with the yardstick and with each listed way, then hands both frames to the
 * comparison.
 */
#include "support/render_ways.h"

#include <cstdio>

namespace mt::test {

SoftwareOptions pixmanAlone() {
    SoftwareOptions o;
    o.threads = 1;
    o.ownLoops = SoftwareOptions::OwnLoops::None;
    return o;
}

std::vector<RenderWay> everyRenderWay(std::initializer_list<int> threadCounts) {
    using Loops = SoftwareOptions::OwnLoops;
    using Simd = SoftwareOptions::Simd;
    struct Paths {
        const char* name;
        Loops loops;
        Simd simd;
    };
    const Paths paths[] = {
        {"pixman", Loops::None, Simd::Best},
        {"fastest", Loops::Fastest, Simd::Best},
        {"fastest, baseline vector", Loops::Fastest, Simd::Baseline},
        {"fastest, plain C", Loops::Fastest, Simd::None},
        {"own loops", Loops::All, Simd::Best},
        {"own loops, baseline vector", Loops::All, Simd::Baseline},
        {"own loops, plain C", Loops::All, Simd::None},
    };
    std::vector<RenderWay> ways;
    for (const Paths& p : paths)
        for (int threads : threadCounts) {
            // With the default thread counts, 7 paths times 4 counts give 28 pairs, and this
            // leaves 27.
            if (p.loops == Loops::None && threads == 1) continue;  // the reference itself
            RenderWay w;
            w.name = std::string(p.name) + ", " + std::to_string(threads) +
                     (threads == 1 ? " thread" : " threads");
            w.options.threads = threads;
            w.options.ownLoops = p.loops;
            w.options.simd = p.simd;
            // Sharing is switched on only where there is a second thread to share with.
            w.options.shareLightFrames = threads > 1;
            ways.push_back(w);
        }
    return ways;
}

// A new renderer for each call means nothing carries over from an earlier frame.
PixelBuffer drawFrame(const DrawList& list, int w, int h, const SoftwareOptions& options) {
    auto renderer = createSoftwareRenderer(w, h, options);
    renderer->render(list);
    PixelBuffer frame;
    renderer->readPixels(frame);
    return frame;
}

::testing::AssertionResult sameFrame(const PixelBuffer& expected, const PixelBuffer& actual) {
    // Must come before the loop, which indexes both buffers by the expected one's size.
    if (expected.width != actual.width || expected.height != actual.height ||
        expected.rgba.size() != actual.rgba.size())
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    size_t first = expected.rgba.size(), count = 0;
    for (size_t i = 0; i < expected.rgba.size(); ++i)
        if (expected.rgba[i] != actual.rgba[i]) {
            // The old count is 0 only at the first mismatch, so `first` keeps the earliest index.
            if (count++ == 0) first = i;
        }
    if (count == 0) return ::testing::AssertionSuccess();
    auto rgba = [](uint32_t p) {
        char s[32];
        // Red sits in the lowest byte: 0xffc08040 prints as (64, 128, 192, 255).
        std::snprintf(s, sizeof s, "(%u, %u, %u, %u)", p & 255, p >> 8 & 255, p >> 16 & 255, p >> 24);
        return std::string(s);
    };
    // Turns the index into column and row: in a frame 960 wide, index 1930 is (10, 2).
    const size_t w = static_cast<size_t>(expected.width);
    return ::testing::AssertionFailure()
           << count << " pixels differ; the first at (" << first % w << ", " << first / w
           << "): " << rgba(actual.rgba[first]) << ", expected " << rgba(expected.rgba[first]);
}

}  // namespace mt::test
