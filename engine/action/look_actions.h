// Actions that change how a node looks over time: opacity and blinking.
#pragma once

#include <cstdint>

#include "engine/action/action_interval.h"

namespace mt {

// Opacity from its value at the start to a target.
class FadeTo : public ActionInterval {
  public:
    unsigned motion() const override { return kLooks; }
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    uint8_t end_;
    uint8_t start_ = 255;
};

// Opacity to 255.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;

  private:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

// Blinks `times` times over the duration: within each slice the node is hidden for the first
// half and shown for the second. Stopping restores the visibility the node had at the start.
class Blink : public ActionInterval {
  public:
    unsigned motion() const override { return kLooks; }
    static Blink* create(float duration, int times);
    Blink* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

  private:
    Blink(float duration, int times) : ActionInterval(duration), times_(times) {}
    int times_;
    bool originalVisible_ = true;
};

}  // namespace mt
