/*
 * Plays one fixed chain of taps. init() builds the nodes, hands the rows of stepTable() to `steps`
 * and starts them with the van's arrival. Touches go through onTouchBegan() into `steps`, which
 * calls the tap method of the waiting row. A tap method changes some pictures at once and returns
 * the timed rest as a SceneAnswer. The methods share nothing but the sprites, so each relies on
 * how the earlier ones left them: tapDoor(), for example, ends the knocking that tapLetterbox()
 * started.
 */
#include "scenes/game_play_scene_post_comes.h"

#include <string>
#include <vector>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_growing.h"
#include "scenes/main_menu.h"

using pictures::addSky;
using pictures::addSprite;

mt::Scene* GamePlayScenePostComes::createScene() {
    return createScreenScene<GamePlayScenePostComes>("GamePlayScenePostComes");
}

GamePlayScenePostComes* GamePlayScenePostComes::create() {
    return createScreen<GamePlayScenePostComes>();
}

bool GamePlayScenePostComes::init() {
    if (!loadAd::init()) return false;
    // Must be set before stepTable() runs, which passes it on to the letter box row.
    letterboxRect = mt::Rect(252.f, 206.5f, 79.f, 193.5f);
    buildFrame(this, [this](mt::Ref* sender) { eventHandler(sender); });
    buildPictures();
    // The rows take the sprite pointers as they are now, so the pictures have to be built first.
    steps.setUp(this, pointingHand, stepTable());
    // The van drives up; then it waits for the tap.
    steps.start(SceneAnswer(van)
                    .wait(0.5f)
                    .during(1.f,
                            [this](float t) {
                                playEffect("sounds/2nd-scene-letter/truck-sound.mp3", false);
                                MoveInWithExponential(van, 525.f, 268.f, t);
                            })
                    .call([this] {
                        // Both end with the drive: the truck sound, and the wheels that have been
                        // turning since buildPictures().
                        stopAllEffect();
                        stopTires();
                    }));
    return true;
}

void GamePlayScenePostComes::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 15.f);
    background = addSprite(this, "2nd/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    postmanBody = addSprite(this, "2nd/postman/1.png", {654.f, 316.f});
    postmanBody->setVisible(false);
    postmanBlink = addSprite(this, "2nd/postman/2.png", {641.f, 441.3f});
    postmanBlink->setVisible(false);

    // She waits at half size and is brought to full size by tapDoor(). Her eye and her letter are
    // children, placed in her coordinates, so they move and grow with her.
    girl = addSprite(this, "2nd/girl/girl.png", {448.f, 340.f});
    girl->setScale(0.5f);
    girlEye = addSprite(girl, "2nd/girl/eye.png", {65.f, 361.f});
    girlEye->runAction(mt::RepeatForever::create(mt::Blink::create(2.f, 1)));
    girlLetter = addSprite(girl, "2nd/girl/letter.png", {29.f, 332.f});
    girlLetter->setVisible(false);

    door = addSprite(this, "2nd/door.png", {398.f, 334.f});
    // The anchor on the left edge acts as the hinge: the quarter turn in tapDoor() swings the door
    // about it, not about the middle.
    door->setAnchorPoint(mt::Vec2(0.f, 0.5f));
    postmanLetter = addSprite(this, "2nd/postman/3.png", {312.f, 306.f});
    postmanLetter->setScale(0.5f);
    letterboxMouth = addSprite(this, "2nd/letterbox-mouth.png", {309.f, 282.f});
    // Anchored at its bottom edge, the flap folds down onto that edge when tapLetterbox() scales
    // its height to zero.
    letterboxMouth->setAnchorPoint(mt::Vec2(0.5f, 0.f));

    // Starts beyond the right edge. The arrival slides it to x = 525 and tapVan() on to x = -700;
    // the tires are its children and need no moves of their own.
    van = addSprite(this, "2nd/van/van.png", {1500.f, 268.f});
    tireLeft = addSprite(van, "2nd/van/tire.png", {108.f, 43.f});
    tireRight = addSprite(van, "2nd/van/tire.png", {560.f, 43.f});
    spinTires();

    pointingHand = addSprite(this, "pointing-hand.png", kAway, 10);
    verticalExponentialMovementDown(pointingHand);
    openLetter = addSprite(this, "2nd/open-letter.png", {450.f, 256.f}, 10);
    // Scale zero keeps the letter out of sight until tapGirl() grows it.
    openLetter->setScale(0.f);
}

