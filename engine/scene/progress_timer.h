// A bar display: shows the part of a sprite's picture that its percentage uncovers.
// With a = percentage / 100, along each axis the shown fraction is f = (1 - rate) + rate * a,
// and the shown part runs from m * (1 - f) to m + f * (1 - m) of that axis (m: the midpoint,
// y up). Size and bounding box are the whole picture's, whatever is shown.
//
// Ownership: retains its sprite (drawn by the display, not a child of it).
#pragma once

#include "engine/scene/node.h"

namespace mt {

class Sprite;

class ProgressTimer : public Node {
  public:
    enum class Type { Bar };

    // Null when `sprite` is null.
    static ProgressTimer* create(Sprite* sprite);

    const char* getKindName() const override { return "progress"; }
    std::string getPictureName() const override;

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    void setMidpoint(const Vec2& midpoint) { midpoint_ = midpoint; }
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate) { rate_ = rate; }
    const Vec2& getBarChangeRate() const { return rate_; }
    // Clamped to [0, 100].
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    Sprite* getSprite() const { return sprite_.get(); }

    // The shown part in the display's own space (design units, y up).
    Rect getShownRect() const;

    void draw(DrawList& list, const Affine& world, uint8_t opacity) override;

  protected:
    ProgressTimer() = default;

  private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::Bar;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1.f, 1.f};
    float percentage_ = 0.f;
};

}  // namespace mt
