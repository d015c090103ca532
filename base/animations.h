// Second base of every screen: ready-made action recipes the scenes apply to their nodes, the
// automatic change of scene, and the persisted scene-touch flag "touchState" that the dialogs
// clear while they are open (building any screen or dialog sets it again).
//
// Every recipe builds engine actions and runs them on the node passed in; none keeps state.
// "Forever" lasts until the node's actions are stopped or the node is destroyed. Eases wrap a
// whole cycle, not each half of it.
#pragma once

#include <string>

#include "base/load_banner.h"
#include "base/music.h"

namespace mt {
class Scene;
}

class Animations : public loadBanner {
  public:
    Animations();
    ~Animations() override;

    // Replaces the running scene by `scene` through a 0.5 s fade.
    void runScene(mt::Scene* scene);
    void enableSceneTouch();
    void disableSceneTouch();

    // Forever: scale to 1.0 in 0.5 s, then to 0.8 in 0.5 s, bounce in-out over the cycle.
    void ScalingWithBounce(mt::Node* node);
    // Forever: wait t, scale to s1 in t, wait t, scale to s2 in t, bounce in-out over the cycle.
    void scaleUpDown(mt::Node* node, float t, float s1, float s2);
    // Forever: by (10, 0) then (-10, 0), 0.5 s each, exponential in-out over the cycle.
    void horiZontalExponentialMovement(mt::Node* node);
    // The same sway, starting to the left.
    void horiZontalExponentialMovementBack(mt::Node* node);
    // Forever: by (0, -10) then (0, 10), 0.5 s each, exponential in-out over the cycle.
    void verticalExponentialMovementDown(mt::Node* node);
    // Once: move to (x, y) in t, elastic in-out.
    void MoveInWithElasticity(mt::Node* node, float x, float y, float t);
    // Once: move to (x, y) in t, exponential in-out.
    void MoveInWithExponential(mt::Node* node, float x, float y, float t);
    // Frame animation of "<prefix><n>.png": n = 1 .. count - 1 forward, count - 1 .. 0 reversed;
    // `delay` seconds a frame, repeated `loops` times.
    void playAnimation(mt::Node* node, int count, const std::string& prefix, float delay, int loops,
                       bool reverse);
};
