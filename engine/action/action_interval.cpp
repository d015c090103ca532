/*
 * Adds up frame time and hands the total to updateAt, marking the action done once the duration is
 * reached.
 */
#include "engine/action/action_interval.h"

#include <algorithm>

namespace mt {

ActionInterval::ActionInterval(float duration) {
    duration_ = std::max(0.0, static_cast<double>(duration));
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
}

float ActionInterval::step(float dt) {
    elapsed_ += dt;
    if (elapsed_ >= duration_ - kActionTimeEpsilon) {
        done_ = true;
        updateAt(duration_);
        // Time past the end is returned: a duration of 1.0 reached at 1.25 gives 0.25. Finishing
        // within the epsilon early would give a negative value, hence the clamp.
        return static_cast<float>(std::max(0.0, elapsed_ - duration_));
    }
    updateAt(elapsed_);
    return 0.f;
}

DelayTime* DelayTime::create(float duration) {
    auto* action = new DelayTime(duration);
    action->autorelease();
    return action;
}

DelayTime* DelayTime::clone() const {
    return create(getDuration());
}

}  // namespace mt
