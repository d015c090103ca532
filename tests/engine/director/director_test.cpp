/*
 * Drives the shared Director in fixed steps and checks scene changes, fades, input during a fade,
 * background mode, view coordinates, pausing and per-frame updates. The hooks of Stage and the
 * director's scene observer write into one global list, so a single comparison shows the order of
 * events across scenes. CountingRenderer stands in for the screen and keeps the last draw list.
 * The director outlives a test, so the fixture installs its observer before each one and resets
 * the director after it.
 */
#include "engine/director/director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/sequence.h"
#include "engine/action/transform_actions.h"
#include "engine/core/main_thread.h"
#include "engine/director/gl_view.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace mt;

namespace {

// Thirty of these make a second, so a fade of 1 s ends with its 30th frame and one of 0.5 s with
// its 15th.
constexpr float kFrame = 1.f / 30.f;

std::vector<std::string> g_events;

// A scene that records its hooks and shows one 1 x 1 picture named after it.
class Stage : public Scene {
  public:
    // The texture gets the scene's name as its path, which lets a test tell from a quad which
    // scene was drawn. The stage comes back autoreleased, so it outlives the pool's next drain
    // only if something has retained it.
    static Stage* create(const std::string& name) {
        auto* s = new Stage();
        s->init();
        s->setName(name);
        Texture2D* t = Texture2D::createFromPixels(name, PixelBuffer{1, 1, {0xffffffffu}});
        s->addChild(Sprite::createWithTexture(t));
        s->autorelease();
        return s;
    }
    // Logs before calling the base, so anything the base call sets off is listed after this
    // scene's own line. The other two hooks do the same.
    void onEnter() override {
        g_events.push_back("enter " + name_);
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        g_events.push_back("finished " + name_);
        Scene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        g_events.push_back("exit " + name_);
        Scene::onExit();
    }
};

// Counts frames handed to it and remembers the last list.
class CountingRenderer : public Renderer {
  public:
    // Keeps its own copy of the list, so a test can look at the quads after the frame is over.
    void render(const DrawList& list) override {
        ++frames;
        last = list;
    }
    bool readPixels(PixelBuffer&) override { return false; }
    int pixelWidth() const override { return 960; }
    int pixelHeight() const override { return 640; }
    int frames = 0;
    DrawList last;
};

class DirectorTest : public ::testing::Test {
  protected:
    void SetUp() override { observe(); }
    // Separate from SetUp so that a test which resets the director midway can start again with an
    // empty list and an observer in place.
    void observe() {
        g_events.clear();
        // The flag is false when a scene is handed over, before its onEnter, and true once it has
        // finished entering.
        director->setSceneObserver([](Scene* s, bool entered) {
            g_events.push_back(std::string(entered ? "observed entered " : "observed handed ") +
                               s->getName());
        });
    }
    void TearDown() override { director->reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->mainLoop(kFrame);
    }

