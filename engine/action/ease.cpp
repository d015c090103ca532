/*
 * Plays an inner action along a curve: the wrapper keeps the clock, and its update passes the
 * curve's value to the inner action's update. The inner action's own step is not used here, so its
 * start and stop have to be forwarded. The concrete classes differ in the curve they return and,
 * for the elastic one, in a period that clones carry over.
 */
#include "engine/action/ease.h"

#include "engine/action/autoreleased.h"
#include "engine/action/easing.h"

namespace mt {

ActionEase::ActionEase(ActionInterval* inner) : ActionInterval(0.f), inner_(inner) {
    // The base constructor takes a float, so the exact double is copied here instead of being
    // passed through it.
    duration_ = inner->getDurationExact();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action may have been stopped on its own already; it is not stopped a second time.
    if (!inner_->isStopped()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    inner_->update(ease(t));
}

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) {
    return action ? autoreleased(new EaseExponentialInOut(action)) : nullptr;
}

// The inner action is cloned as well, so the copy does not share running state with this one.
EaseExponentialInOut* EaseExponentialInOut::clone() const {
    return create(inner_->clone());
}

float EaseExponentialInOut::ease(float t) const {
    return easing::exponentialInOut(t);
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return action ? autoreleased(new EaseElasticInOut(action, period)) : nullptr;
}

EaseElasticInOut* EaseElasticInOut::clone() const {
    return create(inner_->clone(), period_);
}

float EaseElasticInOut::ease(float t) const {
    return easing::elasticInOut(t, period_);
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    return action ? autoreleased(new EaseBounceInOut(action)) : nullptr;
}

EaseBounceInOut* EaseBounceInOut::clone() const {
    return create(inner_->clone());
}

float EaseBounceInOut::ease(float t) const {
    return easing::bounceInOut(t);
}

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    return action ? autoreleased(new EaseBounceIn(action)) : nullptr;
}

EaseBounceIn* EaseBounceIn::clone() const {
    return create(inner_->clone());
}

float EaseBounceIn::ease(float t) const {
    return easing::bounceIn(t);
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    return action ? autoreleased(new EaseBackOut(action)) : nullptr;
}

EaseBackOut* EaseBackOut::clone() const {
    return create(inner_->clone());
}

float EaseBackOut::ease(float t) const {
    return easing::backOut(t);
}

}  // namespace mt
