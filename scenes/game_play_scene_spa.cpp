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

const mt::Vec2 kAway(1100.f, 1100.f);
const char* const kSelection = "sounds/selection.mp3";
const std::string kHut = "4th/look1/hut making/";

// Where the brush and the towel wait, and where they come back to when the finger lets go.
const mt::Vec2 kToolArrives(177.f, 398.5f);
const mt::Vec2 kToolReturns(177.f, 368.5f);
// The hand while a bird tool is dragged off the birds, and while a hut object is dragged.
const mt::Vec2 kHandAtBirds(544.f, 367.f);
const mt::Vec2 kHandAtHut(774.f, 373.f);

const mt::Vec2 kPieceWaits(534.f, 310.f);
// Where each piece settles on the hut (entry n for piece n).
const mt::Vec2 kPieceTargets[6] = {
    {}, {823.f, 289.f}, {823.f, 288.f}, {822.f, 291.f}, {819.f, 295.f}, {814.f, 298.f}};
const mt::Vec2 kNailWaits[3] = {{}, {241.f, 104.5f}, {295.5f, 101.5f}};
const mt::Vec2 kHammerWaits(369.f, 325.f);
// Where the hammer strikes nail 1 and nail 2.
const mt::Vec2 kStrikeAt[3] = {{}, {750.f, 382.f}, {810.f, 364.f}};
const mt::Vec2 kPaintBrushDips(246.f, 304.f);
const mt::Vec2 kPaintBrushWaitsToStroke(246.f, 330.f);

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

bool hit(const mt::Node* node, mt::Vec2 point) {
    return node->getBoundingBox().containsPoint(point);
}

bool touches(const mt::Node* a, const mt::Node* b) {
    return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

// Opacities follow the levels' low 8 bits.
void setOpacities(mt::Node* a, mt::Node* b, int level) {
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
    ScalingWithBounce(brushButton);
    towelButton =
        mt::MenuItemImage::create("4th/look1/towal-button.png", "4th/look1/towal-button.png", handler);
    towelButton->setPosition(885.f, 319.f);
    towelButton->setVisible(false);
    towelButton->setEnabled(false);
    buttonMenu->addChild(towelButton);
    buttonMenu->addChild(brushButton);

    buildPictures();
    buildHut();
    pointingHand = addSprite(this, "pointing-hand.png", kAway, 10);
    verticalExponentialMovementDown(pointingHand);
    return true;
}

void GamePlaySceneSpa::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "4th/look1/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    cock = addSprite(this, "4th/look1/cock.png", {468.f, 257.5f});
    hen = addSprite(this, "4th/look1/hen.png", {636.f, 254.5f});
    cockBubbles = addSprite(this, "4th/bubbleSponge.png", {453.f, 241.f});
    henBubbles = addSprite(this, "4th/bubbleSponge.png", {666.f, 231.f});
    setOpacities(cockBubbles, henBubbles, bubbleLevel);
    cockDirt = addSprite(this, "4th/look1/dirt.png", {441.f, 197.5f});
    henDirt = addSprite(this, "4th/look1/dirt.png", {679.f, 226.f});

    wellRope = addSprite(this, "4th/look1/water/roop.png", {117.f, 231.f});
    wellBucket = addSprite(this, "4th/look1/water/well-bakt.png", {111.f, 130.f});
    wellWall = addSprite(this, "4th/look1/water/wall.png", {121.f, 145.f});
    wellCrank = addSprite(this, "4th/look1/water/0.png", {273.f, 246.f});
    pourBucket = addSprite(this, "4th/look1/water/bakt-2.png", {-500.f, 443.5f});
    waterStream = addBar(this, "4th/look1/water/water-1.png", 583.f, 336.f, mt::Vec2(0.5f, 1.f));
    waterStream->setPercentage(0.f);

    brush = addSprite(this, "4th/look1/brush.png", {-500.f, 398.5f});
    bubbleEmitter = mt::ParticleRain::createWithTotalParticles(100);
    bubbleEmitter->setTexture("4th/look1/bubble.png");
    bubbleEmitter->setPosition(58.f, 54.f);
    bubbleEmitter->setLife(0.7f);
    bubbleEmitter->setStartSize(34.f);
    bubbleEmitter->setEndSize(30.f);
    bubbleEmitter->setPosVar(mt::Vec2(0.f, 0.f));
    bubbleEmitter->setSpeed(30.f);
    bubbleEmitter->setSpeedVar(10.f);
    bubbleEmitter->setAngle(0.f);
    bubbleEmitter->setAngleVar(20.f);
    bubbleEmitter->setEmissionRate(10.f);
    bubbleEmitter->setBlendFunc(mt::BlendFunc::alphaPremultiplied());
    bubbleEmitter->stopSystem();
    brush->addChild(bubbleEmitter, -1);

    towel = addSprite(this, "4th/look1/towal.png", {-500.f, 398.5f});
}

