// Frame animation: a list of pictures shown one after another on a sprite.
//
// Frame k is shown during [k * delay, (k + 1) * delay) of each loop; at the end the sprite stays
// on the last frame. Pictures are set with Sprite::setTexture(file), so they go through the
// texture cache (a missing picture leaves an empty sprite, logged once by the cache).
#pragma once

#include <string>
#include <vector>

#include "engine/action/action_interval.h"
#include "engine/core/ref.h"

namespace mt {

class Sprite;

// The frames and their timing; shared by every Animate made from it (retained by them).
class Animation : public Ref {
  public:
    static Animation* create();
    void addSpriteFrameWithFile(const std::string& file) { frames_.push_back(file); }
    void setDelayPerUnit(float seconds) { delay_ = seconds; }
    float getDelayPerUnit() const { return delay_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    unsigned getLoops() const { return loops_; }
    const std::vector<std::string>& getFrames() const { return frames_; }
    // frames x delay x loops.
    double getTotalDuration() const;

  private:
    Animation() = default;
    std::vector<std::string> frames_;
    float delay_ = 0.f;
    unsigned loops_ = 1;
};

// Plays an Animation on a sprite (does nothing on other nodes). Its duration is the animation's
// total duration when the Animate is created.
class Animate : public ActionInterval {
  public:
    unsigned motion() const override { return kLooks; }
    // Null when `animation` is null.
    static Animate* create(Animation* animation);
    Animate* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void updateAt(double seconds) override;
    Animation* getAnimation() const { return animation_.get(); }

  private:
    explicit Animate(Animation* animation);
    void showFrame(size_t index);
    RefPtr<Animation> animation_;
    Sprite* sprite_ = nullptr;  // the target, when it is a sprite
    size_t shown_ = 0;
    bool anyShown_ = false;
};

}  // namespace mt
