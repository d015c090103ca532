// The tractor scene played headless: the drive and the breakdown on the virtual clock, the hammer
// dragged onto the engine by real touch moves, the petrol poured, the last drive, and the touches
// that must not count.
#include "scenes/game_play_scene_going_to_market.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"
#include "tractor_loads.h"

namespace {

using Tractor = GamePlaySceneGoingToMarket;

// One frame of the virtual clock, and the margin around timed steps: a test goes to two frames
// before a step is due, checks that nothing has changed, then goes two frames on and checks the
// result.
constexpr double kFrame = 1.0 / 30;
// Where the scene parks the hand, the hammer and the petrol things once they are done with. The
// tests take an object at this point as put away.
const mt::Vec2 kAway(1100.f, 1100.f);
const mt::Vec2 kHammerPlace(415.f, 70.f);
const std::string kPick = "sounds/selectiomn.mp3";
const std::string kTruck = "sounds/7th-scene-car-engine/truck-sound.mp3";
const std::string kEngineGas = "sounds/7th-scene-car-engine/engine-gas.mp3";
const std::string kHammerSound = "sounds/4rth-scene-spa-hen/house-making/Hammer.mp3";
const std::string kPetrol = "sounds/7th-scene-car-engine/petrol-fillling.mp3";

class TractorScene : public ::testing::Test {
  protected:
    TractorScene() {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        // The quick close: the loading panel, under which nothing of the scene answers, is gone
        // 0.4 s after entry.
        mt::Settings::getInstance()->setIntegerForKey("useCase", 3);
        game.runScene(GamePlaySceneGoingToMarket::createScene());
        scene = game.layerAs<GamePlaySceneGoingToMarket>();
    }

    double effectTime(const std::string& file) const {
        for (const auto& e : game.events("effect"))
            if (GameHarness::field(e, "file") == file) return e.t;
        return -1;
    }
    bool loops(const std::string& file) const {
        for (const auto& e : game.events("effect"))
            if (GameHarness::field(e, "file") == file) return GameHarness::field(e, "loop") == "true";
        return false;
    }
    // The hand bobs by up to 10 around the place it was put.
    bool handAt(mt::Vec2 at) const {
        const mt::Vec2 hand = scene->pointingHand->getPosition();
        return std::abs(hand.x - at.x) <= 0.01f && std::abs(hand.y - at.y) <= 10.01f;
    }
    size_t stops() const { return game.events("stop_effects").size(); }
    // Past the quick loading panel.
    void pastThePanel() { game.advance(0.4 + kFrame); }

    // A touch that begins at `path[0]`, moves through the rest a frame apart and ends at the last.
    void drag(const std::vector<mt::Vec2>& path) {
        // The path needs at least one point, since front() and back() are read without a check. A
        // path of n points takes n frames: one before each of the n - 1 moves and one before the
        // release.
        mt::Director* director = mt::Director::getInstance();
        mt::EventDispatcher* dispatcher = director->getEventDispatcher();
        // Paths are given in design coordinates, while the dispatcher is fed view coordinates, so
        // each point is converted first.
        auto view = [director](mt::Vec2 p) { return director->getOpenGLView()->convertToView(p); };
        dispatcher->dispatchTouchBegan(1, view(path.front()));
        for (size_t i = 1; i < path.size(); ++i) {
            game.advance(kFrame);
            dispatcher->dispatchTouchMoved(1, view(path[i]));
        }
        game.advance(kFrame);
        dispatcher->dispatchTouchEnded(1, view(path.back()));
    }

    // Steps played from the start: 1 the tractor driven off and the hammer waiting, 2 the engine
    // mended and the petrol can waiting, 3 the tank filled and the tractor waiting.
    void playSteps(int steps) {
        pastThePanel();
        game.tap(462, 130);
        game.advance(6.3 + kFrame);
        if (steps < 2) return;
        drag({kHammerPlace, {800, 200}});
        game.advance(3.5 + kFrame);
        if (steps < 3) return;
        game.tap(381, 60);
        game.advance(3.5 + kFrame);
    }

