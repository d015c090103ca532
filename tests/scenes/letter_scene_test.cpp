// The letter scene played headless: taps at its targets, the sounds, the hand and the timing of
// each step, and the edge cases a child finds first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/input/key_code.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "scenes/game_play_scene_post_comes.h"
#include "support/game_harness.h"

namespace {

// One step of the clock, about 0.033 s. Timed checks look one frame before and one frame after the
// due moment, so rounding to a frame can't fail them.
constexpr double kFrame = 1.0 / 30;
// Where the hand is parked while no step is armed. It lies far from the targets, so `handNear`
// can't take one for the other.
const mt::Vec2 kAway(1100.f, 1100.f);

// Each test gets a new fixture and so starts at the scene's entry with time not yet advanced by
// the test. Members are built before the constructor body runs, so the settings are written with
// `game` already up and before the scene is created.
class LetterScene : public ::testing::Test {
  protected:
    LetterScene() {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        // The quick close: the loading panel, under which nothing of the scene answers, is gone
        // 0.4 s after entry.
        mt::Settings::getInstance()->setIntegerForKey("useCase", 3);
        game.runScene(GamePlayScenePostComes::createScene());
        scene = game.layerAs<GamePlayScenePostComes>();
    }

    // Gives the time of the first effect with this file, so a later replay goes unseen. The -1 for
    // "not played" also lets a test assert that a sound has not come yet.
    double effectTime(const std::string& file) const {
        for (const auto& e : game.events("effect"))
            if (GameHarness::field(e, "file") == file) return e.t;
        return -1;
    }
    mt::Vec2 hand() const { return scene->pointingHand->getPosition(); }
    // The hand bobs or nudges by up to 10 around the place it was put.
    bool handNear(mt::Vec2 at) const {
        // The extra 0.01 absorbs float rounding at the full 10 of the bob.
        return std::abs(hand().x - at.x) <= 10.01f && std::abs(hand().y - at.y) <= 10.01f;
    }
    // Tapped `duration` seconds ago (the tap took one frame): the hand stays away until then and
    // is at `at` one frame after.
    void expectArmedAfter(double duration, mt::Vec2 at) {
        // With the tap's own frame the first look comes at `duration` minus one frame and the
        // second at `duration` plus one. For 1.5 that is about 1.467 s and 1.533 s after the tap.
        game.advance(duration - 2 * kFrame);
        EXPECT_TRUE(handNear(kAway)) << "armed too early";
        game.advance(2 * kFrame);
        EXPECT_TRUE(handNear(at)) << hand().x << ", " << hand().y;
    }
    // Needed for the door, whose anchor is the middle of its left edge: its position is a point on
    // its border, not its middle.
    mt::Vec2 centre(mt::Node* node) const {
        const mt::Rect box = node->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
    void tapAt(mt::Vec2 p) { game.tap(p.x, p.y); }

    // Plays the story up to the step whose flag is armed after `steps` taps.
    void playSteps(int steps) {
        // The van needs 1.5 s to arrive and arm the first step, so this helper must be called on a
        // scene that has just been entered.
        game.advance(1.5 + kFrame);
        // Van, letter box, door, postman, girl: the order in which the story arms them. `steps`
        // may be 5 at most, the length of both arrays.
        const mt::Vec2 targets[] = {{525, 268}, {290, 300}, {433, 334}, {654, 316}, {448, 323.5f}};
        // Seconds from each tap until the next step is armed; the last is the time until the
        // completion sound. These repeat the values the full playthrough checks, so a change of
        // timing in the scene must be made in both places.
        const double durations[] = {1.5, 2.3, 1.5, 0.5, 3.5};
        for (int i = 0; i < steps; ++i) {
            tapAt(targets[i]);
            game.advance(durations[i] + kFrame);
        }
    }

    GameHarness game;
    // Borrowed from the running scene, not owned. Tests that leave the scene ask only `game` from
    // then on.
    GamePlayScenePostComes* scene = nullptr;
};

TEST_F(LetterScene, BuildsTheFrameAndTheStartPositions) {
    // The ASSERT macros return from the function and can't be used in a constructor, so the
    // pointer is checked here.
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->backItem->getPosition(), mt::Vec2(80.f, 490.f));
    EXPECT_EQ(scene->nextItem->getPosition(), mt::Vec2(870.f, 490.f));
    EXPECT_EQ(scene->buttonMenu->getLocalZOrder(), 5);
    EXPECT_EQ(scene->bannerCover->getLocalZOrder(), 20);
    EXPECT_EQ(scene->celebrationBurst->getLocalZOrder(), 10);
    EXPECT_FALSE(scene->celebrationBurst->isActive());
    EXPECT_FALSE(scene->touchSparkle->isActive());
    EXPECT_TRUE(handNear(kAway));
    EXPECT_EQ(scene->van->getPosition(), mt::Vec2(1500.f, 268.f));
    EXPECT_FALSE(scene->postmanBody->isVisible());
    EXPECT_FLOAT_EQ(scene->girl->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(scene->openLetter->getScale(), 0.f);
    // Spans x from 252 to 331 and y from 206.5 to 400; the taps in the fixed rectangle test are
    // chosen around these edges.
    EXPECT_EQ(scene->letterboxRect, mt::Rect(252.f, 206.5f, 79.f, 193.5f));
    EXPECT_NE(game.findByPicture("Adloading/bg.png"), nullptr) << "the loading panel covers the entry";

    // Every node of the layer as it is drawn (by z, equal z in the order added).
    struct Row {
        // Empty for nodes without a picture, such as the menu.
        std::string picture;
        mt::Vec2 position;
        int z;
        mt::Vec2 anchor = {0.5f, 0.5f};
        // Compared with the vertical scale only; the banner cover, which differs in x, gets its
        // own check below.
        float scale = 1.f;
        bool visible = true;
    };
    // A node added to the layer needs a row at its place in drawing order, or the size check stops
    // the test.
    const std::vector<Row> rows = {
        {"Main/sky.png", {480.f, 320.f}, 0},
        {"Main/cloud-1.png", {-500.f, 501.5f}, 0},
        {"Main/cloud-1.png", {1200.f, 501.5f}, 0},
        {"2nd/bg.png", {0.f, 0.f}, 0, {0.f, 0.f}},
        {"2nd/postman/1.png", {654.f, 316.f}, 0, {0.5f, 0.5f}, 1.f, false},
        {"2nd/postman/2.png", {641.f, 441.3f}, 0, {0.5f, 0.5f}, 1.f, false},
        {"2nd/girl/girl.png", {448.f, 340.f}, 0, {0.5f, 0.5f}, 0.5f},
        {"2nd/door.png", {398.f, 334.f}, 0, {0.f, 0.5f}},
        {"2nd/postman/3.png", {312.f, 306.f}, 0, {0.5f, 0.5f}, 0.5f},
        {"2nd/letterbox-mouth.png", {309.f, 282.f}, 0, {0.5f, 0.f}},
        {"2nd/van/van.png", {1500.f, 268.f}, 0},
        {"", {0.f, 0.f}, 5, {0.f, 0.f}},  // buttonMenu
        {"star.png", {480.f, 320.f}, 10, {0.f, 0.f}},
        {"particle_texture.plist", {0.f, 0.f}, 10, {0.f, 0.f}},
        {"pointing-hand.png", {1100.f, 1100.f}, 10},
        {"2nd/open-letter.png", {450.f, 256.f}, 10, {0.5f, 0.5f}, 0.f},
        {"black.png", {0.f, 960.f}, 20, {0.f, 0.f}, 10.f},
        {"Adloading/bg.png", {0.f, 0.f}, 91, {0.f, 0.f}},
        {"", {0.f, 0.f}, 100, {0.f, 0.f}},  // the exit dialog
    };
    // A copy, so sorting leaves the scene's own list of children as it was.
    std::vector<mt::Node*> nodes = scene->getChildren();
    std::sort(nodes.begin(), nodes.end(), [](const mt::Node* a, const mt::Node* b) {
        // Pairs compare z first and arrival second. The tie-break is needed because `std::sort`
        // doesn't keep equal elements in order, and many nodes share z 0.
        return std::pair(a->getLocalZOrder(), a->getOrderOfArrival()) <
               std::pair(b->getLocalZOrder(), b->getOrderOfArrival());
    });
    // An ASSERT, since the loop indexes both lists and would run past the shorter one.
    ASSERT_EQ(nodes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Names the row in each failure message, which would otherwise give only the line.
        SCOPED_TRACE(rows[i].picture);
        EXPECT_EQ(nodes[i]->getPictureName(), rows[i].picture);
        EXPECT_EQ(nodes[i]->getPosition(), rows[i].position);
        EXPECT_EQ(nodes[i]->getLocalZOrder(), rows[i].z);
        EXPECT_EQ(nodes[i]->getAnchorPoint(), rows[i].anchor);
        EXPECT_FLOAT_EQ(nodes[i]->getScaleY(), rows[i].scale);
        EXPECT_EQ(nodes[i]->isVisible(), rows[i].visible);
    }
    EXPECT_EQ(scene->bannerCover->getScaleX(), 9.8f);
    // Index 14 is the hand's row in the table, counting from 0; a row put in before it shifts this
    // number.
    EXPECT_EQ(nodes[14], scene->pointingHand);
    EXPECT_EQ(scene->buttonMenu->getChildren(), (std::vector<mt::Node*>{scene->backItem, scene->nextItem}));
    // Overlays in the girl, tires in the van, at their places in their parent.
    EXPECT_EQ(scene->girlEye->getParent(), scene->girl);
    EXPECT_EQ(scene->girlEye->getPosition(), mt::Vec2(65.f, 361.f));
    EXPECT_EQ(scene->girlLetter->getParent(), scene->girl);
    EXPECT_EQ(scene->girlLetter->getPosition(), mt::Vec2(29.f, 332.f));
    EXPECT_FALSE(scene->girlLetter->isVisible());
    EXPECT_EQ(scene->tireLeft->getParent(), scene->van);
    EXPECT_EQ(scene->tireLeft->getPosition(), mt::Vec2(108.f, 43.f));
    EXPECT_EQ(scene->tireRight->getParent(), scene->van);
    EXPECT_EQ(scene->tireRight->getPosition(), mt::Vec2(560.f, 43.f));
}

TEST_F(LetterScene, PlayedToItsEndByTapsAtTheTargets) {
    // The van's arrival is due at 1.5 s, so the hand must still be away one frame before and in
    // place one frame after.
    game.advance(1.5 - kFrame);
    EXPECT_NEAR(effectTime("sounds/2nd-scene-letter/truck-sound.mp3"), 0.5, kFrame);
    EXPECT_TRUE(handNear(kAway));
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->van->getPosition(), mt::Vec2(525.f, 268.f));
    EXPECT_TRUE(handNear({558, 432}));
    EXPECT_EQ(scene->steps.waiting(), GamePlayScenePostComes::kVan);

