/*
 * Runs a scene's table of steps through one cursor, `waiting_`. `arm` makes a row wait, the touch
 * methods or `complete` lead to `finish`, and `finish` clears the cursor, works out the next row
 * and hands the row's answer to `play`. `play` comes back to `arm`, either in the same call or
 * from the last callback of a sequence. The `SceneAnswer` builders only collect beats; apart from
 * `startNow`, nothing in them runs before `play`. `setUp` has to come before `start`, since arming
 * uses the layer and indexes the table.
 */
#include "scenes/scene_steps.h"

#include <utility>

#include "base/load_ad.h"
#include "engine/action/actions.h"
#include "engine/scene/node.h"
#include "scenes/scene_frame.h"

namespace {

bool hit(const mt::Node* node, mt::Vec2 point) {
    return node->getBoundingBox().containsPoint(point);
}

// The three touch methods use this to turn away Button and Tap. Drag counts as carried although it
// is never tested against goals.
bool carried(SceneStep::Gesture g) {
    return g == SceneStep::Gesture::Carry || g == SceneStep::Gesture::Rub || g == SceneStep::Gesture::Drag;
}

// The fields every shape sets.
SceneStep make(const char* name, SceneStep::Gesture gesture, mt::Node* target, mt::Vec2 hand, bool pulses,
               const char* sound) {
    SceneStep s;
    s.name = name;
    s.gesture = gesture;
    s.target = target;
    s.hand = hand;
    s.pulses = pulses;
    s.sound = sound;
    return s;
}

}  // namespace

SceneAnswer SceneAnswer::atOnce() {
    SceneAnswer answer;
    // `play` does not look at the beats of an untimed answer, so anything chained onto this one
    // would not run.
    answer.timed_ = false;
    return answer;
}

SceneAnswer& SceneAnswer::call(std::function<void()> fn) {
    // The null action is what marks the beat as an instant; `play` tells the two kinds apart by
    // it.
    beats_.push_back({nullptr, std::move(fn)});
    return *this;
}

SceneAnswer& SceneAnswer::wait(float seconds) {
    return then(mt::DelayTime::create(seconds));
}

SceneAnswer& SceneAnswer::then(mt::FiniteTimeAction* action) {
    beats_.push_back({mt::RefPtr<mt::FiniteTimeAction>(action), {}});
    return *this;
}

SceneAnswer& SceneAnswer::during(float seconds, std::function<void(float seconds)> start) {
    // Two beats: `during(0.5f, f)` adds an instant that calls `f(0.5f)` and then a delay of 0.5 s,
    // so a following beat starts when the recipe should be over.
    call([start = std::move(start), seconds] { start(seconds); });
    return wait(seconds);
}

SceneAnswer& SceneAnswer::play(mt::Node* node, mt::FiniteTimeAction* action) {
    // The callback holds its own reference, because the action is run only when the timeline
    // reaches this beat. Its duration is read now, while the answer is built.
    mt::RefPtr<mt::FiniteTimeAction> kept(action);
    call([node, kept] { node->runAction(kept.get()); });
    return wait(action->getDuration());
}

SceneAnswer& SceneAnswer::startNow(float seconds, const std::function<void(float seconds)>& start) {
    // Only the wait becomes a beat. Called from a step's `answer`, this runs inside `finish`,
    // before `play` has a timeline.
    start(seconds);
    return wait(seconds);
}

SceneStep SceneStep::button(const char* name, mt::Node* target) {
    return make(name, Gesture::Button, target, SceneFrame::kAway, true, nullptr);
}

SceneStep SceneStep::tap(const char* name, mt::Node* target, mt::Vec2 hand, const char* sound) {
    return make(name, Gesture::Tap, target, hand, false, sound);
}

SceneStep SceneStep::carry(const char* name, mt::Node* target, mt::Vec2 home, std::vector<mt::Node*> goals,
                           mt::Vec2 handWhileCarried, const char* sound) {
    SceneStep s = make(name, Gesture::Carry, target, SceneFrame::kAway, true, sound);
    s.home = home;
    s.goals = std::move(goals);
    s.handWhileCarried = handWhileCarried;
    return s;
}

SceneStep SceneStep::rub(const char* name, mt::Node* target, mt::Vec2 home, std::vector<mt::Node*> goals,
                         mt::Vec2 handWhileCarried, const char* sound, int rubs,
                         std::function<void(int count)> rubbed) {
    SceneStep s = make(name, Gesture::Rub, target, SceneFrame::kAway, true, sound);
    s.home = home;
    s.goals = std::move(goals);
    s.handWhileCarried = handWhileCarried;
    s.anyFinger = true;
    s.rubs = rubs;
    s.rubbed = std::move(rubbed);
    return s;
}

SceneStep SceneStep::drag(const char* name, mt::Node* target, const char* sound,
                          std::function<void(mt::Vec2 point)> dragged) {
    SceneStep s = make(name, Gesture::Drag, target, SceneFrame::kAway, true, sound);
    s.handWhileCarried = SceneFrame::kAway;
    s.dragged = std::move(dragged);
    return s;
}

