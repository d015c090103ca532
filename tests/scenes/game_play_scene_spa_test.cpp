// The hen spa scene played headless: taps and drags at its targets, from the brush button to the
// painted hut, with the sounds, the hand and the timing of each step, and the edge cases a child
// finds: early taps, rubs that miss, drags released elsewhere, taps while the paint brush works.
#include "scenes/game_play_scene_spa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

constexpr double kFrame = 1.0 / 30;
const mt::Vec2 kAway(1100.f, 1100.f);
const mt::Vec2 kToolButton(885.f, 319.f);
// The cock's own position, and the default place for rubbing. One point on one bird is enough,
// since a rub there also cleans the hen.
const mt::Vec2 kCock(468.f, 257.5f);
// The position of the hut base. Pieces, nails and hammer are all dropped here, although each then
// settles at a place of its own.
const mt::Vec2 kHut(814.f, 304.f);
const mt::Vec2 kPieceWaits(534.f, 310.f);
const mt::Vec2 kHammerWaits(369.f, 325.f);
const std::string kSpa = "sounds/4rth-scene-spa-hen/";
const std::string kHutPictures = "4th/look1/hut making/";
const std::string kSelection = "sounds/selection.mp3";

// The scene's steps in play order; a step's inputs are those of the child, its end is when the
// step after it waits.
using Spa = GamePlaySceneSpa;
// The step numbers are held as plain ints because they serve both as indices into the table of
// steps() and in sums such as kPiece1 + n. Pieces 2 to 4 are reached only by such sums, so the
// five pieces must stay consecutive.
constexpr int kBrushButton = Spa::kBrushButton;
constexpr int kBrushing = Spa::kBrushing;
constexpr int kCrank = Spa::kCrank;
constexpr int kBucket = Spa::kBucket;
constexpr int kTowelButton = Spa::kTowelButton;
constexpr int kDrying = Spa::kDrying;
constexpr int kPiece1 = Spa::kPiece1;
constexpr int kPiece5 = Spa::kPiece5;
constexpr int kNail1 = Spa::kNail1;
constexpr int kNail2 = Spa::kNail2;
constexpr int kFirstHammer = Spa::kFirstHammer;
constexpr int kSecondHammer = Spa::kSecondHammer;
constexpr int kFirstDip = Spa::kFirstDip;
constexpr int kFirstPaint = Spa::kFirstPaint;
constexpr int kSecondDip = Spa::kSecondDip;
constexpr int kSecondPaint = Spa::kSecondPaint;
// Sizes the table of steps(). Every index below it needs an entry, since calling an empty
// std::function throws.
constexpr int kStepCount = Spa::kStepCount;

// Fixture for the whole scene. It offers raw touches in the layer's coordinates, queries on the
// harness's event log, and a table with one playable entry per step. Tests either walk the table
// with all its checks or use playUntil() to reach a step quickly and try the unusual inputs there.
class SpaScene : public ::testing::Test {
  protected:
    // One row of the table: what the child does, and what must be true once the scene has finished
    // reacting. The rows are filled by position, so the order of the fields matters.
    struct StepPlay {
        std::function<void()> input;
        // Effects started from the input to the end of the step, repeats of one loop collapsed.
        std::vector<std::string> sounds;
        // Seconds from the input's decisive touch event (`trigger`) until the next step waits.
        double automatic;
        // True once the step after this one is open. It is asked twice, just before the expected
        // moment, when it must be false, and just after it.
        std::function<bool()> nextWaits;
        // Where the hand must stand when the next step waits, so it belongs to that next step: the
        // row for brushing holds the place beside the crank.
        mt::Vec2 hand;
        // Further checks once the next step waits; `start` is the game time of the input.
        std::function<void(double start)> details;
    };

    // The scene is built here and not in a constructor, so that a derived fixture can write
    // further settings first and then call this.
    void SetUp() override {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        game.runScene(GamePlaySceneSpa::createScene());
        scene = game.layerAs<GamePlaySceneSpa>();
    }

    // Touches where the layer's point `p` is drawn (lower once the scene is squeezed below the
    // banner), through the same input path as a real one.
    mt::Vec2 pixels(mt::Vec2 p) const {
        // Two conversions: from the layer to the world, which takes in the layer's scale, and from
        // the world to the pixels that the dispatcher is given.
        return mt::Director::getInstance()->getOpenGLView()->convertToView(
            game.layer()->convertToWorldSpace(p));
    }
    static mt::EventDispatcher* dispatcher() { return mt::Director::getInstance()->getEventDispatcher(); }
    // The three helpers use the same touch id, so that a down, its moves and its up belong to one
    // touch.
    void down(mt::Vec2 p) { dispatcher()->dispatchTouchBegan(1, pixels(p)); }
    void move(mt::Vec2 p) { dispatcher()->dispatchTouchMoved(1, pixels(p)); }
    void up(mt::Vec2 p) { dispatcher()->dispatchTouchEnded(1, pixels(p)); }
    void tap(mt::Vec2 p) {
        // Read before the tap is played, because the waiting times in the table count from the
        // touch down.
        trigger = game.now();
        // Only the first of the two conversions in pixels() is made here: game.tap() is given
        // world coordinates.
        const mt::Vec2 drawn = game.layer()->convertToWorldSpace(p);
        game.tap(drawn.x, drawn.y);
    }
    // Touch down on `from`, one frame later a single move to `to`, released there.
    void dragTo(mt::Vec2 from, mt::Vec2 to) {
        down(from);
        game.advance(kFrame);
        // Read after the frame that follows the touch down: it is the move onto the target that
        // starts the step, not the picking up.
        trigger = game.now();
        move(to);
        up(to);
    }
    // Picks up `tool` where it waits and makes `moves` moves to `at`, one a frame.
    void rub(mt::Sprite* tool, int moves, mt::Vec2 at = kCock) {
        // Takes the tool's present position, since a tool that was let go waits 30 lower than at
        // first, at y 368.5 instead of 398.5.
        down(tool->getPosition());
        for (int i = 0; i < moves; ++i) {
            game.advance(kFrame);
            // Overwritten at each move, so it ends as the time of the last rub, from which the
            // table counts.
            trigger = game.now();
            move(at);
        }
        up(at);
    }

