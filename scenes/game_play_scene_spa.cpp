/*
 * Runs a long chain of steps: two birds are washed, rinsed and dried, then a hut is put together,
 * nailed and painted. init() builds the nodes and gives `steps` the table, whose rows tie a
 * gesture to a method returning the timed answer. Touches reach the rows through the three touch
 * hooks, the two tool buttons through eventHandler() and steps.complete(). An answer also brings
 * in what the next step needs, so the order of the rows and the answers must be changed together.
 * `rubSoundOn` is shared by the rub methods and the touch hooks and tells whether a rub has
 * already started its looping sound.
 */
#include "scenes/game_play_scene_spa.h"

#include <functional>
#include <string>
#include <utility>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_presets.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_cutting_crop.h"
#include "scenes/game_play_scene_growing.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

using Gesture = SceneStep::Gesture;

const char* const kSelection = "sounds/selection.mp3";
// A std::string, not a plain literal pointer, so that file names can be appended with +.
const std::string kHut = "4th/look1/hut making/";

// Where the brush and the towel wait, and where they come back to when the finger lets go.
const mt::Vec2 kToolArrives(177.f, 398.5f);
// Lies 30 units below the arrival point, so a tool rests a little lower once it has been picked up
// and let go.
const mt::Vec2 kToolReturns(177.f, 368.5f);
// The hand while a bird tool is dragged off the birds, and while a hut object is dragged.
const mt::Vec2 kHandAtBirds(544.f, 367.f);
const mt::Vec2 kHandAtHut(774.f, 373.f);
// The hand at the crank and at the raised bucket while they wait.
const mt::Vec2 kHandAtCrank(262.f, 355.f);
const mt::Vec2 kHandAtBucket(123.f, 322.f);

// One place serves every piece, because the next one slides in only after the last has been
// dropped.
const mt::Vec2 kPieceWaits(534.f, 310.f);
// Where each piece settles on the hut.
const mt::Vec2 kPieceTargets[GamePlaySceneSpa::kPieceCount] = {
    {823.f, 289.f}, {823.f, 288.f}, {822.f, 291.f}, {819.f, 295.f}, {814.f, 298.f}};
// Used both as the end of the slide-in and as the home of the carry rows, so the two agree on
// where a nail lies.
const mt::Vec2 kNailWaits[GamePlaySceneSpa::kNailCount] = {{241.f, 104.5f}, {295.5f, 101.5f}};
const mt::Vec2 kHammerWaits(369.f, 325.f);
// Where the hammer strikes each nail.
const mt::Vec2 kStrikeAt[GamePlaySceneSpa::kNailCount] = {{750.f, 382.f}, {810.f, 364.f}};
const mt::Vec2 kPaintBrushDips(246.f, 304.f);
const mt::Vec2 kPaintBrushWaitsToStroke(246.f, 330.f);

// The change rate (0, 1) makes the bar grow in height only, and the midpoint's y picks the end
// that stays put: 1 holds the top, so the water runs downwards, 0 holds the bottom.
mt::ProgressTimer* addBar(mt::Node* parent, const std::string& file, float x, float y, mt::Vec2 midpoint) {
    mt::ProgressTimer* bar = mt::ProgressTimer::create(mt::Sprite::create(file));
    bar->setType(mt::ProgressTimer::Type::Bar);
    bar->setMidpoint(midpoint);
    bar->setBarChangeRate(mt::Vec2(0.f, 1.f));
    bar->setScaleX(0.83f);
    bar->setPosition(x, y);
    parent->addChild(bar, 0);
    return bar;
}

// Opacities follow the levels' low 8 bits.
void setOpacities(mt::Node* a, mt::Node* b, int level) {
    // The mask wraps, it does not clamp: 300 gives 44, and -45 gives 211. Callers that need a
    // definite end value set 0 or 255 themselves, as washingDone() and dryingDone() do.
    a->setOpacity(static_cast<uint8_t>(level & 0xff));
    b->setOpacity(static_cast<uint8_t>(level & 0xff));
}

mt::FiniteTimeAction* call(std::function<void()> fn) {
    return mt::CallFunc::create(std::move(fn));
}
mt::FiniteTimeAction* wait(float seconds) {
    return mt::DelayTime::create(seconds);
}

}  // namespace

