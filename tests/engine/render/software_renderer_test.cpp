#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "engine/render/draw_list.h"
#include "engine/render/image_decoder.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "render_fixture.h"
#include "support/render_ways.h"

namespace mt::test {
namespace {

using SoftwareRendererTest = RenderTest;

// Window pixel (x, y from the top) of a frame.
uint32_t at(const PixelBuffer& frame, int x, int y) {
    // Widening y first does the row offset in size_t. There is no range check, so x and y must lie
    // inside the frame.
    return frame.rgba[static_cast<size_t>(y) * frame.width + x];
}

PixelBuffer draw(Renderer& r, const DrawList& list) {
    r.render(list);
    PixelBuffer frame;
    // A failed read is reported but does not stop the test, because an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(r.readPixels(frame));
    return frame;
}

// Builds an untextured quad. With y up, the rectangle's minimum corner is the bottom left one.
DrawQuad solid(Rect design, Color4B color, BlendFunc blend = BlendFunc::alphaPremultiplied()) {
    DrawQuad q;
    q.bl = {design.getMinX(), design.getMinY()};
    q.br = {design.getMaxX(), design.getMinY()};
    q.tl = {design.getMinX(), design.getMaxY()};
    q.tr = {design.getMaxX(), design.getMaxY()};
    q.color = color;
    q.blend = blend;
    return q;
}

Affine rotation(float degrees) {
    // Clockwise on screen for positive angles, as nodes turn.
    float r = degToRad(degrees);
    // At 90 degrees this is {0, -1, 1, 0}: the x axis (1, 0) turns to (0, -1), which points down
    // in a space with y up.
    return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0.f, 0.f};
}

// The frame of the reference picture: one of each kind of quad the scenes draw.
DrawList referenceScene(Texture2D* gradient, Texture2D* disc) {
    // Any change to this list, its order or its numbers changes the frame, so the stored reference
    // must then be rewritten.
    DrawList list;
    const Rect whole(0, 0, 128, 128), discRect(0, 0, 96, 96);
    const Color4B white{};
    list.addPicture(gradient, whole, {128, 128}, Affine::translation(40, 460), white,
                    BlendFunc::alphaPremultiplied());
    list.addPicture(disc, discRect, {96, 96}, Affine::translation(210, 476), white,
                    BlendFunc::alphaPremultiplied());
    list.addPicture(disc, discRect, {96, 96}, Affine::translation(320, 476), {255, 128, 64, 128},
                    BlendFunc::alphaPremultiplied());
    list.addPicture(disc, discRect, {96, 96}, Affine::translation(430, 476), white,
                    BlendFunc::alphaNonPremultiplied());
    // This disc spans x 560 to 656 and the next one starts at 600, so the two additive discs
    // overlap and their light adds up.
    list.addPicture(disc, discRect, {96, 96}, Affine::translation(560, 476), {255, 255, 255, 200},
                    BlendFunc::additive());
    list.addPicture(disc, discRect, {96, 96}, Affine::translation(600, 500), {80, 160, 255, 255},
                    BlendFunc{BlendFunc::ONE, BlendFunc::ONE});
    // Transforms apply from right to left: the disc is scaled first, then turned, then moved into
    // place.
    list.addPicture(disc, discRect, {96, 96},
                    Affine::translation(700, 520) * rotation(45) * Affine::scaling(0.6f, 1.2f),
                    {255, 80, 80, 255}, BlendFunc::additive());
    // The rightmost translation puts the centre of the 128 x 128 picture on the origin, so it
    // scales and turns about its centre, which ends up at (200, 200).
    list.addPicture(gradient, whole, {128, 128},
                    Affine::translation(200, 200) * rotation(30) * Affine::scaling(1.5f, 1.f) *
                        Affine::translation(-64, -64),
                    white, BlendFunc::alphaPremultiplied());
    // A sub-rectangle counted from the picture's top, doubled and mirrored.
    list.addPicture(gradient, Rect(32, 0, 64, 48), {64, 48},
                    Affine::translation(560, 150) * Affine::scaling(-2.f, 2.f), white,
                    BlendFunc::alphaPremultiplied());
    list.add(solid(Rect(600, 40, 300, 200), {255, 0, 0, 128}));
    // add() takes no transform, so the corners are turned here by hand. The square is built around
    // the origin to make it turn about its own centre.
    DrawQuad turned = solid(Rect(-40, -40, 80, 80), {0, 200, 0, 255});
    for (Vec2* p : {&turned.bl, &turned.br, &turned.tl, &turned.tr})
        *p = (Affine::translation(820, 360) * rotation(20)).apply(*p);
    list.add(turned);
    return list;
}

// A busy frame like the game's heaviest: an opaque backdrop, a soft picture stretched over the
// whole design area, turned and scaled sprites (some over the edges), upright tinted additive
// dots of many sizes and a few tinted and translucent pictures.
DrawList heavyScene(Texture2D* backdrop, Texture2D* gradient, Texture2D* disc) {
    DrawList list;
    uint32_t seed = 12345;
    auto next = [&](float lo, float hi) {  // a fixed sequence, whatever the standard library
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8 & 0xffff) / 65535.f;
    };
    const Color4B white{};
    list.addPicture(backdrop, Rect(0, 0, 960, 640), {960, 640}, Affine::identity(), white,
                    BlendFunc::alphaPremultiplied());
    list.addPicture(disc, Rect(0, 0, 96, 96), {96, 96}, Affine::scaling(10.f, 640.f / 96.f),
                    {255, 255, 255, 160}, BlendFunc::alphaPremultiplied());
    for (int i = 0; i < 12; ++i) {
        // One draw per statement: the order of a call's arguments is the compiler's choice.
        const float s = next(0.5f, 1.6f), x = next(-40, 1000), y = next(-40, 680), turn = next(-180, 180),
                    stretch = next(0.7f, 1.3f);
        list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128},
                        Affine::translation(x, y) * rotation(turn) * Affine::scaling(s, s * stretch) *
                            Affine::translation(-64, -64),
                        i % 4 == 3 ? Color4B{255, 200, 120, 200} : white, BlendFunc::alphaPremultiplied());
    }
    for (int i = 0; i < 300; ++i) {
        const float size = next(4, 60), x = next(-20, 980), y = next(-20, 660);
        list.addPicture(
            disc, Rect(0, 0, 96, 96), {96, 96},
            Affine::translation(x, y) * Affine::scaling(size / 96, size / 96) * Affine::translation(-48, -48),
            {static_cast<uint8_t>(next(0, 255)), static_cast<uint8_t>(next(0, 255)),
             static_cast<uint8_t>(next(0, 255)), static_cast<uint8_t>(next(20, 255))},
            BlendFunc::additive());
    }
    list.addPicture(gradient, Rect(16, 16, 64, 64), {64, 64}, Affine::translation(300, 300),
                    {255, 255, 255, 100}, BlendFunc::alphaPremultiplied());
    list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128}, Affine::translation(420, 260),
                    {60, 255, 160, 255}, BlendFunc::alphaPremultiplied());
    return list;
}

