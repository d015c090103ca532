/*
 * Assembles a tractor whose wheels, baskets, damage picture and smoke are its child nodes, then
 * lets a table of four steps run the play. Moving the tractor therefore carries its parts along,
 * while the road strip slides the other way to give the drive its distance. Touches go to `steps`,
 * and each step's answer returns a chain that prepares the next one: the breakdown precedes the
 * hammer's entry, and the repair precedes the petrol can's. The coordinates in init() must be set
 * before the pictures are built, and the pictures before the table.
 */
#include "scenes/game_play_scene_going_to_market.h"

#include <string>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_presets.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_grown_vegis.h"
#include "scenes/game_play_scene_market_delivery.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

// Where the hammer's flight in ends and where it returns when let go; both use this constant so
// that they agree.
const mt::Vec2 kHammerPlace(415.f, 70.f);
const char* const kPickSound = "sounds/selectiomn.mp3";

}  // namespace

mt::Scene* GamePlaySceneGoingToMarket::createScene() {
    return createScreenScene<GamePlaySceneGoingToMarket>("GamePlaySceneGoingToMarket");
}

bool GamePlaySceneGoingToMarket::init() {
    if (!loadAd::init()) return false;
    // Spans x 733 to 885 and y 184 to 224.5. stepTable() copies it into the hammer's row, so it
    // must be set before that and later changes would not reach the row.
    engineRect = mt::Rect(733.f, 184.f, 152.f, 40.5f);
    // The first entry names its type so that the braces after it are read as further points; a
    // bare pair in first place would be taken as the braces of the array's own storage.
    tractorLoadPositions = {mt::Vec2(46.f, 229.f), {117.f, 221.f}, {168.f, 227.f}, {248.f, 227.f},
                            {302.f, 225.f},        {346.f, 235.f}, {404.f, 221.f}};
    wheelPositions = {mt::Vec2(848.f, 69.f), {593.f, 69.f}, {411.f, 69.f}, {70.f, 69.f}};

    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    nextItem->setPosition(880.f, 490.f);

    // Reads the position arrays filled above; run earlier, it would stack the wheels and baskets
    // at their default position.
    buildPictures();
    steps.setUp(this, pointingHand, stepTable());
    steps.start();
    return true;
}

std::vector<SceneStep> GamePlaySceneGoingToMarket::stepTable() {
    std::vector<SceneStep> table(kStepCount);
    // The first tap plays nothing of its own: the engine starts.
    table[kStart] =
        SceneStep::tap("start", tractor, {273.f, 288.f}, nullptr).answers([this] { return startDriving(); });
    // The hammer follows any finger that holds it; touching the engine is enough.
    table[kHammer] =
        SceneStep::carry("hammer", hammer, kHammerPlace, {}, {804.f, 271.f}, kPickSound).answers([this] {
            return knockEngine();
        });
    table[kHammer].goalArea = engineRect;
    table[kHammer].anyFinger = true;
    table[kPetrol] =
        SceneStep::tap("petrol", petrolCan, kAway, kPickSound).answers([this] { return pourPetrol(); });
    // The hand is at kAway for this step, so the can pulses to show what to tap. pourPetrol() ends
    // the pulse.
    table[kPetrol].pulses = true;
    // The same sprite as in the first row, but a different answer: the waiting step decides what a
    // tap on the tractor does.
    table[kDrive] = SceneStep::tap("drive", tractor, {478.f, 274.f}, kPickSound).answers([this] {
        return driveToMarket();
    });
    return table;
}

