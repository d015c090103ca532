#include "engine/platform/sdl/front_end.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/director/application.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/net/http_client.h"
#include "engine/platform/platform.h"
#include "engine/render/sdl/window_renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace mt {
namespace {

// A frame that fell this far behind the clock starts keeping time afresh (no burst of frames).
constexpr std::chrono::milliseconds kMaxLag(250);

// The SDL event that wakes a main thread waiting in the background for a task handed to it.
std::atomic<Uint32> g_wakeEvent{0};
std::atomic<bool> g_wakeWanted{false};

void wakeMainThread() {
    const Uint32 type = g_wakeEvent.load();
    if (!g_wakeWanted.load() || type == 0) return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);  // SDL's queue takes events from any thread
}

KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_AC_BACK:
        case SDLK_ESCAPE:
            return KeyCode::KEY_BACK;
        case SDLK_BACKSPACE:
            return KeyCode::KEY_BACKSPACE;
        default:
            return KeyCode::KEY_OTHER;
    }
}

void askForContextAttributes() {
    const GLContextAttrs a = GLView::getGLContextAttrs();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.multisamplingCount > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.multisamplingCount);
#ifdef __ANDROID__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
}

#ifdef __ANDROID__
// The engine's log goes to the system log; the game's few standard-error lines too.
void installPlatformLog() {
    setLogEcho(false);
    setLogSink([](const std::string& line) {
        __android_log_print(ANDROID_LOG_INFO, "Meadowtale", "%s", line.c_str());
    });
    setStderrSink([](const std::string& line) {
        __android_log_print(ANDROID_LOG_WARN, "Meadowtale", "%s", line.c_str());
    });
}
#else
// On a desktop the log stays on the standard error stream (a host adds its trace as the sink).
void installPlatformLog() {}
#endif

// The process's end as the program itself asks for it (the exit dialog's "yes"): the frames stop
// and runApplication returns the status.
class ProgramHost : public PlatformHost {
  public:
    void openURL(const std::string& url) override { log("open %s", url.c_str()); }
    void exitProcess(int status) override {
        if (!status_) status_ = status;
    }
    const int* status() const { return status_ ? &*status_ : nullptr; }

  private:
    std::optional<int> status_;
};

// What of the engine holds threads or files: let go in order before the window closes.
void shutDownEngine() {
    Director::getInstance()->reset();
    HttpClient::destroyInstance();
    Settings::destroyInstance();  // written first
    AudioEngine::destroyInstance();
    TextureCache::instance().removeAllTextures();
}

}  // namespace

// --- InputSink: the engine directly

void InputSink::touch(TouchPhase phase, int id, Vec2 pixels) {
    EventDispatcher* d = Director::getInstance()->getEventDispatcher();
    switch (phase) {
        case TouchPhase::Began:
            d->dispatchTouchBegan(id, pixels);
            break;
        case TouchPhase::Moved:
            d->dispatchTouchMoved(id, pixels);
            break;
        case TouchPhase::Ended:
            d->dispatchTouchEnded(id, pixels);
            break;
        case TouchPhase::Cancelled:
            d->dispatchTouchCancelled(id, pixels);
            break;
    }
}

void InputSink::key(KeyCode code, bool pressed) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(code, pressed);
}

void InputSink::background() {
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
    Platform::enterBackground();
}

void InputSink::foreground() {
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

void InputSink::lowMemory() {
    TextureCache::instance().removeUnusedTextures();
}

void InputSink::quit() {
    Settings::getInstance()->flush();
}

// --- The front end

std::string SdlFrontEnd::probeVideoDriver() {
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return "";
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return name;
}

std::unique_ptr<SdlFrontEnd> SdlFrontEnd::open(const WindowConfig& config, std::string& error) {
#ifdef __ANDROID__
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
#endif
    // Touches arrive as finger events and the mouse as mouse events, neither made from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlFrontEnd> fe(new SdlFrontEnd());
    // Before the window: the attributes its GL context is made with.
    askForContextAttributes();
    int w = config.width, h = config.height;
    Uint32 flags = config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0) {
            w = std::max(mode.w, mode.h);  // landscape
            h = std::min(mode.w, mode.h);
        }
    }
    fe->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   flags | SDL_WINDOW_OPENGL);
    // A video driver without GL (SDL's dummy driver) still gives a window for SDL's software renderer.
    if (!fe->window_)
        fe->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       w, h, flags);
    if (fe->window_) fe->renderer_ = createWindowRenderer(fe->window_);
    if (!fe->renderer_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    if (g_wakeEvent.load() == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) g_wakeEvent.store(type);
    }
    main_thread::setWakeHook(&wakeMainThread);
    return fe;
}

SdlFrontEnd::~SdlFrontEnd() {
    main_thread::setWakeHook(nullptr);
    g_wakeWanted.store(false);
    Director* d = Director::getInstance();
    if (renderer_ && d->getRenderer() == renderer_.get()) d->setRenderer(nullptr);
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int SdlFrontEnd::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return std::max(w, 1);
}

int SdlFrontEnd::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return std::max(h, 1);
}

void SdlFrontEnd::fitViewToWindow() {
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setFrameSize(static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight()));
}

Vec2 SdlFrontEnd::mousePixels(int x, int y) const {
    // Mouse positions are in the window's points, which a high-density display makes fewer
    // than its pixels.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const float sx = w > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(w) : 1.f;
    const float sy = h > 0 ? static_cast<float>(pixelHeight()) / static_cast<float>(h) : 1.f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

int SdlFrontEnd::engineFingerId(long long sdlFinger, bool begins) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    if (!begins) return -1;
    // SDL's finger ids are large and never reused; the game's touch ids stay small: the lowest free.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
        ++id;
    fingers_[sdlFinger] = id;
    return id;
}

