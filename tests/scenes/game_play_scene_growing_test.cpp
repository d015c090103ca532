// The planting scene played headless: the tool buttons, the 15 holes dug and sown by taps on the
// waiting tool, the pipe dragged over the field, the wall finale, and the touches a child makes
// out of turn.
#include "scenes/game_play_scene_growing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

using Planting = GamePlaySceneGrowing;

// Scheduled steps land on frame boundaries, so the tests bracket them with offsets of a frame or
// two: one check just before the step and one just after it.
constexpr double kFrame = 1.0 / 30;
// The digging tool, the basket and the pipe are each parked here once their job is done, so
// finding one at this point shows that its stage is over.
const mt::Vec2 kAway(1100.f, 1100.f);
// The four tool buttons lie on this one spot. A tap here reaches whichever is enabled, and nothing
// when all four are off.
const mt::Vec2 kToolButton(70.f, 328.f);
// The digging tool returns here after each hole. The basket waits here only before its first hole,
// and the pipe until it is dragged.
const mt::Vec2 kToolWaits(360.f, 358.f);

// These names are compared as exact strings with the file field of the recorded effect events. For
// a looped sound effectsSince adds " (loop)" to the name, so an expected value must carry that
// suffix too.
const std::string kStart = "sounds/3rd-scene-planting/speaking/start.mp3";
const std::string kSelection = "sounds/selection.mp3";
const std::string kDigLoop = "sounds/3rd-scene-planting/dig-mud-1.mp3";
const std::string kDigOnce = "sounds/9th-scene-dressup/dig-mud.mp3";
const std::string kPouring = "sounds/3rd-scene-planting/seed-pouring.mp3";
const std::string kWaterSound = "sounds/3rd-scene-planting/water-sound.mp3";

// The work at one hole as seen from outside. The digging tool bobs from digPoint down by up to 5.
// The basket goes to sowPoint, turns by tilt while it pours, and stays at sowPoint until its next
// tap. The seeds fall from seedFallStart by seedFall: for hole 0 their y runs from 319 down to
// 240.
struct HoleWork {
    mt::Vec2 digPoint;
    mt::Vec2 sowPoint;
    float tilt;
    mt::Vec2 seedFallStart;
    float seedFall;
};

// Where each hole is worked, in the order the holes are worked.
const HoleWork kHoles[] = {
    {{55, 285}, {96, 345}, -29.55f, {36, 319}, 79},
    {{127, 98.5f}, {171, 160}, -29.55f, {111, 115}, 49},
    {{183, 288.5f}, {241, 343}, -40, {187, 301}, 50},
    {{278, 182.5f}, {319, 239}, -40.68f, {261, 186}, 26},
    {{358, 76}, {396, 141}, -36.4f, {343, 97}, 45},
    {{353, 296.5f}, {391, 343}, -30.26f, {343, 306}, 39},
    {{428, 213.5f}, {465, 258}, -30.98f, {411, 211}, 42},
    {{518, 104.5f}, {561, 168}, -36, {502, 115}, 35},
    {{482, 317.5f}, {513, 382}, -45.92f, {463, 322}, 39},
    {{635, 187.5f}, {664, 245.5f}, -41.99f, {616, 192}, 42},
    {{737, 77.5f}, {757, 163}, -56, {720, 94}, 44},
    {{643, 332.5f}, {682, 383.5f}, -33.49f, {628, 339}, 42},
    {{794, 199}, {826, 263.5f}, -37, {781, 217}, 39},
    {{778, 346}, {805, 362}, -41.41f, {753, 358}, 36},
    {{910, 251}, {937, 324}, -30.26f, {894, 264}, 39},
};

// Drives the scene through touches and the harness clock, then reads the scene's own nodes and the
// recorded events. A test calls start() first. The helpers for the stages then follow the order of
// play, because each asserts the step it expects to be waiting. They return void because gtest's
// ASSERT macros leave the function without a value.
class PlantingScene : public ::testing::Test {
  protected:
    // `useCase` 3 closes the loading panel 0.4 s after entry instead of 6.2 s.
    void start(int useCase = 2) {
        // The settings are written before createScene() runs, so the scene finds them in place
        // whenever it reads them. Both sound switches are set on because most tests judge progress
        // by the recorded effects.
        mt::Settings* settings = mt::Settings::getInstance();
        settings->setBoolForKey("soundState", true);
        settings->setBoolForKey("effectState", true);
        settings->setIntegerForKey("useCase", useCase);
        game.runScene(GamePlaySceneGrowing::createScene());
        scene = game.layerAs<GamePlaySceneGrowing>();
        ASSERT_NE(scene, nullptr);
    }
    void waitForButtons() {
        // The loading panel closes at 6.2 s. The extra frame carries the clock clearly past that
        // moment, so the check does not depend on rounding at the boundary.
        game.advance(6.2 + kFrame);
        ASSERT_TRUE(scene->buttonMenu->isEnabled());
    }

