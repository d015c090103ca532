// The exit dialog of every mini-game screen: the screen's only handler of the back key. The
// first press opens a panel asking whether to leave the app, the second press (or "no") closes
// it, "yes" ends the process. Once the promotion service has downloaded the exit picture the
// dialog shows the promotion panel with rate-us and two app tiles. While the panel is open the
// banner is hidden, the scene unsqueezed and the scene's button menu disabled.
//
// A scene creates it in its build step with `createExitMenu(buttonMenu, this)` and adds it with
// z-order 100; it dies with the scene. `sceneLayer` and `sceneMenu` are plain pointers into that
// scene. The exit-list answer is bound to the dialog and never reaches it once it has gone.
#pragma once

#include <functional>

#include "base/load_ad.h"
#include "promo/exit_panel.h"

namespace mt {
class EventListenerTouchOneByOne;
class HttpClient;
class HttpResponse;
class Layer;
class Menu;
}  // namespace mt

class exitMenu : public loadAd {
  public:
    static exitMenu* createExitMenu(mt::Menu* menu, mt::Layer* layer);
    // Null when the build step fails. The caller adds the dialog to its layer.
    static exitMenu* create(mt::Menu* menu, mt::Layer* layer);

    using loadAd::init;
    // Build step: the plain panel at once, or the promotion panel when the exit-list request
    // proves the server reachable.
    virtual bool init(mt::Menu* menu, mt::Layer* layer);
    void loadDefault();
    void onHttpRequestCompleted(mt::HttpClient* client, mt::HttpResponse* response);

    // The panel's buttons; never claims the touch.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    // Back/escape and backspace open or close the panel.
    void onKeyReleased(mt::KeyCode code, mt::Event* event) override;
    bool isDialogOpen() const override { return exitPart.dialogOpen; }

    mt::EventListenerTouchOneByOne* touchListener = nullptr;
    mt::Layer* sceneLayer = nullptr;
    mt::Menu* sceneMenu = nullptr;
    bool onMainMenu = false;
    bool exitImageReady = false;
    ExitPanel exitPart{this};

  private:
    void openPanel();
    // The close steps: the banner and squeeze come back first; then the layer runs `first` (if
    // any), and 0.5 s later sets the touch flag, while the closing animation plays and the menu
    // comes back.
    void restoreScene();
    void finishClosing(std::function<void()> first = {});
};
