// The market scene, eighth of the day. The tractor rolls in from the left with the full trolley
// and stops at the stall, where the girl comes into view. A tap on the trolley unloads it: the
// baskets vanish, a heap of goods is put down in front of the stall and the tractor drives off.
// A tap on the heap lays the fruit out on the stall; stars burst and the next button nudges.
// Back leads to the tractor scene, next to the dress-up scene, at any moment.
//
// The scene is its step table (`Step`): the two taps, each with its answer; the tractor's arrival
// opens it. The touch hook never claims a touch. Ownership: plain pointers into the layer's node
// tree.
#pragma once

#include <array>
#include <vector>

#include "base/load_ad.h"
#include "engine/core/math.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneMarketDelivery : public loadAd, public SceneFrame {
  public:
    // The steps in play order.
    enum Step { kUnload, kDisplay, kStepCount };

    static mt::Scene* createScene();
    static GamePlaySceneMarketDelivery* create();

    GamePlaySceneMarketDelivery() = default;
    bool init() override;
    // Moves the sparkle to the touch and runs the step that waits for a tap there.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::Sprite* background = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    // Children of the tractor, entry n - 1 showing basket "6th/trily/<n>.png".
    std::array<mt::Sprite*, 7> tractorLoads{};
    mt::Sprite* marketGirl = nullptr;
    mt::Sprite* girlEyes = nullptr;
    mt::Sprite* tractor = nullptr;
    mt::Sprite* tractorBack = nullptr;
    // Children of the tractor, entry n - 1 showing "6th/Market/troly/<n>.png".
    std::array<mt::Sprite*, 4> tractorWheels{};
    mt::Sprite* tractorShadow = nullptr;
    // The goods put down in front of the stall, and the fruit laid out on it.
    mt::Sprite* unloadedGoods = nullptr;
    mt::Sprite* stallFruits = nullptr;
    mt::Sprite* pointingHand = nullptr;
    // The arrived trolley is hit by this fixed area, not by the tractor's picture.
    mt::Rect trolleyArea;

    SceneSteps steps;

    // In the tractor's coordinates.
    std::array<mt::Vec2, 7> tractorLoadPositions{};
    std::array<mt::Vec2, 4> wheelPositions{};

  private:
    void buildPictures();
    void buildTractor();
    std::vector<SceneStep> stepTable();
    void arrive();
    // The taps' answers.
    SceneAnswer unload();
    SceneAnswer display();
    void completion();
    void turnWheels();
    void stopWheels();
};
