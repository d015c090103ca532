/*
 * Assembles the shared parts of a mini-game scene on its layer, and handles button presses and the
 * change to another scene. buildFrame creates the button menu first because the loading panel and
 * the exit dialog both receive it. When a button is pressed, answerButton silences the old scene,
 * and leaveThrough then switches to the next one.
 */
#include "base/scene_frame.h"

#include "base/load_ad.h"
#include "base/shared_particles.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_listener.h"
#include "engine/particles/particle_system_quad.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "promo/exit_menu.h"

void SceneFrame::buildFrame(loadAd* layer, const mt::MenuItemImage::Callback& handler, const Options& options) {
    mt::TextureCache::instance().removeAllTextures();
    layer->setSceneScale(layer);

    auto* listener = mt::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The four handlers capture the layer as a plain pointer, so the listener must not outlive it;
    // registering it against the layer ties the two together.
    listener->onTouchBegan = [layer](mt::Touch* t, mt::Event* e) { return layer->onTouchBegan(t, e); };
    listener->onTouchMoved = [layer](mt::Touch* t, mt::Event* e) { layer->onTouchMoved(t, e); };
    listener->onTouchEnded = [layer](mt::Touch* t, mt::Event* e) { layer->onTouchEnded(t, e); };
    listener->onTouchCancelled = [layer](mt::Touch* t, mt::Event* e) { layer->onTouchCancelled(t, e); };
    mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);

    buttonMenu = mt::Menu::create();
    backItem = mt::MenuItemImage::create("back_btn.png", "back_btn.png", handler);
    backItem->setPosition(80.f, 490.f);
    buttonMenu->addChild(backItem);
    // Without this option nextItem stays null, and so does touchSparkle without its own; scenes
    // that turn them off must not dereference them.
    if (options.nextButton) {
        nextItem = mt::MenuItemImage::create("next_btn.png", "next_btn.png", handler);
        nextItem->setPosition(870.f, 490.f);
        buttonMenu->addChild(nextItem);
    }
    buttonMenu->setPosition(0.f, 0.f);
    layer->addChild(buttonMenu, 5);

    // Needs the finished menu, which it keeps so that the panel can disable it.
    layer->loadInterAd(layer, buttonMenu);

    bannerCover = mt::Sprite::create("black.png");
    bannerCover->setPosition(0.f, 960.f);
    bannerCover->setAnchorPoint(mt::Vec2(0.f, 0.f));
    bannerCover->setScale(9.8f, 10.f);
    layer->addChild(bannerCover, 20);

    layer->addChild(exitMenu::createExitMenu(buttonMenu, layer), 100);

    celebrationBurst = SharedParticles::createCelebrationBurst();
    layer->addChild(celebrationBurst, 10);
    if (options.touchSparkle) {
        touchSparkle = SharedParticles::createTouchSparkle();
        layer->addChild(touchSparkle, 10);
    }
}

void SceneFrame::answerButton(loadAd* layer) {
    layer->stopAllActions();
    // Must come before playEffect, or the selection sound would be cut off with the rest.
    layer->stopAllEffect();
    layer->playEffect("sounds/selection.mp3", false);
}

void SceneFrame::leaveThrough(mt::MenuItemImage* pressed, SceneMaker makeTarget, float fade) {
    pressed->setEnabled(false);
    mt::Director* director = mt::Director::getInstance();
    // This empties the whole dispatcher, not just this layer's entries, so listeners registered
    // before this call are lost.
    director->getEventDispatcher()->removeAllEventListeners();
    // Built only now: its build step registers the new scene's own listeners.
    director->replaceScene(mt::TransitionFade::create(fade, makeTarget()));
}
