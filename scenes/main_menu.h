// The main menu: the farm picture with the girl, a bobbing play button that starts the day with
// the letter scene, a more-fun button that opens the maker's store page, and the more-games
// panel, which owns the back key on this screen. Building it allows banners; play asks for one.
#pragma once

#include "base/load_ad.h"

namespace mt {
class Menu;
class MenuItemImage;
class Ref;
class Scene;
class Sprite;
}  // namespace mt

class MainMenu : public loadAd {
  public:
    static mt::Scene* createScene();
    static MainMenu* create();

    MainMenu() = default;
    bool init() override;
    // Starts "sounds/bg.mp3" and the main-page line once the fade in has finished.
    void onEnterTransitionDidFinish() override;
    void eventHandler(mt::Ref* sender);

    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    mt::Sprite* background = nullptr;
    mt::Sprite* titleText = nullptr;
    mt::Sprite* girl = nullptr;
    mt::Sprite* girlEye = nullptr;
    mt::MenuItemImage* playItem = nullptr;
    mt::MenuItemImage* moreFunItem = nullptr;
    mt::Menu* mainMenuButtons = nullptr;
};
