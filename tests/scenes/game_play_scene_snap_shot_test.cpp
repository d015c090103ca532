// The photo scene played headless with a real software renderer: the captured picture stretched
// over the screen, the save button's capture (without the buttons in it) and its "savePhoto",
// a capture that fails, and home back to the main menu.
#include "scenes/game_play_scene_snap_shot.h"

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
#include "engine/render/capture.h"
#include "engine/render/image_decoder.h"
#include "engine/render/png_writer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

constexpr double kFrame = 1.0 / 30;
// Premultiplied opaque RGBA of the picture the dress-up scene is taken to have captured.
constexpr uint32_t kPhotoPixel = 0xff1ec80au;

class PhotoScene : public ::testing::Test {
  protected:
    // `bannerPx`: the height of a banner reported before the scene is built (0: none).
    explicit PhotoScene(int bannerPx = 0) {
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        if (bannerPx > 0) {
            mt::Settings::getInstance()->setBoolForKey("scaleY", true);
            mt::Settings::getInstance()->setIntegerForKey("adData", bannerPx);
        }
        // Half the window's pixel size, as a capture on a smaller screen would be.
        mt::PixelBuffer picture{480, 320, std::vector<uint32_t>(480 * 320, kPhotoPixel)};
        EXPECT_TRUE(mt::writePng(photoPath(), picture, true));
        mt::Director::getInstance()->setRenderer(renderer.get());
        game.runScene(GamePlaySceneSnapShot::createScene());
        scene = game.layerAs<GamePlaySceneSnapShot>();
        game.advance(kFrame);
    }

    std::string photoPath() const { return game.writablePath() + "GalleryImageName.png"; }
    std::vector<std::string> sceneChanges() const {
        std::vector<std::string> changes;
        for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
        return changes;
    }
    void tapSave() { game.tap(84, 80); }
    // The capture takes the next drawn frame and is encoded on a worker; its completion is
    // handed over at the start of a later frame. Frames pass only once it is waiting there.
    void finishCapture() {
        for (int frames = 0; mt::capture::pendingCount() > 0 && frames < 10; ++frames) {
            while (mt::capture::pendingCount() > 0 && !mt::capture::wantsFrame() &&
                   mt::main_thread::pendingCount() == 0)
                std::this_thread::yield();
            game.advance(kFrame);
        }
        ASSERT_EQ(mt::capture::pendingCount(), 0u);
    }
    mt::PixelBuffer savedPicture() const {
        std::ifstream in(photoPath(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        mt::PixelBuffer decoded;
        EXPECT_TRUE(mt::decodeImage(bytes.data(), bytes.size(), decoded));
        return decoded;
    }

    std::unique_ptr<mt::Renderer> renderer = mt::createSoftwareRenderer(960, 640);
    GameHarness game;
    GamePlaySceneSnapShot* scene = nullptr;
};

TEST_F(PhotoScene, ShowsTheCaptureOverTheWholeScreenWithoutLoadingPanelOrAds) {
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->photo->getPictureName(), photoPath());
    EXPECT_FLOAT_EQ(scene->photo->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(scene->photo->getScaleY(), 2.f);
    EXPECT_EQ(scene->photo->getBoundingBox(), mt::Rect(0.f, 0.f, 960.f, 640.f));
    EXPECT_EQ(scene->photo->getLocalZOrder(), 0);
    EXPECT_EQ(scene->buttonMenu->getLocalZOrder(), 30);
    // One frame in, home has begun its sway to the right, save its sway to the left.
    EXPECT_EQ(scene->homeItem->getPositionY(), 220.f);
    EXPECT_GT(scene->homeItem->getPositionX(), 84.f);
    EXPECT_EQ(scene->saveItem->getPositionY(), 80.f);
    EXPECT_LT(scene->saveItem->getPositionX(), 84.f);
    EXPECT_EQ(scene->replayItem->getPosition(), mt::Vec2(84.f, 260.f));
    EXPECT_FALSE(scene->replayItem->isVisible());
    EXPECT_TRUE(scene->buttonMenu->isEnabled());
    EXPECT_EQ(game.effectsSince(0), std::vector<std::string>{"sounds/startSS.mp3"});

    game.advance(8.0 - kFrame);  // longer than any loading panel would stay; whole sway cycles
    EXPECT_EQ(game.findByPicture("Adloading/bg.png"), nullptr);
    for (const std::string& name : game.sentNames())
        EXPECT_TRUE(name != "requestAdMobInterstitial" && name != "loadAdMobInterstitial") << name;
    // The sways come back to their places every second; the hidden replay button pulses.
    EXPECT_NEAR(scene->homeItem->getPositionX(), 84.f, 0.1);
    EXPECT_NEAR(scene->saveItem->getPositionX(), 84.f, 0.1);
    EXPECT_EQ(scene->replayItem->getNumberOfRunningActions(), 1u);
}

TEST_F(PhotoScene, SaveCapturesWithoutTheButtonsAndAsksToKeepThePhotoEachTime) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const double t = game.now();
        tapSave();
        EXPECT_FALSE(scene->buttonMenu->isVisible());
        EXPECT_EQ(game.effectsSince(t),
                  (std::vector<std::string>{"sounds/selection.mp3", "sounds/camera.mp3"}));
        tapSave();  // the hidden button takes no second press
        EXPECT_EQ(mt::capture::pendingCount(), 1u);
        EXPECT_TRUE(game.sentNames(t).empty()) << "nothing is sent before the photo is written";

        finishCapture();
        EXPECT_EQ(game.sentNames(t), std::vector<std::string>{"savePhoto"});
        EXPECT_EQ(GameHarness::field(game.bridgeOut().back(), "json"),
                  R"({"calling_method_name":"savePhoto"})");
        EXPECT_TRUE(scene->buttonMenu->isVisible());
    }
    // The capture replaced the file with the screen as drawn: the photo alone, where the
    // buttons stand too.
    const mt::PixelBuffer saved = savedPicture();
    ASSERT_EQ(saved.width, 960);
    ASSERT_EQ(saved.height, 640);
    for (mt::Vec2 button : {scene->homeItem->getPosition(), scene->saveItem->getPosition()})
        EXPECT_EQ(saved.rgba[static_cast<size_t>(640 - button.y) * 960 + static_cast<size_t>(button.x)],
                  kPhotoPixel);
}