// A scene as the game's look when the design area is stretched over a larger screen: flat opaque
// and flat cut-out pictures (the placeholder art's kind) with soft and hard edges, upright at
// fractional places, some over the frame's edges, mirrored, translucent and tinted.
DrawList stretchedScene(Texture2D* bands, Texture2D* gradient, Texture2D* disc) {
    DrawList list;
    const Color4B white{};
    const BlendFunc over = BlendFunc::alphaPremultiplied();
    list.addPicture(bands, Rect(0, 0, 96, 64), {96, 64}, Affine::scaling(10, 10), white, over);
    list.addPicture(disc, Rect(0, 0, 96, 96), {96, 96}, Affine::scaling(10.f, 640.f / 96.f),
                    {255, 255, 255, 160}, over);
    list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128}, Affine::translation(100.3f, 200.6f), white,
                    over);
    list.addPicture(disc, Rect(0, 0, 96, 96), {96, 96}, Affine::translation(-30.25f, 580.5f), white, over);
    list.addPicture(disc, Rect(0, 0, 96, 96), {96, 96}, Affine::translation(900.7f, -20.2f),
                    {255, 128, 64, 255}, over);
    list.addPicture(bands, Rect(10, 20, 40, 30), {40, 30},
                    Affine::translation(500, 300) * Affine::scaling(-3.f, 2.5f), white, over);
    list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128},
                    Affine::translation(640.5f, 420.25f) * Affine::scaling(1.3f, 0.7f), {255, 255, 255, 90},
                    BlendFunc::alphaNonPremultiplied());
    return list;
}

