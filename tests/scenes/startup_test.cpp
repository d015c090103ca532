// A start as it ships, headless: policy, splash, main menu, with their settings, sounds and
// timings; the play button.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "scenes/main_menu.h"
#include "support/game_harness.h"

namespace {

// Tolerance for expected times. The test clock moves in whole frames, so something due at 0.4 s
// may be stamped up to a frame away.
constexpr double kFrame = 1.0 / 30;

// "key=value" of each setting written between `from` and `to`, in order.
std::vector<std::string> settingsWritten(const std::vector<GameHarness::Event>& events, double from,
                                         double to) {
    // Both ends count, with a slack of 1e-9 for rounding, so passing the same time twice picks out
    // what was written at that one instant.
    std::vector<std::string> written;
    for (const auto& e : events)
        if (e.ev == "setting" && e.t >= from - 1e-9 && e.t <= to + 1e-9)
            written.push_back(GameHarness::field(e, "key") + "=" + GameHarness::field(e, "value"));
    return written;
}

// Relies on events being kept in recording order, so the first match is the earliest. With no
// match it gives -1, which is further than a frame from every time expected here, so a missing
// event fails the check.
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
    // The two writes above are recorded as events too. Left in, they would stand at time 0 ahead
    // of the policy's own and spoil the comparison with policyTable.
    game.clearEvents();
    game.launch();

    mt::Director* director = mt::Director::getInstance();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), mt::Size(960.f, 640.f));
    std::vector<std::string> paths = mt::FileUtils::getInstance()->getSearchPaths();
    // Drops one trailing slash, so that "misc/" and "misc" compare equal.
    for (std::string& path : paths)
        if (!path.empty() && path.back() == '/') path.pop_back();
    EXPECT_EQ(paths, (std::vector<std::string>{"Armatures", "misc", "scenes", "sounds"}));
    EXPECT_EQ(game.screen(), "Policy");
    EXPECT_TRUE(game.logged("policy"));
    // The policy screen shows nothing and listens to nothing.
    game.key(mt::KeyCode::KEY_BACK);
    // A tap also runs one frame, so the clock has already left 0 here. The policy's writes were
    // made during launch and keep time 0.
    game.tap(480, 320);
    EXPECT_TRUE(game.events("effect").empty());
    EXPECT_TRUE(game.bridgeOut().empty());

    // 240 frames of 1/30 s, which passes the last expected event at 6.9 s.
    game.advance(8.0);
    const auto events = game.events();
    std::vector<std::pair<std::string, double>> scenes;
    for (const auto& e : game.events("scene")) scenes.emplace_back(GameHarness::field(e, "class"), e.t);
    // Must stop the test on failure, because the lines below index scenes[0] to scenes[2].
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[0].first, "Policy");
    EXPECT_NEAR(scenes[0].second, 0.0, 1e-9);
    EXPECT_EQ(scenes[1].first, "Splash");
    EXPECT_NEAR(scenes[1].second, 0.4, kFrame);
    EXPECT_EQ(scenes[2].first, "MainMenu");
    EXPECT_NEAR(scenes[2].second, 6.4, kFrame);

    // The whole list is compared, so an extra, missing or reordered write fails. touchState stands
    // in it twice: once from the effects base, once from the policy's own resets.
    const std::vector<std::string> policyTable = {
        "touchState=true",  // every screen's effects base sets it when built
        "scaleY=false",    "adData=0",         "totalCoins=20",   "currentLevel=0",
        "soundState=true", "effectState=true", "touchState=true", "bannerAllowed=false",
        "scene_0=true",    "scene_1=false",    "scene_2=false",   "scene_3=false",
        "scene_4=false",   "scene_5=false",    "scene_6=false",   "scene_7=false",
        "scene_8=false",   "scene_9=false",    "useCase=2",       "load=5",
        "show=1"};
    EXPECT_EQ(settingsWritten(events, 0, 0), policyTable);
    // Keys are matched letter by letter, so their spelling must stay as the game writes it.
    const std::vector<std::string> splashTable = {"touchState=true",
                                                  "rulesMetaResponce=NULL",
                                                  "rulesExitMetaResponce=NULL",
                                                  "exitImagePath=NULL",
                                                  "adImagePath=NULL",
                                                  "newImagePath=NULL",
                                                  "laodingImages=true",
                                                  "downloadAdImageComplete=false",
                                                  "downloadExitImageComplete=false",
                                                  "downloadThumbImageComplete=false"};
    std::vector<std::string> atSplash = settingsWritten(events, scenes[1].second, scenes[1].second);
    // Only the leading writes are compared, as more may follow at the same instant. Taking the
    // smaller size keeps a short list short: 7 writes stay 7 and fail against the table, with no
    // blank entries added.
    atSplash.resize(std::min(atSplash.size(), splashTable.size()));
    EXPECT_EQ(atSplash, splashTable);

    EXPECT_NEAR(firstTime(game, "entered", "class", "Splash"), 0.9, kFrame);
    EXPECT_NEAR(firstTime(game, "effect", "file", "allPubSounds/orchard-wix.mp3"), 1.9, kFrame);
    EXPECT_NEAR(firstTime(game, "log", "text", "load next scene crash"), 5.4, kFrame);
    const double menuEntered = firstTime(game, "entered", "class", "MainMenu");
    EXPECT_NEAR(menuEntered, 6.9, kFrame);
    // Compared with the measured entry time, not with 6.9, so the sounds must start in the very
    // frame the menu is entered. The check above already fails if that time is -1.
    EXPECT_NEAR(firstTime(game, "music", "file", "sounds/bg.mp3"), menuEntered, 1e-9);
    EXPECT_NEAR(firstTime(game, "effect", "file", "sounds/main-page/main-page.mp3"), menuEntered, 1e-9);

    mt::Settings* settings = mt::Settings::getInstance();
    // Each default passed here differs from the expected value, so a key that was never written
    // cannot pass.
    EXPECT_FALSE(settings->getBoolForKey("scaleY", true));
    EXPECT_EQ(settings->getIntegerForKey("useCase", 0), 2);
    EXPECT_TRUE(settings->getBoolForKey("bannerAllowed", false));
    EXPECT_TRUE(settings->getBoolForKey("isOnMain", false));
    EXPECT_FALSE(settings->getBoolForKey("isAdShowing", true));
    EXPECT_EQ(settings->getStringForKey("exitImagePath", ""), "NULL");
}

