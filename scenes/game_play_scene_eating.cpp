/*
 * Builds the feeding picture once and hands the play to a table of four steps, each pairing an
 * item to touch with the animation that answers it. The touch hooks pass positions on to `steps`,
 * and each answer returns a SceneAnswer, a chain of actions and callbacks. The sprites must exist
 * before the table is made, because its rows copy their pointers. The lips are shared state: a
 * carried item shows them when picked up and hides them when let go, while an eaten item's answer
 * hides them once its chain gets that far.
 */
#include "scenes/game_play_scene_eating.h"

#include <utility>
#include <vector>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_cutting_crop.h"
#include "scenes/game_play_scene_grown_vegis.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

// Used twice: the lips picture stands here and swallowed food moves here, so a change shifts both
// together. The glass does not use it; drinkJuice has its own spot at (531, 310).
const mt::Vec2 kMouth(480.f, 377.5f);
// Each home serves both the sprite's first position and its carry step, so an item let go returns
// to where it was first drawn.
const mt::Vec2 kGlassHome(246.f, 158.5f);
const mt::Vec2 kPieceHome(633.f, 206.5f);
const mt::Vec2 kIceCreamHome(712.f, 145.f);
const mt::Vec2 kHandAtGlass(247.f, 250.f);
const mt::Vec2 kHandAtPlate(450.f, 189.f);
const mt::Vec2 kHandAtIceCream(697.f, 202.f);

// Into the mouth: to the lips while shrinking to nothing, in 1 s.
mt::FiniteTimeAction* swallow() {
    // Both actions last 1 s, so the food reaches scale 0 just as it arrives at the mouth. Nothing
    // scales it up again, so an eaten sprite needs no hiding.
    return mt::Spawn::create({mt::MoveTo::create(1.f, kMouth), mt::ScaleTo::create(1.f, 0.f)});
}

}  // namespace

mt::Scene* GamePlaySceneEating::createScene() {
    return createScreenScene<GamePlaySceneEating>("GamePlaySceneEating");
}

GamePlaySceneEating* GamePlaySceneEating::create() {
    return createScreen<GamePlaySceneEating>();
}

bool GamePlaySceneEating::init() {
    if (!loadAd::init()) return false;
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    // Must come before stepTable(): the rows and setUp take the sprite pointers as they are at
    // that moment, and these are still null before the pictures are built.
    buildPictures();
    steps.setUp(this, pointingHand, stepTable());
    steps.start();
    return true;
}

// The row shared by glass, chicken and ice cream. Its goal is the lips sprite, and the caller adds
// the answer that plays on contact.
SceneStep GamePlaySceneEating::feed(const char* name, mt::Sprite* item, mt::Vec2 home, mt::Vec2 hand) {
    SceneStep s = SceneStep::carry(name, item, home, {girlLips}, kAway, "sounds/selection.mp3");
    s.hand = hand;
    s.pulses = false;
    s.belongsToLastTouch = true;
    // While an item is held the hand is out of sight: the lips she shows are where it goes.
    s.pickedUp = [this, item] {
        // Raised while carried, to draw over siblings with a lower z. An item let go drops back to
        // 0 below; an eaten one is put back to 0 by its answer.
        item->setLocalZOrder(5);
        pointingHand->setPosition(kAway);
        girlLips->setVisible(true);
    };
    s.letGo = [this, item] {
        girlLips->setVisible(false);
        item->setLocalZOrder(0);
    };
    return s;
}

std::vector<SceneStep> GamePlaySceneEating::stepTable() {
    // Rows are stored by their enum value, so the order of `Step` is the order of play and a new
    // step needs both an enum entry and a row here.
    std::vector<SceneStep> table(kStepCount);
    table[kGlass] = feed("glass", glass, kGlassHome, kHandAtGlass).answers([this] { return drinkJuice(); });
    // The piece appears beside the plate, and waits at once: a touch that also lies on it picks
    // it up.
    table[kPlate] =
        SceneStep::tap("plate", plateChicken, kHandAtPlate, "sounds/selection.mp3").answers([this] {
            chickenPiece->setVisible(true);
            return SceneAnswer::atOnce();
        });
    table[kPlate].touchGoesOn = true;
    table[kChicken] =
        feed("chicken", chickenPiece, kPieceHome, kAway).answers([this] { return eatChicken(); });
    // feed() turns pulsing off. This row turns it on again because its hand position is kAway, so
    // the piece itself has to draw the eye.
    table[kChicken].pulses = true;
    table[kIceCream] =
        feed("ice cream", iceCream, kIceCreamHome, kHandAtIceCream).answers([this] { return eatIceCream(); });
    return table;
}

