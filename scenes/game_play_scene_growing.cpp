/*
 * Runs a planting game from a table of steps: the player taps or drags a tool, and the step's
 * answer animates it and prepares what comes next. init fixes the build order: hole positions,
 * frame, tool buttons, pictures, and only then the step table, which stores pointers to those
 * nodes. Touches go to `steps`, while menu presses reach eventHandler, which completes the
 * matching button step. A hole's answer is a timed chain that ends in digDone or pourDone, where
 * the next hole or the next button is prepared. The watering is ended by a timer on the scene, not
 * by a touch.
 */
#include "scenes/game_play_scene_growing.h"

#include <functional>
#include <utility>
#include <vector>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_presets.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_post_comes.h"
#include "scenes/game_play_scene_spa.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

const mt::Vec2 kToolWaits(360.f, 358.f);
const mt::Vec2 kToolButton(70.f, 328.f);
// Below this height the pipe is lowered into its pouring position.
constexpr float kPouringLine = 211.f;

// Where the tools work each hole. The tilt is the basket's absolute rotation while it pours;
// the seeds fall `seedFall` downwards from `seedFallStart`.
struct Hole {
    mt::Vec2 position;
    mt::Vec2 digPoint;
    mt::Vec2 sowPoint;
    float tilt;
    mt::Vec2 seedFallStart;
    float seedFall;
};

// Rows are in working order: steps kFirstDig + n and kFirstSow + n both use row n, so swapping two
// rows changes both passes. In row 0 the seeds fall from y 319 by 79 to y 240, close to the mud at
// y 243. A missing row would compile and be filled with zeros.
const Hole kHoleTable[GamePlaySceneGrowing::kHoles] = {
    {{45, 243}, {55, 285}, {96, 345}, -29.55f, {36, 319}, 79},
    {{117, 64.5f}, {127, 98.5f}, {171, 160}, -29.55f, {111, 115}, 49},
    {{193, 258.5f}, {183, 288.5f}, {241, 343}, -40, {187, 301}, 50},
    {{268, 152.5f}, {278, 182.5f}, {319, 239}, -40.68f, {261, 186}, 26},
    {{348, 46}, {358, 76}, {396, 141}, -36.4f, {343, 97}, 45},
    {{343, 266.5f}, {353, 296.5f}, {391, 343}, -30.26f, {343, 306}, 39},
    {{418, 183.5f}, {428, 213.5f}, {465, 258}, -30.98f, {411, 211}, 42},
    {{508, 74.5f}, {518, 104.5f}, {561, 168}, -36, {502, 115}, 35},
    {{472, 287.5f}, {482, 317.5f}, {513, 382}, -45.92f, {463, 322}, 39},
    {{625, 158}, {635, 187.5f}, {664, 245.5f}, -41.99f, {616, 192}, 42},
    {{727, 47.5f}, {737, 77.5f}, {757, 163}, -56, {720, 94}, 44},
    {{633, 302.5f}, {643, 332.5f}, {682, 383.5f}, -33.49f, {628, 339}, 42},
    {{784, 169}, {794, 199}, {826, 263.5f}, -37, {781, 217}, 39},
    {{768, 316}, {778, 346}, {805, 362}, -41.41f, {753, 358}, 36},
    {{900, 221}, {910, 251}, {937, 324}, -30.26f, {894, 264}, 39},
};

// The change rate of (0, 1) lets the bar grow in height only, and the midpoint picks the edge it
// grows from: y 0 fills upwards from the bottom, as the water gauge does, and y 1 reveals
// downwards from the top, as the speech text does.
mt::ProgressTimer* addBar(mt::Node* parent, const char* file, mt::Vec2 at, mt::Vec2 midpoint, int z) {
    mt::ProgressTimer* bar = mt::ProgressTimer::create(mt::Sprite::create(file));
    bar->setType(mt::ProgressTimer::Type::Bar);
    bar->setBarChangeRate(mt::Vec2(0.f, 1.f));
    bar->setMidpoint(midpoint);
    bar->setPercentage(0.f);
    bar->setPosition(at);
    parent->addChild(bar, z);
    return bar;
}

