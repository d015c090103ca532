// The maker's animated logo with its jingle. Building it resets the promotion keys and starts
// the promotion service; 5 s after it is built the pending promotion requests are cut off and,
// 1 s later, the main menu fades in. `leaving` makes sure the change happens once.
#pragma once

#include "base/load_ad.h"

namespace mt {
class Scene;
class Timeline;
}  // namespace mt

class Splash : public loadAd {
  public:
    static mt::Scene* createScene();
    static Splash* create();

    Splash() = default;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void loadNextScene();

    mt::Node* logoNode = nullptr;
    mt::Timeline* logoTimeline = nullptr;
    mt::ParticleSystemQuad* podiumParticles = nullptr;
    mt::ParticleSystemQuad* candyParticles = nullptr;
    bool leaving = false;
};