    std::vector<std::string> effectsSince(double from, bool collapse = false) const {
        std::vector<std::string> files;
        for (const auto& e : game.events("effect")) {
            // The small margin keeps an effect that was logged at exactly `from` from being lost
            // to rounding.
            if (e.t + 1e-9 < from) continue;
            std::string file = GameHarness::field(e, "file");
            // Only neighbours are merged: soap, soap, towel, soap becomes soap, towel, soap. A rub
            // restarts its loop move after move, and this reduces 156 moves to one entry.
            if (!collapse || files.empty() || files.back() != file) files.push_back(file);
        }
        return files;
    }
    size_t count(const std::string& ev, double from = 0) const {
        size_t n = 0;
        // Adds the outcome of the comparison, 1 or 0, for each event of that name.
        for (const auto& e : game.events(ev)) n += e.t + 1e-9 >= from;
        return n;
    }
    double effectTime(const std::string& file, double from = 0) const {
        for (const auto& e : game.events("effect"))
            if (e.t + 1e-9 >= from && GameHarness::field(e, "file") == file) return e.t;
        // No such effect. Callers that subtract a start time then get a value far from the one
        // they expect, so the comparison fails by itself.
        return -1;
    }
    static bool near(mt::Vec2 a, mt::Vec2 b, float tolerance = 0.01f) {
        return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
    }
    // The hand bobs by up to 10 below the place it was put.
    bool handAt(mt::Vec2 at) const { return near(scene->pointingHand->getPosition(), at, 10.01f); }

