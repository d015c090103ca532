// Runs every node's actions once per frame, targets in the order they first got an action,
// each target's actions in the order they were added. Removing actions (also the running one,
// from inside its own call step) takes effect at once. A paused target's actions do not advance.
//
// Ownership: retains each action while it runs; does not retain targets (a node removes its
// actions in cleanup and when it is destroyed).
#pragma once

#include <cstddef>
#include <functional>

namespace mt {

class Action;
class Node;

class ActionManager {
  public:
    static ActionManager& instance();

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // Calls fn on each action `target` runs now, in the order they were added (read-only: fn
    // must not add or remove actions).
    void forEachActionOf(const Node* target, const std::function<void(const Action&)>& fn) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // One frame: advances every action of every unpaused target by dt.
    void update(float dt);
    // Drops everything (tests, director end).
    void removeAllActions();

  private:
    ActionManager();
    ~ActionManager();
    struct Impl;
    Impl* impl_;
};

}  // namespace mt
