// The dress-up scene played headless with a real software renderer: the picker's pages and
// items at their places, the lines and the decorations, the camera's arrangement and capture
// leading to the photo scene, the buttons' exits, and the touches that must do nothing.
#include "scenes/game_play_scene_dressing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/capture.h"
#include "engine/render/image_decoder.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "scenes/game_play_scene_snap_shot.h"
#include "support/game_harness.h"

namespace {

// One frame of game time, the step in which the tests advance the scene. The fade checks allow two
// of these, about 0.067 s, as tolerance.
constexpr double kFrame = 1.0 / 30;
// The loading panel keeps the buttons off until then.
constexpr double kPanelCloses = 6.2;
// Expected last when an arrow is tapped, after the stops that cut off the line being spoken.
const std::string kPageSound = "sounds/10th-dressup/on-selection.mp3";
// These are points in the layer's own coordinates. They serve both as tap targets, which tapAt
// converts to where they are drawn, and as the expected node positions, so a moved node has to be
// changed here as well.
const mt::Vec2 kUp(252, 400), kDown(252, 64), kSlot1(250, 308.5f), kSlot2(250, 148);
const mt::Vec2 kBack(400, 43), kHome(504, 43), kCamera(613, 43);

// Picker item n (from 1): where it is tapped, and what it puts into the picture.
struct ItemCase {
    // Compared with the scene's pickerPage, which counts from 0.
    int page;
    mt::Vec2 slot;
    std::string line;
    mt::Vec2 decorationCentre;
};
// Ordered by item number, so item n is kItems[n - 1]. The line's file number need not match the
// item: item 1 speaks 5.mp3.
const ItemCase kItems[] = {
    {0, kSlot1, "sounds/8th-scene-dressup/speaking/5.mp3", {481, 418}},
    {0, kSlot2, "sounds/8th-scene-dressup/speaking/2.mp3", {81, 108}},
    {1, kSlot1, "sounds/8th-scene-dressup/speaking/3.mp3", {180, 174}},
    {1, kSlot2, "sounds/8th-scene-dressup/speaking/4.mp3", {844, 141}},
};

// Each test calls start() itself instead of relying on SetUp, because some must write settings or
// block the photo's path before the scene is created.
class DressUpScene : public ::testing::Test {
  protected:
    // The members are built before this body runs, so the renderer exists when its raw pointer
    // goes to the Director, and it is in place before start() creates a scene.
    DressUpScene() {
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        mt::Director::getInstance()->setRenderer(renderer.get());
    }
    void start() {
        game.runScene(GamePlaySceneDressing::createScene());
        scene = game.layerAs<GamePlaySceneDressing>();
        game.advance(kFrame);
    }

    // Effects started and stops of all effects since `from`, in order ("stop" for a stop).
    std::vector<std::string> soundsSince(double from) const {
        std::vector<std::string> out;
        // The small tolerance keeps events stamped exactly at `from`, so a sound made at the
        // moment a test read the clock still counts. Stops share the list with sounds because
        // their order matters: a stop logged after a line would cut that line off.
        for (const auto& e : game.events())
            if (e.t + 1e-9 >= from && e.ev == "effect")
                out.push_back(GameHarness::field(e, "file"));
            else if (e.t + 1e-9 >= from && e.ev == "stop_effects")
                out.push_back("stop");
        return out;
    }
    // The scene opened by start() is the first entry, so a single exit gives two entries and a tap
    // that led nowhere leaves one.
    std::vector<std::string> sceneChanges() const {
        std::vector<std::string> changes;
        for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
        return changes;
    }
    mt::Sprite* decoration(int item) const {
        mt::Sprite* all[] = {scene->decoration1, scene->decoration2, scene->decoration3, scene->decoration4};
        return all[item - 1];
    }
    // Items count from 1, two to a page: item 3 gives (3 - 1) / 2 = 1 and (3 - 1) % 2 = 0, the
    // first slot of the second page.
    mt::Sprite* pickerItem(int item) const { return scene->pickerItems[(item - 1) / 2][(item - 1) % 2]; }
    std::vector<int> shownItems() const {
        std::vector<int> shown;
        for (int item = 1; item <= 4; ++item)
            if (pickerItem(item)->isVisible()) shown.push_back(item);
        return shown;
    }
    // A tap where the layer's point `p` is drawn (lower when the scene is squeezed).
    void tapAt(mt::Vec2 p) {
        // The layer is asked for at each tap, so after a scene change the point is taken in the
        // new scene's coordinates, not in those of `scene`.
        const mt::Vec2 drawn = game.layer()->convertToWorldSpace(p);
        game.tap(drawn.x, drawn.y);
    }
    // The capture takes the next drawn frame and is encoded on a worker; its completion is
    // handed over at the start of a later frame. Frames pass only once it is waiting there.
    void finishCapture() {
        // The limit of 10 counts game frames, so a capture that never completes although frames
        // are drawn ends in the failed assertion below.
        for (int frames = 0; mt::capture::pendingCount() > 0 && frames < 10; ++frames) {
            // The worker runs in real time while the game clock moves by frames. Yielding here
            // without advancing keeps the number of frames, and so the logged times, independent
            // of how fast the encoding is.
            while (mt::capture::pendingCount() > 0 && !mt::capture::wantsFrame() &&
                   mt::main_thread::pendingCount() == 0)
                std::this_thread::yield();
            game.advance(kFrame);
        }
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run.
        ASSERT_EQ(mt::capture::pendingCount(), 0u);
    }