    // Events are told apart by their place in the record, not by their time: a touch and the
    // frame before it share one game time.
    size_t mark() const { return game.events().size(); }
    // The effects started since `from` (a mark), looped ones marked so.
    std::vector<std::string> effectsSince(size_t from) const {
        std::vector<std::string> files;
        const std::vector<GameHarness::Event> all = game.events();
        // The order of the record is kept, so comparing the whole vector checks which sounds came,
        // how often, in what order, and that no other came between them.
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].ev == "effect")
                files.push_back(GameHarness::field(all[i], "file") +
                                (GameHarness::field(all[i], "loop") == "true" ? " (loop)" : ""));
        return files;
    }
    size_t stopsSince(size_t from) const {
        const std::vector<GameHarness::Event> all = game.events();
        size_t n = 0;
        // The comparison adds 0 or 1. Tests expect 0 just before a loop should end and 1 just
        // after, which catches both an early stop and a doubled one.
        for (size_t i = from; i < all.size(); ++i) n += all[i].ev == "stop_effects";
        return n;
    }
    // The star burst has live particles.
    bool burstShown() const { return scene->celebrationBurst->getParticleCount() > 0; }
    // The tolerance applies to each axis separately and absorbs the float error of a movement. It
    // is far smaller than the distance between any two places compared here.
    static bool near(mt::Vec2 a, mt::Vec2 b) {
        return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f;
    }
    // Uses the middle of the node's box instead of its position, so a tap aimed here does not
    // depend on the node's anchor.
    static mt::Vec2 centre(mt::Node* node) {
        const mt::Rect box = node->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }

    // One finger, as the runner's down / move / up: a move comes one frame after the last event.
    void down(mt::Vec2 p) { dispatcher()->dispatchTouchBegan(1, view(p)); }
    // The frame passes before the event is sent, so game.now() read straight after a move is the
    // time of that move. The watering tests take the start of the gauge this way.
    void move(mt::Vec2 p) {
        game.advance(kFrame);
        dispatcher()->dispatchTouchMoved(1, view(p));
    }
    // Uses finger 1, as down and move do, so the three calls form one touch. A frame passes here
    // as well, which counts towards any offset measured from an earlier move.
    void up(mt::Vec2 p) {
        game.advance(kFrame);
        dispatcher()->dispatchTouchEnded(1, view(p));
    }

    // Presses the waiting tool button; its tool arrives and its step waits 0.5 s after the
    // release (a button acts when the finger is lifted, one frame after the tap began).
    void pressToolButton(Planting::Step button, Planting::Step tool) {
        ASSERT_EQ(scene->steps.waiting(), button);
        game.tap(kToolButton.x, kToolButton.y);
        // Half a second is 15 frames. This stops at frame 14, where no step may be waiting yet,
        // and the next advance reaches frame 16, where the tool's step must be.
        game.advance(0.5 - kFrame);
        EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone) << "armed too early";
        game.advance(2 * kFrame);
        EXPECT_EQ(scene->steps.waiting(), tool);
    }

    // Digs the 15 holes by taps on the tool where it waits, up to the seed button.
    void digAll() {
        // Declared outside the loop because the check after it still needs the mark taken before
        // the tap on the last hole.
        size_t m = 0;
        for (int i = 0; i < 15; ++i) {
            // The dig steps are numbered in sequence from kFirstDig, so hole i waits on kFirstDig
            // + i. The sowing steps follow the same pattern from kFirstSow.
            ASSERT_EQ(scene->steps.waiting(), Planting::kFirstDig + i);
            EXPECT_TRUE(near(scene->digTool->getPosition(), kToolWaits));
            m = mark();
            game.tap(kToolWaits.x, kToolWaits.y);
            EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
            game.advance(0.5);
            // At the hole, bobbing down by up to 5.
            const mt::Vec2 tool = scene->digTool->getPosition();
            EXPECT_FLOAT_EQ(tool.x, kHoles[i].digPoint.x) << "hole " << i;
            EXPECT_TRUE(tool.y <= kHoles[i].digPoint.y + 0.01f && tool.y >= kHoles[i].digPoint.y - 5.01f)
                << tool.y;
            EXPECT_EQ(effectsSince(m), (std::vector<std::string>{kDigLoop + " (loop)", kDigOnce}));
            // With the 0.5 s already passed this stops two frames short of 2.5 s: the hole must
            // still be in work, its loop unbroken. The next two frames must finish it.
            game.advance(2.0 - 2 * kFrame);
            EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
            EXPECT_EQ(stopsSince(m), 0u);
            EXPECT_FALSE(burstShown());
            game.advance(2 * kFrame);
            EXPECT_EQ(stopsSince(m), 1u) << "the digging loop ends with the hole";
            EXPECT_EQ(scene->mudSpots[i]->getOpacity(), 255);
            // The burst marks the end of the whole stage, so holes 0 to 13 must finish without it.
            EXPECT_EQ(burstShown(), i == 14);
            // After the last hole there is no next dig step and no mudSpots[15] to look at. The
            // tool has also left its waiting place, so the checks below do not apply.
            if (i == 14) break;
            EXPECT_EQ(scene->steps.waiting(), Planting::kFirstDig + i + 1);
            EXPECT_EQ(scene->mudSpots[i + 1]->getOpacity(), 0);
            EXPECT_TRUE(near(scene->digTool->getPosition(), kToolWaits));
            EXPECT_FLOAT_EQ(scene->digTool->getRotation(), 0.f);
        }
        // The last hole gives its usual two sounds and then the spoken line that leads to the seed
        // button. Being exact, the list also shows that the line came after the digging sounds.
        EXPECT_EQ(effectsSince(m), (std::vector<std::string>{kDigLoop + " (loop)", kDigOnce,
                                                             "sounds/3rd-scene-planting/speaking/seed.mp3"}));
    }
    // Sows the 15 holes by taps on the basket where it last poured, up to the water button.
    void sowAll() {
        size_t m = 0;
        for (int i = 0; i < 15; ++i) {
            ASSERT_EQ(scene->steps.waiting(), Planting::kFirstSow + i);
            // Unlike the digging tool, the basket does not return to one place. Hole 0 is started
            // by a tap at (360, 358), hole 1 by a tap at (96, 345), where hole 0 was sown.
            const mt::Vec2 waits = i == 0 ? kToolWaits : kHoles[i - 1].sowPoint;
            EXPECT_TRUE(near(scene->seedBasket->getPosition(), waits));
            // The hidden seeds already fall above this hole.
            const mt::Vec2 seeds = scene->fallingSeeds->getPosition();
            const HoleWork& hole = kHoles[i];
            EXPECT_FLOAT_EQ(seeds.x, hole.seedFallStart.x) << "hole " << i;
            EXPECT_TRUE(seeds.y <= hole.seedFallStart.y + 0.01f &&
                        seeds.y >= hole.seedFallStart.y - hole.seedFall - 0.01f)
                << "hole " << i << ": " << seeds.y;
            m = mark();
            game.tap(waits.x, waits.y);
            EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
            // Sowing one hole takes 3.8 s after the tap: by 1.0 s the basket is in place and
            // tilted with no seeds showing, by 1.8 s they are pouring, and at 3.8 s the loop stops
            // and the basket is upright again.
            game.advance(1.0);
            EXPECT_TRUE(near(scene->seedBasket->getPosition(), hole.sowPoint)) << "hole " << i;
            EXPECT_FLOAT_EQ(scene->seedBasket->getRotation(), hole.tilt);
            EXPECT_FALSE(scene->fallingSeeds->isVisible());
            game.advance(0.8);
            EXPECT_TRUE(scene->fallingSeeds->isVisible());
            EXPECT_EQ(effectsSince(m), std::vector<std::string>{kPouring + " (loop)"});
            game.advance(2.0 - 2 * kFrame);
            EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
            EXPECT_EQ(stopsSince(m), 0u);
            EXPECT_FALSE(burstShown());
            game.advance(2 * kFrame);
            EXPECT_EQ(stopsSince(m), 1u) << "the pouring loop ends with the hole";
            EXPECT_FALSE(scene->fallingSeeds->isVisible());
            EXPECT_FLOAT_EQ(scene->seedBasket->getRotation(), 0.f);
            EXPECT_EQ(burstShown(), i == 14);
            if (i == 14) break;
            EXPECT_EQ(scene->steps.waiting(), Planting::kFirstSow + i + 1);
            EXPECT_TRUE(near(scene->seedBasket->getPosition(), hole.sowPoint));
        }
        // As in digAll, the mark dates from the last tap: one pouring loop, then the spoken line
        // that leads to the water button.
        EXPECT_EQ(
            effectsSince(m),
            (std::vector<std::string>{kPouring + " (loop)", "sounds/3rd-scene-planting/speaking/water.mp3"}));
    }
    // From the start to the pipe waiting at (360, 358).
    void playToWatering() {
        // The order cannot be changed: each button press asserts that its own step is waiting, and
        // that step is armed only when the stage before it has ended.
        waitForButtons();
        pressToolButton(Planting::kDigButton, Planting::kFirstDig);
        digAll();
        pressToolButton(Planting::kSeedButton, Planting::kFirstSow);
        sowAll();
        pressToolButton(Planting::kWaterButton, Planting::kWatering);
    }

    // Advances to `offset` seconds after game time `t0` (offsets are kept clear of the frame a
    // step falls on).
    void at(double t0, double offset) { game.advance(t0 + offset - game.now()); }

    mt::EventDispatcher* dispatcher() const { return mt::Director::getInstance()->getEventDispatcher(); }
    // Test points are in design coordinates, while the dispatcher is handed view coordinates, so
    // down, move and up convert each point first.
    mt::Vec2 view(mt::Vec2 design) const {
        return mt::Director::getInstance()->getOpenGLView()->convertToView(design);
    }

    GameHarness game;
    // A plain pointer to the layer of the running scene, null until start() sets it. The fixture
    // does not own it, and the leaving test reads nothing through it once the scene change has
    // begun.
    GamePlaySceneGrowing* scene = nullptr;
};

