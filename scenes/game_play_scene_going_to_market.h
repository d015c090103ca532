// The tractor scene, seventh of the day: a tap sends the loaded tractor down the road while the
// landscape scrolls past, until it shudders, breaks down and smokes. The child drags the hammer
// that flies in onto the engine (three knocks mend it), taps the petrol can to fill the tank while
// the gauge rises, and taps the tractor once more to send it to the market. Back leads to the
// packing scene, next to the market scene, at any moment.
//
// The scene is its step table (`Step`): the start tap, the hammer carried onto the engine, the
// petrol can tapped, the drive tap; each step's answer plays, then the next row waits. Only a
// touch that begins on the waiting hammer is claimed; the moves of any finger holding it drag it.
#pragma once

#include <array>
#include <vector>

#include "base/load_ad.h"
#include "engine/core/math.h"
#include "scenes/scene_frame.h"
#include "scenes/scene_steps.h"

namespace mt {
class Event;
class ParticleSystemQuad;
class ProgressTimer;
class Ref;
class Scene;
class Sprite;
class Touch;
}  // namespace mt

class GamePlaySceneGoingToMarket : public loadAd, public SceneFrame {
  public:
    // The steps in play order.
    enum Step { kStart, kHammer, kPetrol, kDrive, kStepCount };

    // The only factory: a scene holding one layer of this class.
    static mt::Scene* createScene();

    GamePlaySceneGoingToMarket() = default;
    bool init() override;
    // Plays the spoken introduction.
    void onEnterTransitionDidFinish() override;
    // Moves the sparkle to the touch and runs the step that waits for a tap there; claims the
    // touch only when it begins on the waiting hammer.
    bool onTouchBegan(mt::Touch* touch, mt::Event* event) override;
    // Drags the claimed hammer; reaching `engineRect` starts the repair.
    void onTouchMoved(mt::Touch* touch, mt::Event* event) override;
    // A hammer let go short of the engine goes back to its place.
    void onTouchEnded(mt::Touch* touch, mt::Event* event) override;
    void onTouchCancelled(mt::Touch* touch, mt::Event* event) override { onTouchEnded(touch, event); }
    void eventHandler(mt::Ref* sender);

    // "7th/1.png" with "7th/2.png" and "7th/3.png" as children: 2880 points of road.
    mt::Sprite* backgroundStrip = nullptr;
    mt::Sprite* sky = nullptr;
    mt::Sprite* cloudA = nullptr;
    mt::Sprite* cloudB = nullptr;
    // Children of the tractor, entry n - 1 showing basket "6th/trily/<n>.png".
    std::array<mt::Sprite*, 7> tractorLoads{};
    mt::Sprite* tractor = nullptr;
    mt::Sprite* tractorBack = nullptr;
    // Children of the tractor, entry n - 1 showing "6th/Market/troly/<n>.png".
    std::array<mt::Sprite*, 4> tractorWheels{};
    mt::Sprite* tractorShadow = nullptr;
    mt::Sprite* pointingHand = nullptr;
    // Child of the tractor: the broken engine, after the repair the mended one.
    mt::Sprite* engineDamage = nullptr;
    mt::Sprite* hammer = nullptr;
    mt::Sprite* fuelTube = nullptr;
    mt::Sprite* petrolCan = nullptr;
    // Where the dragged hammer must touch, in layer coordinates.
    mt::Rect engineRect;

    SceneSteps steps;

    // In the tractor's coordinates.
    std::array<mt::Vec2, 7> tractorLoadPositions{};
    std::array<mt::Vec2, 4> wheelPositions{};
    // Child of the tractor, running from the breakdown to the repair.
    mt::ParticleSystemQuad* engineSmoke = nullptr;
    mt::ProgressTimer* fuelGauge = nullptr;

  private:
    void buildPictures();
    void buildTractor();
    std::vector<SceneStep> stepTable();
    // The steps' answers.
    SceneAnswer startDriving();
    void breakDown();
    SceneAnswer knockEngine();
    void repair();
    SceneAnswer pourPetrol();
    SceneAnswer driveToMarket();
};