    Director* director = Director::getInstance();
};

// With no scene to fade from, runWithScene skips the fade: both rounds give the same four events
// before any frame has run, and the running scene is the stage itself, not the fade around it.
TEST_F(DirectorTest, FirstSceneEntersAndFinishesAtOnceEvenWhenHandedAFade) {
    for (bool fade : {false, true}) {
        SCOPED_TRACE(fade ? "through a fade" : "plain");
        director->reset();
        observe();
        Stage* first = Stage::create("first");
        // The cast gives the conditional a common type, since TransitionFade* and Stage* do not
        // convert to each other.
        director->runWithScene(fade ? TransitionFade::create(1.f, first) : static_cast<Scene*>(first));
        EXPECT_EQ(g_events, (std::vector<std::string>{"observed handed first", "enter first",
                                                      "finished first", "observed entered first"}));
        EXPECT_EQ(director->getRunningScene(), first);
        EXPECT_FALSE(director->isTransitionRunning());
    }
}

// Looks at a one-second fade after 7, 20, 29 and 30 frames. The new scene enters within
// replaceScene, while the old scene's exit and the new one's finish wait for the last frame.
TEST_F(DirectorTest, FadeEntersAtOnceFinishesAtTheEndAndFreesTheOldScene) {
    CountingRenderer renderer;
    director->setRenderer(&renderer);
    // Without this a frame is drawn only on request, and the last draw list would not follow the
    // fade.
    director->setDrawEveryFrame(true);
    Stage* old = Stage::create("old");
    director->runWithScene(old);
    WeakPtr<Scene> weakOld(old);
    frames(3);
    g_events.clear();

    Stage* next = Stage::create("next");
    int nextTicks = 0;
    // Counts once, in the first frame that runs the new scene's actions, which shows that they do
    // not wait for the fade to end.
    next->runAction(Sequence::create({DelayTime::create(0.f), CallFunc::create([&] { ++nextTicks; })}));
    director->replaceScene(TransitionFade::create(1.f, next));
    EXPECT_EQ(g_events, (std::vector<std::string>{"observed handed next", "enter next"}));
    EXPECT_TRUE(director->isTransitionRunning());
    double start = director->getTotalTime();

    // Quarter way: the old scene under half-opaque black; the new scene's actions already run.
    frames(7);
    ASSERT_EQ(renderer.last.quads().size(), 2u);
    EXPECT_EQ(renderer.last.quads()[0].texture->getPath(), "old");
    // Each half of the fade takes 15 frames. After 7 of them the black has reached 7/15 of 255,
    // about 119; the tolerance of 1 allows for rounding to a whole alpha.
    EXPECT_NEAR(renderer.last.quads()[1].color.a, 255 * (7.0 / 15.0), 1.0);
    EXPECT_EQ(nextTicks, 1);
    // Past half way: the new scene, the black fading out.
    frames(13);
    EXPECT_EQ(renderer.last.quads()[0].texture->getPath(), "next");
    // 7 + 13 = 20 frames is 5 past the middle, so a third of the black is gone: 255 * (1 - 5/15) =
    // 170.
    EXPECT_NEAR(renderer.last.quads()[1].color.a, 255 * (1.0 - 5.0 / 15.0), 1.0);
    EXPECT_EQ(g_events.size(), 2u) << "nothing more before the end";

    frames(9);  // 29 frames: not yet
    EXPECT_TRUE(director->isTransitionRunning());
    EXPECT_TRUE(weakOld);
    frames(1);  // the 30th frame ends the second
    EXPECT_NEAR(director->getTotalTime() - start, 1.0, 1e-5);
    EXPECT_FALSE(director->isTransitionRunning());
    EXPECT_EQ(g_events, (std::vector<std::string>{"observed handed next", "enter next", "exit old",
                                                  "finished next", "observed entered next"}));
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_FALSE(weakOld) << "the old scene is destroyed by the end of that frame";
    // Only the new scene's picture is left; the black quad went with the fade.
    EXPECT_EQ(renderer.last.quads().size(), 1u);
}

TEST_F(DirectorTest, NoTouchOrKeyDuringATransition) {
    director->runWithScene(Stage::create("old"));
    int touches = 0, keys = 0;
    auto* touch = EventListenerTouchOneByOne::create();
    // The comma operator counts the touch and still returns true.
    touch->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
    auto* key = EventListenerKeyboard::create();
    key->onKeyReleased = [&](KeyCode, Event*) { ++keys; };
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(touch, 1);
    dispatcher->addEventListenerWithFixedPriority(key, 1);

    director->replaceScene(TransitionFade::create(0.5f, Stage::create("next")));
    // Input goes in before each frame, so the 15th touch and key still fall inside the fade and
    // the 15th frame then ends it.
    for (int i = 0; i < 15; ++i) {
        dispatcher->dispatchTouchBegan(1, {1, 1});
        dispatcher->dispatchKey(KeyCode::KEY_BACK, false);
        director->mainLoop(kFrame);
    }
    EXPECT_EQ(touches + keys, 0);
    EXPECT_FALSE(director->isTransitionRunning());
    dispatcher->dispatchTouchBegan(1, {1, 1});
    dispatcher->dispatchKey(KeyCode::KEY_BACK, false);
    // One touch and one key, sent after the fade, both get through: input is back on without any
    // call from the test.
    EXPECT_EQ(touches + keys, 2);
}

// The second replaceScene does everything within the call: it completes the running fade from a to
// b, with all the events of a normal end, and only then hands over c. As c comes without a fade, b
// exits and c finishes at once.
TEST_F(DirectorTest, ReplacingDuringAFadeFinishesItFirst) {
    director->runWithScene(Stage::create("a"));
    WeakPtr<Scene> b(Stage::create("b"));
    director->replaceScene(TransitionFade::create(1.f, b.get()));
    frames(5);
    g_events.clear();
    director->replaceScene(Stage::create("c"));
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"exit a", "finished b", "observed entered b", "observed handed c",
                                        "exit b", "enter c", "finished c", "observed entered c"}));
    frames(1);
    EXPECT_FALSE(b);
    // The fade was cut short, and the dispatcher must still have been switched on again.
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

