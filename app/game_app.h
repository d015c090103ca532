// The application object: created once when the library is loaded and driven by the engine at
// four moments (context attributes, launch finished, background, foreground). It fixes the view
// (the design area, exact fit, 30 frames a second) and the asset search paths, then runs
// the policy scene; everything else happens inside scenes. It has no state.
#pragma once

#include "engine/director/application.h"

class GameApp : public mt::Application {
  public:
    // The folders of the pack a relative asset name is also looked up in, after the pack's root
    // and in this order (the start-up adds them as search paths; the host's asset check follows
    // them too).
    static constexpr const char* kAssetSearchPaths[] = {"Armatures", "misc", "scenes", "sounds"};

    GameApp() = default;
    ~GameApp() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    // Only stops / restarts the frame loop: no sound is paused, no setting written.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
