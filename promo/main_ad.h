// The more-games panel of the main menu: an advertisement of another app that slides in, a
// small icon cycling through a thumbnail sheet of new apps, a privacy button with its privacy
// panel, and the main menu's exit dialog. It owns the back key on the main menu.
//
// What shows is decided when the panel is created, from the keys the promotion service left in
// the settings store and the two display switches of the promotion list. The main menu creates
// it with `createmainAd(mainMenuButtons, this)` and adds it with z-order 30; it dies with the
// menu. Node pointers point into the panel's own tree; `sceneLayer` and `sceneMenu` into the
// menu's. Both list answers are bound to the panel and never reach it once it has gone.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "base/load_ad.h"
#include "engine/core/math.h"
#include "promo/exit_panel.h"

namespace mt {
class EventListenerTouchOneByOne;
class HttpClient;
class HttpResponse;
class Layer;
class Menu;
class Sprite;
class Timeline;
}  // namespace mt

class mainAd : public loadAd {
  public:
    static mainAd* createmainAd(mt::Menu* menu, mt::Layer* layer);
    // Null when the build step fails. The caller adds the panel to its layer.
    static mainAd* create(mt::Menu* menu, mt::Layer* layer);

    // Never claims the touch: the menu's own buttons get it as well unless disabled.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onKeyReleased(mt::KeyCode code, mt::Event* event) override;

    using loadAd::init;
    virtual bool init(mt::Menu* menu, mt::Layer* layer);
    // Without a promotion list: the privacy panel comes up by itself.
    void loadDefault();
    void onHttpRequestCompleted(mt::HttpClient* client, mt::HttpResponse* response);
    void animateNewApps();
    // The exit part once the exit-list request is settled: the plain panel (which also ends
    // the extra back-key close of the privacy panel), or the promotion panel when the server
    // answered and the exit picture is there.
    void loadDefault2();
    void onHttpRequestCompleted2(mt::HttpClient* client, mt::HttpResponse* response);

    mt::EventListenerTouchOneByOne* touchListener = nullptr;
    mt::Layer* sceneLayer = nullptr;
    mt::Menu* sceneMenu = nullptr;
    mt::Node* panelRoot = nullptr;
    mt::Timeline* panelTimeline = nullptr;
    mt::Sprite* adPanel = nullptr;
    mt::Node* adCloseButton = nullptr;
    mt::Sprite* newAppsIcon = nullptr;
    mt::Node* newAppsBadge = nullptr;
    mt::Node* privacyButton = nullptr;
    mt::Node* policyCloseButton = nullptr;
    mt::Node* policyLink = nullptr;
    mt::Node* policyOkButton = nullptr;
    bool onMainMenu = false;
    bool exitImageReady = false;
    bool adImageReady = false;
    bool thumbImageReady = false;
    bool firstSwitchOn = false;
    bool secondSwitchOn = true;
    bool policyShowing = false;
    bool policyClosedByBack = false;
    bool extraPolicyBack = true;
    int thumbCell = 0;
    int thumbCellSize = 150;
    int useCase = 0;
    int load = 0;
    int show = 0;
    std::array<std::string, 4> newAppIds;
    std::string adAppId;
    ExitPanel exitPart{this};

  private:
    bool advertisementUp() const;
    // The touch hook's parts, in the order they are asked; each is true when it took the touch.
    // The advertisement (its cross, then the picture) while it is up.
    bool advertisementTouched(mt::Vec2 point);
    // While the exit panel is closed: the new-apps icon, the privacy button, the privacy panel's
    // buttons and link.
    bool panelTouched(mt::Vec2 point);
    // The exit panel's buttons.
    void exitButtonsTouched(mt::Vec2 point);
    // The privacy button shows when field 1 is "on" or field 2 is not.
    void applySwitchRule();
    void showThumbCell(int cell);
    // The layer runs `before`, waits `delay`, sets the touch flag, runs `after` and enables the
    // menu, unless the exit panel is open at that moment.
    void reenableAfter(float delay, std::function<void()> after = {}, std::function<void()> before = {});
    void closeAdvertisement();
    void closePrivacyByKey();
    // The privacy panel's close and OK buttons: the panel goes, the menu and touch come back
    // 0.5 s later.
    void closePrivacy();
    void openExit();
    void closeExitByKey();
    // The exit buttons hide the banner and unsqueeze without looking at the loading panel.
    void startExitClosingByButton();
    // The layer runs `first` (if any) and re-enables 0.5 s later; the closing animation plays.
    void finishExitClosing(std::function<void()> first = {});
};
