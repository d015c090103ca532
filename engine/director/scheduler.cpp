/*
 * Keeps a list of nodes and updates them in order. Removal during an update only blanks the slot,
 * so the loop's indices stay valid, and update compacts the list afterwards.
 */
#include "engine/director/scheduler.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace mt {

void Scheduler::scheduleUpdate(Node* node) {
    if (node && !isScheduled(node)) nodes_.push_back(node);
}

void Scheduler::unscheduleUpdate(Node* node) {
    auto it = std::find(nodes_.begin(), nodes_.end(), node);
    if (it == nodes_.end()) return;
    if (updating_)
        *it = nullptr;
    else
        nodes_.erase(it);
}

bool Scheduler::isScheduled(const Node* node) const {
    // Null is ruled out first because it would match a blanked slot.
    return node && std::find(nodes_.begin(), nodes_.end(), node) != nodes_.end();
}

size_t Scheduler::getScheduledCount() const {
    return static_cast<size_t>(
        std::count_if(nodes_.begin(), nodes_.end(), [](Node* n) { return n != nullptr; }));
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Only the nodes scheduled before this frame; index-based as the vector may grow meanwhile.
    size_t count = nodes_.size();
    for (size_t i = 0; i < count; ++i) {
        Node* node = nodes_[i];
        // A node removed and scheduled again during this loop sits beyond count, so it waits for
        // the next frame.
        if (node && node->isRunning() && !node->isPaused()) node->update(dt);
    }
    updating_ = false;
    nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), nullptr), nodes_.end());
}

void Scheduler::unscheduleAll() {
    if (updating_)
        std::fill(nodes_.begin(), nodes_.end(), nullptr);
    else
        nodes_.clear();
}

}  // namespace mt
