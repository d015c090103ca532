#include "engine/render/sdl/window_renderer.h"

#include <SDL.h>

#include "engine/render/draw_list.h"
#include "render_fixture.h"

namespace mt::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A hidden window on SDL's off-screen video driver: whatever renderer SDL offers there, the
// window backend must draw what the software backend draws. The off-screen GL drivers leak
// inside themselves, so sanitized builds take the dummy video driver and SDL's own software
// renderer (and with it the backend's fallback path); plain builds take GL where there is one.
class WindowRendererTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, kSanitized ? "dummy" : "offscreen,dummy");
        if (kSanitized) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("render test", 0, 0, 480, 320, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        RenderTest::TearDown();
    }
    SDL_Window* window_ = nullptr;
};

TEST_F(WindowRendererTest, DrawsLikeTheSoftwareBackendAndOutlivesNothing) {
    Texture2D* disc = Texture2D::createFromPixels("disc", discPicture(64));
    disc->retain();
    DrawList list;
    list.addPicture(disc, Rect(0, 0, 64, 64), {128, 128}, Affine::translation(100, 100), {255, 255, 255, 255},
                    BlendFunc::alphaPremultiplied());
    list.addPicture(disc, Rect(0, 0, 64, 64), {128, 128}, Affine::translation(160, 120), {80, 160, 255, 200},
                    BlendFunc::additive());
    DrawQuad fade;
    fade.tl = {0, 640};
    fade.tr = {960, 640};
    fade.bl = {0, 0};
    fade.br = {960, 0};
    fade.color = {0, 0, 0, 64};
    list.add(fade);

    auto window = createWindowRenderer(window_);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    EXPECT_EQ(window->pixelWidth(), 480);
    EXPECT_EQ(window->pixelHeight(), 320);
    auto software = createSoftwareRenderer(480, 320);
    for (int frame = 0; frame < 2; ++frame) {  // the second frame reuses the uploaded picture
        window->render(list);
        software->render(list);
    }
    PixelBuffer a, b;
    ASSERT_TRUE(window->readPixels(a));
    ASSERT_TRUE(software->readPixels(b));
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(channel(a.rgba[i], c) - channel(b.rgba[i], c)));
    EXPECT_LE(worst, 8);
    if (window->usesGpu()) {
        // Two frames, one picture: uploaded once; the two quads of it differ in blend, the fade
        // has none: three batches.
        EXPECT_EQ(window->stats().pictureUploads, 1);
        EXPECT_EQ(window->stats().picturesKept, 1);
        EXPECT_EQ(window->stats().drawCalls, 3);
    }

    window.reset();   // the picture outlives the renderer that uploaded it
    disc->release();  // and is freed cleanly afterwards
}

}  // namespace
}  // namespace mt::test