// Pictures of one colour: a translucent one, and an opaque one with a soft and a hard edge and a
// translucent band (the placeholder art's kind).
PixelBuffer flatPicture(int w, int h, uint32_t colour) {
    return PixelBuffer{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour)};
}
PixelBuffer cutOutPicture(int w, int h) {
    PixelBuffer p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 3 && y >= 2 && x < w - 3 && y < h - 2;
            const bool edge = x == 3 || y == 2;  // one row and column of half alpha
            const bool band = y >= h / 3 && y < h / 2;
            p.rgba.push_back(!inside ? 0u
                             : edge  ? pixel(40, 160, 220, 128)
                             : band  ? pixel(250, 240, 90, 96)
                                     : pixel(40, 160, 220));
        }
    return p;
}

// Translucent one-colour pictures, stretched, shrunk, turned, tinted and in runs of every length
// from 1 to 13 window pixels (the run loops' ends), drawn over a busy background.
DrawList translucentScene(Texture2D* gradient, Texture2D* flat, Texture2D* cutOut) {
    DrawList list;
    const Color4B white{};
    const BlendFunc over = BlendFunc::alphaPremultiplied();
    list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128}, Affine::scaling(7.5f, 5.f), white, over);
    list.addPicture(flat, Rect(0, 0, 40, 30), {40, 30},
                    Affine::translation(50.5f, 60.25f) * Affine::scaling(7.3f, 5.1f), white, over);
    list.addPicture(flat, Rect(0, 0, 40, 30), {40, 30}, Affine::translation(600.3f, 40.7f), white, over);
    list.addPicture(flat, Rect(0, 0, 40, 30), {40, 30},
                    Affine::translation(700, 200) * rotation(30) * Affine::scaling(2.2f, 1.7f), white, over);
    list.addPicture(flat, Rect(0, 0, 40, 30), {40, 30},
                    Affine::translation(820.6f, 90.1f) * Affine::scaling(0.55f, 0.8f), {255, 120, 60, 200},
                    over);
    list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                    Affine::translation(380.4f, 250.6f) * Affine::scaling(3.3f, 2.9f), {255, 255, 255, 170},
                    over);
    list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                    Affine::translation(100.2f, 300.3f) * Affine::scaling(0.7f, 0.6f), white, over);
    list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                    Affine::translation(300.8f, 420.2f) * Affine::scaling(-1.5f, 1.25f), white, over);
    for (int i = 0; i < 13; ++i) {
        // Runs of i + 1 window pixels at 960 wide (more when the frame is wider), at odd places.
        const float width = static_cast<float>(i + 1);
        list.addPicture(flat, Rect(0, 0, 40, 30), {40, 30},
                        Affine::translation(20.37f + 70.f * static_cast<float>(i), 560.61f) *
                            Affine::scaling(width / 40.f, 1.5f),
                        white, over);
        list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                        Affine::translation(25.1f + 70.f * static_cast<float>(i), 600.3f) *
                            Affine::scaling((width + 6.f) / 48.f, 0.8f),
                        {255, 255, 255, 140}, over);
    }
    return list;
}

// Opacity fades: the same pictures at falling opacity, each kind of quad (blit, stretched, turned,
// additive, solid, tinted) in its own row, then the scene fade's black over the left half.
DrawList fadeScene(Texture2D* gradient, Texture2D* disc, Texture2D* cutOut) {
    DrawList list;
    const BlendFunc over = BlendFunc::alphaPremultiplied();
    list.add(solid(Rect(0, 0, 960, 640), {90, 110, 70, 255}));
    const uint8_t fades[] = {255, 230, 180, 128, 77, 26, 3};
    for (int i = 0; i < 7; ++i) {
        const float x = 20.f + 135.f * static_cast<float>(i);
        const Color4B faded{255, 255, 255, fades[i]};
        list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128},
                        Affine::translation(x, 520) * Affine::scaling(0.9f, 0.9f), faded, over);
        list.addPicture(gradient, Rect(0, 0, 64, 64), {64, 64}, Affine::translation(x + 10.4f, 430.3f), faded,
                        over);
        list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                        Affine::translation(x + 0.5f, 330.5f) * Affine::scaling(2.4f, 2.1f), faded, over);
        list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128},
                        Affine::translation(x + 60, 250) * rotation(25.f + 10.f * static_cast<float>(i)) *
                            Affine::scaling(0.6f, 0.5f) * Affine::translation(-64, -64),
                        faded, over);
        list.addPicture(disc, Rect(0, 0, 96, 96), {96, 96},
                        Affine::translation(x, 90) * Affine::scaling(1.2f, 0.9f), faded,
                        BlendFunc::additive());
        list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                        Affine::translation(x + 20.3f, 20.7f) * Affine::scaling(1.7f, 1.6f),
                        {255, 150, 90, fades[i]}, over);
        list.add(solid(Rect(x, 175, 110, 20), {250, 250, 250, fades[i]}));
    }
    list.add(solid(Rect(0, 0, 480, 640), {0, 0, 0, 150}));
    return list;
}

