// The SDL front end on SDL's dummy video driver (SDL's software renderer, so the window backend's
// fallback draws): events are pushed into SDL's queue and go through the front end's input path
// as a phone's or a desktop's would; the whole program (runApplication) runs a tiny application
// to its end. The frame interval is 0 wherever frames are stepped, so no test waits for a clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/director/application.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/front_end.h"
#include "engine/render/png_writer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

// Counts its hooks and keeps the frame loop's state the way the game's application does.
class CountingApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        d->setAnimationInterval(0);
        if (onLaunch) onLaunch();
        return true;
    }
    void applicationDidEnterBackground() override {
        ++backgrounds;
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        ++foregrounds;
        Director::getInstance()->startAnimation();
    }
    std::function<void()> onLaunch;
    int backgrounds = 0, foregrounds = 0;
};

// Input as the front end hands it on, as text.
struct RecordingSink : InputSink {
    void touch(TouchPhase phase, int id, Vec2 px) override {
        static const char* names[] = {"began", "moved", "ended", "cancelled"};
        seen.push_back(std::string(names[static_cast<int>(phase)]) + " " + std::to_string(id) + " " +
                       std::to_string(std::lround(px.x)) + "," + std::to_string(std::lround(px.y)));
    }
    void key(KeyCode code, bool pressed) override {
        if (!pressed) keys.push_back(code);
    }
    std::vector<std::string> seen;
    std::vector<KeyCode> keys;
};

// Counts the frames drawn (the director draws through it in place of the front end's renderer).
struct CountingRenderer : Renderer {
    void render(const DrawList&) override { ++frames; }
    bool readPixels(PixelBuffer&) override { return false; }
    int pixelWidth() const override { return 480; }
    int pixelHeight() const override { return 320; }
    int frames = 0;
};

void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    push(e);
}

void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
}

void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    push(e);
}

void key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat;
    push(e);
}

class SdlFrontEndTest : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    void open() {
        fe.reset();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        FileUtils::getInstance()->setWritablePath(dir.str());
        GLContextAttrs attrs;
        attrs.depthBits = 24;
        attrs.stencilBits = 8;
        GLView::setGLContextAttrs(attrs);
        WindowConfig config;
        config.width = 480;
        config.height = 320;
        std::string error;
        fe = SdlFrontEnd::open(config, error);
        ASSERT_TRUE(fe) << error;
        Director* d = Director::getInstance();
        d->reset();
        d->setAnimationInterval(0);
        d->setOpenGLView(GLView::create("thisGame"));
        d->getOpenGLView()->setDesignResolutionSize(960, 640, ResolutionPolicy::EXACT_FIT);
        fe->fitViewToWindow();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        fe.reset();
        Settings::destroyInstance();
        TextureCache::instance().removeAllTextures();
        FileUtils::destroyInstance();
    }

    test::TempDir dir{"mt-front-end"};
    std::unique_ptr<SdlFrontEnd> fe;
};

TEST_F(SdlFrontEndTest, FingersKeepTheirIdsTheMouseIsOneMoreAndMadeUpEventsAreSkipped) {
    RecordingSink sink;
    finger(SDL_FINGERDOWN, 901, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);  // a second finger at once
    finger(SDL_FINGERMOTION, 901, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 901, 0.75f, 0.5f);
    finger(SDL_FINGERDOWN, 555, 0.1f, 0.1f);  // takes the lowest free id again
    finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 555, 0.1f, 0.1f);
    finger(SDL_FINGERMOTION, 12345, 0.5f, 0.5f);               // a finger never down: nothing
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);  // made from the mouse: skipped
    mouse(SDL_MOUSEMOTION, 5, 5);                              // no button: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 120, 80);
    mouse(SDL_MOUSEMOTION, 240, 160);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);  // made from a touch: skipped
    mouse(SDL_MOUSEBUTTONUP, 360, 240);
    fe->pumpEvents(sink);
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"began 1 120,160", "began 2 240,80", "moved 1 240,160",
                                                   "ended 1 360,160", "began 1 48,32", "ended 2 240,160",
                                                   "ended 1 48,32", "began 0 120,80", "moved 0 240,160",
                                                   "ended 0 360,240"}));
}

TEST_F(SdlFrontEndTest, BackEscapeAndBackspaceAreTheGamesKeysAndRepeatsAreNot) {
    RecordingSink sink;
    for (SDL_Keycode k : {SDLK_AC_BACK, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a}) {
        key(SDL_KEYDOWN, k);
        key(SDL_KEYDOWN, k, 1);
        key(SDL_KEYUP, k);
    }
    fe->pumpEvents(sink);
    EXPECT_EQ(sink.keys, (std::vector<KeyCode>{KeyCode::KEY_BACK, KeyCode::KEY_BACK, KeyCode::KEY_BACKSPACE,
                                               KeyCode::KEY_OTHER}));
}