    // Taken before the tap, so `effectsSince` includes what the tap itself starts. The same
    // pattern is used for the later steps.
    double t = game.now();
    tapAt({525, 268});
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/2nd-scene-letter/door-open-Sound.mp3"});
    EXPECT_TRUE(scene->postmanBody->isVisible());
    EXPECT_TRUE(handNear(kAway));
    expectArmedAfter(1.5, {312, 396});
    EXPECT_LT(scene->van->getPositionX(), -600.f);
    EXPECT_EQ(scene->steps.waiting(), GamePlayScenePostComes::kLetterbox);

    t = game.now();
    tapAt({290, 300});
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/2nd-scene-letter/letter-box-open.mp3"});
    EXPECT_EQ(scene->postmanBody->getLocalZOrder(), 3);
    expectArmedAfter(2.3, {433, 446.5f});
    EXPECT_NEAR(effectTime("sounds/2nd-scene-letter/knocking-Sound.mp3") - t, 2.3, kFrame);
    // The knocking is the latest effect at this point. It loops, so it goes on until something
    // stops it, which the door tap below must do.
    EXPECT_EQ(GameHarness::field(game.events("effect").back(), "loop"), "true");
    // The mouth is anchored at its bottom edge, so a vertical scale of 0 folds it down onto that
    // edge.
    EXPECT_FLOAT_EQ(scene->letterboxMouth->getScaleY(), 0.f);
    EXPECT_EQ(scene->postmanLetter->getPosition(), mt::Vec2(554.f, 408.f));

