/*
 * Runs instant actions through one path: step and updateAt both lead to update, which calls the
 * subclass's execute once per start. Starting again clears the fired flag, so a repeated action
 * runs anew.
 */
#include "engine/action/action_instant.h"

#include "engine/action/action_interval.h"
#include "engine/scene/node.h"

namespace mt {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    fired_ = false;
}

float ActionInstant::step(float dt) {
    done_ = true;
    update(1.f);
    // No time is used up, so a container can spend all of dt on what follows.
    return dt;
}

void ActionInstant::update(float) {
    if (fired_) return;
    // Set before execute, so an update arriving during the call cannot run it twice.
    fired_ = true;
    execute();
}

void ActionInstant::updateAt(double seconds) {
    // With the 1e-6 tolerance, -0.0000005 still fires, while -0.01 does not.
    if (seconds >= -kActionTimeEpsilon) update(1.f);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* action = new CallFunc(std::move(function));
    action->autorelease();
    return action;
}

CallFunc* CallFunc::clone() const {
    return create(function_);
}

void CallFunc::execute() {
    if (function_) function_();
}

Show* Show::create() {
    auto* action = new Show();
    action->autorelease();
    return action;
}

void Show::execute() {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    auto* action = new Hide();
    action->autorelease();
    return action;
}

void Hide::execute() {
    if (target_) target_->setVisible(false);
}

Place* Place::create(const Vec2& position) {
    auto* action = new Place(position);
    action->autorelease();
    return action;
}

void Place::execute() {
    if (target_) target_->setPosition(position_);
}

}  // namespace mt