mt::Scene* GamePlaySceneSpa::createScene() {
    return createScreenScene<GamePlaySceneSpa>("GamePlaySceneSpa");
}

GamePlaySceneSpa* GamePlaySceneSpa::create() {
    return createScreen<GamePlaySceneSpa>();
}

bool GamePlaySceneSpa::init() {
    if (!loadAd::init()) return false;
    const mt::MenuItemImage::Callback handler = [this](mt::Ref* sender) { eventHandler(sender); };
    buildFrame(this, handler);

    // Made only now that the frame has emptied the texture cache, so their pictures are cached
    // with the scene's others; the loading panel disables the whole menu, these too.
    brushButton =
        mt::MenuItemImage::create("4th/look1/brush-button.png", "4th/look1/brush-button.png", handler);
    brushButton->setPosition(885.f, 319.f);
    towelButton =
        mt::MenuItemImage::create("4th/look1/towal-button.png", "4th/look1/towal-button.png", handler);
    // Shares the brush button's place. It stays hidden and disabled until tapBucket() has finished
    // pouring.
    towelButton->setPosition(885.f, 319.f);
    towelButton->setVisible(false);
    towelButton->setEnabled(false);
    buttonMenu->addChild(towelButton);
    buttonMenu->addChild(brushButton);

    buildPictures();
    buildHut();
    pointingHand = addSprite(this, "pointing-hand.png", kAway, 10);
    verticalExponentialMovementDown(pointingHand);
    // The table reads the buttons, the birds, the tools and the hut parts, so all of them must
    // exist by now.
    steps.setUp(this, pointingHand, stepTable());
    steps.start();
    return true;
}

std::vector<SceneStep> GamePlaySceneSpa::stepTable() {
    // Shared by brush and towel: either bird counts as a target, and the running count goes to the
    // given member function. The pointer is captured by value, since the row outlives this local.
    auto rub = [this](const char* name, mt::Sprite* tool, const char* sound,
                      void (GamePlaySceneSpa::*rubbed)(int)) {
        return SceneStep::rub(name, tool, kToolReturns, {cock, hen}, kHandAtBirds, sound, kRubs,
                              [this, rubbed](int count) { (this->*rubbed)(count); });
    };
    // All carried objects aim at hutBase, whichever part they are; the exact resting place is
    // chosen afterwards by the drop's answer.
    auto onHut = [this](const char* name, mt::Sprite* object, mt::Vec2 home) {
        return SceneStep::carry(name, object, home, {hutBase}, kHandAtHut, kSelection);
    };
    // These rows keep the hand at kAway and let the waiting brush pulse instead. The pulse may be
    // cut at any size, so the answer first stops it and restores scale 1, before the stroke's own
    // moves start on the same sprite.
    auto paint = [this](const char* name, std::function<SceneAnswer()> stroke) {
        SceneStep s = SceneStep::tap(name, paintBrush, kAway, kSelection).answers([this, stroke] {
            paintBrush->stopAllActions();
            paintBrush->setScale(1.f);
            return stroke();
        });
        s.pulses = true;
        return s;
    };

    std::vector<SceneStep> table(kStepCount);
    // Button rows are finished from eventHandler(), which passes the same step value to
    // steps.complete().
    table[kBrushButton] = SceneStep::button("brush button", brushButton).answers([this] {
        return takeTool(brushButton, brush);
    });
    // Picking up the brush plays nothing; the towel plays the selection sound.
    table[kBrushing] = rub("brushing", brush, nullptr, &GamePlaySceneSpa::brushRubbed).answers([this] {
        return washingDone();
    });
    table[kCrank] =
        SceneStep::tap("crank", wellCrank, kHandAtCrank, kSelection).answers([this] { return tapCrank(); });
    table[kBucket] = SceneStep::tap("bucket", wellBucket, kHandAtBucket, kSelection).answers([this] {
        return tapBucket();
    });
    table[kTowelButton] = SceneStep::button("towel button", towelButton).answers([this] {
        return takeTool(towelButton, towel);
    });
    table[kDrying] = rub("drying", towel, kSelection, &GamePlaySceneSpa::towelRubbed).answers([this] {
        return dryingDone();
    });
    // Relies on the piece steps standing next to each other in `Step`, as the nail and hammer
    // loops do for theirs. The index is captured by value because the answer runs long after the
    // loop.
    for (int n = 0; n < kPieceCount; ++n)
        table[kPiece1 + n] =
            onHut("hut piece", hutPieces[n], kPieceWaits).answers([this, n] { return dropPiece(n); });
    for (int k = 0; k < kNailCount; ++k)
        table[kNail1 + k] = onHut("nail", nails[k], kNailWaits[k]).answers([this, k] { return dropNail(k); });
    for (int stroke = 0; stroke < kNailCount; ++stroke) {
        // The hammer follows any finger the scene holds, not only the one that took it.
        table[kFirstHammer + stroke] =
            onHut("hammer", hammer, kHammerWaits).answers([this, stroke] { return strike(stroke); });
        table[kFirstHammer + stroke].anyFinger = true;
    }
    // Both dips share one method. The second shows the other paint because firstStroke() has
    // swapped the textures by then.
    table[kFirstDip] = paint("first dip", [this] { return dip(); });
    table[kFirstPaint] = paint("first paint", [this] { return firstStroke(); });
    table[kSecondDip] = paint("second dip", [this] { return dip(); });
    table[kSecondPaint] = paint("second paint", [this] { return secondStroke(); });
    return table;
}

