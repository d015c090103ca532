// The eating scene played headless: the glass, the chicken and the ice cream dragged to the lips
// by real touches, the sounds, the hand and the timing of each phase, released items going home,
// and touches that outlive the item they picked up.
#include "scenes/game_play_scene_eating.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

using Eating = GamePlaySceneEating;

constexpr double kFrame = 1.0 / 30;
// Where the hand is parked while there is nothing to point at. Its y of 1100 is far above the 640
// design height.
const mt::Vec2 kAway(1100.f, 1100.f);
// The lips' position. Drags end here, though an item is taken as soon as its box meets that of the
// lips, before the touch arrives.
const mt::Vec2 kMouth(480.f, 377.5f);
const mt::Vec2 kGlass(246.f, 158.5f);
const mt::Vec2 kPlateChicken(472.f, 134.5f);
const mt::Vec2 kPiece(633.f, 206.5f);
const mt::Vec2 kIceCream(712.f, 145.f);

class EatingScene : public ::testing::Test {
  protected:
    void SetUp() override {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        // The quick close: the loading panel, under which nothing of the scene answers, is gone
        // 0.4 s after entry.
        mt::Settings::getInstance()->setIntegerForKey("useCase", 3);
        game.runScene(GamePlaySceneEating::createScene());
        scene = game.layerAs<GamePlaySceneEating>();
    }

    // Returns the first start of the file, so later repeats go unnoticed. The result is -1 if it
    // has not been played, a value no real event time can have.
    double effectTime(const std::string& file) const {
        for (const auto& e : game.events("effect"))
            if (GameHarness::field(e, "file") == file) return e.t;
        return -1;
    }
    // The hand bobs by up to 10 below the place it was put.
    bool handNear(mt::Vec2 at) const {
        // Allows 10 either way on both axes, with 0.01 for rounding. That is wider than the bob
        // needs, but the hand's resting places lie much further apart than this.
        const mt::Vec2 hand = scene->pointingHand->getPosition();
        return std::abs(hand.x - at.x) <= 10.01f && std::abs(hand.y - at.y) <= 10.01f;
    }

