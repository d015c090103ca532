/*
 * Runs a dress-up screen: the player leafs through a paged picker, each chosen item reveals its
 * decoration, and the camera button arranges the whole picture, captures it and moves on to the
 * snapshot scene. One table ties an item number to its decoration, picture, spoken line and place.
 * The current page index decides which picker sprites are visible, and the touch code goes by that
 * visibility. Picker touches arrive in onTouchBegan(), menu buttons in eventHandler(). Taking the
 * photo removes the event listeners, so both outcomes of the capture must replace the scene.
 */
#include "scenes/game_play_scene_dressing.h"

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "engine/action/actions.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/capture.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "scenes/game_play_scene_market_delivery.h"
#include "scenes/game_play_scene_snap_shot.h"
#include "scenes/main_menu.h"

using pictures::addSky;
using pictures::addSprite;

namespace {

// What each picker item does, in the order the touch hook tests them.
struct Item {
    // A pointer to a member, not to a sprite: the table exists apart from any scene, and
    // this->*decoration selects the field in the scene at hand. buildPictures() fills that field.
    mt::Sprite* GamePlaySceneDressing::*decoration;
    const char* decorationPicture;
    const char* line;
    mt::Vec2 decorationCentre;
};
// Items are numbered from 1 and rows from 0, so item 3 is row 2. The row order must match the
// numbered pictures in 8th/gridItems. The sound files do not follow the item number: item 1 speaks
// 5.mp3.
const Item kItems[GamePlaySceneDressing::kItemCount] = {
    {&GamePlaySceneDressing::decoration1,
     "8th/1.png",
     "sounds/8th-scene-dressup/speaking/5.mp3",
     {481.f, 418.f}},
    {&GamePlaySceneDressing::decoration2,
     "8th/2.png",
     "sounds/8th-scene-dressup/speaking/2.mp3",
     {81.f, 108.f}},
    {&GamePlaySceneDressing::decoration3,
     "8th/3.png",
     "sounds/8th-scene-dressup/speaking/3.mp3",
     {180.f, 174.f}},
    {&GamePlaySceneDressing::decoration4,
     "8th/4.png",
     "sounds/8th-scene-dressup/speaking/4.mp3",
     {844.f, 141.f}},
};
// The decorations lie in this order behind the stage and the girl.
const int kDecorationLayering[] = {1, 3, 2, 4};

const char* const kPageSound = "sounds/10th-dressup/on-selection.mp3";

}  // namespace

mt::Scene* GamePlaySceneDressing::createScene() {
    return createScreenScene<GamePlaySceneDressing>("GamePlaySceneDressing");
}

GamePlaySceneDressing* GamePlaySceneDressing::create() {
    return createScreen<GamePlaySceneDressing>();
}

bool GamePlaySceneDressing::init() {
    if (!loadAd::init()) return false;
    pickerPage = 0;
    // One place for each slot, shared by all pages: the sprites of different pages lie on top of
    // each other, and only their visibility tells them apart.
    gridPositions = {mt::Vec2(250.f, 308.5f), mt::Vec2(250.f, 148.f)};

    auto handler = [this](mt::Ref* sender) { eventHandler(sender); };
    Options options;
    options.nextButton = false;
    options.touchSparkle = false;
    buildFrame(this, handler, options);
    backItem->setPosition(400.f, 43.f);
    // Made only now that the frame has emptied the texture cache, so their pictures are cached
    // with the scene's others; the loading panel disables the whole menu, these too.
    homeItem = mt::MenuItemImage::create("8th/home-btn.png", "Dressup/home-btn.png", handler);
    homeItem->setPosition(504.f, 43.f);
    ScalingWithBounce(homeItem);
    buttonMenu->addChild(homeItem);
    cameraItem = mt::MenuItemImage::create("8th/camra-btn.png", "Dressup/camra-btn.png", handler);
    cameraItem->setPosition(613.f, 43.f);
    ScalingWithBounce(cameraItem);
    buttonMenu->addChild(cameraItem);

    buildPictures();
    return true;
}

void GamePlaySceneDressing::buildPictures() {
    std::tie(sky, cloudA, cloudB) = addSky(this, 0.f);
    background = addSprite(this, "8th/bg.png", {480.f, 320.f});

    // Sprites on the same layer are drawn in the order they were added, so this loop must stay
    // ahead of the stage and the girl to keep the decorations behind them.
    for (int item : kDecorationLayering) {
        const Item& entry = kItems[item - 1];
        mt::Sprite* decoration = addSprite(this, entry.decorationPicture, entry.decorationCentre);
        decoration->setVisible(false);
        this->*entry.decoration = decoration;
    }

    stage = addSprite(this, "8th/6.png", {492.f, 116.5f});
    girl = addSprite(this, "7th/look3/girl.png", {477.f, 238.f});
    girlEye = addSprite(this, "7th/look3/eye.png", {496.5f, 377.5f});
    girlEye->runAction(mt::RepeatForever::create(mt::Blink::create(2.f, 1)));
    foreground = addSprite(this, "8th/5.png", {480.f, 63.f});
    photoFrame = addSprite(this, "frame.png", {480.f, 320.f}, 20);
    photoFrame->setVisible(false);

    // The last argument is the layer: the grid at 6, its items at 7 and the arrows at 8, all below
    // the photo frame at 20.
    picker = addSprite(this, "8th/grid.png", {250.f, 234.f}, 6);
    pageUp = addSprite(this, "8th/up.png", {252.f, 400.f}, 8);
    pageDown = addSprite(this, "8th/down.png", {252.f, 64.f}, 8);
    for (int page = 0; page < kPageCount; ++page) {
        for (int slot = 0; slot < kItemsPerPage; ++slot) {
            // With two slots a page, page 1, slot 0 gives 1 * 2 + 0 + 1 = 3. onTouchBegan() undoes
            // this: (3 - 1) / 2 is page 1 and (3 - 1) % 2 is slot 0, so both formulas have to
            // change together.
            const int item = page * kItemsPerPage + slot + 1;
            mt::Sprite* sprite =
                addSprite(this, "8th/gridItems/" + std::to_string(item) + ".png", gridPositions[slot], 7);
            sprite->setVisible(false);
            pickerItems[page][slot] = sprite;
        }
    }
}

