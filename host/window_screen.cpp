#include "host/window_screen.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "engine/input/key_code.h"
#include "engine/platform/sdl/front_end.h"
#include "engine/render/capture.h"
#include "engine/render/texture.h"
#include "host/java_standin.h"
#include "host/runner.h"

namespace host {
namespace {

constexpr float kDesignWidth = mt::kDesignSize.width;
constexpr float kDesignHeight = mt::kDesignSize.height;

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

// A line of text as a picture (retained; the caller releases it), drawn once with cairo so the
// stand-ins say what they are. Sizes are in design units, at one pixel each.
mt::Texture2D* makeLabel(const char* text, double size, mt::Color4B ink) {
    cairo_surface_t* measure = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(measure);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    cairo_destroy(cr);
    cairo_surface_destroy(measure);
    const int w = static_cast<int>(ext.width) + 4, h = static_cast<int>(size * 1.4);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_set_source_rgba(cr, ink.r / 255.0, ink.g / 255.0, ink.b / 255.0, ink.a / 255.0);
    cairo_move_to(cr, 2 - ext.x_bearing, (h - ext.height) / 2 - ext.y_bearing);
    cairo_show_text(cr, text);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    mt::PixelBuffer pixels;
    pixels.width = w;
    pixels.height = h;
    pixels.rgba.resize(static_cast<size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // cairo: premultiplied native-endian ARGB words; the engine: premultiplied R, G, B, A bytes.
            const uint32_t argb = src[x];
            unsigned char* out =
                reinterpret_cast<unsigned char*>(&pixels.rgba[static_cast<size_t>(y) * w + x]);
            out[0] = (argb >> 16) & 0xff;
            out[1] = (argb >> 8) & 0xff;
            out[2] = argb & 0xff;
            out[3] = argb >> 24;
        }
    }
    cairo_surface_destroy(surface);
    mt::Texture2D* label = mt::Texture2D::createFromPixels("stand-in label", std::move(pixels));
    label->retain();
    return label;
}

// The label centred on (cx, cy) in design space (cx < 0: its left edge at -cx).
void addLabel(mt::DrawList& list, const mt::Texture2D* label, float cx, float cy) {
    const float w = static_cast<float>(label->getPixelsWide()),
                h = static_cast<float>(label->getPixelsHigh());
    if (cx < 0) cx = -cx + w / 2;
    mt::DrawQuad q;
    q.texture = label;
    q.texRect = mt::Rect(0, 0, w, h);
    q.bl = {cx - w / 2, cy - h / 2};
    q.br = {cx + w / 2, cy - h / 2};
    q.tl = {cx - w / 2, cy + h / 2};
    q.tr = {cx + w / 2, cy + h / 2};
    list.add(q);
}

// The front end's input, handed to the runner: it keeps the interstitial in front of the game
// and records the lifecycle.
class RunnerInput : public mt::InputSink {
  public:
    explicit RunnerInput(Runner& runner) : runner_(runner) {}
    void touch(mt::TouchPhase phase, int id, mt::Vec2 pixels) override {
        using P = Runner::TouchPhase;
        runner_.touch(phase == mt::TouchPhase::Began   ? P::Began
                      : phase == mt::TouchPhase::Moved ? P::Moved
                                                       : P::Ended,
                      pixels, id);
    }
    void key(mt::KeyCode code, bool pressed) override { runner_.key(code, pressed); }
    void background() override { runner_.enterBackground(); }
    void foreground() override { runner_.enterForeground(); }
    void quit() override { runner_.stop(); }

  private:
    Runner& runner_;
};

// The runner's work around each frame the front end steps.
class RunnerFrame : public mt::FrameHooks {
  public:
    explicit RunnerFrame(Runner& runner) : runner_(runner) {}
    bool beforeFrame() override { return runner_.beforeFrame(); }
    void afterFrame() override { runner_.afterFrame(); }

  private:
    Runner& runner_;
};

}  // namespace