// A resized window used to stretch the picture while touches kept the old mapping.
TEST_F(SdlFrontEndTest, TouchesLandOnTheDesignAreaWhereItIsDrawnAfterTheWindowChangesSize) {
    std::vector<Vec2> at;
    Layer* layer = Layer::create();
    Scene* scene = Scene::create();
    scene->addChild(layer);
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [&](Touch* t, Event*) {
        at.push_back(t->getLocation());
        return true;
    };
    Director* d = Director::getInstance();
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, layer);
    d->runWithScene(scene);

    InputSink engine;
    SDL_SetWindowSize(fe->window(), 960, 400);
    mouse(SDL_MOUSEBUTTONDOWN, 720, 100);  // three quarters across, a quarter down
    mouse(SDL_MOUSEBUTTONUP, 720, 100);
    finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    fe->pumpEvents(engine);
    EXPECT_EQ(d->getOpenGLView()->getFrameSize().width, 960.f);
    EXPECT_EQ(d->getOpenGLView()->getFrameSize().height, 400.f);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_FLOAT_EQ(at[0].x, 720.f);
    EXPECT_FLOAT_EQ(at[0].y, 480.f);
    EXPECT_FLOAT_EQ(at[1].x, 480.f);
    EXPECT_FLOAT_EQ(at[1].y, 320.f);
    // The picture follows the same size.
    d->setRenderer(&fe->renderer());
    d->setDrawEveryFrame(true);
    d->mainLoop(0);
    EXPECT_EQ(fe->renderer().pixelWidth(), 960);
    EXPECT_EQ(fe->renderer().pixelHeight(), 400);
}

TEST_F(SdlFrontEndTest, InTheBackgroundNoFrameIsDrawnAndTheWaitEndsForTheForegroundOrATask) {
    CountingApp app;
    CountingRenderer counting;
    Director* d = Director::getInstance();
    d->runWithScene(Scene::create());
    d->setRenderer(&counting);
    d->setDrawEveryFrame(true);
    InputSink engine;
    Settings::getInstance()->setBoolForKey("k", true);

    pushType(SDL_APP_WILLENTERBACKGROUND);
    pushType(SDL_APP_WILLENTERBACKGROUND);  // once is enough
    // A worker hands the main thread a task while the front end waits for events.
    bool ran = false;
    std::thread worker([&] { main_thread::post([&] { ran = true; }); });
    EXPECT_TRUE(fe->step(engine));
    worker.join();
    EXPECT_TRUE(fe->inBackground());
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_TRUE(ran) << "the task ran in the frame the wait ended for";
    EXPECT_EQ(counting.frames, 0) << "nothing is drawn in the background";
    EXPECT_TRUE(fs::exists(Settings::getInstance()->getFilePath()) && !Settings::getInstance()->isDirty())
        << "the settings were written on the way to the background";

    // Minimised and restored on a desktop: the same once each way.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    pushType(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_TRUE(fe->step(engine));
    EXPECT_FALSE(fe->inBackground());
    EXPECT_EQ(app.foregrounds, 1);
    EXPECT_EQ(counting.frames, 1);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    EXPECT_TRUE(fe->step(engine));
    EXPECT_EQ(app.backgrounds, 2);
    EXPECT_EQ(app.foregrounds, 2);
    EXPECT_EQ(counting.frames, 2);
    d->setRenderer(nullptr);
}

TEST_F(SdlFrontEndTest, LowMemoryLetsGoOfThePicturesNoNodeUses) {
    PixelBuffer pixels;
    pixels.width = pixels.height = 4;
    pixels.rgba.assign(16, 0xff00ff00u);
    ASSERT_TRUE(writePng((dir / "a.png").string(), pixels, true));
    ASSERT_TRUE(writePng((dir / "b.png").string(), pixels, true));
    FileUtils::getInstance()->setAssetRoot(dir.str());
    TextureCache& cache = TextureCache::instance();
    cache.removeAllTextures();
    Sprite* used = Sprite::create("a.png");
    used->retain();
    cache.addImage("b.png");
    Director::getInstance()->mainLoop(0);  // between frames: the frame's own references are gone
    ASSERT_EQ(cache.size(), 2u);
    InputSink engine;
    pushType(SDL_APP_LOWMEMORY);
    fe->pumpEvents(engine);
    EXPECT_NE(cache.getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache.getTextureForKey("b.png"), nullptr);
    used->release();
}

TEST_F(SdlFrontEndTest, QuitAndTerminatingEndTheFramesWithTheSettingsWritten) {
    for (Uint32 type : {static_cast<Uint32>(SDL_QUIT), static_cast<Uint32>(SDL_APP_TERMINATING)}) {
        open();
        InputSink engine;
        Settings::getInstance()->setBoolForKey("k", true);
        pushType(type);
        EXPECT_FALSE(fe->step(engine)) << type;
        EXPECT_TRUE(fe->quitRequested());
        EXPECT_FALSE(Settings::getInstance()->isDirty()) << type;
    }
}

// The whole program as SDL_main runs it: the application's hooks, frames until the game ends the
// process, the status handed back, the engine let go.
TEST(SdlProgram, RunsTheApplicationUntilItEndsTheProcess) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    test::TempDir dir("mt-program");
    CountingApp app;
    int framesSeen = 0;
    // One task a frame (a task posted while the tasks run waits for the next frame).
    std::function<void()> tick = [&] {
        if (++framesSeen == 5)
            Platform::exitProcess(7);
        else
            main_thread::post(tick);
    };
    app.onLaunch = [&] {
        Director::getInstance()->runWithScene(Scene::create());
        Settings::getInstance()->setBoolForKey("launched", true);
        main_thread::post(tick);
    };
    ApplicationConfig config;
    config.writablePath = dir.str();
    config.window.width = 320;
    config.window.height = 200;
    config.window.hidden = true;
    EXPECT_EQ(runApplication(app, config), 7);
    EXPECT_EQ(framesSeen, 5);
    EXPECT_EQ(Director::getInstance()->getRenderer(), nullptr);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_TRUE(fs::exists(dir / Settings::kFileName)) << "written on the way out";
    FileUtils::destroyInstance();
}

}  // namespace
}  // namespace mt