    // One touch (id 1) at `p` in scene coordinates, the point the scene compares with its nodes'
    // boxes, through the same input path as a real one.
    // Where the layer's point `p` is drawn (lower when the scene is squeezed), in window pixels.
    mt::Vec2 pixels(mt::Vec2 p) const {
        return mt::Director::getInstance()->getOpenGLView()->convertToView(
            game.layer()->convertToWorldSpace(p));
    }
    static mt::EventDispatcher* input() { return mt::Director::getInstance()->getEventDispatcher(); }
    void down(mt::Vec2 p) { input()->dispatchTouchBegan(1, pixels(p)); }
    void moveTo(mt::Vec2 p) { input()->dispatchTouchMoved(1, pixels(p)); }
    void up(mt::Vec2 p) { input()->dispatchTouchEnded(1, pixels(p)); }
    // Moves a touch that is down from `from` to `to` in `moves` even steps, one a frame.
    void slide(mt::Vec2 from, mt::Vec2 to, int moves) {
        for (int i = 1; i <= moves; ++i) {
            game.advance(kFrame);
            const float f = float(i) / moves;
            moveTo({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
    }
    // As the runner's drag: begins at `from`, moves there in `moves` frames, ends at `to`.
    void drag(mt::Vec2 from, mt::Vec2 to, int moves = 10) {
        down(from);
        slide(from, to, moves);
        game.advance(kFrame);
        up(to);
    }
    void tapAt(mt::Vec2 p) {
        const mt::Vec2 drawn = game.layer()->convertToWorldSpace(p);
        game.tap(drawn.x, drawn.y);
    }
    // The loading panel keeps the buttons disabled for the scene's first seconds.
    void waitForButtons() {
        for (int i = 0; i < 30 * 20 && !scene->buttonMenu->isEnabled(); ++i) game.advance(kFrame);
        ASSERT_TRUE(scene->buttonMenu->isEnabled());
    }

    // Plays the scene on until the item of phase `phase` waits (0 glass, 1 plate, 2 chicken
    // piece, 3 ice cream).
    void playTo(int phase) {
        waitForButtons();
        if (phase >= 1) {
            drag(kGlass, kMouth);
            game.advance(4.0 + kFrame);
            ASSERT_EQ(scene->steps.waiting(), Eating::kPlate);
        }
        if (phase >= 2) {
            tapAt(kPlateChicken);
            ASSERT_EQ(scene->steps.waiting(), Eating::kChicken);
        }
        if (phase >= 3) {
            drag(kPiece, kMouth);
            game.advance(1.0 + kFrame);
            ASSERT_EQ(scene->steps.waiting(), Eating::kIceCream);
        }
    }

    GameHarness game;
    // Not owned; it points at the layer that SetUp started and is not renewed when a button leads
    // to another scene.
    GamePlaySceneEating* scene = nullptr;
};

TEST_F(EatingScene, BuildsTheTableWithTheGlassOffered) {
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->buttonMenu->getChildrenCount(), 2u);
    EXPECT_EQ(scene->glass->getPosition(), kGlass);
    EXPECT_EQ(scene->juiceLevel->getParent(), scene->glass);
    EXPECT_EQ(scene->juiceLevel->getPosition(), mt::Vec2(35.5f, 62.f));
    EXPECT_FLOAT_EQ(scene->juiceLevel->getPercentage(), 100.f);
    EXPECT_EQ(scene->juiceLevel->getMidpoint(), mt::Vec2(0.5f, 0.f));
    EXPECT_EQ(scene->juiceLevel->getBarChangeRate(), mt::Vec2(0.f, 1.f));
    EXPECT_EQ(scene->girlEyes->getPosition(), mt::Vec2(484.7f, 417.3f));
    EXPECT_EQ(scene->girlEyes->getNumberOfRunningActions(), 1u) << "the eyes blink";
    EXPECT_EQ(scene->girlLips->getPosition(), kMouth);
    EXPECT_FALSE(scene->girlLips->isVisible());
    EXPECT_EQ(scene->plate->getPosition(), mt::Vec2(463.f, 77.f));
    EXPECT_EQ(scene->iceCreamCup->getPosition(), mt::Vec2(700.f, 115.f));
    EXPECT_EQ(scene->plateChicken->getPosition(), kPlateChicken);
    EXPECT_EQ(scene->chickenPiece->getPosition(), kPiece);
    EXPECT_FALSE(scene->chickenPiece->isVisible());
    EXPECT_EQ(scene->iceCream->getPosition(), kIceCream);
    EXPECT_EQ(scene->cropsPopup->getPosition(), mt::Vec2(552.f, 372.f));
    EXPECT_EQ(scene->cropsPopup->getAnchorPoint(), mt::Vec2(0.f, 0.f));
    EXPECT_FLOAT_EQ(scene->cropsPopup->getScale(), 0.f);
    EXPECT_EQ(scene->pointingHand->getLocalZOrder(), 10);
    EXPECT_TRUE(handNear({247.f, 250.f}));
    EXPECT_EQ(scene->steps.waiting(), Eating::kGlass);
    EXPECT_FALSE(scene->glass->getBoundingBox().intersectsRect(scene->girlLips->getBoundingBox()));
}

TEST_F(EatingScene, PlayedToItsEndByDragsToTheLips) {
    const std::string dir = "sounds/5th-scene-eating/";
    EXPECT_EQ(game.effectsSince(0), std::vector<std::string>{dir + "speaking/start.mp3"});
    game.advance(1.0 + kFrame);
    EXPECT_NEAR(effectTime(dir + "speaking/juice.mp3"), 1.0, kFrame);

    // The juice: picked up, dragged to the lips, drunk in 4 s.
    down(kGlass);
    EXPECT_TRUE(scene->girlLips->isVisible());
    EXPECT_EQ(scene->glass->getLocalZOrder(), 5);
    EXPECT_TRUE(handNear(kAway)) << "while it is held the hand is out of sight; the lips are the hint";
    slide(kGlass, {kGlass.x, 250.f}, 3);
    EXPECT_TRUE(handNear(kAway)) << "nor does it come back while the glass is dragged";
    slide({kGlass.x, 250.f}, kMouth, 10);
    const double drank = effectTime(dir + "drink-jiuce.mp3");
    ASSERT_GT(drank, 0);
    EXPECT_TRUE(handNear(kAway)) << "at her lips the hand goes";
    EXPECT_LT(drank, game.now()) << "contact comes before the drag ends";
    EXPECT_NE(scene->steps.waiting(), Eating::kGlass);
    EXPECT_EQ(scene->glass->getLocalZOrder(), 0);
    game.advance(1.0);
    EXPECT_EQ(scene->glass->getPosition(), mt::Vec2(531.f, 310.f)) << "later moves of the touch do nothing";
    EXPECT_FLOAT_EQ(scene->glass->getRotation(), -15.81f);
    up(kMouth);
    EXPECT_TRUE(scene->girlLips->isVisible()) << "she is still drinking";
    game.advance(drank + 4.0 - game.now() - kFrame);
    EXPECT_NE(scene->steps.waiting(), Eating::kPlate);
    EXPECT_GT(scene->juiceLevel->getPercentage(), 0.f);
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->steps.waiting(), Eating::kPlate);
    EXPECT_EQ(scene->glass->getPosition(), kGlass);
    EXPECT_FLOAT_EQ(scene->glass->getRotation(), 0.f);
    EXPECT_FLOAT_EQ(scene->juiceLevel->getPercentage(), 0.f) << "the glass comes back empty";
    EXPECT_FALSE(scene->girlLips->isVisible());
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_TRUE(handNear({450.f, 189.f}));
    EXPECT_NEAR(effectTime(dir + "speaking/chicken.mp3") - drank, 4.0, kFrame);

    // The chicken: lifted off the plate, then dragged; eaten in 1 s.
    tapAt(kPlateChicken);
    EXPECT_TRUE(scene->chickenPiece->isVisible());
    EXPECT_EQ(scene->chickenPiece->getNumberOfRunningActions(), 1u) << "the piece pulses";
    EXPECT_TRUE(handNear(kAway));
    EXPECT_NE(scene->steps.waiting(), Eating::kPlate);
    game.advance(0.3);
    down(kPiece);
    EXPECT_FLOAT_EQ(scene->chickenPiece->getScale(), 1.f);
    EXPECT_EQ(scene->chickenPiece->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(scene->chickenPiece->getLocalZOrder(), 5);
    EXPECT_TRUE(scene->girlLips->isVisible());
    EXPECT_TRUE(handNear(kAway));
    slide(kPiece, kMouth, 10);
    EXPECT_TRUE(handNear(kAway));
    game.advance(kFrame);
    up(kMouth);
    const double ate = effectTime(dir + "eat-1.mp3");
    ASSERT_GT(ate, 0);
    game.advance(ate + 1.0 - game.now() - kFrame);
    EXPECT_NE(scene->steps.waiting(), Eating::kIceCream);
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->steps.waiting(), Eating::kIceCream);
    EXPECT_EQ(scene->chickenPiece->getPosition(), kMouth);
    EXPECT_FLOAT_EQ(scene->chickenPiece->getScale(), 0.f);
    EXPECT_FALSE(scene->girlLips->isVisible());
    EXPECT_TRUE(handNear({697.f, 202.f}));

    // The ice cream: dragged, eaten in 1 s, the popup grows over 1 s, done 3 s after it began.
    drag(kIceCream, kMouth);
    const double licked = effectTime(dir + "eat-2.mp3");
    ASSERT_GT(licked, 0);
    EXPECT_NE(scene->steps.waiting(), Eating::kIceCream);
    game.advance(licked + 2.0 + kFrame - game.now());
    EXPECT_FLOAT_EQ(scene->iceCream->getScale(), 0.f);
    EXPECT_FLOAT_EQ(scene->cropsPopup->getScale(), 1.f);
    EXPECT_TRUE(scene->cropsPopup->isVisible());
    EXPECT_EQ(effectTime("sounds/completion.mp3"), -1);
    game.advance(2.0);
    EXPECT_NEAR(effectTime("sounds/completion.mp3") - licked, 4.0, kFrame);
    EXPECT_FALSE(scene->cropsPopup->isVisible());
    EXPECT_FALSE(scene->girlLips->isVisible());
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 1u) << "next nudges sideways";
    EXPECT_TRUE(handNear(kAway));

