// A start as it ships, headless: policy, splash, main menu, with their settings, sounds and
// timings; the play button.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/storage/file_utils.h"
#include "engine/scene/menu_item_image.h"
#include "engine/storage/settings.h"
#include "scenes/main_menu.h"
#include "support/game_harness.h"

namespace {

constexpr double kFrame = 1.0 / 30;

std::vector<std::string> settingKeys(const std::vector<GameHarness::Event>& events, double from, double to) {
    std::vector<std::string> keys;
    for (const auto& e : events)
        if (e.ev == "setting" && e.t >= from - 1e-9 && e.t <= to + 1e-9) keys.push_back(GameHarness::field(e, "key"));
    return keys;
}

double firstTime(const GameHarness& game, const std::string& ev, const char* key, const std::string& value) {
    for (const auto& e : game.events(ev))
        if (GameHarness::field(e, key) == value) return e.t;
    return -1;
}

TEST(StartUp, PolicySplashAndMainMenuInTime) {
    GameHarness game;
    // Leftovers of an earlier run are put back by the policy scene.
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    mt::Settings::getInstance()->setIntegerForKey("useCase", 3);
    game.clearEvents();
    game.launch();

    mt::Director* director = mt::Director::getInstance();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), mt::Size(960.f, 640.f));
    std::vector<std::string> paths = mt::FileUtils::getInstance()->getSearchPaths();
    for (std::string& path : paths)
        if (!path.empty() && path.back() == '/') path.pop_back();
    EXPECT_EQ(paths, (std::vector<std::string>{"Armatures", "misc", "scenes", "sounds"}));
    EXPECT_EQ(game.screen(), "Policy");
    EXPECT_TRUE(game.logged("policy"));

    game.advance(8.0);
    const auto events = game.events();
    std::vector<std::pair<std::string, double>> scenes;
    for (const auto& e : game.events("scene")) scenes.emplace_back(GameHarness::field(e, "class"), e.t);
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[0].first, "Policy");
    EXPECT_NEAR(scenes[0].second, 0.0, 1e-9);
    EXPECT_EQ(scenes[1].first, "Splash");
    EXPECT_NEAR(scenes[1].second, 0.4, kFrame);
    EXPECT_EQ(scenes[2].first, "MainMenu");
    EXPECT_NEAR(scenes[2].second, 6.4, kFrame);

    const std::vector<std::string> policyTable = {
        "touchState",  // every screen's effects base sets it when built
        "scaleY", "adData", "totalCoins", "currentLevel", "soundState", "effectState", "touchState",
        "bannerAllowed", "scene_0", "scene_1", "scene_2", "scene_3", "scene_4", "scene_5", "scene_6", "scene_7",
        "scene_8", "scene_9", "useCase", "load", "show"};
    EXPECT_EQ(settingKeys(events, 0, 0), policyTable);
    const std::vector<std::string> splashTable = {
        "touchState", "rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath", "newImagePath",
        "laodingImages", "downloadAdImageComplete", "downloadExitImageComplete", "downloadThumbImageComplete"};
    std::vector<std::string> atSplash = settingKeys(events, scenes[1].second, scenes[1].second);
    atSplash.resize(std::min(atSplash.size(), splashTable.size()));
    EXPECT_EQ(atSplash, splashTable);

    EXPECT_NEAR(firstTime(game, "entered", "class", "Splash"), 0.9, kFrame);
    EXPECT_NEAR(firstTime(game, "effect", "file", "allPubSounds/orchard-wix.mp3"), 1.9, kFrame);
    EXPECT_NEAR(firstTime(game, "log", "text", "load next scene crash"), 5.4, kFrame);
    const double menuEntered = firstTime(game, "entered", "class", "MainMenu");
    EXPECT_NEAR(menuEntered, 6.9, kFrame);
    EXPECT_NEAR(firstTime(game, "music", "file", "sounds/bg.mp3"), menuEntered, 1e-9);
    EXPECT_NEAR(firstTime(game, "effect", "file", "sounds/main-page/main-page.mp3"), menuEntered, 1e-9);

    mt::Settings* settings = mt::Settings::getInstance();
    EXPECT_FALSE(settings->getBoolForKey("scaleY", true));
    EXPECT_EQ(settings->getIntegerForKey("useCase", 0), 2);
    EXPECT_TRUE(settings->getBoolForKey("bannerAllowed", false));
    EXPECT_TRUE(settings->getBoolForKey("isOnMain", false));
    EXPECT_FALSE(settings->getBoolForKey("isAdShowing", true));
    EXPECT_EQ(settings->getStringForKey("exitImagePath", ""), "NULL");
}

class MainMenuScreen : public ::testing::Test {
protected:
    MainMenuScreen() {
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        game.runScene(MainMenu::createScene());
        menu = game.layerAs<MainMenu>();
    }
    GameHarness game;
    MainMenu* menu = nullptr;
};

TEST_F(MainMenuScreen, PlayTappedTwiceChangesTheSceneOnce) {
    ASSERT_NE(menu, nullptr);
    game.advance(0.5);
    const mt::Vec2 play = menu->playItem->getPosition();
    game.tap(play.x, play.y);
    game.tap(play.x, play.y);
    std::vector<std::string> changes;
    for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
    EXPECT_EQ(changes, (std::vector<std::string>{"MainMenu", "GamePlayScenePostComes"}));
    EXPECT_FALSE(mt::Settings::getInstance()->getBoolForKey("isOnMain", true));
    const std::vector<std::string> sent = game.sentNames(0.5);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "loadAdMobBanner") << "no banner height known yet";
    std::vector<std::string> sounds;
    for (const auto& e : game.events("effect")) sounds.push_back(GameHarness::field(e, "file"));
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sounds/selection.mp3"), 1) << "the second tap reaches nothing";
    game.advance(0.6);
    EXPECT_EQ(game.screen(), "GamePlayScenePostComes");
}

TEST_F(MainMenuScreen, MoreFunOpensTheStoreAndTheMenuStays) {
    game.advance(0.5);
    game.tap(477, 40.5f);
    ASSERT_EQ(game.events("open_url").size(), 1u);
    EXPECT_EQ(GameHarness::field(game.events("open_url")[0], "url"), "market://search?q=pub:Orchardwix");
    EXPECT_EQ(game.screen(), "MainMenu");
    EXPECT_EQ(game.events("scene").size(), 1u);
}

}  // namespace