void GamePlaySceneSpa::buildHut() {
    hutBase = addSprite(this, kHut + "hut/6.png", {814.f, 304.f});
    hutLayer8 = addSprite(this, kHut + "hut/8-8.png", {816.f, 304.f});
    hutLayer9 = addSprite(this, kHut + "hut/9-9.png", {817.f, 304.f});
    for (mt::Sprite* layer : {hutBase, hutLayer8, hutLayer9}) layer->setVisible(false);
    for (int n = 1; n <= 5; ++n)
        hutPieces[n] = addSprite(this, kHut + "hut/" + std::to_string(n) + ".png", {-500.f, 310.f});
    hutLayer7 = addSprite(this, kHut + "hut/7.png", {823.f, 289.f});
    hutLayer7->setVisible(false);
    // The marks fill from the bottom, so taking them to 0 % sinks the nail from its head down.
    nailMarks[1] = addBar(this, kHut + "nail.png", 822.f, 361.f, mt::Vec2(0.f, 0.f));
    nailMarks[2] = addBar(this, kHut + "nail.png", 889.f, 341.5f, mt::Vec2(0.f, 0.f));
    for (int k = 1; k <= 2; ++k) {
        nailMarks[k]->setPercentage(100.f);
        nailMarks[k]->setVisible(false);
    }
    tray = addSprite(this, kHut + "tray.png", {-500.f, 94.f});
    nails[1] = addSprite(this, kHut + "nail.png", {-500.f, 105.f});
    nails[2] = addSprite(this, kHut + "nail.png", {-500.f, 94.f});
    hammer = addSprite(this, kHut + "hamr.png", {-500.f, 325.f});
    paintBucket = addSprite(this, kHut + "brush/11.png", {-500.f, 113.5f});
    paintBrush = addSprite(this, kHut + "brush/brush.png", {-500.f, 368.5f});
    brushPaint = addSprite(paintBrush, kHut + "brush/1.png", {192.f, 25.f});
    brushPaint->setOpacity(0);
}

void GamePlaySceneSpa::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/4rth-scene-spa-hen/speaking/start.mp3", false);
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
        takeTool(brushButton, brush, 1);
    } else if (sender == towelButton) {
        takeTool(towelButton, towel, 2);
    }
}

void GamePlaySceneSpa::takeTool(mt::MenuItemImage* button, mt::Sprite* tool, int state) {
    button->setEnabled(false);
    button->setScale(1.f);
    button->setVisible(false);
    MoveInWithElasticity(tool, kToolArrives.x, kToolArrives.y, 0.5f);
    runAction(mt::Sequence::create({wait(0.5f), call([this, tool, state] {
                                        ScalingWithBounce(tool);
                                        toolState = state;
                                        toolActive = true;
                                    })}));
}

bool GamePlaySceneSpa::onTouchBegan(mt::Touch* touch, mt::Event*) {
    // In the layer's space (the frame converts every touch), where the boxes are laid out.
    const mt::Vec2 point = touch->getLocation();
    touchSparkle->setPosition(point);
    touchSparkle->resetSystem();

    if (toolActive && toolState == 1 && hit(brush, point)) {
        brush->stopAllActions();
        brush->setScale(1.f);
        return true;
    }
    if (crankArmed && hit(wellCrank, point)) {
        crankArmed = false;
        tapCrank();
    }
    if (bucketArmed && hit(wellBucket, point)) {
        bucketArmed = false;
        tapBucket();
    }
    if (toolActive && toolState == 2 && hit(towel, point)) {
        playEffect(kSelection, false);
        towel->stopAllActions();
        towel->setScale(1.f);
        return true;
    }
    return hutTouchBegan(point);
}

