// Where the game is shown: the part of the runner that differs between a window and a headless
// run. A screen gives the renderer the director draws through and takes shots; a window's screen
// also steps the runner's frames (its front end keeps the wall clock's pace and hands the user's
// input to the runner before each frame), a headless run steps its own.
//
// Ownership: the screen owns its renderer; the runner borrows the screen for its whole life.
#pragma once

#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"

namespace host {

class JavaStandIn;
class Runner;

class Screen {
  public:
    virtual ~Screen() = default;

    virtual mt::Renderer& renderer() = 0;
    // A window draws every frame and keeps real time; a headless screen draws only on request
    // and runs as fast as it can.
    virtual bool isWindow() const = 0;
    // The stand-in whose banner and interstitial the screen shows over the game (may be null).
    virtual void attach(const JavaStandIn* standIn) { (void)standIn; }
    // The director's view is set: fit it to the screen's size in pixels.
    virtual void fitView() {}
    // Between frames: what the user did since the last frame goes to `runner`.
    virtual void pollInput(Runner& runner) { (void)runner; }
    // A window: one frame of the runner's (Runner::beforeFrame, the director's frame,
    // Runner::afterFrame) at the window's pace, after the input. Not called headless.
    virtual void step(Runner& runner) { (void)runner; }
    // The game's picture of `frame` (without anything the screen shows over it), window pixels.
    virtual bool grab(const mt::DrawList& frame, mt::PixelBuffer& out);
};

}  // namespace host