void GamePlaySceneSpa::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "4th/look1/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    cock = addSprite(this, "4th/look1/cock.png", {468.f, 257.5f});
    hen = addSprite(this, "4th/look1/hen.png", {636.f, 254.5f});
    cockBubbles = addSprite(this, "4th/bubbleSponge.png", {453.f, 241.f});
    henBubbles = addSprite(this, "4th/bubbleSponge.png", {666.f, 231.f});
    // The birds start without foam and with their dirt fully showing; the brush fades one in and
    // the other out.
    setOpacities(cockBubbles, henBubbles, 0);
    cockDirt = addSprite(this, "4th/look1/dirt.png", {441.f, 197.5f});
    henDirt = addSprite(this, "4th/look1/dirt.png", {679.f, 226.f});

    // The order of adding matters: among children of equal z order the later ones are drawn on
    // top, so the wall covers the bucket that rises from behind it.
    wellRope = addSprite(this, "4th/look1/water/roop.png", {117.f, 231.f});
    wellBucket = addSprite(this, "4th/look1/water/well-bakt.png", {111.f, 130.f});
    wellWall = addSprite(this, "4th/look1/water/wall.png", {121.f, 145.f});
    wellCrank = addSprite(this, "4th/look1/water/0.png", {273.f, 246.f});
    // Like the tools and hut parts below, it is parked left of the screen and slides in when its
    // step comes.
    pourBucket = addSprite(this, "4th/look1/water/bakt-2.png", {-500.f, 443.5f});
    waterStream = addBar(this, "4th/look1/water/water-1.png", 583.f, 336.f, mt::Vec2(0.5f, 1.f));
    // At 0 % nothing of the stream is drawn, so it needs no hiding before the pour.
    waterStream->setPercentage(0.f);

    brush = addSprite(this, "4th/look1/brush.png", {-500.f, 398.5f});
    bubbleEmitter = mt::ParticleRain::createWithTotalParticles(100);
    bubbleEmitter->setTexture("4th/look1/bubble.png");
    bubbleEmitter->setPosition(58.f, 54.f);
    bubbleEmitter->setLife(0.7f);
    bubbleEmitter->setStartSize(34.f);
    bubbleEmitter->setEndSize(30.f);
    // Without this the rain preset would spread its particles widely; zero variance lets them all
    // spring from one point on the brush.
    bubbleEmitter->setPosVar(mt::Vec2(0.f, 0.f));
    bubbleEmitter->setSpeed(30.f);
    bubbleEmitter->setSpeedVar(10.f);
    bubbleEmitter->setAngle(0.f);
    bubbleEmitter->setAngleVar(20.f);
    // Ten bubbles a second living 0.7 s make about 7 at a time, far below the 100 the emitter has
    // room for.
    bubbleEmitter->setEmissionRate(10.f);
    bubbleEmitter->setBlendFunc(mt::BlendFunc::alphaPremultiplied());
    // Silent until the first rub: brushRubbed() starts it with resetSystem(). As a child of the
    // brush it follows the finger, and z order -1 draws it behind the brush.
    bubbleEmitter->stopSystem();
    brush->addChild(bubbleEmitter, -1);

    towel = addSprite(this, "4th/look1/towal.png", {-500.f, 398.5f});
}