    const std::vector<std::string> story = {
        dir + "speaking/start.mp3", dir + "speaking/juice.mp3",   "sounds/selection.mp3",
        dir + "drink-jiuce.mp3",    dir + "exression-2.mp3",      dir + "speaking/chicken.mp3",
        "sounds/selection.mp3",     "sounds/selection.mp3",       dir + "eat-1.mp3",
        dir + "exression-2.mp3",    dir + "speaking/custard.mp3", "sounds/selection.mp3",
        dir + "eat-2.mp3",          dir + "exression-2.mp3",      dir + "speaking/my crops-popup.mp3",
        "sounds/completion.mp3"};
    EXPECT_EQ(game.effectsSince(0), story);
    std::vector<std::string> loops;
    for (const auto& e : game.events("effect"))
        if (GameHarness::field(e, "loop") == "true") loops.push_back(GameHarness::field(e, "file"));
    EXPECT_EQ(loops,
              (std::vector<std::string>{dir + "drink-jiuce.mp3", dir + "eat-1.mp3", dir + "eat-2.mp3"}));
}

// `phase` is a value for playTo, and `home` is both where the item is picked up and where it must
// return. `hand` is read only when handShown is true.
struct ReleaseCase {
    const char* name;
    int phase;
    mt::Vec2 home;
    bool handShown;
    mt::Vec2 hand;
};