    // Declared before `game` so that it is destroyed after it; the Director holds just a raw
    // pointer to it. The size is also the size expected of the photo.
    std::unique_ptr<mt::Renderer> renderer = mt::createSoftwareRenderer(960, 640);
    GameHarness game;
    // Set by start() and not updated when the scene changes. Tests that go on into another scene
    // fetch that one through game.layerAs, and at most compare this pointer's value.
    GamePlaySceneDressing* scene = nullptr;
};

TEST_F(DressUpScene, BuildsThePictureAndOpensOnThePickersFirstPage) {
    start();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->nextItem, nullptr);
    EXPECT_EQ(scene->touchSparkle, nullptr);
    EXPECT_EQ(scene->backItem->getPosition(), kBack);
    for (mt::MenuItemImage* pulsing : {scene->homeItem, scene->cameraItem}) {
        EXPECT_TRUE(pulsing->isVisible());
        EXPECT_EQ(pulsing->getNumberOfRunningActions(), 1u);
    }
    EXPECT_EQ(scene->homeItem->getPosition(), kHome);
    EXPECT_EQ(scene->cameraItem->getPosition(), kCamera);
    EXPECT_EQ(scene->homeItem->getSelectedImage()->getPictureName(), "Dressup/home-btn.png");
    EXPECT_EQ(scene->cameraItem->getSelectedImage()->getPictureName(), "Dressup/camra-btn.png");
    EXPECT_FALSE(scene->celebrationBurst->isActive());
    // start() has advanced a single frame, so the loading panel is still up.
    EXPECT_NE(game.findByPicture("Adloading/bg.png"), nullptr);

    struct NodeCase {
        mt::Node* node;
        std::string picture;
        mt::Vec2 at;
        int z;
        bool visible;
    };
    // The z values stack the picker: grid 6, items 7 (checked below), arrows 8, and the photo
    // frame at 20 above them. The nodes at 0 depend on their order among the children instead.
    const NodeCase nodes[] = {
        {scene->background, "8th/bg.png", {480, 320}, 0, true},
        {scene->stage, "8th/6.png", {492, 116.5f}, 0, true},
        {scene->girl, "7th/look3/girl.png", {477, 238}, 0, true},
        {scene->foreground, "8th/5.png", {480, 63}, 0, true},
        {scene->photoFrame, "frame.png", {480, 320}, 20, false},
        {scene->picker, "8th/grid.png", {250, 234}, 6, true},
        {scene->pageUp, "8th/up.png", kUp, 8, true},
        {scene->pageDown, "8th/down.png", kDown, 8, true},
    };
    for (const NodeCase& c : nodes) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(c.node->getPictureName(), c.picture);
        EXPECT_EQ(c.node->getPosition(), c.at);
        EXPECT_EQ(c.node->getLocalZOrder(), c.z);
        EXPECT_EQ(c.node->isVisible(), c.visible);
    }
    EXPECT_EQ(scene->girlEye->getNumberOfRunningActions(), 1u) << "the eye blinks";
    for (int item = 1; item <= 4; ++item) {
        SCOPED_TRACE(item);
        EXPECT_EQ(decoration(item)->getPictureName(), "8th/" + std::to_string(item) + ".png");
        EXPECT_EQ(decoration(item)->getPosition(), kItems[item - 1].decorationCentre);
        EXPECT_FALSE(decoration(item)->isVisible());
        EXPECT_EQ(pickerItem(item)->getPictureName(), "8th/gridItems/" + std::to_string(item) + ".png");
        EXPECT_EQ(pickerItem(item)->getPosition(), kItems[item - 1].slot);
        EXPECT_EQ(pickerItem(item)->getLocalZOrder(), 7);
    }
    // Decorations lie 1, 3, 2, 4 from the back, all behind the stage.
    const auto& children = scene->getChildren();
    // Gives a node's index in the child list, which the comparisons below read as back to front.
    auto place = [&](mt::Node* n) {
        return std::find(children.begin(), children.end(), n) - children.begin();
    };
    EXPECT_LT(place(scene->background), place(decoration(1)));
    EXPECT_LT(place(decoration(1)), place(decoration(3)));
    EXPECT_LT(place(decoration(3)), place(decoration(2)));
    EXPECT_LT(place(decoration(2)), place(decoration(4)));
    EXPECT_LT(place(decoration(4)), place(scene->stage));

    // Entering shows page 0 and the opening line is heard: it starts after the page's stop.
    EXPECT_EQ(shownItems(), (std::vector<int>{1, 2}));
    EXPECT_EQ(scene->pickerPage, 0);
    EXPECT_EQ(soundsSince(0),
              (std::vector<std::string>{"stop", "stop", "sounds/8th-scene-dressup/speaking/start.mp3"}));
}