// Starts directly on the main menu, without policy or splash, so none of the settings those scenes
// write are present. The harness is a member and is built before the constructor body, which
// matters because building it discards the previous Settings instance.
class MainMenuScreen : public ::testing::Test {
  protected:
    MainMenuScreen() {
        // Switches effects on, as the policy scene does in a full start. This is also the first
        // event the banner test expects.
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        game.runScene(MainMenu::createScene());
        menu = game.layerAs<MainMenu>();
    }
    GameHarness game;
    // Points into the running scene and is not owned here. Tests that use it check it for null
    // first.
    MainMenu* menu = nullptr;
};

// The layer's children as they are drawn: by local z, equal z in the order they were added.
std::vector<mt::Node*> drawingOrder(const mt::Node* parent) {
    // A copy, so sorting leaves the parent's own list as it was.
    std::vector<mt::Node*> children = parent->getChildren();
    // The pair compares z first and arrival second: (0, 5) comes before (2, 1), and (0, 3) before
    // (0, 5). std::sort does not keep equal elements in order, so arrival has to be part of the
    // key.
    std::sort(children.begin(), children.end(), [](const mt::Node* a, const mt::Node* b) {
        return std::pair(a->getLocalZOrder(), a->getOrderOfArrival()) <
               std::pair(b->getLocalZOrder(), b->getOrderOfArrival());
    });
    return children;
}

