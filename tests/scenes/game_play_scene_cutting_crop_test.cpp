// The grass cutting scene played headless: taps at the tool button, the cutter and the grass,
// the sounds, the hand and the timing of each phase, taps that come too early, and the way out.
#include "scenes/game_play_scene_cutting_crop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/particles/particle_system_quad.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

using Crop = GamePlaySceneCuttingCrop;

constexpr double kFrame = 1.0 / 30;
const mt::Vec2 kAway(1100.f, 1100.f);
const mt::Vec2 kTool(80.f, 354.f);
const mt::Vec2 kCutter(619.f, 72.f);
const mt::Vec2 kGrass(477.f, 286.f);

class CuttingScene : public ::testing::Test {
  protected:
    void SetUp() override {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        game.runScene(GamePlaySceneCuttingCrop::createScene());
        scene = game.layerAs<GamePlaySceneCuttingCrop>();
    }

    // The hand bobs by up to 10 below the place it was put.
    bool handNear(mt::Vec2 at) const {
        const mt::Vec2 hand = scene->pointingHand->getPosition();
        return std::abs(hand.x - at.x) <= 10.01f && std::abs(hand.y - at.y) <= 10.01f;
    }
    // A tap where the layer's point `p` is drawn (lower when the scene is squeezed).
    void tapAt(mt::Vec2 p) {
        const mt::Vec2 drawn = game.layer()->convertToWorldSpace(p);
        game.tap(drawn.x, drawn.y);
    }
    void pressAt(mt::Vec2 p) { tapAt(p); }
    // The loading panel keeps the buttons disabled for the scene's first seconds.
    void waitForButtons() {
        for (int i = 0; i < 30 * 20 && !scene->buttonMenu->isEnabled(); ++i) game.advance(kFrame);
        ASSERT_TRUE(scene->buttonMenu->isEnabled());
    }
    void pressTool() {
        waitForButtons();
        pressAt(kTool);
        game.advance(0.5 + kFrame);
        ASSERT_EQ(scene->steps.waiting(), Crop::kCutter);
    }

    GameHarness game;
    GamePlaySceneCuttingCrop* scene = nullptr;
};

TEST_F(CuttingScene, BuildsTheFieldAndSpeaksTheStart) {
    ASSERT_NE(scene, nullptr);
    const auto& items = scene->buttonMenu->getChildren();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], scene->backItem);
    EXPECT_EQ(items[1], scene->nextItem);
    EXPECT_EQ(items[2], scene->toolButton);
    EXPECT_EQ(scene->toolButton->getPosition(), kTool);
    EXPECT_EQ(scene->toolButton->getNumberOfRunningActions(), 1u) << "the tool button pulses";
    EXPECT_EQ(scene->tallGrass->getPosition(), mt::Vec2(480.f, 289.f));
    EXPECT_FLOAT_EQ(scene->tallGrass->getPercentage(), 100.f);
    EXPECT_EQ(scene->tallGrass->getMidpoint(), mt::Vec2(0.5f, 0.f));
    EXPECT_EQ(scene->tallGrass->getBarChangeRate(), mt::Vec2(0.f, 1.f));
    EXPECT_EQ(scene->tallGrass->getPictureName(), "4th/grass/4.png");
    EXPECT_EQ(scene->grassCutter->getPosition(), mt::Vec2(1200.f, 71.5f));
    EXPECT_EQ(scene->cutGrass->getPosition(), mt::Vec2(168.f, 96.f));
    EXPECT_FALSE(scene->cutGrass->isVisible());
    EXPECT_EQ(scene->background->getAnchorPoint(), mt::Vec2(0.f, 0.f));
    EXPECT_EQ(scene->pointingHand->getLocalZOrder(), 10);
    EXPECT_TRUE(handNear(kAway));
    EXPECT_NE(scene->steps.waiting(), Crop::kCutter);
    EXPECT_NE(scene->steps.waiting(), Crop::kGrass);
    EXPECT_EQ(game.effectsSince(0),
              std::vector<std::string>{"sounds/4rth-a-scene-cropscutt/speaking/start.mp3"});

    // cloudA comes straight back; cloudB waits 15 s out of sight first.
    game.advance(15.0 + 2 * kFrame);
    EXPECT_LT(scene->cloudA->getPositionX(), 0.f);
    EXPECT_FLOAT_EQ(scene->cloudB->getPositionX(), -500.f);
}