    // The step stays armed while the child hesitates: the door still answers after three more
    // seconds of knocking.
    game.advance(3.0);
    // Counted before the tap, so exactly one stop can be put down to the door.
    const size_t stops = game.events("stop_effects").size();
    tapAt(centre(scene->door));
    EXPECT_EQ(game.events("stop_effects").size(), stops + 1) << "the knocking ends with the door";
    expectArmedAfter(1.5, {750, 350.5f});
    EXPECT_EQ(scene->pointingHand->getPictureName(), "pointing-hand2.png");
    EXPECT_EQ(scene->girl->getPosition(), mt::Vec2(448.f, 323.5f));
    EXPECT_FLOAT_EQ(scene->girl->getScale(), 1.f);
    EXPECT_EQ(scene->girl->getLocalZOrder(), 3);

    t = game.now();
    tapAt({654, 316});
    EXPECT_EQ(game.effectsSince(t),
              std::vector<std::string>{"sounds/2nd-scene-letter/speaking/when-postman-give-letter.mp3"});
    // The letter changes hands within the tap's frame: the girl's copy appears as the postman's
    // vanishes.
    EXPECT_TRUE(scene->girlLetter->isVisible());
    EXPECT_FALSE(scene->postmanLetter->isVisible());
    expectArmedAfter(0.5, {532, 487});

