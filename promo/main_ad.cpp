/*
 * Builds the main menu's promotion panel, then waits for two list requests that decide what it
 * shows. `init` copies the readiness flags once, and each list either falls back at once or is
 * requested; the answers set the switches, pictures and exit part. Touches and back-key presses go
 * through a fixed order of tests, and closings end in `reenableAfter`, which restores touch and
 * the menu after a short wait. The state they share is `policyShowing`, `exitPart.dialogOpen`, the
 * privacy button's visibility and the stored `kIsAdShowing` flag, so these must be set before the
 * animation or wait that relies on them.
 */
#include "promo/main_ad.h"

#include <utility>

#include "base/screen_factory.h"
#include "base/settings_keys.h"
#include "bridge/ndk_helper.h"
#include "engine/action/actions.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/net/http_response.h"
#include "engine/platform/platform.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/storage/settings.h"
#include "engine/timeline/scene_file.h"
#include "engine/timeline/timeline.h"
#include "promo/promo_lists.h"
#include "promo/promotion.h"
#include "promo/promotion_state.h"
#include "promo/settings_keys.h"

namespace {

mt::Settings* store() {
    return mt::Settings::getInstance();
}

// The bounding box is in the coordinates of the node's parent, so `point` must be in that space
// too. A null node contains nothing, which lets callers pass lookups that failed.
bool contains(const mt::Node* node, mt::Vec2 point) {
    return node && node->getBoundingBox().containsPoint(point);
}

}  // namespace

mainAd* mainAd::createmainAd(mt::Menu* menu, mt::Layer* layer) {
    return create(menu, layer);
}

mainAd* mainAd::create(mt::Menu* menu, mt::Layer* layer) {
    return createScreen<mainAd>(menu, layer);
}

// The order matters: the readiness flags and the child pointers must be set before the lists are
// looked at, because both fallbacks can run inside this call, before any answer arrives.
bool mainAd::init(mt::Menu* menu, mt::Layer* layer) {
    if (!loadAd::init()) return false;
    sceneMenu = menu;
    sceneLayer = layer;
    thumbCellSize = 150;

    onMainMenu = store()->getBoolForKey(setting::kIsOnMain, false);
    const PromotionState stored = PromotionState::read();
    // These three flags are a snapshot. The answer handlers read the stored state again for lists
    // and paths but still test these copies, so a picture that becomes ready later is not used by
    // this panel.
    exitImageReady = stored.exitImageReady;
    adImageReady = stored.adImageReady;
    thumbImageReady = stored.thumbImageReady;

    touchListener = mt::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](mt::Touch* touch, mt::Event* event) {
        return onTouchBegan(touch, event);
    };
    mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener,
                                                                                              this);

    // Cleared before the promotion list is looked at, since `loadDefault` may set it to true
    // further down in this same call.
    store()->setBoolForKey(setting::kIsAdShowing, false);

    panelRoot = mt::SceneFile::createNode("mainAd.csb");
    panelRoot->setPosition(480, 320);
    panelRoot->setAnchorPoint(mt::Vec2(0.5f, 0.5f));
    panelRoot->setGlobalZOrder(20);
    addChild(panelRoot, 0);
    panelTimeline = mt::SceneFile::createTimeline("mainAd.csb");
    panelRoot->runAction(panelTimeline);
    panelTimeline->gotoFrameAndPause(0);

    // The cast gives null when the child is missing or is no sprite; the code that uses the
    // picture or the icon tests for that.
    adPanel = dynamic_cast<mt::Sprite*>(panelRoot->getChildByName("ad"));
    adCloseButton = panelRoot->getChildByPath("ad/cross");
    newAppsIcon = dynamic_cast<mt::Sprite*>(panelRoot->getChildByName("newImg"));
    newAppsBadge = panelRoot->getChildByPath("newImg/newAppImages");
    privacyButton = panelRoot->getChildByName("privacyBtn");
    policyCloseButton = panelRoot->getChildByPath("modal/cross");
    policyLink = panelRoot->getChildByPath("modal/link");
    policyOkButton = panelRoot->getChildByPath("modal/btnOk");
    if (policyLink) {
        policyLink->setPosition(13, 220);
        policyLink->setAnchorPoint(mt::Vec2(0, 0));
    }
    // Opacity 0 also makes `advertisementUp` false, so a picture that is not ready catches neither
    // touches nor the back key.
    if (!adImageReady && adPanel) {
        adPanel->setVisible(false);
        adPanel->setOpacity(0);
    }
    if (!thumbImageReady && newAppsIcon) {
        newAppsIcon->setVisible(false);
        newAppsIcon->setOpacity(0);
    }

    // This wait is independent of the network, so touch comes back after one second even if no
    // answer has arrived.
    runAction(mt::Sequence::create(
        {mt::DelayTime::create(1.f), mt::CallFunc::create([this] { enableSceneTouch(); })}));

    if (!stored.promotionListStored) {
        loadDefault();
    } else {
        Promotion::requestList(
            this, Promotion::kPromotionListPath,
            [this](mt::HttpClient* c, mt::HttpResponse* r) { onHttpRequestCompleted(c, r); });
    }

    // Must precede the exit-list branch: `loadDefault2` can make the plain panel ready at once,
    // and setting the busy flag after it would leave the exit buttons dead.
    exitPart.dialogBusy = true;
    policyClosedByBack = false;
    exitPart.tileRow = 0;
    if (!exitImageReady) {
        loadDefault2();
    } else {
        Promotion::requestList(
            this, Promotion::kExitListPath,
            [this](mt::HttpClient* c, mt::HttpResponse* r) { onHttpRequestCompleted2(c, r); });
    }
    return true;
}