void GamePlaySceneSpa::tapCrank() {
    playEffect(kSelection, false);
    handAway();
    runAction(mt::Sequence::create({wait(0.5f), call([this] {
                                        playAnimation(wellCrank, 4, "4th/look1/water/", 0.5f, 1, false);
                                        wellBucket->runAction(mt::MoveBy::create(2.f, mt::Vec2(0.f, 114.f)));
                                    }),
                                    wait(2.f), call([this] {
                                        handTo(123.f, 322.f);
                                        bucketArmed = true;
                                    })}));
}

void GamePlaySceneSpa::tapBucket() {
    playEffect(kSelection, false);
    handAway();
    wellBucket->setVisible(false);
    runAction(mt::Sequence::create({wait(0.2f),
                                    call([this] { MoveInWithElasticity(pourBucket, 570.f, 444.f, 0.5f); }),
                                    wait(0.5f), call([this] {
                                        waterStream->runAction(mt::ProgressTo::create(2.f, 100.f));
                                        playEffect("sounds/3rd-scene-planting/water-sound.mp3", true);
                                    }),
                                    wait(2.f), call([this] {
                                        stopAllEffect();
                                        waterStream->setVisible(false);
                                        waterStream->setPosition(kAway);
                                        pourBucket->setPosition(kAway);
                                        towelButton->setVisible(true);
                                        towelButton->setEnabled(true);
                                        ScalingWithBounce(towelButton);
                                    })}));
}

void GamePlaySceneSpa::onTouchMoved(mt::Touch* touch, mt::Event*) {
    const mt::Vec2 point = touch->getLocation();
    // Each block that is not the active tool's silences the scene: this cuts the other tool's
    // loop, and while neither tool is active any sound at all.
    if (toolActive && toolState == 1) {
        brushMove(point);
    } else {
        rubSoundOn = false;
        stopAllEffect();
    }
    if (toolActive && toolState == 2) {
        towelMove(point);
    } else {
        rubSoundOn = false;
        stopAllEffect();
    }
    hutTouchMoved(point);
}

bool GamePlaySceneSpa::rubWith(mt::Sprite* tool, mt::Vec2 point) {
    tool->setPosition(point);
    handTo(kHandAtBirds.x, kHandAtBirds.y);
    // A move that touches both birds counts once.
    if (!touches(tool, cock) && !touches(tool, hen)) return false;
    handAway();
    return true;
}

void GamePlaySceneSpa::brushMove(mt::Vec2 point) {
    if (!rubWith(brush, point)) return;
    --dirtLevel;
    ++bubbleLevel;
    setOpacities(cockBubbles, henBubbles, bubbleLevel);
    setOpacities(cockDirt, henDirt, dirtLevel);
    if (!rubSoundOn) {
        rubSoundOn = true;
        bubbleEmitter->resetSystem();
        playEffect("sounds/4rth-scene-spa-hen/soap-sponge.mp3", true);
    }
    if (dirtLevel < 100) washingDone();
}

void GamePlaySceneSpa::washingDone() {
    stopAllEffect();
    rubSoundOn = false;
    dirtLevel = 0;
    bubbleLevel = 255;
    setOpacities(cockBubbles, henBubbles, bubbleLevel);
    setOpacities(cockDirt, henDirt, dirtLevel);
    celebrationBurst->resetSystem();
    brush->setPosition(kAway);
    toolActive = false;
    crankArmed = true;
    handTo(262.f, 355.f);
}

void GamePlaySceneSpa::towelMove(mt::Vec2 point) {
    if (!rubWith(towel, point)) return;
    --towelLevel;
    setOpacities(cockBubbles, henBubbles, towelLevel);
    if (!rubSoundOn) {
        rubSoundOn = true;
        playEffect("sounds/4rth-scene-spa-hen/towel.mp3", true);
    }
    if (towelLevel < 100) dryingDone();
}

