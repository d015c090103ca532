// The grass cutting scene, between the hen spa and the eating scene. Tall grass covers the
// middle of the field. The tool button brings the grass cutter in; a tap on the cutter sends it
// across the grass, which shortens while the cutter snips and wobbles; then the hand points at
// the cut grass, and a tap on it shows the mown field and completes the scene. Three taps,
// nothing is dragged; no touch is ever claimed. Next leads on at any moment.
//
// Ownership: every node belongs to the layer's tree; the members are plain pointers into it.
#pragma once

#include "base/load_ad.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
class MenuItemImage;
class ProgressTimer;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneCuttingCrop : public loadAd, public SceneFrame {
  public:
    // The steps in play order.
    enum Step { kToolButton, kCutter, kGrass, kStepCount };

    static mt::Scene* createScene();
    static GamePlaySceneCuttingCrop* create();

    GamePlaySceneCuttingCrop() = default;
    bool init() override;
    // The spoken start, once the scene has faded in.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle to the touch and takes the waiting step's tap; never claims the touch.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::MenuItemImage* toolButton = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    mt::Sprite* background = nullptr;
    // Shortens from the top while the cutter works; its box stays the whole picture's.
    mt::ProgressTimer* tallGrass = nullptr;
    mt::Sprite* grassCutter = nullptr;
    mt::Sprite* cutGrass = nullptr;
    mt::Sprite* pointingHand = nullptr;

    SceneSteps steps;

  private:
    void buildPictures();
    // The answers of the steps.
    SceneAnswer pressTool();
    SceneAnswer tapCutter();
    SceneAnswer tapGrass();
};