std::vector<SceneStep> GamePlayScenePostComes::stepTable() {
    // Rows are filled in by enum value, so a new step needs both its place in `Step` and a row
    // here.
    std::vector<SceneStep> table(kStepCount);
    table[kVan] = SceneStep::tap("van", van, {558.f, 432.f}, "sounds/2nd-scene-letter/door-open-Sound.mp3")
                      .answers([this] { return tapVan(); });
    table[kLetterbox] = SceneStep::tap("letter box", letterboxMouth, {312.f, 396.f},
                                       "sounds/2nd-scene-letter/letter-box-open.mp3")
                            .answers([this] { return tapLetterbox(); });
    // The letter box is hit by a fixed area, not by the flap's picture.
    table[kLetterbox].area = letterboxRect;
    // The knocking stops when the door is tapped; nothing plays.
    table[kDoor] =
        SceneStep::tap("door", door, {433.f, 446.5f}, nullptr).answers([this] { return tapDoor(); });
    table[kPostman] = SceneStep::tap("postman", postmanBody, {750.f, 350.5f},
                                     "sounds/2nd-scene-letter/speaking/when-postman-give-letter.mp3")
                          .answers([this] { return tapPostman(); });
    table[kGirl] =
        SceneStep::tap("girl", girl, {532.f, 487.f}, "sounds/2nd-scene-letter/speaking/letter-note.mp3")
            .answers([this] { return tapGirl(); });
    return table;
}

bool GamePlayScenePostComes::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

SceneAnswer GamePlayScenePostComes::tapVan() {
    // Shown at the tap, half a second before the van moves, so he is already standing there when
    // it pulls away.
    postmanBody->setVisible(true);
    postmanBlink->setVisible(true);
    postmanBlink->runAction(mt::RepeatForever::create(mt::Blink::create(3.f, 2)));
    return SceneAnswer(van)
        .wait(0.5f)
        .during(1.f,
                [this](float t) {
                    MoveInWithExponential(van, -700.f, 268.f, t);
                    // The arrival stopped the wheels, so they have to be started again for this
                    // drive.
                    spinTires();
                })
        .call([this] { stopTires(); });
}

SceneAnswer GamePlayScenePostComes::tapLetterbox() {
    postmanBody->setLocalZOrder(3);
    // Only the height shrinks; the flap keeps its current width. After it the letter grows from
    // half to full size on its way to the door. The knocking loops, because nobody knows how long
    // the door will wait for its tap.
    return SceneAnswer(letterboxMouth)
        .wait(0.3f)
        .then(mt::ScaleTo::create(0.5f, letterboxMouth->getScaleX(), 0.f))
        .wait(0.5f)
        .play(postmanLetter, mt::Spawn::create({mt::ScaleTo::create(1.f, 1.f),
                                                mt::MoveTo::create(1.f, mt::Vec2(554.f, 408.f))}))
        .call([this] { playEffect("sounds/2nd-scene-letter/knocking-Sound.mp3", true); });
}

SceneAnswer GamePlayScenePostComes::tapDoor() {
    stopAllEffect();
    // The door turns on its own beside the returned answer. Its 0.5 s equal the answer's first
    // wait, so the girl steps forward as the door stands open.
    door->runAction(mt::Sequence::create({mt::RotateBy::create(0.5f, mt::Vec3(0.f, 90.f, 0.f)),
                                          mt::CallFunc::create([this] { girl->setLocalZOrder(3); })}));
    return SceneAnswer(girl)
        .wait(0.5f)
        .then(mt::Spawn::create(
            {mt::MoveTo::create(0.5f, mt::Vec2(448.f, 323.5f)), mt::ScaleTo::create(0.5f, 1.f)}))
        .wait(0.5f)
        .call([this] {
            pointingHand->setTexture("pointing-hand2.png");
            // The old up-and-down movement is endless and has to go before the sideways one
            // starts, or both would pull at the hand.
            pointingHand->stopAllActions();
            horiZontalExponentialMovementBack(pointingHand);
        });
}

SceneAnswer GamePlayScenePostComes::tapPostman() {
    // One letter appears as the other vanishes, in the same call, so it looks like a single letter
    // changing hands.
    girlLetter->setVisible(true);
    postmanLetter->setVisible(false);
    return SceneAnswer().wait(0.5f);
}

SceneAnswer GamePlayScenePostComes::tapGirl() {
    girlLetter->setVisible(false);
    // The letter grows for 1 s, stays for 2 s and shrinks for 0.5 s, so the celebration comes
    // about 3.5 s into the answer.
    return SceneAnswer(openLetter)
        .then(mt::ScaleTo::create(1.f, 1.f))
        .wait(2.f)
        .play(openLetter, mt::ScaleTo::create(0.5f, 0.f))
        .call([this] { completion(); });
}

void GamePlayScenePostComes::completion() {
    celebrate(this);
}

void GamePlayScenePostComes::spinTires() {
    // The actions never end by themselves. Each call must be paired with stopTires() before the
    // next one, or the tires would carry two turns at once.
    for (mt::Sprite* tire : {tireLeft, tireRight})
        tire->runAction(mt::RepeatForever::create(mt::RotateBy::create(2.f, -360.f)));
}

void GamePlayScenePostComes::stopTires() {
    tireLeft->stopAllActions();
    tireRight->stopAllActions();
}

void GamePlayScenePostComes::eventHandler(mt::Ref* sender) {
    answerButton(this);
    // The scene factories are passed on as functions, not called here.
    if (sender == backItem) {
        leaveThrough(backItem, &MainMenu::createScene);
    } else if (sender == nextItem) {
        leaveThrough(nextItem, &GamePlaySceneGrowing::createScene);
    }
}
