// The market scene played headless: the tractor's arrival on the virtual clock, the unloading
// tap on the trolley's fixed area, the departure, the display tap on the goods, the hand and
// the sounds of each step, the taps that must not count, and the two ways out.
#include "scenes/game_play_scene_market_delivery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"
#include "tractor_loads.h"

namespace {

using Market = GamePlaySceneMarketDelivery;

// The checks around a deadline are placed in frames: the clock is stopped a frame or two short of
// it, where nothing may have happened yet, and then moved on by two frames, where everything must
// have.
constexpr double kFrame = 1.0 / 30;
// The loading panel keeps the buttons off until then.
constexpr double kPanelCloses = 6.2;
// The hand's parking place. The tests tell that no tap is being asked for by finding the hand
// here; they do not look at its visibility.
const mt::Vec2 kAway(1100.f, 1100.f);
const std::string kGoodsSound = "sounds/6th-a-scene-market-reached/selection-things-sound.mp3";
// Each point lies inside its own target and outside the other's: x 700 is within the trolley's
// 454..942 and beyond the goods, which end at 484, while x 384 is left of the trolley. A tap meant
// for one step therefore cannot satisfy the other.
const mt::Vec2 kTrolley(700, 200), kGoods(384, 217);

class MarketScene : public ::testing::Test {
  protected:
    // The harness is a member, so it is constructed before this body runs and is already there
    // when the settings are written. Both settings must be in place before the scene is created
    // below.
    MarketScene() {
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        // The quick close: the loading panel, under which nothing of the scene answers, is gone
        // 0.4 s after entry.
        mt::Settings::getInstance()->setIntegerForKey("useCase", 3);
        game.runScene(GamePlaySceneMarketDelivery::createScene());
        scene = game.layerAs<GamePlaySceneMarketDelivery>();
    }

    // The hand bobs by up to 10 below the place it was put.
    bool handAt(mt::Vec2 at) const {
        // The x tolerance only absorbs rounding, while y allows for the bob. A hand put at (675,
        // 322) passes with y from about 312 to 332.
        const mt::Vec2 hand = scene->pointingHand->getPosition();
        return std::abs(hand.x - at.x) <= 0.01f && std::abs(hand.y - at.y) <= 10.01f;
    }
    // Whether every wheel turns, frame by frame.
    bool wheelsTurning() {
        // This check moves the clock by one frame, because it compares each wheel's rotation
        // before and after. Any exact timing that follows a call has to count that frame.
        std::vector<float> before;
        for (mt::Sprite* wheel : scene->tractorWheels) before.push_back(wheel->getRotation());
        game.advance(kFrame);
        bool all = true;
        for (size_t i = 0; i < before.size(); ++i)
            all = all && scene->tractorWheels[i]->getRotation() > before[i];
        return all;
    }
    // Looks at running actions instead of comparing rotations, so it needs no frame and can be
    // asked at the very moment the tractor stops.
    bool wheelsStill() const {
        for (mt::Sprite* wheel : scene->tractorWheels)
            if (wheel->getNumberOfRunningActions() != 0) return false;
        return true;
    }
    void tapAt(mt::Vec2 p) { game.tap(p.x, p.y); }
    // The drive in takes 3 s; the extra frame puts the clock past the moment at which the
    // unloading opens.
    void arrive() { game.advance(3.0 + kFrame); }