// Pictures cut by each edge of the screen at odd offsets: blits, stretched, turned, additive,
// flat and translucent, over every side and corner.
DrawList edgeScene(Texture2D* gradient, Texture2D* disc, Texture2D* flat, Texture2D* cutOut) {
    DrawList list;
    const Color4B white{};
    const BlendFunc over = BlendFunc::alphaPremultiplied();
    list.add(solid(Rect(0, 0, 960, 640), {30, 40, 60, 255}));
    const Vec2 places[] = {{-13.7f, 200.3f},      {960 - 41.3f, 300.6f}, {400.2f, -17.9f},
                           {500.7f, 640 - 29.1f}, {-31.5f, -23.3f},      {960 - 19.9f, 640 - 11.7f},
                           {-7.1f, 640 - 57.3f},  {960 - 77.7f, -5.5f}};
    for (int i = 0; i < 8; ++i) {
        const Affine at = Affine::translation(places[i].x, places[i].y);
        switch (i % 4) {
            case 0:
                list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128}, at, white, over);
                break;
            case 1:
                list.addPicture(gradient, Rect(0, 0, 128, 128), {128, 128},
                                at * Affine::scaling(1.37f, 0.71f), white, over);
                break;
            case 2:
                list.addPicture(
                    gradient, Rect(0, 0, 128, 128), {128, 128},
                    at * rotation(17.f + 40.f * static_cast<float>(i)) * Affine::translation(-64, -64),
                    {255, 255, 255, 200}, over);
                break;
            default:
                list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36}, at * Affine::scaling(2.3f, 1.9f),
                                {255, 255, 255, 190}, over);
                break;
        }
        list.addPicture(disc, Rect(0, 0, 96, 96), {96, 96}, at * Affine::scaling(0.83f, 0.83f),
                        {255, 180, 90, 160}, BlendFunc::additive());
        list.addPicture(flat, Rect(0, 0, 40, 30), {40, 30}, at * Affine::scaling(1.9f, 2.3f), white, over);
    }
    // Turned quads across the corners, one picture and one solid.
    list.addPicture(cutOut, Rect(0, 0, 48, 36), {48, 36},
                    Affine::translation(955.5f, 320.5f) * rotation(-63) * Affine::scaling(3, 3) *
                        Affine::translation(-24, -18),
                    white, over);
    DrawQuad turned = solid(Rect(-40, -40, 80, 80), {200, 60, 200, 180});
    for (Vec2* p : {&turned.bl, &turned.br, &turned.tl, &turned.tr})
        *p = (Affine::translation(3.3f, 320.7f) * rotation(33)).apply(*p);
    list.add(turned);
    return list;
}

// The pictures every reference scene draws.
struct ScenePictures {
    Texture2D* gradient = Texture2D::createFromPixels("gradient", gradientPicture(128, 128));
    Texture2D* disc = Texture2D::createFromPixels("disc", discPicture(96));
    Texture2D* backdrop = Texture2D::createFromPixels("backdrop", gradientPicture(960, 640));
    Texture2D* bands = Texture2D::createFromPixels("bands", twoBandPicture(96, 64));
    Texture2D* flat = Texture2D::createFromPixels("flat", flatPicture(40, 30, pixel(200, 120, 40, 100)));
    Texture2D* cutOut = Texture2D::createFromPixels("cut-out", cutOutPicture(48, 36));
};

struct ReferenceCase {
    const char* name;  // tests/engine/render/data/<name>.png
    int w, h;
    DrawList list;
};

