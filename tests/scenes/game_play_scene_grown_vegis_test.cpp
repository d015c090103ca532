// The packing scene played headless: the heaps' introduction on the virtual clock, one tap per
// group at the heaps, the baskets, the hand and the sounds, and the touches that must not count.
#include "scenes/game_play_scene_grown_vegis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

constexpr double kFrame = 1.0 / 30;
const mt::Vec2 kAway(1100.f, 1100.f);
const std::string kBasket = "sounds/6th-scene-packing-all-items/baskets-in-truck.mp3";

// Per group: the heap the child taps (numbered from 1), and where the hand shows the next group.
struct GroupCase {
    std::vector<int> crops;
    int tapped;
    mt::Vec2 handNext;
};
const GroupCase kGroups[] = {
    {{1, 2, 3}, 3, {192, 391}}, {{4, 5, 6}, 4, {349, 399}},    {{7, 8, 9}, 8, {481, 418}},
    {{10, 11}, 11, {639, 439}}, {{12, 13}, 12, {747, 458.5f}}, {{14}, 14, {870, 438}},
    {{15}, 15, kAway}};

class PackingScene : public ::testing::Test {
  protected:
    PackingScene() {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        game.runScene(GamePlaySceneGrownVegis::createScene());
        scene = game.layerAs<GamePlaySceneGrownVegis>();
    }

    double effectTime(const std::string& file) const {
        for (const auto& e : game.events("effect"))
            if (GameHarness::field(e, "file") == file) return e.t;
        return -1;
    }
    // The hand bobs by up to 10 around the place it was put.
    bool handAt(mt::Vec2 at) const {
        const mt::Vec2 hand = scene->pointingHand->getPosition();
        return std::abs(hand.x - at.x) <= 0.01f && std::abs(hand.y - at.y) <= 10.01f;
    }
    mt::Sprite* crop(int n) const { return scene->fieldCrops[n - 1]; }
    // A tap where crop `n` is drawn (lower when the scene is squeezed).
    void tapCrop(int n) {
        const mt::Vec2 drawn = scene->convertToWorldSpace(crop(n)->getPosition());
        game.tap(drawn.x, drawn.y);
    }
    int openGroups() const { return scene->steps.waiting() == SceneSteps::kNone ? 0 : 1; }
    // Past the introduction: group 1 is open.
    void introduce() { game.advance(7.5 + kFrame); }

    GameHarness game;
    GamePlaySceneGrownVegis* scene = nullptr;
};

TEST_F(PackingScene, BuildsTheFieldAndTheEmptyTrolley) {
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->backItem->getPosition(), mt::Vec2(80.f, 60.f));
    EXPECT_EQ(scene->nextItem->getPosition(), mt::Vec2(250.f, 60.f));
    EXPECT_TRUE(scene->nextItem->isVisible());
    EXPECT_EQ(game.effectsSince(0),
              std::vector<std::string>{"sounds/6th-scene-packing-all-items/speaking/start.mp3"});
    for (int n = 1; n <= GamePlaySceneGrownVegis::kCropCount; ++n) {
        EXPECT_EQ(crop(n)->getPictureName(), "6th/field/" + std::to_string(n) + ".png");
        EXPECT_EQ(crop(n)->getOpacity(), 0) << n;
    }
    EXPECT_EQ(crop(13)->getPosition(), mt::Vec2(727.5f, 317.5f));
    EXPECT_EQ(scene->trolley->getPosition(), mt::Vec2(1500.f, 127.f));
    EXPECT_EQ(scene->trolleyBack->getParent(), scene->trolley);
    EXPECT_EQ(scene->trolleyBack->getLocalZOrder(), -2);
    for (mt::Sprite* load : scene->trolleyLoads) {
        EXPECT_EQ(load->getParent(), scene->trolley);
        EXPECT_EQ(load->getLocalZOrder(), -1);
        EXPECT_FALSE(load->isVisible());
    }
    EXPECT_EQ(scene->trolleyLoads[6]->getPosition(), mt::Vec2(302.f, 221.f));
    EXPECT_EQ(scene->pointingHand->getLocalZOrder(), 10);
    EXPECT_TRUE(handAt(kAway));
    EXPECT_EQ(openGroups(), 0);
}

