// The screen of a headless run: the software renderer at the window's size, drawing only when a
// picture is needed (a shot, a screen capture), no input but the script's. With `openGpu` the
// pictures are drawn instead by the window backend on the GPU, into a hidden window of the
// library's front end (the same drawing a window run shows), still only when one is needed.
#pragma once

#include <memory>
#include <string>

#include "host/screen.h"

namespace mt {
class SdlFrontEnd;
}

namespace host {

class HeadlessScreen : public Screen {
  public:
    HeadlessScreen(int widthPx, int heightPx);
    // Null with `error` set when no window can be opened.
    static std::unique_ptr<HeadlessScreen> openGpu(int widthPx, int heightPx, std::string& error);
    ~HeadlessScreen() override;

    mt::Renderer& renderer() override;
    bool isWindow() const override { return false; }

  private:
    HeadlessScreen() = default;
    std::unique_ptr<mt::Renderer> renderer_;
    std::unique_ptr<mt::SdlFrontEnd> gpu_;
};

}  // namespace host