// Hiding the privacy button is more than looks: `panelTouched` accepts the privacy panel's own
// buttons only while that button is hidden and `policyShowing` is true.
void mainAd::loadDefault() {
    if (privacyButton) privacyButton->setVisible(false);
    enableSceneTouch();
    setScaleY(1);
    store()->setBoolForKey(setting::kIsAdShowing, true);
    policyShowing = true;
    runAction(mt::Sequence::create({
        mt::DelayTime::create(0.1f),
        mt::CallFunc::create([this] { panelTimeline->play("policyInComing", false); }),
    }));
}

void mainAd::onHttpRequestCompleted(mt::HttpClient*, mt::HttpResponse* response) {
    if (!Promotion::answered(response)) {
        loadDefault();
        return;
    }
    // The stored list is decoded, not the body: the request only proves the server reachable.
    const PromotionState stored = PromotionState::read();
    if (!stored.promotionList) {
        if (newAppsIcon) newAppsIcon->setOpacity(0);
        loadDefault();
        return;
    }
    const promo::PromotionList& list = *stored.promotionList;
    firstSwitchOn = list.firstSwitchOn;
    secondSwitchOn = list.secondSwitchOn;
    // A value that is no number leaves the pacing as it was.
    if (list.useCase) store()->setIntegerForKey(setting::kUseCase, useCase = *list.useCase);
    if (list.load) store()->setIntegerForKey(setting::kLoad, load = *list.load);
    if (list.show) store()->setIntegerForKey(setting::kShow, show = *list.show);
    newAppIds = list.newAppIds;
    adAppId = list.adAppId;

    const std::string& thumbPath = stored.thumbImagePath;
    if (thumbImageReady && thumbPath != "NULL" && newAppsIcon) {
        newAppsIcon->setTexture(thumbPath);
        // The texture is a sheet of two by two cells, so the icon has to be cut down to one of
        // them.
        showThumbCell(0);
        newAppsIcon->setVisible(true);
        newAppsIcon->setOpacity(255);
        if (newAppsBadge) {
            newAppsBadge->setPosition(75.9f, 85.76f);
            newAppsBadge->setVisible(true);
            newAppsBadge->setOpacity(255);
        }
        animateNewApps();
    }

    // With both switches on, nothing comes up by itself. Otherwise the first switch alone decides
    // the button: on/off shows it, while off/on and off/off hide it.
    if (!(firstSwitchOn && secondSwitchOn)) {
        if (privacyButton) privacyButton->setVisible(firstSwitchOn);
        store()->setBoolForKey(setting::kIsAdShowing, true);
    }

    const std::string& adPath = stored.adImagePath;
    if (adImageReady && adPath != "NULL" && adPanel) {
        adPanel->setTexture(adPath);
        enableSceneTouch();
        if (firstSwitchOn && secondSwitchOn) return;
        // Off/on brings in the privacy panel; on/off and off/off bring in the advertisement. On/on
        // has already returned.
        const char* animation = "adIncoming";
        if (!firstSwitchOn && secondSwitchOn) {
            policyShowing = true;
            animation = "policyInComing";
        }
        runAction(mt::Sequence::create({
            mt::DelayTime::create(0.1f),
            mt::CallFunc::create([this, animation] { panelTimeline->play(animation, false); }),
        }));
    }
}

