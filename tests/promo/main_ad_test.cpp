#include "promo/main_ad.h"

#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "panel_fixture.h"
#include "promo/promotion.h"

namespace {

using Names = std::vector<std::string>;

// Builds a list of key=value fields parted by "|", with the two switches first. With an
// advertisement picture ready, a second switch of "off" brings the advertisement up, while "off"
// then "on" brings up the privacy panel.
std::string promotionList(const char* first, const char* second) {
    return std::string("privacy=") + first + "|second=" + second +
           "|useCase=3|load=5|show=1|ids=n.a,n.b,n.c,n.d|thumb=http://x/t.png|adId=com.ad|ad=http://x/a.png";
}

class MainAdTest : public PanelTest {
  protected:
    // Set in the constructor so that it is in the store before any screen is built.
    MainAdTest() { store()->setBoolForKey("isOnMain", true); }

    static mt::Settings* store() { return mt::Settings::getInstance(); }

    // A promotion list in the store, its request answered, and the pictures named ready.
    void listArrived(const std::string& list, bool adPicture, bool thumbPicture) {
        store()->setStringForKey("rulesMetaResponce", list);
        server.addRoute(Promotion::kPromotionListPath, 200, list);
        if (adPicture) {
            store()->setBoolForKey("downloadAdImageComplete", true);
            store()->setStringForKey("adImagePath", writePicture("adImage.png", 600, 400));
        }
        if (thumbPicture) {
            store()->setBoolForKey("downloadThumbImageComplete", true);
            store()->setStringForKey("newImagePath", writePicture("newImage.png", 300, 300));
        }
    }
    void openMenu() {
        runScreen(
            [this](mt::Menu* menu, mt::Layer* layer) { return panel = mainAd::createmainAd(menu, layer); },
            30);
        settleHttp();
    }
    bool privacyPanelUp() const { return panel->policyLink->convertToWorldSpace(mt::Vec2()).y < 640; }
    bool exitPanelUp() const { return centreOf(panel->exitPart.exitPanel).y < 640; }
    bool noShowAdSent() const {
        const Names names = game.sentNames();
        return std::find(names.begin(), names.end(), "showAd") == names.end();
    }