TEST_F(PackingScene, PlayedToItsEndOneTapAGroup) {
    // One group of heaps a second, each fading in over a second.
    game.advance(1.5);
    EXPECT_GT(crop(3)->getOpacity(), 0);
    EXPECT_EQ(crop(4)->getOpacity(), 0);
    game.advance(5.5);
    EXPECT_EQ(crop(14)->getOpacity(), 255);
    EXPECT_EQ(crop(15)->getOpacity(), 0);
    game.advance(0.5 - 2 * kFrame);
    EXPECT_EQ(openGroups(), 0);
    EXPECT_TRUE(handAt(kAway));
    game.advance(2 * kFrame);
    EXPECT_EQ(scene->steps.waiting(), 0);
    EXPECT_TRUE(handAt({33, 391}));
    EXPECT_NEAR(effectTime("sounds/crops-ready-sound.mp3"), 7.5, kFrame);
    EXPECT_EQ(scene->trolley->getPosition(), mt::Vec2(778.f, 127.f));

    for (size_t g = 0; g < std::size(kGroups); ++g) {
        SCOPED_TRACE(g + 1);
        game.advance(0.5);
        const double t = game.now();
        tapCrop(kGroups[g].tapped);
        EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{kBasket});
        for (int n : kGroups[g].crops) EXPECT_FALSE(crop(n)->isVisible()) << n;
        for (size_t load = 0; load < scene->trolleyLoads.size(); ++load)
            EXPECT_EQ(scene->trolleyLoads[load]->isVisible(), load <= g);
        EXPECT_TRUE(handAt(kGroups[g].handNext));
        EXPECT_EQ(openGroups(), g + 1 < std::size(kGroups) ? 1 : 0);
        if (g + 1 < std::size(kGroups)) {
            EXPECT_EQ(scene->steps.waiting(), g + 1);
        }
        EXPECT_EQ(scene->celebrationBurst->isActive(), g + 1 == std::size(kGroups));
    }
    EXPECT_EQ(scene->nextItem->getNumberOfRunningActions(), 1u);
    game.advance(0.5);
    EXPECT_GT(scene->nextItem->getPositionX(), 250.f) << "the next button nudges sideways";
}

TEST_F(PackingScene, OnlyAHeapOfTheOpenGroupCounts) {
    game.advance(3.0);
    tapCrop(1);  // already showing, but the introduction is still running
    game.advance(4.4);
    tapCrop(1);
    EXPECT_TRUE(game.effectsSince(0.1).empty());
    EXPECT_TRUE(crop(1)->isVisible());
    EXPECT_EQ(scene->touchSparkle->getPosition(), crop(1)->getPosition())
        << "the sparkle follows every touch";

    game.advance(0.1);
    ASSERT_EQ(scene->steps.waiting(), 0);
    double t = game.now();
    tapCrop(4);          // a later group
    tapCrop(15);         // the last one
    game.tap(480, 600);  // the sky
    EXPECT_TRUE(game.effectsSince(t).empty());
    EXPECT_EQ(scene->steps.waiting(), 0);

    tapCrop(2);
    tapCrop(2);  // a second tap on the cleared heap hits no open group
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{kBasket});
    EXPECT_EQ(scene->steps.waiting(), 1);
}

TEST_F(PackingScene, OneTouchCollectsEveryGroupItOpensOnTheWay) {
    // A heap of group 2 lying on heap 1: the same touch clears group 1, then group 2.
    crop(5)->setPosition(crop(1)->getPosition());
    introduce();
    const double t = game.now();
    tapCrop(1);
    EXPECT_EQ(game.effectsSince(t), (std::vector<std::string>{kBasket, kBasket}));
    EXPECT_TRUE(scene->trolleyLoads[1]->isVisible());
    EXPECT_EQ(scene->steps.waiting(), 2);
    EXPECT_TRUE(handAt({349, 399}));
}

TEST_F(PackingScene, AFullTrolleyOnlyMakesTheSparkle) {
    introduce();
    for (const GroupCase& group : kGroups) tapCrop(group.tapped);
    game.advance(1.0);
    ASSERT_FALSE(scene->celebrationBurst->isActive());
    const double t = game.now();
    for (const GroupCase& group : kGroups) tapCrop(group.tapped);
    EXPECT_TRUE(game.effectsSince(t).empty());
    EXPECT_FALSE(scene->celebrationBurst->isActive()) << "the star burst fires once";
    EXPECT_TRUE(scene->touchSparkle->isActive());
}

// Once the loading panel closes the scene is squeezed below a known banner; a tap where a heap
// is drawn hits it, and the sparkle shows there.
TEST_F(PackingScene, TapsMeetTheHeapsOfASqueezedSceneWhereTheyAreDrawn) {
    mt::Settings::getInstance()->setBoolForKey("scaleY", true);
    mt::Settings::getInstance()->setIntegerForKey("adData", 64);
    introduce();
    ASSERT_NEAR(scene->getScaleY(), 0.9f, 1e-4f);
    const double t = game.now();
    tapCrop(1);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{kBasket});
    EXPECT_EQ(scene->touchSparkle->getPosition(), mt::Vec2(33.f, 315.f));
}

// Either button leaves mid-introduction (the loading panel has gone at 6.2 s) and stops it.
struct ButtonCase {
    mt::Vec2 button;
    const char* target;
};
class PackingButtons : public PackingScene, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PackingButtons, LeaveDuringTheIntroduction) {
    game.advance(6.5);
    const double t = game.now();
    game.tap(GetParam().button.x, GetParam().button.y);
    game.tap(GetParam().button.x, GetParam().button.y);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{"sounds/selection.mp3"});
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u) << "the introduction is stopped";
    game.advance(1.5);
    EXPECT_EQ(effectTime("sounds/crops-ready-sound.mp3"), -1);
    EXPECT_EQ(game.screen(), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(BackAndNext, PackingButtons,
                         ::testing::Values(ButtonCase{{250, 60}, "GamePlaySceneGoingToMarket"},
                                           ButtonCase{{80, 60}, "GamePlaySceneEating"}));

}  // namespace