void GamePlaySceneSpa::dryingDone() {
    rubSoundOn = false;
    stopAllEffect();
    towelLevel = 0;
    setOpacities(cockBubbles, henBubbles, towelLevel);
    celebrationBurst->resetSystem();
    towel->setPosition(kAway);
    toolActive = false;
    toolState = -1;
    // The birds leave and the first hut piece comes in.
    runAction(mt::Sequence::create(
        {wait(0.5f), call([this] {
             stopAllEffect();
             cock->setPosition(kAway);
             hen->setPosition(kAway);
             for (mt::Sprite* layer : {hutBase, hutLayer8, hutLayer9}) layer->setVisible(true);
         }),
         wait(0.5f), call([this] { MoveInWithElasticity(hutPieces[1], kPieceWaits.x, kPieceWaits.y, 0.5f); }),
         wait(0.5f), call([this] {
             ScalingWithBounce(hutPieces[1]);
             pieceAvailable[1] = true;
             playEffect("sounds/4rth-scene-spa-hen/house-making/speaking/start.mp3", false);
         })}));
}

void GamePlaySceneSpa::onTouchEnded(mt::Touch*, mt::Event*) {
    if (toolActive && toolState == 1) returnTool(brush);
    if (toolActive && toolState == 2) returnTool(towel);
    hutTouchEnded();
}

void GamePlaySceneSpa::returnTool(mt::Sprite* tool) {
    tool->setPosition(kToolReturns);
    handAway();
    ScalingWithBounce(tool);
    // A looping rub sound goes on until the next move stops it.
    rubSoundOn = false;
}

bool GamePlaySceneSpa::hutTouchBegan(mt::Vec2 point) {
    for (int n = 1; n <= 5; ++n) {
        if (pieceAvailable[n] && !pieceHeld[n] && hit(hutPieces[n], point)) {
            playEffect(kSelection, false);
            hutPieces[n]->stopAllActions();
            hutPieces[n]->setScale(1.f);
            pieceHeld[n] = true;
            return true;
        }
    }
    for (int k = 1; k <= 2; ++k) {
        if (nailAvailable[k] && !nailHeld[k] && hit(nails[k], point)) {
            playEffect(kSelection, false);
            nails[k]->stopAllActions();
            nails[k]->setScale(1.f);
            nailHeld[k] = true;
            return true;
        }
    }
    if (toolActive && (toolState == 10 || toolState == 11) && hit(hammer, point)) {
        playEffect(kSelection, false);
        hammer->stopAllActions();
        hammer->setScale(1.f);
        return true;
    }
    // Taps on the paint brush start its next dip or stroke and leave the touch unclaimed.
    if (dip1Armed && hit(paintBrush, point)) startPainting(dip1Armed, dip(stroke1Armed));
    if (stroke1Armed && hit(paintBrush, point)) startPainting(stroke1Armed, firstStroke());
    if (dip2Armed && hit(paintBrush, point)) startPainting(dip2Armed, dip(stroke2Armed));
    if (stroke2Armed && hit(paintBrush, point)) startPainting(stroke2Armed, secondStroke());
    return false;
}

void GamePlaySceneSpa::hutTouchMoved(mt::Vec2 point) {
    for (int n = 1; n <= 5; ++n) {
        if (pieceAvailable[n] && pieceHeld[n]) {
            if (dragOntoHut(hutPieces[n], point)) dropPiece(n);
            return;
        }
    }
    for (int k = 1; k <= 2; ++k) {
        if (nailAvailable[k] && nailHeld[k]) {
            if (dragOntoHut(nails[k], point)) dropNail(k);
            return;
        }
    }
    if (toolActive && (toolState == 10 || toolState == 11)) {
        if (dragOntoHut(hammer, point)) strike(toolState == 10 ? 1 : 2);
    }
}