void GamePlaySceneSpa::buildHut() {
    // The base and the two layers stay invisible until dryingDone() shows them together, when the
    // birds have gone.
    hutBase = addSprite(this, kHut + "hut/6.png", {814.f, 304.f});
    hutLayer8 = addSprite(this, kHut + "hut/8-8.png", {816.f, 304.f});
    hutLayer9 = addSprite(this, kHut + "hut/9-9.png", {817.f, 304.f});
    for (mt::Sprite* layer : {hutBase, hutLayer8, hutLayer9}) layer->setVisible(false);
    // The files count from 1: n = 0 loads "hut/1.png".
    for (int n = 0; n < kPieceCount; ++n)
        hutPieces[n] = addSprite(this, kHut + "hut/" + std::to_string(n + 1) + ".png", {-500.f, 310.f});
    hutLayer7 = addSprite(this, kHut + "hut/7.png", {823.f, 289.f});
    hutLayer7->setVisible(false);
    // The marks fill from the bottom, so taking them to 0 % sinks the nail from its head down.
    nailMarks[0] = addBar(this, kHut + "nail.png", 822.f, 361.f, mt::Vec2(0.f, 0.f));
    nailMarks[1] = addBar(this, kHut + "nail.png", 889.f, 341.5f, mt::Vec2(0.f, 0.f));
    for (mt::ProgressTimer* mark : nailMarks) {
        // Full but hidden. dropNail() shows the mark in place of the carried nail, and strike()
        // empties it.
        mark->setPercentage(100.f);
        mark->setVisible(false);
    }
    tray = addSprite(this, kHut + "tray.png", {-500.f, 94.f});
    nails[0] = addSprite(this, kHut + "nail.png", {-500.f, 105.f});
    nails[1] = addSprite(this, kHut + "nail.png", {-500.f, 94.f});
    hammer = addSprite(this, kHut + "hamr.png", {-500.f, 325.f});
    paintBucket = addSprite(this, kHut + "brush/11.png", {-500.f, 113.5f});
    paintBrush = addSprite(this, kHut + "brush/brush.png", {-500.f, 368.5f});
    // A child of the paint brush, in its coordinates, so the paint travels with the bristles. It
    // is invisible until dip() fades it in.
    brushPaint = addSprite(paintBrush, kHut + "brush/1.png", {192.f, 25.f});
    brushPaint->setOpacity(0);
}

void GamePlaySceneSpa::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/4rth-scene-spa-hen/speaking/start.mp3", false);
    // Runs on the scene itself and belongs to no step, so the clip is started every half second
    // for as long as the scene lives; stopping the effects only cuts the current one.
    runAction(mt::RepeatForever::create(mt::Sequence::create(
        {wait(0.5f), call([this] { playEffect("sounds/4rth-scene-spa-hen/Chicken Sounds.mp3", false); })})));
}

void GamePlaySceneSpa::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) {
        leaveThrough(backItem, &GamePlaySceneGrowing::createScene);
    } else if (sender == nextItem) {
        leaveThrough(nextItem, &GamePlaySceneCuttingCrop::createScene);
    } else if (sender == brushButton) {
        steps.complete(kBrushButton);
    } else if (sender == towelButton) {
        steps.complete(kTowelButton);
    }
}

// The answer of both tool buttons. The button is disabled and hidden straight away, so the same
// tool cannot be fetched twice, and the tool slides in from the left.
SceneAnswer GamePlaySceneSpa::takeTool(mt::MenuItemImage* button, mt::Sprite* tool) {
    button->setEnabled(false);
    button->setScale(1.f);
    button->setVisible(false);
    return SceneAnswer().startNow(
        0.5f, [this, tool](float t) { MoveInWithElasticity(tool, kToolArrives.x, kToolArrives.y, t); });
}

