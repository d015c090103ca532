// The frame every mini-game scene builds around its own pictures, its two shared particle
// systems, and the steps by which a scene is left.
#include "scenes/scene_frame.h"

#include <gtest/gtest.h>

#include "base/load_ad.h"
#include "base/screen_factory.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "promo/exit_menu.h"
#include "support/game_harness.h"

namespace {

// One step at thirty frames a second. It is added to a wait so that the frame in which something
// finishes has also run, and it is the tolerance for a measured time.
constexpr double kFrame = 1.0 / 30;

class FrameScene : public loadAd, public SceneFrame {
  public:
    bool init() override {
        if (!loadAd::init()) return false;
        // The frame calls back with the pressed item as sender, so one handler can tell its
        // buttons apart.
        buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
        return true;
    }
    void eventHandler(mt::Ref* sender) {
        ++presses;
        answerButton(this);
        // Leaves for a fresh scene of the same class, so the test needs no second scene. A press
        // of any other item is counted but goes nowhere.
        if (sender == nextItem) leaveThrough(nextItem, &FrameScene::createScene);
    }
    static mt::Scene* createScene() { return createScreenScene<FrameScene>("FrameScene"); }
    int presses = 0;
};

class CommonFrame : public ::testing::Test {
  protected:
    // Called by each test rather than from SetUp, so that a test can write its settings before the
    // scene is built.
    void start() {
        game.runScene(FrameScene::createScene());
        scene = game.layerAs<FrameScene>();
        ASSERT_NE(scene, nullptr);
    }
    GameHarness game;
    FrameScene* scene = nullptr;
};

TEST_F(CommonFrame, BuildsTheSharedNodesInOrderOnASqueezedScene) {
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    // By the rule 1 - adData / 640, a banner of 64 would squeeze the scene to 0.9.
    mt::Settings::getInstance()->setIntegerForKey("adData", 64);
    start();
    // Squeezed first, then unsqueezed by the loading panel that asks for the interstitial.
    const std::vector<std::string> sent = game.sentNames();
    ASSERT_GE(sent.size(), 3u);
    // Compares the first three messages alone, so later ones may follow; the size check above
    // keeps begin() + 3 within the list.
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string>{"showAd", "hideAd", "requestAdMobInterstitial"}));
    EXPECT_FLOAT_EQ(scene->getScaleY(), 1.f) << "not squeezed while the panel is up";
    // Scaling about the bottom left corner keeps y = 0 in place and brings the top down, which
    // leaves the free strip above the scene.
    EXPECT_EQ(scene->getAnchorPoint(), mt::Vec2(0.f, 0.f));

    struct Placed {
        mt::Node* node;
        const char* picture;
        mt::Vec2 at;
        int z;
    };
    const Placed placed[] = {
        {scene->backItem, "back_btn.png", {80.f, 490.f}, 0},
        {scene->nextItem, "next_btn.png", {870.f, 490.f}, 0},
        {scene->buttonMenu, "", {0.f, 0.f}, 5},
        {scene->bannerCover, "black.png", {0.f, 960.f}, 20},
    };
    for (const Placed& p : placed) {
        ASSERT_NE(p.node, nullptr) << p.picture;
        EXPECT_EQ(p.node->getPictureName(), p.picture);
        EXPECT_EQ(p.node->getPosition(), p.at) << p.picture;
        EXPECT_EQ(p.node->getLocalZOrder(), p.z) << p.picture;
    }
    // Both items are children of the menu, which stands at the origin, so their positions above
    // are also positions in the layer.
    EXPECT_EQ(scene->backItem->getParent(), scene->buttonMenu);
    EXPECT_EQ(scene->nextItem->getParent(), scene->buttonMenu);
    EXPECT_EQ(scene->bannerCover->getAnchorPoint(), mt::Vec2(0.f, 0.f));
    EXPECT_FLOAT_EQ(scene->bannerCover->getScaleX(), 9.8f);
    EXPECT_FLOAT_EQ(scene->bannerCover->getScaleY(), 10.f);
    EXPECT_FALSE(scene->buttonMenu->isEnabled()) << "off until the loading panel goes";

    // Children of the layer in the order they were added, with their z-orders.
    std::vector<std::pair<mt::Node*, int>> children;
    for (mt::Node* child : scene->getChildren()) children.emplace_back(child, child->getLocalZOrder());
    ASSERT_EQ(children.size(), 6u);
    // The z-orders run 5, 91, 20, 100, 10, 10, so this holds for the order of adding and would
    // fail on a list sorted by z.
    EXPECT_EQ(children[0], std::make_pair<mt::Node*>(scene->buttonMenu, 5));
    EXPECT_EQ(children[1], std::make_pair<mt::Node*>(scene->loadingBackground, 91));
    EXPECT_EQ(children[2], std::make_pair<mt::Node*>(scene->bannerCover, 20));
    // Recognised by its type, since there is no pointer to compare it with; its z-order is checked
    // apart.
    EXPECT_NE(dynamic_cast<exitMenu*>(children[3].first), nullptr);
    EXPECT_EQ(children[3].second, 100);
    EXPECT_EQ(children[4], std::make_pair<mt::Node*>(scene->celebrationBurst, 10));
    EXPECT_EQ(children[5], std::make_pair<mt::Node*>(scene->touchSparkle, 10));
}

