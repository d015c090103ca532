/*
 * Builds the menu from animated pictures, two buttons, a field of stars and the promo panel, then
 * hands over to the letter scene. Init lays everything out and sets the flags for banners and for
 * being on the menu; the sounds wait for the end of the fade in. Both buttons share one handler,
 * which tells them apart by comparing the sender with the stored item pointers.
 */
#include "scenes/main_menu.h"

#include "base/scene_pictures.h"
#include "base/screen_factory.h"
#include "base/settings_keys.h"
#include "bridge/ndk_helper.h"
#include "engine/action/actions.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/particles/particle_presets.h"
#include "engine/platform/platform.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "promo/main_ad.h"
#include "promo/settings_keys.h"
#include "scenes/game_play_scene_post_comes.h"

using pictures::addSky;
using pictures::addSprite;

mt::Scene* MainMenu::createScene() {
    return createScreenScene<MainMenu>("MainMenu");
}

MainMenu* MainMenu::create() {
    return createScreen<MainMenu>();
}

bool MainMenu::init() {
    if (!loadAd::init()) return false;
    // Clearing has to come before the first picture is loaded, or it would drop this screen's own
    // textures from the cache.
    mt::TextureCache::instance().removeAllTextures();

    std::tie(sky, cloudA, cloudB) = addSky(this, 15.f);
    background = addSprite(this, "Main/bg.png", {480.f, 320.f});
    titleText = addSprite(this, "Main/text/2.png", {213.f, 650.f});
    titleText->setAnchorPoint(mt::Vec2(0.5f, 1.f));
    girl = addSprite(this, "Main/girl.png", {775.5f, 242.5f});
    girlEye = addSprite(this, "Main/eye.png", {819.f, 359.5f});
    girlEye->runAction(mt::RepeatForever::create(mt::Blink::create(2.f, 1)));

    auto handler = [this](mt::Ref* sender) { eventHandler(sender); };
    playItem = mt::MenuItemImage::create("Main/play-btn.png", "Main/play-btn.png", handler);
    playItem->setPosition(453.f, 272.5f);
    // The ease wraps the whole sequence, so the 2 s out and back are eased as one; +10 and -10
    // cancel, so the button does not drift over the repeats.
    playItem->runAction(mt::RepeatForever::create(mt::EaseBackOut::create(mt::Sequence::create(
        {mt::MoveBy::create(1.f, mt::Vec2(10.f, 0.f)), mt::MoveBy::create(1.f, mt::Vec2(-10.f, 0.f))}))));
    moreFunItem = mt::MenuItemImage::create("Main/more-fun.png", "Main/more-fun.png", handler);
    moreFunItem->setPosition(477.f, 40.5f);
    moreFunItem->runAction(mt::RepeatForever::create(
        mt::Sequence::create({mt::SkewTo::create(0.5f, 3.f, 0.f), mt::SkewTo::create(0.5f, -3.f, 0.f)})));
    mainMenuButtons = mt::Menu::createWithItems({moreFunItem, playItem});
    mainMenuButtons->setPosition(0.f, 0.f);
    addChild(mainMenuButtons, 8);

    // Its lower left corner sits at y 960, so it fills only the space above; z 20 lies over the
    // buttons at 8 and under the panel at 30.
    mt::Sprite* cover = addSprite(this, "black.png", {0.f, 960.f}, 20);
    cover->setAnchorPoint(mt::Vec2(0.f, 0.f));
    cover->setScale(9.8f, 10.f);

    mt::Settings* settings = mt::Settings::getInstance();
    settings->setBoolForKey(setting::kBannerAllowed, true);
    mainAd* panel = mainAd::createmainAd(mainMenuButtons, this);
    settings->setBoolForKey(setting::kIsAdShowing, false);
    settings->setBoolForKey(setting::kIsOnMain, true);
    SendMessageWithParams("hideAd");
    setScaleY(1.f);
    addChild(panel, 30);

    // At 25 stars a second living about 1 s, some 25 are alive at once, under the cap of 100. They
    // start within x 24 to 396 (210 ± 186) and y 219.5 to 613.5 (416.5 ± 197).
    mt::ParticleSystemQuad* flowers = mt::ParticleFlower::createWithTotalParticles(100);
    flowers->setTexture("star.png");
    flowers->setLife(1.f);
    flowers->setStartSize(50.f);
    flowers->setEndSize(40.f);
    flowers->setPosVar(mt::Vec2(186.f, 197.f));
    flowers->setEmissionRate(25.f);
    flowers->setPosition(210.f, 416.5f);
    addChild(flowers, 2);
    flowers->resetSystem();
    return true;
}

void MainMenu::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playbackGroundMusic("sounds/bg.mp3");
    playEffect("sounds/main-page/main-page.mp3", false);
}

void MainMenu::eventHandler(mt::Ref* sender) {
    stopAllActions();
    // Stopping comes first, since the other order would cut off the selection sound.
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    if (sender == moreFunItem) {
        mt::Platform::openURL("market://search?q=pub:Orchardwix");
    } else if (sender == playItem) {
        playItem->setEnabled(false);
        loadBannerAd(this);
        cleanup();
        mt::Settings::getInstance()->setBoolForKey(setting::kIsOnMain, false);
        SendMessageWithParams("showAd");
        mt::Director* director = mt::Director::getInstance();
        // Old listeners go before the next scene is built in the line below, so that whatever it
        // registers while being built survives.
        director->getEventDispatcher()->removeAllEventListeners();
        director->replaceScene(mt::TransitionFade::create(0.5f, GamePlayScenePostComes::createScene()));
    }
}
