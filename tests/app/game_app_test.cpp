// The application object's hooks.
#include "app/game_app.h"

#include <gtest/gtest.h>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "support/game_harness.h"

namespace {

TEST(GameApp, AsksForTheContextAttributes) {
    GameApp app;
    // Every attribute starts at a wrong value, so the check cannot pass on settings left by an
    // earlier test.
    mt::GLView::setGLContextAttrs(mt::GLContextAttrs{1, 1, 1, 1, 1, 1, 0});
    app.initGLContextAttrs();
    const mt::GLContextAttrs attrs = mt::GLView::getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits,
                                attrs.depthBits, attrs.stencilBits}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

TEST(GameApp, BackgroundStopsTheFrameLoopAndPausesNoSound) {
    GameHarness game;
    game.launch();
    game.advance(0.2);
    GameApp& app = *static_cast<GameApp*>(mt::Application::getInstance());
    const double before = game.now();
    // Drops what the launch recorded, so the later check on settings covers the background time
    // alone.
    game.clearEvents();
    app.applicationDidEnterBackground();
    game.advance(5.0);
    EXPECT_DOUBLE_EQ(game.now(), before) << "no game time passes in the background";
    EXPECT_EQ(game.screen(), "Policy");
    EXPECT_TRUE(game.events("setting").empty());
    app.applicationWillEnterForeground();
    // 0.2 s before the background and 0.3 s after it make 0.5 s, past the policy's 0.4 s; neither
    // part would be enough by itself.
    game.advance(0.3);
    EXPECT_EQ(game.screen(), "Splash") << "the policy's 0.4 s resume where they stopped";
}

TEST(GameApp, CreatesTheViewWhenThereIsNone) {
    GameHarness game;
    // Takes away any view already set, so the one found after the launch was made by the launch.
    mt::Director::getInstance()->setOpenGLView(nullptr);
    game.launch();
    ASSERT_NE(mt::Director::getInstance()->getOpenGLView(), nullptr);
    EXPECT_EQ(mt::Director::getInstance()->getOpenGLView()->getViewName(), "thisGame");
}

}  // namespace
