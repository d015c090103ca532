// Base of the game's application object. The host creates the game's subclass, then drives it:
// it calls initGLContextAttrs and applicationDidFinishLaunching once at start, and the two
// lifecycle hooks when the app goes to the background and comes back.
//
// Ownership: whoever creates the application owns it; `getInstance()` is the one alive (null
// when none is).
#pragma once

namespace mt {

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    // False stops the host.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace mt