TEST_F(PlantingScene, BuildsItsFieldAndOneToolButton) {
    start();
    struct Place {
        mt::Node* node;
        mt::Vec2 position;
        mt::Vec2 anchor;
        int z;
        bool visible;
    };
    const mt::Vec2 mid(0.5f, 0.5f);
    // No game time is advanced in this test, so these are the values the scene is built with. The
    // three tools begin at x -500, left of the field, at the height 358 where they will later
    // wait.
    const Place places[] = {
        {scene->background, {0, 0}, {0, 0}, 0, true},
        {scene->waterGauge, {478, 190}, mid, 0, true},
        {scene->gaugeCover, {478, 178}, mid, 0, true},
        {scene->digTool, {-500, 358}, mid, 0, true},
        {scene->wall, {601, 177}, mid, 0, false},
        {scene->seedBasket, {-500, 358}, mid, 0, true},
        {scene->basketSeeds, {56, 61}, mid, 1, true},
        {scene->basketFront, {60, 63}, mid, 2, true},
        {scene->fallingSeeds, {36, 319}, mid, 0, false},
        {scene->wateringPipe, {-500, 358}, mid, 0, true},
        {scene->girl, {1500, 197.5f}, mid, 5, true},
        {scene->girlEye, {184.5f, 394}, mid, 0, true},
        {scene->speechBubble, {786, 308.5f}, {1, 0}, 6, true},
        {scene->speechText, {358.5f, 396}, mid, 7, true},
        {scene->shower, {55, 86}, {0, 1}, 0, true},
    };
    for (const Place& p : places) {
        EXPECT_TRUE(near(p.node->getPosition(), p.position)) << p.node->getPictureName();
        EXPECT_EQ(p.node->getAnchorPoint(), p.anchor) << p.node->getPictureName();
        EXPECT_EQ(p.node->getLocalZOrder(), p.z) << p.node->getPictureName();
        EXPECT_EQ(p.node->isVisible(), p.visible) << p.node->getPictureName();
    }
    // The shower is a child of the pipe, so its place (55, 86) is measured from the pipe and it
    // travels along when the pipe is dragged.
    EXPECT_EQ(scene->shower->getParent(), scene->wateringPipe);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(scene->mudSpots[i]->getOpacity(), 0);
    EXPECT_EQ(scene->mudSpots[14]->getPosition(), mt::Vec2(900.f, 221.f));
    EXPECT_FLOAT_EQ(scene->speechBubble->getScale(), 0.f);
    EXPECT_FLOAT_EQ(scene->speechText->getScaleX(), 0.83f);
    // Height counts upward here, so the gauge grows from its bottom edge (y 0) and the text is
    // revealed from its top edge (y 1). The change rate (0, 1) leaves the text's width alone.
    EXPECT_EQ(scene->waterGauge->getMidpoint(), mt::Vec2(0.5f, 0.f));
    EXPECT_EQ(scene->speechText->getMidpoint(), mt::Vec2(0.5f, 1.f));
    EXPECT_EQ(scene->speechText->getBarChangeRate(), mt::Vec2(0.f, 1.f));
    EXPECT_FALSE(scene->shower->isActive());
    EXPECT_EQ(scene->shower->getTotalParticles(), 1000);
    EXPECT_FALSE(burstShown());

    // The menu holds back, next and the four tool buttons, all of these on one spot; only the
    // digging tool's is offered.
    const std::vector<mt::Node*> items = scene->buttonMenu->getChildren();
    // Comparing the whole list of pointers fixes both the contents of the menu and their order, so
    // an added, dropped or reordered item fails here.
    const std::vector<mt::Node*> order = {scene->backItem, scene->nextItem,  scene->toolItem,
                                          scene->seedItem, scene->waterItem, scene->wallItem};
    EXPECT_EQ(items, order);
    for (mt::MenuItemImage* item : {scene->toolItem, scene->seedItem, scene->waterItem, scene->wallItem}) {
        EXPECT_EQ(item->getPosition(), kToolButton);
        EXPECT_EQ(item->isVisible(), item == scene->toolItem);
        EXPECT_EQ(item->isEnabled(), item == scene->toolItem);
    }
    EXPECT_EQ(scene->toolItem->getNumberOfRunningActions(), 1u) << "the tool button pulses";
    // The build step empties the texture cache before it loads any picture of its own.
    for (const char* file : {"3rd/tool-butn.png", "3rd/wall-buttn.png", "back_btn.png", "3rd/bg.png"})
        EXPECT_NE(mt::TextureCache::instance().getTextureForKey(file), nullptr) << file;
    // The digging step waits from the very start, even though the loading panel still covers the
    // buttons. waitForButtons separately checks that the menu has been enabled.
    EXPECT_EQ(scene->steps.waiting(), Planting::kDigButton);
}