    t = game.now();
    tapAt({448, 323.5f});
    EXPECT_EQ(game.effectsSince(t),
              std::vector<std::string>{"sounds/2nd-scene-letter/speaking/letter-note.mp3"});
    EXPECT_FALSE(scene->girlLetter->isVisible());
    game.advance(1.0);
    EXPECT_FLOAT_EQ(scene->openLetter->getScale(), 1.f);
    // The tap's frame and the 1.0 s above are already spent, so this ends one frame short of 3.5 s
    // after the tap.
    game.advance(3.5 - 1.0 - 2 * kFrame);
    EXPECT_EQ(effectTime("sounds/completion.mp3"), -1);
    game.advance(2 * kFrame);
    EXPECT_NEAR(effectTime("sounds/completion.mp3") - t, 3.5, kFrame);
    EXPECT_FLOAT_EQ(scene->openLetter->getScale(), 0.f);
    EXPECT_TRUE(scene->celebrationBurst->isActive());
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 1u);
    // No step follows the girl's, so the hand goes back to its parking place and stays off the
    // finished scene.
    EXPECT_TRUE(handNear(kAway));
}

TEST_F(LetterScene, EarlyTapsAndSecondTapsOnlyMoveTheSparkle) {
    game.advance(1.0);
    tapAt({525, 268});  // the van, still driving in
    tapAt({654, 316});  // the postman, a later step
    // Counting from 0.6 leaves out the truck sound, which starts by itself at 0.5 s.
    EXPECT_TRUE(game.effectsSince(0.6).empty());
    EXPECT_TRUE(scene->touchSparkle->isActive());
    EXPECT_EQ(scene->touchSparkle->getPosition(), mt::Vec2(654.f, 316.f));
    // The two taps used a frame each, so this reaches about 1.6 s, just past the van's arrival at
    // 1.5 s.
    game.advance(0.5 + kFrame);
    ASSERT_EQ(scene->steps.waiting(), GamePlayScenePostComes::kVan);
    const double t = game.now();
    // The first tap must disarm the step at once, since the second lands on the same spot in the
    // next frame, long before the 1.5 s sequence ends.
    tapAt({525, 268});
    tapAt({525, 268});
    EXPECT_EQ(game.effectsSince(t).size(), 1u);
    EXPECT_NE(scene->steps.waiting(), GamePlayScenePostComes::kVan);
}

TEST_F(LetterScene, LetterBoxIsHitByItsFixedRectangle) {
    playSteps(1);
    ASSERT_EQ(scene->steps.waiting(), GamePlayScenePostComes::kLetterbox);
    const double t = game.now();
    // One unit beyond the left, right and top edges: 251 against 252, 332 against 331, 401 against
    // 400.
    for (mt::Vec2 outside : {mt::Vec2(251.f, 300.f), mt::Vec2(332.f, 300.f), mt::Vec2(300.f, 401.f)})
        tapAt(outside);
    EXPECT_TRUE(game.effectsSince(t).empty());
    EXPECT_EQ(scene->steps.waiting(), GamePlayScenePostComes::kLetterbox);
    tapAt({331, 400});  // the far corner counts
    // `t` predates all four taps, so the single sound also shows that the three misses stayed
    // silent.
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/2nd-scene-letter/letter-box-open.mp3"});
}

