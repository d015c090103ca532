// The dialog and the panel inside the real screens: the main menu and the first mini-game.
#include <gtest/gtest.h>

#include "engine/director/director.h"
#include "engine/scene/menu.h"
#include "engine/storage/settings.h"
#include "panel_fixture.h"
#include "promo/exit_menu.h"
#include "promo/main_ad.h"
#include "promo/promotion.h"

namespace {

using Names = std::vector<std::string>;

class GameFlowTest : public PanelTest {
  protected:
    GameFlowTest() {
        Promotion::setServerAddress("");  // no promotion server: the plain panels
        game.launch();
        game.advance(8);
    }
    template <class T>
    T* childOfScreen() const {
        for (mt::Node* child : game.layer()->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }
};

TEST_F(GameFlowTest, MainMenuPanelThenYesEndsWithStatusZero) {
    ASSERT_EQ(game.screen(), "MainMenu");
    mainAd* panel = childOfScreen<mainAd>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->policyShowing);
    pressBack();  // closes the privacy panel
    game.advance(0.6);
    pressBack();  // opens the exit dialog
    game.advance(0.6);
    ASSERT_TRUE(panel->exitPart.dialogOpen);
    tapOn(panel->exitPart.yesButton);
    EXPECT_TRUE(mt::Director::getInstance()->isEnded());
    EXPECT_EQ(platform.exitStatus, 0);
}

TEST_F(GameFlowTest, ClosingDuringTheLoadingPanelKeepsTheSceneButtonsOff) {
    ASSERT_EQ(game.screen(), "MainMenu");
    game.tap(453, 272.5f);  // play
    game.advance(1);
    ASSERT_EQ(game.screen(), "GamePlayScenePostComes");
    exitMenu* dialog = childOfScreen<exitMenu>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(mt::Settings::getInstance()->getBoolForKey("isOnLoading"));

    pressBack();
    game.advance(0.6);
    const double t = game.now();
    pressBack();
    EXPECT_EQ(game.sentNames(t).back(), "hideAd");
    EXPECT_FALSE(dialog->sceneMenu->isEnabled());
    EXPECT_FLOAT_EQ(dialog->sceneLayer->getScaleY(), 1.f);
    // The loading panel enables the buttons when it goes.
    game.advance(7);
    EXPECT_FALSE(mt::Settings::getInstance()->getBoolForKey("isOnLoading"));
    EXPECT_TRUE(dialog->sceneMenu->isEnabled());
}

}  // namespace
