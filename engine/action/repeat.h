// Repeating an action: a number of times (a finite action) or forever. Each round starts the
// inner action afresh exactly where the previous one ended: time left over at the end of a round
// goes into the next, so a loop stays on time however long it runs.
#pragma once

#include "engine/action/action_interval.h"
#include "engine/core/ref.h"

namespace mt {

class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateAt(double seconds) override;
    unsigned motion() const override { return inner_->motion(); }

  private:
    Repeat(FiniteTimeAction* action, unsigned times);
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_;
    unsigned round_ = 0;
};

// Never done: stops only when removed.
class RepeatForever : public Action {
  public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    float step(float dt) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    unsigned motion() const override { return inner_->motion() | kForever; }

  private:
    explicit RepeatForever(ActionInterval* action) : inner_(action) {}
    RefPtr<ActionInterval> inner_;
    double elapsed_ = 0.0;  // within the current round
};

}  // namespace mt