TEST_F(DressUpScene, PickerItemsSayTheirLinesAndDecorateForGood) {
    start();
    game.advance(kPanelCloses);
    // One tap is enough because there are two pages and either arrow flips between them. Going
    // through items 1 to 4 it taps once, before item 3.
    auto turnTo = [&](int page) {
        if (scene->pickerPage != page) tapAt(kUp);
    };
    for (int item = 1; item <= 4; ++item) {
        SCOPED_TRACE(item);
        const ItemCase& c = kItems[item - 1];
        turnTo(c.page);
        // The burst may still be running from the previous item. Stopping it first means that an
        // active burst after the tap was started by this tap.
        scene->celebrationBurst->stopSystem();
        // Read after any page turn, so that the list compared below is about the item's tap and
        // not the arrow's.
        const double t = game.now();
        tapAt(c.slot);
        EXPECT_EQ(soundsSince(t), std::vector<std::string>{c.line});
        EXPECT_TRUE(scene->celebrationBurst->isActive());
        // Decorations add up: after item 2, numbers 1 and 2 are visible while 3 and 4 are still
        // hidden. A choice that replaced the earlier one would fail here.
        for (int other = 1; other <= 4; ++other)
            EXPECT_EQ(decoration(other)->isVisible(), other <= item) << other;
    }
    // Tapping an item again replays its line; its decoration stays.
    const double t = game.now();
    // The loop ended on page 1, so the second slot holds item 4, which is kItems[3].
    tapAt(kSlot2);
    EXPECT_EQ(soundsSince(t), std::vector<std::string>{kItems[3].line});
    EXPECT_TRUE(decoration(4)->isVisible());
}

TEST_F(DressUpScene, ArrowsFlipBetweenTheTwoPagesAndCutTheLineShort) {
    start();
    game.advance(kPanelCloses);
    struct Turn {
        mt::Vec2 arrow;
        int page;
        std::vector<int> shown;
    };
    // Both arrows wrap around: up goes from 0 to 1 and back to 0, then down does the same. Each
    // row starts from the page the row before it left.
    const Turn turns[] = {{kUp, 1, {3, 4}}, {kUp, 0, {1, 2}}, {kDown, 1, {3, 4}}, {kDown, 0, {1, 2}}};
    for (const Turn& turn : turns) {
        tapAt(kSlot1);  // a line is being spoken
        const double t = game.now();
        tapAt(turn.arrow);
        EXPECT_EQ(scene->pickerPage, turn.page);
        EXPECT_EQ(shownItems(), turn.shown);
        // The page sound has to come after the stops, since they silence effects already playing
        // and would cut it off too.
        EXPECT_EQ(soundsSince(t), (std::vector<std::string>{"stop", "stop", kPageSound}));
    }
}

