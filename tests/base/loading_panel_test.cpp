// The loading panel's timeline on the virtual clock, through the real bridge.
#include <gtest/gtest.h>

#include "base/load_ad.h"
#include "base/screen_factory.h"
#include "engine/director/director.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "promo/exit_menu.h"
#include "support/game_harness.h"

namespace {

// Drives the loading panel of `loadAd` through its timeline by advancing the harness's virtual
// clock and checking what was sent, logged and drawn. `PanelScene` adds a menu and starts the
// panel from `init`, so the first messages are out as soon as `start` has run the scene. `start`
// writes settings before it builds the scene, and tests with settings of their own do the same
// before calling it. Tests then either let the bar run out or inject `kClose` as the Java side
// would send it. Expected times count from the start of the scene.
class PanelScene : public loadAd {
  public:
    bool init() override {
        if (!loadAd::init()) return false;
        menu = mt::Menu::create();
        addChild(menu, 5);
        // The menu has to exist by now: the panel switches it off while it is up and back on when
        // it closes.
        loadInterAd(this, menu);
        return true;
    }
    mt::Menu* menu = nullptr;
};

// As a mini-game scene builds it: the panel, then the exit dialog over it.
class PanelSceneWithDialog : public PanelScene {
  public:
    bool init() override {
        // The base `init` comes first because the dialog is given the menu made there. At z 100
        // the dialog lies over the panel background, which sits at 91.
        if (!PanelScene::init()) return false;
        addChild(exitMenu::createExitMenu(menu, this), 100);
        return true;
    }
};

const char* const kClose = R"({"calling_method_name":"onCloseReturn"})";

class LoadingPanel : public ::testing::Test {
  protected:
    void start(int useCase = 0) {
        // Zero leaves the key unwritten, so the default pacing is tested with the setting absent
        // rather than stored as 0.
        if (useCase) mt::Settings::getInstance()->setIntegerForKey("useCase", useCase);
        game.runScene(createScreenScene<PanelScene>("PanelScene"));
        panel = game.layerAs<PanelScene>();
        ASSERT_NE(panel, nullptr);
    }
    // Game time at which `name` was first sent, or -1.
    double sentAt(const std::string& name) const {
        // The recorded field holds the message as escaped JSON, so the pattern contains
        // backslashes before its quotes. The closing quote keeps one name from matching a longer
        // name that starts with it.
        for (const auto& e : game.bridgeOut())
            if (e.fields.find("\\\"calling_method_name\\\":\\\"" + name + "\\\"") != std::string::npos)
                return e.t;
        return -1;
    }
    bool panelUp() const { return game.findByPicture("Adloading/bg.png") != nullptr; }
    bool onLoading() const { return mt::Settings::getInstance()->getBoolForKey("isOnLoading", false); }

