// Containers that put actions on one time line: one after another (Sequence) or all at once
// (Spawn). Both retain their children.
//
// Children are placed by absolute time, so a frame that passes several boundaries runs every
// step in between, in order, within that frame, and time left over goes on to the next step.
// Under an ease the same holds for the eased time: instants passed are run in order.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/action/action_interval.h"
#include "engine/core/ref.h"

namespace mt {

class Sequence : public ActionInterval {
  public:
    // Null entries are skipped. An empty sequence completes at once.
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateAt(double seconds) override;
    unsigned motion() const override;

  private:
    explicit Sequence(const std::vector<FiniteTimeAction*>& actions);
    std::vector<RefPtr<FiniteTimeAction>> children_;
    std::vector<double> starts_;  // each child's start on the sequence's time line
    size_t current_ = 0;          // the child being run
    bool currentStarted_ = false;
};

// Starts all children at once; lasts as long as the longest. A shorter child is finished and
// stopped when its own time is up.
class Spawn : public ActionInterval {
  public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateAt(double seconds) override;
    unsigned motion() const override;

  private:
    explicit Spawn(const std::vector<FiniteTimeAction*>& actions);
    std::vector<RefPtr<FiniteTimeAction>> children_;
    std::vector<bool> finished_;
};

}  // namespace mt