bool GamePlaySceneSpa::dragOntoHut(mt::Sprite* object, mt::Vec2 point) {
    object->setPosition(point);
    handTo(kHandAtHut.x, kHandAtHut.y);
    if (!touches(object, hutBase)) return false;
    handAway();
    return true;
}

void GamePlaySceneSpa::dropPiece(int n) {
    pieceAvailable[n] = false;
    mt::FiniteTimeAction* settle = mt::MoveTo::create(0.5f, kPieceTargets[n]);
    if (n < 5) {
        mt::Sprite* next = hutPieces[n + 1];
        hutPieces[n]->runAction(mt::Sequence::create(
            {settle, call([this, next] { MoveInWithElasticity(next, kPieceWaits.x, kPieceWaits.y, 0.5f); }),
             wait(0.5f), call([this, next, n] {
                 ScalingWithBounce(next);
                 pieceAvailable[n + 1] = true;
             })}));
        return;
    }
    hutPieces[n]->runAction(mt::Sequence::create(
        {settle, wait(1.f), call([this] {
             MoveInWithElasticity(tray, 259.5f, 94.f, 0.5f);
             for (int k = 1; k <= 2; ++k)
                 MoveInWithElasticity(nails[k], kNailWaits[k].x, kNailWaits[k].y, 0.5f);
         }),
         wait(0.5f), call([this] {
             ScalingWithBounce(nails[1]);
             nailAvailable[1] = true;
             playEffect("sounds/4rth-scene-spa-hen/house-making/speaking/nails.mp3", false);
         })}));
}

void GamePlaySceneSpa::dropNail(int k) {
    nailAvailable[k] = false;
    playEffect("sounds/4rth-scene-spa-hen/house-making/nails.mp3", false);
    nails[k]->setPosition(kAway);
    nailMarks[k]->setVisible(true);
    if (k == 1) {
        runAction(call([this] {
            ScalingWithBounce(nails[2]);
            nailAvailable[2] = true;
        }));
        return;
    }
    runAction(mt::Sequence::create(
        {call([this] { MoveInWithElasticity(hammer, kHammerWaits.x, kHammerWaits.y, 0.5f); }), wait(0.5f),
         call([this] {
             ScalingWithBounce(hammer);
             toolActive = true;
             toolState = 10;
         })}));
}

void GamePlaySceneSpa::strike(int stroke) {
    toolActive = false;
    toolState = -1;
    mt::FiniteTimeAction* hammering = call([this, stroke] {
        playEffect("sounds/4rth-scene-spa-hen/house-making/Hammer.mp3", true);
        hammer->runAction(mt::Repeat::create(
            mt::Sequence::create({mt::RotateTo::create(0.4f, 14.87f), mt::RotateBy::create(0.4f, -14.87f)}),
            3));
        nailMarks[stroke]->runAction(mt::ProgressTo::create(2.5f, 0.f));
    });
    mt::FiniteTimeAction* start = call([this, stroke] { hammer->setPosition(kStrikeAt[stroke]); });
    if (stroke == 1) {
        hammer->runAction(mt::Sequence::create({start, wait(0.3f), hammering, wait(2.5f), call([this] {
                                                    stopAllEffect();
                                                    hammer->setPosition(kHammerWaits);
                                                    toolActive = true;
                                                    toolState = 11;
                                                    ScalingWithBounce(hammer);
                                                })}));
        return;
    }
    hammer->runAction(mt::Sequence::create(
        {start, wait(0.3f), hammering, wait(2.5f), call([this] {
             stopAllEffect();
             hammer->setPosition(kAway);
             tray->setPosition(kAway);
             celebrationBurst->resetSystem();
             MoveInWithElasticity(paintBucket, 312.f, 113.5f, 0.5f);
         }),
         wait(0.5f), call([this] { MoveInWithElasticity(paintBrush, 317.f, 368.5f, 0.5f); }), wait(0.5f),
         call([this] {
             ScalingWithBounce(paintBrush);
             dip1Armed = true;
         })}));
}

void GamePlaySceneSpa::startPainting(bool& armed, mt::FiniteTimeAction* sequence) {
    playEffect(kSelection, false);
    armed = false;
    paintBrush->stopAllActions();
    paintBrush->setScale(1.f);
    paintBrush->runAction(sequence);
}