bool GamePlaySceneSpa::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

// The bucket rises by 114 from y = 130 to 244, where it waits for the next tap. The move is
// relative, so it depends on the bucket still being at its starting height.
SceneAnswer GamePlaySceneSpa::tapCrank() {
    return SceneAnswer()
        .wait(0.5f)
        .call([this] { playAnimation(wellCrank, 4, "4th/look1/water/", 0.5f, 1, false); })
        .play(wellBucket, mt::MoveBy::create(2.f, mt::Vec2(0.f, 114.f)));
}

SceneAnswer GamePlaySceneSpa::tapBucket() {
    // From here on the tilted pourBucket stands in for the bucket at the well.
    wellBucket->setVisible(false);
    return SceneAnswer()
        .wait(0.2f)
        .during(0.5f, [this](float t) { MoveInWithElasticity(pourBucket, 570.f, 444.f, t); })
        .during(2.f,
                [this](float t) {
                    // The stream fills over the whole length of this stage while its sound loops;
                    // the call that follows has to stop that sound.
                    waterStream->runAction(mt::ProgressTo::create(t, 100.f));
                    playEffect("sounds/3rd-scene-planting/water-sound.mp3", true);
                })
        .call([this] {
            stopAllEffect();
            waterStream->setVisible(false);
            waterStream->setPosition(kAway);
            pourBucket->setPosition(kAway);
            // Enabled last, so the towel cannot be taken while the water still runs.
            towelButton->setVisible(true);
            towelButton->setEnabled(true);
        });
}

void GamePlaySceneSpa::onTouchMoved(mt::Touch* touch, mt::Event*) {
    const mt::Vec2 point = touch->getLocation();
    // Two passes silence the scene, one for each rubbing tool, each skipped while its own tool
    // rubs, in the tools' order around the rub: the towel's pass cuts the soap loop in the very
    // move that starts it, the towel's own loop starts after the brush's pass; while neither
    // tool rubs, both passes run.
    switch (steps.waiting()) {
        case kBrushing:
            steps.touchMoved(point);
            silence();
            break;
        case kDrying:
            silence();
            steps.touchMoved(point);
            break;
        default:
            silence();
            silence();
            steps.touchMoved(point);
    }
}

// The flag is cleared together with the sound; left true, it would keep the next rub from starting
// its loop again.
void GamePlaySceneSpa::silence() {
    rubSoundOn = false;
    stopAllEffect();
}

// Foam and dirt cross-fade with the count of rubs: at 100 the foam has opacity 100 and the dirt
// 155.
void GamePlaySceneSpa::brushRubbed(int count) {
    setOpacities(cockBubbles, henBubbles, count);
    setOpacities(cockDirt, henDirt, 255 - count);
    // Called for many rubs in a row; the flag keeps them from each starting another loop and
    // restarting the bubbles.
    if (!rubSoundOn) {
        rubSoundOn = true;
        bubbleEmitter->resetSystem();
        playEffect("sounds/4rth-scene-spa-hen/soap-sponge.mp3", true);
    }
}

SceneAnswer GamePlaySceneSpa::washingDone() {
    stopAllEffect();
    rubSoundOn = false;
    // The end levels are set outright, so the result does not depend on the count at which the
    // rubbing ended.
    setOpacities(cockBubbles, henBubbles, 255);
    setOpacities(cockDirt, henDirt, 0);
    celebrationBurst->resetSystem();
    // Takes the bubble emitter along, since that is the brush's child.
    brush->setPosition(kAway);
    return SceneAnswer::atOnce();
}

void GamePlaySceneSpa::towelRubbed(int count) {
    // Only the foam fades here, from 255 down as the count rises; washingDone() has already
    // brought the dirt to zero.
    setOpacities(cockBubbles, henBubbles, 255 - count);
    if (!rubSoundOn) {
        rubSoundOn = true;
        playEffect("sounds/4rth-scene-spa-hen/towel.mp3", true);
    }
}