    // Builds the table anew at each call. The lambdas keep `this` and the scene pointer, so
    // SetUp() must have run, and a table must not be used after its fixture is gone.
    std::vector<StepPlay> steps() {
        GamePlaySceneSpa* s = scene;
        std::vector<StepPlay> table(kStepCount);
        // Every row from here on reads: input, sounds, seconds until the next step waits, the test
        // for that, the hand's place, further checks.
        table[kBrushButton] = {[this] { tap(kToolButton); },
                               {kSelection},
                               0.5,
                               [s] { return s->steps.waiting() == kBrushing; },
                               kAway,
                               [s](double) {
                                   EXPECT_FALSE(s->brushButton->isVisible());
                                   EXPECT_FALSE(s->brushButton->isEnabled());
                                   EXPECT_EQ(s->brush->getPosition(), mt::Vec2(177.f, 398.5f));
                                   EXPECT_EQ(s->brush->getNumberOfRunningActions(), 1u) << "the brush pulses";
                               }};
        // Each move with contact takes 1 from the dirt's opacity, which starts at 255. After 155
        // rubs 100 is left, and the 156th ends the step and clears the rest. The next step waits
        // within that last move, hence the 0 seconds.
        table[kBrushing] = {[this, s] { rub(s->brush, 156); },
                            {kSpa + "soap-sponge.mp3"},
                            0,
                            [s] { return s->steps.waiting() == kCrank; },
                            mt::Vec2(262.f, 355.f),
                            [s](double) {
                                for (mt::Sprite* dirt : {s->cockDirt, s->henDirt})
                                    EXPECT_EQ(dirt->getOpacity(), 0);
                                for (mt::Sprite* b : {s->cockBubbles, s->henBubbles})
                                    EXPECT_EQ(b->getOpacity(), 255);
                                EXPECT_TRUE(s->celebrationBurst->isActive());
                                EXPECT_EQ(s->brush->getPosition(), kAway);
                            }};
        table[kCrank] = {[this] {
                             tap({273.f, 246.f});
                         },
                         {kSelection},
                         2.5,
                         [s] { return s->steps.waiting() == kBucket; },
                         mt::Vec2(123.f, 322.f),
                         [s](double) {
                             EXPECT_EQ(s->wellCrank->getPictureName(), "4th/look1/water/3.png");
                             // The crank has lifted the bucket from y 130, where it is built, to
                             // 244. That is where the next row taps it.
                             EXPECT_TRUE(near(s->wellBucket->getPosition(), {111.f, 244.f}));
                         }};
        table[kBucket] = {[this] {
                              tap({111.f, 244.f});
                          },
                          {kSelection, "sounds/3rd-scene-planting/water-sound.mp3"},
                          2.7,
                          [s] {
                              // The open step is not enough: the towel button starts hidden and
                              // disabled, and it must be both shown and enabled before it can be
                              // pressed.
                              return s->steps.waiting() == kTowelButton && s->towelButton->isVisible() &&
                                     s->towelButton->isEnabled();
                          },
                          kAway,
                          [this, s](double start) {
                              EXPECT_FALSE(s->wellBucket->isVisible());
                              // The allowed span runs from 0.7 s to 0.7 s plus two frames, one
                              // frame either way around the middle.
                              EXPECT_NEAR(
                                  effectTime("sounds/3rd-scene-planting/water-sound.mp3", start) - start,
                                  0.7 + kFrame, kFrame);
                              EXPECT_EQ(GameHarness::field(game.events("effect").back(), "loop"), "true");
                              // The water sound is a loop and would play on by itself. It has to
                              // be stopped 2.7 s after the tap, that is 2 s after it began.
                              EXPECT_NEAR(game.events("stop_effects").back().t - start, 2.7 + kFrame, kFrame);
                              // The stream has run its full course from 0 to 100 and is then
                              // hidden and moved away, without being set back.
                              EXPECT_FLOAT_EQ(s->waterStream->getPercentage(), 100.f);
                              EXPECT_FALSE(s->waterStream->isVisible());
                              EXPECT_EQ(s->waterStream->getPosition(), kAway);
                              EXPECT_EQ(s->pourBucket->getPosition(), kAway);
                              EXPECT_EQ(s->towelButton->getNumberOfRunningActions(), 1u);
                          }};
        table[kTowelButton] = {[this] { tap(kToolButton); },
                               {kSelection},
                               0.5,
                               [s] { return s->steps.waiting() == kDrying; },
                               kAway,
                               [s](double) { EXPECT_EQ(s->towel->getPosition(), mt::Vec2(177.f, 398.5f)); }};
        // Rubbing works as with the brush, 156 moves, but here it takes the bubbles away. The 1.5
        // s count from the last rub until the birds are gone, the hut has appeared and its first
        // piece waits.
        table[kDrying] = {[this, s] { rub(s->towel, 156); },
                          {kSelection, kSpa + "towel.mp3", kSpa + "house-making/speaking/start.mp3"},
                          1.5,
                          [s] { return s->steps.waiting() == kPiece1; },
                          kAway,
                          [s](double) {
                              for (mt::Sprite* b : {s->cockBubbles, s->henBubbles})
                                  EXPECT_EQ(b->getOpacity(), 0);
                              EXPECT_EQ(s->cock->getPosition(), kAway);
                              EXPECT_EQ(s->hen->getPosition(), kAway);
                              for (mt::Sprite* l : {s->hutBase, s->hutLayer8, s->hutLayer9})
                                  EXPECT_TRUE(l->isVisible());
                              EXPECT_EQ(s->hutPieces[0]->getPosition(), kPieceWaits);
                          }};
        // The final places of the five pieces. They are all released at kHut, so these checks show
        // that a piece is set to its own place: piece 1 is dropped at (814, 304) and must end at
        // (823, 289).
        const mt::Vec2 pieceTargets[] = {
            {823.f, 289.f}, {823.f, 288.f}, {822.f, 291.f}, {819.f, 295.f}, {814.f, 298.f}};
        for (int n = 1; n <= 5; ++n) {
            const mt::Vec2 target = pieceTargets[n - 1];
            // The lambdas copy `n` and `target`, because they are called long after this loop has
            // ended. Pieces 1 to 4 open the next piece after 1 s; piece 5 opens the first nail
            // after 2 s, with a spoken line.
            table[kPiece1 + n - 1] = {
                [this] { dragTo(kPieceWaits, kHut); },
                n < 5 ? std::vector<std::string>{kSelection}
                      : std::vector<std::string>{kSelection, kSpa + "house-making/speaking/nails.mp3"},
                n < 5 ? 1.0 : 2.0,
                [s, n] { return s->steps.waiting() == (n < 5 ? kPiece1 + n : kNail1); },
                kAway,
                [s, n, target](double) {
                    EXPECT_EQ(s->hutPieces[n - 1]->getPosition(), target);
                    // Piece n has its successor at index n. The fifth has none, and the tray with
                    // the two nails comes in its place.
                    if (n < 5) {
                        EXPECT_EQ(s->hutPieces[n]->getPosition(), kPieceWaits);
                        return;
                    }
                    EXPECT_EQ(s->tray->getPosition(), mt::Vec2(259.5f, 94.f));
                    EXPECT_EQ(s->nails[0]->getPosition(), mt::Vec2(241.f, 104.5f));
                    EXPECT_EQ(s->nails[1]->getPosition(), mt::Vec2(295.5f, 101.5f));
                }};
        }
        // The second nail already waits when the first is dropped, so there is no waiting time.
        // The dragged nail goes away and a fixed mark on the hut appears instead.
        table[kNail1] = {[this] {
                             dragTo({241.f, 104.5f}, kHut);
                         },
                         {kSelection, kSpa + "house-making/nails.mp3"},
                         0,
                         [s] { return s->steps.waiting() == kNail2; },
                         kAway,
                         [s](double) {
                             EXPECT_EQ(s->nails[0]->getPosition(), kAway);
                             EXPECT_TRUE(s->nailMarks[0]->isVisible());
                             EXPECT_FALSE(s->nailMarks[1]->isVisible());
                         }};
        table[kNail2] = {[this] {
                             dragTo({295.5f, 101.5f}, kHut);
                         },
                         {kSelection, kSpa + "house-making/nails.mp3"},
                         0.5,
                         [s] { return s->steps.waiting() == kFirstHammer; },
                         kAway,
                         [s](double) {
                             EXPECT_TRUE(s->nailMarks[1]->isVisible());
                             EXPECT_EQ(s->hammer->getPosition(), kHammerWaits);
                         }};
        // Checks shared by both hammer steps; `nail` selects the mark that was struck.
        auto strokeDetails = [this, s](int nail) {
            return [this, s, nail](double start) {
                // `start` is taken before the touch down, and dragTo() lets one frame pass before
                // the drop. A sound 0.3 s after the drop is therefore 0.3 s and one frame after
                // `start`.
                EXPECT_NEAR(effectTime(kSpa + "house-making/Hammer.mp3", start) - start, 0.3 + kFrame,
                            kFrame);
                // A mark begins at 100 and goes down to 0 under the hammer, the opposite way to
                // the water stream.
                EXPECT_FLOAT_EQ(s->nailMarks[nail]->getPercentage(), 0.f);
                EXPECT_NEAR(s->hammer->getRotation(), 0.f, 0.01f);
            };
        };
        table[kFirstHammer] = {[this] { dragTo(kHammerWaits, kHut); },
                               {kSelection, kSpa + "house-making/Hammer.mp3"},
                               2.8,
                               [s] { return s->steps.waiting() == kSecondHammer; },
                               kAway,
                               [s, details = strokeDetails(0)](double start) {
                                   details(start);
                                   // The second nail must be untouched by the first stroke, and
                                   // the hammer goes back to its place for it.
                                   EXPECT_FLOAT_EQ(s->nailMarks[1]->getPercentage(), 100.f);
                                   EXPECT_EQ(s->hammer->getPosition(), kHammerWaits);
                               }};
        table[kSecondHammer] = {[this] { dragTo(kHammerWaits, kHut); },
                                {kSelection, kSpa + "house-making/Hammer.mp3"},
                                3.8,
                                [s] { return s->steps.waiting() == kFirstDip; },
                                kAway,
                                [s, details = strokeDetails(1)](double start) {
                                    details(start);
                                    // After the second stroke the hammer and tray are cleared
                                    // away, and the paint bucket and brush take the stage. This
                                    // accounts for a longer wait than after the first.
                                    EXPECT_EQ(s->hammer->getPosition(), kAway);
                                    EXPECT_EQ(s->tray->getPosition(), kAway);
                                    EXPECT_EQ(s->paintBucket->getPosition(), mt::Vec2(312.f, 113.5f));
                                    EXPECT_EQ(s->paintBrush->getPosition(), mt::Vec2(317.f, 368.5f));
                                }};
        table[kFirstDip] = {[this] {
                                tap({317.f, 368.5f});
                            },
                            {kSelection},
                            2.8,
                            [s] { return s->steps.waiting() == kFirstPaint; },
                            kAway,
                            [s](double) {
                                // The place is held only to within 4 here, against 0.01 in the
                                // other uses of near().
                                EXPECT_TRUE(near(s->paintBrush->getPosition(), {246.f, 330.f}, 4.f));
                                EXPECT_EQ(s->brushPaint->getOpacity(), 255);
                            }};
        table[kFirstPaint] = {[this] {
                                  tap({246.f, 330.f});
                              },
                              {kSelection},
                              2.5,
                              [s] { return s->steps.waiting() == kSecondDip; },
                              kAway,
                              [s](double) {
                                  EXPECT_TRUE(s->hutLayer7->isVisible());
                                  // The brush comes back 40 further right than for the first dip,
                                  // at x 357 instead of 317. The next row has to tap it there.
                                  EXPECT_EQ(s->paintBrush->getPosition(), mt::Vec2(357.f, 368.5f));
                                  EXPECT_EQ(s->paintBucket->getPictureName(), kHutPictures + "brush/22.png");
                                  EXPECT_EQ(s->brushPaint->getPictureName(), kHutPictures + "brush/2.png");
                                  // The paint on the brush has its second picture but stays
                                  // transparent until the brush is dipped again.
                                  EXPECT_EQ(s->brushPaint->getOpacity(), 0);
                              }};
        table[kSecondDip] = {[this] {
                                 tap({357.f, 368.5f});
                             },
                             {kSelection},
                             2.8,
                             [s] { return s->steps.waiting() == kSecondPaint; },
                             kAway,
                             [s](double) {
                                 EXPECT_TRUE(near(s->paintBrush->getPosition(), {246.f, 330.f}, 4.f));
                             }};
        // No step follows this one, so the end is recognised by the action that starts on the next
        // button, 4.1 s after the tap, together with the completion sound.
        table[kSecondPaint] = {[this] {
                                   tap({246.f, 330.f});
                               },
                               {kSelection, "sounds/completion.mp3"},
                               4.1,
                               [s] { return s->nextItem->getNumberOfRunningActions() == 1; },
                               kAway,
                               [this, s](double start) {
                                   EXPECT_NEAR(effectTime("sounds/completion.mp3", start) - start,
                                               4.1 + kFrame, kFrame);
                                   // The two layers were built with the pictures "8-8.png" and
                                   // "9-9.png"; the last stroke exchanges both.
                                   EXPECT_EQ(s->hutLayer8->getPictureName(), kHutPictures + "hut/8.png");
                                   EXPECT_EQ(s->hutLayer9->getPictureName(), kHutPictures + "hut/9.png");
                                   EXPECT_EQ(s->paintBrush->getPosition(), kAway);
                                   EXPECT_EQ(s->paintBucket->getPosition(), kAway);
                                   EXPECT_TRUE(s->celebrationBurst->isActive());
                               }};
        return table;
    }

