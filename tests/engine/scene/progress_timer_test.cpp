/*
 * Checks which part of a picture a progress bar shows and what it draws for it. A table of bar
 * settings is run through one test that compares the shown rectangle, the unchanged bounding box
 * and the corners and texture area of the drawn quad. A second test covers the empty bar and the
 * missing sprite. Everything is drawn into a DrawList, and the pictures are made from pixels in
 * memory.
 */
#include "engine/scene/progress_timer.h"

#include <gtest/gtest.h>

#include "engine/director/director.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/scene/sprite.h"

using namespace mt;

namespace {

// The two rectangles count y from opposite ends, so texRect's y is 100 minus the top of shown. For
// 25% from the bottom, shown covers y 0 to 25 and the picture rows start at 100 - 25 = 75.
struct BarCase {
    const char* what;
    Vec2 midpoint, rate;
    float percentage;
    Rect shown;    // in the display's space, y up
    Rect texRect;  // in the picture, y from the top
};

// A 200 x 100 picture.
const BarCase kBars[] = {
    {"from the left, 30%", {0, 0.5f}, {1, 0}, 30, {0, 0, 60, 100}, {0, 0, 60, 100}},
    {"from the left, full", {0, 0.5f}, {1, 0}, 100, {0, 0, 200, 100}, {0, 0, 200, 100}},
    {"from the bottom, 25%", {0.5f, 0}, {0, 1}, 25, {0, 0, 200, 25}, {0, 75, 200, 25}},
    {"from the top, 25%", {0.5f, 1}, {0, 1}, 25, {0, 75, 200, 25}, {0, 0, 200, 25}},
    {"from the top, 60%", {0.5f, 1}, {0, 1}, 60, {0, 40, 200, 60}, {0, 0, 200, 60}},
    {"clamped above 100", {0, 0.5f}, {1, 0}, 150, {0, 0, 200, 100}, {0, 0, 200, 100}},
};

// Compared with a tolerance, since percentages such as 30 / 100 are not exact in float.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-3);
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-3);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3);
}

TEST(ProgressTimerTest, BarShowsThePartTheMidpointAndRateUncover) {
    Texture2D* picture = Texture2D::createFromPixels(
        "bar.png", PixelBuffer{200, 100, std::vector<uint32_t>(200 * 100, 0xffffffffu)});
    for (const auto& c : kBars) {
        SCOPED_TRACE(c.what);
        ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(picture));
        bar->setType(ProgressTimer::Type::Bar);
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percentage);
        // The picture is centred on this point, which puts the corner of its box at (500 - 100,
        // 300 - 50) = (400, 250).
        bar->setPosition(500, 300);
        expectRect(bar->getShownRect(), c.shown);
        // Size and box stay the whole picture's.
        expectRect(bar->getBoundingBox(), {400, 250, 200, 100});

        DrawList list;
        Node::drawTree(bar, list);
        // Stops the test here if there is no quad, because the next line reads the first one.
        ASSERT_EQ(list.quads().size(), 1u);
        const DrawQuad& q = list.quads()[0];
        expectRect(q.texRect, c.texRect);
        // The quad is the shown part moved by the box's corner. For 60% from the top, y runs from
        // 250 + 40 = 290 to 250 + 100 = 350.
        EXPECT_NEAR(q.bl.x, 400 + c.shown.getMinX(), 1e-3);
        EXPECT_NEAR(q.bl.y, 250 + c.shown.getMinY(), 1e-3);
        EXPECT_NEAR(q.tr.x, 400 + c.shown.getMaxX(), 1e-3);
        EXPECT_NEAR(q.tr.y, 250 + c.shown.getMaxY(), 1e-3);
        EXPECT_EQ(bar->getPictureName(), "bar.png");
    }
    Director::getInstance()->reset();
}

TEST(ProgressTimerTest, EmptyBarDrawsNothing) {
    Texture2D* picture =
        Texture2D::createFromPixels("bar.png", PixelBuffer{4, 4, std::vector<uint32_t>(16, 0u)});
    ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(picture));
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    // Values below zero are clamped to 0, and at 0 no quad is added at all, not even one without
    // area.
    bar->setPercentage(-5);
    EXPECT_EQ(bar->getPercentage(), 0.f);
    DrawList list;
    Node::drawTree(bar, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
    Director::getInstance()->reset();
}

}  // namespace
