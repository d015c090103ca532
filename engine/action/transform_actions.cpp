/*
 * Interpolates a node's position, scale, rotation and skew. startWithTarget captures the start
 * values and update(t) computes the current ones from them, so an action must be started before
 * its first update. The To actions write absolute values and so override outside changes, while
 * the By actions first add such changes to their start. Clones copy the settings, not the
 * progress.
 */
#include "engine/action/transform_actions.h"

#include "engine/action/autoreleased.h"
#include "engine/scene/node.h"

namespace mt {

namespace {

// t is not clamped, so an ease may overshoot: from 10 to 20, t = 1.1 gives 21.
float lerp(float from, float to, float t) {
    return from + (to - from) * t;
}

}  // namespace

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return autoreleased(new MoveTo(duration, position));
}

MoveTo* MoveTo::clone() const {
    return create(getDuration(), end_);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    target_->setPosition(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t));
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return autoreleased(new MoveBy(duration, delta));
}

MoveBy* MoveBy::clone() const {
    return create(getDuration(), delta_);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With lastSet_ equal to the start, the first update carries over only changes made after this
    // point.
    start_ = lastSet_ = target->getPosition();
}

void MoveBy::update(float t) {
    // Carry over whatever moved the node since our last frame, then place it from the start
    // (not by summing frame deltas, which would gather rounding errors over a long loop).
    start_ += target_->getPosition() - lastSet_;
    // From x = 0 with a delta of 100, t = 0.5 sets 50. If the game then pushes the node to 60, the
    // next frame moves start_ to 10, and t = 0.6 gives 70.
    lastSet_ = start_ + delta_ * t;
    target_->setPosition(lastSet_);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}

ScaleTo* ScaleTo::clone() const {
    return create(getDuration(), endX_, endY_);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    target_->setScaleX(lerp(startX_, endX_, t));
    target_->setScaleY(lerp(startY_, endY_, t));
}

RotateTo* RotateTo::create(float duration, float degrees) {
    return autoreleased(new RotateTo(duration, Vec3(0.f, 0.f, degrees), false));
}

RotateTo* RotateTo::create(float duration, const Vec3& degrees) {
    return autoreleased(new RotateTo(duration, degrees, true));
}

RotateTo* RotateTo::clone() const {
    // Built directly because create() with a Vec3 sets threeAxes_, which would make a clone of a
    // 2D turn write the x and y angles too.
    return autoreleased(new RotateTo(getDuration(), end_, threeAxes_));
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation3D();
}

void RotateTo::update(float t) {
    if (!threeAxes_) {
        // From 350 to 10 degrees this passes 180 at half way.
        target_->setRotation(lerp(start_.z, end_.z, t));
        return;
    }
    target_->setRotation3D({lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t), lerp(start_.z, end_.z, t)});
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return autoreleased(new RotateBy(duration, Vec3(0.f, 0.f, degrees)));
}

RotateBy* RotateBy::create(float duration, const Vec3& degrees) {
    return autoreleased(new RotateBy(duration, degrees));
}

RotateBy* RotateBy::clone() const {
    return create(getDuration(), delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = lastSet_ = target->getRotation3D();
}

void RotateBy::update(float t) {
    start_ = start_ + (target_->getRotation3D() - lastSet_);
    lastSet_ = start_ + delta_ * t;
    // Writes the three axes even for a 2D turn; the zero x and y deltas leave those angles where
    // outside changes put them.
    target_->setRotation3D(lastSet_);
}

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return autoreleased(new SkewTo(duration, skewX, skewY));
}

SkewTo* SkewTo::clone() const {
    return create(getDuration(), endX_, endY_);
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getSkewX();
    startY_ = target->getSkewY();
}

void SkewTo::update(float t) {
    target_->setSkewX(lerp(startX_, endX_, t));
    target_->setSkewY(lerp(startY_, endY_, t));
}

}  // namespace mt
