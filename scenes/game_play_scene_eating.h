// The eating scene, between the grass cutting and the packing scene. The child feeds the girl
// three things, one after the other, each dragged to her lips: a glass of juice that tilts and
// empties at her mouth; a piece of chicken, first tapped off the plate, then dragged; an ice
// cream, after which a picture pops up and the scene is completed. The pointing hand shows what
// to take, speech names each item, a star burst marks each one eaten. Next leads on at any moment.
//
// The scene is its step table (`Step`). A touch that begins on the waiting item picks it up;
// its moves drag that item, and the first contact with the lips eats it. The touch keeps to the
// item it picked up: once that item is eaten, its further moves and its release do nothing, even
// when the next item is offered meanwhile.
//
// Ownership: every node belongs to the layer's tree; the members are plain pointers into it.
#pragma once

#include <functional>
#include <vector>

#include "base/load_ad.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
class ProgressTimer;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneEating : public loadAd, public SceneFrame {
  public:
    // The steps in play order.
    enum Step { kGlass, kPlate, kChicken, kIceCream, kStepCount };

    static mt::Scene* createScene();
    static GamePlaySceneEating* create();

    GamePlaySceneEating() = default;
    bool init() override;
    // The spoken start, and a second later the juice, unless the glass is already drunk.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle to the touch; lifts the chicken off the plate; claims the touch when it
    // picks up the waiting item.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    // Drags the picked-up item; eats it on its first contact with the lips.
    void onTouchMoved(mt::Touch* touch, mt::Event* event) override;
    // A released item that was not eaten goes back to its place.
    void onTouchEnded(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    mt::Sprite* background = nullptr;
    mt::Sprite* girlEyes = nullptr;
    // Shown while an item is dragged or eaten. Contact is tested against its box.
    mt::Sprite* girlLips = nullptr;
    mt::Sprite* plate = nullptr;
    mt::Sprite* iceCreamCup = nullptr;
    mt::Sprite* glass = nullptr;
    // Child of `glass`; drains from the top while she drinks.
    mt::ProgressTimer* juiceLevel = nullptr;
    mt::Sprite* plateChicken = nullptr;
    mt::Sprite* chickenPiece = nullptr;
    mt::Sprite* iceCream = nullptr;
    // Grows from its lower left corner after the ice cream.
    mt::Sprite* cropsPopup = nullptr;
    mt::Sprite* pointingHand = nullptr;

    SceneSteps steps;

  private:
    void buildPictures();
    std::vector<SceneStep> stepTable();
    // An item to feed her: carried from `home` to her lips.
    SceneStep feed(const char* name, mt::Sprite* item, mt::Vec2 home, mt::Vec2 hand);
    // What eating each item plays.
    SceneAnswer drinkJuice();
    SceneAnswer eatChicken();
    SceneAnswer eatIceCream();
};
