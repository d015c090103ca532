#include "scenes/game_play_scene_snap_shot.h"

#include "base/screen_factory.h"
#include "bridge/ndk_helper.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/render/capture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/file_utils.h"
#include "promo/exit_menu.h"
#include "scenes/main_menu.h"
#include "scenes/scene_frame.h"

mt::Scene* GamePlaySceneSnapShot::createScene() {
    return createScreenScene<GamePlaySceneSnapShot>("GamePlaySceneSnapShot");
}

GamePlaySceneSnapShot* GamePlaySceneSnapShot::create() {
    return createScreen<GamePlaySceneSnapShot>();
}

bool GamePlaySceneSnapShot::init() {
    if (!loadAd::init()) return false;
    buildButtons();

    mt::Sprite* bannerCover = mt::Sprite::create("black.png");
    bannerCover->setPosition(0.f, 960.f);
    bannerCover->setAnchorPoint(mt::Vec2(0.f, 0.f));
    bannerCover->setScale(9.8f, 10.f);
    addChild(bannerCover, 20);

    addChild(exitMenu::createExitMenu(buttonMenu, this), 100);
    buildPhoto();
    // The previous screen's pictures are no longer drawn by anyone.
    mt::TextureCache::instance().removeUnusedTextures();
    playEffect("sounds/startSS.mp3", false);
    return true;
}

void GamePlaySceneSnapShot::buildButtons() {
    auto handler = [this](mt::Ref* sender) { eventHandler(sender); };
    homeItem = mt::MenuItemImage::create("8th/home-btn.png", "8th/home-btn.png", handler);
    homeItem->setPosition(84.f, 220.f);
    horiZontalExponentialMovement(homeItem);
    saveItem = mt::MenuItemImage::create("8th/save-buttn.png", "8th/save-buttn.png", handler);
    saveItem->setPosition(84.f, 80.f);
    horiZontalExponentialMovementBack(saveItem);
    replayItem = mt::MenuItemImage::create("replay.png", "replay.png", handler);
    replayItem->setPosition(84.f, 260.f);
    replayItem->setVisible(false);
    scaleUpDown(replayItem, 0.3f, 1.04f, 1.f);

    buttonMenu = mt::Menu::createWithItems({homeItem, replayItem, saveItem});
    buttonMenu->setPosition(0.f, 0.f);
    addChild(buttonMenu, 30);
}

void GamePlaySceneSnapShot::buildPhoto() {
    photo = mt::Sprite::create(mt::FileUtils::getInstance()->getWritablePath() + kPhotoFile);
    photo->setAnchorPoint(mt::Vec2(0.f, 0.f));
    photo->setPosition(0.f, 0.f);
    // Whatever the pixel size of the captured file, the photo covers the design area exactly.
    // A missing file gives an empty picture, which is left unscaled rather than divided by zero.
    const mt::Size picture = photo->getContentSize();
    if (picture.width > 0.f && picture.height > 0.f) {
        const mt::Size window = mt::Director::getInstance()->getWinSizeInPixels();
        photo->setScale(window.width / picture.width, window.height / picture.height);
    }
    addChild(photo, 0);
}

void GamePlaySceneSnapShot::eventHandler(mt::Ref* sender) {
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    if (sender == homeItem) {
        SceneFrame::leaveThrough(homeItem, &MainMenu::createScene, 0.8f);
    } else if (sender == saveItem) {
        // Hidden before the next frame is drawn, so the buttons never appear in the photo.
        buttonMenu->setVisible(false);
        playEffect("sounds/camera.mp3", false);
        mt::capture::captureScreen(
            this, [this](bool succeeded, const std::string& path) { onScreenShot(succeeded, path); },
            kPhotoFile);
    }
}

void GamePlaySceneSnapShot::onScreenShot(bool succeeded, const std::string& path) {
    // The buttons come back either way: hidden, they would take the only way home with them.
    buttonMenu->setVisible(true);
    if (!succeeded) {
        mt::log("GamePlaySceneSnapShot: the photo could not be captured into %s", path.c_str());
        return;
    }
    SendMessageWithParams("savePhoto");
}
