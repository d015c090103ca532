/*
 * Checks the order in which a node tree is drawn, and which nodes hand their opacity down. Each
 * test builds a small tree, lets Node::drawTree flatten it into a draw list, and compares the
 * quads with the expected names or alphas. No renderer or window takes part, and the Director is
 * reset after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace mt;

namespace {

// Every sprite shows its own 1 x 1 picture named after it, so the draw list reads as names.
Sprite* named(const std::string& name) {
    // The name is stored as the texture's path, which is what drawn() reads back from each quad.
    Texture2D* t = Texture2D::createFromPixels(name, PixelBuffer{1, 1, {0xffffffffu}});
    Sprite* s = Sprite::createWithTexture(t);
    s->setName(name);
    return s;
}

std::vector<std::string> drawn(Node* root) {
    DrawList list;
    Node::drawTree(root, list);
    std::vector<std::string> names;
    // A quad without a texture has no path to read, so it appears as "?".
    for (const auto& q : list.quads()) names.push_back(q.texture ? q.texture->getPath() : "?");
    return names;
}

class DrawOrderTest : public ::testing::Test {
  protected:
    void TearDown() override { Director::getInstance()->reset(); }
};

TEST_F(DrawOrderTest, LocalZOrderPutsNegativesBeforeTheParentAndKeepsArrivalForEqualZ) {
    Sprite* parent = named("parent");
    parent->addChild(named("plus1"), 1);
    parent->addChild(named("minus1a"), -1);
    parent->addChild(named("zero_a"), 0);
    parent->addChild(named("minus2"), -2);
    parent->addChild(named("zero_b"), 0);
    parent->addChild(named("minus1b"), -1);
    // minus1a comes before minus1b because it was added first, though minus2 was added between
    // them. The parent draws after its negative children and before those at 0 or above.
    EXPECT_EQ(drawn(parent), (std::vector<std::string>{"minus2", "minus1a", "minus1b", "parent", "zero_a",
                                                       "zero_b", "plus1"}));

    // Reordering later counts too.
    parent->getChildByName("plus1")->setLocalZOrder(-3);
    // -3 is now the lowest value, so the child that was drawn last has to move in front of minus2.
    EXPECT_EQ(drawn(parent).front(), "plus1");
}

TEST_F(DrawOrderTest, GlobalZOrderSortsTheWholeListStably) {
    Sprite* root = named("root");
    Sprite* a = named("a");
    Sprite* deep = named("deep");
    Sprite* b = named("b");
    Sprite* under = named("under");
    root->addChild(a);
    a->addChild(deep);
    root->addChild(b);
    root->addChild(under);
    deep->setGlobalZOrder(5);
    b->setGlobalZOrder(5);
    under->setGlobalZOrder(-1);
    // Tree order is root, a, deep, b, under. Sorting by global z gives -1, 0, 0, 5, 5, and equal
    // values keep tree order, so deep stays ahead of b.
    EXPECT_EQ(drawn(root), (std::vector<std::string>{"under", "root", "a", "deep", "b"}));
}

TEST_F(DrawOrderTest, HiddenNodeHidesItsSubtree) {
    Sprite* root = named("root");
    Sprite* hidden = named("hidden");
    hidden->addChild(named("child"));
    root->addChild(hidden);
    root->addChild(named("shown"));
    // The child is still visible itself; it drops out only because its parent is hidden.
    hidden->setVisible(false);
    EXPECT_EQ(drawn(root), (std::vector<std::string>{"root", "shown"}));
}

TEST_F(DrawOrderTest, OnlyMenusAndMenuItemsPassOpacityOn) {
    Sprite* sprite = named("sprite");
    Sprite* spriteChild = named("sprite_child");
    sprite->addChild(spriteChild);
    sprite->setOpacity(128);

    Menu* menu = Menu::create();
    // The item has no pictures, so neither it nor the menu adds a quad, and the three quads below
    // are sprite, sprite_child and item_child.
    MenuItemImage* item = MenuItemImage::create("", "", nullptr);
    Sprite* itemChild = named("item_child");
    item->addChild(itemChild);
    menu->addChild(item);
    menu->setOpacity(128);
    item->setOpacity(128);

    Node* root = Node::create();
    root->addChild(sprite);
    root->addChild(menu);
    DrawList list;
    Node::drawTree(root, list);
    ASSERT_EQ(list.quads().size(), 3u);
    EXPECT_EQ(list.quads()[0].color.a, 128);
    EXPECT_EQ(list.quads()[1].color.a, 255);  // a sprite's child keeps its own opacity
    EXPECT_EQ(list.quads()[2].color.a, 64);   // 128 of 128 of 255
    // Integer division: 16384 / 255 = 64. Menu and item each scale the child's full 255 by 128 /
    // 255.
    EXPECT_EQ(itemChild->getDisplayedOpacity(), 128 * 128 / 255);
    EXPECT_EQ(spriteChild->getDisplayedOpacity(), 255);
}

}  // namespace