void SdlFrontEnd::enterBackground(InputSink& sink) {
    if (background_) return;
    background_ = true;
    g_wakeWanted.store(true);
    sink.background();
}

void SdlFrontEnd::enterForeground(InputSink& sink) {
    if (!background_) return;
    background_ = false;
    g_wakeWanted.store(false);
    paced_ = false;  // no burst of frames for the time spent away
    sink.foreground();
}

void SdlFrontEnd::handleEvent(const SDL_Event& e, InputSink& sink) {
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // made from the mouse
            const Vec2 at(e.tfinger.x * static_cast<float>(pixelWidth()),
                          e.tfinger.y * static_cast<float>(pixelHeight()));
            const int id =
                engineFingerId(static_cast<long long>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
            if (id < 0) return;
            if (e.type == SDL_FINGERDOWN) {
                sink.touch(TouchPhase::Began, id, at);
            } else if (e.type == SDL_FINGERMOTION) {
                sink.touch(TouchPhase::Moved, id, at);
            } else {
                fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
                sink.touch(TouchPhase::Ended, id, at);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            mouseDown_ = true;
            sink.touch(TouchPhase::Began, 0, mousePixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
            sink.touch(TouchPhase::Moved, 0, mousePixels(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                return;
            mouseDown_ = false;
            sink.touch(TouchPhase::Ended, 0, mousePixels(e.button.x, e.button.y));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) sink.key(keyCodeOf(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    fitViewToWindow();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    enterBackground(sink);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    enterForeground(sink);
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground(sink);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground(sink);
            break;
        case SDL_APP_LOWMEMORY:
            sink.lowMemory();
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            if (quit_) return;
            quit_ = true;
            sink.quit();
            break;
        default:
            break;
    }
}

void SdlFrontEnd::drainEvents(InputSink& sink) {
    // Every event queued, not only those of one poll cycle: SDL_PollEvent stops at the end of
    // a cycle, which would leave events pushed meanwhile for a later frame.
    SDL_PumpEvents();
    SDL_Event e;
    while (!quit_ && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        if (e.type != g_wakeEvent.load()) handleEvent(e, sink);
}

void SdlFrontEnd::pumpEvents(InputSink& sink) {
    drainEvents(sink);
    // In the background: asleep until an event comes. A task for the main thread (a download's
    // completion, an answer from the Java side) ends the wait so that one frame runs it; the
    // wake hook posts an event for every task handed over from now on, and one already waiting
    // is seen before the wait begins.
    SDL_Event e;
    while (background_ && !quit_) {
        if (main_thread::pendingCount() > 0) return;
        if (!SDL_WaitEvent(&e)) return;
        if (e.type == g_wakeEvent.load()) return;
        handleEvent(e, sink);
        drainEvents(sink);
    }
}

void SdlFrontEnd::waitForNextFrame(double interval) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const auto period = duration_cast<steady_clock::duration>(duration<double>(interval));
    if (!paced_ || now > frameStart_ + period + kMaxLag) {
        paced_ = true;
        frameStart_ = now;
        return;
    }
    const auto due = frameStart_ + period;
    if (now < due) std::this_thread::sleep_until(due);
    frameStart_ = due;
}

bool SdlFrontEnd::step(InputSink& sink, FrameHooks* hooks) {
    Director* d = Director::getInstance();
    const double interval = d->getAnimationInterval();
    waitForNextFrame(interval);
    pumpEvents(sink);
    if (quit_) return false;
    if (!hooks || hooks->beforeFrame()) {
        d->mainLoop(static_cast<float>(interval));
        if (hooks) hooks->afterFrame();
    }
    return !quit_ && !d->isEnded();
}

// --- The whole program

int runApplication(Application& app, const ApplicationConfig& config) {
    installPlatformLog();
    FileUtils* files = FileUtils::getInstance();
    if (!config.assetRoot.empty()) files->setAssetRoot(config.assetRoot);
    std::string writable = config.writablePath;
#ifdef __ANDROID__
    if (writable.empty())
        if (const char* internal = SDL_AndroidGetInternalStoragePath()) writable = internal;
#endif
    if (!writable.empty()) files->setWritablePath(writable);

    app.initGLContextAttrs();
    WindowConfig window = config.window;
#ifdef __ANDROID__
    window.fullScreen = true;
#endif
    std::string error;
    std::unique_ptr<SdlFrontEnd> fe = SdlFrontEnd::open(window, error);
    if (!fe) {
        log("%s", error.c_str());
        return 1;
    }
    log("drawing through %s%s", fe->renderer().apiName().c_str(),
        fe->renderer().usesGpu() ? "" : " (software)");
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) director->setOpenGLView(GLView::create("thisGame"));
    fe->fitViewToWindow();
    director->setRenderer(&fe->renderer());
    director->setDrawEveryFrame(true);
    ProgramHost host;
    Platform::setHost(&host);

    int status = 0;
    if (!app.applicationDidFinishLaunching()) {
        status = 1;
    } else {
        InputSink engine;
        while (!host.status() && fe->step(engine)) {
        }
        if (host.status()) status = *host.status();
    }
    shutDownEngine();
    Platform::setHost(nullptr);
    fe.reset();
    return status;
}

}  // namespace mt
