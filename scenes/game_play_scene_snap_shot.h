// The photo scene, last screen of the day: the picture the dress-up scene has just captured,
// stretched over the whole screen, with a home button and a save button on the left. Save
// captures the screen once more, with the buttons hidden, and asks the Java side to keep the
// photo ("savePhoto"); it can be used any number of times. Home leads back to the main menu.
//
// Unlike the other mini-game screens it has no banner squeeze (not even when its exit dialog
// sets up or closes: the photo is the whole screen, and so is the picture save captures), no
// loading panel, no touch listener and no back or next button; the exit dialog still owns the
// back key.
//
// Ownership: every member is a plain pointer into the layer's node tree.
#pragma once

#include <string>

#include "base/load_ad.h"

namespace mt {
class Menu;
class MenuItemImage;
class Ref;
class Scene;
class Sprite;
}  // namespace mt

class GamePlaySceneSnapShot : public loadAd {
  public:
    // The picture both this scene and the dress-up scene capture into, in the writable folder.
    static constexpr const char* kPhotoFile = "GalleryImageName.png";

    static mt::Scene* createScene();
    static GamePlaySceneSnapShot* create();

    GamePlaySceneSnapShot() = default;
    bool init() override;
    bool showsWholeScreen() const override { return true; }
    void eventHandler(mt::Ref* sender);
    // End of the capture the save button started: the buttons come back; a written photo is
    // handed to the Java side, a failed capture is logged.
    void onScreenShot(bool succeeded, const std::string& path);

    mt::MenuItemImage* homeItem = nullptr;
    mt::MenuItemImage* saveItem = nullptr;
    // Built hidden and never shown.
    mt::MenuItemImage* replayItem = nullptr;
    mt::Menu* buttonMenu = nullptr;
    mt::Sprite* photo = nullptr;

  private:
    void buildButtons();
    void buildPhoto();
};
