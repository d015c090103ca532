/*
 * Drives a node's opacity and visibility from the action's progress. What depends on the node is
 * read at the start, not at creation, so an action that follows others continues from the state
 * they left.
 */
#include "engine/action/look_actions.h"

#include <algorithm>
#include <cmath>

#include "engine/action/autoreleased.h"
#include "engine/scene/node.h"

namespace mt {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return autoreleased(new FadeTo(duration, opacity));
}

FadeTo* FadeTo::clone() const {
    return create(getDuration(), end_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    // Eases may overshoot: keep the opacity a valid byte.
    float value = static_cast<float>(start_) + (static_cast<float>(end_) - start_) * t;
    // Halfway from 0 to 255 is 127.5, which rounds to 128.
    target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
}

FadeIn* FadeIn::create(float duration) {
    return autoreleased(new FadeIn(duration));
}

FadeIn* FadeIn::clone() const {
    return create(getDuration());
}

Blink* Blink::create(float duration, int times) {
    return autoreleased(new Blink(duration, times));
}

Blink* Blink::clone() const {
    return create(getDuration(), times_);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (times_ <= 0) return;
    double slice = 1.0 / times_;
    // With two blinks a slice is 0.5: progress 0.2 hides the node and 0.3 shows it. At progress 1
    // the remainder is 0, so the node is hidden until stop restores it.
    target_->setVisible(std::fmod(static_cast<double>(t), slice) > slice / 2);
}

void Blink::stop() {
    // An action that is already stopped must not overwrite visibility set since then.
    if (target_ && !stopped_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

}  // namespace mt