    GameHarness game;
    GamePlaySceneMarketDelivery* scene = nullptr;
};

TEST_F(MarketScene, BuildsTheStallAndTheFullTractorOutsideTheLeftEdge) {
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->backItem->getPosition(), mt::Vec2(80.f, 490.f));
    EXPECT_EQ(scene->nextItem->getPosition(), mt::Vec2(880.f, 490.f));
    EXPECT_NE(scene->steps.waiting(), Market::kUnload);
    EXPECT_NE(scene->steps.waiting(), Market::kDisplay);
    // Given as origin and size, so it reaches x 454 + 488 = 942 and y 153 + 117 = 270, the corner
    // that the hit test further down taps.
    EXPECT_EQ(scene->trolleyArea, mt::Rect(454.f, 153.f, 488.f, 117.f));
    EXPECT_EQ(scene->tractor->getPosition(), mt::Vec2(-1500.f, 163.f));
    EXPECT_EQ(scene->background->getAnchorPoint(), mt::Vec2(0.f, 0.f));
    EXPECT_EQ(scene->tractorBack->getLocalZOrder(), -2);
    EXPECT_EQ(scene->tractorShadow->getLocalZOrder(), -2);
    // Pictures are numbered from 1 and arrays from 0: basket 3 shows "6th/trily/3.png" and stands
    // at kTractorLoadLayout[2]. The baskets are children of the tractor, so these places are
    // relative to it and the baskets drive along.
    for (size_t n = 1; n <= 7; ++n) {
        mt::Sprite* load = scene->tractorLoads[n - 1];
        EXPECT_EQ(load->getPictureName(), "6th/trily/" + std::to_string(n) + ".png");
        EXPECT_EQ(load->getParent(), scene->tractor);
        EXPECT_EQ(load->getPosition(), kTractorLoadLayout[n - 1]) << "basket " << n;
        EXPECT_EQ(load->getLocalZOrder(), -1);
        EXPECT_TRUE(load->isVisible());
    }
    for (size_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(scene->tractorWheels[n - 1]->getPictureName(),
                  "6th/Market/troly/" + std::to_string(n) + ".png");
        EXPECT_EQ(scene->tractorWheels[n - 1]->getPosition(), scene->wheelPositions[n - 1]);
    }
    // Sprites that a later step reveals. They must hold their places while still invisible.
    struct Hidden {
        mt::Sprite* sprite;
        mt::Vec2 at;
    };
    for (const Hidden& h : {Hidden{scene->unloadedGoods, kGoods}, Hidden{scene->stallFruits, {414, 331}},
                            Hidden{scene->marketGirl, {153, 216}}, Hidden{scene->girlEyes, {172, 356.5f}}}) {
        SCOPED_TRACE(h.sprite->getPictureName());
        EXPECT_EQ(h.sprite->getPosition(), h.at);
        EXPECT_FALSE(h.sprite->isVisible());
    }
    EXPECT_EQ(scene->pointingHand->getLocalZOrder(), 10);
    EXPECT_TRUE(handAt(kAway));
    // Kept behind the position checks because it lets a frame pass, after which the tractor has
    // left its starting place.
    EXPECT_TRUE(wheelsTurning()) << "from the first frame";
    EXPECT_TRUE(game.effectsSince(0).empty()) << "no spoken introduction";
}

TEST_F(MarketScene, PlayedToItsEndByTapsAtTheTrolleyAndTheGoods) {
    game.advance(3.0 - kFrame);
    EXPECT_NE(scene->steps.waiting(), Market::kUnload);
    EXPECT_FALSE(scene->marketGirl->isVisible());
    EXPECT_TRUE(handAt(kAway));
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->tractor->getPosition(), mt::Vec2(916.f, 163.f));
    EXPECT_EQ(scene->steps.waiting(), Market::kUnload);
    EXPECT_TRUE(wheelsStill());
    EXPECT_TRUE(scene->marketGirl->isVisible());
    EXPECT_EQ(scene->girlEyes->getNumberOfRunningActions(), 1u) << "the eyes blink";
    EXPECT_TRUE(handAt({675, 322}));

    // Read just before the tap, so that the list of effects taken from this time on holds the
    // tap's own sounds and nothing from the arrival.
    double t = game.now();
    tapAt(kTrolley);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{kGoodsSound});
    EXPECT_NE(scene->steps.waiting(), Market::kUnload);
    EXPECT_TRUE(handAt(kAway));
    for (mt::Sprite* load : scene->tractorLoads) EXPECT_FALSE(load->isVisible());
    EXPECT_TRUE(scene->unloadedGoods->isVisible());
    game.advance(0.3 - 2 * kFrame);
    EXPECT_EQ(scene->tractor->getPosition(), mt::Vec2(916.f, 163.f)) << "the tractor waits 0.3 s";
    game.advance(2 * kFrame);
    EXPECT_GT(scene->tractor->getPositionX(), 916.f);
    EXPECT_TRUE(wheelsTurning());
    // Counting the advances alone, the clock stood 0.3 s after the tap and the wheel check added a
    // frame. This brings the sum to 1.3 s less two frames, and the next advance to 1.3 s: 0.3 s of
    // waiting and 1 s of driving.
    game.advance(1.0 - 3 * kFrame);
    EXPECT_NE(scene->steps.waiting(), Market::kDisplay);
    EXPECT_TRUE(handAt(kAway));
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->tractor->getPosition(), mt::Vec2(2000.f, 163.f));
    EXPECT_EQ(scene->steps.waiting(), Market::kDisplay);
    EXPECT_TRUE(wheelsStill()) << "stopped 1 s into the departure, out of sight";
    EXPECT_TRUE(handAt({381, 285}));

    t = game.now();
    tapAt(kGoods);
    // The order matters: the selection sound comes first, then the goods. The unloading tap above
    // has the goods sound alone.
    EXPECT_EQ(game.effectsSince(t), (std::vector<std::string>{"sounds/selection.mp3", kGoodsSound}));
    EXPECT_NE(scene->steps.waiting(), Market::kDisplay);
    EXPECT_TRUE(handAt(kAway));
    EXPECT_FALSE(scene->unloadedGoods->isVisible());
    EXPECT_TRUE(scene->stallFruits->isVisible());
    game.advance(0.3 - 2 * kFrame);
    EXPECT_FALSE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 0u);
    game.advance(2 * kFrame);
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 1u) << "the next button nudges";

    // The final picture stays; taps only make the sparkle; the completion has no sound.
    game.advance(1.0);
    t = game.now();
    tapAt(kGoods);
    tapAt(kTrolley);
    EXPECT_TRUE(game.effectsSince(t).empty());
    EXPECT_TRUE(scene->stallFruits->isVisible());
    // The sparkle stands at the later of the two taps, which shows that touches are still followed
    // after the last step.
    EXPECT_EQ(scene->touchSparkle->getPosition(), kTrolley);
    EXPECT_TRUE(scene->touchSparkle->isActive());
}