// Cells run row by row from 0 to 3. With a size of 150, cell 1 starts at (150, 0), cell 2 at (0,
// 150) and cell 3 at (150, 150). The cell number is also the index into `newAppIds`, so the sheet
// and the id list must have the same order.
void mainAd::showThumbCell(int cell) {
    thumbCell = cell;
    const float size = static_cast<float>(thumbCellSize);
    newAppsIcon->setTextureRect(
        mt::Rect(static_cast<float>(cell % 2) * size, static_cast<float>(cell / 2) * size, size, size));
}

// Cells go 0, 1, 2, 3 and back to 0, a full round taking 2.8 seconds. It needs a non-null icon,
// which its caller has checked.
void mainAd::animateNewApps() {
    runAction(mt::RepeatForever::create(mt::Sequence::create({
        mt::DelayTime::create(0.7f),
        mt::CallFunc::create([this] { showThumbCell((thumbCell + 1) % 4); }),
    })));
}

void mainAd::loadDefault2() {
    extraPolicyBack = false;
    exitPart.readyPlain();
}

void mainAd::onHttpRequestCompleted2(mt::HttpClient*, mt::HttpResponse* response) {
    if (!Promotion::answered(response) || !exitImageReady) {
        loadDefault2();
        return;
    }
    exitPart.readyPromotion();
}

// The threshold makes a picture that is still fading count as down: opacity 250 is not up, 251 is.
bool mainAd::advertisementUp() const {
    return adPanel && adPanel->getOpacity() > 250;
}

// The button is hidden only for off/on. Those are also the members' starting values, so without a
// decoded list it stays hidden after the privacy panel closes.
void mainAd::applySwitchRule() {
    if (privacyButton) privacyButton->setVisible(firstSwitchOn || !secondSwitchOn);
}

// Both callbacks are captured by value because the parameters are gone when the sequence runs.
// `after` runs before the menu test, so it can clear `dialogOpen` and thereby let the menu come
// back in the same step.
void mainAd::reenableAfter(float delay, std::function<void()> after, std::function<void()> before) {
    runAction(mt::Sequence::create({
        mt::CallFunc::create([before] {
            if (before) before();
        }),
        mt::DelayTime::create(delay),
        mt::CallFunc::create([this, after] {
            enableSceneTouch();
            if (after) after();
            // The exit panel may have been opened again meanwhile (back pressed quickly, or
            // while a close was still on its way): the menu stays off under it, and that
            // panel's own close brings it back.
            if (sceneMenu && !exitPart.dialogOpen) sceneMenu->setEnabled(true);
        }),
    }));
}

