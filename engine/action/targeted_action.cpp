/*
 * Wraps an action so that it acts on a fixed node, while the wrapper counts as running on
 * whichever node it was started on.
 */
#include "engine/action/targeted_action.h"

#include "engine/action/autoreleased.h"
#include "engine/scene/node.h"

namespace mt {

TargetedAction::TargetedAction(Node* target, FiniteTimeAction* action)
    : ActionInterval(0.f), forced_(target), inner_(action) {
    duration_ = action->getDurationExact();
    forced_->retain();
}

TargetedAction::~TargetedAction() {
    forced_->release();
}

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    // The constructor dereferences the action and the node, so null must be turned away here.
    if (!target || !action) return nullptr;
    return autoreleased(new TargetedAction(target, action));
}

TargetedAction* TargetedAction::clone() const {
    // The node is shared but the inner action is copied, so each wrapper has its own to start and
    // stop.
    return create(forced_, inner_->clone());
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(forced_);
}

void TargetedAction::stop() {
    // The inner action may have stopped already; it is not stopped twice.
    if (!inner_->isStopped()) inner_->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float t) {
    inner_->update(t);
}

void TargetedAction::updateAt(double seconds) {
    inner_->updateAt(seconds);
}

}  // namespace mt
