#include "scenes/scene_steps.h"

#include <utility>

#include "base/load_ad.h"
#include "engine/scene/node.h"
#include "scenes/scene_frame.h"

namespace {

bool hit(const mt::Node* node, mt::Vec2 point) {
    return node->getBoundingBox().containsPoint(point);
}

bool meetsAny(const mt::Node* object, const std::vector<mt::Node*>& goals) {
    for (const mt::Node* goal : goals)
        if (object->getBoundingBox().intersectsRect(goal->getBoundingBox())) return true;
    return false;
}

bool carried(SceneStep::Gesture g) {
    return g == SceneStep::Gesture::Carry || g == SceneStep::Gesture::Rub || g == SceneStep::Gesture::Drag;
}

// The fields every shape sets.
SceneStep make(const char* name, SceneStep::Gesture gesture, mt::Node* target, mt::Vec2 hand, bool pulses,
               const char* sound, std::function<void()> done) {
    SceneStep s;
    s.name = name;
    s.gesture = gesture;
    s.target = target;
    s.hand = hand;
    s.pulses = pulses;
    s.sound = sound;
    s.done = std::move(done);
    return s;
}

}  // namespace

SceneStep SceneStep::button(const char* name, mt::Node* target, std::function<void()> done) {
    return make(name, Gesture::Button, target, SceneFrame::kAway, true, nullptr, std::move(done));
}

SceneStep SceneStep::tap(const char* name, mt::Node* target, mt::Vec2 hand, const char* sound,
                         std::function<void()> done) {
    return make(name, Gesture::Tap, target, hand, false, sound, std::move(done));
}

SceneStep SceneStep::carry(const char* name, mt::Node* target, mt::Vec2 home, std::vector<mt::Node*> goals,
                           mt::Vec2 handWhileCarried, const char* sound, std::function<void()> done) {
    SceneStep s = make(name, Gesture::Carry, target, SceneFrame::kAway, true, sound, std::move(done));
    s.home = home;
    s.goals = std::move(goals);
    s.handWhileCarried = handWhileCarried;
    return s;
}

SceneStep SceneStep::drag(const char* name, mt::Node* target, const char* sound,
                          std::function<void(mt::Vec2 point)> dragged, std::function<void()> done) {
    SceneStep s = make(name, Gesture::Drag, target, SceneFrame::kAway, true, sound, std::move(done));
    s.handWhileCarried = SceneFrame::kAway;
    s.dragged = std::move(dragged);
    return s;
}

void SceneSteps::setUp(loadAd* layer, mt::Node* hand, std::vector<SceneStep> table) {
    layer_ = layer;
    hand_ = hand;
    table_ = std::move(table);
    waiting_ = kNone;
}

void SceneSteps::arm(int index) {
    waiting_ = index;
    held_ = false;
    rubCount_ = 0;
    const SceneStep& s = table_[static_cast<size_t>(index)];
    placeHand(s.hand);
    if (s.pulses) layer_->ScalingWithBounce(s.target);
}

const char* SceneSteps::waitingName() const {
    const SceneStep* s = step();
    return s ? s->name : "";
}

const SceneStep* SceneSteps::step() const {
    return waiting_ == kNone ? nullptr : &table_[static_cast<size_t>(waiting_)];
}

bool SceneSteps::complete(int index) {
    if (waiting_ != index) return false;
    finish();
    return true;
}

void SceneSteps::finish() {
    const SceneStep& s = table_[static_cast<size_t>(waiting_)];
    waiting_ = kNone;
    placeHand(SceneFrame::kAway);
    if (s.done) s.done();
}

void SceneSteps::placeHand(mt::Vec2 at) {
    if (hand_) hand_->setPosition(at);
}

bool SceneSteps::touchBegan(mt::Vec2 point) {
    const SceneStep* s = step();
    if (!s || !(s->area ? s->area->containsPoint(point) : hit(s->target, point))) return false;
    if (s->gesture == SceneStep::Gesture::Tap) {
        if (s->sound) layer_->playEffect(s->sound, false);
        finish();
        return s->touchGoesOn && waiting_ != kNone && touchBegan(point);
    }
    if (!carried(s->gesture) || (held_ && !s->anyFinger && !s->belongsToLastTouch)) return false;
    if (s->sound) layer_->playEffect(s->sound, false);
    s->target->stopAllActions();
    s->target->setScale(1.f);
    held_ = true;
    if (s->pickedUp) s->pickedUp();
    return true;
}

void SceneSteps::touchMoved(mt::Vec2 point) {
    const SceneStep* s = step();
    if (!s || !carried(s->gesture) || !(held_ || s->anyFinger)) return;
    placeHand(s->handWhileCarried);
    if (s->gesture == SceneStep::Gesture::Drag) {
        if (s->dragged) s->dragged(point);
        SceneFrame::keepInScene(layer_, s->target);
        return;
    }
    s->target->setPosition(point);
    SceneFrame::keepInScene(layer_, s->target);
    // A move that meets several goals counts once.
    if (!meetsAny(s->target, s->goals)) return;
    if (s->gesture == SceneStep::Gesture::Carry) {
        finish();
        return;
    }
    placeHand(SceneFrame::kAway);
    ++rubCount_;
    if (s->rubbed) s->rubbed(rubCount_);
    if (rubCount_ >= s->rubs) finish();
}

void SceneSteps::touchEnded() {
    const SceneStep* s = step();
    if (!s || !carried(s->gesture) || (s->belongsToLastTouch && !held_)) return;
    // Whatever the touch was, a target that waits goes back to its place (a dragged one stays
    // where it was left) and pulses again.
    if (s->gesture != SceneStep::Gesture::Drag) s->target->setPosition(s->home);
    placeHand(s->hand);
    if (s->pulses) layer_->ScalingWithBounce(s->target);
    held_ = false;
    if (s->letGo) s->letGo();
}