    mainAd* panel = nullptr;
};

// Without a promotion list the privacy panel comes up by itself; the back key closes it first.
// A plain exit part spends one press on it, a promotion exit part one more.
TEST_F(MainAdTest, BackKeyClosesThePrivacyPanelBeforeTheExitDialogOpens) {
    for (bool promotionExit : {false, true}) {
        SCOPED_TRACE(promotionExit ? "promotion exit part" : "plain exit part");
        if (promotionExit) exitPictureArrived();
        openMenu();
        game.advance(0.7);
        EXPECT_TRUE(privacyPanelUp());
        EXPECT_TRUE(store()->getBoolForKey("isAdShowing"));

        // With a promotion exit part the first press closes the privacy panel and the second finds
        // it closed but still opens nothing; only the third opens the dialog. With the plain part
        // the second press does.
        const int pressesOnPrivacy = promotionExit ? 2 : 1;
        for (int i = 0; i < pressesOnPrivacy; ++i) {
            pressBack();
            game.advance(0.6);
            EXPECT_FALSE(privacyPanelUp());
            EXPECT_FALSE(panel->exitPart.dialogOpen);
            EXPECT_FALSE(store()->getBoolForKey("isAdShowing"));
            EXPECT_TRUE(sceneMenu->isEnabled());
        }
        pressBack();  // row 4: the exit dialog opens
        EXPECT_TRUE(panel->exitPart.dialogOpen);
        EXPECT_FALSE(sceneMenu->isEnabled());
        game.advance(0.6);
        EXPECT_TRUE(exitPanelUp());
        pressBack();  // row 5: it closes
        EXPECT_FALSE(panel->exitPart.dialogOpen);
        game.advance(0.6);
        EXPECT_FALSE(exitPanelUp());
        EXPECT_TRUE(sceneMenu->isEnabled());
        // Unlike exitMenu, whose closing sends "showAd", the main menu's dialog must not bring a
        // banner up.
        EXPECT_TRUE(noShowAdSent());
    }
}

TEST_F(MainAdTest, WhileTheAdvertisementIsUpBackClosesItFirst) {
    listArrived(promotionList("off", "off"), true, false);
    openMenu();
    game.advance(0.7);
    // Shown is checked loosely, as the fade may not be quite complete, but closed must be exactly
    // 0.
    ASSERT_GT(panel->adPanel->getOpacity(), 250);
    pressBack();  // row 1
    game.advance(0.6);
    EXPECT_EQ(panel->adPanel->getOpacity(), 0);
    EXPECT_FALSE(panel->exitPart.dialogOpen);
    EXPECT_FALSE(store()->getBoolForKey("isAdShowing"));
    pressBack();
    EXPECT_TRUE(panel->exitPart.dialogOpen);
    game.advance(0.6);
    tapOn(panel->exitPart.noButton);
    game.advance(0.6);
    EXPECT_FALSE(exitPanelUp());
    EXPECT_TRUE(sceneMenu->isEnabled());
    EXPECT_TRUE(noShowAdSent());
    // Closing the advertisement with the back key must not count as a tap on it.
    EXPECT_TRUE(platform.urls.empty());
}

// A back press while the advertisement slides in or out waits for it: the panel never stays half
// faded over the menu, and its cross closes it once it is up.
TEST_F(MainAdTest, BackWhileTheAdvertisementSlidesLeavesNoHalfFadedPanel) {
    listArrived(promotionList("off", "off"), true, false);
    openMenu();
    game.advance(0.3);  // sliding in
    ASSERT_GT(panel->adPanel->getOpacity(), 0);
    ASSERT_LE(panel->adPanel->getOpacity(), 250);
    pressBack();
    game.advance(0.6);
    EXPECT_FALSE(panel->exitPart.dialogOpen);
    ASSERT_GT(panel->adPanel->getOpacity(), 250);
    tapOn(panel->adCloseButton);
    game.advance(0.2);  // sliding out
    pressBack();
    game.advance(0.6);
    EXPECT_EQ(panel->adPanel->getOpacity(), 0);
    EXPECT_FALSE(panel->exitPart.dialogOpen);
    EXPECT_FALSE(store()->getBoolForKey("isAdShowing"));
    EXPECT_TRUE(sceneMenu->isEnabled());
    pressBack();
    EXPECT_TRUE(panel->exitPart.dialogOpen);
}

// Back pressed three times within 0.2 s: open, close, open. The first close's return of the
// menu 0.5 s later finds the dialog open again and leaves the menu off under it; the dialog's
// own close then brings it back. Likewise a quick open after the privacy panel's close.
TEST_F(MainAdTest, AMenuComesBackOnlyWhenNoExitDialogIsOpen) {
    constexpr double kFrame = 1.0 / 30;
    listArrived(promotionList("on", "on"), false, false);
    openMenu();
    game.advance(1.1);
    ASSERT_FALSE(panel->policyShowing);
    for (int press = 0; press < 3; ++press) {
        pressBack();
        game.advance(2 * kFrame);
    }
    EXPECT_TRUE(panel->exitPart.dialogOpen);
    game.advance(1.0);
    EXPECT_TRUE(exitPanelUp());
    EXPECT_FALSE(sceneMenu->isEnabled()) << "the dialog is open";
    pressBack();
    EXPECT_FALSE(panel->exitPart.dialogOpen);
    game.advance(0.6);
    EXPECT_TRUE(sceneMenu->isEnabled());

    // The privacy panel closed by its button, the exit dialog opened before the menu comes back.
    tapOn(panel->privacyButton);
    game.advance(0.6);
    ASSERT_TRUE(panel->policyShowing);
    tapOn(panel->policyOkButton);
    game.advance(2 * kFrame);
    pressBack();
    EXPECT_TRUE(panel->exitPart.dialogOpen);
    game.advance(1.0);
    EXPECT_FALSE(sceneMenu->isEnabled());
}

// Field 1 off, field 2 on, with the advertisement picture: the privacy panel comes up instead of
// the advertisement. With a picture ready the back key goes to the exit row at once, whose first
// press only closes the privacy panel; the menu and touch come back 0.5 s later, as after the
// panel's own close button, so play works and the next press opens the exit dialog.
TEST_F(MainAdTest, ABackPressWhileThePrivacyPanelIsUpClosesItAndGivesTheMenuBack) {
    listArrived(promotionList("off", "on"), true, false);
    openMenu();
    EXPECT_TRUE(panel->policyShowing);
    game.advance(0.7);
    EXPECT_TRUE(privacyPanelUp());
    EXPECT_EQ(panel->adPanel->getOpacity(), 0);
    EXPECT_FALSE(panel->privacyButton->isVisible());

    pressBack();
    EXPECT_FALSE(store()->getBoolForKey("touchState", true));
    game.advance(0.6);
    EXPECT_FALSE(privacyPanelUp());
    EXPECT_FALSE(panel->exitPart.dialogOpen);
    EXPECT_FALSE(exitPanelUp());
    EXPECT_FALSE(panel->privacyButton->isVisible());
    EXPECT_TRUE(sceneMenu->isEnabled());
    EXPECT_TRUE(store()->getBoolForKey("touchState", false));
    EXPECT_FALSE(store()->getBoolForKey("isAdShowing"));
    pressBack();
    EXPECT_TRUE(panel->exitPart.dialogOpen);
    game.advance(0.6);
    EXPECT_TRUE(exitPanelUp());
    pressBack();
    game.advance(0.6);
    EXPECT_FALSE(exitPanelUp());
    EXPECT_TRUE(sceneMenu->isEnabled());
}

// Once the privacy panel has gone (by its button or the back key) its close and OK buttons
// answer no tap where their boxes lie: no setting is written and the panel is not played out
// again.
TEST_F(MainAdTest, AClosedPrivacyPanelAnswersNoTap) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "closed by the back key" : "closed by its cross");
        listArrived(promotionList("off", "on"), true, false);
        openMenu();
        game.advance(0.7);
        ASSERT_TRUE(privacyPanelUp());
        const mt::Rect cross = panel->policyCloseButton->getBoundingBox();
        const mt::Rect ok = panel->policyOkButton->getBoundingBox();
        if (byKey)
            pressBack();
        else
            game.tap(cross.getMidX(), cross.getMidY());
        game.advance(0.6);
        ASSERT_FALSE(privacyPanelUp());
        ASSERT_TRUE(sceneMenu->isEnabled());

        const double t = game.now();
        for (const mt::Rect& box : {cross, ok}) game.tap(box.getMidX(), box.getMidY());
        game.advance(0.6);
        EXPECT_TRUE(game.events("setting").empty() || game.events("setting").back().t < t)
            << "no touch flag or advertisement flag written";
        EXPECT_TRUE(sceneMenu->isEnabled());
        EXPECT_FALSE(privacyPanelUp());
    }
}

TEST_F(MainAdTest, ThePrivacyButtonOpensThePanelAndItsLinkThePolicyPage) {
    Promotion::setPrivacyPolicyAddress("https://example.org/privacy");
    listArrived(promotionList("on", "off"), false, false);
    openMenu();
    ASSERT_TRUE(panel->privacyButton->isVisible());
    EXPECT_FALSE(privacyPanelUp());
    tapOn(panel->privacyButton);
    game.advance(0.6);
    EXPECT_TRUE(privacyPanelUp());
    EXPECT_FALSE(panel->privacyButton->isVisible());
    tapOn(panel->policyLink);
    // The page opens with the tap itself; the panel then needs the 0.6 seconds below to slide
    // away.
    EXPECT_EQ(platform.urls, Names{"https://example.org/privacy"});
    EXPECT_TRUE(game.logged("me clicked"));
    game.advance(0.6);
    EXPECT_FALSE(privacyPanelUp());
    EXPECT_TRUE(panel->privacyButton->isVisible());
}

}  // namespace