SceneAnswer GamePlaySceneSpa::dryingDone() {
    rubSoundOn = false;
    stopAllEffect();
    setOpacities(cockBubbles, henBubbles, 0);
    celebrationBurst->resetSystem();
    towel->setPosition(kAway);
    // The birds leave and the first hut piece comes in.
    return SceneAnswer()
        .wait(0.5f)
        .call([this] {
            // The chicken clip may have started again during the half-second wait, so the effects
            // are stopped a second time.
            stopAllEffect();
            cock->setPosition(kAway);
            hen->setPosition(kAway);
            for (mt::Sprite* layer : {hutBase, hutLayer8, hutLayer9}) layer->setVisible(true);
        })
        .wait(0.5f)
        .during(0.5f,
                [this](float t) { MoveInWithElasticity(hutPieces[0], kPieceWaits.x, kPieceWaits.y, t); })
        .call([this] { playEffect("sounds/4rth-scene-spa-hen/house-making/speaking/start.mp3", false); });
}

void GamePlaySceneSpa::onTouchEnded(mt::Touch*, mt::Event*) {
    // A looping rub sound goes on until the next move stops it.
    if (steps.waiting() == kBrushing || steps.waiting() == kDrying) rubSoundOn = false;
    steps.touchEnded();
}

SceneAnswer GamePlaySceneSpa::dropPiece(int n) {
    // The piece first glides from where it was dropped to its own target. Then the next one comes
    // in: n = 0 brings hutPieces[1]. After the last piece there is no next, so the answer goes on
    // with the tray and the nails.
    SceneAnswer settle = SceneAnswer(hutPieces[n]).then(mt::MoveTo::create(0.5f, kPieceTargets[n]));
    if (n + 1 < kPieceCount) {
        mt::Sprite* next = hutPieces[n + 1];
        return settle.during(
            0.5f, [this, next](float t) { MoveInWithElasticity(next, kPieceWaits.x, kPieceWaits.y, t); });
    }
    return settle.wait(1.f)
        .during(0.5f,
                [this](float t) {
                    MoveInWithElasticity(tray, 259.5f, 94.f, t);
                    // Tray and nails slide in with the same duration, so the nails seem to lie on
                    // the tray although they are separate sprites.
                    for (int k = 0; k < kNailCount; ++k)
                        MoveInWithElasticity(nails[k], kNailWaits[k].x, kNailWaits[k].y, t);
                })
        .call([this] { playEffect("sounds/4rth-scene-spa-hen/house-making/speaking/nails.mp3", false); });
}

SceneAnswer GamePlaySceneSpa::dropNail(int k) {
    playEffect("sounds/4rth-scene-spa-hen/house-making/nails.mp3", false);
    // The carried sprite goes away and the mark at the hut takes its place, since only the mark
    // can sink bit by bit.
    nails[k]->setPosition(kAway);
    nailMarks[k]->setVisible(true);
    // After the first nail nothing has to come in, as the second already lies on the tray. After
    // the last one the hammer slides in.
    if (k + 1 < kNailCount) return SceneAnswer();
    return SceneAnswer().during(
        0.5f, [this](float t) { MoveInWithElasticity(hammer, kHammerWaits.x, kHammerWaits.y, t); });
}

SceneAnswer GamePlaySceneSpa::strike(int stroke) {
    SceneAnswer answer(hammer);
    // The hammer jumps from wherever the finger left it to the nail of this stroke, and rests 0.3
    // s before it swings.
    answer.call([this, stroke] { hammer->setPosition(kStrikeAt[stroke]); })
        .wait(0.3f)
        .during(2.5f, [this, stroke](float t) {
            playEffect("sounds/4rth-scene-spa-hen/house-making/Hammer.mp3", true);
            // Three swings of 0.4 + 0.4 s take 2.4 s and so fit into the 2.5 s stage. Each turns
            // to 14.87 degrees and back by the same amount, which leaves the hammer upright for
            // the next stroke.
            hammer->runAction(mt::Repeat::create(mt::Sequence::create({mt::RotateTo::create(0.4f, 14.87f),
                                                                       mt::RotateBy::create(0.4f, -14.87f)}),
                                                 3));
            nailMarks[stroke]->runAction(mt::ProgressTo::create(t, 0.f));
        });
    // With a nail still to strike, the hammer returns to its waiting place, where the next hammer
    // row expects it. Both branches stop the looping hammer sound.
    if (stroke + 1 < kNailCount) {
        return answer.call([this] {
            stopAllEffect();
            hammer->setPosition(kHammerWaits);
        });
    }
    return answer
        .during(0.5f,
                [this](float t) {
                    // Clearing away the tools happens in the same moment as the paint bucket
                    // starts to slide in; the paint brush follows once the bucket is there.
                    stopAllEffect();
                    hammer->setPosition(kAway);
                    tray->setPosition(kAway);
                    celebrationBurst->resetSystem();
                    MoveInWithElasticity(paintBucket, 312.f, 113.5f, t);
                })
        .during(0.5f, [this](float t) { MoveInWithElasticity(paintBrush, 317.f, 368.5f, t); });
}

