/*
 * Drives a menu through the event dispatcher with made-up touches and checks which of them select
 * an item, fire its callback or pass on to other listeners. The fixture runs a scene holding one
 * button and counts its callbacks in taps. Touches are written in design coordinates and turned
 * into view pixels on the way in. Some tests add a listener behind the menu, whose counter shows
 * the touches the menu did not take. The later tests take the menu away while a press is under
 * way, from its own callback or between two touch events.
 */
#include "engine/scene/menu.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace mt;

namespace {

// Design coordinates -> the view pixels the host hands in (no view set: 960 x 640).
Vec2 view(float x, float y) {
    // View pixels count y from the top: the button's centre (300, 200) is handed in as (300, 440).
    return {x, 640.f - y};
}

// Each test gets a fresh fixture, so taps starts at 0, but the Director is shared and has to be
// reset at the end.
class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        director->runWithScene(scene);
        // A 100 x 60 button centred on (300, 200), its area (250..350, 170..230).
        item = MenuItemImage::create("button.png", "button_down.png", [this](Ref* sender) {
            ++taps;
            // item is read when the callback runs, by which time the assignment above is done.
            EXPECT_EQ(sender, item);
        });
        // A fixed size keeps the touch area independent of the picture, which would otherwise
        // decide it.
        item->setContentSize({100, 60});
        item->setPosition(300, 200);
        menu = Menu::createWithItems({item});
        scene->addChild(menu);
    }
    void TearDown() override { director->reset(); }

    // Press and release of finger 1 with no move between, so the release point alone tells whether
    // the finger left the item.
    void touch(float x0, float y0, float x1, float y1) {
        dispatcher->dispatchTouchBegan(1, view(x0, y0));
        dispatcher->dispatchTouchEnded(1, view(x1, y1));
    }

    // Members are initialized in the order declared: director must stay ahead of dispatcher, which
    // is fetched from it.
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    Scene* scene = Scene::create();
    MenuItemImage* item = nullptr;
    Menu* menu = nullptr;
    int taps = 0;
};

TEST_F(MenuTest, TapOnAnItemSelectsItAndCallsBackOnceOnRelease) {
    // Press and release fall one unit inside opposite corners of the area: a tap may wander as
    // long as it ends on the item.
    dispatcher->dispatchTouchBegan(1, view(251, 171));
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item->getPictureName(), "button_down.png");
    EXPECT_EQ(taps, 0);
    dispatcher->dispatchTouchEnded(1, view(349, 229));
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getPictureName(), "button.png");
    EXPECT_EQ(taps, 1);
    dispatcher->dispatchTouchEnded(1, view(300, 200));
    EXPECT_EQ(taps, 1) << "a second end of the same touch is not a tap";
}

TEST_F(MenuTest, ReleaseOutsideOrMovingOffDoesNothing) {
    // x = 400 is past the right edge at 350, so this press ends without a tap.
    touch(300, 200, 400, 200);
    dispatcher->dispatchTouchBegan(1, view(300, 200));
    dispatcher->dispatchTouchMoved(1, view(500, 500));
    EXPECT_FALSE(item->isSelected());
    dispatcher->dispatchTouchMoved(1, view(300, 210));
    EXPECT_TRUE(item->isSelected()) << "moving back re-selects";
    // The finger is back on the item here, so a cancel handled like a release would count a tap.
    dispatcher->dispatchTouchCancelled(1, view(300, 210));
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(taps, 0);
}

TEST_F(MenuTest, DisabledHiddenOrMissedItemsLetTheTouchThrough) {
    int below = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    // Counts the touch and then claims it: the comma expression returns true.
    listener->onTouchBegan = [&](Touch*, Event*) { return ++below, true; };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    struct Case {
        const char* what;
        bool itemEnabled, itemVisible, menuEnabled, menuVisible, sceneVisible;
        Vec2 at;
    };
    // The first five rows switch off exactly one thing and touch the button's centre; the last
    // leaves all on and touches one unit past the right edge.
    const Case cases[] = {
        {"item disabled", false, true, true, true, true, {300, 200}},
        {"item hidden", true, false, true, true, true, {300, 200}},
        {"menu disabled", true, true, false, true, true, {300, 200}},
        {"menu hidden", true, true, true, false, true, {300, 200}},
        {"an ancestor hidden", true, true, true, true, false, {300, 200}},
        {"beside the item", true, true, true, true, true, {351, 200}},
    };
    // Every row sets all five switches, so nothing carries over from the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        item->setEnabled(c.itemEnabled);
        item->setVisible(c.itemVisible);
        menu->setEnabled(c.menuEnabled);
        menu->setVisible(c.menuVisible);
        scene->setVisible(c.sceneVisible);
        int before = below;
        touch(c.at.x, c.at.y, c.at.x, c.at.y);
        // The touch the menu declined must reach the listener once, not be lost on the way.
        EXPECT_EQ(below, before + 1);
        EXPECT_EQ(taps, 0);
    }
    item->setEnabled(true);
    item->setVisible(true);
    menu->setEnabled(true);
    menu->setVisible(true);
    scene->setVisible(true);
    touch(300, 200, 300, 200);
    EXPECT_EQ(taps, 1);
    // Six rows gave six touches; the seventh, which tapped the item, never got here.
    EXPECT_EQ(below, 6) << "menus swallow";
}

