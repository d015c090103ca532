/*
 * Runs the exit dialog within a scene: prepares its panel, then opens and closes it on keys and
 * taps while keeping the banner, the scene's scale and its menu in step. `init` leaves the panel
 * busy until one of two paths readies it: at once with the plain panel, or when the exit-list
 * request is answered. Opening happens in `openPanel`; closing takes `restoreScene` and then
 * `finishClosing`, in that order, for the back key and the panel's own buttons alike.
 */
#include "promo/exit_menu.h"

#include <utility>

#include "base/screen_factory.h"
#include "base/settings_keys.h"
#include "bridge/ndk_helper.h"
#include "engine/action/actions.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/net/http_response.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/storage/settings.h"
#include "promo/promotion.h"
#include "promo/promotion_state.h"
#include "promo/settings_keys.h"

exitMenu* exitMenu::createExitMenu(mt::Menu* menu, mt::Layer* layer) {
    return create(menu, layer);
}

exitMenu* exitMenu::create(mt::Menu* menu, mt::Layer* layer) {
    return createScreen<exitMenu>(menu, layer);
}

// The layer must not be null, as its scale is set without a check; a null menu is allowed.
bool exitMenu::init(mt::Menu* menu, mt::Layer* layer) {
    if (!loadAd::init()) return false;
    sceneMenu = menu;
    sceneLayer = layer;

    mt::Settings* settings = mt::Settings::getInstance();
    onMainMenu = settings->getBoolForKey(setting::kIsOnMain, false);
    exitPart.onLoadingPanel = settings->getBoolForKey(setting::kIsOnLoading, false);
    // Read once: a picture that becomes ready later doesn't change this dialog's choice of panel.
    exitImageReady = PromotionState::read().exitImageReady;

    touchListener = mt::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](mt::Touch* touch, mt::Event* event) {
        return onTouchBegan(touch, event);
    };
    mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener,
                                                                                              this);

    // Every new screen asks again for what has not arrived yet.
    Promotion::instance()->callForLinks();

    SendMessageWithParams("showAd");
    setSceneScale(sceneLayer);
    // On the main menu and under the loading panel no banner is wanted, so the show and the
    // squeeze just made are taken back.
    if (onMainMenu || exitPart.onLoadingPanel) {
        SendMessageWithParams("hideAd");
        sceneLayer->setScaleY(1);
    }

    // Taps are ignored while busy, and `exitPart` starts its key listener only when it is readied,
    // so neither reaches a panel that isn't loaded yet.
    exitPart.dialogBusy = true;
    exitPart.tileRow = 0;
    if (!exitImageReady) {
        loadDefault();
    } else {
        Promotion::requestList(
            this, Promotion::kExitListPath,
            [this](mt::HttpClient* c, mt::HttpResponse* r) { onHttpRequestCompleted(c, r); });
    }
    return true;
}

void exitMenu::loadDefault() {
    exitPart.readyPlain();
}

void exitMenu::onHttpRequestCompleted(mt::HttpClient*, mt::HttpResponse* response) {
    // Only reachability counts: the stored list is decoded, not the body.
    if (!Promotion::answered(response) || !exitImageReady) {
        loadDefault();
        return;
    }
    exitPart.readyPromotion();
}

void exitMenu::onKeyReleased(mt::KeyCode code, mt::Event*) {
    if (!ExitPanel::isBackKey(code)) return;
    if (exitPart.dialogOpen) {
        restoreScene();
        finishClosing();
    } else {
        openPanel();
    }
}

void exitMenu::openPanel() {
    // The row is picked before the opening animation starts, so the tiles don't change in view.
    exitPart.chooseRow();
    exitPart.dialogOpen = true;
    SendMessageWithParams("hideAd");
    sceneLayer->setScaleY(1);
    disableSceneTouch();
    exitPart.playIn();
    if (sceneMenu) sceneMenu->setEnabled(false);
}

void exitMenu::restoreScene() {
    exitPart.dialogOpen = false;
    // Read anew, since the loading panel may have come or gone since `init`; `finishClosing`
    // relies on this fresh value when it decides about the menu.
    exitPart.onLoadingPanel = mt::Settings::getInstance()->getBoolForKey(setting::kIsOnLoading, false);
    SendMessageWithParams("showAd");
    setSceneScale(sceneLayer);
    if (onMainMenu || exitPart.onLoadingPanel) {
        SendMessageWithParams("hideAd");
        sceneLayer->setScaleY(1);
    }
}

void exitMenu::finishClosing(std::function<void()> first) {
    runAction(mt::Sequence::create({
        mt::CallFunc::create([first] {
            if (first) first();
        }),
        mt::DelayTime::create(0.5f),
        mt::CallFunc::create([this] { enableSceneTouch(); }),
    }));
    exitPart.playOut();
    // While the scene's loading panel is up its buttons stay off; the panel enables them when
    // it goes.
    if (sceneMenu && !exitPart.onLoadingPanel) sceneMenu->setEnabled(true);
}

bool exitMenu::onTouchBegan(mt::Touch* touch, mt::Event*) {
    const mt::Vec2 point = mt::Director::getInstance()->convertToGL(touch->getLocationInView());
    exitPart.answerTouch(point, {[this] { restoreScene(); },
                                 [this](std::function<void()> first) { finishClosing(std::move(first)); }});
    return false;
}
