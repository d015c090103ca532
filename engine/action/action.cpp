/*
 * Resets an action's run state and turns seconds into progress: 0.5 of 2 gives 0.25; zero duration
 * gives 1.
 */
#include "engine/action/action.h"

namespace mt {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    done_ = false;
    stopped_ = false;
}

void Action::stop() {
    stopped_ = true;
}

void FiniteTimeAction::updateAt(double seconds) {
    update(duration_ > 0.0 ? static_cast<float>(seconds / duration_) : 1.f);
}

}  // namespace mt