TEST_F(MainMenuScreen, BuildsItsNodesInOrderAndThenHidesTheBanner) {
    ASSERT_NE(menu, nullptr);
    struct Row {
        std::string picture;
        mt::Vec2 position;
        int z;
        mt::Vec2 anchor = {0.5f, 0.5f};
    };
    // Listed in drawing order. Rows without a fourth value expect the centre anchor.
    const std::vector<Row> rows = {
        {"Main/sky.png", {480.f, 320.f}, 0},
        {"Main/cloud-1.png", {-500.f, 501.5f}, 0},
        {"Main/cloud-1.png", {1200.f, 501.5f}, 0},
        {"Main/bg.png", {480.f, 320.f}, 0},
        {"Main/text/2.png", {213.f, 650.f}, 0, {0.5f, 1.f}},
        {"Main/girl.png", {775.5f, 242.5f}, 0},
        {"Main/eye.png", {819.f, 359.5f}, 0},
        {"star.png", {210.f, 416.5f}, 2, {0.f, 0.f}},  // the flower sparkle
        {"", {0.f, 0.f}, 8, {0.f, 0.f}},               // the buttons' menu
        {"black.png", {0.f, 960.f}, 20, {0.f, 0.f}},
        {"", {0.f, 0.f}, 30, {0.f, 0.f}},  // the more-games panel
    };
    const std::vector<mt::Node*> nodes = drawingOrder(menu);
    ASSERT_EQ(nodes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Adds the row number to the message of a failed check.
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->getPictureName(), rows[i].picture);
        EXPECT_EQ(nodes[i]->getPosition(), rows[i].position);
        EXPECT_EQ(nodes[i]->getLocalZOrder(), rows[i].z);
        EXPECT_EQ(nodes[i]->getAnchorPoint(), rows[i].anchor);
    }
    // Index 8 is the menu's row in the table above, and index 9 below is black.png. Adding a row
    // before them shifts these numbers.
    EXPECT_EQ(nodes[8], menu->mainMenuButtons);
    EXPECT_EQ(menu->mainMenuButtons->getChildren(),
              (std::vector<mt::Node*>{menu->moreFunItem, menu->playItem}));
    EXPECT_EQ(menu->playItem->getPosition(), mt::Vec2(453.f, 272.5f));
    EXPECT_EQ(menu->moreFunItem->getPosition(), mt::Vec2(477.f, 40.5f));
    EXPECT_EQ(nodes[9]->getScaleX(), 9.8f);
    EXPECT_EQ(nodes[9]->getScaleY(), 10.f);

    // Banners are allowed first; the panel's own writes come next; then the menu's two flags and
    // the banner is hidden.
    std::vector<std::string> written;
    // Settings and bridge messages go into one list in recorded order, so the test can tell that
    // the banner is hidden after both flags are written. touchState is left out because the
    // effects base writes it too.
    for (const auto& e : game.events())
        if (e.ev == "setting" && GameHarness::field(e, "key") != "touchState")
            written.push_back(GameHarness::field(e, "key") + "=" + GameHarness::field(e, "value"));
        else if (e.ev == "bridge_out")
            written.push_back(GameHarness::field(e, "json"));
    // Two entries are checked at the front and three at the end; with at least five the two groups
    // cannot overlap.
    ASSERT_GE(written.size(), 5u);
    EXPECT_EQ(written[0], "effectState=true");  // the fixture's
    EXPECT_EQ(written[1], "bannerAllowed=true");
    EXPECT_EQ(std::vector<std::string>(written.end() - 3, written.end()),
              (std::vector<std::string>{"isAdShowing=false", "isOnMain=true",
                                        R"({"calling_method_name":"hideAd"})"}));
}

TEST_F(MainMenuScreen, PlayTappedTwiceChangesTheSceneOnce) {
    ASSERT_NE(menu, nullptr);
    game.advance(0.5);
    // Copied before the first tap, so both taps land on the same point even though the first one
    // starts the scene change.
    const mt::Vec2 play = menu->playItem->getPosition();
    game.tap(play.x, play.y);
    game.tap(play.x, play.y);
    std::vector<std::string> changes;
    for (const auto& e : game.events("scene")) changes.push_back(GameHarness::field(e, "class"));
    // MainMenu is the fixture's own start; a second reaction to the button would add a third
    // entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"MainMenu", "GamePlayScenePostComes"}));
    EXPECT_FALSE(mt::Settings::getInstance()->getBoolForKey("isOnMain", true));
    // Counting from 0.5 s leaves out what the menu sent while it was being built, such as hideAd.
    const std::vector<std::string> sent = game.sentNames(0.5);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "loadAdMobBanner") << "no banner height known yet";
    std::vector<std::string> sounds;
    for (const auto& e : game.events("effect")) sounds.push_back(GameHarness::field(e, "file"));
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sounds/selection.mp3"), 1)
        << "the second tap reaches nothing";
    game.advance(0.6);
    // screen() names the incoming screen even during a fade, so the wait checks that it is still
    // the current one afterwards.
    EXPECT_EQ(game.screen(), "GamePlayScenePostComes");
}

TEST_F(MainMenuScreen, MoreFunOpensTheStoreAndTheMenuStays) {
    game.advance(0.5);
    // The position the node test expects for moreFunItem; the two must change together.
    game.tap(477, 40.5f);
    ASSERT_EQ(game.events("open_url").size(), 1u);
    EXPECT_EQ(GameHarness::field(game.events("open_url")[0], "url"), "market://search?q=pub:Orchardwix");
    EXPECT_EQ(game.screen(), "MainMenu");
    // The single event is the fixture starting the menu, so opening the store changed no scene.
    EXPECT_EQ(game.events("scene").size(), 1u);
}

}  // namespace
