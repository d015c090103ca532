// Timed actions: the base of everything with a duration, and the plain delay.
//
// An interval keeps its elapsed time in double; each step applies the state at that time
// (`updateAt`) and, once the duration is reached, the end state exactly. A duration of 0
// completes in the first step.
#pragma once

#include "engine/action/action.h"

namespace mt {

// Boundaries within this much of a step count as reached, so that float frame intervals
// summed just short of a boundary do not push a step one frame late.
constexpr double kActionTimeEpsilon = 1e-6;

class ActionInterval : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    double getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;

  protected:
    explicit ActionInterval(float duration);
    double elapsed_ = 0.0;
};

// Waits for its duration.
class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    void update(float) override {}

  private:
    using ActionInterval::ActionInterval;
};

}  // namespace mt
