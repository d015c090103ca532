// The screen of a headless run: the software renderer at the window's size, drawing only when a
// picture is needed (a shot, a screen capture), no input but the script's.
#pragma once

#include <memory>

#include "host/screen.h"

namespace host {

class HeadlessScreen : public Screen {
public:
    HeadlessScreen(int widthPx, int heightPx);

    mt::Renderer& renderer() override { return *renderer_; }
    bool isWindow() const override { return false; }

private:
    std::unique_ptr<mt::Renderer> renderer_;
};

}  // namespace host
