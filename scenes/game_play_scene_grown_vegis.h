// The packing scene, sixth of the day: fifteen heaps of the harvest appear on the field group by
// group and an empty trolley rolls in. One tap on any heap of the open group clears that whole
// group and puts one basket into the trolley; the pointing hand shows the next group. After the
// seventh basket the stars burst and the next button nudges. Back leads to the eating scene, next
// to the tractor scene, at any moment.
//
// The scene is its step table: one tap step a group, in group order, opened by the introduction.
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

class GamePlaySceneGrownVegis : public loadAd, public SceneFrame {
  public:
    static constexpr int kCropCount = 15;
    static constexpr int kGroupCount = 7;

    static mt::Scene* createScene();
    static GamePlaySceneGrownVegis* create();

    GamePlaySceneGrownVegis() = default;
    bool init() override;
    // Plays the spoken introduction.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle to the touch and collects every open group under it, in group order;
    // never claims the touch.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::Sprite* background = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    // Entry n - 1 is heap n on the field ("6th/field/<n>.png").
    std::array<mt::Sprite*, kCropCount> fieldCrops{};
    // Entry n - 1 is basket n inside the trolley ("6th/trily/<n>.png").
    std::array<mt::Sprite*, kGroupCount> trolleyLoads{};
    mt::Sprite* trolley = nullptr;
    mt::Sprite* trolleyBack = nullptr;
    mt::Sprite* pointingHand = nullptr;
    // Heap centres in the layer's space.
    std::array<mt::Vec2, kCropCount> fieldCropPositions{};
    // Basket centres in the trolley's own coordinates.
    std::array<mt::Vec2, kGroupCount> trolleyLoadPositions{};
    // Step g - 1 waits for the tap on group g.
    SceneSteps steps;

  private:
    void buildPictures();
    std::vector<SceneStep> stepTable();
    SceneAnswer introduction();
    // `group` counts from 0.
    SceneAnswer collectGroup(int group);
};
