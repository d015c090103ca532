/*
 * Moves a progress display's percentage linearly between two values. The display is looked up by
 * dynamic_cast at each start and kept for update, so on another kind of node the time passes
 * without effect.
 */
#include "engine/action/progress_actions.h"

#include "engine/action/autoreleased.h"
#include "engine/scene/progress_timer.h"

namespace mt {

ProgressTo* ProgressTo::create(float duration, float percentage) {
    return autoreleased(new ProgressTo(duration, percentage));
}

ProgressTo* ProgressTo::clone() const {
    return create(getDuration(), to_);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
    // Read at every start: when repeated, a later round begins where the previous one ended, so
    // going to 80 moves the display in the first round only.
    if (timer_) from_ = timer_->getPercentage();
}

void ProgressTo::update(float t) {
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return autoreleased(new ProgressFromTo(duration, fromPercentage, toPercentage));
}

ProgressFromTo* ProgressFromTo::clone() const {
    return create(getDuration(), from_, to_);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
}

void ProgressFromTo::update(float t) {
    // From 20 to 80, t = 0.25 gives 35. An ease may push t outside [0, 1], and the value is not
    // clamped here.
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace mt
