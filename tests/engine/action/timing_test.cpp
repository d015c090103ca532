// When the steps of sequences, spawns, repeats and eased containers happen.
#include <cmath>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "engine/action/actions.h"

namespace mt::test {
namespace {

using TimingTest = ActionTest;

TEST_F(TimingTest, SequenceStepsFireAtTheirExactFrames) {
    Node* node = addNode();
    int frame = 0;
    std::vector<int> calls;
    node->runAction(
        Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { calls.push_back(frame); }),
                          DelayTime::create(1.f), CallFunc::create([&] { calls.push_back(frame); })}));
    for (frame = 1; frame <= 60; ++frame) frames(1);
    EXPECT_EQ(calls, (std::vector<int>{15, 45}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimingTest, OneBigStepRunsEveryBoundaryInOrderAndPassesTimeOn) {
    Node* node = addNode({0, 0});
    std::vector<std::string> seen;
    auto note = [&](const char* what) {
        return CallFunc::create([&seen, node, what] {
            seen.push_back(std::string(what) + "@" + std::to_string(int(node->getPositionX())) + "," +
                           std::to_string(int(node->getPositionY())));
        });
    };
    node->runAction(Sequence::create({MoveBy::create(1.f, {100, 0}), note("a"), DelayTime::create(0.5f),
                                      Hide::create(), note("b"), MoveBy::create(1.f, {0, 100}), note("c")}));
    frames(1, 2.f);  // ends half-way through the second move
    EXPECT_EQ(seen, (std::vector<std::string>{"a@100,0", "b@100,0"}));
    EXPECT_FALSE(node->isVisible());
    EXPECT_FLOAT_EQ(node->getPositionY(), 50.f);
    frames(1, 0.5f);
    EXPECT_EQ(seen.back(), "c@100,100");
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimingTest, ForeverLoopDoesNotDriftOverTenMinutes) {
    // Frames of 1/30 s end exactly where every round ends; uneven ones mostly overshoot the end,
    // so a loop that dropped the time left over there would fall behind a little every round.
    const struct {
        const char* what;
        std::vector<float> pattern;  // the frames, repeated
    } steppings[] = {
        {"even frames", {kFrame}},
        {"uneven frames", {5 / 128.f, 9 / 128.f, 3 / 128.f}},  // exact in binary: no rounding drift
    };
    for (const auto& stepping : steppings) {
        SCOPED_TRACE(stepping.what);
        double clock = 0;  // summed as the action manager sums
        auto runTo = [&](double until) {
            for (size_t i = 0; clock < until; i = (i + 1) % stepping.pattern.size()) {
                frames(1, stepping.pattern[i]);
                clock += stepping.pattern[i];
            }
        };
        // A cloud crossing the sky in 15 s and starting over.
        Node* cloud = addNode({960, 500});
        cloud->runAction(RepeatForever::create(
            Sequence::create({MoveTo::create(15.f, {0, 500}), Place::create({960, 500})})));
        // A pointing hand bobbing by a "by" action, one round a second.
        Node* hand = addNode({300, 200});
        hand->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(0.5f, {0, 20}), MoveBy::create(0.5f, {0, -20})})));
        auto expectOnTime = [&] {
            double inRound = std::fmod(clock, 15.0), inBob = std::fmod(clock, 1.0);
            EXPECT_NEAR(cloud->getPositionX(), 960 - 64 * inRound, 0.5) << "at " << clock << " s";
            double rise = inBob < 0.5 ? inBob : 1 - inBob;
            EXPECT_NEAR(hand->getPositionY(), 200 + 40 * rise, 0.05) << "at " << clock << " s";
        };

        runTo(40 * 15 + 7.5);  // 40 rounds of 15 s, then half a round
        expectOnTime();
        runTo(40 * 15 + 14);  // near the end of the next round
        expectOnTime();
        runTo(41 * 15 + 0.25);  // just into the round after
        expectOnTime();
        cloud->removeFromParent();
        hand->removeFromParent();
    }
}