mt::ParticleSystemQuad* createShower() {
    mt::ParticleSystemQuad* shower = mt::ParticleRain::createWithTotalParticles(1000);
    // At 200 drops a second that live 2 seconds each, about 400 are alive at once, well under the
    // 1000 allotted. Raising the rate or the life beyond that product would make the total the
    // limit.
    shower->setEmissionRate(200.f);
    shower->setTexture("3rd/shower-drop.png");
    // This is in the pipe's own coordinates, since buildPictures makes the shower a child of the
    // pipe; it therefore follows every move of the pipe.
    shower->setPosition(55.f, 86.f);
    shower->setAnchorPoint(mt::Vec2(0.f, 1.f));
    shower->setPosVar(mt::Vec2(-2.f, 0.f));
    shower->setLife(2.f);
    shower->setStartSize(10.f);
    shower->setEndSize(8.f);
    shower->setAngle(300.f);
    shower->setAngleVar(50.f);
    // Keeps the shower dry while the pipe is brought in; picking the pipe up starts it with
    // resetSystem.
    shower->stopSystem();
    return shower;
}

}  // namespace

mt::Scene* GamePlaySceneGrowing::createScene() {
    return createScreenScene<GamePlaySceneGrowing>("GamePlaySceneGrowing");
}

GamePlaySceneGrowing* GamePlaySceneGrowing::create() {
    return createScreen<GamePlaySceneGrowing>();
}

bool GamePlaySceneGrowing::init() {
    if (!loadAd::init()) return false;
    pouring = false;
    gaugeStarted = false;
    // Must come before buildPictures, which places the mud pictures from this copy and not from
    // the table.
    for (int i = 0; i < kHoles; ++i) holePositions[i] = kHoleTable[i].position;

    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    // Made only now that the frame has emptied the texture cache, so their pictures are cached
    // with the scene's others; the loading panel disables the whole menu, these too.
    toolItem = addToolButton("3rd/tool-butn.png", true);
    seedItem = addToolButton("3rd/seed-butn.png", false);
    waterItem = addToolButton("3rd/water-butn.png", false);
    wallItem = addToolButton("3rd/wall-buttn.png", false);
    buildPictures();
    // stepTable copies the button and sprite pointers into its rows, so it may run only after the
    // buttons and pictures exist; before that the rows would hold null. The null second argument
    // stands for the pointing hand, which this scene lacks.
    steps.setUp(this, nullptr, stepTable());
    steps.start();
    return true;
}

std::vector<SceneStep> GamePlaySceneGrowing::stepTable() {
    // A tool waits where it came in or last worked, pulsing, until it is tapped; the tap plays
    // nothing of its own.
    auto work = [](const char* name, mt::Sprite* tool, std::function<SceneAnswer()> answer) {
        SceneStep s = SceneStep::tap(name, tool, kAway, nullptr).answers(std::move(answer));
        s.pulses = true;
        return s;
    };

    // Rows are written by their enum index, not appended. With 15 holes the digs fill 1 to 15, the
    // seed button is 16, the sowing fills 17 to 31, and water button, watering and wall button are
    // 32, 33 and 34. A new enum entry needs its own row here.
    std::vector<SceneStep> table(kStepCount);
    table[kDigButton] = SceneStep::button("dig button", toolItem).answers([this] {
        return bringTool(toolItem, digTool, "sounds/3rd-scene-planting/speaking/dig.mp3");
    });
    for (int hole = 0; hole < kHoles; ++hole)
        table[kFirstDig + hole] = work("dig", digTool, [this, hole] { return digHole(hole); });
    // The basket and the pipe come in without a speech, because digDone and pourDone already play
    // their lines when they offer the button.
    table[kSeedButton] = SceneStep::button("seed button", seedItem).answers([this] {
        return bringTool(seedItem, seedBasket);
    });
    for (int hole = 0; hole < kHoles; ++hole)
        table[kFirstSow + hole] = work("sow", seedBasket, [this, hole] { return sowHole(hole); });
    table[kWaterButton] = SceneStep::button("water button", waterItem).answers([this] {
        return bringTool(waterItem, wateringPipe);
    });
    // The pour is a drag: the cursor takes the pipe and lets it go as it does a carried thing
    // (any finger on it takes it, and the shower starts afresh; let go, it stays and pulses),
    // and only what is the pour's own, the line and the gauge's timer, is left to `pourAlong`.
    // No contact ends it: the timer that its first pouring move starts does.
    table[kWatering] =
        SceneStep::drag("watering", wateringPipe, "sounds/selection.mp3", [this](mt::Vec2 point) {
            pourAlong(point);
        }).answers([this] { return watered(); });
    table[kWatering].anyFinger = true;
    table[kWatering].pickedUp = [this] { shower->resetSystem(); };
    table[kWallButton] = SceneStep::button("wall button", wallItem).answers([this] {
        takeButton(wallItem);
        wall->setVisible(true);
        return finale();
    });
    return table;
}

