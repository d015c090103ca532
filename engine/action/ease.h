// Eases wrap a whole inner action and give it the eased progress curve(t) instead of t. The
// inner action may be a container: a sequence under an ease follows one curve over its whole
// length (not one per child), and still runs the instants it passes, in order.
//
// There is one ease, parameterised by its curve (a pure function of the progress, see
// easing.h); the named eases below only pick the curve.
#pragma once

#include <functional>

#include "engine/action/action_interval.h"
#include "engine/action/easing.h"
#include "engine/core/ref.h"

namespace mt {

class ActionEase : public ActionInterval {
  public:
    // 0 at t = 0 and 1 at t = 1; it may leave [0, 1] in between.
    using Curve = std::function<float(float t)>;

    // Null when `inner` is null.
    static ActionEase* create(ActionInterval* inner, Curve curve);
    ActionEase* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    unsigned motion() const override { return inner_->motion(); }
    // The curve this ease applies.
    float ease(float t) const { return curve_(t); }

  private:
    ActionEase(ActionInterval* inner, Curve curve);
    RefPtr<ActionInterval> inner_;
    Curve curve_;
};

// The eases the game uses, by the names of their curves.
struct EaseExponentialInOut {
    static ActionEase* create(ActionInterval* action) {
        return ActionEase::create(action, easing::exponentialInOut);
    }
};
struct EaseElasticInOut {
    static ActionEase* create(ActionInterval* action, float period = 0.3f) {
        return ActionEase::create(action, [period](float t) { return easing::elasticInOut(t, period); });
    }
};
struct EaseBounceInOut {
    static ActionEase* create(ActionInterval* action) {
        return ActionEase::create(action, easing::bounceInOut);
    }
};
struct EaseBounceIn {
    static ActionEase* create(ActionInterval* action) { return ActionEase::create(action, easing::bounceIn); }
};
struct EaseBackOut {
    static ActionEase* create(ActionInterval* action) { return ActionEase::create(action, easing::backOut); }
};

}  // namespace mt