void GamePlaySceneGoingToMarket::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);

    backgroundStrip = addSprite(this, "7th/1.png", {0.f, 0.f});
    backgroundStrip->setAnchorPoint(mt::Vec2(0.f, 0.f));
    // Each part starts where the one before ends: part 2 at x 960, part 3 at 1920. As children of
    // the first picture they scroll with it.
    for (int n = 2; n <= 3; ++n) {
        mt::Sprite* part =
            addSprite(backgroundStrip, "7th/" + std::to_string(n) + ".png", {960.f * (n - 1), 0.f});
        part->setAnchorPoint(mt::Vec2(0.f, 0.f));
    }

    buildTractor();

    pointingHand = addSprite(this, "pointing-hand.png", {273.f, 288.f}, 10);
    verticalExponentialMovementDown(pointingHand);

    engineSmoke = mt::ParticleSmoke::createWithTotalParticles(10);
    engineSmoke->setTexture("7th/look2/reparning/smook-1.png");
    engineSmoke->setEmissionRate(10.f);
    engineSmoke->setLife(2.f);
    // Built silent; breakDown() starts it with resetSystem() and repair() stops it again.
    engineSmoke->stopSystem();
    engineSmoke->setPosition(800.f, 285.f);
    // In the tractor's coordinates and at z -1, so the smoke travels with the tractor and rises
    // from behind its picture.
    tractor->addChild(engineSmoke, -1);

    // Waits far below the picture, at the x of its resting place, until startDriving() brings it
    // in.
    hammer = addSprite(this, "7th/look2/reparning/hamr.png", {415.f, -500.f});
    fuelTube = addSprite(this, "7th/tube.png", {85.f, 265.f});
    fuelTube->setVisible(false);

    // Fills upwards from the bottom edge.
    fuelGauge = mt::ProgressTimer::create(mt::Sprite::create("7th/filler.png"));
    fuelGauge->setType(mt::ProgressTimer::Type::Bar);
    fuelGauge->setBarChangeRate(mt::Vec2(0.f, 1.f));
    fuelGauge->setMidpoint(mt::Vec2(0.5f, 0.f));
    // At 0 percent the gauge draws nothing, so it can stand in place from the start. It shares the
    // tube's position, so the rising fuel lines up with the tube.
    fuelGauge->setPercentage(0.f);
    fuelGauge->setPosition(85.f, 265.f);
    addChild(fuelGauge, 3);

    petrolCan = addSprite(this, "7th/look2/reparning/patril.png", {381.f, -500.f});
}

void GamePlaySceneGoingToMarket::buildTractor() {
    tractor = addSprite(this, "6th/Market/troly/tractor.png", {462.f, 130.f});
    engineDamage = addSprite(tractor, "7th/look2/troly/injr.png", {809.f, 196.f});
    // Stays hidden until breakDown(); repair() later swaps its texture instead of hiding it.
    engineDamage->setVisible(false);
    // Below z 0 the back panel, the shadow and the baskets draw behind the tractor's picture.
    tractorBack = addSprite(tractor, "6th/Market/troly/trollyBack.png", {243.f, 201.f}, -2);
    tractorShadow = addSprite(tractor, "6th/Market/troly/shadow.png", {448.f, 29.f}, -2);
    // Counts from 1 to match the picture names: n = 4 loads "4.png" and takes wheelPositions[3],
    // at (70, 69).
    for (size_t n = 1; n <= tractorWheels.size(); ++n)
        tractorWheels[n - 1] =
            addSprite(tractor, "6th/Market/troly/" + std::to_string(n) + ".png", wheelPositions[n - 1]);
    // At z -1 the baskets lie between the back panel at -2 and the tractor's own picture.
    for (size_t n = 1; n <= tractorLoads.size(); ++n)
        tractorLoads[n - 1] =
            addSprite(tractor, "6th/trily/" + std::to_string(n) + ".png", tractorLoadPositions[n - 1], -1);
}

void GamePlaySceneGoingToMarket::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/7th-scene-car-engine/speaking/start.mp3", false);
}

bool GamePlaySceneGoingToMarket::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

void GamePlaySceneGoingToMarket::onTouchMoved(mt::Touch* touch, mt::Event*) {
    steps.touchMoved(touch->getLocation());
}

void GamePlaySceneGoingToMarket::onTouchEnded(mt::Touch*, mt::Event*) {
    steps.touchEnded();
}

SceneAnswer GamePlaySceneGoingToMarket::startDriving() {
    playEffect("sounds/7th-scene-car-engine/truck-sound.mp3", true);
    // Each wheel needs its own action. The turning has no end, so it goes on until
    // stopAllActions() further down.
    for (mt::Sprite* wheel : tractorWheels)
        wheel->runAction(mt::RepeatForever::create(mt::RotateBy::create(1.f, 360.f)));
    // Runs beside the tractor's chain. Its 0.2 s delay and 3 s move match the chain's first two
    // entries, so road and tractor start and stop together.
    backgroundStrip->runAction(
        mt::Sequence::create({mt::DelayTime::create(0.2f), mt::MoveBy::create(3.f, mt::Vec2(-1000.f, 0.f))}));
    // The breakdown comes after 0.2 + 3 + 0.3 + 0.3 = 3.8 s; with the 2 s roll and the hammer's
    // 0.5 s the answer lasts 6.3 s. The tilt to 3 degrees is undone by the turn of -3.
    return SceneAnswer(tractor)
        .wait(0.2f)
        .then(mt::MoveBy::create(3.f, mt::Vec2(30.f, 0.f)))
        .then(mt::RotateTo::create(0.3f, 3.f))
        .then(mt::RotateBy::create(0.3f, -3.f))
        .call([this] { breakDown(); })
        // It rolls on a little, the road with it.
        .during(2.f,
                [this](float t) {
                    tractor->runAction(mt::MoveBy::create(t, mt::Vec2(30.f, 0.f)));
                    // Together with the first 1000 the strip has moved 1750 to the left, which
                    // leaves the end of its 2880 points at x 1130, so no gap opens within the
                    // first 960.
                    backgroundStrip->runAction(mt::MoveBy::create(t, mt::Vec2(-750.f, 0.f)));
                })
        .during(0.5f, [this](float t) {
            for (mt::Sprite* wheel : tractorWheels) wheel->stopAllActions();
            MoveInWithElasticity(hammer, kHammerPlace.x, kHammerPlace.y, t);
        });
}