// `kIsAdShowing` stays true until the wait ends, so the slide out still counts as showing.
void mainAd::closeAdvertisement() {
    disableSceneTouch();
    panelTimeline->play("adOutGoing", false);
    reenableAfter(0.5f, [this] {
        exitPart.dialogOpen = false;
        store()->setBoolForKey(setting::kIsAdShowing, false);
    });
}

void mainAd::closePrivacyByKey() {
    disableSceneTouch();
    applySwitchRule();
    policyShowing = false;
    if (policyLink) policyLink->setVisible(false);
    panelTimeline->play("policyOutGoing", false);
    reenableAfter(0.5f, [] { store()->setBoolForKey(setting::kIsAdShowing, false); });
}

void mainAd::closePrivacy() {
    disableSceneTouch();
    applySwitchRule();
    if (policyLink) policyLink->setVisible(false);
    // Cleared at once rather than after the wait, so the panel's buttons stop answering while it
    // slides out.
    policyShowing = false;
    panelTimeline->play("policyOutGoing", false);
    reenableAfter(0.5f, [] { store()->setBoolForKey(setting::kIsAdShowing, false); });
}

void mainAd::openExit() {
    // A press while the privacy panel is up only closes that panel, and the menu comes back as
    // after its own close button: left disabled, it would keep the child on this screen until
    // the exit dialog had been opened and closed.
    if (policyShowing) {
        closePrivacy();
        return;
    }
    exitPart.chooseRow();
    exitPart.playIn();
    // Set before the wait of any earlier close can end: `reenableAfter` reads it and then leaves
    // the menu disabled. It also keeps touches from the icon and the privacy panel.
    exitPart.dialogOpen = true;
    SendMessageWithParams("hideAd");
    sceneLayer->setScaleY(1);
    applySwitchRule();
    panelTimeline->play("policyOutGoing", false);
    disableSceneTouch();
    if (sceneMenu) sceneMenu->setEnabled(false);
}

void mainAd::closeExitByKey() {
    // Has to be false before the wait in `finishExitClosing` ends, or the menu would stay
    // disabled.
    exitPart.dialogOpen = false;
    exitPart.onLoadingPanel = store()->getBoolForKey(setting::kIsOnLoading, false);
    // The main menu keeps the banner hidden: no "showAd" here.
    if (onMainMenu || exitPart.onLoadingPanel) {
        SendMessageWithParams("hideAd");
        sceneLayer->setScaleY(1);
    }
    finishExitClosing();
}

void mainAd::startExitClosingByButton() {
    exitPart.dialogOpen = false;
    SendMessageWithParams("hideAd");
    sceneLayer->setScaleY(1);
}

// `first` is passed as the step before the delay, so a store page opens as the closing begins, not
// 0.5 seconds later.
void mainAd::finishExitClosing(std::function<void()> first) {
    reenableAfter(0.5f, {}, std::move(first));
    exitPart.playOut();
}

void mainAd::onKeyReleased(mt::KeyCode code, mt::Event*) {
    if (!ExitPanel::isBackKey(code)) return;
    // While the advertisement slides in or out the press waits: another animation started now
    // would leave the panel half faded over the menu, where its cross (which needs it fully up)
    // could never close it.
    if (panelTimeline && (panelTimeline->isPlaying("adIncoming") || panelTimeline->isPlaying("adOutGoing")))
        return;
    const bool pictureReady = adImageReady || thumbImageReady;
    const bool privacyHidden = privacyButton && !privacyButton->isVisible();
    // The first match wins. With neither picture ready and the privacy button hidden, the first
    // press closes the privacy panel. The second does so again only if `extraPolicyBack` is still
    // true, which `loadDefault2` prevents; the next press reaches the exit panel. The two flags
    // are needed because the button can stay hidden after the close.
    if (advertisementUp() && pictureReady) {
        closeAdvertisement();
    } else if (privacyHidden && !pictureReady && !policyClosedByBack) {
        policyClosedByBack = true;
        closePrivacyByKey();
    } else if (privacyHidden && !pictureReady && extraPolicyBack) {
        extraPolicyBack = false;
        closePrivacyByKey();
    } else if (!exitPart.dialogOpen) {
        openExit();
    } else {
        closeExitByKey();
    }
}

