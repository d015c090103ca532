// What each action does to its node.
#include "engine/action/actions.h"

#include <functional>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/file_utils.h"

namespace mt::test {
namespace {

using ActionsTest = ActionTest;

// "To" actions: from the value at the start to the target; half-way after half the time.
struct ToCase {
    const char* name;
    std::function<void(Node*)> setUp;
    std::function<FiniteTimeAction*()> make;  // lasts 1 s
    // Packs several properties into one number by weighting them, so that a single comparison also
    // notices a property that should have stayed as it was.
    std::function<float(Node*)> read;
    // Expected reading after 15 of the 30 frames, in the same weighting as `read`.
    float half;
    float end;
};

// Every case lasts 1 s, which is 30 frames of the fixture's clock, and is read at frames 15 and
// 30. The start value is whatever setUp left on the node: a fade from 200 to 100 must read 150
// half-way, and a turn from 350 to 10 degrees passes 180 instead of crossing 360.
TEST_F(ActionsTest, ToActionsInterpolateFromTheStartValue) {
    const ToCase cases[] = {
        {"move to", [](Node* n) { n->setPosition(100, 40); },
         [] {
             // Half-way from (100, 40) the node is at (150, 60), read as 150 + 1000 * 60 = 60150.
             return MoveTo::create(1.f, {200, 80});
         },
         [](Node* n) { return n->getPositionX() + 1000.f * n->getPositionY(); }, 150.f + 60000.f,
         200.f + 80000.f},
        {"scale to", [](Node* n) { n->setScale(2.f); }, [] { return ScaleTo::create(1.f, 1.f); },
         [](Node* n) { return n->getScaleX() + 10.f * n->getScaleY(); }, 16.5f, 11.f},
        {"scale to x, y", [](Node*) {}, [] { return ScaleTo::create(1.f, 3.f, 0.f); },
         [](Node* n) { return n->getScaleX() + 10.f * n->getScaleY(); }, 7.f, 3.f},
        {"rotate to: plain, not the short way", [](Node* n) { n->setRotation(350.f); },
         [] { return RotateTo::create(1.f, 10.f); }, [](Node* n) { return n->getRotation(); }, 180.f, 10.f},
        {"rotate to in 2D leaves the x and y turns",
         [](Node* n) {
             // The x and y turns are set to non-zero values so that a one-angle RotateTo that
             // reset them would show. Only the last term moves: 0, then 30 and 60 degrees, times
             // 1000.
             n->setRotation3D({20.f, 40.f, 0.f});
         },
         [] { return RotateTo::create(1.f, 60.f); },
         [](Node* n) {
             return n->getRotation3D().x + 100.f * n->getRotation3D().y + 1000.f * n->getRotation();
         },
         20.f + 4000.f + 30000.f, 20.f + 4000.f + 60000.f},
        {"rotate to about three axes",
         [](Node* n) {
             // Each axis runs on its own from (20, 40, 10) to (0, 90, -30), so half-way is (10,
             // 65, -10), read as 10 + 6500 - 10000 = -3490.
             n->setRotation3D({20.f, 40.f, 10.f});
         },
         [] { return RotateTo::create(1.f, Vec3(0.f, 90.f, -30.f)); },
         [](Node* n) {
             return n->getRotation3D().x + 100.f * n->getRotation3D().y + 1000.f * n->getRotation();
         },
         10.f + 6500.f - 10000.f, 0.f + 9000.f - 30000.f},
        {"skew to", [](Node* n) { n->setSkewX(10.f); }, [] { return SkewTo::create(1.f, 30.f, -20.f); },
         [](Node* n) { return n->getSkewX() + 1000.f * n->getSkewY(); }, 20.f - 10000.f, 30.f - 20000.f},
        {"fade to", [](Node* n) { n->setOpacity(200); }, [] { return FadeTo::create(1.f, 100); },
         [](Node* n) { return float(n->getOpacity()); }, 150.f, 100.f},
        {"fade in", [](Node* n) { n->setOpacity(55); }, [] { return FadeIn::create(1.f); },
         [](Node* n) { return float(n->getOpacity()); }, 155.f, 255.f},
    };
    for (const ToCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each case keeps the properties set by one case out of the next.
        Node* node = addNode();
        c.setUp(node);
        node->runAction(c.make());
        frames(15);
        // The tolerance allows for rounding in the summed frame times; at the end the target value
        // itself is expected.
        EXPECT_NEAR(c.read(node), c.half, 0.02f);
        frames(15);
        EXPECT_FLOAT_EQ(c.read(node), c.end);
    }
}

// MoveBy adds each frame's share to the current position instead of computing it from the start.
// The first half brings x to 50, the game then sets 500, and the remaining 50 gives 550; working
// from the start would pull the node back to 100.
TEST_F(ActionsTest, MoveByKeepsAMoveTheGameMadeMeanwhile) {
    Node* node = addNode({0, 0});
    node->runAction(MoveBy::create(1.f, {100, 0}));
    frames(15);
    node->setPosition(500, 500);  // the game moves the node to a new target
    frames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 550.f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 500.f);
}

// Actions of one kind can overlap because each adds only its own share. At 0.5 s the long move has
// given 50 in x and the short one its full 40 in y.
TEST_F(ActionsTest, ByActionsOnOneNodeAddUp) {
    Node* node = addNode({0, 0});
    node->setRotation3D({0, 10, 0});
    node->runAction(MoveBy::create(1.f, {100, 0}));
    node->runAction(MoveBy::create(0.5f, {0, 40}));
    node->runAction(RotateBy::create(1.f, Vec3(0, 90, 0)));  // a door swinging on its hinge
    node->runAction(RotateBy::create(1.f, -360.f));          // a tire of a van driving left
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 50.f, 1e-3f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 40.f);
    frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(100, 40));
    // The turn starts at 10 and adds 90. The one-angle RotateBy changes only the plain rotation,
    // which is left at -360 and not wrapped to 0.
    EXPECT_FLOAT_EQ(node->getRotation3D().y, 100.f);
    EXPECT_FLOAT_EQ(node->getRotation(), -360.f);
    EXPECT_FLOAT_EQ(node->getRotation3D().x, 0.f);
}