TEST_F(DressUpScene, TouchesBesideThePickersPartsDoNothing) {
    start();
    const double t = game.now();
    // Between the two slots, beside the arrows, on the girl.
    for (mt::Vec2 p : {mt::Vec2(250, 228), mt::Vec2(180, 400), mt::Vec2(477, 238), mt::Vec2(250, 87.5f)})
        tapAt(p);
    // The list includes stops, so this also rules out a page that was turned and turned back.
    EXPECT_TRUE(soundsSince(t).empty());
    EXPECT_EQ(scene->pickerPage, 0);
    for (int item = 1; item <= 4; ++item) EXPECT_FALSE(decoration(item)->isVisible());
    EXPECT_FALSE(scene->celebrationBurst->isActive());
}

TEST_F(DressUpScene, CameraArrangesTheWholePictureAndLeadsToThePhoto) {
    start();
    game.advance(kPanelCloses);
    // With three decorations still hidden, finding four visible after the camera tap shows that
    // the camera adds the ones not chosen.
    tapAt(kSlot1);  // only the first decoration is chosen
    const double t = game.now();
    tapAt(kCamera);
    // The stop comes first, ending the line of the item just tapped without touching the three
    // sounds of the camera itself.
    EXPECT_EQ(soundsSince(t), (std::vector<std::string>{"stop", "sounds/selection.mp3", "sounds/camera.mp3",
                                                        "sounds/completion.mp3"}));
    EXPECT_FALSE(scene->cameraItem->isEnabled());
    EXPECT_FALSE(scene->buttonMenu->isVisible());
    EXPECT_FALSE(scene->girlEye->isVisible());
    EXPECT_EQ(scene->girlEye->getNumberOfRunningActions(), 0u) << "the eyes stay open";
    for (int item = 1; item <= 4; ++item) EXPECT_TRUE(decoration(item)->isVisible()) << item;
    EXPECT_TRUE(shownItems().empty());
    for (mt::Sprite* part : {scene->picker, scene->pageUp, scene->pageDown}) EXPECT_FALSE(part->isVisible());
    EXPECT_TRUE(scene->photoFrame->isVisible());
    // No input reaches the arranged scene.
    tapAt(kUp);
    tapAt(kHome);
    // Still a single entry: the home button did not lead away, and the photo scene is not opened
    // before the capture has completed.
    EXPECT_EQ(sceneChanges(), std::vector<std::string>{"GamePlaySceneDressing"});

    finishCapture();
    EXPECT_TRUE(std::filesystem::exists(game.writablePath() + GamePlaySceneSnapShot::kPhotoFile));
    EXPECT_EQ(sceneChanges(), (std::vector<std::string>{"GamePlaySceneDressing", "GamePlaySceneSnapShot"}));
    EXPECT_TRUE(scene->buttonMenu->isVisible()) << "the buttons come back while the scene fades out";
    // The change is logged when the fade begins and "entered" when it is over, so the difference
    // is the fade's length. The 1.0 s advance leaves room for the 0.8 s expected.
    const double fadeStart = game.events("scene").back().t;
    game.advance(1.0);
    EXPECT_NEAR(game.events("entered").back().t - fadeStart, 0.8, 2 * kFrame);
    ASSERT_EQ(game.screen(), "GamePlaySceneSnapShot");
    EXPECT_EQ(game.layerAs<GamePlaySceneSnapShot>()->photo->getContentSize(), mt::Size(960, 640));
}

// Squeezed below a banner until the camera: the photo is the scene's own picture, drawn
// unsqueezed from its first row (the sky) to its last, and nothing squeezes it again before the
// capture (a late close of the loading panel's interstitial would ask).
TEST_F(DressUpScene, UnderABannerThePhotoIsTheWholePictureWithoutABand) {
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    mt::Settings::getInstance()->setIntegerForKey("adData", 100);
    start();
    game.advance(kPanelCloses);
    // 1 - 100 / 640 = 0.84375. Checking the squeeze first gives the return to 1 after the camera
    // tap its meaning.
    ASSERT_FLOAT_EQ(scene->getScaleY(), 1.f - 100.f / 640.f);
    tapAt(kCamera);
    EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f);
    scene->setSceneScale(scene);
    EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f);
    finishCapture();

    std::ifstream in(game.writablePath() + GamePlaySceneSnapShot::kPhotoFile, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mt::PixelBuffer photo;
    ASSERT_TRUE(mt::decodeImage(bytes.data(), bytes.size(), photo));
    ASSERT_EQ(photo.width, 960);
    ASSERT_EQ(photo.height, 640);
    // A row counts as black when its whole width is opaque black, as a band left empty beside a
    // squeezed picture would be. One pixel of another colour is enough to clear it.
    auto rowIsBlack = [&](int row) {
        for (int x = 0; x < photo.width; ++x)
            if (photo.rgba[static_cast<size_t>(row * photo.width + x)] != 0xff000000u) return false;
        return true;
    };
    int blackRows = 0;
    for (int row = 0; row < photo.height; ++row) blackRows += rowIsBlack(row);
    EXPECT_EQ(blackRows, 0);
}

