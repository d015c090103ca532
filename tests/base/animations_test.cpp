// The effect recipes on real nodes, on the virtual clock.
#include "base/animations.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

// A margin added to sample times: a change due at exactly 0.5 s is looked at slightly later, when
// it has surely been applied.
constexpr double kFrame = 1.0 / 30;

// Adds nothing, so the tests exercise the code of `Animations` itself.
class Effects : public Animations {};

// One sprite at (100, 100) on an effects layer in a running scene. `game` is declared first, so it
// exists before the constructor body creates nodes.
class Recipes : public ::testing::Test {
  protected:
    Recipes() {
        mt::Scene* scene = mt::Scene::create();
        effects = new Effects();
        effects->init();
        // Gives up the reference from `new`; from here the scene keeps the layer alive, and the
        // raw pointers stay valid as long as it does.
        effects->autorelease();
        scene->addChild(effects);
        sprite = mt::Sprite::create("star.png");
        sprite->setPosition(100.f, 100.f);
        effects->addChild(sprite);
        game.runScene(scene);
    }
    // The picture shown at each of these game times (seconds from now).
    std::vector<std::string> picturesAt(const std::vector<double>& times) {
        // Times count from the call, not from each other, and must ascend: {0.5, 1.0} advances 0.5
        // s twice.
        std::vector<std::string> shown;
        double t = 0;
        for (double at : times) {
            game.advance(at - t);
            t = at;
            shown.push_back(sprite->getPictureName());
        }
        return shown;
    }

    GameHarness game;
    Effects* effects = nullptr;
    mt::Sprite* sprite = nullptr;
};

TEST_F(Recipes, PlayAnimationShowsCountMinusOneFramesForward) {
    effects->playAnimation(sprite, 4, "4th/look1/water/", 0.5f, 1, false);
    EXPECT_EQ(picturesAt({kFrame, 0.5 + kFrame, 1.0 + kFrame, 3.0}),
              (std::vector<std::string>{"4th/look1/water/1.png", "4th/look1/water/2.png",
                                        "4th/look1/water/3.png", "4th/look1/water/3.png"}));
}

// A count of 3 runs 2, 1, 0, so a pass takes 1.5 s. The sample just after 1.5 s is the second pass
// starting at 2 again; by 5.0 s both passes are over and 0 remains.
TEST_F(Recipes, PlayAnimationReversedCountsDownToZeroAndRepeats) {
    effects->playAnimation(sprite, 3, "4th/look1/water/", 0.5f, 2, true);
    EXPECT_EQ(picturesAt({kFrame, 0.5 + kFrame, 1.0 + kFrame, 1.5 + kFrame, 2.5 + kFrame, 5.0}),
              (std::vector<std::string>{"4th/look1/water/2.png", "4th/look1/water/1.png",
                                        "4th/look1/water/0.png", "4th/look1/water/2.png",
                                        "4th/look1/water/0.png", "4th/look1/water/0.png"}));
}

TEST_F(Recipes, SwaysComeBackToTheirStartEveryCycle) {
    struct Case {
        std::function<void(Animations*, mt::Node*)> recipe;
        mt::Vec2 quarter;  // direction of the first half
    };
    const Case cases[] = {
        {[](Animations* a, mt::Node* n) { a->horiZontalExponentialMovement(n); }, {1, 0}},
        {[](Animations* a, mt::Node* n) { a->horiZontalExponentialMovementBack(n); }, {-1, 0}},
        {[](Animations* a, mt::Node* n) { a->verticalExponentialMovementDown(n); }, {0, -1}}};
    for (const Case& c : cases) {
        // The sways are endless, so the previous case's must be stopped or both would move the
        // sprite.
        sprite->stopAllActions();
        sprite->setPosition(100.f, 100.f);
        c.recipe(effects, sprite);
        game.advance(0.5);
        const mt::Vec2 half = sprite->getPosition() - mt::Vec2(100.f, 100.f);
        // The dot product measures the way travelled in the expected direction: moving down by 10
        // gives (0, -10) · (0, -1) = 10. A sway the wrong way comes out negative and fails.
        EXPECT_GT(half.x * c.quarter.x + half.y * c.quarter.y, 9.f);
        // The standard exponential curve starts 2^-10 above 0, hence the small tolerance.
        game.advance(0.5);
        EXPECT_NEAR(sprite->getPositionX(), 100.f, 0.02f);
        EXPECT_NEAR(sprite->getPositionY(), 100.f, 0.02f);
        game.advance(10.0);
        EXPECT_NEAR(sprite->getPositionX(), 100.f, 0.02f) << "no drift over many cycles";
        EXPECT_NEAR(sprite->getPositionY(), 100.f, 0.02f);
    }
    // Stopped mid-cycle the node stays where it was, at most 10 off.
    game.advance(0.3);
    // 11 s have passed in whole 1 s cycles, so 0.3 s more is on the way out, before the turn at
    // 0.5 s.
    sprite->stopAllActions();
    const float off = (sprite->getPosition() - mt::Vec2(100.f, 100.f)).length();
    EXPECT_GT(off, 0.f);
    EXPECT_LE(off, 10.f + 1e-3f);
}

// The first move goes from x 100 to 500, so half-way is 300. The extra frame lets the action
// finish and be removed before the count is checked.
TEST_F(Recipes, MovesAndPulses) {
    effects->MoveInWithExponential(sprite, 500.f, 200.f, 1.f);
    game.advance(0.5);
    EXPECT_NEAR(sprite->getPositionX(), 300.f, 0.5f) << "exponential in-out is half-way at half time";
    game.advance(0.5 + kFrame);
    EXPECT_EQ(sprite->getPosition(), mt::Vec2(500.f, 200.f));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);

    effects->MoveInWithElasticity(sprite, 100.f, 200.f, 1.f);
    game.advance(1.0 + kFrame);
    EXPECT_EQ(sprite->getPosition(), mt::Vec2(100.f, 200.f));

    effects->ScalingWithBounce(sprite);
    effects->ScalingWithBounce(sprite);
    // The finished moves have left no actions, so the count starts from 0. Recipes do not replace
    // each other: a caller that wants a single pulse has to stop the old one first.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 2u) << "a second pulse is a second endless action";
    effects->scaleUpDown(sprite, 0.25f, 1.2f, 0.9f);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 3u);
}

TEST(TouchState, EveryEffectsObjectSetsItAndTheDialogsClearIt) {
    GameHarness game;
    mt::Settings* settings = mt::Settings::getInstance();
    // Starts from false so that the constructor's write is visible. Each read below passes the
    // opposite of the expected value as default, so a missing key would fail the check.
    settings->setBoolForKey("touchState", false);
    Effects* effects = new Effects();
    EXPECT_TRUE(settings->getBoolForKey("touchState", false));
    effects->disableSceneTouch();
    EXPECT_FALSE(settings->getBoolForKey("touchState", true));
    effects->enableSceneTouch();
    EXPECT_TRUE(settings->getBoolForKey("touchState", false));
    // This object was never autoreleased or added to a scene, so the test itself gives back the
    // reference from `new`.
    effects->release();
}

}  // namespace