class PhotoSceneUnderABanner : public PhotoScene {
  protected:
    PhotoSceneUnderABanner() : PhotoScene(100) {}
};

// The photo is the whole screen even with a banner known: the exit dialog's set-up and its close
// show the banner but never squeeze the scene, and save captures the photo from its first row to
// its last.
TEST_F(PhotoSceneUnderABanner, IsNeverSqueezedAndSavesThePhotoWithoutABand) {
    EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f);
    const std::vector<std::string> sent = game.sentNames();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "showAd"), sent.end());
    game.key(mt::KeyCode::KEY_BACK);
    game.advance(0.6);
    game.key(mt::KeyCode::KEY_BACK);
    EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f) << "closing the dialog squeezes nothing";
    game.advance(1.0);
    tapSave();
    finishCapture();
    const mt::PixelBuffer saved = savedPicture();
    ASSERT_EQ(saved.width, 960);
    ASSERT_EQ(saved.height, 640);
    // Every row is the photo's (the half-size picture stretched twice over is filtered against
    // nothing at its outermost pixels: those are left out).
    size_t other = 0;
    for (int y = 1; y < 639; ++y)
        for (int x = 1; x < 959; ++x) other += saved.rgba[static_cast<size_t>(y * 960 + x)] != kPhotoPixel;
    EXPECT_EQ(other, 0u) << "the saved picture is the photo alone";
}

// A failed capture sends nothing but brings the buttons back, so home still leads out.
TEST_F(PhotoScene, AFailedCaptureSendsNothingLogsItAndGivesTheButtonsBack) {
    game.advance(0.5);
    // The capture cannot be put in place: a folder holds its name.
    mt::TextureCache::instance().waitForPending();
    std::filesystem::remove(photoPath());
    std::filesystem::create_directory(photoPath());
    const double t = game.now();
    tapSave();
    finishCapture();
    EXPECT_TRUE(game.sentNames(t).empty());
    EXPECT_TRUE(game.logged("GamePlaySceneSnapShot: the photo could not be captured into " + photoPath()));
    EXPECT_TRUE(scene->buttonMenu->isVisible());
    EXPECT_EQ(game.screen(), "GamePlaySceneSnapShot");

    game.tap(84, 220);
    game.advance(1.0);
    EXPECT_EQ(game.screen(), "MainMenu");
}

TEST_F(PhotoScene, HomeLeadsOnceToAFreshMainMenuThroughASlowFade) {
    const double t = game.now();
    game.tap(84, 220);
    game.tap(84, 220);
    EXPECT_FALSE(scene->homeItem->isEnabled());
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    EXPECT_EQ(sceneChanges(), (std::vector<std::string>{"GamePlaySceneSnapShot", "MainMenu"}));
    game.advance(1.0);
    ASSERT_EQ(game.events("entered").size(), 2u);
    EXPECT_EQ(GameHarness::field(game.events("entered").back(), "class"), "MainMenu");
    EXPECT_NEAR(game.events("entered").back().t - t, 0.8, 2 * kFrame);
    EXPECT_EQ(game.screen(), "MainMenu");
}

}  // namespace
