// The first screen of every start: it shows nothing, puts the run-wide settings back to their
// start values and, 0.4 s after it has entered, fades to the splash.
#pragma once

#include "base/load_ad.h"

namespace mt {
class Scene;
}

class Policy : public loadAd {
  public:
    static mt::Scene* createScene();
    static Policy* create();

    Policy() = default;
    bool init() override;
    void onEnterTransitionDidFinish() override;
};