mt::FiniteTimeAction* GamePlaySceneSpa::dip(bool& armsNext) {
    return mt::Sequence::create({mt::MoveTo::create(0.5f, kPaintBrushDips), wait(0.5f), call([this] {
                                     paintBrush->runAction(mt::Repeat::create(
                                         mt::Sequence::create({mt::MoveBy::create(0.3f, mt::Vec2(0.f, -4.f)),
                                                               mt::MoveBy::create(0.3f, mt::Vec2(0.f, 4.f))}),
                                         3));
                                     brushPaint->runAction(mt::FadeIn::create(1.8f));
                                 }),
                                 wait(1.8f), call([this, &armsNext] {
                                     paintBrush->setPosition(kPaintBrushWaitsToStroke);
                                     armsNext = true;
                                     ScalingWithBounce(paintBrush);
                                 })});
}

mt::FiniteTimeAction* GamePlaySceneSpa::firstStroke() {
    return mt::Sequence::create({mt::MoveTo::create(0.3f, mt::Vec2(615.f, 406.f)), wait(0.3f),
                                 mt::MoveTo::create(0.3f, mt::Vec2(738.f, 398.5f)), wait(0.3f),
                                 mt::MoveTo::create(0.3f, mt::Vec2(834.f, 402.f)), wait(1.f),
                                 call([this] { hutLayer7->setVisible(true); }), call([this] {
                                     paintBrush->setPosition(357.f, 368.5f);
                                     dip2Armed = true;
                                     ScalingWithBounce(paintBrush);
                                     paintBucket->setTexture(kHut + "brush/22.png");
                                     brushPaint->setTexture(kHut + "brush/2.png");
                                     brushPaint->setOpacity(0);
                                 })});
}

mt::FiniteTimeAction* GamePlaySceneSpa::secondStroke() {
    return mt::Sequence::create({mt::MoveTo::create(0.3f, mt::Vec2(645.f, 324.f)), wait(0.3f),
                                 mt::MoveTo::create(0.3f, mt::Vec2(720.f, 321.f)), wait(0.3f),
                                 mt::MoveTo::create(0.3f, mt::Vec2(685.f, 416.5f)), wait(1.6f),
                                 call([this] { hutLayer8->setTexture(kHut + "hut/8.png"); }), call([this] {
                                     paintBrush->runAction(mt::Sequence::create(
                                         {mt::MoveTo::create(0.3f, mt::Vec2(744.f, 312.f)), wait(0.3f),
                                          mt::MoveTo::create(0.3f, mt::Vec2(829.f, 347.5f))}));
                                 }),
                                 wait(1.f), call([this] { completion(); })});
}

void GamePlaySceneSpa::completion() {
    paintBucket->setPosition(kAway);
    paintBrush->setPosition(kAway);
    hutLayer9->setTexture(kHut + "hut/9.png");
    celebrationBurst->resetSystem();
    horiZontalExponentialMovement(nextItem);
    playEffect("sounds/completion.mp3", false);
}

void GamePlaySceneSpa::hutTouchEnded() {
    // Whatever was touched, every object that waits goes back to its place and pulses again.
    for (int n = 1; n <= 5; ++n) {
        if (!pieceAvailable[n]) continue;
        hutPieces[n]->setPosition(kPieceWaits);
        handAway();
        ScalingWithBounce(hutPieces[n]);
        pieceHeld[n] = false;
    }
    for (int k = 1; k <= 2; ++k) {
        if (!nailAvailable[k]) continue;
        nailHeld[k] = false;
        nails[k]->setPosition(kNailWaits[k]);
        handAway();
        ScalingWithBounce(nails[k]);
    }
    if (toolActive && (toolState == 10 || toolState == 11)) {
        hammer->setPosition(kHammerWaits);
        handAway();
        ScalingWithBounce(hammer);
    }
}

void GamePlaySceneSpa::handTo(float x, float y) {
    pointingHand->setPosition(x, y);
}

void GamePlaySceneSpa::handAway() {
    pointingHand->setPosition(kAway);
}