void SceneSteps::setUp(loadAd* layer, mt::Node* hand, std::vector<SceneStep> table) {
    layer_ = layer;
    hand_ = hand;
    table_ = std::move(table);
    // `held_` and `rubCount_` need no reset here, since `arm` clears both for each row.
    waiting_ = kNone;
}

void SceneSteps::start(const SceneAnswer& opening) {
    play(opening, 0);
}

void SceneSteps::play(const SceneAnswer& answer, int next) {
    if (!answer.timed_) {
        // The next row already waits when this call returns; `touchBegan` depends on that to pass
        // a touch on.
        if (next != SceneStep::kEnd) arm(next);
        return;
    }
    std::vector<mt::FiniteTimeAction*> timeline;
    for (const SceneAnswer::Beat& beat : answer.beats_)
        timeline.push_back(beat.action ? beat.action.get() : mt::CallFunc::create(beat.instant));
    if (next != SceneStep::kEnd) {
        const auto& beats = answer.beats_;
        // A closing instant and the arming are merged into one callback, so an instant that stops
        // the runner's actions cannot cut the arming off. Beats {wait, f} become {wait, f + arm},
        // while {f, wait} become {f, wait, arm}. `last` is a copy because the answer may be gone
        // by then.
        if (!beats.empty() && !beats.back().action) {
            timeline.back() = mt::CallFunc::create([this, next, last = beats.back().instant] {
                last();
                arm(next);
            });
        } else {
            timeline.push_back(mt::CallFunc::create([this, next] { arm(next); }));
        }
    }
    // Empty only when a timed answer has no beats and no row follows.
    if (timeline.empty()) return;
    (answer.runner_ ? answer.runner_ : layer_)->runAction(mt::Sequence::create(timeline));
}

void SceneSteps::arm(int index) {
    waiting_ = index;
    // Each row starts unheld and with no rubs: a finger still down from the step before does not
    // hold the new target, though with `anyFinger` its moves still carry it.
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
    // A late or repeated call is ignored: a second button press while the answer plays finds
    // `kNone` here and gets false.
    if (waiting_ != index) return false;
    finish();
    return true;
}

void SceneSteps::finish() {
    const int index = waiting_;
    const SceneStep& s = table_[static_cast<size_t>(index)];
    // Cleared before the answer is built, so touches find no step while it plays. It cannot move
    // below `play`, which may already have armed the next row.
    waiting_ = kNone;
    placeHand(SceneFrame::kAway);
    // In a table of three rows, row 2 with `kFollowing` gives 3, which is past the end and becomes
    // `kEnd`. An explicit `kEnd` passes through unchanged.
    int next = s.next == SceneStep::kFollowing ? index + 1 : s.next;
    if (next >= static_cast<int>(table_.size())) next = SceneStep::kEnd;
    play(s.answer ? s.answer() : SceneAnswer::atOnce(), next);
}

bool SceneSteps::takes(const SceneStep& s, mt::Vec2 point) const {
    // An area replaces the target's box and `alsoOn` altogether; neither is looked at when it is
    // set.
    if (s.area) return s.area->containsPoint(point);
    if (hit(s.target, point)) return true;
    for (const mt::Node* node : s.alsoOn)
        if (hit(node, point)) return true;
    return false;
}

bool SceneSteps::reached(const SceneStep& s) const {
    // Contact is judged by the target's whole box, not by where the finger is.
    const mt::Rect box = s.target->getBoundingBox();
    if (s.goalArea && box.intersectsRect(*s.goalArea)) return true;
    for (const mt::Node* goal : s.goals)
        if (box.intersectsRect(goal->getBoundingBox())) return true;
    return false;
}

void SceneSteps::placeHand(mt::Vec2 at) {
    if (hand_) hand_->setPosition(at);
}

bool SceneSteps::touchBegan(mt::Vec2 point) {
    const SceneStep* s = step();
    if (!s || !takes(*s, point)) return false;
    if (s->gesture == SceneStep::Gesture::Tap) {
        if (s->sound) layer_->playEffect(s->sound, false);
        finish();
        // Only an untimed answer leaves a step waiting here; the result is then that step's own
        // claim on the touch. After a timed one `waiting_` is `kNone` and the touch stays
        // unclaimed.
        return s->touchGoesOn && waiting_ != kNone && touchBegan(point);
    }
    // While the target is held, a second touch on it is refused unless one of the two flags allows
    // it.
    if (!carried(s->gesture) || (held_ && !s->anyFinger && !s->belongsToLastTouch)) return false;
    if (s->sound) layer_->playEffect(s->sound, false);
    // Ends the pulse that `arm` started; it may stop at any size, hence the scale of 1.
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
    // Clamped before the goal test, so contact is judged where the target really ends up.
    SceneFrame::keepInScene(layer_, s->target);
    // A move that meets several goals counts once.
    if (!reached(*s)) return;
    if (s->gesture == SceneStep::Gesture::Carry) {
        finish();
        return;
    }
    placeHand(SceneFrame::kAway);
    ++rubCount_;
    // Called before the step can end, so the last rub is reported too: with `rubs` 3 it gets 1, 2
    // and 3, and then the step finishes.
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
    // Last, so the callback sees the target already released and, unless dragged, back at home.
    if (s->letGo) s->letGo();
}