void GamePlaySceneEating::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "5th/bg.png", {0.f, 0.f});
    // With the anchor in the lower left corner, position (0, 0) lines the picture up with the
    // corner of the layer.
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    girlEyes = addSprite(this, "5th/eye.png", {484.7f, 417.3f});
    girlEyes->runAction(mt::RepeatForever::create(mt::Blink::create(2.f, 1)));
    girlLips = addSprite(this, "5th/lips.png", kMouth);
    girlLips->setVisible(false);
    plate = addSprite(this, "5th/chikn/plate.png", {463.f, 77.f});
    iceCreamCup = addSprite(this, "5th/icecream/1.png", {700.f, 115.f});

    glass = addSprite(this, "5th/glass/11.png", kGlassHome);
    // The midpoint's y of 0 fixes the bar's lower edge and the change rate (0, 1) varies its
    // height alone: at 50 percent the lower half of the juice shows. The position is in the
    // glass's coordinates, so the juice moves and tilts with it.
    juiceLevel = mt::ProgressTimer::create(mt::Sprite::create("5th/glass/gt.png"));
    juiceLevel->setType(mt::ProgressTimer::Type::Bar);
    juiceLevel->setMidpoint(mt::Vec2(0.5f, 0.f));
    juiceLevel->setBarChangeRate(mt::Vec2(0.f, 1.f));
    juiceLevel->setPercentage(100.f);
    juiceLevel->setPosition(35.5f, 62.f);
    glass->addChild(juiceLevel, 0);

    plateChicken = addSprite(this, "5th/chikn/2.png", {472.f, 134.5f});
    chickenPiece = addSprite(this, "5th/chikn/1.png", kPieceHome);
    // Hidden at its home until the tap on the plate's chicken reveals it.
    chickenPiece->setVisible(false);
    iceCream = addSprite(this, "5th/icecream/2.png", kIceCreamHome);
    cropsPopup = addSprite(this, "5th/popup.png", {552.f, 372.f});
    cropsPopup->setAnchorPoint(mt::Vec2(0.f, 0.f));
    // Scale 0 keeps the popup unseen without hiding it, so eatIceCream only has to scale it to 1.
    cropsPopup->setScale(0.f);

    pointingHand = addSprite(this, "pointing-hand.png", kHandAtGlass, 10);
    verticalExponentialMovementDown(pointingHand);
}

void GamePlaySceneEating::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/5th-scene-eating/speaking/start.mp3", false);
    runAction(mt::Sequence::create({mt::DelayTime::create(1.f), mt::CallFunc::create([this] {
                                        // Tested when the second is over, not when it starts, so a
                                        // quick child does not hear the juice line for a step
                                        // already past.
                                        if (steps.waiting() == kGlass)
                                            playEffect("sounds/5th-scene-eating/speaking/juice.mp3", false);
                                    })}));
}

bool GamePlaySceneEating::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

void GamePlaySceneEating::onTouchMoved(mt::Touch* touch, mt::Event*) {
    steps.touchMoved(touch->getLocation());
}

void GamePlaySceneEating::onTouchEnded(mt::Touch*, mt::Event*) {
    steps.touchEnded();
}

// The glass tilts at her lips and empties over 3 s, then stands back in its place, empty.
SceneAnswer GamePlaySceneEating::drinkJuice() {
    // This sound loops until the stopAllEffect() in the last callback.
    playEffect("sounds/5th-scene-eating/drink-jiuce.mp3", true);
    playEffect("sounds/5th-scene-eating/exression-2.mp3", false);
    glass->setLocalZOrder(0);
    // Moving, tilting and draining follow one another: 0.5 + 0.5 + 3 = 4 s until the callback. The
    // draining runs on the juice bar, the other two on the glass.
    return SceneAnswer(glass)
        .then(mt::MoveTo::create(0.5f, mt::Vec2(531.f, 310.f)))
        .then(mt::RotateTo::create(0.5f, -15.81f))
        .play(juiceLevel, mt::ProgressTo::create(3.f, 0.f))
        .call([this] {
            // Has to come before the spoken line below, which it would otherwise silence along
            // with the drinking loop.
            stopAllEffect();
            celebrationBurst->resetSystem();
            glass->setRotation(0.f);
            glass->setPosition(kGlassHome);
            girlLips->setVisible(false);
            playEffect("sounds/5th-scene-eating/speaking/chicken.mp3", false);
        });
}

SceneAnswer GamePlaySceneEating::eatChicken() {
    chickenPiece->setLocalZOrder(0);
    playEffect("sounds/5th-scene-eating/eat-1.mp3", true);
    playEffect("sounds/5th-scene-eating/exression-2.mp3", false);
    return SceneAnswer(chickenPiece).then(swallow()).call([this] {
        // Ends the chewing loop first, so that the line for the next food is not cut off.
        stopAllEffect();
        girlLips->setVisible(false);
        celebrationBurst->resetSystem();
        playEffect("sounds/5th-scene-eating/speaking/custard.mp3", false);
    });
}

// After the ice cream the popup grows for 1 s and stays; 3 s after it began the scene is done.
SceneAnswer GamePlaySceneEating::eatIceCream() {
    playEffect("sounds/5th-scene-eating/eat-2.mp3", true);
    playEffect("sounds/5th-scene-eating/exression-2.mp3", false);
    iceCream->setLocalZOrder(0);
    return SceneAnswer(iceCream)
        .then(swallow())
        .call([this] {
            // This only starts the growth and does not hold up the chain, so the 3 s wait runs
            // alongside it: 1 s of growing, then 2 s at full size.
            cropsPopup->runAction(mt::ScaleTo::create(1.f, 1.f));
            playEffect("sounds/5th-scene-eating/speaking/my crops-popup.mp3", false);
        })
        .wait(3.f)
        .call([this] {
            cropsPopup->setVisible(false);
            stopAllEffect();
            // The lips stay up through the popup here, whereas the other two answers hide them as
            // soon as the food is gone.
            girlLips->setVisible(false);
            celebrate(this);
        });
}

void GamePlaySceneEating::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) {
        // Passes the scene's factory rather than a scene, so no target scene is built by this
        // call's arguments.
        leaveThrough(backItem, &GamePlaySceneCuttingCrop::createScene);
    } else if (sender == nextItem) {
        leaveThrough(nextItem, &GamePlaySceneGrownVegis::createScene);
    }
}