    GameHarness game;
    PanelScene* panel = nullptr;
    // Timed steps run on frame boundaries, so times are compared with a tolerance of one frame.
    static constexpr double kFrame = 1.0 / 30;
};

// Default pacing: the bar starts at 1.0 s and fills in 5 s, the interstitial is loaded at 2.0 s,
// `showAd` goes out at 6.0 s, and the panel goes between 6.1 and 6.3 s.
TEST_F(LoadingPanel, FillsTheBarThenClosesWithTheResetPacing) {
    start();
    EXPECT_TRUE(panelUp());
    EXPECT_FALSE(panel->menu->isEnabled());
    EXPECT_TRUE(onLoading());
    EXPECT_EQ(game.sentNames(), (std::vector<std::string>{"hideAd", "requestAdMobInterstitial"}));
    EXPECT_FLOAT_EQ(panel->stripPosition.x, 480.f);
    EXPECT_NEAR(panel->stripPosition.y, 102.4f, 1e-4);
    EXPECT_FLOAT_EQ(panel->textPanelPosition.x, 480.f);
    EXPECT_NEAR(panel->textPanelPosition.y, 403.2f, 1e-4);
    EXPECT_EQ(panel->loadingBar->getLocalZOrder(), 2);
    EXPECT_EQ(panel->loadingStrip->getLocalZOrder(), 3);
    EXPECT_EQ(panel->loadingBackground->getLocalZOrder(), 91);

    game.advance(1.0);
    EXPECT_NEAR(panel->loadingBar->getPercentage(), 0.f, 0.01f);
    game.advance(2.5);
    // The clock is at 3.5 s, so 2.5 of the 5 filling seconds have passed: 50 percent.
    EXPECT_NEAR(panel->loadingBar->getPercentage(), 50.f, 1.f);
    EXPECT_NEAR(sentAt("loadAdMobInterstitial"), 2.0, kFrame);
    // At 6.1 s the bar is full and the loading flag is cleared, but the panel still stands and the
    // menu stays off. The removal is a separate, later step.
    game.advance(2.6);
    EXPECT_NEAR(sentAt("showAd"), 6.0, kFrame);
    EXPECT_FALSE(onLoading());
    EXPECT_TRUE(game.logged("i am back form hell"));
    EXPECT_TRUE(panelUp());
    EXPECT_FALSE(panel->menu->isEnabled());
    game.advance(0.2);
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(panel->menu->isEnabled());
    // Closing also clears the pointer, so code running after the panel has gone can test it for
    // null.
    EXPECT_EQ(panel->loadingBar, nullptr);

    EXPECT_EQ(game.sentNames(), (std::vector<std::string>{"hideAd", "requestAdMobInterstitial",
                                                          "loadAdMobInterstitial", "showAd"}));
    // The whole list of writes is compared, so setting the flag twice or clearing it twice would
    // fail even though its final value is right.
    std::vector<std::string> writes;
    for (const auto& e : game.events("setting"))
        if (GameHarness::field(e, "key") == "isOnLoading") writes.push_back(GameHarness::field(e, "value"));
    EXPECT_EQ(writes, (std::vector<std::string>{"true", "false"}));
}

TEST_F(LoadingPanel, PanelNodesSitWhereTheyBelong) {
    start();
    struct Placed {
        mt::Node* node;
        mt::Node* parent;
        int z;
        mt::Vec2 at;
    };
    const mt::Size s = panel->loadingTextPanel->getContentSize();
    // Positions are in the text panel's own space: the logo's centre is at 0.757 of its height and
    // the title's at 0.463.
    const mt::Vec2 logo(s.width * 0.5f, s.height * 0.5f + s.height * 0.257f);
    const mt::Vec2 title(s.width * 0.5f, s.height * 0.5f - s.height * 0.037f);
    const Placed placed[] = {
        {panel->loadingBackground, panel, 91, {0, 0}},
        {panel->loadingTextPanel, panel->loadingBackground, 2, panel->textPanelPosition},
        {panel->loadingLogo, panel->loadingTextPanel, 2, logo},
        {panel->loadingTitle, panel->loadingTextPanel, 2, title},
        {panel->loadingStrip, panel->loadingBackground, 3, panel->stripPosition},
        {panel->loadingBar, panel->loadingBackground, 2, panel->stripPosition},
        {panel->loadingSparkles, panel->loadingBackground, 2, panel->textPanelPosition},
    };
    for (const Placed& p : placed) {
        ASSERT_NE(p.node, nullptr);
        EXPECT_EQ(p.node->getParent(), p.parent) << p.node->getPictureName();
        EXPECT_EQ(p.node->getLocalZOrder(), p.z) << p.node->getPictureName();
        EXPECT_NEAR(p.node->getPositionX(), p.at.x, 1e-3) << p.node->getPictureName();
        EXPECT_NEAR(p.node->getPositionY(), p.at.y, 1e-3) << p.node->getPictureName();
    }
    EXPECT_EQ(panel->loadingBackground->getAnchorPoint(), mt::Vec2(0.f, 0.f));
    EXPECT_EQ(panel->loadingBar->getMidpoint(), mt::Vec2(0.f, 0.5f));
    EXPECT_EQ(panel->loadingBar->getBarChangeRate(), mt::Vec2(1.f, 0.f));
    EXPECT_TRUE(panel->loadingSparkles->isActive());
    EXPECT_EQ(panel->loadingTitle->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(game.findAllByPicture("Adloading/bg.png").size(), 2u) << "the panel and its centred cover";
}

TEST_F(LoadingPanel, QuickCloseShowsTheInterstitialAtOnce) {
    start(3);
    // One extra frame carries the clock past the 0.2 s step, and the next advance ends at about
    // 0.43 s, just past `showAd` at 0.4 s.
    game.advance(0.2 + kFrame);
    EXPECT_NEAR(sentAt("loadAdMobInterstitial"), 0.2, kFrame);
    EXPECT_TRUE(panelUp());
    game.advance(0.2);
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(panel->menu->isEnabled());
    EXPECT_TRUE(game.logged("i am back form another hell"));
    EXPECT_NEAR(sentAt("showAd"), 0.4, kFrame);
}

TEST_F(LoadingPanel, UnknownUseCaseIsPacedLikeTheDefault) {
    start(7);
    game.advance(6.3);
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(panel->menu->isEnabled());
    EXPECT_NEAR(sentAt("loadAdMobInterstitial"), 2.0, kFrame);
}

TEST_F(LoadingPanel, ServerDurationsClampAndDoNotOverflow) {
    // Both values must be stored before `start`, since the panel is set going while the scene is
    // built.
    mt::Settings::getInstance()->setIntegerForKey("load", -5);
    mt::Settings::getInstance()->setIntegerForKey("show", INT_MAX);
    start();
    game.advance(1.0 + kFrame);
    ASSERT_NE(panel->loadingBar, nullptr);
    EXPECT_FLOAT_EQ(panel->loadingBar->getPercentage(), 100.f) << "a negative fill time counts as none";
    game.advance(0.2);
    EXPECT_FALSE(panelUp());
    // A wait of `INT_MAX` that wrapped to a negative number would be due at once. Thirty more
    // seconds without the load message show that it stayed a long wait.
    game.advance(30);
    EXPECT_EQ(sentAt("loadAdMobInterstitial"), -1);
}

TEST_F(LoadingPanel, InterstitialClosingBeforeTheBarIsFullClosesAtOnce) {
    start();
    // At 2.5 s the interstitial has been asked for, at 2.0 s, and the bar is only about 30 percent
    // full.
    game.advance(2.5);
    game.sendJava(kClose);
    game.advance(kFrame);
    EXPECT_TRUE(game.logged("i am called onCloseReturn"));
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(panel->menu->isEnabled());
    EXPECT_FALSE(onLoading());
    // Old records are dropped so that the checks below see just the next 5 s, which run past the
    // 6.0 s mark where the bar would have sent `showAd`.
    game.clearEvents();
    game.advance(5);
    EXPECT_EQ(sentAt("showAd"), -1) << "the bar's later steps must not run";
    EXPECT_FALSE(game.logged("i am back form hell"));
}

TEST_F(LoadingPanel, LateAndRepeatedClosesOnlyRestoreTheScene) {
    start();
    game.advance(6.5);
    ASSERT_FALSE(panelUp());
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    mt::Settings::getInstance()->setIntegerForKey("adData", 64);
    // The finished panel has already enabled the menu, so it is switched off by hand to show that
    // a late close enables it again.
    panel->menu->setEnabled(false);
    for (int i = 0; i < 2; ++i) {
        game.sendJava(kClose);
        game.advance(kFrame);
    }
    EXPECT_TRUE(panel->menu->isEnabled());
    EXPECT_FALSE(onLoading());
    // 1 - 64/640 is 0.9. The second close must set the same scale again; multiplying would give
    // 0.81.
    EXPECT_FLOAT_EQ(panel->getScaleY(), 1.f - 64.f / 640.f);
}

// The panel closes (the bar full, or the interstitial closed) while the exit dialog is open: the
// banner stays hidden, the scene unsqueezed and the menu off under the dialog; the dialog's own
// close brings them back.
TEST_F(LoadingPanel, ClosingUnderTheOpenExitDialogLeavesBannerSqueezeAndMenuToIt) {
    for (bool interstitialCloses : {false, true}) {
        SCOPED_TRACE(interstitialCloses ? "the interstitial closes" : "the bar is full");
        mt::Settings::getInstance()->setBoolForKey("scaleY", true);
        mt::Settings::getInstance()->setIntegerForKey("adData", 100);
        game.runScene(createScreenScene<PanelSceneWithDialog>("PanelSceneWithDialog"));
        auto* scene = game.layerAs<PanelSceneWithDialog>();
        ASSERT_NE(scene, nullptr);
        // Both moments lie before the bar is full at 6.0 s, so the panel is still up when the
        // dialog opens.
        game.advance(interstitialCloses ? 2.5 : 5.0);
        game.key(mt::KeyCode::KEY_BACK);
        const double opened = game.now();
        // The window starts half a frame early to take in the `hideAd` sent at the moment of
        // opening; the later check starts half a frame after it to leave that message out.
        ASSERT_EQ(game.sentNames(opened - kFrame / 2), std::vector<std::string>{"hideAd"});
        if (interstitialCloses) game.sendJava(kClose);
        // An injected close needs one frame to be handled. The other case runs on to 6.5 s, past
        // the bar's own close.
        game.advance(interstitialCloses ? kFrame : 1.5);
        EXPECT_FALSE(panelUp());
        EXPECT_FALSE(onLoading());
        EXPECT_EQ(game.sentNames(opened + kFrame / 2), std::vector<std::string>{})
            << "no showAd under the dialog";
        EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f);
        EXPECT_FALSE(scene->menu->isEnabled()) << "the dialog's plain panel covers the buttons";

        const double closed = game.now();
        game.key(mt::KeyCode::KEY_BACK);
        game.advance(0.6);
        // The dialog's close and the squeeze each send it.
        EXPECT_EQ(game.sentNames(closed), (std::vector<std::string>{"showAd", "showAd"}));
        // The squeeze held back under the dialog is now applied: 1 - 100/640 = 0.84375.
        EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f - 100.f / 640.f);
        EXPECT_TRUE(scene->menu->isEnabled());
        // Both passes share the fixture's harness, so the first pass's scene and records are
        // dropped before the second.
        mt::Director::getInstance()->reset();
        game.clearEvents();
    }
}

TEST_F(LoadingPanel, LeavingTheSceneTakesThePanelAndDropsLateCallbacks) {
    start();
    // At 2.1 s the interstitial has been requested but the bar is not full, so the old layer
    // leaves with work still pending.
    game.advance(2.1);
    mt::Director::getInstance()->replaceScene(createScreenScene<PanelScene>("PanelScene"));
    game.advance(kFrame);
    game.sendJava(kClose);
    game.advance(kFrame);
    EXPECT_FALSE(game.logged("i am called onCloseReturn")) << "the old layer is gone";
    PanelScene* next = game.layerAs<PanelScene>();
    ASSERT_NE(next, panel);
    ASSERT_NE(next->loadingBackground, nullptr) << "the next scene builds a panel of its own";
    EXPECT_EQ(next->loadingBackground->getParent(), next);
}

}  // namespace
