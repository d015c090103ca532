// Runs an action on another node than the one it was started on (a step of one node's sequence
// that moves a second node). Retains that other node while it exists.
#pragma once

#include "engine/action/action_interval.h"
#include "engine/core/ref.h"

namespace mt {

class TargetedAction : public ActionInterval {
  public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;
    TargetedAction* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateAt(double seconds) override;
    Node* getForcedTarget() const { return forced_; }

  private:
    TargetedAction(Node* target, FiniteTimeAction* action);
    Node* forced_;  // retained
    RefPtr<FiniteTimeAction> inner_;
};

}  // namespace mt