TEST_F(PlantingScene, PlayedToItsEndByTapsAndOneDrag) {
    start();
    waitForButtons();
    size_t m = mark();
    pressToolButton(Planting::kDigButton, Planting::kFirstDig);
    EXPECT_FALSE(scene->toolItem->isVisible() || scene->toolItem->isEnabled());
    EXPECT_EQ(effectsSince(m),
              (std::vector<std::string>{kSelection, "sounds/3rd-scene-planting/speaking/dig.mp3"}));
    EXPECT_EQ(scene->digTool->getNumberOfRunningActions(), 1u) << "the tool pulses where it waits";

    digAll();
    EXPECT_EQ(scene->steps.waiting(), Planting::kSeedButton);
    EXPECT_EQ(scene->digTool->getPosition(), kAway);
    EXPECT_EQ(scene->digTool->getLocalZOrder(), 3) << "the tool draws above the holes";
    EXPECT_FALSE(scene->toolItem->isVisible());
    EXPECT_TRUE(scene->seedItem->isVisible() && scene->seedItem->isEnabled());

    // The seed button answers with the selection sound alone, since its spoken line already came
    // when the last hole was dug. The digging button's own press brings its line as well.
    m = mark();
    pressToolButton(Planting::kSeedButton, Planting::kFirstSow);
    EXPECT_EQ(effectsSince(m), std::vector<std::string>{kSelection});
    sowAll();
    EXPECT_EQ(scene->steps.waiting(), Planting::kWaterButton);
    EXPECT_EQ(scene->seedBasket->getPosition(), kAway);
    EXPECT_FALSE(scene->seedItem->isVisible());
    EXPECT_TRUE(scene->waterItem->isVisible() && scene->waterItem->isEnabled());

    pressToolButton(Planting::kWaterButton, Planting::kWatering);
    EXPECT_TRUE(near(scene->wateringPipe->getPosition(), kToolWaits));
    m = mark();
    down(kToolWaits);
    EXPECT_EQ(effectsSince(m), std::vector<std::string>{kSelection});
    EXPECT_TRUE(scene->shower->isActive());
    EXPECT_FLOAT_EQ(scene->wateringPipe->getScale(), 1.f);
    // Pouring begins below a line at y 211. This move ends at 250, above it, so the pipe simply
    // follows the finger. The next one ends at 190 and starts the pouring.
    move({300, 250});
    EXPECT_EQ(scene->wateringPipe->getPosition(), mt::Vec2(300.f, 250.f));
    EXPECT_FALSE(scene->pouring);
    move({320, 190});
    EXPECT_TRUE(scene->pouring);
    EXPECT_EQ(effectsSince(m), (std::vector<std::string>{kSelection, kWaterSound + " (loop)"}));
    EXPECT_FALSE(scene->gaugeStarted) << "the gauge waits for the next move";
    // The finger goes to y 120 but the pipe stays at 190, the height where it was lowered. This is
    // also the first move after pouring began, and so the one that starts the gauge.
    move({500, 120});
    EXPECT_EQ(scene->wateringPipe->getPosition(), mt::Vec2(500.f, 190.f))
        << "lowered, it moves only sideways";
    EXPECT_TRUE(scene->gaugeStarted);
    const double filling = game.now();
    m = mark();
    up({500, 120});
    EXPECT_EQ(scene->wateringPipe->getNumberOfRunningActions(), 1u) << "the released pipe pulses";
    EXPECT_TRUE(scene->shower->isActive());
    // The gauge fills in 3 s, about 1.1 percent a frame, so the tolerance of 3 allows for a shift
    // of two frames around the halfway mark.
    at(filling, 1.5);
    EXPECT_NEAR(scene->waterGauge->getPercentage(), 50.f, 3.f);
    // 2.95 s and 3.05 s lie on either side of the end at 3 s. Everything that closes the watering
    // must happen between them, though the finger was lifted long before.
    at(filling, 2.95);
    EXPECT_EQ(scene->steps.waiting(), Planting::kWatering);
    EXPECT_EQ(stopsSince(m), 0u);
    at(filling, 3.05);
    EXPECT_EQ(scene->steps.waiting(), Planting::kWallButton);
    EXPECT_FLOAT_EQ(scene->waterGauge->getPercentage(), 100.f);
    EXPECT_FALSE(scene->shower->isActive());
    EXPECT_EQ(scene->wateringPipe->getPosition(), kAway);
    EXPECT_EQ(stopsSince(m), 1u) << "the water sound ends";
    EXPECT_TRUE(burstShown());
    EXPECT_FALSE(scene->waterItem->isVisible());
    EXPECT_TRUE(scene->wallItem->isVisible() && scene->wallItem->isEnabled());
    EXPECT_EQ(scene->wallItem->getNumberOfRunningActions(), 1u);

    game.advance(1.5);
    m = mark();
    game.tap(kToolButton.x, kToolButton.y);
    const double pressed = game.now();  // a button acts on release
    EXPECT_TRUE(scene->wall->isVisible());
    EXPECT_FALSE(scene->wallItem->isVisible() || scene->wallItem->isEnabled());
    EXPECT_EQ(effectsSince(m), std::vector<std::string>{kSelection});
    // The girl still stands off to the right at 0.45 s and has arrived by 1.05 s, so her whole
    // walk must fit between these two checks.
    at(pressed, 0.45);
    EXPECT_EQ(scene->girl->getPosition(), mt::Vec2(1500.f, 197.5f));
    at(pressed, 1.05);
    EXPECT_TRUE(near(scene->girl->getPosition(), {807.f, 197.5f}));
    EXPECT_EQ(effectsSince(m),
              (std::vector<std::string>{kSelection, "sounds/3rd-scene-planting/speaking/now i am.mp3"}));
    // The list above has shown that the last effect is her speech. Its own time stamp is tested
    // here, to half a frame, which is tighter than the offsets used for the nodes.
    EXPECT_NEAR(game.events("effect").back().t - pressed, 1.0, kFrame / 2);
    at(pressed, 1.55);
    EXPECT_FLOAT_EQ(scene->speechBubble->getScale(), 1.f);
    at(pressed, 2.95);
    EXPECT_FLOAT_EQ(scene->speechText->getPercentage(), 0.f);
    // The reveal lasts 1 s, about 3.3 percent a frame, so a tolerance of 4 accepts a shift of one
    // frame and no more.
    at(pressed, 3.5);
    EXPECT_NEAR(scene->speechText->getPercentage(), 50.f, 4.f) << "the text is revealed from 3 s to 4 s";
    at(pressed, 4.05);
    EXPECT_FLOAT_EQ(scene->speechText->getPercentage(), 100.f);
    // The next button may have actions running already, so the finale is judged by one more action
    // than before and not by a fixed count.
    const size_t nudgesBefore = scene->nextItem->getNumberOfRunningActions();
    at(pressed, 4.95);
    EXPECT_TRUE(scene->speechBubble->isVisible());
    // The burst from the end of watering must have died away by now. Otherwise the check at 5.05 s
    // could not tell a new burst from the old one.
    EXPECT_FALSE(burstShown());
    at(pressed, 5.05);
    EXPECT_FALSE(scene->speechBubble->isVisible());
    EXPECT_FALSE(scene->speechText->isVisible());
    EXPECT_TRUE(burstShown());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), nudgesBefore + 1);

    // Done: the field answers no more.
    m = mark();
    // Taps where the tools waited, on the spot of the buttons, on the girl and on the gauge. None
    // may give a sound or arm a step.
    for (mt::Vec2 p : {kToolWaits, kToolButton, mt::Vec2(807, 197.5f), mt::Vec2(478, 190)})
        game.tap(p.x, p.y);
    EXPECT_TRUE(effectsSince(m).empty());
    EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
}