    GameHarness game;
    // Borrowed from the running game and not deleted here. Once another scene has replaced this
    // one the pointer must not be used, which is why the leaving tests ask the harness for the
    // screen instead.
    GamePlaySceneGoingToMarket* scene = nullptr;
};

TEST_F(TractorScene, BuildsTheLoadedTractorOnTheRoad) {
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->backItem->getPosition(), mt::Vec2(80.f, 490.f));
    EXPECT_EQ(scene->nextItem->getPosition(), mt::Vec2(880.f, 490.f));
    EXPECT_EQ(game.effectsSince(0),
              std::vector<std::string>{"sounds/7th-scene-car-engine/speaking/start.mp3"});
    EXPECT_EQ(scene->steps.waiting(), Tractor::kStart);
    EXPECT_EQ(scene->engineRect, mt::Rect(733.f, 184.f, 152.f, 40.5f));

    ASSERT_EQ(scene->backgroundStrip->getChildren().size(), 2u);
    EXPECT_EQ(scene->backgroundStrip->getChildren()[1]->getPosition(), mt::Vec2(1920.f, 0.f));

    EXPECT_EQ(scene->tractor->getPosition(), mt::Vec2(462.f, 130.f));
    struct Child {
        mt::Node* node;
        mt::Vec2 at;
        int z;
        bool shown;
    };
    const Child children[] = {
        {scene->engineDamage, {809, 196}, 0, false},  {scene->tractorBack, {243, 201}, -2, true},
        {scene->tractorShadow, {448, 29}, -2, true},  {scene->tractorWheels[0], {848, 69}, 0, true},
        {scene->tractorWheels[3], {70, 69}, 0, true}, {scene->engineSmoke, {800, 285}, -1, true},
    };
    for (const Child& c : children) {
        EXPECT_EQ(c.node->getParent(), scene->tractor);
        EXPECT_EQ(c.node->getPosition(), c.at);
        EXPECT_EQ(c.node->getLocalZOrder(), c.z);
        EXPECT_EQ(c.node->isVisible(), c.shown);
    }
    for (size_t n = 1; n <= scene->tractorLoads.size(); ++n) {
        SCOPED_TRACE("basket " + std::to_string(n));
        mt::Sprite* load = scene->tractorLoads[n - 1];
        EXPECT_EQ(load->getPictureName(), "6th/trily/" + std::to_string(n) + ".png");
        EXPECT_EQ(load->getParent(), scene->tractor);
        EXPECT_EQ(load->getPosition(), kTractorLoadLayout[n - 1]);
        EXPECT_EQ(load->getLocalZOrder(), -1);
        EXPECT_TRUE(load->isVisible());
    }
    EXPECT_EQ(scene->tractorWheels[1]->getPictureName(), "6th/Market/troly/2.png");
    EXPECT_FALSE(scene->engineSmoke->isActive());

    EXPECT_TRUE(handAt({273, 288}));
    EXPECT_EQ(scene->hammer->getPosition(), mt::Vec2(415.f, -500.f));
    EXPECT_EQ(scene->petrolCan->getPosition(), mt::Vec2(381.f, -500.f));
    EXPECT_FALSE(scene->fuelTube->isVisible());
    EXPECT_EQ(scene->fuelGauge->getPosition(), mt::Vec2(85.f, 265.f));
    EXPECT_EQ(scene->fuelGauge->getLocalZOrder(), 3);
    EXPECT_FLOAT_EQ(scene->fuelGauge->getPercentage(), 0.f);
}