std::vector<ReferenceCase> referenceCases(const ScenePictures& p) {
    std::vector<ReferenceCase> cases;
    auto add = [&](const char* name, int w, int h, DrawList list) {
        cases.push_back({name, w, h, std::move(list)});
    };
    add("reference_frame", 960, 640, referenceScene(p.gradient, p.disc));
    add("reference_frame_301x207", 301, 207, referenceScene(p.gradient, p.disc));
    add("heavy_frame", 960, 640, heavyScene(p.backdrop, p.gradient, p.disc));
    add("heavy_frame_1200x800", 1200, 800, heavyScene(p.backdrop, p.gradient, p.disc));
    add("stretched_frame_1920x1080", 1920, 1080, stretchedScene(p.bands, p.gradient, p.disc));
    add("stretched_frame_1366x768", 1366, 768, stretchedScene(p.bands, p.gradient, p.disc));
    add("translucent_frame", 960, 640, translucentScene(p.gradient, p.flat, p.cutOut));
    add("translucent_frame_1366x768", 1366, 768, translucentScene(p.gradient, p.flat, p.cutOut));
    add("fade_frame", 960, 640, fadeScene(p.gradient, p.disc, p.cutOut));
    add("fade_frame_1920x1080", 1920, 1080, fadeScene(p.gradient, p.disc, p.cutOut));
    add("edge_frame", 960, 640, edgeScene(p.gradient, p.disc, p.flat, p.cutOut));
    add("edge_frame_1366x768", 1366, 768, edgeScene(p.gradient, p.disc, p.flat, p.cutOut));
    add("edge_frame_301x207", 301, 207, edgeScene(p.gradient, p.disc, p.flat, p.cutOut));
    return cases;
}

// Compares a frame with a stored reference picture: the pictures must stay what they were when the
// reference was made, up to rounding (1/255 on average, a few steps at the worst pixel).
void expectLikeReference(const PixelBuffer& frame, const std::string& name) {
    const std::string reference = std::string(MT_SOURCE_DIR) + "/tests/engine/render/data/" + name + ".png";
    if (std::getenv("MT_UPDATE_REFERENCE")) {
        ASSERT_TRUE(writePng(reference, frame, true));
    }
    std::ifstream in(reference, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PixelBuffer expected;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), expected)) << reference;
    ASSERT_EQ(expected.width, frame.width);
    ASSERT_EQ(expected.height, frame.height);
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < frame.rgba.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            int diff = std::abs(channel(frame.rgba[i], c) - channel(expected.rgba[i], c));
            worst = std::max(worst, diff);
            sum += diff;
        }
    const double mean = sum / (4.0 * static_cast<double>(frame.rgba.size()));
    EXPECT_LE(mean, 1.0) << "worst channel difference " << worst << "; set MT_UPDATE_REFERENCE=1 to rewrite "
                         << reference << " after an intended change";
    EXPECT_LE(worst, 4) << "mean channel difference " << mean << "; set MT_UPDATE_REFERENCE=1 to rewrite "
                        << reference << " after an intended change";
}

TEST_F(SoftwareRendererTest, DrawnFramesMatchTheStoredReferences) {
    const ScenePictures pictures;
    for (const ReferenceCase& c : referenceCases(pictures)) {
        SCOPED_TRACE(c.name);
        auto renderer = createSoftwareRenderer(c.w, c.h);
        expectLikeReference(draw(*renderer, c.list), c.name);
    }
}

// Every way of drawing (pixman alone, our loops where they pay and wherever they can, with and
// without vector arithmetic, 1 to 8 threads) gives the very bytes pixman alone draws, for every
// reference frame. One renderer per way draws all the frames of a size in turn and twice over:
// a frame must keep nothing of the one before.
TEST_F(SoftwareRendererTest, EveryWayDrawsPixmansBytes) {
    const ScenePictures pictures;
    const std::vector<ReferenceCase> cases = referenceCases(pictures);
    std::vector<PixelBuffer> expected;
    for (const ReferenceCase& c : cases) expected.push_back(drawFrame(c.list, c.w, c.h, pixmanAlone()));
    for (const RenderWay& way : everyRenderWay()) {
        SCOPED_TRACE(way.name);
        for (auto [w, h] : {std::pair{960, 640}, std::pair{301, 207}, std::pair{1200, 800},
                            std::pair{1366, 768}, std::pair{1920, 1080}}) {
            auto renderer = createSoftwareRenderer(w, h, way.options);
            for (int round = 0; round < 2; ++round)
                for (size_t i = 0; i < cases.size(); ++i) {
                    if (cases[i].w != w || cases[i].h != h) continue;
                    EXPECT_TRUE(sameFrame(expected[i], draw(*renderer, cases[i].list))) << cases[i].name;
                }
        }
    }
}