// All the tool buttons sit on the same spot, so at most one may be enabled at a time. That holds
// because takeButton withdraws the pressed one long before an answer offers the next.
mt::MenuItemImage* GamePlaySceneGrowing::addToolButton(const char* file, bool shown) {
    mt::MenuItemImage* item =
        mt::MenuItemImage::create(file, file, [this](mt::Ref* sender) { eventHandler(sender); });
    item->setPosition(kToolButton);
    item->setEnabled(shown);
    item->setVisible(shown);
    buttonMenu->addChild(item);
    return item;
}

void GamePlaySceneGrowing::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "3rd/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    waterGauge = addBar(this, "3rd/waer/1.png", {478.f, 190.f}, mt::Vec2(0.5f, 0.f), 0);
    gaugeCover = addSprite(this, "3rd/waer/soal.png", {478.f, 178.f});
    digTool = addSprite(this, "3rd/tool.png", {-500.f, 358.f});
    for (int i = 0; i < kHoles; ++i) {
        mudSpots[i] = addSprite(this, "3rd/mud/1.png", holePositions[i]);
        mudSpots[i]->setOpacity(0);
    }
    wall = addSprite(this, "3rd/wall.png", {601.f, 177.f});
    wall->setVisible(false);

    seedBasket = addSprite(this, "3rd/basket/bakt.png", {-500.f, 358.f});
    // Seeds at z 1 and the front at z 2 put the seeds between the basket and its front. As
    // children, both move and tilt with the basket.
    basketSeeds = addSprite(seedBasket, "3rd/basket/seads.png", {56.f, 61.f}, 1);
    basketFront = addSprite(seedBasket, "3rd/basket/bakt-2.png", {60.f, 63.f}, 2);
    fallingSeeds = addSprite(this, "3rd/basket/1.png", kHoleTable[0].seedFallStart);
    fallingSeeds->setVisible(false);
    loopFallingSeeds(0);

    wateringPipe = addSprite(this, "3rd/waer/pip.png", {-500.f, 358.f});
    girl = addSprite(this, "3rd/girl.png", {1500.f, 197.5f}, 5);
    // A child of the girl, so it slides in with her and needs no move of its own in the finale.
    girlEye = addSprite(girl, "3rd/eye.png", {184.5f, 394.f});
    girlEye->runAction(mt::RepeatForever::create(mt::Blink::create(2.f, 1)));
    speechBubble = addSprite(this, "3rd/popup/bg.png", {786.f, 308.5f}, 6);
    // Anchored at its lower right corner, so the bubble grows up and to the left from that point
    // when the finale scales it from 0 to 1.
    speechBubble->setAnchorPoint(mt::Vec2(1.f, 0.f));
    speechBubble->setScale(0.f);
    shower = createShower();
    wateringPipe->addChild(shower);
    // A sibling of the bubble, not its child, so it is unaffected by the bubble's scale of 0 and
    // stays unseen through its 0 percent. The finale has to hide both separately.
    speechText = addBar(this, "3rd/popup/text.png", {358.5f, 396.f}, mt::Vec2(0.5f, 1.f), 7);
    speechText->setScaleX(0.83f);
}

void GamePlaySceneGrowing::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/3rd-scene-planting/speaking/start.mp3", false);
    runAction(mt::Sequence::create({mt::DelayTime::create(1.f), mt::CallFunc::create([this] {
                                        if (steps.waiting() == kDigButton)
                                            playEffect("sounds/3rd-scene-planting/speaking/start.mp3", false);
                                    })}));
}

bool GamePlaySceneGrowing::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

void GamePlaySceneGrowing::onTouchMoved(mt::Touch* touch, mt::Event*) {
    steps.touchMoved(touch->getLocation());
}

void GamePlaySceneGrowing::onTouchEnded(mt::Touch*, mt::Event*) {
    steps.touchEnded();
}