TEST_F(CuttingScene, PlayedToItsEndByThreeTaps) {
    waitForButtons();
    double t = game.now();
    pressAt(kTool);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    EXPECT_FALSE(scene->toolButton->isVisible());
    EXPECT_FALSE(scene->toolButton->isEnabled());
    EXPECT_FLOAT_EQ(scene->toolButton->getScale(), 1.f);
    game.advance(0.5 - 2 * kFrame);
    EXPECT_NE(scene->steps.waiting(), Crop::kCutter);
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->steps.waiting(), Crop::kCutter);
    EXPECT_EQ(scene->grassCutter->getPosition(), kCutter);
    EXPECT_TRUE(handNear(kAway));

    t = game.now();
    tapAt(kCutter);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    EXPECT_NE(scene->steps.waiting(), Crop::kCutter);
    game.advance(0.5);
    EXPECT_NEAR(scene->grassCutter->getPositionX(), 877.f, 1.f);
    ASSERT_EQ(game.effectsSince(t).size(), 2u);
    EXPECT_EQ(game.effectsSince(t)[1], "sounds/4rth-a-scene-cropscutt/Scissor-grass.mp3");
    EXPECT_EQ(GameHarness::field(game.events("effect").back(), "loop"), "true");
    game.advance(1.5);  // 2 s after the tap: second leg done
    EXPECT_NEAR(scene->grassCutter->getPositionX(), 417.f, 1.f);
    EXPECT_NEAR(scene->grassCutter->getPositionY(), 243.f, 6.f);
    EXPECT_NE(scene->grassCutter->getRotation(), 0.f) << "the cutter wobbles while it cuts";
    EXPECT_GT(scene->tallGrass->getPercentage(), 30.f);
    EXPECT_LT(scene->tallGrass->getPercentage(), 100.f);
    game.advance(1.0);
    EXPECT_NEAR(scene->grassCutter->getPositionX(), 124.f, 1.f);

    game.advance(4.5 - 3.0 - 3 * kFrame);
    EXPECT_NE(scene->steps.waiting(), Crop::kGrass);
    EXPECT_TRUE(handNear(kAway));
    const size_t stops = game.events("stop_effects").size();
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->steps.waiting(), Crop::kGrass);
    EXPECT_TRUE(handNear(kGrass));
    EXPECT_EQ(scene->grassCutter->getPosition(), kAway);
    EXPECT_EQ(scene->grassCutter->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(scene->tallGrass->getPercentage(), 30.f);
    EXPECT_EQ(game.events("stop_effects").size(), stops + 1) << "the snipping stops";

    t = game.now();
    tapAt(kGrass);
    EXPECT_EQ(game.effectsSince(t),
              (std::vector<std::string>{"sounds/selection.mp3", "sounds/completion.mp3"}));
    EXPECT_NE(scene->steps.waiting(), Crop::kGrass);
    EXPECT_TRUE(scene->cutGrass->isVisible());
    EXPECT_FALSE(scene->tallGrass->isVisible());
    EXPECT_TRUE(handNear(kAway));
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 1u);
    const float nextX = scene->nextItem->getPositionX();
    game.advance(0.5);
    EXPECT_NE(scene->nextItem->getPositionX(), nextX) << "next nudges sideways";
}

