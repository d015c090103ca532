// What a node's running actions look like on screen: the recipes the game uses for its hints
// (a pulse, the hand's bob, a sway or a slant), the endless motions that are no hint (a drift,
// a spin, a blink), and actions that end by themselves (busy, and moving when they reshape).
#include "engine/action/running_motion.h"

#include <functional>

#include "action_fixture.h"
#include "engine/action/actions.h"
#include "engine/timeline/timeline.h"

namespace mt::test {
namespace {

// One row of the table: a motion and the answers expected for it. make is a factory rather than a
// finished action, so the action is created inside the test body, next to the node that runs it.
struct MotionCase {
    const char* name;
    std::function<Action*()> make;
    // Rows fill these by position, so a new flag placed in the middle would silently shift the
    // meaning of the values in every row below.
    bool pulses, bobs, sways, busy, moving, loops;
    // The default lets the rows for actions that end by themselves stop after loops.
    bool endless = false;  // a blink and a call loop too
};

// Steps out by first and back by -first, half a second each, so a round has no net shift and can
// repeat without drifting: {0, -10} takes a node from y 100 to 90 and back to 100. One ease spans
// both halves.
ActionInterval* bySway(Vec2 first) {
    return EaseExponentialInOut::create(
        Sequence::create({MoveBy::create(0.5f, first), MoveBy::create(0.5f, -first)}));
}

// WithParamInterface adds only GetParam(); TestWithParam would bring in a second ::testing::Test
// base beside the one ActionTest already has.
class RunningMotionTest : public ActionTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(RunningMotionTest, TellsTheMotionApart) {
    const MotionCase& c = GetParam();
    Node* node = addNode({100, 100});
    node->runAction(c.make());
    // Two frames are about 0.07 s, while the shortest row that ends, the fade, lasts 2 s, so no
    // action has finished when the motion is read.
    frames(2);
    const RunningMotion m = runningMotionOf(node);
    EXPECT_EQ(m.pulses, c.pulses);
    EXPECT_EQ(m.bobs, c.bobs);
    EXPECT_EQ(m.sways, c.sways);
    EXPECT_EQ(m.busy, c.busy);
    EXPECT_EQ(m.moving, c.moving);
    EXPECT_EQ(m.loops, c.loops);
    EXPECT_EQ(m.endless, c.endless);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RunningMotionTest,
    ::testing::Values(
        MotionCase{"pulse",
                   [] {
                       // The scale swings between 1 and 0.8 for ever. Busy and moving stay false
                       // here, as in the other endless rows: they are kept for actions that end.
                       return RepeatForever::create(EaseBounceInOut::create(
                           Sequence::create({ScaleTo::create(0.5f, 1.f), ScaleTo::create(0.5f, 0.8f)})));
                   },
                   true, false, false, false, false, true, true},
        MotionCase{"bob",
                   [] {
                       return RepeatForever::create(bySway({0, -10}));
                   },
                   false, true, false, false, false, true, true},
        MotionCase{"sway",
                   [] {
                       return RepeatForever::create(bySway({10, 0}));
                   },
                   false, false, true, false, false, true, true},
        MotionCase{"slant",
                   [] {
                       // A slant changes the skew and not the position, yet it is expected to
                       // count as a sway.
                       return RepeatForever::create(Sequence::create(
                           {SkewTo::create(0.5f, 3.f, 0.f), SkewTo::create(0.5f, -3.f, 0.f)}));
                   },
                   false, false, true, false, false, true, true},
        // A cloud's drift goes to places, it does not step to and fro: no hint, but no landmark.
        MotionCase{"drift",
                   [] {
                       // A round lasts 30 s and the test looks after two frames, so the answer
                       // cannot come from having watched the node complete one.
                       return RepeatForever::create(
                           Sequence::create({MoveTo::create(15.f, Vec2(1300, 100)), DelayTime::create(15.f),
                                             Place::create({-500, 100})}));
                   },
                   false, false, false, false, false, true, true},
        MotionCase{"spin", [] { return RepeatForever::create(RotateBy::create(2.f, 360.f)); }, false, false,
                   false, false, false, true, true},
        MotionCase{"blink", [] { return RepeatForever::create(Blink::create(2.f, 1)); }, false, false, false,
                   false, false, false, true},
        MotionCase{"a call loop",
                   [] {
                       // The round waits and calls but changes nothing on the node, so loops is
                       // false and only endless sets it apart from an idle node.
                       return RepeatForever::create(
                           Sequence::create({DelayTime::create(0.5f), CallFunc::create([] {})}));
                   },
                   false, false, false, false, false, false, true},
        MotionCase{"a waiting sequence",
                   [] {
                       // The 5 s wait is still on when the motion is read: the node is busy though
                       // nothing about it moves.
                       return Sequence::create({DelayTime::create(5.f), CallFunc::create([] {})});
                   },
                   false, false, false, true, false, false},
        MotionCase{"a move", [] { return EaseElasticInOut::create(MoveTo::create(5.f, Vec2(300, 300))); },
                   false, false, false, true, true, false},
        // Three strokes of a hammer end by themselves: busy, not a sway.
        MotionCase{"a repeated turn",
                   [] {
                       // Each stroke turns to 14 and then by -14, back to 0, so three strokes take
                       // 3 x 0.8 = 2.4 s.
                       return Repeat::create(
                           Sequence::create({RotateTo::create(0.4f, 14.f), RotateBy::create(0.4f, -14.f)}),
                           3);
                   },
                   false, false, false, true, true, false},
        MotionCase{"a fade", [] { return FadeIn::create(2.f); }, false, false, false, true, false, false}),
    [](const ::testing::TestParamInfo<MotionCase>& test) {
        std::string name = test.param.name;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "a call
        // loop" becomes "a_call_loop". Names must still differ after this replacement.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(ActionTest, RunningMotionAddsUpEveryActionOfTheNodeAndForgetsStoppedOnes) {
    Node* node = addNode();
    node->runAction(RepeatForever::create(bySway({0, -10})));
    node->runAction(MoveTo::create(2.f, Vec2(50, 50)));
    frames(1);
    RunningMotion m = runningMotionOf(node);
    EXPECT_TRUE(m.bobs);
    EXPECT_TRUE(m.moving);
    // 90 frames are 3 s, past the 2 s move. The bob goes on, which shows that an endless loop
    // alone does not make the node busy.
    frames(90);  // the move is done
    m = runningMotionOf(node);
    EXPECT_TRUE(m.bobs);
    EXPECT_FALSE(m.busy);
    // No frame runs between the stop and the next reading, so stopped actions must be gone from
    // the answer at once.
    node->stopAllActions();
    m = runningMotionOf(node);
    EXPECT_FALSE(m.bobs || m.loops || m.busy);
    // A child's actions are its own.
    Node* child = Node::create();
    // The parent has no actions left here, so a sway reported for it could come only from the
    // child.
    node->addChild(child);
    child->runAction(RepeatForever::create(bySway({10, 0})));
    EXPECT_FALSE(runningMotionOf(node).sways);
    EXPECT_TRUE(runningMotionOf(child).sways);
}

TEST_F(ActionTest, ATimelineIsBusyOnlyWhilePlaying) {
    auto data = std::make_shared<TimelineData>();
    data->animations.push_back({"in", 0, 30});
    Node* node = addNode();
    Timeline* timeline = Timeline::create(data);
    node->runAction(timeline);
    // The paused timeline has not been stopped, so busy must follow whether it plays and not
    // merely whether the node has an action.
    timeline->gotoFrameAndPause(0);
    frames(1);
    EXPECT_FALSE(runningMotionOf(node).busy);
    timeline->play("in", false);
    frames(1);
    EXPECT_TRUE(runningMotionOf(node).busy);
    EXPECT_TRUE(runningMotionOf(node).moving);
}

}  // namespace
}  // namespace mt::test