// Works in three stages over successive moves. With the line at 211, a move to y 230 only carries
// the pipe; one to y 205 places it there and sets `pouring`; the next move keeps y at 205, follows
// x alone and starts the gauge. The move that crosses the line never starts the gauge itself.
void GamePlaySceneGrowing::pourAlong(mt::Vec2 point) {
    if (!pouring) {
        wateringPipe->setPosition(point);
        if (point.y < kPouringLine) {
            pouring = true;
            playEffect("sounds/3rd-scene-planting/water-sound.mp3", true);
        }
        return;
    }
    wateringPipe->setPositionX(point.x);
    // Without this guard each further move would start another fill and another timer, and each
    // timer would complete the watering step again.
    if (!gaugeStarted) {
        gaugeStarted = true;
        // The watering ends as the gauge is full.
        mt::FiniteTimeAction* fill = mt::ProgressTo::create(3.f, 100.f);
        waterGauge->runAction(fill);
        // Runs on the scene and takes its delay from the fill, so the step ends with the full
        // gauge even if the pipe has been let go, and a changed fill time needs no second edit.
        runAction(mt::Sequence::create({mt::DelayTime::create(fill->getDuration()),
                                        mt::CallFunc::create([this] { steps.complete(kWatering); })}));
    }
}

// Shared by the frame's buttons and the tool buttons, told apart by pointer. A tool button does no
// work here: completing its step is what makes the table play the answer.
void GamePlaySceneGrowing::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) {
        leaveThrough(backItem, &GamePlayScenePostComes::createScene);
    } else if (sender == nextItem) {
        leaveThrough(nextItem, &GamePlaySceneSpa::createScene);
    } else if (sender == toolItem) {
        steps.complete(kDigButton);
    } else if (sender == seedItem) {
        steps.complete(kSeedButton);
    } else if (sender == waterItem) {
        steps.complete(kWaterButton);
    } else if (sender == wallItem) {
        steps.complete(kWallButton);
    }
}

void GamePlaySceneGrowing::takeButton(mt::MenuItemImage* item) {
    item->setEnabled(false);
    // The waiting button pulses, so it can be caught at any size when pressed.
    item->setScale(1.f);
    item->setVisible(false);
}

void GamePlaySceneGrowing::offerButton(mt::MenuItemImage* item) {
    item->setEnabled(true);
    item->setVisible(true);
}

// `speech` is kept as a bare pointer until the tool has arrived, so it must outlive this call; a
// string literal does, the buffer of a temporary string would not.
SceneAnswer GamePlaySceneGrowing::bringTool(mt::MenuItemImage* item, mt::Sprite* tool, const char* speech) {
    takeButton(item);
    SceneAnswer answer;
    answer.startNow(0.5f,
                    [this, tool](float t) { MoveInWithElasticity(tool, kToolWaits.x, kToolWaits.y, t); });
    if (speech) answer.call([this, speech] { playEffect(speech, false); });
    return answer;
}

SceneAnswer GamePlaySceneGrowing::digHole(int hole) {
    // Ends the waiting pulse and undoes whatever size it had reached, so that the spade works at
    // its normal scale.
    digTool->stopAllActions();
    digTool->setScale(1.f);
    // Once is enough, as nothing lowers the spade again; the later holes keep z 3.
    if (hole == 0) digTool->setLocalZOrder(3);
    return SceneAnswer(digTool)
        .wait(0.2f)
        .then(mt::MoveTo::create(0.3f, kHoleTable[hole].digPoint))
        .call([this, hole] {
            playEffect("sounds/3rd-scene-planting/dig-mud-1.mp3", true);
            // Two actions run side by side, a rocking and a bobbing. Each takes 3 times 0.6
            // seconds, 1.8 in all, and so is over before the 2 second wait below lets digDone move
            // the spade. Making them longer than the wait would have them fight with that reset.
            digTool->runAction(mt::Repeat::create(
                mt::Sequence::create({mt::RotateTo::create(0.3f, -6.49f), mt::RotateBy::create(0.3f, 6.49f)}),
                3));
            digTool->runAction(mt::Repeat::create(mt::EaseBounceIn::create(mt::Sequence::create(
                                                      {mt::MoveBy::create(0.3f, mt::Vec2(0.f, -5.f)),
                                                       mt::MoveBy::create(0.3f, mt::Vec2(0.f, 5.f))})),
                                                  3));
            playEffect("sounds/9th-scene-dressup/dig-mud.mp3", false);
            mudSpots[hole]->runAction(mt::FadeIn::create(2.f));
        })
        .wait(2.f)
        .call([this, hole] { digDone(hole); });
}