TEST_F(MenuTest, FollowsOneFingerAtATime) {
    int otherTaps = 0, below = 0;
    MenuItemImage* other = MenuItemImage::create("button.png", "", [&](Ref*) { ++otherTaps; });
    other->setContentSize({100, 60});
    other->setPosition(600, 200);
    menu->addChild(other);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) { return ++below, true; };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    dispatcher->dispatchTouchBegan(1, view(300, 200));
    // Finger 1 still holds the first item, so the menu declines this press although it lands on an
    // enabled item.
    dispatcher->dispatchTouchBegan(2, view(600, 200));
    EXPECT_FALSE(other->isSelected());
    EXPECT_EQ(below, 1) << "the second finger goes on to the listeners below";
    // Lifting over the other button fires nothing, as the menu never followed this finger.
    dispatcher->dispatchTouchEnded(2, view(600, 200));
    dispatcher->dispatchTouchEnded(1, view(300, 200));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(otherTaps, 0);
    EXPECT_FALSE(item->isSelected());

    // A finger whose end never came begins again: the menu follows it anew.
    dispatcher->dispatchTouchBegan(1, view(300, 200));
    // The same finger id begins twice with no end between: the old press must be dropped and its
    // item unselected before the new one counts.
    dispatcher->dispatchTouchBegan(1, view(600, 200));
    EXPECT_FALSE(item->isSelected());
    dispatcher->dispatchTouchEnded(1, view(600, 200));
    EXPECT_EQ(otherTaps, 1);
    // A plain tap afterwards shows that the menu is not left following the finger.
    touch(600, 200, 600, 200);
    EXPECT_EQ(otherTaps, 2);
}

TEST_F(MenuTest, ACallbackThatRemovesTheMenuIsSafe) {
    item->setCallback([this](Ref*) {
        ++taps;
        // Runs while the menu is still handling the release, so the menu has to survive its own
        // removal until that call returns.
        menu->removeFromParent();
    });
    touch(300, 200, 300, 200);
    EXPECT_EQ(taps, 1);
    // Removal takes the menu's listener with it at once, before another frame runs.
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
    director->mainLoop(1.f / 30);
    touch(300, 200, 300, 200);
    EXPECT_EQ(taps, 1);
}

// Hold a button, take the menu out of play (a dialog disables it, a capture hides it, the scene
// drops it), put it back, lift: nothing fires, and the item is shown unselected meanwhile.
TEST_F(MenuTest, APressHeldWhileTheMenuIsTakenOutOfPlayActivatesNothing) {
    // A parent of the menu's own, so that an ancestor can be hidden without touching the menu.
    Node* holder = Node::create();
    scene->addChild(holder);
    // Removal drops the parent's reference; this one keeps the menu alive until holder has taken
    // it.
    menu->retain();
    menu->removeFromParent();
    holder->addChild(menu);
    menu->release();
    struct Case {
        const char* what;
        std::function<void()> out, back;
        bool unselectedAtOnce;  // else: at the finger's next move
    };
    // The first three rows change the menu itself and must unselect the item at once. Hiding
    // holder changes only the parent, so there the item need not be unselected before the next
    // move.
    const Case cases[] = {
        {"disabled", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }, true},
        {"hidden", [&] { menu->setVisible(false); }, [&] { menu->setVisible(true); }, true},
        {"removed and put back",
         [&] {
             // Balanced by the release in the row's other half, which must therefore run for each
             // removal.
             menu->retain();
             holder->removeChild(menu, false);
         },
         [&] {
             holder->addChild(menu);
             menu->release();
         },
         true},
        {"under a hidden parent", [&] { holder->setVisible(false); }, [&] { holder->setVisible(true); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher->dispatchTouchBegan(1, view(300, 200));
        ASSERT_TRUE(item->isSelected());
        c.out();
        if (c.unselectedAtOnce) {
            EXPECT_FALSE(item->isSelected());
        }
        dispatcher->dispatchTouchMoved(1, view(301, 201));
        EXPECT_FALSE(item->isSelected());
        c.back();
        // In an ordinary press, moving back onto the item selects it again; here the press was
        // dropped for good.
        dispatcher->dispatchTouchMoved(1, view(300, 200));
        EXPECT_FALSE(item->isSelected()) << "the press does not come back with the menu";
        // The release also ends the touch, so the next row starts from a new press.
        dispatcher->dispatchTouchEnded(1, view(300, 200));
        EXPECT_EQ(taps, 0);
    }
    // Disabled and enabled again within one press, with no move between: still nothing.
    dispatcher->dispatchTouchBegan(1, view(300, 200));
    // The menu is enabled again by the time the finger lifts, so a check made only at the release
    // would miss this: the press has to be dropped when the menu is disabled.
    menu->setEnabled(false);
    menu->setEnabled(true);
    dispatcher->dispatchTouchEnded(1, view(300, 200));
    EXPECT_EQ(taps, 0);
    // The next press is a press again.
    touch(300, 200, 300, 200);
    // The count covers the whole test: this tap is the only one to have fired.
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuTest, ItemsWithMissingPicturesAreEmptyAndLoggedNotFatal) {
    MenuItemImage* bare = MenuItemImage::create("no_such_picture.png", "", nullptr);
    // With no picture to measure and no size set, the item is 0 x 0.
    EXPECT_EQ(bare->getContentSize(), Size(0, 0));
    EXPECT_EQ(bare->getPictureName(), "no_such_picture.png");
    bare->selected();
    EXPECT_EQ(bare->getPictureName(), "no_such_picture.png") << "no selected picture: the normal one stays";
    bare->activate();  // no callback: nothing happens
}

}  // namespace