TEST_F(TractorScene, PlayedToItsEndByTapsAndADrag) {
    // Start: the tractor drives, shudders and breaks down.
    pastThePanel();
    double t = game.now();
    game.tap(462, 130);
    EXPECT_NE(scene->steps.waiting(), Tractor::kStart);
    EXPECT_TRUE(handAt(kAway));
    EXPECT_TRUE(loops(kTruck));
    game.advance(3.8 - 2 * kFrame);
    EXPECT_FALSE(scene->engineDamage->isVisible());
    EXPECT_NEAR(scene->tractor->getPositionX(), 492.f, 1e-3f);
    EXPECT_NEAR(scene->backgroundStrip->getPositionX(), -1000.f, 1e-3f);
    const size_t stopsBefore = stops();
    game.advance(2 * kFrame);
    EXPECT_NEAR(effectTime(kEngineGas) - t, 3.8, kFrame);
    EXPECT_EQ(stops(), stopsBefore + 1) << "the truck's loop ends with the breakdown";
    EXPECT_TRUE(scene->engineDamage->isVisible());
    EXPECT_TRUE(scene->engineSmoke->isActive());
    EXPECT_NEAR(scene->tractor->getRotation(), 0.f, 1e-3f);

    game.advance(2.0);
    EXPECT_NEAR(scene->tractor->getPositionX(), 522.f, 1e-3f);
    EXPECT_NEAR(scene->backgroundStrip->getPositionX(), -1750.f, 1e-3f);
    game.advance(0.5 - 2 * kFrame);
    EXPECT_NE(scene->steps.waiting(), Tractor::kHammer);
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->steps.waiting(), Tractor::kHammer);
    EXPECT_EQ(scene->hammer->getPosition(), kHammerPlace);
    const float wheel = scene->tractorWheels[0]->getRotation();
    game.advance(0.5);
    EXPECT_FLOAT_EQ(scene->tractorWheels[0]->getRotation(), wheel) << "the wheels stand still";

    // The hammer dragged onto the engine.
    t = game.now();
    drag({kHammerPlace, {600, 150}, {800, 200}, {820, 260}});
    EXPECT_NE(scene->steps.waiting(), Tractor::kHammer);
    EXPECT_EQ(scene->hammer->getPosition(), mt::Vec2(870.f, 200.f)) << "later moves leave it knocking";
    EXPECT_TRUE(handAt(kAway));
    EXPECT_EQ(game.effectsSince(t), (std::vector<std::string>{kPick, kHammerSound}));
    EXPECT_TRUE(loops(kHammerSound));
    // Three knocks of a second from the moment the hammer reached the engine.
    const double hit = effectTime(kHammerSound);
    game.advance(hit + 3.0 - kFrame - game.now());
    EXPECT_TRUE(scene->engineSmoke->isActive());
    EXPECT_FALSE(scene->celebrationBurst->isActive());
    game.advance(2 * kFrame);
    EXPECT_FALSE(scene->engineSmoke->isActive());
    EXPECT_EQ(scene->engineDamage->getPictureName(), "7th/look2/troly/reapar.png");
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->hammer->getPosition(), kAway);
    game.advance(0.5);
    EXPECT_EQ(scene->steps.waiting(), Tractor::kPetrol);
    EXPECT_TRUE(scene->fuelTube->isVisible());
    EXPECT_EQ(scene->petrolCan->getPosition(), mt::Vec2(381.f, 60.f));

    // The petrol poured.
    t = game.now();
    game.tap(381, 60);
    EXPECT_NE(scene->steps.waiting(), Tractor::kPetrol);
    game.advance(0.5 + 1.5);
    EXPECT_EQ(scene->petrolCan->getPosition(), mt::Vec2(755.f, 35.f));
    EXPECT_NEAR(scene->fuelGauge->getPercentage(), 50.f, 3.f);
    EXPECT_NEAR(effectTime(kPetrol) - t, 0.5, kFrame);
    EXPECT_TRUE(loops(kPetrol));
    game.advance(1.5 - 2 * kFrame);
    EXPECT_NE(scene->steps.waiting(), Tractor::kDrive);
    const size_t stopsPouring = stops();
    game.advance(2 * kFrame);
    EXPECT_EQ(stops(), stopsPouring + 1);
    EXPECT_EQ(scene->steps.waiting(), Tractor::kDrive);
    EXPECT_FLOAT_EQ(scene->fuelGauge->getPercentage(), 100.f);
    for (mt::Node* parked :
         {static_cast<mt::Node*>(scene->fuelTube), static_cast<mt::Node*>(scene->fuelGauge),
          static_cast<mt::Node*>(scene->petrolCan)})
        EXPECT_EQ(parked->getPosition(), kAway);
    EXPECT_TRUE(handAt({478, 274}));

    // Off to the market.
    game.advance(1.0);
    t = game.now();
    game.tap(478, 274);
    EXPECT_TRUE(handAt(kAway));
    game.advance(0.5 - 2 * kFrame);
    EXPECT_EQ(effectTime("sounds/completion.mp3"), -1);
    game.advance(2 * kFrame);
    EXPECT_NEAR(effectTime("sounds/completion.mp3") - t, 0.5, kFrame);
    EXPECT_EQ(scene->tractor->getPosition(), mt::Vec2(2000.f, 130.f));
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 1u);

    EXPECT_EQ(
        game.effectsSince(0),
        (std::vector<std::string>{"sounds/7th-scene-car-engine/speaking/start.mp3", kTruck, kEngineGas, kPick,
                                  kHammerSound, kPick, kPetrol, kPick, "sounds/completion.mp3"}));
}

