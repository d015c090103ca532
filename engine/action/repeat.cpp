/*
 * Restarts one inner action round after round on the same target, driving it through updateAt with
 * time local to the round. Repeat derives that time from its total and the round counter;
 * RepeatForever subtracts one length from its clock at each boundary. A boundary has a fixed
 * order: apply the end state, leave if that stopped the loop, then stop and start the inner
 * action.
 */
#include "engine/action/repeat.h"

#include <algorithm>

#include "engine/action/autoreleased.h"

namespace mt {

Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(0.f), inner_(action), times_(times) {
    duration_ = action->getDurationExact() * times;
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    return autoreleased(new Repeat(action, times));
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    round_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // With zero rounds the inner action was never started, so there is nothing to stop.
    if (times_ > 0 && !inner_->isStopped()) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    updateAt(t * duration_);
}

void Repeat::updateAt(double seconds) {
    if (times_ == 0) return;
    const double length = inner_->getDurationExact();
    // The last round is never restarted. With a length of 0.5 and 3 rounds, a jump to 1.2 finishes
    // rounds 0 and 1 and gives round 2 a local time of 0.2.
    while (round_ + 1 < times_ && seconds >= (round_ + 1) * length - kActionTimeEpsilon) {
        inner_->updateAt(length);
        if (stopped_) return;
        inner_->stop();
        ++round_;
        inner_->startWithTarget(target_);
    }
    inner_->updateAt(seconds - round_ * length);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    return autoreleased(new RepeatForever(action));
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_->clone());
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (!inner_->isStopped()) inner_->stop();
    Action::stop();
}

float RepeatForever::step(float dt) {
    const double length = inner_->getDurationExact();
    elapsed_ += dt;
    // A round without duration runs once a frame rather than without end.
    bool roundPerFrame = length <= kActionTimeEpsilon;
    while (roundPerFrame || elapsed_ >= length - kActionTimeEpsilon) {
        inner_->updateAt(length);
        // Going on after a stop would start the inner action again on a target that may be gone.
        if (stopped_) return 0.f;
        inner_->stop();
        inner_->startWithTarget(target_);
        if (roundPerFrame) {
            elapsed_ = 0.0;
            return 0.f;
        }
        elapsed_ -= length;
    }
    // The epsilon can close a round slightly early and leave elapsed_ just below 0.
    inner_->updateAt(std::max(0.0, elapsed_));
    return 0.f;
}

}  // namespace mt
