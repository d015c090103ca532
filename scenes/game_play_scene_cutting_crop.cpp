/*
 * Builds and plays a three-step scene: a button brings a cutter in, a tap on the cutter runs a
 * timed sweep while the tall grass shrinks, and a tap on the grass swaps it for the cut picture.
 * init() makes the frame, then the nodes, then the step table that refers to them, and only then
 * starts the steps. Taps reach the steps from onTouchBegan(), the button press from
 * eventHandler(), and the method tied to each step returns a SceneAnswer describing what plays.
 */
#include "scenes/game_play_scene_cutting_crop.h"

#include <utility>
#include <vector>

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/progress_timer.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_eating.h"
#include "scenes/game_play_scene_spa.h"

using pictures::addSky;
using pictures::addSprite;

mt::Scene* GamePlaySceneCuttingCrop::createScene() {
    return createScreenScene<GamePlaySceneCuttingCrop>("GamePlaySceneCuttingCrop");
}

GamePlaySceneCuttingCrop* GamePlaySceneCuttingCrop::create() {
    return createScreen<GamePlaySceneCuttingCrop>();
}

bool GamePlaySceneCuttingCrop::init() {
    if (!loadAd::init()) return false;
    auto handler = [this](mt::Ref* sender) { eventHandler(sender); };
    buildFrame(this, handler);
    // Made only now that the frame has emptied the texture cache, so its pictures are cached with
    // the scene's others; the loading panel disables the whole menu, this button too.
    toolButton = mt::MenuItemImage::create("4th/tool-butn.png", "4th/tool-butn.png", handler);
    toolButton->setPosition(80.f, 354.f);
    buttonMenu->addChild(toolButton);
    buildPictures();
    const char* selection = "sounds/selection.mp3";
    // The entries are given node pointers, which are null until buildPictures() and the button
    // code above have run, so the table has to be filled after them.
    std::vector<SceneStep> table(kStepCount);
    table[kToolButton] = SceneStep::button("tool button", toolButton).answers([this] { return pressTool(); });
    table[kCutter] =
        SceneStep::tap("cutter", grassCutter, kAway, selection).answers([this] { return tapCutter(); });
    table[kCutter].pulses = true;
    table[kGrass] =
        SceneStep::tap("grass", tallGrass, {477.f, 286.f}, selection).answers([this] { return tapGrass(); });
    steps.setUp(this, pointingHand, std::move(table));
    steps.start();
    return true;
}

void GamePlaySceneCuttingCrop::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "4th/bg.png", {0.f, 0.f});
    background->setAnchorPoint(mt::Vec2(0.f, 0.f));

    tallGrass = mt::ProgressTimer::create(mt::Sprite::create("4th/grass/4.png"));
    tallGrass->setType(mt::ProgressTimer::Type::Bar);
    // Midpoint y 0 fixes the bar to its bottom edge, and the change rate (0, 1) lets only the
    // height vary. A falling percentage therefore takes the grass away from the top: at 30 the
    // lowest 30 % of the picture is still drawn.
    tallGrass->setMidpoint(mt::Vec2(0.5f, 0.f));
    tallGrass->setBarChangeRate(mt::Vec2(0.f, 1.f));
    tallGrass->setPercentage(100.f);
    tallGrass->setPosition(480.f, 289.f);
    addChild(tallGrass, 0);

    // Waits at x 1200, outside the 960 wide design area, until pressTool() moves it in to (619,
    // 72).
    grassCutter = addSprite(this, "4th/tool.png", {1200.f, 71.5f});
    cutGrass = addSprite(this, "4th/grass/2.png", {168.f, 96.f});
    cutGrass->setVisible(false);
    pointingHand = addSprite(this, "pointing-hand.png", kAway, 10);
    verticalExponentialMovementDown(pointingHand);
}

void GamePlaySceneCuttingCrop::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect("sounds/4rth-a-scene-cropscutt/speaking/start.mp3", false);
}

bool GamePlaySceneCuttingCrop::onTouchBegan(mt::Touch* touch, mt::Event*) {
    return steps.touchBegan(sparkleAt(touch));
}

SceneAnswer GamePlaySceneCuttingCrop::pressTool() {
    toolButton->setVisible(false);
    toolButton->setEnabled(false);
    // Stopping an action leaves the node at the scale it had reached, so the scale is put back by
    // hand.
    toolButton->stopAllActions();
    toolButton->setScale(1.f);
    return SceneAnswer().startNow(0.5f,
                                  [this](float t) { MoveInWithElasticity(grassCutter, 619.f, 72.f, t); });
}

// The cutter sweeps the field in three legs while the grass shortens to 30 % over 4 s; the last
// call, 4.5 s after the tap, lands as the grass reaches 30 %.
SceneAnswer GamePlaySceneCuttingCrop::tapCutter() {
    grassCutter->stopAllActions();
    grassCutter->setScale(1.f);
    // A leg starts, and the cutter shakes on along it, before the wait that follows it ends.
    auto legTo = [this](float x, float y) {
        grassCutter->runAction(mt::MoveTo::create(0.5f, mt::Vec2(x, y)));
    };
    // Timeline from the tap: the cutter reaches (877, 208) at 0.5 s, when the snipping, the
    // shaking and the 4 s shortening start. The next legs begin at 1.5 s and 2.5 s, and the last
    // call comes at 0.5 + 1 + 1 + 2 = 4.5 s.
    return SceneAnswer(grassCutter)
        .then(mt::MoveTo::create(0.5f, mt::Vec2(877.f, 208.f)))
        .call([this] {
            playEffect("sounds/4rth-a-scene-cropscutt/Scissor-grass.mp3", true);
            // Each round ends upright: the first turn goes to -6.49 degrees, the second adds 6.49
            // and arrives at 0. The shake below cancels out in the same way, 5 down and 5 up.
            grassCutter->runAction(mt::RepeatForever::create(mt::Sequence::create(
                {mt::RotateTo::create(0.3f, -6.49f), mt::RotateBy::create(0.3f, 6.49f)})));
            grassCutter->runAction(mt::RepeatForever::create(mt::EaseBounceIn::create(
                mt::Sequence::create({mt::MoveBy::create(0.3f, mt::Vec2(0.f, -5.f)),
                                      mt::MoveBy::create(0.3f, mt::Vec2(0.f, 5.f))}))));
            tallGrass->runAction(mt::ProgressTo::create(4.f, 30.f));
        })
        .wait(1.f)
        .call([legTo] { legTo(417.f, 243.f); })
        .wait(1.f)
        .call([legTo] { legTo(124.f, 216.f); })
        .wait(2.f)
        .call([this] {
            stopAllEffect();
            // The two RepeatForever actions do not end by themselves; they have to stop before the
            // cutter is put away.
            grassCutter->stopAllActions();
            grassCutter->setPosition(kAway);
        });
}

SceneAnswer GamePlaySceneCuttingCrop::tapGrass() {
    cutGrass->setVisible(true);
    tallGrass->setVisible(false);
    celebrate(this);
    return SceneAnswer::atOnce();
}

void GamePlaySceneCuttingCrop::eventHandler(mt::Ref* sender) {
    answerButton(this);
    if (sender == backItem) {
        leaveThrough(backItem, &GamePlaySceneSpa::createScene);
    } else if (sender == nextItem) {
        leaveThrough(nextItem, &GamePlaySceneEating::createScene);
    } else if (sender == toolButton) {
        // Only the step is reported here; hiding the button and moving the cutter in is left to
        // pressTool(), the answer the table holds for this step.
        steps.complete(kToolButton);
    }
}
