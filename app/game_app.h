// The application object: created once when the library is loaded and driven by the engine at
// four moments (context attributes, launch finished, background, foreground). It fixes the view
// (960 x 640 design area, exact fit, 30 frames a second) and the asset search paths, then runs
// the policy scene; everything else happens inside scenes. It has no state.
#pragma once

#include "engine/director/application.h"

class GameApp : public mt::Application {
public:
    GameApp() = default;
    ~GameApp() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    // Only stops / restarts the frame loop: no sound is paused, no setting written.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
