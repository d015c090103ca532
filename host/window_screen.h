// The screen of a window run: an SDL window of the --screen size showing the game through the
// window renderer, one frame per interval of the wall clock. The mouse is one finger (press,
// drag, release), Esc is the back key and Backspace the backspace key; minimising and restoring
// the window send the app to the background and back; closing it ends the run. The Java
// stand-in's banner strip and interstitial are drawn over the game, never into a screen capture
// or a shot.
//
// The only part of the host that talks to SDL. Ownership: owns the window and its renderer.
#pragma once

#include <memory>
#include <string>

#include "host/screen.h"

struct SDL_Window;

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
    void pollInput(Runner& runner) override;
    bool grab(const mt::DrawList& frame, mt::PixelBuffer& out) override;

private:
    class Overlay;
    WindowScreen() = default;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<mt::Renderer> game_;
    std::unique_ptr<Overlay> overlay_;
    bool mouseDown_ = false;
};

}  // namespace host
