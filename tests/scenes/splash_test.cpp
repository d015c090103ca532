// The splash on its own: the logo's timeline and jingle, and the cut-off of promotion requests
// that have not been answered 5 s after it was built.
#include "scenes/splash.h"

#include <gtest/gtest.h>

#include "engine/particles/particle_system_quad.h"
#include "engine/storage/settings.h"
#include "engine/timeline/timeline.h"
#include "promo/promotion.h"
#include "support/game_harness.h"
#include "support/http_server.h"

namespace {

constexpr double kFrame = 1.0 / 30;

// Both routes accept a request and stay silent, so the splash can leave only through its own
// timeout. The clock runs past the jingle at 1 s, the cut-off at 5 s and the change one second
// later.
TEST(SplashScreen, UnansweredPromotionRequestsAreCutOffAtTheTimeout) {
    // Declared before the harness and so destroyed after it: the server outlives the scene that
    // talks to it.
    mt::test::HttpServer server;
    server.addSilentRoute(Promotion::kPromotionListPath);
    server.addSilentRoute(Promotion::kExitListPath);
    GameHarness game;
    mt::Settings::getInstance()->setBoolForKey("effectState", true);
    // Set before the splash is built, so its requests go to the silent server.
    Promotion::setServerAddress(server.url(""));
    game.runScene(Splash::createScene());
    Splash* splash = game.layerAs<Splash>();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->podiumParticles->isActive());
    game.advance(kFrame);
    EXPECT_TRUE(splash->logoTimeline->isPlaying()) << "the entry hook starts \"timeLineSN\"";

    game.advance(1.0);
    ASSERT_EQ(game.events("effect").size(), 1u);
    EXPECT_EQ(GameHarness::field(game.events("effect")[0], "file"), "allPubSounds/orchard-wix.mp3");
    EXPECT_NEAR(game.events("effect")[0].t, 1.0, kFrame);
    EXPECT_TRUE(splash->podiumParticles->isActive());
    EXPECT_TRUE(splash->candyParticles->isActive());

    // Brings the clock to 5 s plus one frame, just past the cut-off.
    game.advance(4.0);
    EXPECT_EQ(game.events("http").size(), 2u);
    EXPECT_TRUE(splash->leaving);
    EXPECT_TRUE(game.logged("load next scene crash"));
    // Called by hand while leaving is already set, so it must return without a second log line.
    splash->loadNextScene();
    size_t lines = 0;
    for (const auto& e : game.logLines()) lines += GameHarness::field(e, "text") == "load next scene crash";
    EXPECT_EQ(lines, 1u) << "a second change is refused";

    game.advance(1.0);
    EXPECT_EQ(game.screen(), "MainMenu");
    EXPECT_TRUE(game.events("http_done").empty()) << "cut-off requests never complete";
    mt::Settings* settings = mt::Settings::getInstance();
    EXPECT_EQ(settings->getStringForKey("rulesMetaResponce", ""), "NULL");
    // The fallback is the opposite of the expected value, so a missing key would fail too.
    EXPECT_FALSE(settings->getBoolForKey("downloadAdImageComplete", true));
}

}  // namespace