TEST_F(CommonFrame, SharedParticleSystemsComeStoppedWithTheirSettings) {
    start();
    const mt::ParticleSystemQuad* burst = scene->celebrationBurst;
    EXPECT_FALSE(burst->isActive());
    EXPECT_EQ(burst->getTotalParticles(), 500);
    EXPECT_FLOAT_EQ(burst->getDuration(), 0.1f);
    EXPECT_EQ(burst->getPosition(), mt::Vec2(480.f, 320.f));
    EXPECT_EQ(burst->getPictureName(), "star.png");
    // Pairs of actual and expected value. A variance spreads to both sides of its base: life 0.5
    // with 0.5 gives 0 to 1 second, start size 70 with 30 gives 40 to 100.
    const std::pair<float, float> values[] = {
        {burst->getRadialAccel(), -460.f},
        {burst->getRadialAccelVar(), 740.f},
        {burst->getSpeed(), 250.f},
        {burst->getSpeedVar(), 445.f},
        {burst->getTangentialAccel(), -460.f},
        {burst->getLife(), 0.5f},
        {burst->getLifeVar(), 0.5f},
        {burst->getStartSize(), 70.f},
        {burst->getStartSizeVar(), 30.f},
        {burst->getEndSize(), 50.f},
        {burst->getEndSizeVar(), 30.f},
    };
    // The row index is printed because the pairs carry no names.
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_FLOAT_EQ(values[i].first, values[i].second) << i;
    EXPECT_EQ(burst->getStartColor(), (mt::Color4F{105.f, 0.f, 255.f, 0.5f})) << "components above 1 kept";
    EXPECT_EQ(burst->getStartColorVar(), (mt::Color4F{100.f, 105.f, 0.f, 1.f}));
    EXPECT_EQ(burst->getEndColorVar(), (mt::Color4F{105.f, 0.f, 255.f, 0.5f}));
    EXPECT_EQ(burst->getBlendFunc(), mt::BlendFunc::additive());

    const mt::ParticleSystemQuad* sparkle = scene->touchSparkle;
    // A second system loaded from the same file serves as the reference, so values the frame
    // leaves alone need not be repeated here.
    mt::ParticleSystemQuad* file = mt::ParticleSystemQuad::create("particle_texture.plist");
    EXPECT_FALSE(sparkle->isActive());
    EXPECT_FLOAT_EQ(sparkle->getStartSize(), 20.f);
    EXPECT_FLOAT_EQ(sparkle->getStartSizeVar(), 5.f);
    EXPECT_FLOAT_EQ(sparkle->getEndSize(), 10.f);
    EXPECT_FLOAT_EQ(sparkle->getLife(), file->getLife()) << "the rest comes from the file";
    EXPECT_FLOAT_EQ(sparkle->getSpeed(), file->getSpeed());
    EXPECT_EQ(sparkle->getPictureName(), file->getPictureName());
}

TEST_F(CommonFrame, LeavingDisablesTheButtonAndChangesTheSceneOnce) {
    mt::Settings::getInstance()->setIntegerForKey("useCase", 3);
    start();
    // The menu is off while the loading panel is up, and a tap made then would prove nothing about
    // leaving.
    game.advance(0.4 + kFrame);
    ASSERT_TRUE(scene->buttonMenu->isEnabled());
    // Drops the events of the first scene's start, so the counts below begin with the tap.
    game.clearEvents();
    game.tap(870.f, 490.f);
    EXPECT_EQ(scene->presses, 1);
    EXPECT_FALSE(scene->nextItem->isEnabled());
    const std::vector<GameHarness::Event> changes = game.events("scene");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(GameHarness::field(changes[0], "class"), "FrameScene");
    ASSERT_FALSE(game.events("stop_effects").empty());
    // The small margin lets both events carry the same time; the effects just may not stop after
    // the change.
    EXPECT_LT(game.events("stop_effects")[0].t, changes[0].t + 1e-9);

    // A second press during the fade changes nothing; the new scene has its own listeners.
    FrameScene* old = scene;
    game.tap(870.f, 490.f);
    // Read before the clock runs through the fade, while the old scene is still there to be asked.
    EXPECT_EQ(old->presses, 1);
    game.advance(0.5);
    // Still one in total since the events were cleared, so the second tap started no further
    // change.
    EXPECT_EQ(game.events("scene").size(), 1u);
    ASSERT_EQ(game.events("entered").size(), 1u);
    // The new scene is entered half a second after the change was asked for, give or take one
    // frame.
    EXPECT_NEAR(game.events("entered")[0].t - changes[0].t, 0.5, kFrame);
    EXPECT_GT(mt::Director::getInstance()->getEventDispatcher()->getListenerCount(), 0u);
}

}  // namespace
