/*
 * Checks a sprite's size, texture rectangle, flipping and change of picture through the quads it
 * draws, and the same for a menu item with two pictures. The pictures are read from the test
 * assets, so the fixture sets the asset root before a test and clears the director, the texture
 * cache and the file utilities after it. Positions are those of the centre, from which the
 * expected corners follow.
 */
#include "engine/scene/sprite.h"

#include <gtest/gtest.h>

#include "engine/director/director.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu_item_image.h"
#include "engine/storage/file_utils.h"

using namespace mt;

namespace {

// Real pictures of the placeholder pack: "back_btn.png" and "next_btn.png" are 94 x 94.
class SpriteTest : public ::testing::Test {
  protected:
    void SetUp() override { FileUtils::getInstance()->setAssetRoot(MT_TEST_ASSETS); }
    void TearDown() override {
        Director::getInstance()->reset();
        TextureCache::instance().removeAllTextures();
        FileUtils::destroyInstance();
    }
};

TEST_F(SpriteTest, PictureRectangleAndChangeOfPicture) {
    Sprite* s = Sprite::create("back_btn.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(94, 94));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(s->getPictureName(), "back_btn.png");
    s->setPosition(100, 100);

    // The rectangle also becomes the content size. A 30 x 40 part centred on (100, 100) spans x 85
    // to 115 and y 80 to 120.
    s->setTextureRect(Rect(10, 20, 30, 40));
    EXPECT_EQ(s->getContentSize(), Size(30, 40));
    DrawList list;
    Node::drawTree(s, list);
    ASSERT_EQ(list.quads().size(), 1u);
    EXPECT_EQ(list.quads()[0].texRect, Rect(10, 20, 30, 40));
    EXPECT_EQ(list.quads()[0].bl, Vec2(85, 80));
    EXPECT_EQ(list.quads()[0].tr, Vec2(115, 120));

    s->setFlippedX(true);
    // Emptied first, so that quads()[0] below comes from this draw and not from the one before.
    list.clear();
    Node::drawTree(s, list);
    EXPECT_EQ(list.quads()[0].bl, Vec2(115, 80)) << "the picture's left edge drawn on the right";

    // A new picture drops the 30 x 40 rectangle set earlier and shows the whole 94 x 94 again.
    s->setTexture("next_btn.png");
    EXPECT_EQ(s->getPictureName(), "next_btn.png");
    EXPECT_EQ(s->getContentSize(), Size(94, 94));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 94, 94));
}

TEST_F(SpriteTest, MissingPictureGivesAnEmptySpriteThatDrawsNothing) {
    EXPECT_EQ(Sprite::create(""), nullptr);
    Sprite* s = Sprite::create("nowhere/missing.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    // The name asked for is kept even though no such picture was found.
    EXPECT_EQ(s->getPictureName(), "nowhere/missing.png");
    DrawList list;
    Node::drawTree(s, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SpriteTest, MenuItemTakesItsSizeFromTheNormalPictureAndDrawsTheShownOne) {
    MenuItemImage* item = MenuItemImage::create("back_btn.png", "next_btn.png", nullptr);
    item->setPosition(80, 490);
    // Half of 94 is 47, so the box starts at (80 - 47, 490 - 47) = (33, 443).
    EXPECT_EQ(item->getBoundingBox(), Rect(33, 443, 94, 94));
    DrawList list;
    Node::drawTree(item, list);
    ASSERT_EQ(list.quads().size(), 1u);
    EXPECT_EQ(list.quads()[0].texture->getPath(), "back_btn.png");
    EXPECT_EQ(list.quads()[0].bl, Vec2(33, 443));
    // Selecting only switches which picture is drawn, so the item needs no new position or size.
    item->selected();
    list.clear();
    Node::drawTree(item, list);
    EXPECT_EQ(list.quads()[0].texture->getPath(), "next_btn.png");
}

}  // namespace
