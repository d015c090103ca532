// The steps of a mini-game scene as data, and the one cursor that says which of them waits.
//
// A scene lists its steps in play order, each saying what the child touches and with which
// gesture, where the pointing hand shows while it waits, what plays when the child acts, and
// what the end of the step does (`done`: usually a timed sequence whose last call arms the next
// step). At most one step waits at a time; while the sequence of a finished step plays, none
// does. The scene hands its touch hooks to `touchBegan` / `touchMoved` / `touchEnded`, which do
// the gestures of the waiting step:
//
// - Button: one of the scene's menu buttons; the menu gets the touch and the scene's button
//   handler calls `complete`.
// - Tap: a touch that begins on `target` ends the step; the touch is not claimed (with
//   `touchGoesOn`, the same touch goes on to the step its end arms at once).
// - Carry: a touch that begins on `target` picks it up (claimed); the target follows the finger
//   and the hand shows `handWhileCarried` until the target's box meets one of `goals`, which
//   ends the step. Letting go before sends the target back to `home` and the hand to its place.
// - Rub: as Carry, but each move with contact is a rub (`rubbed` gets the count, which lasts
//   over letting go) and the `rubs`-th one ends the step.
// - Drag: taken as Carry, but each move hands the point to `dragged`, which places the target
//   as the scene wants it (along a line, say); letting go leaves the target where it is. No
//   contact ends the step: the scene ends it with `complete` (after a time, say).
//
// Whatever the gesture, a target the finger moves never reaches above the part of the scene
// that is drawn (`SceneFrame::keepInScene`): on a phone the strip above is the banner's.
//
// Ownership: the node pointers point into the scene layer's tree; the cursor belongs to the
// scene and its callbacks run on the scene.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "scenes/scene_frame.h"

class loadAd;

namespace mt {
class Node;
}  // namespace mt

struct SceneStep {
    enum class Gesture { Button, Tap, Carry, Rub, Drag };

    const char* name = "";
    Gesture gesture = Gesture::Tap;
    mt::Node* target = nullptr;
    // Where the hand shows while the step waits (`SceneFrame::kAway`: nowhere).
    mt::Vec2 hand = SceneFrame::kAway;
    // Tap: where the tap counts, when not the target's box.
    std::optional<mt::Rect> area;
    // The target pulses while the step waits (and again after it is let go).
    bool pulses = false;
    // Played when the child takes the target (a tap or a pick-up); null: nothing.
    const char* sound = nullptr;
    // Carry and Rub: where the target goes back when let go and what it must reach; Carry, Rub
    // and Drag: the hand while the target is carried (off the goals).
    mt::Vec2 home;
    std::vector<mt::Node*> goals;
    mt::Vec2 handWhileCarried;
    // Carry, Rub and Drag: the target follows every finger the scene holds, not only the one
    // that picked it up.
    bool anyFinger = false;
    // Carry: the target belongs to the touch that took it last: another touch on it takes it
    // again, and a release while nobody holds it does nothing.
    bool belongsToLastTouch = false;
    // Tap: when the end arms the next step at once, the touch that ended it goes on to that step.
    bool touchGoesOn = false;
    // Carry, Rub and Drag: after the target is taken, and after it is let go (the cursor has
    // put it back, or left it, for Drag); null: nothing more.
    std::function<void()> pickedUp;
    std::function<void()> letGo;
    // Rub: how many rubs end the step, and what each rub does.
    int rubs = 0;
    std::function<void(int count)> rubbed;
    // Drag: places the target for each move of a finger that holds it.
    std::function<void(mt::Vec2 point)> dragged;
    // The step is over: the hand has gone and no step waits.
    std::function<void()> done;

    // The common shapes; the other fields are set after.
    static SceneStep button(const char* name, mt::Node* target, std::function<void()> done);
    static SceneStep tap(const char* name, mt::Node* target, mt::Vec2 hand, const char* sound,
                         std::function<void()> done);
    // `target` waits at `home` (pulsing) until carried onto one of `goals`.
    static SceneStep carry(const char* name, mt::Node* target, mt::Vec2 home, std::vector<mt::Node*> goals,
                           mt::Vec2 handWhileCarried, const char* sound, std::function<void()> done);
    // `target` waits where it is (pulsing, no hand) and is placed by `dragged`.
    static SceneStep drag(const char* name, mt::Node* target, const char* sound,
                          std::function<void(mt::Vec2 point)> dragged, std::function<void()> done);
};

class SceneSteps {
  public:
    static constexpr int kNone = -1;

    // `layer` pulses the targets and plays the sounds; `hand` is the scene's pointing hand, or
    // null in a scene that has none.
    void setUp(loadAd* layer, mt::Node* hand, std::vector<SceneStep> table);

    // The step waits from now: the hand goes to its place, its target pulses.
    void arm(int index);
    // The step that waits, or kNone.
    int waiting() const { return waiting_; }
    const char* waitingName() const;
    // Ends the waiting step if it is `index` (a button step's press, a drag's end); false
    // otherwise.
    bool complete(int index);

    // True when the touch is claimed (a Carry, Rub or Drag target was taken).
    bool touchBegan(mt::Vec2 point);
    void touchMoved(mt::Vec2 point);
    void touchEnded();

  private:
    const SceneStep* step() const;
    void finish();
    void placeHand(mt::Vec2 at);

    loadAd* layer_ = nullptr;
    mt::Node* hand_ = nullptr;
    std::vector<SceneStep> table_;
    int waiting_ = kNone;
    // The waiting step's target has been picked up by a touch that is still down.
    bool held_ = false;
    int rubCount_ = 0;
};