TEST_F(TractorScene, TapsOnTheTractorCountOnlyWhenItWaits) {
    pastThePanel();
    game.tap(462, 130);
    const double t = game.now();
    game.advance(2.0);
    game.tap(480, 130);  // driving
    game.advance(4.5);
    ASSERT_EQ(scene->steps.waiting(), Tractor::kHammer);
    game.tap(480, 130);  // waiting for the hammer
    drag({kHammerPlace, {800, 200}});
    game.advance(1.0);
    game.tap(480, 130);  // knocking
    game.advance(3.0);
    ASSERT_EQ(scene->steps.waiting(), Tractor::kPetrol);
    game.tap(480, 130);  // waiting for the petrol
    game.tap(381, 60);
    game.advance(1.0);
    game.tap(480, 130);  // pouring
    game.tap(381, 60);   // the can, a second time
    EXPECT_EQ(game.effectsSince(t),
              (std::vector<std::string>{kEngineGas, kPick, kHammerSound, kPick, kPetrol}));
    EXPECT_NEAR(scene->tractor->getPositionX(), 522.f, 1e-3f);
}

TEST_F(TractorScene, OnlyADragThatBeginsOnTheHammerMovesIt) {
    playSteps(1);
    // Begun beside the hammer: not followed, though it passes over the engine.
    drag({{300, 300}, {800, 200}});
    EXPECT_EQ(scene->steps.waiting(), Tractor::kHammer);
    EXPECT_EQ(scene->hammer->getNumberOfRunningActions(), 1u) << "still pulsing";

    // Let go short of the engine: back to its place, pulsing again, the hand gone.
    drag({kHammerPlace, {600, 150}});
    EXPECT_EQ(scene->steps.waiting(), Tractor::kHammer);
    EXPECT_EQ(scene->hammer->getPosition(), kHammerPlace);
    EXPECT_EQ(scene->hammer->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(handAt(kAway));

    // The hit is the boxes touching: the hammer's 120-wide box reaches x 732, then 733.
    const double t = game.now();
    mt::Director* director = mt::Director::getInstance();
    mt::EventDispatcher* dispatcher = director->getEventDispatcher();
    auto view = [director](mt::Vec2 p) { return director->getOpenGLView()->convertToView(p); };
    dispatcher->dispatchTouchBegan(1, view(kHammerPlace));
    game.advance(kFrame);
    dispatcher->dispatchTouchMoved(1, view({672, 150}));
    EXPECT_EQ(scene->steps.waiting(), Tractor::kHammer);
    EXPECT_EQ(scene->hammer->getPosition(), mt::Vec2(672.f, 150.f));
    EXPECT_TRUE(handAt({804, 271}));
    dispatcher->dispatchTouchMoved(1, view({673, 150}));
    EXPECT_NE(scene->steps.waiting(), Tractor::kHammer) << "no need to let go on the engine";
    dispatcher->dispatchTouchEnded(1, view({673, 150}));
    EXPECT_EQ(scene->hammer->getPosition(), mt::Vec2(870.f, 200.f));
    EXPECT_EQ(game.effectsSince(t), (std::vector<std::string>{kPick, kHammerSound}));
}

// In a scene squeezed below a known banner the hammer stays under the finger.
TEST_F(TractorScene, TheHammerFollowsTheFingerInASqueezedScene) {
    // The fixture has already built the scene, so these settings take effect while it is running.
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    mt::Settings::getInstance()->setIntegerForKey("adData", 64);
    playSteps(1);
    // Without the squeeze local and world points would agree and the rest would prove nothing, so
    // the test stops here if it is absent.
    ASSERT_NEAR(scene->getScaleY(), 0.9f, 1e-4f);
    const mt::Vec2 grip = scene->convertToWorldSpace(kHammerPlace);
    mt::Director* director = mt::Director::getInstance();
    auto view = [director](mt::Vec2 p) { return director->getOpenGLView()->convertToView(p); };
    director->getEventDispatcher()->dispatchTouchBegan(1, view(grip));
    game.advance(kFrame);
    // A world point. At x 600 the hammer is still short of the engine, so it keeps following
    // instead of starting to knock.
    director->getEventDispatcher()->dispatchTouchMoved(1, view({600, 300}));
    const mt::Vec2 under = scene->convertToWorldSpace(scene->hammer->getPosition());
    EXPECT_NEAR(under.x, 600.f, 1e-3f);
    EXPECT_NEAR(under.y, 300.f, 1e-3f);
    director->getEventDispatcher()->dispatchTouchEnded(1, view({600, 300}));
}

// Once next is pressed the old scene is frozen for the fade: the can's pour, pressed just before,
// starts no petrol loop, neither during the fade nor in the market scene.
TEST_F(TractorScene, NextJustAfterThePetrolCanStartsNoPetrolLoop) {
    playSteps(2);
    const double t = game.now();
    game.tap(381, 60);
    game.tap(880, 490);
    game.advance(4.0);
    EXPECT_EQ(game.screen(), "GamePlaySceneMarketDelivery");
    for (const std::string& file : game.effectsSince(t)) EXPECT_NE(file, kPetrol);
}

// Next 3.6 s into the drive, just before the breakdown: the breakdown does not fire during the
// fade, so it neither cuts the selection click nor starts the engine sound over the market.
TEST_F(TractorScene, NextJustBeforeTheBreakdownLeavesItUnfired) {
    game.advance(3.0);
    game.tap(462, 130);
    game.advance(3.6 - kFrame);
    const double t = game.now();
    game.tap(880, 490);
    const size_t stopsAtPress = stops();
    game.advance(0.4);  // past the breakdown's time, still in the fade
    EXPECT_FALSE(scene->engineDamage->isVisible()) << "the old scene, drawn frozen, shows no damage";
    game.advance(1.6);
    EXPECT_EQ(game.screen(), "GamePlaySceneMarketDelivery");
    EXPECT_EQ(stops(), stopsAtPress) << "no stop of all effects after the press";
    const std::vector<std::string> heard = game.effectsSince(t);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "sounds/selection.mp3");
    for (const std::string& file : heard) EXPECT_NE(file, kEngineGas);
}

