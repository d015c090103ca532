// Third base of every screen: the "loading" panel with its progress bar that covers a mini-game
// scene for its first seconds while an interstitial advertisement is requested and then shown.
// The panel closes when the bar is full or when the interstitial is closed, whichever comes
// first; while it is up the scene's button menu is disabled, its touch hooks get no touch (the
// common frame asks `panelCoversScene`), the banner is hidden and the scene not squeezed. A
// panel that closes under the scene's open exit dialog leaves the banner, the squeeze and the
// menu to the dialog, whose own close brings them back.
//
// Pacing comes from the settings "useCase" (3: quick close; anything else: the filling bar),
// "load" (seconds the bar takes) and "show" (the interstitial is shown "show" + 1 s after
// entry); negative values count as 0.
//
// Ownership: every member is a plain pointer into `adLayer`'s node tree; the panel pointers are
// cleared when the panel is removed, so a late close never touches it.
#pragma once

#include "base/animations.h"
#include "base/music.h"
#include "engine/core/math.h"

namespace mt {
class Layer;
class Menu;
class ParticleSystemQuad;
class ProgressTimer;
class Sprite;
}  // namespace mt

class loadAd : public Animations, public Music {
  public:
    loadAd() = default;
    ~loadAd() override;

    // Remembers the scene layer and its button menu (may be null), then shows the panel.
    void loadInterAd(mt::Layer* layer, mt::Menu* menu);
    // Covers the scene with the panel on `adLayer`, builds it and starts its timeline.
    void showImage();
    void returnFromAD(mt::Node* node, const BridgeValue& data);
    // The interstitial has been closed: the panel goes at once.
    void onCloseReturn(mt::Node* node, const BridgeValue& data);

    mt::Layer* adLayer = nullptr;
    mt::Menu* adMenu = nullptr;
    mt::Sprite* loadingBackground = nullptr;
    mt::Sprite* loadingTextPanel = nullptr;
    mt::Sprite* loadingLogo = nullptr;
    mt::Sprite* loadingTitle = nullptr;
    mt::Sprite* loadingStrip = nullptr;
    mt::ProgressTimer* loadingBar = nullptr;
    mt::ParticleSystemQuad* loadingSparkles = nullptr;
    mt::Vec2 stripPosition;
    mt::Vec2 textPanelPosition;
    mt::Vec2 logoPosition;
    mt::Vec2 titlePosition;

    // The loading panel covers the scene (from `loadInterAd` until it closes): the child sees
    // only the panel, and the scene's own touch hooks get no touch meanwhile.
    bool panelCoversScene() const { return loadingBackground != nullptr; }
    // The scene's exit dialog (a child of `adLayer`) is open: it is modal, so the scene's own
    // touch hooks get no touch meanwhile either.
    bool exitDialogOpen() const;

    // True for a dialog of promo/ while it is open over the screen (the exit dialog says so); the
    // loading panel then leaves the banner, the squeeze and the menu to it.
    virtual bool isDialogOpen() const { return false; }

  private:
    // The panel's background goes over the scene: menu off, banner hidden, scene unsqueezed.
    void coverScene();
    // The panel's pictures, laid out on the visible size.
    void buildPanel();
    // Asks for the interstitial and paces the bar and the panel's close.
    void startPanel();
    void interstitialStep();
    // The closing steps of the panel, each leaving the banner, the squeeze and the menu to an open
    // exit dialog: "isOnLoading" false and the banner shown again; the scene squeezed again and
    // `line` logged; the panel's pictures gone and the button menu enabled.
    void endLoading();
    void squeezeAgain(const char* line);
    void removePanel();
};