    // The loading panel closes after 6.2 s and lets the buttons work.
    void openButtons() { game.advance(6.3); }
    // Plays the steps before `step` quickly, without checks.
    void playUntil(int step) {
        openButtons();
        std::vector<StepPlay> table = steps();
        // Stops short of `step`, so that on return this step is the one that waits:
        // playUntil(kCrank) plays the brush button and the brushing.
        for (int i = 0; i < step; ++i) {
            table[i].input();
            // Aims at a point in time instead of adding a fixed delay, because inputs take time
            // themselves: 156 rubs alone pass 156 frames, or 5.2 s.
            game.advance(trigger + table[i].automatic + kFrame - game.now());
        }
    }

    GameHarness game;
    GamePlaySceneSpa* scene = nullptr;
    // Game time of the touch event that last started a step: a tap's touch down, a drag's drop.
    double trigger = 0;
};

TEST_F(SpaScene, BuildsEveryNodeInPlaceAndInOrder) {
    ASSERT_NE(scene, nullptr);
    GamePlaySceneSpa* s = scene;
    // What a node must look like right after the scene is built, before any input.
    struct Row {
        mt::Node* node;
        std::string picture;
        mt::Vec2 position;
        bool visible;
        int opacity;
    };
    const std::string water = "4th/look1/water/";
    // Listed in drawing order, back to front. Tools and pieces that come in later stand at x -500,
    // outside the left edge, and are visible there, whereas the hut's layers and the nail marks
    // are in place but hidden.
    const std::vector<Row> rows = {
        {s->sky, "Main/sky.png", {480, 320}, true, 255},
        {s->cloudA, "Main/cloud-1.png", {-500, 501.5f}, true, 255},
        {s->cloudB, "Main/cloud-1.png", {1200, 501.5f}, true, 255},
        {s->background, "4th/look1/bg.png", {0, 0}, true, 255},
        {s->cock, "4th/look1/cock.png", {468, 257.5f}, true, 255},
        {s->hen, "4th/look1/hen.png", {636, 254.5f}, true, 255},
        {s->cockBubbles, "4th/bubbleSponge.png", {453, 241}, true, 0},
        {s->henBubbles, "4th/bubbleSponge.png", {666, 231}, true, 0},
        {s->cockDirt, "4th/look1/dirt.png", {441, 197.5f}, true, 255},
        {s->henDirt, "4th/look1/dirt.png", {679, 226}, true, 255},
        {s->wellRope, water + "roop.png", {117, 231}, true, 255},
        {s->wellBucket, water + "well-bakt.png", {111, 130}, true, 255},
        {s->wellWall, water + "wall.png", {121, 145}, true, 255},
        {s->wellCrank, water + "0.png", {273, 246}, true, 255},
        {s->pourBucket, water + "bakt-2.png", {-500, 443.5f}, true, 255},
        {s->waterStream, water + "water-1.png", {583, 336}, true, 255},
        {s->brush, "4th/look1/brush.png", {-500, 398.5f}, true, 255},
        {s->towel, "4th/look1/towal.png", {-500, 398.5f}, true, 255},
        {s->hutBase, kHutPictures + "hut/6.png", {814, 304}, false, 255},
        {s->hutLayer8, kHutPictures + "hut/8-8.png", {816, 304}, false, 255},
        {s->hutLayer9, kHutPictures + "hut/9-9.png", {817, 304}, false, 255},
        {s->hutPieces[0], kHutPictures + "hut/1.png", {-500, 310}, true, 255},
        {s->hutPieces[1], kHutPictures + "hut/2.png", {-500, 310}, true, 255},
        {s->hutPieces[2], kHutPictures + "hut/3.png", {-500, 310}, true, 255},
        {s->hutPieces[3], kHutPictures + "hut/4.png", {-500, 310}, true, 255},
        {s->hutPieces[4], kHutPictures + "hut/5.png", {-500, 310}, true, 255},
        {s->hutLayer7, kHutPictures + "hut/7.png", {823, 289}, false, 255},
        {s->nailMarks[0], kHutPictures + "nail.png", {822, 361}, false, 255},
        {s->nailMarks[1], kHutPictures + "nail.png", {889, 341.5f}, false, 255},
        {s->tray, kHutPictures + "tray.png", {-500, 94}, true, 255},
        {s->nails[0], kHutPictures + "nail.png", {-500, 105}, true, 255},
        {s->nails[1], kHutPictures + "nail.png", {-500, 94}, true, 255},
        {s->hammer, kHutPictures + "hamr.png", {-500, 325}, true, 255},
        {s->paintBucket, kHutPictures + "brush/11.png", {-500, 113.5f}, true, 255},
        {s->paintBrush, kHutPictures + "brush/brush.png", {-500, 368.5f}, true, 255},
        {s->pointingHand, "pointing-hand.png", kAway, true, 255},
    };
    const std::vector<mt::Node*>& children = s->getChildren();
    // Equal z draws in the order of addition, so the rows must follow each other among the children.
    long previous = -1;
    for (const Row& row : rows) {
        ASSERT_NE(row.node, nullptr) << row.picture;
        EXPECT_EQ(row.node->getPictureName(), row.picture);
        EXPECT_EQ(row.node->getPosition(), row.position) << row.picture;
        EXPECT_EQ(row.node->isVisible(), row.visible) << row.picture;
        EXPECT_EQ(row.node->getOpacity(), row.opacity) << row.picture;
        EXPECT_EQ(row.node->getLocalZOrder(), row.node == s->pointingHand ? 10 : 0) << row.picture;
        // Only the relative order is checked, so other children may stand between two rows.
        const long index = std::find(children.begin(), children.end(), row.node) - children.begin();
        EXPECT_GT(index, previous) << row.picture << " is drawn out of order";
        previous = index;
    }
    EXPECT_EQ(s->background->getAnchorPoint(), mt::Vec2(0.f, 0.f));

    EXPECT_FLOAT_EQ(s->waterStream->getPercentage(), 0.f);
    EXPECT_EQ(s->waterStream->getMidpoint(), mt::Vec2(0.5f, 1.f));
    for (mt::ProgressTimer* bar : {s->waterStream, s->nailMarks[0], s->nailMarks[1]}) {
        EXPECT_EQ(bar->getBarChangeRate(), mt::Vec2(0.f, 1.f));
        EXPECT_FLOAT_EQ(bar->getScaleX(), 0.83f);
    }
    // The nail marks start full and the water stream empty, because the marks shrink while the
    // stream grows.
    EXPECT_FLOAT_EQ(s->nailMarks[0]->getPercentage(), 100.f);
    EXPECT_EQ(s->nailMarks[0]->getMidpoint(), mt::Vec2(0.f, 0.f));

    // As a child of the brush the emitter moves along with it, and its position is relative to the
    // brush. It stays inactive until a rub touches a bird.
    EXPECT_EQ(s->bubbleEmitter->getParent(), s->brush);
    EXPECT_EQ(s->bubbleEmitter->getLocalZOrder(), -1);
    EXPECT_EQ(s->bubbleEmitter->getPosition(), mt::Vec2(58.f, 54.f));
    EXPECT_EQ(s->bubbleEmitter->getPictureName(), "4th/look1/bubble.png");
    EXPECT_EQ(s->bubbleEmitter->getTotalParticles(), 100);
    EXPECT_FLOAT_EQ(s->bubbleEmitter->getLife(), 0.7f);
    EXPECT_FLOAT_EQ(s->bubbleEmitter->getEmissionRate(), 10.f);
    EXPECT_EQ(s->bubbleEmitter->getBlendFunc(), mt::BlendFunc::alphaPremultiplied());
    EXPECT_FALSE(s->bubbleEmitter->isActive());
    EXPECT_EQ(s->brushPaint->getParent(), s->paintBrush);
    EXPECT_EQ(s->brushPaint->getPosition(), mt::Vec2(192.f, 25.f));
    EXPECT_EQ(s->brushPaint->getOpacity(), 0);

    EXPECT_EQ(s->buttonMenu->getChildren(),
              (std::vector<mt::Node*>{s->backItem, s->nextItem, s->towelButton, s->brushButton}));
    // Both buttons occupy the same place. The towel's is hidden and disabled at first, which
    // leaves a tap there to the brush button.
    for (mt::MenuItemImage* tool : {s->brushButton, s->towelButton})
        EXPECT_EQ(tool->getPosition(), kToolButton);
    EXPECT_TRUE(s->brushButton->isVisible());
    EXPECT_EQ(s->brushButton->getNumberOfRunningActions(), 1u);
    EXPECT_FALSE(s->towelButton->isVisible());
    EXPECT_FALSE(s->towelButton->isEnabled());
    // The build step empties the texture cache before it loads any picture of its own.
    for (const char* file : {"4th/look1/brush-button.png", "4th/look1/towal-button.png", "back_btn.png"})
        EXPECT_NE(mt::TextureCache::instance().getTextureForKey(file), nullptr) << file;
    EXPECT_EQ(s->steps.waiting(), kBrushButton);
    EXPECT_STREQ(s->steps.waitingName(), "brush button");
}

