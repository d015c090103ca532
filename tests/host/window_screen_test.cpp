// The window screen (the library's front end) on SDL's dummy video driver: mouse, keys and
// window events reach the game as one finger, the back and backspace keys and the lifecycle
// hooks, and touches land where the game is drawn after the window changes size; the stand-in's banner strip
// and interstitial are drawn over the game but kept out of screen captures and shots. Events are
// pushed into SDL's queue and polled between frames, so no frame (and no wall-clock pacing) runs.
#include "host/window_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "bridge/ndk_helper.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/platform/sdl/front_end.h"
#include "engine/render/capture.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "host_fixture.h"
#include "support/http_server.h"

namespace {

class WindowScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        std::string error;
        screen = host::WindowScreen::open(480, 320, error);
        ASSERT_TRUE(screen) << error;
        options.screenWidth = 480;
        options.screenHeight = 320;
        options.promo = "off";
        options.bannerPx = 40;
        options.writableDir = dir_ + "/writable";
        runner = std::make_unique<host::Runner>(options, *screen);
        ASSERT_TRUE(runner->setUp(error)) << error;
        auto tiny = std::make_unique<TinyApp>([this] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("Window", &layer);
            auto* touches = mt::EventListenerTouchOneByOne::create();
            touches->onTouchBegan = [this](mt::Touch* t, mt::Event*) {
                seen.push_back("began " + at(t));
                return true;
            };
            touches->onTouchMoved = [this](mt::Touch* t, mt::Event*) { seen.push_back("moved " + at(t)); };
            touches->onTouchEnded = [this](mt::Touch* t, mt::Event*) { seen.push_back("ended " + at(t)); };
            auto* keys = mt::EventListenerKeyboard::create();
            keys->onKeyReleased = [this](mt::KeyCode k, mt::Event*) { released.push_back(k); };
            mt::EventDispatcher* d = mt::Director::getInstance()->getEventDispatcher();
            d->addEventListenerWithSceneGraphPriority(touches, layer);
            d->addEventListenerWithSceneGraphPriority(keys, layer);
            return scene;
        });
        app = tiny.get();
        ASSERT_TRUE(runner->launch(std::move(tiny)));
    }
    void TearDown() override {
        runner.reset();
        screen.reset();
    }
    static std::string at(mt::Touch* t) {
        return std::to_string(std::lround(t->getLocation().x)) + "," +
               std::to_string(std::lround(t->getLocation().y));
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    static void key(Uint32 type, SDL_Keycode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        push(e);
    }
    static void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        push(e);
    }
    // The colour of one pixel of the last frame, as {r, g, b}.
    std::vector<int> pixel(int x, int y) {
        mt::PixelBuffer frame;
        EXPECT_TRUE(screen->renderer().readPixels(frame));
        const uint32_t p = frame.rgba[static_cast<size_t>(y) * frame.width + x];
        return {static_cast<int>(p & 0xff), static_cast<int>(p >> 8 & 0xff),
                static_cast<int>(p >> 16 & 0xff)};
    }

    mt::test::TempDir tmp_{"mt-window"};  // owns the folder
    const std::string dir_ = tmp_.str();
    host::Options options;
    std::unique_ptr<host::WindowScreen> screen;
    std::unique_ptr<host::Runner> runner;
    TinyApp* app = nullptr;
    std::vector<std::string> seen;
    std::vector<mt::KeyCode> released;
};

TEST_F(WindowScreenTest, TheMouseIsOneFingerAndTheKeysAndWindowEventsReachTheGame) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    mouse(SDL_MOUSEMOTION, 10, 10);  // no button held: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 120, 80);
    mouse(SDL_MOUSEMOTION, 240, 160);
    mouse(SDL_MOUSEBUTTONUP, 360, 240);
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a}) {
        key(SDL_KEYDOWN, k);
        key(SDL_KEYUP, k);
    }
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_RESTORED);
    screen->pollInput(*runner);
    // 480 x 320 pixels over the 960 x 640 design area: twice the pixel, y up.
    EXPECT_EQ(seen, (std::vector<std::string>{"began 240,480", "moved 480,320", "ended 720,160"}));
    EXPECT_EQ(released, (std::vector<mt::KeyCode>{mt::KeyCode::KEY_BACK, mt::KeyCode::KEY_BACKSPACE,
                                                  mt::KeyCode::KEY_OTHER}));
    EXPECT_EQ(app->backgrounds, 1);
    EXPECT_EQ(app->foregrounds, 1);
    EXPECT_FALSE(runner->isStopped());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    screen->pollInput(*runner);
    EXPECT_TRUE(runner->isStopped()) << "closing the window ends the run";
}

// A resized window used to stretch the picture while touches kept the old mapping.
TEST_F(WindowScreenTest, AfterTheWindowChangesSizeTouchesAndScriptedPointsLandWhereTheGameIsDrawn) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetWindowSize(screen->frontEnd().window(), 960, 400);
    mouse(SDL_MOUSEBUTTONDOWN, 720, 100);
    mouse(SDL_MOUSEBUTTONUP, 720, 100);
    screen->pollInput(*runner);
    runner->touchAt(host::Runner::TouchPhase::Began, {240, 160});  // a script's point
    runner->touchAt(host::Runner::TouchPhase::Ended, {240, 160});
    EXPECT_EQ(seen,
              (std::vector<std::string>{"began 720,480", "ended 720,480", "began 240,160", "ended 240,160"}));
    screen->renderer().render(mt::DrawList());
    EXPECT_EQ(screen->renderer().pixelWidth(), 960);
    EXPECT_EQ(screen->renderer().pixelHeight(), 400);
}

TEST_F(WindowScreenTest, TheBannerAndTheInterstitialAreDrawnOverTheGameButNotIntoCaptures) {
    const mt::DrawList black;
    const std::vector<int> strip = {46, 46, 52}, inner = {230, 186, 60}, card = {70, 130, 200},
                           none = {0, 0, 0};
    screen->renderer().render(black);
    EXPECT_EQ(pixel(240, 20), none);

    SendMessageWithParams("showAd");
    screen->renderer().render(black);
    EXPECT_EQ(pixel(1, 1), strip);
    EXPECT_EQ(pixel(240, 20), inner) << "40 pixels high along the top edge";
    EXPECT_EQ(pixel(240, 45), none);

    // A shot is the game's picture alone.
    mt::PixelBuffer shot;
    ASSERT_TRUE(screen->grab(black, shot));
    EXPECT_EQ(shot.rgba[20 * 480 + 240] & 0xffffffu, 0u);

    // So is the frame a screen capture takes.
    bool captured = false;
    mt::capture::captureScreen(
        nullptr, [&](bool, const std::string&) { captured = true; }, dir_ + "/capture.png");
    screen->renderer().render(black);
    EXPECT_EQ(pixel(240, 20), none);
    mt::capture::frameDrawn(screen->renderer());
    ASSERT_TRUE(mt::test::pumpMainThreadUntil([&] { return captured; }));

    SendMessageWithParams("loadAdMobInterstitial");
    screen->renderer().render(black);
    EXPECT_EQ(pixel(240, 160), card) << "the interstitial covers everything";
    EXPECT_EQ(pixel(240, 20), std::vector<int>({24, 40, 72}));
}

}  // namespace
