// Actions that change a node's place, size, turn or slant over time.
//
// "To" actions aim at an absolute value from where the node is when they start. "By" actions
// move from where the node is each frame: what the game (or another action) changed in between
// is kept, and the action goes on relative to it.
#pragma once

#include "engine/action/action_interval.h"
#include "engine/core/math.h"

namespace mt {

class MoveTo : public ActionInterval {
  public:
    unsigned motion() const override { return kMovesX | kMovesY; }
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    MoveTo(float duration, const Vec2& position) : ActionInterval(duration), end_(position) {}
    Vec2 end_;
    Vec2 start_;
};

class MoveBy : public ActionInterval {
  public:
    unsigned motion() const override {
        return (delta_.x != 0.f ? kMovesX : 0u) | (delta_.y != 0.f ? kMovesY : 0u) | kRelative;
    }
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}
    Vec2 delta_;
    Vec2 start_;    // where the node would be at t = 0, moved along with outside changes
    Vec2 lastSet_;  // the position this action set last
};

class ScaleTo : public ActionInterval {
  public:
    unsigned motion() const override { return kScales; }
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    float endX_, endY_;
    float startX_ = 1.f, startY_ = 1.f;
};

// Turns from the start angle to the target angle by plain interpolation (no shortest way):
// in 2D (clockwise; the x and y turns are left as they are), or about the x, y and z axes.
class RotateTo : public ActionInterval {
  public:
    unsigned motion() const override { return kTurns; }
    static RotateTo* create(float duration, float degrees);
    static RotateTo* create(float duration, const Vec3& degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    RotateTo(float duration, const Vec3& degrees, bool threeAxes)
        : ActionInterval(duration), end_(degrees), threeAxes_(threeAxes) {}
    Vec3 end_;
    Vec3 start_;
    bool threeAxes_;
};

// Turns by an angle in 2D (clockwise), or about the x, y and z axes.
class RotateBy : public ActionInterval {
  public:
    unsigned motion() const override { return kTurns | kRelative; }
    static RotateBy* create(float duration, float degrees);
    static RotateBy* create(float duration, const Vec3& degrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    RotateBy(float duration, const Vec3& delta) : ActionInterval(duration), delta_(delta) {}
    Vec3 delta_;
    Vec3 start_;
    Vec3 lastSet_;
};

class SkewTo : public ActionInterval {
  public:
    unsigned motion() const override { return kSkews; }
    static SkewTo* create(float duration, float skewX, float skewY);
    SkewTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  private:
    SkewTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
    float endX_, endY_;
    float startX_ = 0.f, startY_ = 0.f;
};

}  // namespace mt
