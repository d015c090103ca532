/*
 * Drives child actions from one clock in seconds. update(t) turns progress into seconds and hands
 * it to updateAt, which a Sequence maps onto its current child and a Spawn passes to the children
 * not yet finished. Both take their duration from the children at construction. A child that ends
 * before its container is stopped right then, so stop() only deals with those still running. A
 * child's step may stop the container itself, so the loops check stopped_ before going on.
 */
#include "engine/action/sequence.h"

#include <algorithm>

#include "engine/action/autoreleased.h"

namespace mt {

namespace {

// Nulls are dropped here, so the other loops can use the children without checking.
std::vector<RefPtr<FiniteTimeAction>> retainAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> kept;
    for (FiniteTimeAction* action : actions)
        if (action) kept.emplace_back(action);
    return kept;
}

std::vector<FiniteTimeAction*> clones(const std::vector<RefPtr<FiniteTimeAction>>& children) {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& child : children) copies.push_back(child->clone());
    return copies;
}

}  // namespace

Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(0.f), children_(retainAll(actions)) {
    double total = 0.0;
    for (const auto& child : children_) {
        // Durations 1, 2 and 0.5 give starts 0, 1 and 3, and a total of 3.5.
        starts_.push_back(total);
        total += child->getDurationExact();
    }
    duration_ = total;
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Sequence(actions));
}

Sequence* Sequence::clone() const {
    return create(clones(children_));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    if (currentStarted_) {
        currentStarted_ = false;
        children_[current_]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    updateAt(t * duration_);
}

void Sequence::updateAt(double seconds) {
    if (children_.empty()) return;
    for (;;) {
        FiniteTimeAction* child = children_[current_].get();
        if (!currentStarted_) {
            child->startWithTarget(target_);
            currentStarted_ = true;
        }
        double local = seconds - starts_[current_];
        double length = child->getDurationExact();
        // The last child takes whatever time there is, even past its length. An earlier one ends
        // once local comes within kActionTimeEpsilon of its length: with lengths 1 and 2, seconds
        // = 1.5 finishes the first at 1, then runs the second at 0.5. current_ does not go back
        // during a run, so an eased time that falls back can give a child a negative local time.
        if (current_ + 1 == children_.size() || local < length - kActionTimeEpsilon) {
            child->updateAt(local);
            return;
        }
        child->updateAt(length);
        // A call step may have stopped us (and freed the target): touch nothing more.
        if (stopped_) return;
        currentStarted_ = false;
        child->stop();
        ++current_;
    }
}

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(0.f), children_(retainAll(actions)), finished_(children_.size(), false) {
    for (const auto& child : children_) duration_ = std::max(duration_, child->getDurationExact());
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return autoreleased(new Spawn(actions));
}

Spawn* Spawn::clone() const {
    return create(clones(children_));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Clears the marks of an earlier run; otherwise a restarted spawn would skip its children.
    std::fill(finished_.begin(), finished_.end(), false);
    for (const auto& child : children_) child->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (finished_[i]) continue;
        finished_[i] = true;
        children_[i]->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    updateAt(t * duration_);
}

void Spawn::updateAt(double seconds) {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* child = children_[i].get();
        double length = child->getDurationExact();
        // The longest children follow the spawn's own time (an ease may overshoot it); the
        // others end at their own duration and are left alone after that.
        if (length < duration_ && seconds >= length - kActionTimeEpsilon) {
            // With lengths 1 and 3, seconds = 1.2 gives the short child a last step at exactly 1,
            // then stops it; the long one gets 1.2.
            child->updateAt(length);
            if (stopped_) return;
            finished_[i] = true;
            child->stop();
        } else {
            child->updateAt(seconds);
            if (stopped_) return;
        }
    }
}

// Joins the bits of the whole sequence, not just those of the child running now.
unsigned Sequence::motion() const {
    unsigned bits = 0;
    for (const auto& child : children_) bits |= child->motion();
    return bits;
}

unsigned Spawn::motion() const {
    unsigned bits = 0;
    for (const auto& child : children_) bits |= child->motion();
    return bits;
}

}  // namespace mt