// With a banner reported, the scene is squeezed below it once the loading panel has gone; every
// target is hit, and every dragged tool rubs and drops, where it is drawn (the paint brush
// waiting at (317, 368.5) and (357, 368.5) included).
class SpaScenePlayed : public SpaScene, public ::testing::WithParamInterface<bool> {
  protected:
    // The banner has to be in the settings before the base builds the scene, so the base's SetUp()
    // comes last.
    void SetUp() override {
        if (GetParam()) {
            mt::Settings::getInstance()->setBoolForKey("scaleY", true);
            mt::Settings::getInstance()->setIntegerForKey("adData", 100);
        }
        SpaScene::SetUp();
    }
};

TEST_P(SpaScenePlayed, ToItsEndByInputsAtTheTargets) {
    // The introduction: the spoken start, then the chickens every 0.5 s.
    game.advance(2.0 + kFrame);
    // Two seconds hold four clucks, at 0.5, 1.0, 1.5 and 2.0 s, after the spoken start.
    EXPECT_EQ(effectsSince(0),
              (std::vector<std::string>{kSpa + "speaking/start.mp3", kSpa + "Chicken Sounds.mp3",
                                        kSpa + "Chicken Sounds.mp3", kSpa + "Chicken Sounds.mp3",
                                        kSpa + "Chicken Sounds.mp3"}));
    // Advances to an absolute time, 6.3 s, just after the loading panel has closed and, with a
    // banner, the scene has been squeezed.
    game.advance(6.3 - game.now());

    std::vector<StepPlay> table = steps();
    for (int i = 0; i < kStepCount; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        StepPlay& step = table[i];
        const double start = game.now();
        step.input();
        // `trigger` was set by the input, so the waiting time counts from the decisive touch and
        // not from `start`, which lies before the whole gesture.
        const double waitsAt = trigger + step.automatic;
        // Where the next step opens within the input itself, as after brushing and after the first
        // nail, there is no earlier moment to look at.
        if (step.automatic > 0) {
            game.advance(waitsAt - kFrame - game.now());
            EXPECT_FALSE(step.nextWaits()) << "the next step waits too early";
        }
        game.advance(waitsAt + kFrame - game.now());
        EXPECT_TRUE(step.nextWaits());
        // The list must match exactly, so the clucking of the introduction has to end with the
        // first step: one more cluck would make the comparison fail.
        EXPECT_EQ(effectsSince(start, true), step.sounds);
        EXPECT_TRUE(handAt(step.hand))
            << scene->pointingHand->getPositionX() << ", " << scene->pointingHand->getPositionY();
        step.details(start);
    }

    // A banner of 100 on a height of 640 leaves 1 - 0.15625 = 0.84375 of the scene's height.
    EXPECT_FLOAT_EQ(scene->getScaleY(), GetParam() ? 1.f - 100.f / 640.f : 1.f);
    tap(scene->nextItem->getPosition());
    game.advance(0.6);
    EXPECT_EQ(game.screen(), "GamePlaySceneCuttingCrop");
}