TEST_F(CuttingScene, TapsBeforeTheirStepOnlyMoveTheSparkle) {
    // Under the loading panel not even the sparkle answers. Then cutter and grass before the
    // tool button; the cutter while it flies in; the grass while it is being cut; the cutter
    // twice.
    tapAt(kGrass);
    EXPECT_FALSE(scene->touchSparkle->isActive());
    waitForButtons();
    tapAt(kCutter);
    tapAt(kGrass);
    EXPECT_TRUE(scene->touchSparkle->isActive());
    EXPECT_EQ(scene->touchSparkle->getPosition(), kGrass);
    pressAt(kTool);
    game.advance(kFrame);  // past the button's own sound
    double t = game.now();
    tapAt(kCutter);
    EXPECT_TRUE(game.effectsSince(t).empty());
    game.advance(0.5);
    ASSERT_EQ(scene->steps.waiting(), Crop::kCutter);
    t = game.now();
    tapAt(kCutter);
    tapAt(scene->grassCutter->getPosition());
    tapAt(kGrass);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    EXPECT_NE(scene->steps.waiting(), Crop::kGrass);
    EXPECT_TRUE(scene->tallGrass->isVisible());
}

TEST_F(CuttingScene, GrassCountsByItsWholeBoxWhateverIsShown) {
    pressTool();
    tapAt(kCutter);
    game.advance(4.5 + kFrame);
    ASSERT_EQ(scene->steps.waiting(), Crop::kGrass);
    const double t = game.now();
    tapAt({101.f, 438.f});  // the top corner, above the 30 % still shown
    EXPECT_EQ(game.effectsSince(t),
              (std::vector<std::string>{"sounds/selection.mp3", "sounds/completion.mp3"}));
}

// After a banner has been reported, the scene is squeezed below it: taps count where the
// squeezed pictures are drawn, up to the top of the grass's box, and the sparkle shows there.
class SqueezedCuttingScene : public CuttingScene {
  protected:
    void SetUp() override {
        mt::Settings::getInstance()->setBoolForKey("scaleY", true);
        mt::Settings::getInstance()->setIntegerForKey("adData", 100);
        CuttingScene::SetUp();
    }
};

TEST_F(SqueezedCuttingScene, TapsCountWhereTheTargetsAreDrawn) {
    pressTool();  // the squeeze comes with the buttons, once the loading panel has gone
    ASSERT_FLOAT_EQ(scene->getScaleY(), 1.f - 100.f / 640.f);
    tapAt(kCutter);
    EXPECT_NE(scene->steps.waiting(), Crop::kCutter);
    game.advance(4.5 + kFrame);
    ASSERT_EQ(scene->steps.waiting(), Crop::kGrass);
    tapAt({477.f, 436.f});  // the top of the grass's box
    EXPECT_NE(scene->steps.waiting(), Crop::kGrass);
    EXPECT_TRUE(scene->cutGrass->isVisible());
    EXPECT_EQ(scene->touchSparkle->getPosition(), mt::Vec2(477.f, 436.f));
}

struct ChainCase {
    const char* name;
    mt::Vec2 button;
    const char* target;
};

class CuttingSceneChain : public CuttingScene, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(CuttingSceneChain, ButtonLeadsOnMidCutOnceAndLeavesNoSnippingBehind) {
    pressTool();
    tapAt(kCutter);  // the cutter's first leg: the snipping would start in 0.5 s
    const double t = game.now();
    pressAt(GetParam().button);
    pressAt(GetParam().button);
    ASSERT_EQ(game.events("scene").size(), 2u);
    EXPECT_EQ(GameHarness::field(game.events("scene").back(), "class"), GetParam().target);
    game.advance(0.6);
    EXPECT_EQ(game.screen(), GetParam().target);
    const auto effects = game.effectsSince(t);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "sounds/selection.mp3"), 1);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "sounds/4rth-a-scene-cropscutt/Scissor-grass.mp3"),
              0);
}

INSTANTIATE_TEST_SUITE_P(BackAndNext, CuttingSceneChain,
                         ::testing::Values(ChainCase{"Back", {80.f, 490.f}, "GamePlaySceneSpa"},
                                           ChainCase{"Next", {870.f, 490.f}, "GamePlaySceneEating"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
