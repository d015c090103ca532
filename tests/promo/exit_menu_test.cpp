/*
 * Drives the exit dialog through key presses and taps in a simulated game and checks what it
 * shows, sends, stores and opens. A test prepares settings, the exit picture and the server
 * address, and only then opens the screen, because the dialog picks its panel and layer scale
 * while it is built. After that, back presses toggle the dialog, and the game clock is advanced by
 * hand so that slides and delayed steps finish before the next check. State lives in the
 * process-wide settings and director as well as in the dialog, so the cases that loop set up their
 * inputs again before reopening the screen.
 */
#include "promo/exit_menu.h"

#include <cstdlib>

#include "engine/core/ref.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "panel_fixture.h"
#include "promo/promotion.h"

namespace {

using Names = std::vector<std::string>;

class ExitMenuTest : public PanelTest {
  protected:
    void openScreen() {
        runScreen([this](mt::Menu* menu,
                         mt::Layer* layer) { return dialog = exitMenu::createExitMenu(menu, layer); },
                  100);
    }
    // A closed panel is parked with its centre at y 640 or higher, so a centre below that counts
    // as shown.
    bool panelOnScreen() const { return centreOf(dialog->exitPart.exitPanel).y < 640; }
    // The default is true, so a false result proves that the dialog wrote the flag.
    bool touchFlag() const { return mt::Settings::getInstance()->getBoolForKey("touchState", true); }