INSTANTIATE_TEST_SUITE_P(Banner, SpaScenePlayed, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return test.param ? "Squeezed" : "FullHeight";
                         });

TEST_F(SpaScene, EveryTouchMovesTheSparkleAndEarlyTapsDoNothing) {
    openButtons();
    // The crank, the hidden bucket, the tools' place, the hut pieces' place, the hammer's, the
    // paint brush's: nothing waits there yet.
    const mt::Vec2 early[] = {{273, 246}, {111, 130},    {177, 398.5f}, {534, 310},
                              {369, 325}, {317, 368.5f}, {241, 104.5f}};
    double t = game.now();
    for (mt::Vec2 p : early) {
        tap(p);
        EXPECT_EQ(scene->touchSparkle->getPosition(), p);
        EXPECT_TRUE(scene->touchSparkle->isActive());
    }
    // The introduction is still running while no step has been played, so clucks are expected; any
    // other sound would mean that an early tap was answered.
    for (const std::string& file : effectsSince(t)) EXPECT_EQ(file, kSpa + "Chicken Sounds.mp3");
    EXPECT_EQ(scene->steps.waiting(), kBrushButton) << "only the brush button waits";

    playUntil(kCrank);
    tap(kToolButton);  // the brush button works once only
    EXPECT_TRUE(effectsSince(trigger).empty());
    // The crank answers once; its tap and the bucket's leave the touch unclaimed, so the move
    // that follows stops nothing.
    const size_t stops = count("stop_effects");
    down({273, 246});
    move({300, 300});
    up({300, 300});
    down({273, 246});
    up({273, 246});
    // down(), move() and up() do not set `trigger`, so it still holds the time of the tap on the
    // tool button. The list covers both touches on the crank, and only the first may have sounded.
    EXPECT_EQ(effectsSince(trigger), std::vector<std::string>{kSelection});
    EXPECT_EQ(count("stop_effects"), stops);
    // The bucket needs 2.5 s to come up. At 1.5 s it is still below its end at y 244, and it must
    // not pour yet.
    game.advance(1.5);
    tap(scene->wellBucket->getPosition());  // still rising
    EXPECT_FALSE(scene->wellBucket->getPosition().y > 243.f);
    EXPECT_EQ(effectsSince(trigger).size(), 0u);
    EXPECT_TRUE(scene->wellBucket->isVisible());
}