struct ButtonCase {
    mt::Vec2 button;
    // The name the harness reports for the screen that the button leads to.
    const char* target;
};
class TractorButtons : public TractorScene, public ::testing::WithParamInterface<ButtonCase> {};

// Either button leaves at once, here mid-drive (the loading panel has gone at 6.2 s), and ends
// the truck's loop.
TEST_P(TractorButtons, LeaveMidDrive) {
    // 1.0 and 5.5 add up to more than the panel's 6.2 s, yet the tractor is only 5.5 s into the
    // 6.3 s that end with the hammer waiting.
    game.advance(1.0);
    game.tap(462, 130);
    game.advance(5.5);
    const double t = game.now();
    game.tap(GetParam().button.x, GetParam().button.y);
    // The second press must be ignored: the list below allows a single selection sound.
    game.tap(GetParam().button.x, GetParam().button.y);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    ASSERT_FALSE(game.events("stop_effects").empty());
    // The breakdown has already stopped the effects once, so the time shows that the latest stop
    // came from the button.
    EXPECT_GE(game.events("stop_effects").back().t, t);
    game.advance(0.6);
    EXPECT_EQ(game.screen(), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(BackAndNext, TractorButtons,
                         ::testing::Values(ButtonCase{{880, 490}, "GamePlaySceneMarketDelivery"},
                                           ButtonCase{{80, 490}, "GamePlaySceneGrownVegis"}));

}  // namespace
