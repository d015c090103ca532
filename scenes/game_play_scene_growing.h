// The planting scene, second mini-game of the day: the child digs 15 holes, sows them, waters
// the field and puts up the wall. Four tool buttons share one spot at the left edge and come one
// after the other, so the order is fixed. Digging and sowing are taps on the waiting tool, each
// working the next hole of a fixed sequence; watering is the scene's only drag: the pipe is
// lowered below the pouring line and swept along the field while the gauge fills. The wall
// button starts the finale: the girl comes in and says her closing line in a speech bubble.
// Next leads to the hen spa at any moment, back to the letter scene.
//
// Progress is the one counter `fieldStep`: -1 before the digging tool arrives, 0..14 the next
// hole to dig, 15..29 the next hole to sow (minus 15), 30 watering, 31 watered. A tap or drag
// acts only while `toolArmed` is set and the counter has the value of that action.
//
// Ownership: every node pointer is a plain pointer into the layer's node tree.
#pragma once

#include <array>

#include "base/load_ad.h"
#include "scenes/scene_frame.h"
#include "engine/core/math.h"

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
    static constexpr int kWatering = 30;
    static constexpr int kWatered = 31;

    static mt::Scene* createScene();
    static GamePlaySceneGrowing* create();

    GamePlaySceneGrowing() = default;
    bool init() override;
    // The start speech, and once more a second later while the tool button is still unused.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle to the touch and works the next hole when the waiting tool is tapped;
    // claims the touch only when it begins on the watering pipe.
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

    bool toolArmed = false;
    int fieldStep = -1;
    // The pipe has crossed the pouring line; from then on it moves only sideways.
    bool pouring = false;
    // The gauge and the watering timer run once per scene.
    bool gaugeStarted = false;

private:
    mt::MenuItemImage* addToolButton(const char* file, bool shown);
    void buildPictures();
    void bringTool(mt::MenuItemImage* item, mt::Sprite* tool);
    void toolArrived(mt::MenuItemImage* item);
    void digHole(int hole);
    void digDone(int hole);
    void sowHole(int hole);
    void pourDone(int hole);
    void loopFallingSeeds(int hole);
    void watered();
    void finale();
    void offerToolButton(mt::MenuItemImage* item);
};
