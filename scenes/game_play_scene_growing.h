// The planting scene, second mini-game of the day: the child digs 15 holes, sows them, waters
// the field and puts up the wall. Four tool buttons share one spot at the left edge and come one
// after the other, so the order is fixed. Digging and sowing are taps on the waiting tool, each
// working the next hole of a fixed sequence; watering is the scene's only drag: the pipe is
// lowered below the pouring line and swept along the field while the gauge fills. The wall
// button starts the finale: the girl comes in and says her closing line in a speech bubble.
// Next leads to the hen spa at any moment, back to the letter scene.
//
// The scene is its step table (`Step`, in play order): each tool button, one tap step per hole
// for the spade and one for the basket, the watering drag and the wall button. Each step's
// answer plays, then the next row waits; `steps` says which one waits. The scene has no pointing hand; the
// waiting tool or button pulses.
//
// Ownership: every node pointer is a plain pointer into the layer's node tree.
#pragma once

#include <array>
#include <vector>

#include "base/load_ad.h"
#include "engine/core/math.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
class MenuItemImage;
class ParticleSystemQuad;
class ProgressTimer;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneGrowing : public loadAd, public SceneFrame {
  public:
    static constexpr int kHoles = 15;
    // The steps in play order: the spade digs hole n at kFirstDig + n, the basket sows it at
    // kFirstSow + n.
    enum Step {
        kDigButton,
        kFirstDig,
        kSeedButton = kFirstDig + kHoles,
        kFirstSow,
        kWaterButton = kFirstSow + kHoles,
        kWatering,
        kWallButton,
        kStepCount
    };

    static mt::Scene* createScene();
    static GamePlaySceneGrowing* create();

    GamePlaySceneGrowing() = default;
    bool init() override;
    // The start speech, and once more a second later while the tool button is still unused.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle to the touch and hands it to the waiting step: a tap on the waiting tool
    // works the next hole; a touch that begins on the watering pipe is claimed.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    // Drags the pipe while watering.
    void onTouchMoved(mt::Touch* touch, mt::Event* event) override;
    // The released pipe pulses where it was left.
    void onTouchEnded(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    mt::MenuItemImage* toolItem = nullptr;
    mt::MenuItemImage* seedItem = nullptr;
    mt::MenuItemImage* waterItem = nullptr;
    mt::MenuItemImage* wallItem = nullptr;

    mt::Sprite* background = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    // The holes, invisible until dug, at `holePositions`.
    std::array<mt::Sprite*, kHoles> mudSpots{};
    std::array<mt::Vec2, kHoles> holePositions{};
    mt::Sprite* digTool = nullptr;
    mt::Sprite* seedBasket = nullptr;
    mt::Sprite* basketSeeds = nullptr;
    mt::Sprite* basketFront = nullptr;
    // Loops its fall above the hole being sown; shown only while the basket pours.
    mt::Sprite* fallingSeeds = nullptr;
    mt::Sprite* wateringPipe = nullptr;
    // Drops from the pipe's spout, child of `wateringPipe`.
    mt::ParticleSystemQuad* shower = nullptr;
    mt::ProgressTimer* waterGauge = nullptr;
    mt::Sprite* gaugeCover = nullptr;
    mt::Sprite* wall = nullptr;
    mt::Sprite* girl = nullptr;
    mt::Sprite* girlEye = nullptr;
    mt::Sprite* speechBubble = nullptr;
    mt::ProgressTimer* speechText = nullptr;

    SceneSteps steps;
    // The pipe has crossed the pouring line; from then on it moves only sideways.
    bool pouring = false;
    // The gauge and the watering timer run once per scene.
    bool gaugeStarted = false;

  private:
    mt::MenuItemImage* addToolButton(const char* file, bool shown);
    void buildPictures();
    std::vector<SceneStep> stepTable();
    // The steps' answers: a pressed tool button goes and its tool comes in (then `speech`, when
    // there is one; the tool's step waits once it has arrived), a hole is dug or sown, the
    // watering ends, the finale.
    SceneAnswer bringTool(mt::MenuItemImage* item, mt::Sprite* tool, const char* speech = nullptr);
    void takeButton(mt::MenuItemImage* item);
    // The next tool's button shows; the table arms its step.
    void offerButton(mt::MenuItemImage* item);
    SceneAnswer digHole(int hole);
    void digDone(int hole);
    SceneAnswer sowHole(int hole);
    void pourDone(int hole);
    void loopFallingSeeds(int hole);
    // The watering drag: above the pouring line the pipe follows the finger; lowered, it moves
    // only sideways and its first such move starts the gauge and the timer that ends watering.
    void pourAlong(mt::Vec2 point);
    SceneAnswer watered();
    SceneAnswer finale();
};