// speeches is how many times the start line is expected by the end of the test, counted from
// entry.
struct EntryCase {
    const char* name;
    int useCase;
    bool pressInTheFirstSecond;
    size_t speeches;
};

class PlantingEntry : public PlantingScene, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PlantingEntry, StartSpeechRepeatsOnlyWhileTheToolButtonIsUnused) {
    start(GetParam().useCase);
    if (GetParam().pressInTheFirstSecond) {
        // With useCase 3 the panel closes at 0.4 s, so at 0.5 s the button can be pressed before
        // the start line is due again. With useCase 2 the buttons are still covered throughout the
        // test and the line comes twice.
        game.advance(0.5);
        ASSERT_TRUE(scene->buttonMenu->isEnabled());
        game.tap(kToolButton.x, kToolButton.y);
        ASSERT_FALSE(scene->toolItem->isEnabled());
    }
    game.advance(1.5);
    size_t speeches = 0;
    // Mark 0 takes in the whole record, including the sound made on entry. A looped sound would
    // carry the " (loop)" suffix and so would not match.
    for (const std::string& file : effectsSince(0)) speeches += file == kStart;
    EXPECT_EQ(speeches, GetParam().speeches);
}

// The lambda makes each case's name part of the test name. gtest requires these to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, PlantingEntry,
                         ::testing::Values(EntryCase{"ButtonsStillCovered", 2, false, 2},
                                           EntryCase{"PressedInTime", 3, true, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PlantingScene, TouchesOutOfTurnOnlyMoveTheSparkle) {
    start();
    waitForButtons();
    size_t m = mark();
    game.tap(kToolWaits.x, kToolWaits.y);  // no tool yet
    EXPECT_TRUE(effectsSince(m).empty());
    EXPECT_TRUE(scene->touchSparkle->isActive());
    EXPECT_EQ(scene->touchSparkle->getPosition(), kToolWaits);

    pressToolButton(Planting::kDigButton, Planting::kFirstDig);
    m = mark();
    // The first tap clears the waiting step at once, so the second finds nothing to answer it. The
    // sound list below must therefore hold a single pair of digging sounds.
    game.tap(kToolWaits.x, kToolWaits.y);
    game.tap(kToolWaits.x, kToolWaits.y);  // a second tap while the tool goes to hole 0
    game.advance(0.5);
    game.tap(kHoles[0].digPoint.x, kHoles[0].digPoint.y);  // the tool at work
    EXPECT_EQ(effectsSince(m), (std::vector<std::string>{kDigLoop + " (loop)", kDigOnce}));
    game.advance(2.0);
    EXPECT_EQ(scene->steps.waiting(), Planting::kFirstDig + 1) << "one hole per tap";
    m = mark();
    // Hole 1 lies at (127, 98.5) while the tool waits at (360, 358). A hole is started by touching
    // the tool, so pointing at the ground must do nothing.
    game.tap(kHoles[1].digPoint.x, kHoles[1].digPoint.y);  // next to the next hole, not on the tool
    game.tap(kToolButton.x, kToolButton.y);                // where the hidden button was
    EXPECT_TRUE(effectsSince(m).empty());
    EXPECT_EQ(scene->steps.waiting(), Planting::kFirstDig + 1);
}

TEST_F(PlantingScene, BasketIsTappedWhereItLastPoured) {
    start();
    waitForButtons();
    pressToolButton(Planting::kDigButton, Planting::kFirstDig);
    digAll();
    pressToolButton(Planting::kSeedButton, Planting::kFirstSow);
    game.tap(kToolWaits.x, kToolWaits.y);
    // The full sowing time of one hole, as in sowAll: 1.0 + 0.8 + 2.0 s. The basket then stands at
    // (96, 345) and the second sowing step is waiting.
    game.advance(3.8);
    ASSERT_EQ(scene->steps.waiting(), Planting::kFirstSow + 1);
    const size_t m = mark();
    game.tap(kToolWaits.x, kToolWaits.y);  // where the basket came in, no longer there
    EXPECT_TRUE(effectsSince(m).empty());
    EXPECT_EQ(scene->steps.waiting(), Planting::kFirstSow + 1);
    // The tap is aimed at the middle of the basket as it now stands, and the check against
    // sowPoint shows that this is where it last poured.
    const mt::Vec2 basket = centre(scene->seedBasket);
    EXPECT_TRUE(near(basket, kHoles[0].sowPoint));
    game.tap(basket.x, basket.y);
    EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
}

TEST_F(PlantingScene, WateringDragsTheLineAndTheTimer) {
    start();
    playToWatering();
    ASSERT_EQ(scene->steps.waiting(), Planting::kWatering);

    // A drag that begins off the pipe is not followed.
    down({600, 400});
    // Whether the pipe is held is settled when the finger goes down. This move passes below the
    // line, yet starts neither the shower nor the pipe.
    move({600, 100});
    up({600, 100});
    EXPECT_EQ(scene->wateringPipe->getPosition(), kToolWaits);
    EXPECT_FALSE(scene->shower->isActive());

    // Down to the line itself: the pipe follows, nothing pours.
    down(kToolWaits);
    EXPECT_TRUE(scene->shower->isActive()) << "the shower starts with the touch";
    // Exactly 211 still counts as above the line, so neither this move nor the one after it, which
    // stays at that height, may start the pouring.
    move({400, 211});
    move({420, 211});
    up({420, 211});
    EXPECT_EQ(scene->wateringPipe->getPosition(), mt::Vec2(420.f, 211.f));
    EXPECT_FALSE(scene->pouring);
    EXPECT_TRUE(scene->shower->isActive()) << "the shower keeps falling after the finger is lifted";

    // Lowered and let go: the water sound starts, the gauge waits for the next drag.
    size_t m = mark();
    down({420, 211});
    move({420, 150});
    up({420, 150});
    EXPECT_TRUE(scene->pouring);
    EXPECT_EQ(effectsSince(m), (std::vector<std::string>{kSelection, kWaterSound + " (loop)"}));
    // Longer than the 3 s the gauge needs, so a gauge wrongly started by the lowering itself would
    // be full by now instead of at 0.
    game.advance(5.0);
    EXPECT_FALSE(scene->gaugeStarted);
    EXPECT_FLOAT_EQ(scene->waterGauge->getPercentage(), 0.f);

    // Touched again: the pulse stops, the shower restarts, the pipe moves only sideways.
    m = mark();
    down({420, 150});
    EXPECT_EQ(scene->shower->getParticleCount(), 0) << "the shower starts afresh";
    EXPECT_EQ(scene->wateringPipe->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(scene->wateringPipe->getScale(), 1.f);
    // Pouring is already on, so this first move of the new touch starts the gauge. The height 400
    // is ignored and the pipe stays at 150, even though the finger has gone back above the line.
    move({200, 400});
    const double filling = game.now();
    // A second mark is needed because m must keep covering the sounds from the touch before this
    // move, while the stops are counted from here to the end.
    const size_t fillingMark = mark();
    EXPECT_EQ(scene->wateringPipe->getPosition(), mt::Vec2(200.f, 150.f));
    EXPECT_TRUE(scene->gaugeStarted);
    up({200, 400});
    game.advance(1.0);
    // Lifting and dragging again neither stops nor restarts the gauge and its timer; this finger
    // stays down past the end of watering.
    down({200, 150});
    move({700, 150});
    move({650, 150});
    // One selection sound for each of the two touches since m, and no second water loop: the one
    // started by the earlier lowering is still playing.
    EXPECT_EQ(effectsSince(m), (std::vector<std::string>{kSelection, kSelection}));
    at(filling, 2.95);
    EXPECT_EQ(scene->steps.waiting(), Planting::kWatering);
    EXPECT_LT(scene->waterGauge->getPercentage(), 100.f);
    at(filling, 3.05);
    EXPECT_EQ(scene->steps.waiting(), Planting::kWallButton);
    EXPECT_EQ(scene->wallItem->getNumberOfRunningActions(), 1u);
    // The finger that was down when watering ended is still down. Its further moves must not fetch
    // the pipe back from where it was parked, nor may its release start the pulse again.
    move({300, 100});
    up({300, 100});
    EXPECT_EQ(scene->wateringPipe->getPosition(), kAway) << "a watered field moves the pipe no more";
    EXPECT_EQ(scene->wateringPipe->getNumberOfRunningActions(), 0u);
    // A timer restarted by the second drag, about 1.07 s after the first, would end near 4.07 s.
    // Waiting until 5.0 s would reveal it as a second stop or an extra pulse on the wall button.
    at(filling, 5.0);
    EXPECT_EQ(stopsSince(fillingMark), 1u) << "watered once";
    EXPECT_EQ(scene->wallItem->getNumberOfRunningActions(), 1u);
}

// button is the point to tap and target the class name of the scene it must lead to, as the
// harness records it.
struct LeaveCase {
    const char* name;
    mt::Vec2 button;
    const char* target;
};

class PlantingLeave : public PlantingScene, public ::testing::WithParamInterface<LeaveCase> {};

// Pressed while the tool heads for a hole: the scene fades out, and the dig it was about to
// start, with its looped sound, must not start during the fade and play on in the next scene.
TEST_P(PlantingLeave, LeadsOutOnceAndTakesTheToolsWorkAlong) {
    start();
    waitForButtons();
    pressToolButton(Planting::kDigButton, Planting::kFirstDig);
    game.tap(kToolWaits.x, kToolWaits.y);
    // The tool is still on its way: digAll finds it at the hole with its sounds started 0.5 s
    // after the tap, so at 0.3 s the dig is pending.
    game.advance(0.3);
    const size_t m = mark();
    const mt::Vec2 button = GetParam().button;
    // The second tap comes while the scene is already leaving. The list of scene changes must
    // still show a single change after the entry of this scene.
    game.tap(button.x, button.y);
    game.tap(button.x, button.y);
    const std::vector<std::string> effects = effectsSince(m);
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects.front(), kSelection);
    std::vector<std::string> changes;
    // This reads the whole record, not the part since m, so the planting scene's own entry comes
    // first in the expected list.
    for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
    EXPECT_EQ(changes, (std::vector<std::string>{"GamePlaySceneGrowing", GetParam().target}));
    // Reaches at least 0.9 s after the tap on the tool, well past the moment the dig would have
    // started, so its absence below means that it was cancelled and not merely late.
    game.advance(0.6);
    EXPECT_EQ(game.screen(), GetParam().target);
    // Searching for "dig-mud" catches both the looped and the single digging sound, whichever
    // folder they come from.
    for (const std::string& file : effectsSince(m))
        EXPECT_EQ(file.find("dig-mud"), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(, PlantingLeave,
                         ::testing::Values(LeaveCase{"Back", {80, 490}, "GamePlayScenePostComes"},
                                           LeaveCase{"Next", {870, 490}, "GamePlaySceneSpa"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