// A frame only one band tall, and a light one: still the same bytes every way.
TEST_F(SoftwareRendererTest, ThinAndLightFramesDrawPixmansBytesEveryWay) {
    const ScenePictures pictures;
    const DrawList heavy = heavyScene(pictures.backdrop, pictures.gradient, pictures.disc);
    const DrawList light = referenceScene(pictures.gradient, pictures.disc);
    for (auto [w, h] : {std::pair{960, 33}, std::pair{7, 640}}) {
        const PixelBuffer heavyFrame = drawFrame(heavy, w, h, pixmanAlone());
        const PixelBuffer lightFrame = drawFrame(light, w, h, pixmanAlone());
        for (const RenderWay& way : everyRenderWay()) {
            SCOPED_TRACE(way.name + ", " + std::to_string(w) + "x" + std::to_string(h));
            EXPECT_TRUE(sameFrame(heavyFrame, drawFrame(heavy, w, h, way.options)));
            EXPECT_TRUE(sameFrame(lightFrame, drawFrame(light, w, h, way.options)));
        }
    }
}

// The hand-over of bands between the drawing threads: many short frames on many threads, two
// different frames in turn, every one compared byte for byte with the frame drawn alone. A band
// counted as finished before it is, or a frame that returns before all its bands are drawn,
// shows as a frame with part of the other one in it; a band whose end is never counted stops
// the frames, which the watchdog below turns into a failure (the frames run on a thread of
// their own, the test's thread only waits for them to move on).
TEST_F(SoftwareRendererTest, BandsAreHandedOverWholeFrameAfterFrame) {
    const ScenePictures pictures;
    const DrawList lists[2] = {heavyScene(pictures.backdrop, pictures.gradient, pictures.disc),
                               referenceScene(pictures.gradient, pictures.disc)};
    // Tall and narrow: sixteen bands of a few thousand pixels each, finished almost at once.
    const int w = 48, h = 1024, frames = 3000;
    const PixelBuffer expected[2] = {drawFrame(lists[0], w, h, pixmanAlone()),
                                     drawFrame(lists[1], w, h, pixmanAlone())};
    SoftwareOptions options;
    options.threads = 8;
    options.shareLightFrames = true;
    auto renderer = createSoftwareRenderer(w, h, options);
    std::atomic<int> drawn{0};
    std::string failure;
    std::mutex mutex;
    std::condition_variable moved;
    std::thread drawer([&] {
        for (int frame = 0; frame < frames; ++frame) {
            const int which = frame % 2;
            const ::testing::AssertionResult same = sameFrame(expected[which], draw(*renderer, lists[which]));
            std::lock_guard<std::mutex> lock(mutex);
            if (!same) {
                failure = "frame " + std::to_string(frame) + ": " + same.message();
                drawn = frames;
            } else {
                ++drawn;
            }
            moved.notify_one();
            if (!same) break;
        }
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (int seen = 0; seen < frames; seen = drawn) {
            if (!moved.wait_for(lock, std::chrono::seconds(30), [&] { return drawn != seen; })) {
                ADD_FAILURE() << "no frame finished for 30 s after frame " << seen
                              << ": a band was never counted as finished";
                std::fflush(stdout);
                std::_Exit(1);  // the drawing thread cannot be stopped
            }
        }
    }
    drawer.join();
    EXPECT_EQ(failure, "");
}

TEST_F(SoftwareRendererTest, BlendsMixPremultipliedColourAsSpecified) {
    // One pixel of the picture over a grey background: straight (200, 100, 40) at alpha 128.
    const uint8_t a = 128;
    // All 16 pixels are alike, so the expected colour does not depend on which one is sampled.
    Texture2D* pic = Texture2D::createFromPixels(
        "pic", PixelBuffer{4, 4, std::vector<uint32_t>(16, pixel(200, 100, 40, a))});
    const int grey = 100;
    struct Case {
        const char* name;
        Color4B color;
        BlendFunc blend;
        int r, g, b;
    };
    // The colour is already premultiplied, so only the background is scaled. For red in the normal
    // case: 200 * 128 / 255 = 100.4, plus 100 * (1 - 0.502) = 49.8, gives 150.
    auto over = [&](double c, double alpha) { return static_cast<int>(std::lround(c + grey * (1 - alpha))); };
    // Additive blending leaves the background at full strength: red becomes 100.4 + 100, rounded
    // to 200.
    auto add = [&](double c) { return std::min(255, static_cast<int>(std::lround(c + grey))); };
    const double pa = a / 255.0;
    // The quad's colour multiplies the picture's, and its alpha scales colour and coverage
    // together, so at half opacity red 200 counts as 100 and the alpha as pa / 2. A tint of 128
    // likewise turns blue 40 into 20. Taking 128 / 255 as exactly one half is well within the
    // tolerance of 2.
    const Case cases[] = {
        {"normal",
         {255, 255, 255, 255},
         BlendFunc::alphaPremultiplied(),
         over(200 * pa, pa),
         over(100 * pa, pa),
         over(40 * pa, pa)},
        {"non-premultiplied",
         {255, 255, 255, 255},
         BlendFunc::alphaNonPremultiplied(),
         over(200 * pa, pa),
         over(100 * pa, pa),
         over(40 * pa, pa)},
        {"half opacity",
         {255, 255, 255, 128},
         BlendFunc::alphaPremultiplied(),
         over(100 * pa, pa / 2),
         over(50 * pa, pa / 2),
         over(20 * pa, pa / 2)},
        {"tinted",
         {255, 0, 128, 255},
         BlendFunc::alphaPremultiplied(),
         over(200 * pa, pa),
         over(0, pa),
         over(20 * pa, pa)},
        {"additive", {255, 255, 255, 255}, BlendFunc::additive(), add(200 * pa), add(100 * pa), add(40 * pa)},
        {"additive tinted", {0, 255, 255, 128}, BlendFunc::additive(), add(0), add(50 * pa), add(20 * pa)},
        {"one one",
         {255, 255, 255, 255},
         BlendFunc{BlendFunc::ONE, BlendFunc::ONE},
         add(200 * pa),
         add(100 * pa),
         add(40 * pa)},
    };
    auto renderer = createSoftwareRenderer(960, 640);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        // An opaque background over the whole design space gives each case the same start,
        // whatever the previous one left in the shared renderer.
        list.add(solid(Rect(0, 0, 960, 640), {grey, grey, grey, 255}));
        list.addPicture(pic, Rect(0, 0, 4, 4), {4, 4}, Affine::translation(100, 100), c.color, c.blend);
        PixelBuffer frame = draw(*renderer, list);
        // The picture covers design x and y from 100 to 104. Row 640 - 102 = 538 holds design y
        // 101 to 102, so this pixel lies one in from the left and bottom edges.
        uint32_t p = at(frame, 101, 640 - 102);
        EXPECT_NEAR(channel(p, 0), c.r, 2);
        EXPECT_NEAR(channel(p, 1), c.g, 2);
        EXPECT_NEAR(channel(p, 2), c.b, 2);
        // Each blend has to leave the opaque background opaque.
        EXPECT_EQ(channel(p, 3), 255);
        EXPECT_EQ(at(frame, 99, 640 - 102), pixel(grey, grey, grey));  // just outside the picture
    }
}

