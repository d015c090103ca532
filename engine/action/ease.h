// Eases wrap a whole inner action and give it the eased progress ease(t) instead of t. The
// inner action may be a container: a sequence under an ease follows one curve over its whole
// length (not one per child), and still runs the instants it passes, in order.
#pragma once

#include "engine/action/action_interval.h"
#include "engine/core/ref.h"

namespace mt {

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    unsigned motion() const override { return inner_->motion(); }
    // The curve this ease applies.
    virtual float ease(float t) const = 0;

protected:
    explicit ActionEase(ActionInterval* inner);
    RefPtr<ActionInterval> inner_;
};

class EaseExponentialInOut : public ActionEase {
public:
    static EaseExponentialInOut* create(ActionInterval* action);
    EaseExponentialInOut* clone() const override;
    float ease(float t) const override;

private:
    using ActionEase::ActionEase;
};

class EaseElasticInOut : public ActionEase {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticInOut* clone() const override;
    float ease(float t) const override;
    float getPeriod() const { return period_; }

private:
    EaseElasticInOut(ActionInterval* action, float period) : ActionEase(action), period_(period) {}
    float period_;
};

class EaseBounceInOut : public ActionEase {
public:
    static EaseBounceInOut* create(ActionInterval* action);
    EaseBounceInOut* clone() const override;
    float ease(float t) const override;

private:
    using ActionEase::ActionEase;
};

class EaseBounceIn : public ActionEase {
public:
    static EaseBounceIn* create(ActionInterval* action);
    EaseBounceIn* clone() const override;
    float ease(float t) const override;

private:
    using ActionEase::ActionEase;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    EaseBackOut* clone() const override;
    float ease(float t) const override;

private:
    using ActionEase::ActionEase;
};

}  // namespace mt
