// The letter scene, first mini-game of the day: the postman's van drives up, the letter box
// opens and a letter comes out, knocking is heard until the child opens the door, the girl comes
// out, takes the letter and reads it. The scene is its step table (`Step`): each step is one tap
// on the target the pointing hand shows, and its answer; when the answer has played the next
// row waits. Next leads to the planting scene at any moment, back to the main menu.
#pragma once

#include <vector>

#include "base/load_ad.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlayScenePostComes : public loadAd, public SceneFrame {
  public:
    // The steps in play order.
    enum Step { kVan, kLetterbox, kDoor, kPostman, kGirl, kStepCount };

    static mt::Scene* createScene();
    static GamePlayScenePostComes* create();

    GamePlayScenePostComes() = default;
    bool init() override;
    // Moves the sparkle to the touch, takes the waiting step's tap; never claims the touch.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::Sprite* background = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    mt::Sprite* postmanBody = nullptr;
    mt::Sprite* postmanBlink = nullptr;
    mt::Sprite* postmanLetter = nullptr;
    mt::Sprite* letterboxMouth = nullptr;
    mt::Sprite* door = nullptr;
    mt::Sprite* girl = nullptr;
    mt::Sprite* girlEye = nullptr;
    mt::Sprite* girlLetter = nullptr;
    mt::Sprite* van = nullptr;
    mt::Sprite* tireLeft = nullptr;
    mt::Sprite* tireRight = nullptr;
    mt::Sprite* pointingHand = nullptr;
    mt::Sprite* openLetter = nullptr;
    // The letter box is hit by this fixed area, not by the flap's picture.
    mt::Rect letterboxRect;

    SceneSteps steps;

  private:
    void buildPictures();
    std::vector<SceneStep> stepTable();
    // What each tap answers; the table arms the next step when it has played.
    SceneAnswer tapVan();
    SceneAnswer tapLetterbox();
    SceneAnswer tapDoor();
    SceneAnswer tapPostman();
    SceneAnswer tapGirl();
    void completion();
    void spinTires();
    void stopTires();
};