TEST_F(TimingTest, RepeatHandsLeftOverTimeToTheNextRound) {
    Node* node = addNode();
    int count = 0;
    node->runAction(Sequence::create(
        {Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++count; })}), 5),
         CallFunc::create([&] { count += 100; })}));
    std::vector<int> perFrame;
    for (int i = 0; i < 3; ++i) {
        frames(1, 0.25f);
        perFrame.push_back(count);
    }
    // 0.25 s: rounds 1 and 2; 0.5 s: rounds 3, 4, 5 and then the call after the repeat.
    EXPECT_EQ(perFrame, (std::vector<int>{2, 105, 105}));
}

TEST_F(TimingTest, RepeatOfAMoveEndsExactlyAtTheSum) {
    Node* node = addNode({0, 0});
    node->runAction(Repeat::create(MoveBy::create(0.1f, {1, 0}), 30));
    frames(100);  // 3.33 s
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.f);
}

TEST_F(TimingTest, SpawnLastsAsLongAsTheLongestAndLeavesFinishedChildrenAlone) {
    Node* node = addNode({0, 0});
    bool after = false;
    node->runAction(Sequence::create({Spawn::create({MoveTo::create(0.5f, {50, 0}), FadeTo::create(1.f, 0)}),
                                      CallFunc::create([&] { after = true; })}));
    frames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.f);
    node->setPosition(10, 10);  // the game moves it once the move is over
    frames(14);
    EXPECT_FALSE(after);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    frames(1);
    EXPECT_TRUE(after);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(TimingTest, EaseOverASequenceFollowsOneCurveAndRunsItsInstantsInOrder) {
    Node* node = addNode({0, 0});
    std::vector<int> order;
    node->runAction(EaseExponentialInOut::create(
        Sequence::create({CallFunc::create([&] { order.push_back(1); }), MoveBy::create(1.f, {100, 0}),
                          CallFunc::create([&] { order.push_back(2); }), MoveBy::create(1.f, {100, 0}),
                          CallFunc::create([&] { order.push_back(3); })})));
    frames(1, 0.5f);  // t = 0.25: eased 0.015625 of 2 s, inside the first move
    EXPECT_NEAR(node->getPositionX(), 3.125f, 1e-3f);
    EXPECT_EQ(order, (std::vector<int>{1}));
    frames(1, 0.5f);  // t = 0.5: eased exactly half-way, the middle call is reached
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    frames(1, 0.5f);  // t = 0.75: eased 0.984375
    EXPECT_NEAR(node->getPositionX(), 196.875f, 1e-3f);
    frames(1, 0.5f);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 200.f);
}

TEST_F(TimingTest, EaseThatOvershootsStillEndsExactly) {
    Node* a = addNode({0, 0});
    Node* b = addNode({0, 0});
    a->runAction(EaseElasticInOut::create(MoveTo::create(1.f, {100, 0})));
    b->runAction(EaseBackOut::create(
        Sequence::create({MoveBy::create(0.5f, {50, 0}), MoveBy::create(0.5f, {50, 0})})));
    float maxB = 0.f;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        maxB = std::max(maxB, b->getPositionX());
    }
    EXPECT_GT(maxB, 100.f);  // back-out goes past the end before settling
    EXPECT_FLOAT_EQ(a->getPositionX(), 100.f);
    EXPECT_NEAR(b->getPositionX(), 100.f, 1e-4f);
}

TEST_F(TimingTest, ZeroDurationsCompleteAtOnce) {
    Node* node = addNode({0, 0});
    int calls = 0;
    node->runAction(Sequence::create(
        {MoveTo::create(0.f, {5, 5}), Repeat::create(CallFunc::create([&] { ++calls; }), 3)}));
    Node* looping = addNode();
    int rounds = 0;
    looping->runAction(RepeatForever::create(Sequence::create({CallFunc::create([&] { ++rounds; })})));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(5, 5));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(rounds, 1);  // an empty round runs once a frame, not without end
    frames(2);
    EXPECT_EQ(rounds, 3);
}

}  // namespace
}  // namespace mt::test
