// The exit panel that asks whether to leave the app, shared by the exit dialog of the mini-game
// screens (`exitMenu`) and the exit part of the main menu's more-games panel (`mainAd`).
//
// It loads the plain panel ("exitMenu.csb": "yes", "no") or the promotion panel
// ("exitMenuLand.csb": also rate-us and two tiles showing one row of the downloaded exit
// picture), runs the file's timeline ("exitIn" opens, "exitOut" closes; frame 0 keeps the panel
// off screen), tells which buttons lie under a touch and opens store pages. The owner decides
// what each button and the back key do on its screen.
//
// Ownership: the panel's nodes belong to the owner layer's tree; the pointers here are plain and
// null until the panel is built. The back-key listener has a fixed priority, so it is not tied to
// the owner's node: it is removed when this object (a member of the owner) is destroyed, and it
// never calls an owner that has gone.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/key_code.h"
#include "promo/promo_lists.h"

namespace mt {
class EventListenerKeyboard;
class Layer;
class Node;
class Sprite;
class Timeline;
}  // namespace mt

class ExitPanel {
  public:
    // The app's own store id, for rate-us.
    static constexpr const char* kOwnAppId = "com.orchardwix.Meadowtale";

    enum class Button { No, Rate, Tile0, Tile1, Yes };

    // `owner` is the dialog or panel layer that carries the panel.
    explicit ExitPanel(mt::Layer* owner);
    ~ExitPanel();
    ExitPanel(const ExitPanel&) = delete;
    ExitPanel& operator=(const ExitPanel&) = delete;

    // Only the back/escape key and backspace act on the panel.
    static bool isBackKey(mt::KeyCode code);

    // Registers the key listener (fixed priority 3) that hands released keys to the owner's
    // key-released hook.
    void listenForKeys();
    // The plain panel from "exitMenu.csb".
    void buildPlain();
    // The promotion panel from "exitMenuLand.csb", its store ids from the exit list and its tiles
    // from `exitImagePath`; with "NULL" as path the plain panel's nodes take its place.
    void buildPromotion(const promo::ExitList& exitList, const std::string& exitImagePath);

    // The panel once the exit list's request is settled, closed and no longer busy, its key
    // listener registered: the plain panel, or the promotion panel from the stored exit list
    // and picture.
    void readyPlain();
    void readyPromotion();

    // How the owner closes the panel on its screen when a button closes it: `start` at once,
    // then `finish(first)`, which plays the closing and runs `first` (may be empty) at its
    // start.
    struct Closing {
        std::function<void()> start;
        std::function<void(std::function<void()> first)> finish;
    };
    // A touch at `glPoint` on the panel's buttons, in the order `buttonsAt` gives them: "no"
    // closes the panel, rate-us closes it and opens the app's store page, a tile closes it and
    // opens its app's page, "yes" quits. Nothing while the panel is busy.
    void answerTouch(mt::Vec2 glPoint, const Closing& closing);

    // Draws a row of the exit picture for the tiles (lrand48); nothing without tiles.
    void chooseRow();
    void playIn();
    void playOut();

    // The buttons whose boxes hold `glPoint` (design coordinates), in the order they are tested;
    // none while the dialog is closed.
    std::vector<Button> buttonsAt(mt::Vec2 glPoint) const;
    // Store id of the app under a tile in the row shown.
    const std::string& tileAppId(Button tile) const;

    // Opens the store page of `appId`; an id that is not a package name opens nothing (logged).
    static void openStorePage(const std::string& appId);
    // Ends the director, then the process with status 0 (the settings are written first).
    static void quitGame();

    mt::RefPtr<mt::EventListenerKeyboard> keyListener;
    mt::Node* dialogRoot = nullptr;
    mt::Timeline* dialogTimeline = nullptr;
    mt::Node* exitPanel = nullptr;
    mt::Node* yesButton = nullptr;
    mt::Node* noButton = nullptr;
    mt::Node* rateButton = nullptr;
    mt::Sprite* exitAdTile0 = nullptr;
    mt::Sprite* exitAdTile1 = nullptr;
    bool dialogOpen = false;
    bool onLoadingPanel = false;
    bool dialogBusy = true;
    int tileRow = 0;
    std::array<std::string, 4> exitAppIds;

  private:
    // Loads a panel file onto the owner, paused at its closed pose, and looks up its buttons.
    void loadFile(const char* file);
    void showRow(int row);

    mt::Layer* owner_;
};
