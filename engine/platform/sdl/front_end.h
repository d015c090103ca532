// The game's front end on SDL, the same on a phone and on a desktop: it asks SDL for the
// application's drawing-context attributes, opens the window, makes the renderer that draws into
// it (the GPU through SDL's renderer, or the software backend where SDL has no accelerated
// renderer with custom blend modes and target textures), turns SDL's events into engine input
// and lifecycle calls, and steps the director's frames at the frame interval, sleeping between
// them. `runApplication` (and `SDL_main`, the entry SDL's Android activity calls on its native
// thread) runs the whole program through it; the desktop host drives it frame by frame and adds
// its own work around each frame.
//
// Input path: `handleEvent` turns one SDL event into calls on an InputSink:
// - fingers with their ids (normalised window coordinates -> window pixels; engine ids from 1,
//   the lowest free one for each new finger) and the mouse as one more finger (id 0) on a
//   desktop; SDL's mouse events made from touches and touches made from the mouse are skipped;
// - AC Back and Escape: the back key; Backspace; any other key: a key the game ignores;
// - SDL_APP_WILLENTERBACKGROUND / SDL_APP_DIDENTERFOREGROUND, and minimise / restore: background
//   and foreground, once each way; SDL_APP_LOWMEMORY: low memory; SDL_QUIT and
//   SDL_APP_TERMINATING: quit;
// - a change of the window's size sets the director's view to the new size in pixels, so that
//   touches map onto the design area where it is now drawn.
// While the app is in the background by the system's word, `pumpEvents` waits in SDL_WaitEvent:
// no frame is drawn and no CPU spent; a task a worker hands to the main thread wakes it for one
// frame (the director does not animate in the background, so that frame only runs the task).
//
// Ownership: owns the window and the renderer (the director only borrows it: the front end takes
// it back from the director when it closes). One front end at a time; main thread only.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/input/key_code.h"
#include "engine/render/renderer.h"

struct SDL_Window;
union SDL_Event;

namespace mt {

class Application;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Where the front end's input goes. The defaults drive the engine directly; a host overrides
// what it handles itself.
class InputSink {
  public:
    virtual ~InputSink() = default;
    // `pixels`: window pixels, origin top left; through the director's dispatcher by default.
    virtual void touch(TouchPhase phase, int id, Vec2 pixels);
    virtual void key(KeyCode code, bool pressed);
    // The application's background hook, then the settings are written.
    virtual void background();
    // The application's foreground hook.
    virtual void foreground();
    // The texture cache lets go of every picture no node uses.
    virtual void lowMemory();
    // The app is asked to end: the settings are written (the front end stops its frames).
    virtual void quit();
};

// Work a host adds around each frame the front end steps.
class FrameHooks {
  public:
    virtual ~FrameHooks() = default;
    // After the input, before the director's frame; false: no frame this time.
    virtual bool beforeFrame() { return true; }
    virtual void afterFrame() {}
};

struct WindowConfig {
    int width = 960;  // window size in pixels on a desktop
    int height = 640;
    bool fullScreen = false;  // the phone: the whole display, landscape
    bool hidden = false;      // a window nobody sees (pictures drawn on the GPU for a headless run)
    bool resizable = true;
    std::string title = "Meadowtale";
};

class SdlFrontEnd {
  public:
    // Asks for the drawing-context attributes the application set (GLView::getGLContextAttrs:
    // run its initGLContextAttrs first), then opens the window and its renderer. Null with
    // `error` set when there is no display or no renderer.
    static std::unique_ptr<SdlFrontEnd> open(const WindowConfig& config, std::string& error);
    // The video driver SDL picks on this machine ("" when none starts), asked before a window is
    // opened; SDL's video is left as it was found. "offscreen" and "dummy" draw into memory only:
    // a window there would be seen by nobody.
    static std::string probeVideoDriver();
    ~SdlFrontEnd();
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    Renderer& renderer() { return *renderer_; }
    SDL_Window* window() const { return window_; }
    // The window's drawable size in pixels.
    int pixelWidth() const;
    int pixelHeight() const;

    // The input path: one SDL event as engine input on `sink` (see the top of this file).
    void handleEvent(const SDL_Event& event, InputSink& sink);
    // Everything SDL has queued, through handleEvent; in the background, waits for events.
    void pumpEvents(InputSink& sink);
    // Sleeps until `interval` seconds after the last frame began (a frame that fell far behind
    // starts keeping time afresh), then marks the new frame's start.
    void waitForNextFrame(double interval);
    // One frame as the front end runs them: the wait, the input, then (unless the hooks say no)
    // Director::mainLoop(interval) between the hooks. False once the app is to end (quit asked
    // for, the director ended).
    bool step(InputSink& sink, FrameHooks* hooks = nullptr);

    // Sets the director's view to the window's size in pixels (done on every change of size).
    void fitViewToWindow();

    bool inBackground() const { return background_; }
    bool quitRequested() const { return quit_; }

  private:
    SdlFrontEnd() = default;
    void drainEvents(InputSink& sink);
    void enterBackground(InputSink& sink);
    void enterForeground(InputSink& sink);
    Vec2 mousePixels(int x, int y) const;
    int engineFingerId(long long sdlFinger, bool begins);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    bool background_ = false;
    bool quit_ = false;
    bool mouseDown_ = false;
    std::unordered_map<long long, int> fingers_;  // SDL finger id -> engine touch id
    bool paced_ = false;
    std::chrono::steady_clock::time_point frameStart_;
};

// What `runApplication` sets up before the window opens.
struct ApplicationConfig {
    std::string assetRoot;     // empty: FileUtils' root as it stands (on Android, the app's assets)
    std::string writablePath;  // empty: on Android the app's internal storage, else FileUtils' default
    WindowConfig window;
};

// The whole program through the front end: the log sink, the files, the context attributes, the
// window, the view ("thisGame", the window's size) and renderer, the launch, frames until the app
// ends (quit, or the game ends the process), then the engine's shutdown. Returns the exit status:
// the game's own when it ended the process, 1 when no window could be opened or the launch
// failed, else 0.
int runApplication(Application& app, const ApplicationConfig& config);

}  // namespace mt
