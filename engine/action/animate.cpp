/*
 * Turns elapsed time into a frame index and puts that picture on the target sprite. Progress given
 * to update is converted to seconds first, so both ways of driving the action meet in updateAt,
 * which picks the index and leaves it to showFrame to skip a picture already set.
 */
#include "engine/action/animate.h"

#include <algorithm>
#include <cmath>

#include "engine/action/autoreleased.h"
#include "engine/scene/sprite.h"

namespace mt {

Animation* Animation::create() {
    return autoreleased(new Animation());
}

double Animation::getTotalDuration() const {
    return static_cast<double>(delay_) * static_cast<double>(frames_.size()) * loops_;
}

Animate::Animate(Animation* animation) : ActionInterval(0.f), animation_(animation) {
    duration_ = animation->getTotalDuration();
}

Animate* Animate::create(Animation* animation) {
    return animation ? autoreleased(new Animate(animation)) : nullptr;
}

Animate* Animate::clone() const {
    return create(animation_.get());
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    // The sprite's picture may have changed since an earlier run, so the remembered index must not
    // suppress the first frame.
    anyShown_ = false;
}

void Animate::update(float t) {
    updateAt(t * duration_);
}

void Animate::updateAt(double seconds) {
    const auto& frames = animation_->getFrames();
    if (!sprite_ || frames.empty()) return;
    const size_t count = frames.size();
    double delay = animation_->getDelayPerUnit();
    if (delay <= 0.0 || seconds >= duration_ - kActionTimeEpsilon) {
        showFrame(count - 1);
        return;
    }
    // With a delay of 0.1 and 3 frames, 0.45 s gives unit 4 and index 1, in the second loop.
    double unit = std::floor((std::max(0.0, seconds) + kActionTimeEpsilon) / delay);
    showFrame(static_cast<size_t>(unit) % count);
}

void Animate::showFrame(size_t index) {
    // Setting the same picture again every frame would be wasted texture-cache lookups.
    if (anyShown_ && shown_ == index) return;
    anyShown_ = true;
    shown_ = index;
    sprite_->setTexture(animation_->getFrames()[index]);
}

}  // namespace mt