// The two rubbing steps behave alike except for what they rub away and how they handle their
// loops, so one test plays both.
struct RubCase {
    int phase;
    std::string loop;
    // What one move with contact does to the sounds, in order.
    std::vector<std::string> perMove;
};

class SpaSceneRubbing : public SpaScene, public ::testing::WithParamInterface<RubCase> {};

TEST_P(SpaSceneRubbing, RubsCountOncePerMoveWithContactAndSurviveLettingGo) {
    const RubCase& tool = GetParam();
    playUntil(tool.phase);
    const bool brushing = tool.phase == kBrushing;
    mt::Sprite* held = brushing ? scene->brush : scene->towel;
    // Rubbing takes the dirt away while brushing, the bubbles while drying.
    mt::Sprite* rubbedAway = brushing ? scene->cockDirt : scene->cockBubbles;
    // Reads the opacity afresh at each call; the levels below follow it from 255 down to 0.
    auto level = [rubbedAway] { return int(rubbedAway->getOpacity()); };
    down(held->getPosition());
    EXPECT_EQ(held->getNumberOfRunningActions(), 0u) << "picking up ends the pulse";

    // A move with the tool in hand but without contact brings the hand to the birds and leaves the
    // level alone.
    move({300, 520});  // off the birds
    EXPECT_TRUE(handAt({544, 367}));
    EXPECT_EQ(level(), 255);
    // Read before a frame passes, so that the strict comparison below leaves out what the missed
    // move did and keeps only the sounds of the move with contact.
    const double moved = game.now();
    game.advance(kFrame);
    // x 552 is halfway between the cock at 468 and the hen at 636. Touching both still counts as
    // one rub: the level becomes 254, not 253.
    move({552, 257.5f});  // on both birds at once
    EXPECT_TRUE(handAt(kAway));
    EXPECT_EQ(level(), 254);
    if (brushing) {
        // While brushing, the bubbles gain what the dirt loses: one rub, one step of opacity.
        EXPECT_EQ(scene->cockBubbles->getOpacity(), 1);
        EXPECT_EQ(scene->henDirt->getOpacity(), 254);
        EXPECT_TRUE(scene->bubbleEmitter->isActive());
    } else {
        EXPECT_EQ(scene->henBubbles->getOpacity(), 254);
    }
    std::vector<std::string> sounds;
    for (const auto& e : game.events())
        if (e.t > moved + 1e-9 && (e.ev == "effect" || e.ev == "stop_effects")) sounds.push_back(e.ev);
    // Compares starts and stops as one sequence, since the two tools differ only in the order.
    EXPECT_EQ(sounds, tool.perMove);
    EXPECT_EQ(GameHarness::field(game.events("effect").back(), "file"), tool.loop);
    EXPECT_EQ(GameHarness::field(game.events("effect").back(), "loop"), "true");

    // Letting go brings the tool back below its first place, pulsing, and keeps the count; the
    // next drag goes on from there.
    const size_t stops = count("stop_effects");
    up({552, 257.5f});
    EXPECT_EQ(count("stop_effects"), stops) << "letting go leaves the loop playing";
    EXPECT_EQ(held->getPosition(), mt::Vec2(177.f, 368.5f));
    EXPECT_EQ(held->getNumberOfRunningActions(), 1u);
    const double letGo = game.now();
    // With the rub before letting go this makes 155, so the level is 255 - 155 = 100 and the step
    // is still open. Had the count been lost, the level would stand higher.
    rub(held, 154);
    EXPECT_NE(effectTime(tool.loop, letGo), -1) << "the next rub starts the loop again";
    EXPECT_EQ(level(), 100);
    EXPECT_EQ(scene->steps.waiting(), tool.phase);
    rub(held, 1);
    EXPECT_NE(scene->steps.waiting(), tool.phase) << "the 156th rub ends it";
    // The last rub takes the level from 100 straight to 0 instead of to 99.
    EXPECT_EQ(level(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, SpaSceneRubbing,
                         ::testing::Values(
                             // The towel block stops the soap loop in the move that started it.
                             RubCase{kBrushing, kSpa + "soap-sponge.mp3", {"effect", "stop_effects"}},
                             // The brush block stops the towel loop, the towel block starts it again.
                             RubCase{kDrying, kSpa + "towel.mp3", {"stop_effects", "effect"}}));

TEST_F(SpaScene, HutPieceReleasedElsewhereReturnsAndADroppedOneStaysPut) {
    playUntil(kPiece1);
    mt::Sprite* piece1 = scene->hutPieces[0];
    down(kPieceWaits);
    // The piece follows the finger exactly while it is held, and the hand now points at the hut.
    move({560, 330});  // not yet over the hut base
    EXPECT_EQ(piece1->getPosition(), mt::Vec2(560.f, 330.f));
    EXPECT_TRUE(handAt({774, 373}));
    up({560, 330});
    EXPECT_EQ(piece1->getPosition(), kPieceWaits);
    EXPECT_EQ(piece1->getNumberOfRunningActions(), 1u) << "it pulses again";
    EXPECT_TRUE(handAt(kAway));

    // Dropped as soon as it touches the base: the rest of the touch moves nothing, and letting
    // go after the next piece has come repositions that one and starts a second pulse on it.
    down(kPieceWaits);
    // 114 left of the hut's position, yet this already counts as a drop: reaching the base is
    // enough, and no release is needed.
    move({700, 304});
    move({600, 100});
    // Between the drop and the next piece no step is open for one second.
    EXPECT_EQ(scene->steps.waiting(), SceneSteps::kNone);
    EXPECT_TRUE(handAt(kAway));
    game.advance(1.0 + kFrame);
    ASSERT_EQ(scene->steps.waiting(), kPiece1 + 1);
    up({600, 100});
    EXPECT_EQ(piece1->getPosition(), mt::Vec2(823.f, 289.f));
    EXPECT_EQ(scene->hutPieces[1]->getPosition(), kPieceWaits);
    EXPECT_EQ(scene->hutPieces[1]->getNumberOfRunningActions(), 2u);
}

TEST_F(SpaScene, HammerReleasedElsewhereReturnsAndMovingOnAfterItsDropCutsTheLoop) {
    playUntil(kFirstHammer);
    down(kHammerWaits);
    move({500, 200});
    EXPECT_TRUE(handAt({774, 373}));
    up({500, 200});
    EXPECT_EQ(scene->hammer->getPosition(), kHammerWaits);
    EXPECT_EQ(scene->steps.waiting(), kFirstHammer);
    down(kHammerWaits);
    move(kHut);
    game.advance(kFrame);
    // The hammer does not stay under the finger, which is at (814, 304), but takes its striking
    // place beside the nail.
    EXPECT_EQ(scene->hammer->getPosition(), mt::Vec2(750.f, 382.f));
    // The blow starts 0.3 s after the drop, so by now the hammer loop is sounding and there is
    // something for the next move to cut off.
    game.advance(0.4);
    ASSERT_EQ(GameHarness::field(game.events("effect").back(), "file"), kSpa + "house-making/Hammer.mp3");
    const double t = game.now();
    move({700, 200});
    EXPECT_GE(count("stop_effects", t), 1u);
    EXPECT_EQ(scene->hammer->getPosition(), mt::Vec2(750.f, 382.f)) << "the struck hammer stays";
    up({700, 200});
}

TEST_F(SpaScene, PaintBrushTapsWaitForTheirTurnAndClaimNothing) {
    playUntil(kFirstDip);
    const size_t stops = count("stop_effects");
    const double t = game.now();
    // The tap that starts the first dip leaves the touch unclaimed: its move silences nothing.
    down({317, 368.5f});
    move({400, 200});
    up({400, 200});
    EXPECT_EQ(count("stop_effects"), stops);
    for (double at : {0.3, 1.0, 2.0}) {
        // The times count from the first tap, so what has already passed since then is subtracted.
        // All three lie within the 2.8 s of the dip.
        game.advance(at - (game.now() - t));
        // Taps the brush wherever its movement has taken it, so the taps are ignored because of
        // the step and not because they miss.
        tap(scene->paintBrush->getPosition());
    }
    EXPECT_EQ(effectsSince(t), std::vector<std::string>{kSelection}) << "taps while it dips do nothing";
    game.advance(2.8 - (game.now() - t) + kFrame);
    EXPECT_EQ(scene->steps.waiting(), kFirstPaint);
}

struct LeaveCase {
    // Also the index of the step that follows, as steps are numbered from 0: with kPiece5,
    // everything up to piece 4 has been played and piece 5 is next.
    int playedSteps;
    mt::Vec2 button;
    const char* target;
    // The button is pressed right after the input of the step that follows the played ones, or
    // that many seconds after it.
    bool duringNextStep = false;
    double pressAfter = 0;
};

class SpaSceneLeaving : public SpaScene, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SpaSceneLeaving, ButtonLeadsOnAtAnyStepAndEndsTheSoundsOnce) {
    playUntil(GetParam().playedSteps);
    if (GetParam().playedSteps == 0) {
        // The clock is at 6.3 s, which holds twelve clucks, the last at 6.0 s; with the spoken
        // start that makes 13.
        EXPECT_EQ(effectsSince(0).size(), 13u) << "the spoken start and a cluck every 0.5 s";
    }
    if (GetParam().duringNextStep) {
        // Starts the next step without waiting for its end, so that its delayed work is still
        // pending when the button is pressed.
        steps()[GetParam().playedSteps].input();
        game.advance(GetParam().pressAfter);
    }
    const double t = game.now();
    tap(GetParam().button);
    tap(GetParam().button);
    EXPECT_GE(count("stop_effects", t), 1u);
    std::vector<std::string> changes;
    for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
    // The whole test has just two scene changes, the first being the spa itself. The second press
    // must not add another.
    EXPECT_EQ(changes, (std::vector<std::string>{"GamePlaySceneSpa", GetParam().target}));
    game.advance(0.6);
    EXPECT_EQ(game.screen(), GetParam().target);
    // The scene answered once and clucks no more (the next scene may start sounds of its own).
    const std::vector<std::string> after = effectsSince(t);
    // The selection sound lies outside the spa's own sound folder, which is why it can be counted
    // here while sounds from that folder are ruled out below.
    EXPECT_EQ(std::count(after.begin(), after.end(), kSelection), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), kSpa + "Chicken Sounds.mp3"), 0);
    // Work that was under way when the button was pressed starts no sound during the fade: a
    // loop started then would play on in the next scene with nothing left to stop it.
    for (const std::string& file : after) EXPECT_EQ(file.find(kSpa), std::string::npos) << file;
    // Checked by name, because this sound is not in the spa's folder and would pass the search
    // above.
    EXPECT_EQ(std::count(after.begin(), after.end(), "sounds/completion.mp3"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SpaSceneLeaving,
    ::testing::Values(LeaveCase{0, {870, 490}, "GamePlaySceneCuttingCrop"},
                      LeaveCase{0, {80, 490}, "GamePlaySceneGrowing"},
                      LeaveCase{kBucket, {80, 490}, "GamePlaySceneGrowing"},
                      LeaveCase{kSecondHammer, {870, 490}, "GamePlaySceneCuttingCrop"},
                      // Between the hammer's drop and its first blow.
                      LeaveCase{kFirstHammer, {870, 490}, "GamePlaySceneCuttingCrop", true},
                      // Just before piece 5's voice line (2 s after its drop).
                      LeaveCase{kPiece5, {80, 490}, "GamePlaySceneGrowing", true, 1.8},
                      // Just before the paint brush's completion (4.1 s after
                      // the last stroke).
                      LeaveCase{kSecondPaint, {870, 490}, "GamePlaySceneCuttingCrop", true, 3.9}));

}  // namespace