class EatingSceneRelease : public EatingScene, public ::testing::WithParamInterface<ReleaseCase> {
  protected:
    // Phase 1 has no item here, because the plate is tapped rather than dragged. Every phase other
    // than 0 and 2 yields the ice cream.
    mt::Sprite* item() const {
        const int phase = GetParam().phase;
        return phase == 0 ? scene->glass : phase == 2 ? scene->chickenPiece : scene->iceCream;
    }
};

TEST_P(EatingSceneRelease, ItemDroppedShortOfTheLipsGoesHome) {
    const ReleaseCase& c = GetParam();
    playTo(c.phase);
    const mt::Vec2 shortOfLips(c.home.x, 280.f);
    drag(c.home, shortOfLips);
    EXPECT_EQ(item()->getPosition(), c.home);
    EXPECT_EQ(item()->getLocalZOrder(), 0);
    EXPECT_FALSE(scene->girlLips->isVisible());
    EXPECT_TRUE(handNear(c.handShown ? c.hand : kAway));
    EXPECT_NE(scene->steps.waiting(), SceneSteps::kNone) << "it still waits";
    if (c.phase == 2) {
        EXPECT_EQ(scene->chickenPiece->getNumberOfRunningActions(), 1u) << "the piece pulses again";
    }
    // Picked up again, it is eaten as before.
    drag(c.home, kMouth);
    EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
}

