// Actions: timed changes run on a node by the action manager, one step per frame.
//
// An action is a step function that hands back the time it did not use: `step(dt)` advances the
// action by dt seconds and returns the part of dt left over once the action is done (0 while it
// still runs). Containers (sequence, repeat) pass that left-over time on to what follows, so
// boundaries crossed within one frame all run in that frame and nothing drifts.
//
// Finite actions also accept an absolute progress `update(t)`, t in [0, 1]; eases wrap a whole
// inner action and feed it ease(t) instead of t. Containers place their children on one time line
// through `updateAt(seconds)`, kept in double so that long loops do not drift.
//
// Ownership: actions are Refs; `create()` returns an autoreleased action; the action manager
// retains a running action until it is done or stopped; containers retain their children.
#pragma once

#include "engine/core/ref.h"

namespace mt {

class Node;

class Action : public Ref {
  public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy that has not started.
    virtual Action* clone() const = 0;
    // Called when the action starts running on `target`.
    virtual void startWithTarget(Node* target);
    // Called once when the action is removed (done or stopped); may restore state (blink).
    virtual void stop();
    virtual bool isDone() const { return done_; }
    // True once stopped: a container whose child's call step removed it returns at once.
    bool isStopped() const { return stopped_; }
    // Advances by dt (>= 0) seconds; returns the unused part of dt once done.
    virtual float step(float dt) = 0;

    // What the action changes on its target, as one watching the screen could tell (bits of
    // `Motion`). Read-only: observers such as the host's autoplay ask it; nothing in the engine
    // depends on it. Containers and eases report what their children change.
    enum Motion : unsigned {
        kMovesX = 1u << 0,
        kMovesY = 1u << 1,
        kRelative = 1u << 2,  // moves by steps from wherever the node is (a "by" action)
        kScales = 1u << 3,
        kTurns = 1u << 4,
        kSkews = 1u << 5,
        kLooks = 1u << 6,    // opacity, visibility, picture or a bar's percentage
        kForever = 1u << 7,  // never ends by itself
        kIdle = 1u << 8,     // running but changing nothing now (a paused timeline)
    };
    virtual unsigned motion() const { return 0; }

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

  protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the manager drops actions of a dying node
    Node* originalTarget_ = nullptr;
    bool done_ = false;
    bool stopped_ = false;
    int tag_ = kInvalidTag;
};

// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return static_cast<float>(duration_); }
    // The duration as containers add it up: in double, so that a sequence's or repeat's end is
    // exactly the end of its last child.
    double getDurationExact() const { return duration_; }
    // Applies absolute progress t in [0, 1] (eases may pass values slightly outside).
    virtual void update(float t) = 0;
    // Applies the state `seconds` after the start (containers override it to keep exact time).
    virtual void updateAt(double seconds);
    FiniteTimeAction* clone() const override = 0;

  protected:
    double duration_ = 0.0;
};

}  // namespace mt