TEST_F(DirectorTest, BackgroundStopsTimeActionsAndDrawingButNotHandedOverTasks) {
    CountingRenderer renderer;
    director->setRenderer(&renderer);
    Stage* stage = Stage::create("s");
    director->runWithScene(stage);
    Node* mover = Node::create();
    stage->addChild(mover);
    // Stays busy for the whole test, which shows that a running action does not by itself cause a
    // frame to be drawn.
    mover->runAction(Sequence::create({DelayTime::create(10.f), CallFunc::create([] {})}));

    // Headless: a frame is drawn only when asked for.
    frames(2);
    EXPECT_EQ(renderer.frames, 0);
    director->requestDraw();
    frames(2);
    // One request pays for one drawn frame, so only one of these two frames reaches the renderer.
    EXPECT_EQ(renderer.frames, 1);

    director->stopAnimation();
    int tasks = 0;
    main_thread::post([&] { ++tasks; });
    double before = director->getTotalTime();
    director->requestDraw();
    frames(3);
    EXPECT_EQ(tasks, 1);
    // Compared exactly, because in the background nothing at all is added to the time.
    EXPECT_EQ(director->getTotalTime(), before);
    EXPECT_EQ(renderer.frames, 1);
    director->startAnimation();
    frames(1);
    EXPECT_EQ(renderer.frames, 2) << "the request waited for the foreground";
    EXPECT_NEAR(director->getTotalTime(), before + kFrame, 1e-9);
    // 2 + 2 + 3 + 1 frames: the three in the background are counted although no time passes in
    // them.
    EXPECT_EQ(director->getFrameCount(), 8u);

    director->end();
    EXPECT_TRUE(director->isEnded());
}

// EXACT_FIT stretches each axis on its own, here by 1280/960 = 1.333 and 720/640 = 1.125, so the
// whole design area stays visible.
TEST_F(DirectorTest, ExactFitViewOnA1280x720Window) {
    auto* view = GLView::create("window");
    view->setFrameSize(1280, 720);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(view);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1280.f / 960.f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 720.f / 640.f);
    EXPECT_EQ(director->getVisibleSize(), Size(960, 640));
    EXPECT_EQ(director->getWinSizeInPixels(), Size(960, 640));
    EXPECT_EQ(view->getFrameSize(), Size(1280, 720));
    struct Case {
        Vec2 view, design;
    };
    // View y runs down from the top and design y up from the bottom. For {640, 180}: x = 640 /
    // 1.333 = 480 and y = 640 - 180 / 1.125 = 480.
    for (const Case& c :
         {Case{{0, 0}, {0, 640}}, Case{{1280, 720}, {960, 0}}, Case{{640, 180}, {480, 480}}}) {
        Vec2 d = director->convertToGL(c.view);
        EXPECT_NEAR(d.x, c.design.x, 1e-3);
        EXPECT_NEAR(d.y, c.design.y, 1e-3);
        Vec2 back = view->convertToView(d);
        EXPECT_NEAR(back.x, c.view.x, 1e-3);
        EXPECT_NEAR(back.y, c.view.y, 1e-3);
    }
}