bool mainAd::onTouchBegan(mt::Touch* touch, mt::Event*) {
    // Design coordinates are the panel root's: the file's root covers the design area.
    const mt::Vec2 point = mt::Director::getInstance()->convertToGL(touch->getLocationInView());
    // The first part that answers takes the touch from the rest; none claims it, so the menu's
    // own buttons get it too unless they are disabled.
    if (advertisementTouched(point)) return false;
    if (!exitPart.dialogOpen && panelTouched(point)) return false;
    exitButtonsTouched(point);
    return false;
}

bool mainAd::advertisementTouched(mt::Vec2 point) {
    if (!advertisementUp()) return false;
    // The cross is a child of the picture, so the point is converted into the picture's space. It
    // is tested first because a hit on the picture itself opens the store page.
    if (adCloseButton && contains(adCloseButton, adPanel->convertToNodeSpace(point))) {
        closeAdvertisement();
        return true;
    }
    if (!contains(adPanel, point)) return false;
    disableSceneTouch();
    panelTimeline->play("adOutGoing", false);
    reenableAfter(0.5f, [this] {
        exitPart.dialogOpen = false;
        ExitPanel::openStorePage(adAppId);
        store()->setBoolForKey(setting::kIsAdShowing, false);
    });
    return true;
}

bool mainAd::panelTouched(mt::Vec2 point) {
    const bool privacyHidden = privacyButton && !privacyButton->isVisible();
    // `policyShowing` keeps the icon from answering through the privacy panel.
    if (newAppsIcon && newAppsIcon->isVisible() && !policyShowing && contains(newAppsIcon, point)) {
        disableSceneTouch();
        // The app whose cell is shown at the tap, even if the icon moves on before the call.
        reenableAfter(0.5f, {}, [appId = newAppIds[static_cast<size_t>(thumbCell)]] {
            ExitPanel::openStorePage(appId);
        });
        return true;
    }
    if (privacyButton && privacyButton->isVisible() && contains(privacyButton, point)) {
        disableSceneTouch();
        // Hiding the button is what lets the next touch reach the privacy panel's buttons;
        // `applySwitchRule` decides on closing whether it returns.
        privacyButton->setVisible(false);
        if (policyLink) policyLink->setVisible(true);
        panelTimeline->play("policyInComing", false);
        store()->setBoolForKey(setting::kIsAdShowing, true);
        policyShowing = true;
        reenableAfter(0.5f);
        return true;
    }
    // The privacy panel's buttons answer only while it is up: off screen they are no buttons,
    // however the boxes lie.
    if (!policyShowing || !privacyHidden) return false;
    if (contains(policyCloseButton, point) || contains(policyOkButton, point)) {
        closePrivacy();
        return true;
    }
    if (policyLink && policyLink->isVisible() && contains(policyLink, point)) {
        // Hidden at once so that a second tap cannot open the page again; tapping the privacy
        // button makes the link visible again.
        policyLink->setVisible(false);
        mt::log("current opacity = %d", policyLink->getOpacity());
        disableSceneTouch();
        mt::log("me clicked");
        mt::Platform::openURL(Promotion::privacyPolicyAddress());
        reenableAfter(0.2f);
        policyShowing = false;
        panelTimeline->play("policyOutGoing", false);
        applySwitchRule();
        return true;
    }
    return false;
}

void mainAd::exitButtonsTouched(mt::Vec2 point) {
    // The first function clears `dialogOpen` at once, and the second starts the wait that relies
    // on it.
    exitPart.answerTouch(point,
                         {[this] { startExitClosingByButton(); },
                          [this](std::function<void()> first) { finishExitClosing(std::move(first)); }});
}
