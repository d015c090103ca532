/*
 * Runs the game's frames and takes scenes through their enter and exit hooks. A scene taking over
 * becomes the running one through setRunning, and the observer is told before its entry hooks and
 * again after them. A fade splits that change in two: replaceScene starts it with input off, then
 * mainLoop advances it by game time until finishTransition puts the target in its place.
 */
#include "engine/director/director.h"

#include "engine/action/action_manager.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/director/gl_view.h"
#include "engine/director/transition_fade.h"
#include "engine/render/capture.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"

namespace mt {

Director* Director::getInstance() {
    // Never destroyed: nodes freed during static destruction may still ask for it.
    static Director* director = new Director();
    return director;
}

void Director::notify(Scene* scene, bool entered) {
    if (observer_) observer_(scene, entered);
}

void Director::setRunning(Scene* scene) {
    // The old scene is freed at the end of the frame: its own code may be what replaced it.
    if (Scene* old = running_.get()) {
        // This extra reference is the one the pool drops later, so the assignment below cannot be
        // the release that destroys the old scene.
        old->retain();
        old->autorelease();
    }
    running_ = scene;
}

void Director::runWithScene(Scene* scene) {
    // The first scene is shown without a transition, even when handed one.
    if (auto* fade = dynamic_cast<TransitionFade*>(scene)) scene = fade->getInScene();
    if (!scene) return;
    if (running_) {
        log("Director::runWithScene: a scene runs already; replacing it");
        // A fade was unwrapped above, so this is an immediate swap.
        replaceScene(scene);
        return;
    }
    setRunning(scene);
    notify(scene, false);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    notify(scene, true);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    if (scene == running_.get()) {
        log("Director::replaceScene: that scene runs already");
        return;
    }
    // Must come before running_ is read: it makes the fade's target the running scene, and that is
    // the scene to leave.
    if (transition_) finishTransition();
    RefPtr<Scene> outgoing = running_;
    if (auto* fade = dynamic_cast<TransitionFade*>(scene)) {
        notify(fade->getInScene(), false);
        transition_ = fade;
        dispatcher_.setEnabled(false);
        // Once left, nothing of the old scene runs again: no action step, no call step, no
        // update. The fade still draws it, frozen as it stands.
        outgoing->pause();
        // The fade needs the outgoing scene before its onEnter, which passes that scene the
        // exit-started hook. A 0.5 s fade started at 10.0 ends once game time reaches 10.5.
        fade->start(outgoing.get(), totalTime_);
        setRunning(fade);
        fade->onEnter();
        return;
    }
    notify(scene, false);
    outgoing->onExitTransitionDidStart();
    outgoing->onExit();
    outgoing->cleanup();
    setRunning(scene);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    notify(scene, true);
}

void Director::finishTransition() {
    RefPtr<TransitionFade> fade(transition_);
    // Cleared before any hook runs, so a scene change asked for by a hook does not finish this
    // fade a second time.
    transition_ = nullptr;
    RefPtr<Scene> incoming(fade->getInScene());
    fade->onExit();
    setRunning(incoming.get());
    // An end() called during the fade keeps input off.
    dispatcher_.setEnabled(!ended_);
    fade->finish();
    notify(incoming.get(), true);
}

void Director::mainLoop(float dt) {
    main_thread::claimEngineThread();
    main_thread::runPending();
    if (animating_) {
        totalTime_ += dt;
        ActionManager::instance().update(dt);
        scheduler_.update(dt);
        if (transition_) {
            transition_->advance(totalTime_);
            if (transition_->isFinished()) finishTransition();
        }
        if (renderer_ && (drawEveryFrame_ || drawRequested_ || capture::wantsFrame())) {
            // Cleared before drawing, so a request made while drawing counts for the next frame.
            drawRequested_ = false;
            buildDrawList(drawList_);
            renderer_->render(drawList_);
            capture::frameDrawn(*renderer_);
        }
    }
    main_thread::runFrameEndHooks();
    // Comes after the hooks, so what they autorelease goes in the same frame.
    AutoreleasePool::current().clear();
    ++frameCount_;
}

void Director::buildDrawList(DrawList& out) {
    out.clear();
    Node::drawTree(running_.get(), out);
}

void Director::setOpenGLView(GLView* view) {
    view_ = view;
}

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : kDesignSize;
}
Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : kDesignSize;
}

Vec2 Director::convertToGL(Vec2 viewPoint) const {
    if (view_) return view_->convertToDesign(viewPoint);
    // Flips y: with a height of 640, a pixel at y 100 becomes 540.
    return {viewPoint.x, kDesignSize.height - viewPoint.y};
}

void Director::reset() {
    if (transition_) finishTransition();
    if (RefPtr<Scene> scene = running_) {
        // Emptied before the hooks run, so they find no running scene; the local reference keeps
        // it alive.
        running_.reset();
        scene->onExit();
        scene->cleanup();
    }
    dispatcher_.removeAllEventListeners();
    dispatcher_.setEnabled(true);
    scheduler_.unscheduleAll();
    ActionManager::instance().removeAllActions();
    AutoreleasePool::current().clear();
    observer_ = nullptr;
    renderer_ = nullptr;
    view_.reset();
    interval_ = 1.0 / 30.0;
    totalTime_ = 0.0;
    frameCount_ = 0;
    animating_ = true;
    ended_ = false;
    drawEveryFrame_ = false;
    drawRequested_ = false;
}

}  // namespace mt
