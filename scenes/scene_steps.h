// The steps of a mini-game scene as data, and the one cursor that says which of them waits.
//
// A scene lists its steps in play order, each saying what the child touches and with which
// gesture (one maker per gesture), where the pointing hand shows while it waits, what plays when
// the child acts, what the step answers when it is over (`answer`: a `SceneAnswer`, a timeline
// that the cursor plays) and which step it arms once that has played (`next`: the following row
// unless the step names another, or `kEnd`). The table carries the whole flow: `start` plays the
// scene's opening and arms the first row, and no scene arms a step itself. At most one step
// waits at a time; while the answer of a finished step plays, none does. The scene hands its
// touch hooks to `touchBegan` / `touchMoved` / `touchEnded`, which do the gestures of the waiting
// step:
//
// - Button: one of the scene's menu buttons; the menu gets the touch and the scene's button
//   handler calls `complete`.
// - Tap: a touch that begins on `target` ends the step; the touch is not claimed (with
//   `touchGoesOn`, the same touch goes on to the step its end arms at once).
// - Carry: a touch that begins on `target` picks it up (claimed); the target follows the finger
//   and the hand shows `handWhileCarried` until the target's box meets one of `goals` (or
//   `goalArea`), which ends the step. Letting go before sends the target back to `home` and the hand to its
//   place.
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

#include "engine/action/action.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "scenes/scene_frame.h"

class loadAd;

namespace mt {
class Node;
}  // namespace mt

// What plays when a step is done: the timeline of its answer, run as one sequence on `runner`
// (the scene's layer unless another node is named), at whose end the cursor arms the step that
// follows (in the last instant, when the timeline ends with one: an instant that stops the
// runner's actions still arms it). A beat that starts something lasting (a move, a recipe)
// waits for it to end: the length is said once. `atOnce()`: nothing timed, the next step is
// armed in the same call.
class SceneAnswer {
  public:
    explicit SceneAnswer(mt::Node* runner = nullptr) : runner_(runner) {}
    static SceneAnswer atOnce();

    // An instant of the timeline.
    SceneAnswer& call(std::function<void()> fn);
    SceneAnswer& wait(float seconds);
    // An action of the runner's own, in the timeline.
    SceneAnswer& then(mt::FiniteTimeAction* action);
    // Starts `start(seconds)` (a recipe that runs its own action of that length) as an instant,
    // then waits as long.
    SceneAnswer& during(float seconds, std::function<void(float seconds)> start);
    // Runs `action` on `node` as an instant, then waits as long as it lasts.
    SceneAnswer& play(mt::Node* node, mt::FiniteTimeAction* action);
    // As `during`, but started at once, as the step ends (before the timeline runs); only as
    // the first beat.
    SceneAnswer& startNow(float seconds, const std::function<void(float seconds)>& start);

  private:
    friend class SceneSteps;
    mt::Node* runner_ = nullptr;
    bool timed_ = true;
    // An action of the timeline, or (action null) an instant.
    struct Beat {
        mt::RefPtr<mt::FiniteTimeAction> action;
        std::function<void()> instant;
    };
    std::vector<Beat> beats_;
};

struct SceneStep {
    enum class Gesture { Button, Tap, Carry, Rub, Drag };
    // `next`: the row after this one (the default), or no step (the scene's flow ends).
    static constexpr int kFollowing = -2;
    static constexpr int kEnd = -1;

    const char* name = "";
    Gesture gesture = Gesture::Tap;
    mt::Node* target = nullptr;
    // Where the hand shows while the step waits (`SceneFrame::kAway`: nowhere).
    mt::Vec2 hand = SceneFrame::kAway;
    // Tap: where the tap counts, when not the target's box; or further nodes whose boxes count
    // as the target's (a group of things, any of which takes the tap).
    std::optional<mt::Rect> area;
    std::vector<mt::Node*> alsoOn;
    // The target pulses while the step waits (and again after it is let go).
    bool pulses = false;
    // Played when the child takes the target (a tap or a pick-up); null: nothing.
    const char* sound = nullptr;
    // Carry and Rub: where the target goes back when let go and what it must reach (the boxes
    // of `goals`, or `goalArea`); Carry, Rub and Drag: the hand while the target is carried (off
    // the goals).
    mt::Vec2 home;
    std::vector<mt::Node*> goals;
    std::optional<mt::Rect> goalArea;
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
    // What plays when the step is over (built at that moment, when the hand has gone and no
    // step waits; null: nothing), and the step armed when it has played.
    std::function<SceneAnswer()> answer;
    int next = kFollowing;

    SceneStep& answers(std::function<SceneAnswer()> fn) {
        answer = std::move(fn);
        return *this;
    }
    SceneStep& arms(int step) {
        next = step;
        return *this;
    }
    SceneStep& ends() { return arms(kEnd); }

    // One maker per gesture, with what the gesture needs; the answer and the next step are
    // chained on, the rarer fields set after. A button pulses; a tap does not.
    static SceneStep button(const char* name, mt::Node* target);
    static SceneStep tap(const char* name, mt::Node* target, mt::Vec2 hand, const char* sound);
    // `target` waits at `home` (pulsing) until carried onto one of `goals`.
    static SceneStep carry(const char* name, mt::Node* target, mt::Vec2 home, std::vector<mt::Node*> goals,
                           mt::Vec2 handWhileCarried, const char* sound);
    // As carry, taken by any finger the scene holds; the `rubs`-th move with contact ends it.
    static SceneStep rub(const char* name, mt::Node* target, mt::Vec2 home, std::vector<mt::Node*> goals,
                         mt::Vec2 handWhileCarried, const char* sound, int rubs,
                         std::function<void(int count)> rubbed);
    // `target` waits where it is (pulsing, no hand) and is placed by `dragged`.
    static SceneStep drag(const char* name, mt::Node* target, const char* sound,
                          std::function<void(mt::Vec2 point)> dragged);
};

class SceneSteps {
  public:
    static constexpr int kNone = -1;

    // `layer` pulses the targets and plays the sounds; `hand` is the scene's pointing hand, or
    // null in a scene that has none.
    void setUp(loadAd* layer, mt::Node* hand, std::vector<SceneStep> table);

    // Plays `opening` (by default nothing), then arms the first row; from then on the table
    // arms every step.
    void start(const SceneAnswer& opening = SceneAnswer::atOnce());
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

    // The step waits from now: the hand goes to its place, its target pulses. The cursor arms
    // every step of a running table; a test may set one waiting directly, a scene never does.
    void arm(int index);

  private:
    const SceneStep* step() const;
    void finish();
    // Plays `answer`, then arms `next` (unless it is kEnd).
    void play(const SceneAnswer& answer, int next);
    // A touch at `point` begins on the step's target; its target has reached a goal.
    bool takes(const SceneStep& s, mt::Vec2 point) const;
    bool reached(const SceneStep& s) const;
    void placeHand(mt::Vec2 at);

    loadAd* layer_ = nullptr;
    mt::Node* hand_ = nullptr;
    std::vector<SceneStep> table_;
    int waiting_ = kNone;
    // The waiting step's target has been picked up by a touch that is still down.
    bool held_ = false;
    int rubCount_ = 0;
};