void GamePlaySceneGrowing::digDone(int hole) {
    // Comes before the seed speech further down, which is also an effect and would be cut off if
    // the order were turned round.
    stopAllEffect();
    if (hole < kHoles - 1) {
        digTool->setRotation(0.f);
        digTool->setPosition(kToolWaits);
        return;
    }
    celebrationBurst->resetSystem();
    digTool->setPosition(kAway);
    toolItem->setVisible(false);
    offerButton(seedItem);
    playEffect("sounds/3rd-scene-planting/speaking/seed.mp3", false);
}

// One hole takes 3.8 seconds: 0.2 of waiting, 0.5 to move, 0.3 to tilt, 0.8 held still, then 2 of
// pouring. The seeds are already looping unseen, so the pour only has to show them.
SceneAnswer GamePlaySceneGrowing::sowHole(int hole) {
    seedBasket->stopAllActions();
    seedBasket->setScale(1.f);
    return SceneAnswer(seedBasket)
        .wait(0.2f)
        .then(mt::MoveTo::create(0.5f, kHoleTable[hole].sowPoint))
        .then(mt::RotateTo::create(0.3f, kHoleTable[hole].tilt))
        .wait(0.8f)
        .call([this] {
            fallingSeeds->setVisible(true);
            playEffect("sounds/3rd-scene-planting/seed-pouring.mp3", true);
        })
        .wait(2.f)
        .call([this, hole] { pourDone(hole); });
}

// Unlike the spade, the basket is only turned upright between holes and stays at the last sowing
// point, so the next move starts from there.
void GamePlaySceneGrowing::pourDone(int hole) {
    fallingSeeds->setVisible(false);
    if (hole < kHoles - 1) {
        seedBasket->setRotation(0.f);
        stopAllEffect();
        // The old loop has to go first: it repeats for ever and would keep pulling the seeds back
        // to the previous hole. Hole + 1 is at most 14 here, the last row.
        fallingSeeds->stopAllActions();
        loopFallingSeeds(hole + 1);
        return;
    }
    stopAllEffect();
    seedBasket->setRotation(0.f);
    seedBasket->setPosition(kAway);
    celebrationBurst->resetSystem();
    offerButton(waterItem);
    playEffect("sounds/3rd-scene-planting/speaking/water.mp3", false);
}

void GamePlaySceneGrowing::loopFallingSeeds(int hole) {
    const mt::Vec2 start = kHoleTable[hole].seedFallStart;
    fallingSeeds->setPosition(start);
    // One round takes a second: half falling, half resting at the bottom, then a jump back in no
    // time. The jump goes to the absolute start, so rounds do not drift.
    fallingSeeds->runAction(mt::RepeatForever::create(
        mt::Sequence::create({mt::MoveBy::create(0.5f, mt::Vec2(0.f, -kHoleTable[hole].seedFall)),
                              mt::DelayTime::create(0.5f), mt::MoveTo::create(0.f, start)})));
}

// Reached through the timer set in pourAlong. It returns an answer with nothing to play, so the
// wall button's step follows directly.
SceneAnswer GamePlaySceneGrowing::watered() {
    shower->stopSystem();
    stopAllEffect();
    wateringPipe->setPosition(kAway);
    celebrationBurst->resetSystem();
    offerButton(wallItem);
    return SceneAnswer::atOnce();
}

// Takes 5 seconds: the girl is in after 1, the text starts to unroll at 3 and is complete at 4,
// and the last second leaves it readable before everything is hidden and celebrated.
SceneAnswer GamePlaySceneGrowing::finale() {
    return SceneAnswer()
        .wait(0.5f)
        .during(0.5f, [this](float t) { MoveInWithElasticity(girl, 807.f, 197.5f, t); })
        .call([this] {
            speechBubble->runAction(mt::ScaleTo::create(0.5f, 1.f));
            playEffect("sounds/3rd-scene-planting/speaking/now i am.mp3", false);
        })
        .wait(2.f)
        .call([this] { speechText->runAction(mt::ProgressTo::create(1.f, 100.f)); })
        .wait(2.f)
        .call([this] {
            speechBubble->setVisible(false);
            speechText->setVisible(false);
            celebrate(this, false);
        });
}