// Once a fade to another scene begins, nothing of the old scene runs again: no action step, no
// call step (also of children added or actions run after the change began), no update. The fade
// draws it frozen where it stood.
TEST_F(DirectorTest, AFadeFreezesTheOutgoingSceneWhileStillDrawingIt) {
    struct Ticker : Node {
        int ticks = 0;
        void update(float) override { ++ticks; }
    };
    CountingRenderer renderer;
    director->setRenderer(&renderer);
    director->setDrawEveryFrame(true);
    Stage* old = Stage::create("old");
    director->runWithScene(old);
    // Taken before the ticker is added, while the stage's sprite is its only child.
    Node* picture = old->getChildren().front();
    auto* ticker = new Ticker();
    ticker->autorelease();
    old->addChild(ticker);
    ticker->scheduleUpdate();
    std::vector<std::string> calls;
    picture->runAction(MoveBy::create(1.f, Vec2(300.f, 0.f)));
    old->runAction(
        Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { calls.push_back("layer"); })}));
    // Three frames are 0.1 s: the move and the 0.2 s delay are both under way but unfinished, so
    // either would show if it went on during the fade.
    frames(3);
    const int ticksBefore = ticker->ticks;

    director->replaceScene(TransitionFade::create(1.f, Stage::create("next")));
    // Code of the old scene that goes on after it asked for the change.
    auto* late = Node::create();
    picture->addChild(late);
    late->runAction(CallFunc::create([&] { calls.push_back("late child"); }));
    old->runAction(CallFunc::create([&] { calls.push_back("late action"); }));
    const Vec2 at = picture->getPosition();

    // Ten frames stay within the fade's first half of 15, where the old scene is the one drawn.
    frames(10);
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_EQ(ticker->ticks, ticksBefore);
    EXPECT_EQ(picture->getPosition(), at);
    ASSERT_EQ(renderer.last.quads().size(), 2u);
    EXPECT_EQ(renderer.last.quads()[0].texture->getPath(), "old") << "still drawn, frozen";
    EXPECT_TRUE(old->isPaused() && picture->isPaused() && late->isPaused());
    // These bring the fade to its 30th frame, when the old scene is let go. Its nodes may be gone
    // after this, so only the local list is checked.
    frames(20);
    EXPECT_EQ(calls, std::vector<std::string>{});
}

// Pausing is for a whole subtree and undone by resume, and a node that is paused but not yet
// running stays paused when it enters.
TEST_F(DirectorTest, PauseAndResumeATreeOfNodes) {
    Stage* stage = Stage::create("s");
    director->runWithScene(stage);
    Node* branch = Node::create();
    stage->addChild(branch);
    Node* leaf = Node::create();
    branch->addChild(leaf);
    int steps = 0;
    leaf->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++steps; })}));
    branch->pause();
    // Six frames are 0.2 s, twice the leaf's delay, so a count of 0 shows that pausing the branch
    // reached the leaf below it.
    frames(6);
    EXPECT_EQ(steps, 0);
    Node* detached = Node::create();
    detached->pause();
    detached->runAction(CallFunc::create([&] { ++steps; }));
    stage->addChild(detached);
    frames(1);
    EXPECT_EQ(steps, 0);
    branch->resume();
    detached->resume();
    // Four frames are 0.133 s, enough for the leaf's 0.1 s delay; its step and that of the
    // detached node make two.
    frames(4);
    EXPECT_EQ(steps, 2);
}

TEST_F(DirectorTest, SchedulerCallsUpdateWhileRunningAndStopsAtOnce) {
    struct Ticker : Node {
        int ticks = 0;
        Node* other = nullptr;
        void update(float) override {
            ++ticks;
            if (other) other->unscheduleUpdate();
        }
    };
    Stage* stage = Stage::create("s");
    director->runWithScene(stage);
    auto* a = new Ticker();
    auto* b = new Ticker();
    a->autorelease();
    b->autorelease();
    stage->addChild(a);
    stage->addChild(b);
    a->scheduleUpdate();
    b->scheduleUpdate();
    frames(1);
    EXPECT_EQ(a->ticks, 1);
    EXPECT_EQ(b->ticks, 1);
    // The order matters: a was scheduled first and is called first, so b is still due in this
    // frame when a takes it off.
    a->other = b;  // a unschedules b within the frame: b is not called in it
    frames(1);
    EXPECT_EQ(b->ticks, 1);
    // Holds a reference so that the count can still be read after the node has left its parent.
    RefPtr<Ticker> keep(a);
    a->removeFromParent();
    frames(1);
    // The two ticks are from the first two frames; the third, after the removal, adds none.
    EXPECT_EQ(a->ticks, 2) << "cleaned up: no longer updated";
}

}  // namespace