SceneAnswer GamePlaySceneSpa::dip() {
    return SceneAnswer(paintBrush)
        .then(mt::MoveTo::create(0.5f, kPaintBrushDips))
        .wait(0.5f)
        .during(1.8f,
                [this](float t) {
                    // Three dabs of 0.3 s down and 0.3 s up fill the 1.8 s exactly, while the
                    // paint fades in over the same time. Each dab returns by the 4 units it went
                    // down, so the height does not drift.
                    paintBrush->runAction(mt::Repeat::create(
                        mt::Sequence::create({mt::MoveBy::create(0.3f, mt::Vec2(0.f, -4.f)),
                                              mt::MoveBy::create(0.3f, mt::Vec2(0.f, 4.f))}),
                        3));
                    brushPaint->runAction(mt::FadeIn::create(t));
                })
        .call([this] { paintBrush->setPosition(kPaintBrushWaitsToStroke); });
}

SceneAnswer GamePlaySceneSpa::firstStroke() {
    return SceneAnswer(paintBrush)
        .then(mt::MoveTo::create(0.3f, mt::Vec2(615.f, 406.f)))
        .wait(0.3f)
        .then(mt::MoveTo::create(0.3f, mt::Vec2(738.f, 398.5f)))
        .wait(0.3f)
        .then(mt::MoveTo::create(0.3f, mt::Vec2(834.f, 402.f)))
        .wait(1.f)
        .call([this] { hutLayer7->setVisible(true); })
        .call([this] {
            paintBrush->setPosition(357.f, 368.5f);
            // Only the textures change, so the second dip can use the same sprites. The paint on
            // the brush goes back to opacity 0, or the new colour would show before the brush has
            // been dipped.
            paintBucket->setTexture(kHut + "brush/22.png");
            brushPaint->setTexture(kHut + "brush/2.png");
            brushPaint->setOpacity(0);
        });
}

SceneAnswer GamePlaySceneSpa::secondStroke() {
    return SceneAnswer(paintBrush)
        .then(mt::MoveTo::create(0.3f, mt::Vec2(645.f, 324.f)))
        .wait(0.3f)
        .then(mt::MoveTo::create(0.3f, mt::Vec2(720.f, 321.f)))
        .wait(0.3f)
        .then(mt::MoveTo::create(0.3f, mt::Vec2(685.f, 416.5f)))
        .wait(1.6f)
        .call([this] { hutLayer8->setTexture(kHut + "hut/8.png"); })
        // The last dabs go on while the scene ends.
        .call([this] {
            // Started directly on the brush, outside the answer's own sequence. The three parts
            // take 0.9 s and the wait after them 1 s, so the dabs are over before completion()
            // moves the brush away.
            paintBrush->runAction(mt::Sequence::create({mt::MoveTo::create(0.3f, mt::Vec2(744.f, 312.f)),
                                                        mt::DelayTime::create(0.3f),
                                                        mt::MoveTo::create(0.3f, mt::Vec2(829.f, 347.5f))}));
        })
        .wait(1.f)
        .call([this] { completion(); });
}

void GamePlaySceneSpa::completion() {
    paintBucket->setPosition(kAway);
    paintBrush->setPosition(kAway);
    // The last layer changes its picture here, so the hut is finished before celebrate() begins.
    hutLayer9->setTexture(kHut + "hut/9.png");
    celebrate(this);
}
