/*
 * Forwards start, stop and progress to one retained inner action, passing curve(t) on where the
 * ease itself received t.
 */
#include "engine/action/ease.h"

#include <utility>

#include "engine/action/autoreleased.h"

namespace mt {

ActionEase::ActionEase(ActionInterval* inner, Curve curve)
    : ActionInterval(0.f), inner_(inner), curve_(std::move(curve)) {
    duration_ = inner->getDurationExact();
}

ActionEase* ActionEase::create(ActionInterval* inner, Curve curve) {
    return inner ? autoreleased(new ActionEase(inner, std::move(curve))) : nullptr;
}

ActionEase* ActionEase::clone() const {
    return create(inner_->clone(), curve_);
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action may have stopped already, so it is asked first and not stopped a second
    // time.
    if (!inner_->isStopped()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    inner_->update(ease(t));
}

}  // namespace mt