// Draws the game, then what the Java side shows over it: the banner strip along the top edge
// and the interstitial over everything. A frame a screen capture waits for is the game alone,
// as a phone's capture of the game's surface would be.
class WindowScreen::Overlay : public mt::Renderer {
  public:
    explicit Overlay(mt::Renderer& game)
        : game_(game),
          bannerLabel_(makeLabel("banner stand-in", 18, {60, 46, 10, 255})),
          interstitialLabel_(makeLabel("interstitial advertisement (stand-in)", 28, {255, 255, 255, 255})),
          interstitialNote_(makeLabel("the box top right or Esc closes it (--interstitial S|never)", 18,
                                      {220, 230, 245, 255})) {}
    ~Overlay() override {
        for (mt::Texture2D* label : {bannerLabel_, interstitialLabel_, interstitialNote_}) label->release();
    }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    void render(const mt::DrawList& list) override {
        if (!standIn_ || mt::capture::wantsFrame() ||
            !(standIn_->bannerShown() || standIn_->interstitialUp())) {
            game_.render(list);
            return;
        }
        mt::DrawList shown = list;
        if (standIn_->bannerShown() && standIn_->bannerHeight() > 0) {
            const float h = standIn_->bannerHeight() * kDesignHeight / static_cast<float>(pixelHeight());
            addBox(shown, 0.f, kDesignHeight - h, kDesignWidth, h, {46, 46, 52, 255});
            addBox(shown, 8.f, kDesignHeight - h + 6.f, kDesignWidth - 16.f, h - 12.f, {230, 186, 60, 255});
            // At its left end: the middle of the strip keeps the plain colour a test can look for.
            if (h >= 24.f) addLabel(shown, bannerLabel_, -20.f, kDesignHeight - h / 2);
        }
        if (standIn_->interstitialUp()) {
            addBox(shown, 0.f, 0.f, kDesignWidth, kDesignHeight, {24, 40, 72, 255});
            addBox(shown, 180.f, 120.f, 600.f, 400.f, {70, 130, 200, 255});
            const JavaStandIn::Box& cross = JavaStandIn::kInterstitialCross;
            addBox(shown, cross.x, cross.y, cross.width, cross.height, {235, 235, 235, 255});
            // Above the middle of the card, which keeps its plain colour.
            addLabel(shown, interstitialLabel_, kDesignWidth / 2, 440.f);
            addLabel(shown, interstitialNote_, kDesignWidth / 2, 390.f);
        }
        game_.render(shown);
    }
    bool readPixels(mt::PixelBuffer& out) override { return game_.readPixels(out); }
    int pixelWidth() const override { return game_.pixelWidth(); }
    int pixelHeight() const override { return game_.pixelHeight(); }
    mt::RenderStats stats() const override { return game_.stats(); }
    std::string apiName() const override { return game_.apiName(); }
    bool usesGpu() const override { return game_.usesGpu(); }

    const JavaStandIn* standIn_ = nullptr;

  private:
    mt::Renderer& game_;
    mt::Texture2D* bannerLabel_;
    mt::Texture2D* interstitialLabel_;
    mt::Texture2D* interstitialNote_;
};

WindowScreen::WindowScreen() = default;

std::unique_ptr<WindowScreen> WindowScreen::open(int widthPx, int heightPx, std::string& error) {
    mt::WindowConfig config;
    config.width = widthPx;
    config.height = heightPx;
    std::unique_ptr<mt::SdlFrontEnd> frontEnd = mt::SdlFrontEnd::open(config, error);
    if (!frontEnd) {
        error += " (run with --headless where there is no display)";
        return nullptr;
    }
    std::unique_ptr<WindowScreen> screen(new WindowScreen());
    screen->frontEnd_ = std::move(frontEnd);
    screen->overlay_ = std::make_unique<Overlay>(screen->frontEnd_->renderer());
    return screen;
}

WindowScreen::~WindowScreen() {
    overlay_.reset();
    // The labels were the only text the host draws: hand back the font caches cairo and
    // fontconfig keep for the life of the process (as the asset generator does), so a run is
    // clean under the leak checker. Both set themselves up again if a window opens later.
    cairo_debug_reset_static_data();
    FcFini();
    frontEnd_.reset();
}

mt::Renderer& WindowScreen::renderer() {
    return *overlay_;
}

void WindowScreen::attach(const JavaStandIn* standIn) {
    overlay_->standIn_ = standIn;
}

void WindowScreen::fitView() {
    frontEnd_->fitViewToWindow();
}

bool WindowScreen::grab(const mt::DrawList& frame, mt::PixelBuffer& out) {
    mt::Renderer& game = frontEnd_->renderer();
    game.render(frame);
    return game.readPixels(out);
}

void WindowScreen::pollInput(Runner& runner) {
    RunnerInput input(runner);
    frontEnd_->pumpEvents(input);
}

void WindowScreen::step(Runner& runner) {
    RunnerInput input(runner);
    RunnerFrame hooks(runner);
    frontEnd_->step(input, &hooks);
}

}  // namespace host