TEST_F(LetterScene, NextLeadsOnMidStoryOnceTheButtonsWork) {
    playSteps(2);  // knocking
    game.advance(2.0);
    ASSERT_EQ(game.findByPicture("Adloading/bg.png"), nullptr);
    const double t = game.now();
    // Pressed twice in a row: the second press must add neither a sound nor a scene change.
    game.tap(870, 490);
    game.tap(870, 490);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    std::vector<std::string> changes;
    for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
    // The first entry is the fixture's own start of the letter scene, so two entries mean that
    // Next changed the scene once.
    EXPECT_EQ(changes, (std::vector<std::string>{"GamePlayScenePostComes", "GamePlaySceneGrowing"}));
    game.advance(0.6);
    EXPECT_EQ(game.screen(), "GamePlaySceneGrowing");
    // The new scene kept the listeners its build step registered: the back key opens its exit
    // dialog, which hides the banner.
    const double opened = game.now();
    game.key(mt::KeyCode::KEY_BACK);
    EXPECT_EQ(game.sentNames(opened), std::vector<std::string>{"hideAd"});
}

// Next pressed while a step's sequence is still under way, just before its last call: the old
// scene plays on through the fade, but what that call would start must not follow the press.
struct PendingStep {
    // Becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    int stepsBefore;  // taps that arm the step
    mt::Vec2 target;
    // Must leave room for two tap frames before the last call. With 2.2 the press on Next is over
    // about 2.267 s after the step's tap, just ahead of the knocking at 2.3 s.
    double pressAfter;  // seconds after the step's tap
    const char* sound;  // started by the sequence's last call
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// `PendingStep`. Without it a failure would print the struct as raw bytes.
void PrintTo(const PendingStep& step, std::ostream* os) {
    *os << step.name;
}

// `LetterScene` is already a `Test`, so only the parameter interface is added; `TestWithParam`
// would bring in a second `Test` base.
class LetterSceneLeftMidStep : public LetterScene, public ::testing::WithParamInterface<PendingStep> {};

TEST_P(LetterSceneLeftMidStep, NothingOfTheStepStartsDuringTheFade) {
    const PendingStep& step = GetParam();
    playSteps(step.stepsBefore);
    game.advance(3.5);  // the loading panel has gone: the buttons work
    ASSERT_EQ(game.findByPicture("Adloading/bg.png"), nullptr);
    tapAt(step.target);
    game.advance(step.pressAfter);
    const double pressed = game.now();
    game.tap(870, 490);
    // Long enough for the last call's moment, about 0.1 s after the press, to pass inside the
    // watched time.
    game.advance(1.0);
    ASSERT_EQ(game.screen(), "GamePlaySceneGrowing");
    // Goes by time as well as file, so only a start at or after the press counts against the step.
    for (const auto& e : game.events("effect"))
        EXPECT_FALSE(e.t >= pressed && GameHarness::field(e, "file") == step.sound) << "at " << e.t - pressed;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LetterSceneLeftMidStep,
    ::testing::Values(
        PendingStep{"LetterBox", 1, {290, 300}, 2.2, "sounds/2nd-scene-letter/knocking-Sound.mp3"},
        PendingStep{"Girl", 4, {448, 323.5f}, 3.4, "sounds/completion.mp3"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LetterScene, BackEndsTheKnockingAndLeadsToAFreshMainMenu) {
    playSteps(2);  // knocking
    game.advance(2.0);
    const double t = game.now();
    game.tap(80, 490);
    // Guards the `back()` below, which is undefined on an empty list.
    ASSERT_FALSE(game.events("stop_effects").empty());
    EXPECT_GE(game.events("stop_effects").back().t, t) << "the button stops the knocking loop";
    game.advance(0.6);
    EXPECT_EQ(game.screen(), "MainMenu");
    // A main menu entered again starts its music and its line again.
    std::vector<std::string> music;
    for (const auto& e : game.events("music")) music.push_back(GameHarness::field(e, "file"));
    // The log covers the whole run, so one entry means that the letter scene started no music and
    // the menu started it once.
    EXPECT_EQ(music, std::vector<std::string>{"sounds/bg.mp3"});
    EXPECT_EQ(game.effectsSince(t).back(), "sounds/main-page/main-page.mp3");
}

}  // namespace