TEST_F(SoftwareRendererTest, DesignSpaceIsStretchedOverTheWindowWithYUp) {
    struct Case {
        int w, h;
        Rect design;
        int x0, y0, x1, y1;  // window pixels covered, y from the top, end exclusive
    };
    // The axes scale separately. In the 480 x 480 window x shrinks by 480 / 960 = 0.5 and y by 480
    // / 640 = 0.75, so the 480 x 320 rectangle at the origin covers 240 x 240 pixels. Having y up
    // puts it in the lower rows, 240 to 480.
    const Case cases[] = {
        {960, 640, Rect(0, 0, 480, 320), 0, 320, 480, 640},
        {480, 480, Rect(0, 0, 480, 320), 0, 240, 240, 480},
        {1920, 1080, Rect(480, 320, 480, 320), 960, 0, 1920, 540},
        {320, 640, Rect(96, 64, 96, 64), 32, 512, 64, 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto renderer = createSoftwareRenderer(c.w, c.h);
        DrawList list;
        list.add(solid(c.design, {255, 255, 255, 255}));
        PixelBuffer frame = draw(*renderer, list);
        ASSERT_EQ(renderer->pixelWidth(), c.w);
        ASSERT_EQ(frame.height, c.h);
        const uint32_t white = pixel(255, 255, 255), black = pixel(0, 0, 0);
        // The top left and bottom right pixels, with their outer neighbours below, pin down all
        // four edges to the exact pixel.
        EXPECT_EQ(at(frame, c.x0, c.y0), white);
        EXPECT_EQ(at(frame, c.x1 - 1, c.y1 - 1), white);
        // A neighbour exists only where the rectangle does not touch the frame's border; without
        // these checks at() would read a wrong pixel or run out of range.
        if (c.x0 > 0) {
            EXPECT_EQ(at(frame, c.x0 - 1, c.y0), black);
        }
        if (c.y0 > 0) {
            EXPECT_EQ(at(frame, c.x0, c.y0 - 1), black);
        }
        if (c.x1 < c.w) {
            EXPECT_EQ(at(frame, c.x1, c.y1 - 1), black);
        }
        if (c.y1 < c.h) {
            EXPECT_EQ(at(frame, c.x1 - 1, c.y1), black);
        }
    }
}

TEST_F(SoftwareRendererTest, TextureRectCountsFromThePictureTopAndEmptyPicturesDrawNothing) {
    Texture2D* bands = Texture2D::createFromPixels("bands", twoBandPicture(8, 8));
    Texture2D* empty = Texture2D::createFromPixels("empty", PixelBuffer{});
    auto renderer = createSoftwareRenderer(960, 640);
    DrawList list;
    // The first quad takes rows 0 to 3, the red band, and the second rows 4 to 7, the blue one.
    // Counting from the bottom would swap the two colours.
    list.addPicture(bands, Rect(0, 0, 8, 4), {8, 4}, Affine::translation(10, 10), {},
                    BlendFunc::alphaPremultiplied());
    list.addPicture(bands, Rect(0, 4, 8, 4), {8, 4}, Affine::translation(30, 10), {},
                    BlendFunc::alphaPremultiplied());
    list.addPicture(empty, Rect(0, 0, 8, 8), {8, 8}, Affine::translation(50, 10), {},
                    BlendFunc::alphaPremultiplied());
    // Out of range and edge-on quads are skipped, not drawn wrongly.
    list.addPicture(bands, Rect(6, 6, 10, 10), {10, 10}, Affine::translation(70, 10), {},
                    BlendFunc::alphaPremultiplied());
    // A zero x scale squeezes the quad into a line at x = 90, which covers no area.
    list.addPicture(bands, Rect(0, 0, 8, 8), {8, 8}, Affine::translation(90, 10) * Affine::scaling(0.f, 1.f),
                    {}, BlendFunc::alphaPremultiplied());
    PixelBuffer frame = draw(*renderer, list);
    // Row 628 holds design y 11 to 12, inside the quads that start at y = 10.
    const int row = 640 - 12;
    EXPECT_EQ(at(frame, 12, row), pixel(255, 0, 0));
    EXPECT_EQ(at(frame, 32, row), pixel(0, 0, 255));
    EXPECT_EQ(at(frame, 52, row), pixel(0, 0, 0));
    // Only the 2 x 2 pixels of the rect inside the picture, at the quad's top left.
    EXPECT_EQ(at(frame, 71, 640 - 19), pixel(0, 0, 255));
    // The rect starts at (6, 6) in an 8 x 8 picture, so only 2 columns are left. The quad begins
    // at x = 70, which makes 71 the last column drawn and 72 the first left black.
    EXPECT_EQ(at(frame, 72, 640 - 19), pixel(0, 0, 0));
    EXPECT_EQ(at(frame, 90, row), pixel(0, 0, 0));
}

TEST_F(SoftwareRendererTest, NullRendererGivesABlackFrame) {
    auto renderer = createNullRenderer(20, 10);
    DrawList list;
    list.add(solid(Rect(0, 0, 960, 640), {255, 255, 255, 255}));
    PixelBuffer frame = draw(*renderer, list);
    // 20 x 10 pixels; the size has to hold before the last one, index 199, is read.
    ASSERT_EQ(frame.rgba.size(), 200u);
    EXPECT_EQ(frame.rgba[199], pixel(0, 0, 0));
}

}  // namespace
}  // namespace mt::test
