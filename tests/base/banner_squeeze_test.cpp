// Squeezing a scene below the reported banner, and asking for the banner while none is known.
#include <gtest/gtest.h>

#include "base/load_banner.h"
#include "bridge/ndk_helper.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

class Squeezed : public loadBanner {};

// Puts a bare banner layer in a running scene, in a window 1280 wide and by default 720 high.
// Tests set the banner's height through the settings, as `setSceneScale` reads it from there.
class BannerSqueeze : public ::testing::Test {
  protected:
    explicit BannerSqueeze(float windowHeight = 720.f) : game(window(windowHeight)) {
        mt::Scene* scene = mt::Scene::create();
        layer = new Squeezed();
        layer->init();
        layer->autorelease();
        scene->addChild(layer);
        game.runScene(scene);
    }
    // Static because the constructor calls it to initialise `game`, before the fixture's members
    // exist.
    static GameHarness::Options window(float height) {
        GameHarness::Options o;
        o.windowWidth = 1280;
        o.windowHeight = height;
        return o;
    }
    // Both keys together stand for a known banner; the height is in window pixels, not scene
    // units.
    void reportBanner(int height) {
        mt::Settings::getInstance()->setBoolForKey("scaleY", true);
        mt::Settings::getInstance()->setIntegerForKey("adData", height);
    }

    GameHarness game;
    Squeezed* layer = nullptr;
};

TEST_F(BannerSqueeze, KeepsTheBottomEdgeAndEndsBelowTheBanner) {
    reportBanner(64);
    layer->setSceneScale(layer);
    EXPECT_EQ(game.sentNames(), std::vector<std::string>{"showAd"});
    // 656 of 720 pixels remain, a scale of about 0.9111. In scene units the top falls from 640 to
    // about 583.1, which is 656 pixels again.
    EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f - 64.f / 720.f);
    EXPECT_FLOAT_EQ(layer->getScaleX(), 1.f);
    EXPECT_EQ(layer->getAnchorPoint(), mt::Vec2(0.f, 0.f));
    const mt::Rect box = layer->getBoundingBox();
    EXPECT_FLOAT_EQ(box.getMinY(), 0.f);
    // The layer's top, in window pixels, is exactly where the 64-pixel banner ends.
    EXPECT_NEAR(box.getMaxY() * 720.f / 640.f, 720.f - 64.f, 1e-3);
    EXPECT_TRUE(game.logged("ad size form java 64.000000"));
    EXPECT_TRUE(game.logged("device scene height 720"));
    EXPECT_TRUE(game.logged("scale of scene 0.911111"));
}

// With no banner reported, the first call sends nothing, registers nothing and leaves the scale
// alone. Once banners are allowed, the same call requests one and registers a selector for the
// reply.
TEST_F(BannerSqueeze, WithoutAReportedHeightNothingHappensUnlessBannersAreAllowed) {
    layer->setSceneScale(layer);
    EXPECT_TRUE(game.sentNames().empty());
    EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f);
    EXPECT_TRUE(NDKHelper::selectors().empty());

    mt::Settings::getInstance()->setBoolForKey("bannerAllowed", true);
    layer->setSceneScale(layer);
    EXPECT_EQ(game.sentNames(), std::vector<std::string>{"loadAdMobBanner"});
    // The backslashes belong to the text searched for: the recorded field holds the message with
    // its quotes escaped.
    EXPECT_NE(game.bridgeOut()[0].fields.find(R"(\"calling_method_params\":{\"bundleid\":\"loadADMob\"})"),
              std::string::npos);
    ASSERT_EQ(NDKHelper::selectors().size(), 1u);
    EXPECT_EQ(NDKHelper::selectors()[0].group, "bannerSel");
    EXPECT_EQ(NDKHelper::selectors()[0].name, "returnFromBanner");
    EXPECT_EQ(NDKHelper::selectors()[0].target.get(), layer);
    EXPECT_EQ(layer->bannerTarget, layer);

    // Asking again replaces the entry rather than adding one.
    layer->setSceneScale(layer);
    EXPECT_EQ(NDKHelper::selectors().size(), 1u);
}

// The first call has no height and requests a banner. With 72 reported, the second sends only
// `showAd` and squeezes to 1 - 72/720 = 0.9.
TEST_F(BannerSqueeze, LoadBannerAdAsksOnlyWhileNoHeightIsKnown) {
    layer->loadBannerAd(layer);
    EXPECT_EQ(game.sentNames(), std::vector<std::string>{"loadAdMobBanner"});
    reportBanner(72);
    layer->loadBannerAd(layer);
    EXPECT_EQ(game.sentNames(), (std::vector<std::string>{"loadAdMobBanner", "showAd"}));
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.9f);
}

TEST_F(BannerSqueeze, ABannerThatDoesNotFitLeavesTheSceneUnsqueezed) {
    // 180 of 720 is exactly a quarter and still squeezes, to 0.75; 181 in the loop below is the
    // first whole height refused.
    reportBanner(180);  // a quarter of the screen: the most a banner may take
    layer->setSceneScale(layer);
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.75f);
    // Back to full size first, because a refused banner leaves the scale as it is and the loop
    // expects to find 1.
    layer->setScaleY(1.f);
    // Covers just over the limit, the full window height, more than the window, and a negative
    // height.
    for (int height : {181, 720, 900, -10}) {
        reportBanner(height);
        layer->setSceneScale(layer);
        EXPECT_FLOAT_EQ(layer->getScaleY(), 1.f) << height;
    }
    EXPECT_TRUE(game.logged("banner height 720 does not fit a scene of 720, scene not squeezed"));
}

}  // namespace
