// Every mini-game scene squeezed below a reported banner, as a phone shows it: touches are made
// where the target is drawn (its laid-out place through the layer's squeeze). A tap on the drawn
// target answers, with the sparkle under the finger, and one just beside it does not; a dragged
// thing stays under the finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "scenes/game_play_scene_cutting_crop.h"
#include "scenes/game_play_scene_dressing.h"
#include "scenes/game_play_scene_eating.h"
#include "scenes/game_play_scene_going_to_market.h"
#include "scenes/game_play_scene_growing.h"
#include "scenes/game_play_scene_grown_vegis.h"
#include "scenes/game_play_scene_market_delivery.h"
#include "scenes/game_play_scene_post_comes.h"
#include "scenes/game_play_scene_spa.h"
#include "scenes/scene_frame.h"
#include "support/game_harness.h"

namespace {

constexpr double kFrame = 1.0 / 30;
constexpr float kSqueeze = 1.f - 100.f / 640.f;

// Where a point of the layer is drawn now, in design coordinates.
mt::Vec2 drawn(mt::Layer* layer, mt::Vec2 p) {
    return layer->convertToWorldSpace(p);
}

mt::Vec2 view(mt::Vec2 design) {
    return mt::Director::getInstance()->getOpenGLView()->convertToView(design);
}

void tapLayer(GameHarness& game, mt::Layer* layer, mt::Vec2 p) {
    const mt::Vec2 at = drawn(layer, p);
    game.tap(at.x, at.y);
}

mt::Vec2 centre(const mt::Rect& r) {
    return {r.getMidX(), r.getMidY()};
}

template <class T>
T* as(mt::Layer* layer) {
    return dynamic_cast<T*>(layer);
}

class Squeezed : public ::testing::Test {
  protected:
    Squeezed() {
        mt::Settings::getInstance()->setBoolForKey("soundState", true);
        mt::Settings::getInstance()->setBoolForKey("effectState", true);
        mt::Settings::getInstance()->setBoolForKey("scaleY", true);
        mt::Settings::getInstance()->setIntegerForKey("adData", 100);
    }
    GameHarness game;
};

// A scene, the steps that bring its target up, and the target's hit box in the layer's space.
// The target answers with a sound within a second; nothing else sounds meanwhile.
struct TapCase {
    const char* name;
    mt::Scene* (*make)();
    std::function<void(GameHarness&, mt::Layer*)> ready;
    std::function<mt::Rect(mt::Layer*)> target;
};

void waitFor(GameHarness& game, double seconds) {
    game.advance(seconds);
}

// Packing: past the introduction, taps on the drawn crops numbered (from 1) in `crops`.
std::function<void(GameHarness&, mt::Layer*)> collectCrops(std::vector<int> crops) {
    return [crops](GameHarness& g, mt::Layer* l) {
        g.advance(7.5 + kFrame);
        for (int n : crops) {
            tapLayer(g, l,
                     as<GamePlaySceneGrownVegis>(l)->fieldCrops[static_cast<size_t>(n - 1)]->getPosition());
            g.advance(0.5);
        }
    };
}
std::function<mt::Rect(mt::Layer*)> crop(int n) {
    return [n](mt::Layer* l) {
        return as<GamePlaySceneGrownVegis>(l)->fieldCrops[static_cast<size_t>(n - 1)]->getBoundingBox();
    };
}

const TapCase kTapCases[] = {
    {"LetterVan", &GamePlayScenePostComes::createScene, [](GameHarness& g, mt::Layer*) { waitFor(g, 6.5); },
     [](mt::Layer* l) { return as<GamePlayScenePostComes>(l)->van->getBoundingBox(); }},
    {"PlantingDigTool", &GamePlaySceneGrowing::createScene,
     [](GameHarness& g, mt::Layer* l) {
         waitFor(g, 6.5);
         tapLayer(g, l, as<GamePlaySceneGrowing>(l)->toolItem->getPosition());
         g.advance(0.6);
     },
     [](mt::Layer* l) { return as<GamePlaySceneGrowing>(l)->digTool->getBoundingBox(); }},
    {"GrassCutter", &GamePlaySceneCuttingCrop::createScene,
     [](GameHarness& g, mt::Layer* l) {
         waitFor(g, 6.5);
         tapLayer(g, l, as<GamePlaySceneCuttingCrop>(l)->toolButton->getPosition());
         g.advance(0.5 + kFrame);
     },
     [](mt::Layer* l) { return as<GamePlaySceneCuttingCrop>(l)->grassCutter->getBoundingBox(); }},
    {"EatingGlass", &GamePlaySceneEating::createScene, [](GameHarness& g, mt::Layer*) { waitFor(g, 6.5); },
     [](mt::Layer* l) { return as<GamePlaySceneEating>(l)->glass->getBoundingBox(); }},
    // Groups 5 to 7 lie highest on the field: each is reached by collecting the groups before.
    {"PackingGroupFive", &GamePlaySceneGrownVegis::createScene, collectCrops({3, 4, 8, 11}), crop(12)},
    {"PackingGroupSeven", &GamePlaySceneGrownVegis::createScene, collectCrops({3, 4, 8, 11, 12, 14}),
     crop(15)},
    {"TractorStart", &GamePlaySceneGoingToMarket::createScene,
     [](GameHarness& g, mt::Layer*) { waitFor(g, 6.5); },
     [](mt::Layer* l) { return as<GamePlaySceneGoingToMarket>(l)->tractor->getBoundingBox(); }},
    {"MarketTrolley", &GamePlaySceneMarketDelivery::createScene,
     [](GameHarness& g, mt::Layer*) { waitFor(g, 9); },
     [](mt::Layer* l) { return as<GamePlaySceneMarketDelivery>(l)->trolleyArea; }},
    {"DressUpArrow", &GamePlaySceneDressing::createScene, [](GameHarness& g, mt::Layer*) { waitFor(g, 6.5); },
     [](mt::Layer* l) { return as<GamePlaySceneDressing>(l)->pageUp->getBoundingBox(); }},
};

void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class SqueezedTap : public Squeezed, public ::testing::WithParamInterface<TapCase> {};

// Just above the target's box: the point the old scene-coordinate tests took for the target's
// top, and the one that shows whether the box is met where it is drawn.
TEST_P(SqueezedTap, TheDrawnTargetAnswersAndThePointJustBesideDoesNot) {
    game.runScene(GetParam().make());
    mt::Layer* layer = game.layer();
    GetParam().ready(game, layer);
    ASSERT_FLOAT_EQ(layer->getScaleY(), kSqueeze);
    const mt::Rect box = GetParam().target(layer);

    double t = game.now();
    tapLayer(game, layer, {box.getMidX(), box.getMaxY() + 3.f});
    game.advance(1.0);
    EXPECT_EQ(game.effectsSince(t), std::vector<std::string>{}) << "beside the target";

    t = game.now();
    tapLayer(game, layer, centre(box));
    // The sparkle (in the scenes that have one) shows under the finger.
    auto* frame = dynamic_cast<SceneFrame*>(layer);
    ASSERT_NE(frame, nullptr);
    if (frame->touchSparkle) {
        const mt::Vec2 sparkle = drawn(layer, frame->touchSparkle->getPosition());
        const mt::Vec2 finger = drawn(layer, centre(box));
        EXPECT_NEAR(sparkle.x, finger.x, 0.05f);
        EXPECT_NEAR(sparkle.y, finger.y, 0.05f);
    }
    game.advance(1.0);
    EXPECT_FALSE(game.effectsSince(t).empty()) << "on the target";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SqueezedTap, ::testing::ValuesIn(kTapCases),
                         [](const ::testing::TestParamInfo<TapCase>& test) {
                             return std::string(test.param.name);
                         });

// A scene, the steps that bring the thing up, the thing, and where it is dragged (layer space).
struct DragCase {
    const char* name;
    mt::Scene* (*make)();
    std::function<void(GameHarness&, mt::Layer*)> ready;
    std::function<mt::Node*(mt::Layer*)> thing;
    mt::Vec2 to;
};

const DragCase kDragCases[] = {
    {"EatingGlass",
     &GamePlaySceneEating::createScene,
     [](GameHarness& g, mt::Layer*) { waitFor(g, 6.5); },
     [](mt::Layer* l) -> mt::Node* { return as<GamePlaySceneEating>(l)->glass; },
     {420.f, 280.f}},
    {"SpaBrush",
     &GamePlaySceneSpa::createScene,
     [](GameHarness& g, mt::Layer* l) {
         waitFor(g, 6.5);
         tapLayer(g, l, as<GamePlaySceneSpa>(l)->brushButton->getPosition());
         g.advance(0.7);
     },
     [](mt::Layer* l) -> mt::Node* { return as<GamePlaySceneSpa>(l)->brush; },
     {300.f, 500.f}},
    {"TractorHammer",
     &GamePlaySceneGoingToMarket::createScene,
     [](GameHarness& g, mt::Layer* l) {
         waitFor(g, 6.5);
         tapLayer(g, l, {462.f, 130.f});
         g.advance(6.3 + kFrame);
     },
     [](mt::Layer* l) -> mt::Node* { return as<GamePlaySceneGoingToMarket>(l)->hammer; },
     {600.f, 300.f}},
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class SqueezedDrag : public Squeezed, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SqueezedDrag, TheThingStaysUnderTheFinger) {
    game.runScene(GetParam().make());
    mt::Layer* layer = game.layer();
    GetParam().ready(game, layer);
    ASSERT_FLOAT_EQ(layer->getScaleY(), kSqueeze);
    mt::Node* thing = GetParam().thing(layer);
    mt::EventDispatcher* dispatcher = mt::Director::getInstance()->getEventDispatcher();

    const mt::Vec2 from = thing->getPosition();
    dispatcher->dispatchTouchBegan(1, view(drawn(layer, from)));
    const mt::Vec2 to = GetParam().to;
    for (int i = 1; i <= 4; ++i) {
        game.advance(kFrame);
        const mt::Vec2 finger = drawn(layer, from + (to - from) * (static_cast<float>(i) / 4.f));
        dispatcher->dispatchTouchMoved(1, view(finger));
        const mt::Vec2 under = drawn(layer, thing->getPosition());
        EXPECT_NEAR(under.x, finger.x, 0.05f) << "move " << i;
        EXPECT_NEAR(under.y, finger.y, 0.05f) << "move " << i;
    }
    dispatcher->dispatchTouchEnded(1, view(drawn(layer, to)));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SqueezedDrag, ::testing::ValuesIn(kDragCases),
                         [](const ::testing::TestParamInfo<DragCase>& test) {
                             return std::string(test.param.name);
                         });

// On a phone the strip above the squeezed scene is the banner's: a finger may move over it, but
// a thing it drags stays below it, where it can be touched again. The watering pipe, which
// stays where it is let go, is set waiting at once rather than after the field's 30 taps.
const DragCase kIntoTheStripCases[] = {
    kDragCases[0],
    kDragCases[1],
    kDragCases[2],
    {"PlantingPipe",
     &GamePlaySceneGrowing::createScene,
     [](GameHarness& g, mt::Layer* l) {
         waitFor(g, 6.5);
         auto* planting = as<GamePlaySceneGrowing>(l);
         planting->wateringPipe->setPosition(360.f, 358.f);
         planting->steps.arm(GamePlaySceneGrowing::kWatering);
     },
     [](mt::Layer* l) -> mt::Node* { return as<GamePlaySceneGrowing>(l)->wateringPipe; },
     {360.f, 700.f}},
};

class SqueezedDragIntoTheStrip : public SqueezedDrag {};

TEST_P(SqueezedDragIntoTheStrip, TheThingStaysBelowTheBanner) {
    game.runScene(GetParam().make());
    mt::Layer* layer = game.layer();
    GetParam().ready(game, layer);
    ASSERT_FLOAT_EQ(layer->getScaleY(), kSqueeze);
    mt::Node* thing = GetParam().thing(layer);
    mt::EventDispatcher* dispatcher = mt::Director::getInstance()->getEventDispatcher();
    const float bannerBottom = 640.f * kSqueeze;
    auto drawnTop = [&] { return drawn(layer, {0.f, thing->getBoundingBox().getMaxY()}).y; };

    const mt::Vec2 from = drawn(layer, thing->getPosition());
    // Up through the scene and well into the strip: the finger ends at design y 620.
    const mt::Vec2 to(from.x, 620.f);
    dispatcher->dispatchTouchBegan(1, view(from));
    float highest = 0.f;
    for (int i = 1; i <= 6; ++i) {
        game.advance(kFrame);
        dispatcher->dispatchTouchMoved(1, view(from + (to - from) * (static_cast<float>(i) / 6.f)));
        EXPECT_LE(drawnTop(), bannerBottom + 0.05f) << "move " << i;
        highest = std::max(highest, drawnTop());
        EXPECT_NEAR(drawn(layer, thing->getPosition()).x, from.x, 0.05f) << "it still follows the finger";
    }
    EXPECT_NEAR(highest, bannerBottom, 0.05f) << "it goes up to the strip";
    game.advance(kFrame);
    dispatcher->dispatchTouchEnded(1, view(to));
    EXPECT_LE(drawnTop(), bannerBottom + 0.05f);

    // Where it was let go (or went back to), a touch on it below the strip takes it again.
    game.advance(1.0);
    const mt::Vec2 again = thing->getPosition();
    dispatcher->dispatchTouchBegan(1, view(drawn(layer, again)));
    game.advance(kFrame);
    dispatcher->dispatchTouchMoved(1, view(drawn(layer, again + mt::Vec2(-20.f, -20.f))));
    EXPECT_NEAR(thing->getPosition().x, again.x - 20.f, 0.05f) << "taken again";
    dispatcher->dispatchTouchEnded(1, view(drawn(layer, again + mt::Vec2(-20.f, -20.f))));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SqueezedDragIntoTheStrip, ::testing::ValuesIn(kIntoTheStripCases),
                         [](const ::testing::TestParamInfo<DragCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