TEST_F(ActionsTest, BlinkShowsTheSecondHalfOfEachSliceAndRestoresVisibility) {
    for (bool startVisible : {true, false}) {
        SCOPED_TRACE(startVisible ? "starts visible" : "starts hidden");
        Node* node = addNode();
        node->setVisible(startVisible);
        node->runAction(Blink::create(1.f, 2));  // slices of 0.5 s: shown in (0.25, 0.5), (0.75, 1)
        std::string pattern;
        // Ten steps of 0.1 s: 0.3 and 0.4 fall in the shown half of the first slice, 0.8 and 0.9
        // in that of the second, and 0.5 already opens the second slice hidden.
        for (int i = 0; i < 10; ++i) {
            frames(1, 0.1f);
            pattern += node->isVisible() ? 'v' : '-';
        }
        // The tenth character is left out because it is the restored visibility, which differs
        // between the two runs.
        EXPECT_EQ(pattern.substr(0, 9), "--vv---vv");
        EXPECT_EQ(node->isVisible(), startVisible);  // the last frame is the stop

        // Stopped at 0.3 s, in a shown part of the blink, so the node that started hidden must be
        // hidden again by the stop itself.
        node->runAction(Blink::create(1.f, 2));
        frames(3, 0.1f);
        node->stopAllActions();
        EXPECT_EQ(node->isVisible(), startVisible);
    }
}