TEST_F(MarketScene, TapsDuringTheArrivalAndTheDepartureOnlyMakeTheSparkle) {
    game.advance(2.0);
    tapAt(kTrolley);
    tapAt(kGoods);
    EXPECT_TRUE(game.effectsSince(0).empty());
    EXPECT_EQ(scene->touchSparkle->getPosition(), kGoods);
    EXPECT_TRUE(scene->touchSparkle->isActive());
    game.advance(1.0);
    ASSERT_EQ(scene->steps.waiting(), Market::kUnload);
    const double t = game.now();
    tapAt(kTrolley);
    tapAt(kTrolley);
    tapAt(kGoods);  // the goods are down, but not yet open for the display
    // Half a second after the unloading the tractor is under way, but the display opens only at
    // 1.3 s, so the next tap on the visible goods must not count either.
    game.advance(0.5);
    tapAt(kGoods);
    // Four taps were made since `t`, and the single sound belongs to the first one.
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{kGoodsSound});
    EXPECT_FALSE(scene->stallFruits->isVisible());
}

TEST_F(MarketScene, TheTrolleyIsHitByItsFixedAreaAndTheGoodsByTheirPicture) {
    arrive();
    // Just outside x 454..942, y 153..270; the last one lies on the tractor's picture.
    for (mt::Vec2 miss : {mt::Vec2(453, 200), mt::Vec2(943, 200), mt::Vec2(700, 152), mt::Vec2(700, 290)})
        tapAt(miss);
    EXPECT_EQ(scene->steps.waiting(), Market::kUnload);
    tapAt({942, 270});  // the far corner counts
    EXPECT_NE(scene->steps.waiting(), Market::kUnload);
    // 0.3 s of waiting and 1 s of departure, plus a frame to be past the opening of the display.
    game.advance(1.3 + kFrame);
    ASSERT_EQ(scene->steps.waiting(), Market::kDisplay);
    // The goods span x 284..484, y 157..277.
    for (mt::Vec2 miss : {mt::Vec2(283, 217), mt::Vec2(485, 217), mt::Vec2(384, 156), mt::Vec2(384, 278)})
        tapAt(miss);
    EXPECT_EQ(scene->steps.waiting(), Market::kDisplay);
    tapAt({484, 277});
    EXPECT_NE(scene->steps.waiting(), Market::kDisplay);
    EXPECT_TRUE(scene->stallFruits->isVisible());
}

// Each way out, pressed while the tractor drives off: where it leads.
struct ExitCase {
    mt::Vec2 button;
    std::string target;
};

class MarketExit : public MarketScene, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MarketExit, LeavesMidStepOnceThroughAHalfSecondFade) {
    // This is also well past the 3 s arrival, so the trolley tap below is accepted and starts the
    // departure that the exit has to interrupt.
    game.advance(kPanelCloses);
    tapAt(kTrolley);
    // Read after the trolley tap to keep its goods sound out of the list below, which is about the
    // button alone.
    const double t = game.now();
    tapAt(GetParam().button);
    tapAt(GetParam().button);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    std::vector<std::string> changes;
    for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
    // The list covers the whole test, so it starts with the market itself. A second press that
    // counted would add a third entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"GamePlaySceneMarketDelivery", GetParam().target}));
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u) << "the pending departure is dropped";
    game.advance(0.6);
    EXPECT_EQ(game.screen(), GetParam().target);
    // The target must be entered half a second after the press, give or take two frames (about
    // 0.07 s).
    EXPECT_NEAR(game.events("entered").back().t - t, 0.5, 2 * kFrame);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MarketExit,
                         ::testing::Values(ExitCase{{80, 490}, "GamePlaySceneGoingToMarket"},
                                           ExitCase{{880, 490}, "GamePlaySceneDressing"}));

}  // namespace
