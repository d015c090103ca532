/*
 * Draws through one of two backends, fixed at creation: the public constructor fills `renderer_`,
 * while `openGpu` leaves it null and fills `gpu_`.
 */
#include "host/headless_screen.h"

#include "engine/platform/sdl/front_end.h"

namespace host {

HeadlessScreen::HeadlessScreen(int widthPx, int heightPx)
    : renderer_(mt::createSoftwareRenderer(widthPx, heightPx)) {}

std::unique_ptr<HeadlessScreen> HeadlessScreen::openGpu(int widthPx, int heightPx, std::string& error) {
    mt::WindowConfig config;
    config.width = widthPx;
    config.height = heightPx;
    config.hidden = true;
    config.resizable = false;
    std::unique_ptr<HeadlessScreen> screen(new HeadlessScreen());
    screen->gpu_ = mt::SdlFrontEnd::open(config, error);
    // Without a front end this screen has neither backend, and `renderer()` would dereference
    // null.
    if (!screen->gpu_) return nullptr;
    return screen;
}

HeadlessScreen::~HeadlessScreen() = default;

mt::Renderer& HeadlessScreen::renderer() {
    return gpu_ ? gpu_->renderer() : *renderer_;
}

}  // namespace host
