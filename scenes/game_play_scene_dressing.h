// The dress-up scene, last mini-game of the day. The girl stands in front of a backdrop; a
// picker on the left shows two items a page, and its arrows turn between the two pages. Tapping
// an item makes the girl say its line, fires the star burst and puts its decoration into the
// picture for good. The camera button arranges the final picture (all four decorations, the
// photo frame, no picker, no buttons) over the whole screen, unsqueezed (the photo is the
// scene's own picture, not the screen below a banner, which on a phone is not the game's to
// draw), captures the screen into the photo file and, once it is written, fades to the photo
// scene. Home leads to the main menu, back to the market scene.
//
// The touch hook never claims a touch. Ownership: plain pointers into the layer's node tree.
#pragma once

#include <array>
#include <string>

#include "base/load_ad.h"
#include "engine/core/math.h"
#include "scenes/scene_frame.h"

namespace mt {
class Event;
class MenuItemImage;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneDressing : public loadAd, public SceneFrame {
  public:
    static constexpr int kItemCount = 4;
    static constexpr int kItemsPerPage = 2;
    static constexpr int kPageCount = kItemCount / kItemsPerPage;

    static mt::Scene* createScene();
    static GamePlaySceneDressing* create();

    GamePlaySceneDressing() = default;
    bool init() override;
    // Shows the first page of the picker and starts the girl's opening line.
    void onEnterTransitionDidFinish() override;
    // Hides every picker item, then shows those of `pickerPage`; the line being spoken ends.
    void gridFun();
    void gridFunOut();
    // Arrows first, then the items in their order; never claims the touch.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);
    // End of the camera's capture: a written photo leads on to the photo scene; after a failed
    // one the scene starts afresh, since it has no listeners left.
    void onScreenShot(bool succeeded, const std::string& path);
    // From the camera on, the picture is the photo's: nothing squeezes it again.
    bool showsWholeScreen() const override { return arrangedForPhoto; }

    mt::MenuItemImage* homeItem = nullptr;
    mt::MenuItemImage* cameraItem = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    mt::Sprite* background = nullptr;
    // "8th/<n>.png", the decoration that picker item n puts into the picture.
    mt::Sprite* decoration1 = nullptr;
    mt::Sprite* decoration2 = nullptr;
    mt::Sprite* decoration3 = nullptr;
    mt::Sprite* decoration4 = nullptr;
    mt::Sprite* stage = nullptr;
    mt::Sprite* girl = nullptr;
    mt::Sprite* girlEye = nullptr;
    mt::Sprite* foreground = nullptr;
    mt::Sprite* photoFrame = nullptr;
    mt::Sprite* picker = nullptr;
    mt::Sprite* pageUp = nullptr;
    mt::Sprite* pageDown = nullptr;
    // [page][slot]: page 0 holds items 1 and 2, page 1 items 3 and 4.
    std::array<std::array<mt::Sprite*, kItemsPerPage>, kPageCount> pickerItems{};
    int pickerPage = 0;
    // Centre of each slot of a page.
    std::array<mt::Vec2, kItemsPerPage> gridPositions{};
    bool arrangedForPhoto = false;

  private:
    void buildPictures();
    void turnPage(int page);
    // `item` counts from 1, as in the picker's pictures.
    void chooseItem(int item);
    void takePhoto();
};
