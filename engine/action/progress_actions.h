// Actions on a bar display's percentage (ProgressTimer). On any other node they do nothing.
#pragma once

#include "engine/action/action_interval.h"

namespace mt {

class ProgressTimer;

// From the percentage the display has at the start to `percentage`.
class ProgressTo : public ActionInterval {
  public:
    unsigned motion() const override { return kLooks; }
    static ProgressTo* create(float duration, float percentage);
    ProgressTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    ProgressTo(float duration, float percentage) : ActionInterval(duration), to_(percentage) {}
    float to_;
    float from_ = 0.f;
    ProgressTimer* timer_ = nullptr;  // the target, when it is a bar display
};

class ProgressFromTo : public ActionInterval {
  public:
    unsigned motion() const override { return kLooks; }
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    ProgressFromTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    ProgressFromTo(float duration, float from, float to) : ActionInterval(duration), from_(from), to_(to) {}
    float from_;
    float to_;
    ProgressTimer* timer_ = nullptr;
};

}  // namespace mt
