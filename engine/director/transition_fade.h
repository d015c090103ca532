// A scene change through black: for the first half of the duration the outgoing scene is drawn
// under a black quad growing opaque, for the second half the incoming scene under one fading out.
//
// The director runs it: while it runs it is the running scene, holding both scenes alive.
// The incoming scene enters when the transition starts (its actions run from then on); at the
// end the outgoing scene exits, is cleaned up and released, and the incoming scene becomes the
// running scene and gets its entry-finished hook.
//
// Ownership: retains both scenes until the end.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/scene.h"

namespace mt {

class TransitionFade : public Scene {
  public:
    // Null when `scene` is null.
    static TransitionFade* create(float duration, Scene* scene);

    float getDuration() const { return duration_; }
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_.get(); }
    // Opacity of the black quad now (0..255).
    uint8_t getBlackOpacity() const;
    bool isFinished() const;

    // Director side: starts the transition from `outgoing` (may be null) at game time `now`;
    // `advance` records the game time reached; `finish` does the end of the change.
    void start(Scene* outgoing, double now);
    void advance(double now) { elapsed_ = now - startTime_; }
    void finish();

    void onEnter() override;
    void visit(DrawList& list, const Affine& parentWorld, uint8_t parentOpacity) override;

  private:
    TransitionFade() = default;
    float duration_ = 0.f;
    RefPtr<Scene> in_;
    RefPtr<Scene> out_;
    double startTime_ = 0.0;
    double elapsed_ = 0.0;
};

}  // namespace mt