TEST_F(DressUpScene, AFailedCaptureStartsTheSceneAfresh) {
    // A directory with the photo's own name occupies the path, so the file cannot be written there
    // and the capture fails. It has to exist before the camera is tapped.
    std::filesystem::create_directory(game.writablePath() + GamePlaySceneSnapShot::kPhotoFile);
    start();
    game.advance(kPanelCloses);
    tapAt(kCamera);
    finishCapture();
    // The same class twice means that a new scene of this kind was started, not that the old one
    // carried on.
    EXPECT_EQ(sceneChanges(), (std::vector<std::string>{"GamePlaySceneDressing", "GamePlaySceneDressing"}));
    game.advance(0.6);
    auto* fresh = game.layerAs<GamePlaySceneDressing>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, scene);
    EXPECT_TRUE(fresh->picker->isVisible());
    game.advance(kPanelCloses);  // its own loading panel
    const double t = game.now();
    tapAt(kUp);
    EXPECT_EQ(fresh->pickerPage, 1) << "the fresh scene takes touches";
    ASSERT_FALSE(soundsSince(t).empty());
    EXPECT_EQ(soundsSince(t).back(), kPageSound);
}

// In a scene squeezed below the banner a tap on the drawn up arrow turns the page (and picks no
// item).
TEST_F(DressUpScene, UnderTheBannerTheArrowsAreHitWhereTheyAreDrawn) {
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    mt::Settings::getInstance()->setIntegerForKey("adData", 100);
    start();
    game.advance(kPanelCloses);
    ASSERT_FLOAT_EQ(scene->getScaleY(), 1.f - 100.f / 640.f);
    const double t = game.now();
    // Squeezed, the arrow is drawn lower, towards the unsqueezed place of the first slot at y
    // 308.5. A hit test that ignored the squeeze could miss the arrow or choose an item.
    tapAt(kUp);
    EXPECT_EQ(scene->pickerPage, 1);
    ASSERT_FALSE(soundsSince(t).empty());
    EXPECT_EQ(soundsSince(t).back(), kPageSound);
    EXPECT_FALSE(scene->celebrationBurst->isActive()) << "no item chosen";
}

// Each way out: the button, where it leads, and the fade's length.
struct ExitCase {
    mt::Vec2 button;
    std::string target;
    double fade;
};

class DressUpExit : public DressUpScene, public ::testing::WithParamInterface<ExitCase> {};

// The button is tapped twice, and the second tap must add nothing: one stop, one selection sound
// and one scene change are expected in total.
TEST_P(DressUpExit, LeadsOnceToItsSceneThroughItsFade) {
    start();
    game.advance(kPanelCloses);
    const double t = game.now();
    tapAt(GetParam().button);
    tapAt(GetParam().button);
    EXPECT_EQ(soundsSince(t), (std::vector<std::string>{"stop", "sounds/selection.mp3"}));
    EXPECT_EQ(sceneChanges(), (std::vector<std::string>{"GamePlaySceneDressing", GetParam().target}));
    game.advance(1.0);
    EXPECT_EQ(game.screen(), GetParam().target);
    // Measured from just before the first tap, so the time the taps take has to fit within the two
    // frames of tolerance.
    EXPECT_NEAR(game.events("entered").back().t - t, GetParam().fade, 2 * kFrame);
}

// No name generator is given, so the cases are told apart by index: 0 is the back button and 1 is
// home, whose fade is longer.
INSTANTIATE_TEST_SUITE_P(Buttons, DressUpExit,
                         ::testing::Values(ExitCase{kBack, "GamePlaySceneMarketDelivery", 0.5},
                                           ExitCase{kHome, "MainMenu", 0.8}));

}  // namespace
