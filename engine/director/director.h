// The one object that runs the game's frames: it holds the running scene, the scheduler, the
// event dispatcher and the view, and does one frame per `mainLoop(dt)` call from the host:
//   1. the calling thread is claimed as the engine's (main_thread::claimEngineThread), and the
//      tasks handed over from worker threads and from Java are run (main_thread::runPending);
//   2. while animating: game time += dt, actions, node updates, transition progress;
//   3. drawing, when a renderer is set and a frame is wanted (every frame, requested, or a
//      screen capture waiting for one);
//   4. frame-end hooks, then the frame's autorelease pool is drained.
//
// Scene changes: `runWithScene` starts the first scene (it enters and gets its entry-finished
// hook at once); `replaceScene` swaps at once, or through a transition. The replaced scene is
// released at the end of the frame, so code running inside it when it is replaced stays safe.
// A replacement asked for while a transition runs first finishes that transition. Through a
// transition, the outgoing scene is paused (Node::pause) as the change begins: none of its
// actions, call steps or updates run again, and the fade draws it frozen.
//
// Ownership: retains the running scene (a transition while one runs), the view and its
// dispatcher and scheduler; not the renderer. Main thread only.
#pragma once

#include <functional>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/director/scheduler.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/draw_list.h"

namespace mt {

class GLView;
class Renderer;
class Scene;
class TransitionFade;

class Director {
  public:
    static Director* getInstance();

    // --- Scenes
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // During a transition: the transition.
    Scene* getRunningScene() const { return running_.get(); }
    bool isTransitionRunning() const { return transition_ != nullptr; }
    // Called with (scene, false) when a scene is handed over (the target of a transition, not
    // the transition) and (scene, true) once its entry-finished hook has run.
    void setSceneObserver(std::function<void(Scene*, bool entered)> observer) {
        observer_ = std::move(observer);
    }

    // --- Frames
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // Background: actions, updates and drawing stop; handed-over tasks still run.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Marks the director ended; the host stops its loop.
    // Ends the director: the host stops the loop, and no further touch or key is dispatched
    // (also not to the listeners still waiting in the dispatch that ended it).
    void end() {
        ended_ = true;
        dispatcher_.setEnabled(false);
    }
    bool isEnded() const { return ended_; }
    // One frame of dt seconds (see the top of this file).
    void mainLoop(float dt);
    // Game seconds since start: the sum of dt over animating frames.
    double getTotalTime() const { return totalTime_; }
    unsigned getFrameCount() const { return frameCount_; }

    // --- Drawing
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }
    // Draw every frame (window) or only when asked (headless).
    void setDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    void requestDraw() { drawRequested_ = true; }
    // The running scene's pictures in drawing order, sorted by global z-order. During a fade:
    // the outgoing scene in its first half, the incoming one in its second, under the black quad.
    void buildDrawList(DrawList& out);

    // --- View and space
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return view_.get(); }
    Size getVisibleSize() const;
    Size getWinSize() const;
    Size getWinSizeInPixels() const { return getWinSize(); }
    // Window pixels -> design coordinates (a 960 x 640 window when no view is set).
    Vec2 convertToGL(Vec2 viewPoint) const;

    EventDispatcher* getEventDispatcher() { return &dispatcher_; }
    Scheduler* getScheduler() { return &scheduler_; }

    // Back to the state at start: scenes exit and are released, listeners, updates and actions
    // dropped, time and frame count 0, animating, not ended, no renderer, observer or view.
    // Used by tests and the host between runs.
    void reset();

  private:
    Director() = default;
    void setRunning(Scene* scene);
    void finishTransition();
    void notify(Scene* scene, bool entered);

    RefPtr<Scene> running_;
    TransitionFade* transition_ = nullptr;  // == running_ while a fade runs
    RefPtr<GLView> view_;
    EventDispatcher dispatcher_;
    Scheduler scheduler_;
    Renderer* renderer_ = nullptr;
    DrawList drawList_;
    std::function<void(Scene*, bool)> observer_;
    double interval_ = 1.0 / 30.0;
    double totalTime_ = 0.0;
    unsigned frameCount_ = 0;
    bool animating_ = true;
    bool ended_ = false;
    bool drawEveryFrame_ = false;
    bool drawRequested_ = false;
};

}  // namespace mt