void GamePlaySceneGoingToMarket::breakDown() {
    // Silences the looping truck sound, and must do so before the engine sound below is started.
    stopAllEffect();
    engineDamage->setVisible(true);
    engineSmoke->resetSystem();
    playEffect("sounds/7th-scene-car-engine/engine-gas.mp3", false);
}

// Three knocks mend the engine; the petrol can comes in and the tube shows.
SceneAnswer GamePlaySceneGoingToMarket::knockEngine() {
    // Puts the hammer at one fixed spot inside engineRect, so the knocking looks the same wherever
    // the drag touched the area.
    hammer->setPosition(870.f, 200.f);
    playEffect("sounds/4rth-scene-spa-hen/house-making/Hammer.mp3", true);
    // One knock swings to -8.41 and back to 8.41 degrees in 1 s, so three take 3 s. The hammer
    // sound loops meanwhile and is stopped by repair().
    return SceneAnswer(hammer)
        .then(mt::Repeat::create(
            mt::Sequence::create({mt::RotateTo::create(0.5f, -8.41f), mt::RotateTo::create(0.5f, 8.41f)}), 3))
        .call([this] { repair(); })
        .during(0.5f, [this](float t) { MoveInWithElasticity(petrolCan, 381.f, 60.f, t); })
        .call([this] { fuelTube->setVisible(true); });
}

void GamePlaySceneGoingToMarket::repair() {
    engineSmoke->stopSystem();
    stopAllEffect();
    // The same child now shows the mended engine and stays visible for the rest of the scene.
    engineDamage->setTexture("7th/look2/troly/reapar.png");
    celebrationBurst->resetSystem();
    hammer->setPosition(kAway);
}

SceneAnswer GamePlaySceneGoingToMarket::pourPetrol() {
    // Ends the pulse before the chain starts on the same sprite. The pulse may stop at any size,
    // hence the reset of the scale.
    petrolCan->stopAllActions();
    petrolCan->setScale(1.f);
    return SceneAnswer(petrolCan)
        .then(mt::MoveTo::create(0.5f, mt::Vec2(755.f, 35.f)))
        .during(3.f,
                [this](float t) {
                    // The gauge fills over the same time t that the chain waits, so it is full
                    // when the looping sound stops.
                    fuelGauge->runAction(mt::ProgressTo::create(t, 100.f));
                    playEffect("sounds/7th-scene-car-engine/petrol-fillling.mp3", true);
                })
        .call([this] {
            stopAllEffect();
            // The casts give the list a single element type; with sprites and a progress timer
            // mixed, the loop's braces would not compile.
            for (mt::Node* node : {static_cast<mt::Node*>(fuelTube), static_cast<mt::Node*>(fuelGauge),
                                   static_cast<mt::Node*>(petrolCan)})
                node->setPosition(kAway);
        });
}

SceneAnswer GamePlaySceneGoingToMarket::driveToMarket() {
    // Takes the tractor from x 522 (462 plus two moves of 30) far out to the right at unchanged
    // height; the scene is celebrated once it has gone.
    return SceneAnswer(tractor).then(mt::MoveTo::create(0.5f, mt::Vec2(2000.f, 130.f))).call([this] {
        celebrate(this);
    });
}

void GamePlaySceneGoingToMarket::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem)
        leaveThrough(backItem, &GamePlaySceneGrownVegis::createScene);
    else if (sender == nextItem)
        leaveThrough(nextItem, &GamePlaySceneMarketDelivery::createScene);
}