INSTANTIATE_TEST_SUITE_P(GlassChickenIceCream, EatingSceneRelease,
                         ::testing::Values(ReleaseCase{"Glass", 0, kGlass, true, {247.f, 250.f}},
                                           ReleaseCase{"ChickenPiece", 2, kPiece, false, {}},
                                           ReleaseCase{"IceCream", 3, kIceCream, true, {697.f, 202.f}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EatingScene, TouchThatAteTheChickenDoesNotTakeTheIceCream) {
    playTo(2);
    down(kPiece);
    slide(kPiece, kMouth, 10);
    ASSERT_NE(scene->steps.waiting(), Eating::kChicken);
    game.advance(1.0 + kFrame);
    ASSERT_EQ(scene->steps.waiting(), Eating::kIceCream);
    const double t = game.now();
    slide(kMouth, kIceCream, 5);  // still the same touch
    slide(kIceCream, kMouth, 5);
    game.advance(kFrame);
    up(kMouth);
    EXPECT_EQ(scene->iceCream->getPosition(), kIceCream);
    EXPECT_EQ(scene->steps.waiting(), Eating::kIceCream);
    EXPECT_TRUE(handNear({697.f, 202.f}));
    EXPECT_TRUE(game.effectsSince(t).empty());
}

TEST_F(EatingScene, EarlyTouchesPickNothingUp) {
    // The plate, the piece and the ice cream while the glass waits, then the plate while she
    // drinks.
    const double t = game.now() + 1.5;
    // Goes past the juice line, which is due at 1 s, so that it does not fall into the span that
    // must stay silent.
    game.advance(1.5);
    tapAt(kPlateChicken);
    drag(kPiece, kMouth);
    drag(kIceCream, kMouth);
    EXPECT_TRUE(game.effectsSince(t).empty());
    EXPECT_EQ(scene->iceCream->getPosition(), kIceCream);
    EXPECT_FALSE(scene->chickenPiece->isVisible());
    // The sparkle is placed where a touch begins and does not follow its moves: the last drag
    // began at the ice cream and ended at the mouth.
    EXPECT_EQ(scene->touchSparkle->getPosition(), kIceCream);
    drag(kGlass, kMouth);
    // Read after the drag, so the drinking sound, which started on contact, lies before it and is
    // not counted.
    const double drinking = game.now();
    tapAt(kPlateChicken);
    EXPECT_FALSE(scene->chickenPiece->isVisible());
    EXPECT_EQ(game.effectsSince(drinking), std::vector<std::string>{});
}

TEST_F(EatingScene, JuiceVoiceIsSkippedWhenTheGlassIsDrunkFirst) {
    waitForButtons();
    drag(kGlass, kMouth, 5);
    ASSERT_NE(scene->steps.waiting(), Eating::kGlass);
    game.advance(1.0);
    EXPECT_EQ(effectTime("sounds/5th-scene-eating/speaking/juice.mp3"), -1);
}

TEST_F(EatingScene, PlateTapOnThePieceLiftsAndPicksItUpInOneTouch) {
    playTo(1);
    scene->plateChicken->setPosition(kPiece);  // a plate whose chicken lies under the piece
    const double t = game.now();
    down(kPiece);
    EXPECT_EQ(game.effectsSince(t),
              (std::vector<std::string>{"sounds/selection.mp3", "sounds/selection.mp3"}));
    EXPECT_TRUE(scene->girlLips->isVisible());
    EXPECT_EQ(scene->chickenPiece->getNumberOfRunningActions(), 0u);
    slide(kPiece, kMouth, 10);
    EXPECT_NE(scene->steps.waiting(), Eating::kChicken);
    up(kMouth);
}

// After a banner has been reported, the scene is squeezed below it: the glass is picked up where
// it is drawn, stays under the finger and meets the lips where they are drawn.
class SqueezedEatingScene : public EatingScene {
  protected:
    void SetUp() override {
        // Both settings have to be in place before the base SetUp, which creates and runs the
        // scene.
        mt::Settings::getInstance()->setBoolForKey("scaleY", true);
        mt::Settings::getInstance()->setIntegerForKey("adData", 100);
        EatingScene::SetUp();
    }
};

TEST_F(SqueezedEatingScene, GlassIsDraggedToTheTouchPoint) {
    waitForButtons();  // the squeeze comes once the loading panel has gone
    ASSERT_FLOAT_EQ(scene->getScaleY(), 1.f - 100.f / 640.f);
    down(kGlass);
    ASSERT_TRUE(scene->girlLips->isVisible());
    slide(kGlass, {420.f, 280.f}, 5);  // the glass's top just below the lips
    EXPECT_NEAR(scene->glass->getPositionX(), 420.f, 0.01f);
    EXPECT_NEAR(scene->glass->getPositionY(), 280.f, 0.01f);
    EXPECT_EQ(scene->steps.waiting(), Eating::kGlass);
    slide({420.f, 280.f}, kMouth, 5);
    EXPECT_NE(scene->steps.waiting(), Eating::kGlass);
    up(kMouth);
}

struct ChainCase {
    const char* name;
    mt::Vec2 button;
    const char* target;
};

class EatingSceneChain : public EatingScene, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(EatingSceneChain, ButtonLeadsOnMidMealOnceAndLeavesNoLineBehind) {
    waitForButtons();
    drag(kGlass, kMouth);
    // The contact came no later than the drag's end, so drinking is over at most 0.3 s after the
    // button is tapped, inside the 0.6 s waited below.
    game.advance(3.7);  // she drinks for 4 s: the end falls in the fade
    const double t = game.now();
    tapAt(GetParam().button);
    tapAt(GetParam().button);
    // The opening scene and a single change: the second tap on the button must not start another.
    ASSERT_EQ(game.events("scene").size(), 2u);
    EXPECT_EQ(GameHarness::field(game.events("scene").back(), "class"), GetParam().target);
    game.advance(0.6);
    EXPECT_EQ(game.screen(), GetParam().target);
    const auto effects = game.effectsSince(t);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "sounds/selection.mp3"), 1);
    // The chicken line normally follows the end of drinking. It must stay silent here, as the
    // scene is already being left when that end comes.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "sounds/5th-scene-eating/speaking/chicken.mp3"), 0);
}

INSTANTIATE_TEST_SUITE_P(BackAndNext, EatingSceneChain,
                         ::testing::Values(ChainCase{"Back", {80.f, 490.f}, "GamePlaySceneCuttingCrop"},
                                           ChainCase{"Next", {870.f, 490.f}, "GamePlaySceneGrownVegis"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
