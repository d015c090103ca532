// The screen of a window run: the library's own SDL front end (engine/platform/sdl), with a
// window of the --screen size, the window renderer, its frame clock and its input path. The
// front end turns the mouse into one finger, Esc into the back key and Backspace into the
// backspace key, minimise and restore into background and foreground, and the window's closing
// into the end of the run; this screen hands all of it to the runner (which keeps the stand-in's
// interstitial in front of the game) and lets the front end step the runner's frames. The Java
// stand-in's banner strip and interstitial are drawn over the game, never into a screen capture
// or a shot.
//
// Ownership: owns the front end (with it the window and its renderer) and the overlay.
#pragma once

#include <memory>
#include <string>

#include "host/screen.h"

namespace mt {
class SdlFrontEnd;
}

namespace host {

class WindowScreen : public Screen {
  public:
    // Null with `error` set when there is no display or no renderer for the window.
    static std::unique_ptr<WindowScreen> open(int widthPx, int heightPx, std::string& error);
    ~WindowScreen() override;
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    mt::Renderer& renderer() override;
    bool isWindow() const override { return true; }
    void attach(const JavaStandIn* standIn) override;
    void fitView() override;
    void pollInput(Runner& runner) override;
    void step(Runner& runner) override;
    bool grab(const mt::DrawList& frame, mt::PixelBuffer& out) override;

    mt::SdlFrontEnd& frontEnd() { return *frontEnd_; }

  private:
    class Overlay;
    WindowScreen();

    std::unique_ptr<mt::SdlFrontEnd> frontEnd_;
    std::unique_ptr<Overlay> overlay_;
};

}  // namespace host
