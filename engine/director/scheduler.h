// Calls `update(dt)` every frame on each node that asked for it (Node::scheduleUpdate), while the
// node is running and not paused; particle systems simulate there. Nodes are called in the order they were
// scheduled. Scheduling or unscheduling during a frame takes effect at once (a node unscheduled
// is not called later in the same frame; one scheduled is called from the next frame on).
//
// Owned by the director; does not retain the nodes (a node unschedules itself in cleanup and
// when it is destroyed). Hand-over from worker threads is `main_thread::post`, not this class.
#pragma once

#include <cstddef>
#include <vector>

namespace mt {

class Node;

class Scheduler {
  public:
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    bool isScheduled(const Node* node) const;
    size_t getScheduledCount() const;
    // One frame.
    void update(float dt);
    void unscheduleAll();

  private:
    std::vector<Node*> nodes_;  // null = unscheduled during an update, compacted afterwards
    bool updating_ = false;
};

}  // namespace mt