void GamePlaySceneDressing::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // The page is shown first: showing it stops every effect, which would silence the line at
    // the moment it starts.
    gridFun();
    playEffect("sounds/8th-scene-dressup/speaking/start.mp3", false);
}

void GamePlaySceneDressing::gridFun() {
    for (const auto& page : pickerItems)
        for (mt::Sprite* item : page) item->setVisible(false);
    for (mt::Sprite* item : pickerItems[pickerPage]) {
        stopAllEffect();
        item->setVisible(true);
    }
}

void GamePlaySceneDressing::gridFunOut() {
    homeItem->setVisible(true);
    cameraItem->setVisible(true);
}

bool GamePlaySceneDressing::onTouchBegan(mt::Touch* touch, mt::Event*) {
    const mt::Vec2 point = sparkleAt(touch);  // the dressing scene has no sparkle
    if (pageUp->isVisible() && pageUp->getBoundingBox().containsPoint(point)) {
        // Wraps from the last page to the first. The return that follows matters: turnPage() has
        // already made the new page's items visible, and the loop below would test this same touch
        // against them.
        turnPage((pickerPage + 1) % kPageCount);
        return false;
    }
    if (pageDown->isVisible() && pageDown->getBoundingBox().containsPoint(point)) {
        // Page 0 is treated apart because going one back would give -1, which is no index into
        // pickerItems.
        turnPage(pickerPage == 0 ? kPageCount - 1 : pickerPage - 1);
        return false;
    }
    for (int item = 1; item <= kItemCount; ++item) {
        mt::Sprite* sprite = pickerItems[(item - 1) / kItemsPerPage][(item - 1) % kItemsPerPage];
        // The visibility test keeps the touch on the current page, since hidden items of other
        // pages have the same places.
        if (sprite->isVisible() && sprite->getBoundingBox().containsPoint(point)) {
            chooseItem(item);
            break;
        }
    }
    return false;
}

void GamePlaySceneDressing::turnPage(int page) {
    pickerPage = page;
    // After the page, whose showing stops every effect, or the click would never be heard.
    gridFun();
    playEffect(kPageSound, false);
}

void GamePlaySceneDressing::chooseItem(int item) {
    // Expects an item from 1 to kItemCount. Choices add up: earlier decorations stay visible, and
    // choosing an item again only replays the burst and its line.
    const Item& entry = kItems[item - 1];
    celebrationBurst->resetSystem();
    playEffect(entry.line, false);
    (this->*entry.decoration)->setVisible(true);
    gridFunOut();
}

void GamePlaySceneDressing::eventHandler(mt::Ref* sender) {
    // Silences a line still being spoken. It has to come before the click, which it would
    // otherwise cut off too.
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    if (sender == backItem) {
        leaveThrough(backItem, &GamePlaySceneMarketDelivery::createScene);
    } else if (sender == homeItem && homeItem->isVisible()) {
        leaveThrough(homeItem, &MainMenu::createScene, 0.8f);
    } else if (sender == cameraItem && cameraItem->isVisible()) {
        takePhoto();
    }
}

void GamePlaySceneDressing::takePhoto() {
    // From here on no touch or key can disturb the arranged picture while the capture is pending.
    mt::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    cameraItem->setEnabled(false);
    playEffect("sounds/camera.mp3", false);
    playEffect("sounds/completion.mp3", false);

    // The final picture: everything chosen or not, framed, without picker or buttons, and the
    // girl's eyes open.
    buttonMenu->setVisible(false);
    // Blink works by switching visibility, so it is stopped before the sprite is hidden; left
    // running, it could bring the sprite back into the photo.
    girlEye->stopAllActions();
    girlEye->setVisible(false);
    for (const Item& entry : kItems) (this->*entry.decoration)->setVisible(true);
    for (const auto& page : pickerItems)
        for (mt::Sprite* item : page) item->setVisible(false);
    for (mt::Sprite* part : {picker, pageDown, pageUp}) part->setVisible(false);
    photoFrame->setVisible(true);
    arrangedForPhoto = true;
    setScaleY(1.f);

    mt::capture::captureScreen(
        this, [this](bool succeeded, const std::string& path) { onScreenShot(succeeded, path); },
        GamePlaySceneSnapShot::kPhotoFile);
}

void GamePlaySceneDressing::onScreenShot(bool succeeded, const std::string&) {
    mt::Director* director = mt::Director::getInstance();
    if (!succeeded) {
        // Every listener is gone, the back key's too: staying would leave the child stuck on
        // the arranged picture. A fresh dress-up scene lets them try again or leave.
        director->replaceScene(mt::TransitionFade::create(0.5f, GamePlaySceneDressing::createScene()));
        return;
    }
    // The snapshot scene names the file the capture writes, so it is created only after the
    // capture has reported success.
    director->replaceScene(mt::TransitionFade::create(0.8f, GamePlaySceneSnapShot::createScene()));
    // Shown again only now that the picture is taken, which keeps the buttons out of the photo.
    buttonMenu->setVisible(true);
}
