/*
 * Plays a delivery in two taps: a tractor rolls in, the first tap sets its load down and sends it
 * away, and the second moves the goods to the stall. init stores the geometry, builds frame and
 * pictures, and then the steps, whose opening answer drives the tractor in and ends in arrive.
 * Every picture is made up front and the answers mostly switch visibility. The wheels turn
 * independently of the tractor's movement, so each drive has to start and stop them itself.
 */
#include "scenes/game_play_scene_market_delivery.h"

#include <string>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_dressing.h"
#include "scenes/game_play_scene_going_to_market.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

const char* const kGoodsSound = "sounds/6th-a-scene-market-reached/selection-things-sound.mp3";

}  // namespace

mt::Scene* GamePlaySceneMarketDelivery::createScene() {
    return createScreenScene<GamePlaySceneMarketDelivery>("GamePlaySceneMarketDelivery");
}

GamePlaySceneMarketDelivery* GamePlaySceneMarketDelivery::create() {
    return createScreen<GamePlaySceneMarketDelivery>();
}

bool GamePlaySceneMarketDelivery::init() {
    if (!loadAd::init()) return false;
    // Covers x 454 to 942 and y 153 to 270 in absolute terms. It must be set before stepTable,
    // which copies it into the first step, just as the load and wheel positions must be set before
    // buildTractor reads them.
    trolleyArea = mt::Rect(454.f, 153.f, 488.f, 117.f);
    tractorLoadPositions = {mt::Vec2(46.f, 229.f), {117.f, 221.f}, {168.f, 227.f}, {248.f, 227.f},
                            {302.f, 225.f},        {346.f, 235.f}, {404.f, 221.f}};
    wheelPositions = {mt::Vec2(848.f, 69.f), {593.f, 69.f}, {411.f, 69.f}, {70.f, 69.f}};

    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    nextItem->setPosition(880.f, 490.f);
    buildPictures();
    steps.setUp(this, pointingHand, stepTable());
    // The tractor rolls in; then the trolley waits for the tap.
    steps.start(
        SceneAnswer(tractor).wait(1.f).then(mt::MoveTo::create(2.f, mt::Vec2(916.f, 163.f))).call([this] {
            arrive();
        }));
    return true;
}

std::vector<SceneStep> GamePlaySceneMarketDelivery::stepTable() {
    std::vector<SceneStep> table(kStepCount);
    table[kUnload] =
        SceneStep::tap("unload", tractor, {675.f, 322.f}, kGoodsSound).answers([this] { return unload(); });
    // The trolley is hit by a fixed area, not by the tractor's picture.
    table[kUnload].area = trolleyArea;
    table[kDisplay] =
        SceneStep::tap("display", unloadedGoods, {381.f, 285.f}, "sounds/selection.mp3").answers([this] {
            return display();
        });
    return table;
}

void GamePlaySceneMarketDelivery::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);

    background = addSprite(this, "6th/Market/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));
    unloadedGoods = addSprite(this, "6th/Market/all.png", {384.f, 217.f});
    unloadedGoods->setVisible(false);

    buildTractor();

    stallFruits = addSprite(this, "6th/Market/fruits.png", {414.f, 331.f});
    stallFruits->setVisible(false);
    marketGirl = addSprite(this, "6th/Market/girl.png", {153.f, 216.f});
    marketGirl->setVisible(false);
    girlEyes = addSprite(this, "6th/Market/eye.png", {172.f, 356.5f});
    girlEyes->setVisible(false);

    pointingHand = addSprite(this, "pointing-hand.png", kAway, 10);
    verticalExponentialMovementDown(pointingHand);
}

void GamePlaySceneMarketDelivery::buildTractor() {
    // Outside the left edge until it rolls in.
    tractor = addSprite(this, "6th/Market/troly/tractor.png", {-1500.f, 163.f});
    // Below z 0 the back panel, the shadow and the baskets draw behind the tractor's picture.
    tractorBack = addSprite(tractor, "6th/Market/troly/trollyBack.png", {243.f, 201.f}, -2);
    tractorShadow = addSprite(tractor, "6th/Market/troly/shadow.png", {448.f, 29.f}, -2);
    for (size_t n = 1; n <= tractorWheels.size(); ++n)
        tractorWheels[n - 1] =
            addSprite(tractor, "6th/Market/troly/" + std::to_string(n) + ".png", wheelPositions[n - 1]);
    // Started while the tractor is still outside the view, so the wheels are turning when it rolls
    // in; arrive stops them.
    turnWheels();
    for (size_t n = 1; n <= tractorLoads.size(); ++n)
        tractorLoads[n - 1] =
            addSprite(tractor, "6th/trily/" + std::to_string(n) + ".png", tractorLoadPositions[n - 1], -1);
}

// Called at the end of the opening answer, 3 seconds after it starts: 1 of waiting and 2 of
// driving. The eyes are a separate picture beside the girl, not her child, so both must be shown.
// Blink works by switching visibility, so starting it earlier would flash the eyes before she
// appears.
void GamePlaySceneMarketDelivery::arrive() {
    stopWheels();
    marketGirl->setVisible(true);
    girlEyes->setVisible(true);
    girlEyes->runAction(mt::RepeatForever::create(mt::Blink::create(2.f, 1)));
}

bool GamePlaySceneMarketDelivery::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

// The goods are put down and the tractor drives off.
SceneAnswer GamePlaySceneMarketDelivery::unload() {
    // The loads vanish in the same call that shows the goods, so the two are never seen together.
    for (mt::Sprite* load : tractorLoads) load->setVisible(false);
    unloadedGoods->setVisible(true);
    return SceneAnswer()
        .wait(0.3f)
        .during(1.f,
                [this](float t) {
                    // `t` is the length of this stage, so the drive to x 2000 fills it exactly.
                    // The wheels were stopped on arrival and need a new start, and as they turn
                    // for ever, the call after this stage has to stop them.
                    tractor->runAction(mt::MoveTo::create(t, mt::Vec2(2000.f, 163.f)));
                    turnWheels();
                })
        .call([this] { stopWheels(); });
}

SceneAnswer GamePlaySceneMarketDelivery::display() {
    playEffect(kGoodsSound, false);
    unloadedGoods->setVisible(false);
    stallFruits->setVisible(true);
    // The short pause lets the filled stall be seen before the celebration.
    return SceneAnswer().wait(0.3f).call([this] { completion(); });
}

void GamePlaySceneMarketDelivery::completion() {
    celebrate(this, false);
}

// Half a turn a second, without end. Calling it twice with no stopWheels between would stack two
// rotations and double the speed.
void GamePlaySceneMarketDelivery::turnWheels() {
    for (mt::Sprite* wheel : tractorWheels)
        wheel->runAction(mt::RepeatForever::create(mt::RotateBy::create(2.f, 360.f)));
}

void GamePlaySceneMarketDelivery::stopWheels() {
    for (mt::Sprite* wheel : tractorWheels) wheel->stopAllActions();
}

void GamePlaySceneMarketDelivery::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) {
        leaveThrough(backItem, &GamePlaySceneGoingToMarket::createScene);
    } else if (sender == nextItem) {
        leaveThrough(nextItem, &GamePlaySceneDressing::createScene);
    }
}