    // Set again by openScreen, and not owning: once the scene is replaced the dialog is destroyed
    // and this pointer dangles.
    exitMenu* dialog = nullptr;
};

struct BackCase {
    const char* name;
    bool bannerKnown;   // "scaleY" with a 64-pixel banner
    bool loadingPanel;  // "isOnLoading"
    // Messages expected from the closing press itself, in order, before any time passes.
    Names closeMessages;
    // Vertical scale of the layer while the dialog is closed: a 64-pixel banner on a height of 640
    // leaves 1 - 64 / 640 = 0.9.
    float closedScale;
    bool menuAfterClose;
};

TEST_F(ExitMenuTest, BackTwiceOpensAndClosesWithBannerSqueezeAndMenu) {
    const BackCase cases[] = {
        {"no banner yet", false, false, {"showAd"}, 1.f, true},
        {"banner known", true, false, {"showAd", "showAd"}, 0.9f, true},
        // The loading panel is still up: banner hidden, scene unsqueezed, its buttons stay off.
        {"loading panel up", true, true, {"showAd", "showAd", "hideAd"}, 1.f, false},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings must be written before the screen opens, since the scale is already checked
        // before the first key press.
        mt::Settings* s = mt::Settings::getInstance();
        s->setBoolForKey("scaleY", c.bannerKnown);
        s->setIntegerForKey("adData", 64);
        s->setBoolForKey("isOnLoading", c.loadingPanel);
        openScreen();
        // Plays the loading panel's part. Without it the last case could not show that closing
        // leaves a disabled menu disabled.
        if (c.loadingPanel) sceneMenu->setEnabled(false);
        EXPECT_FLOAT_EQ(sceneLayer->getScaleY(), c.closedScale);
        EXPECT_FALSE(panelOnScreen());

        // Taken just before the press, so that messages sent while the screen opened are not
        // counted.
        double t = game.now();
        pressBack();
        EXPECT_EQ(sentSince(t), Names{"hideAd"});
        EXPECT_FALSE(sceneMenu->isEnabled());
        EXPECT_FLOAT_EQ(sceneLayer->getScaleY(), 1.f);
        EXPECT_FALSE(touchFlag());
        game.advance(0.6);
        EXPECT_TRUE(panelOnScreen());
        EXPECT_FALSE(sceneMenu->isEnabled());

        t = game.now();
        pressBack();
        EXPECT_EQ(sentSince(t), c.closeMessages);
        EXPECT_EQ(sceneMenu->isEnabled(), c.menuAfterClose);
        EXPECT_FLOAT_EQ(sceneLayer->getScaleY(), c.closedScale);
        // Messages, menu and scale change with the press itself, but touch stays off until the
        // panel has slid out, which the 0.6 s below covers.
        EXPECT_FALSE(touchFlag());
        game.advance(0.6);
        EXPECT_TRUE(touchFlag());
        EXPECT_FALSE(panelOnScreen());
    }
}

TEST_F(ExitMenuTest, OnlyBackEscapeAndBackspaceOpenThePanel) {
    openScreen();
    const std::pair<mt::KeyCode, bool> keys[] = {
        {mt::KeyCode::KEY_OTHER, false}, {mt::KeyCode::KEY_NONE, false},     {mt::KeyCode::KEY_BACK, true},
        {mt::KeyCode::KEY_ESCAPE, true}, {mt::KeyCode::KEY_BACKSPACE, true},
    };
    for (const auto& [code, acts] : keys) {
        SCOPED_TRACE(static_cast<int>(code));
        game.key(code);
        // The flag flips within the key press, so no time needs to pass before reading it.
        EXPECT_EQ(dialog->exitPart.dialogOpen, acts);
        if (acts) game.key(code);  // closes again
        EXPECT_FALSE(dialog->exitPart.dialogOpen);
    }
}

TEST_F(ExitMenuTest, TilesShowTheRowDrawnAtEachOpeningAndOpenItsIds) {
    exitPictureArrived();
    openScreen();
    // Rate-us and the tiles exist only after the exit list has been answered, so the requests must
    // finish before the pointers are checked.
    settleHttp();
    ASSERT_NE(dialog->exitPart.rateButton, nullptr);
    ASSERT_NE(dialog->exitPart.exitAdTile0, nullptr);

    // A seed whose first four draws show both rows.
    long seed = 1;
    std::vector<int> rows;
    // Predicts the dialog's draws with the same generator and the same modulo. A seed giving 0, 0,
    // 0, 0 is skipped, as it would leave the second row untested.
    for (;; ++seed) {
        srand48(seed);
        rows.clear();
        for (int i = 0; i < 4; ++i) rows.push_back(static_cast<int>(lrand48() % 2));
        if (std::count(rows.begin(), rows.end(), 0) > 0 && std::count(rows.begin(), rows.end(), 1) > 0) break;
    }
    // Rewinds the generator so the dialog repeats the predicted draws. This holds only while an
    // opening takes exactly one number and nothing else draws in between.
    srand48(seed);
    const char* ids[] = {"com.tile.one", "com.tile.two", "com.tile.three", "com.tile.four"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        pressBack();
        game.advance(0.6);
        const float top = static_cast<float>(rows[i]) * 200;
        EXPECT_EQ(dialog->exitPart.exitAdTile0->getTextureRect(), mt::Rect(0, top, 200, 200));
        EXPECT_EQ(dialog->exitPart.exitAdTile1->getTextureRect(), mt::Rect(200, top, 200, 200));
        const size_t column = i % 2;
        tapOn(column == 0 ? dialog->exitPart.exitAdTile0 : dialog->exitPart.exitAdTile1);
        game.advance(0.6);
        ASSERT_EQ(platform.urls.size(), i + 1);
        // Ids run row by row, two to a row: row 1, column 0 gives index 1 * 2 + 0 = 2,
        // "com.tile.three".
        EXPECT_EQ(platform.urls.back(), std::string("market://details?id=") + ids[rows[i] * 2 + column]);
        EXPECT_FALSE(panelOnScreen());
        EXPECT_TRUE(sceneMenu->isEnabled());
        EXPECT_TRUE(touchFlag());
    }
}

TEST_F(ExitMenuTest, RateUsOpensOwnPageAndIdsThatAreNoPackageNamesOpenNothing) {
    // Characters that would alter a store link or cannot occur in a package name: a scheme and
    // query, an extra parameter, a space, and path steps.
    const char* ids[] = {"market://x?id=y", "com.b&referrer=z", "c c", "d/../e"};
    exitPictureArrived(std::string("<ids>") + ids[0] + "," + ids[1] + "," + ids[2] + "," + ids[3] +
                       "</ids><img>http://x/e.png</img>");
    openScreen();
    settleHttp();
    pressBack();
    game.advance(0.6);
    tapOn(dialog->exitPart.rateButton);
    EXPECT_EQ(platform.urls, Names{"market://details?id=com.orchardwix.Meadowtale"});
    game.advance(0.6);
    // Makes the run repeatable. Which rows come up does not matter, because the expected id is
    // worked out from tileRow.
    srand48(3);
    for (int column = 0; column < 2; ++column) {
        pressBack();
        game.advance(0.6);
        // Read after the opening, which draws the row anew, and before the tap.
        const int row = dialog->exitPart.tileRow;
        tapOn(column == 0 ? dialog->exitPart.exitAdTile0 : dialog->exitPart.exitAdTile1);
        game.advance(0.6);
        EXPECT_FALSE(panelOnScreen());
        EXPECT_TRUE(
            game.logged(std::string("not a store id, nothing opened: \"") + ids[row * 2 + column] + "\""));
    }
    // The single address is still the one from rate-us, so neither tile added another.
    EXPECT_EQ(platform.urls.size(), 1u);
}

TEST_F(ExitMenuTest, YesEndsTheDirectorThenTheProcessWithTheSettingsOnDisk) {
    openScreen();
    pressBack();
    game.advance(0.6);
    tapOn(dialog->exitPart.yesButton);
    EXPECT_TRUE(mt::Director::getInstance()->isEnded());
    EXPECT_EQ(platform.exitStatus, 0);
    // Ending the process loses unsaved settings, so they must have been written out by the time
    // the exit is requested.
    EXPECT_FALSE(mt::Settings::getInstance()->isDirty());
}

// A layer squeezed so flat that the closed panel's "yes" comes into view (no reported banner
// squeezes that far: a height above a quarter of the screen is not used): a closed dialog
// answers no tap on it, whatever the squeeze; once opened, it does.
TEST_F(ExitMenuTest, AClosedDialogsButtonsAnswerNoTapEvenWhenASqueezeBringsThemIntoView) {
    openScreen();
    // With the anchor in the lower left corner the squeeze pulls content down towards the bottom
    // edge, into view.
    sceneLayer->setAnchorPoint(mt::Vec2(0.f, 0.f));
    sceneLayer->setScaleY(0.03f);
    // Guards the premise: were the button still out of view, the taps below would miss and prove
    // nothing.
    ASSERT_LT(centreOf(dialog->exitPart.yesButton).y, 640.f) << "the closed panel's yes is in view";
    const double t = game.now();
    tapOn(dialog->exitPart.yesButton);
    tapOn(dialog->exitPart.noButton);
    EXPECT_FALSE(mt::Director::getInstance()->isEnded());
    EXPECT_FALSE(platform.exitStatus);
    EXPECT_TRUE(sentSince(t).empty()) << "no close steps either";

    pressBack();
    game.advance(0.6);
    tapOn(dialog->exitPart.yesButton);
    EXPECT_EQ(platform.exitStatus, 0);
}

// A failed exit-list request gives the plain panel; so does a picture without its path, whose
// landscape panel stays closed with nothing of it left to tap.
TEST_F(ExitMenuTest, AFailedExitListRequestOrNoPicturePathGivesThePlainPanel) {
    // The server is destroyed when the lambda returns, so its port was real but nobody listens
    // there any more and the connection is refused.
    const std::string refused = [] {
        mt::test::HttpServer gone;
        return "http://127.0.0.1:" + std::to_string(gone.port());
    }();
    const std::pair<const char*, std::string> cases[] = {
        {"404", server.url("/nowhere")}, {"refused", refused}, {"no picture path", server.url("")}};
    for (const auto& [name, address] : cases) {
        SCOPED_TRACE(name);
        exitPictureArrived();
        // Must follow exitPictureArrived, which prepares the picture; only the path is then
        // replaced, by the text "NULL".
        if (address == server.url("")) mt::Settings::getInstance()->setStringForKey("exitImagePath", "NULL");
        Promotion::setServerAddress(address);
        openScreen();
        settleHttp();
        // A dialog still busy ignores the back key, so the steps below would fail for the wrong
        // reason.
        ASSERT_FALSE(dialog->exitPart.dialogBusy);
        EXPECT_EQ(dialog->exitPart.rateButton, nullptr);
        EXPECT_EQ(dialog->exitPart.exitAdTile0, nullptr);
        EXPECT_EQ(dialog->exitPart.exitAdTile1, nullptr);
        ASSERT_NE(dialog->exitPart.yesButton, nullptr);
        pressBack();
        EXPECT_TRUE(dialog->exitPart.dialogOpen);
        game.advance(0.6);
        EXPECT_TRUE(panelOnScreen());
        // Taps on the plain panel where rate-us and the tiles lie in the (closed) promotion
        // panel's own space open nothing.
        if (name == std::string("no picture path")) {
            const mt::Node* landPanel = dialog->getChildren().front()->getChildByName("text");
            ASSERT_NE(landPanel, dialog->exitPart.exitPanel);
            for (const char* button : {"rateus", "exitAd_0", "exitAd_1"}) {
                const mt::Rect box = landPanel->getChildByName(button)->getBoundingBox();
                // The box is measured in the closed landscape panel's space but converted through
                // the visible plain panel, so the tap lands on screen where the button would have
                // been.
                const mt::Vec2 at = dialog->exitPart.exitPanel->convertToWorldSpace(
                    mt::Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
                game.tap(at.x, at.y);
            }
        }
        EXPECT_TRUE(platform.urls.empty());
        EXPECT_FALSE(platform.exitStatus);
        pressBack();
        game.advance(0.6);
    }
}

TEST_F(ExitMenuTest, NothingActsWhileThePanelIsBuilding) {
    exitPictureArrived();
    // The list request gets no answer here, which keeps the dialog in its building state for the
    // whole test.
    Promotion::setServerAddress(server.url("/silent"));
    server.addSilentRoute(std::string("/silent") + Promotion::kExitListPath);
    openScreen();
    const double t = game.now();
    pressBack();
    game.tap(480, 320);
    game.advance(0.6);
    EXPECT_TRUE(dialog->exitPart.dialogBusy);
    EXPECT_TRUE(sentSince(t).empty());
    // The ignored press must not disable the scene's menu either, or the player would be stuck
    // without a dialog to close.
    EXPECT_TRUE(sceneMenu->isEnabled());
}

TEST_F(ExitMenuTest, NeitherTheAnswerNorTheKeyListenerOutlivesTheDialog) {
    mt::EventDispatcher* dispatcher = mt::Director::getInstance()->getEventDispatcher();
    // Baseline taken before any screen exists; the count must return to it after both rounds.
    const size_t before = dispatcher->getListenerCount();
    // The plain panel registers its key listener at once; the promotion panel's answer is late.
    for (bool promotionPanel : {false, true}) {
        SCOPED_TRACE(promotionPanel ? "answer after the dialog has gone" : "key listener");
        if (promotionPanel) exitPictureArrived();
        openScreen();
        // Watches the dialog without keeping it alive. From the replacement on, only this pointer
        // may be checked, not dialog.
        mt::WeakPtr<exitMenu> gone(dialog);
        // The scene goes without its listeners being removed first.
        mt::Director::getInstance()->replaceScene(mt::Scene::create());
        // The old screen goes at the end of the frame; end it before any answer is handed over.
        mt::AutoreleasePool::current().clear();
        ASSERT_FALSE(gone);
        game.advance(1.0 / 30);
        // Lets the late answer arrive with its dialog already destroyed; the frame after it gives
        // any leftover callback the chance to run.
        settleHttp();
        game.advance(1.0 / 30);
        const double t = game.now();
        pressBack();
        EXPECT_TRUE(sentSince(t).empty());
        EXPECT_EQ(dispatcher->getListenerCount(), before);
    }
}

}  // namespace
