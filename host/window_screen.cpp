/*
 * Opens an SDL window, draws the game into it and turns SDL events into calls on the runner.
 * Frames given to renderer() pass through the overlay, which may add boxes to a copy of the draw
 * list before handing it to the game's renderer. grab() and readPixels() go to that renderer
 * directly. open() builds the parts in the order window, game renderer, overlay, and the
 * destructor takes them down in reverse.
 */
#include "host/window_screen.h"

#include <SDL.h>

#include "engine/input/key_code.h"
#include "engine/render/capture.h"
#include "engine/render/sdl/window_renderer.h"
#include "host/java_standin.h"
#include "host/runner.h"

namespace host {
namespace {

constexpr float kDesignWidth = 960.f;
constexpr float kDesignHeight = 640.f;

// A solid rectangle in design space.
void addBox(mt::DrawList& list, float x, float y, float w, float h, mt::Color4B color) {
    mt::DrawQuad q;
    q.bl = {x, y};
    q.br = {x + w, y};
    q.tl = {x, y + h};
    q.tr = {x + w, y + h};
    q.color = color;
    list.add(q);
}

// Keys with no case of their own, letters included, still reach the runner as KEY_OTHER.
mt::KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return mt::KeyCode::KEY_BACK;
    case SDLK_BACKSPACE:
        return mt::KeyCode::KEY_BACKSPACE;
    default:
        return mt::KeyCode::KEY_OTHER;
    }
}

}  // namespace

// Draws the game, then what the Java side shows over it: the banner strip along the top edge
// and the interstitial over everything. A frame a screen capture waits for is the game alone,
// as a phone's capture of the game's surface would be.
class WindowScreen::Overlay : public mt::Renderer {
public:
    explicit Overlay(mt::Renderer& game) : game_(game) {}

    void render(const mt::DrawList& list) override {
        if (!standIn_ || mt::capture::wantsFrame() || !(standIn_->bannerShown() || standIn_->interstitialUp())) {
            game_.render(list);
            return;
        }
        mt::DrawList shown = list;
        if (standIn_->bannerShown() && standIn_->bannerHeight() > 0) {
            // The banner height comes in pixels and is scaled to design units: 100 pixels in a
            // window 1280 high give 100 * 640 / 1280 = 50.
            const float h = standIn_->bannerHeight() * kDesignHeight / static_cast<float>(pixelHeight());
            // Design y grows upwards, so the strip at the top edge starts at 640 - h; for h = 50
            // that is 590.
            addBox(shown, 0.f, kDesignHeight - h, kDesignWidth, h, {46, 46, 52, 255});
            addBox(shown, 8.f, kDesignHeight - h + 6.f, kDesignWidth - 16.f, h - 12.f, {230, 186, 60, 255});
        }
        if (standIn_->interstitialUp()) {
            // Added after the banner, so that it covers the strip as well.
            addBox(shown, 0.f, 0.f, kDesignWidth, kDesignHeight, {24, 40, 72, 255});
            addBox(shown, 180.f, 120.f, 600.f, 400.f, {70, 130, 200, 255});
            addBox(shown, 860.f, 560.f, 60.f, 60.f, {235, 235, 235, 255});
        }
        game_.render(shown);
    }
    bool readPixels(mt::PixelBuffer& out) override { return game_.readPixels(out); }
    int pixelWidth() const override { return game_.pixelWidth(); }
    int pixelHeight() const override { return game_.pixelHeight(); }

    const JavaStandIn* standIn_ = nullptr;

private:
    mt::Renderer& game_;
};

std::unique_ptr<WindowScreen> WindowScreen::open(int widthPx, int heightPx, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no window: ") + SDL_GetError() + " (run with --headless where there is no display)";
        return nullptr;
    }
    std::unique_ptr<WindowScreen> screen(new WindowScreen());
    screen->window_ = SDL_CreateWindow("Meadowtale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, widthPx,
                                       heightPx, SDL_WINDOW_SHOWN);
    if (screen->window_) screen->game_ = mt::createWindowRenderer(screen->window_);
    // Catches a failed window too, since game_ then stays null. Returning destroys screen, whose
    // destructor frees the window, if there is one, and leaves the video subsystem.
    if (!screen->game_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    screen->overlay_ = std::make_unique<Overlay>(*screen->game_);
    return screen;
}

WindowScreen::~WindowScreen() {
    // The overlay holds a reference to the game renderer, and that renderer was made for the
    // window, so each goes before what it depends on.
    overlay_.reset();
    game_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

mt::Renderer& WindowScreen::renderer() { return *overlay_; }

void WindowScreen::attach(const JavaStandIn* standIn) { overlay_->standIn_ = standIn; }

bool WindowScreen::grab(const mt::DrawList& frame, mt::PixelBuffer& out) {
    game_->render(frame);
    return game_->readPixels(out);
}

void WindowScreen::pollInput(Runner& runner) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            runner.stop();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = true;
                runner.touch(Runner::TouchPhase::Began, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion counts as a drag only between a left press and its release; plain hovering
            // sends nothing.
            if (mouseDown_)
                runner.touch(Runner::TouchPhase::Moved, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                runner.touch(Runner::TouchPhase::Ended, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat of a held key is dropped, so one hold gives one press and one release.
            if (!e.key.repeat) runner.key(keyCodeOf(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) runner.enterBackground();
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) runner.enterForeground();
            break;
        default:
            break;
        }
    }
}

}  // namespace host