// Instant actions take no time of their own. Show runs in the first frame along with half of the
// delay; the second frame ends the delay and must run both Hide and Place at once.
TEST_F(ActionsTest, InstantsShowHideAndPlace) {
    Node* node = addNode();
    node->setVisible(false);
    node->runAction(
        Sequence::create({Show::create(), DelayTime::create(0.1f), Hide::create(), Place::create({7, 8})}));
    frames(1, 0.05f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2());
    frames(1, 0.05f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
}

// The sequence belongs to `runner`, but its middle step moves `door`. After 29 frames the delay
// has used 15 and the move 14 of its 15, so the door is at 10 + 20 * 14 / 15; frame 30 completes
// it.
TEST_F(ActionsTest, TargetedActionRunsOnTheOtherNode) {
    Node* runner = addNode({0, 0});
    Node* door = addNode({10, 10});
    runner->runAction(Sequence::create({DelayTime::create(0.5f),
                                        TargetedAction::create(door, MoveBy::create(0.5f, {20, 0})),
                                        MoveBy::create(0.5f, {0, 5})}));
    frames(29);
    EXPECT_FLOAT_EQ(door->getPositionX(), 10.f + 20.f * 14.f / 15.f);
    frames(1);
    EXPECT_EQ(door->getPosition(), Vec2(30, 10));
    // The runner's own move is only due from here on; the tolerance covers a sliver of time that
    // rounding may carry into it.
    EXPECT_NEAR(runner->getPositionY(), 0.f, 1e-4f);
    frames(15);
    EXPECT_EQ(runner->getPosition(), Vec2(0, 5));
    EXPECT_EQ(door->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ClonesRunIndependently) {
    Node* a = addNode({0, 0});
    Node* b = addNode({0, 0});
    auto* bob = RepeatForever::create(
        Sequence::create({MoveBy::create(0.5f, {0, 10}), MoveBy::create(0.5f, {0, -10})}));
    a->runAction(bob);
    frames(15);
    // The clone is taken while the original is at the top of its swing, yet starts from the
    // beginning: 15 frames later `a` is back at 0 and `b` has just risen to 10.
    b->runAction(bob->clone());
    frames(15);
    EXPECT_NEAR(a->getPositionY(), 0.f, 1e-4f);
    EXPECT_NEAR(b->getPositionY(), 10.f, 1e-4f);
}

class PictureActionsTest : public ActionTest {
  protected:
    void SetUp() override {
        ActionTest::SetUp();
        FileUtils::getInstance()->setAssetRoot(MT_TEST_ASSETS);
    }
    void TearDown() override {
        // The base class goes first: it takes down the node tree and empties the release pool, so
        // the sprites are let go before the texture cache is cleared and the file access is
        // destroyed.
        ActionTest::TearDown();
        TextureCache::instance().removeAllTextures();
        FileUtils::destroyInstance();
    }
};

// ProgressTo starts from the bar's own 20, so half-way is 20 + 80 / 2 = 60, while ProgressFromTo
// ignores the current value and jumps to its given 50.
TEST_F(PictureActionsTest, ProgressToStartsFromTheCurrentPercentage) {
    auto* bar = ProgressTimer::create(Sprite::create("star.png"));
    root_->addChild(bar);
    bar->setPercentage(20.f);
    // Frame 30 ends the first action and already starts the next, which sets the bar to 50, so the
    // 100 in between can only be caught by a callback within the sequence.
    float reached = 0.f;
    bar->runAction(Sequence::create({ProgressTo::create(1.f, 100.f),
                                     CallFunc::create([&] { reached = bar->getPercentage(); }),
                                     ProgressFromTo::create(1.f, 50.f, 0.f)}));
    frames(15);
    EXPECT_NEAR(bar->getPercentage(), 60.f, 1e-3f);
    frames(15);
    EXPECT_FLOAT_EQ(reached, 100.f);
    EXPECT_NEAR(bar->getPercentage(), 50.f, 1e-3f);
    frames(30);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0.f);

    Node* plain = addNode();  // on a node that is no bar display it does nothing
    plain->runAction(ProgressTo::create(0.1f, 50.f));
    // Five frames are about 0.17 s, longer than the action's 0.1 s, so it must have finished and
    // been removed.
    frames(5);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
}

TEST_F(PictureActionsTest, AnimateShowsEachFrameForItsDelayAndStaysOnTheLast) {
    const std::vector<std::string> files = {"star.png", "back_btn.png", "pointing-hand.png"};
    auto* animation = Animation::create();
    for (const auto& f : files) animation->addSpriteFrameWithFile(f);
    animation->setDelayPerUnit(0.1f);
    animation->setLoops(2);
    // Starts with a picture that is not in the animation, so that every name recorded below must
    // have been set by Animate.
    auto* sprite = Sprite::create("next_btn.png");
    root_->addChild(sprite);
    sprite->runAction(Animate::create(animation));
    std::vector<std::string> shown;
    // Two loops of three frames at 0.1 s last 0.6 s; the last two of these eight steps check that
    // nothing changes afterwards. The first reading is at 0.1 s, already frame 1, so star.png is
    // seen only when the second loop begins.
    for (int i = 0; i < 8; ++i) {
        frames(1, 0.1f);
        shown.push_back(sprite->getPictureName());
    }
    // Frame k during [k * 0.1, (k + 1) * 0.1) of each loop; after 0.6 s the last frame stays.
    EXPECT_EQ(shown, (std::vector<std::string>{"back_btn.png", "pointing-hand.png", "star.png",
                                               "back_btn.png", "pointing-hand.png", "pointing-hand.png",
                                               "pointing-hand.png", "pointing-hand.png"}));
    EXPECT_EQ(sprite->getContentSize(), Size(80, 100));  // the real picture, not just its name
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace mt::test
