/*
 * Drives an event dispatcher with hand-made touches and keys and checks who is asked, in what
 * order, and who hears the rest of a touch. The tests register listeners under a fixed priority or
 * bound to a scene node, call the dispatch functions directly, and compare what the handlers
 * recorded with the expected sequence. No window or main loop is needed for that, since the
 * handlers run inside the dispatch call. The director is a shared singleton, so the fixture starts
 * a scene on it before each test and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace mt;

namespace {

class DispatcherTest : public ::testing::Test {
  protected:
    // The scene must be running before a test dispatches, because listeners bound to a node stay
    // paused while that node is off stage.
    void SetUp() override { director->runWithScene(scene); }
    void TearDown() override { director->reset(); }

    // A touch listener that records its name for every call and claims when told to.
    EventListenerTouchOneByOne* recorder(const std::string& name, bool claims, bool swallows) {
        // The name and the claim are captured by value because the handlers run after this call
        // has returned, while calls is reached through the fixture. The listener comes back
        // unregistered, so the caller picks its priority or node.
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        l->onTouchBegan = [this, name, claims](Touch*, Event*) {
            calls.push_back(name + " began");
            return claims;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { calls.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { calls.push_back(name + " ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { calls.push_back(name + " cancelled"); };
        return l;
    }
    Node* child(Node* parent, int z) {
        Node* n = Node::create();
        parent->addChild(n, z);
        return n;
    }

    // Members are initialised in declaration order, so director has to stay above dispatcher,
    // which is fetched through it.
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    Scene* scene = Scene::create();
    std::vector<std::string> calls;
};

// Registration is deliberately scrambled so that only sorting can give the expected order:
// negative priorities ascending (-5, -1), then nodes from front to back, then positive priorities
// ascending (1, 2). Among the nodes, front (z 1) comes before its sibling back (z 0), and
// behindBack comes after its own parent because its z of -1 puts it behind that parent.
TEST_F(DispatcherTest, AsksFixedNegativeThenFrontMostNodeThenFixedPositive) {
    Node* back = child(scene, 0);
    Node* front = child(scene, 1);
    Node* behindBack = child(back, -1);
    Node* overAll = child(back, 0);
    // The global z order outranks the tree: overAll sits under back, which is behind front, yet it
    // is asked before both.
    overAll->setGlobalZOrder(1);
    dispatcher->addEventListenerWithFixedPriority(recorder("fixed+2", false, false), 2);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("behindBack", false, false), behindBack);
    dispatcher->addEventListenerWithFixedPriority(recorder("fixed+1", false, false), 1);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("back", false, false), back);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("front", false, false), front);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("overAll", false, false), overAll);
    dispatcher->addEventListenerWithFixedPriority(recorder("fixed-1", false, false), -1);
    dispatcher->addEventListenerWithFixedPriority(recorder("fixed-5", false, false), -5);
    // Priority 0 is not accepted for a fixed listener, so this one is neither called nor counted:
    // nine are added and the count below is 8.
    dispatcher->addEventListenerWithFixedPriority(recorder("refused", false, false), 0);

    // All recorders decline the touch, so nothing can hide it and the whole order becomes visible
    // in one dispatch.
    dispatcher->dispatchTouchBegan(1, {10, 10});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"fixed-5 began", "fixed-1 began", "overAll began", "front began",
                                        "back began", "behindBack began", "fixed+1 began", "fixed+2 began"}));
    EXPECT_EQ(dispatcher->getListenerCount(), 8u);
}

// Listener a is asked first (-1), then b (1). Swallowing counts only together with a claim: in
// "first declines" a is set to swallow, but since it returned false, b is still asked and alone
// gets the move and the end. When a claims without swallowing, both claim and each later phase
// goes to a and then b.
TEST_F(DispatcherTest, ClaimersAloneGetTheRestAndSwallowingHidesTheTouch) {
    struct Case {
        const char* what;
        bool firstClaims, firstSwallows, secondClaims;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"first claims and swallows", true, true, true, {"a began", "a moved", "a ended"}},
        {"first claims, lets through",
         true,
         false,
         true,
         {"a began", "b began", "a moved", "b moved", "a ended", "b ended"}},
        {"first declines", false, true, true, {"a began", "b began", "b moved", "b ended"}},
        {"nobody claims", false, false, false, {"a began", "b began"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one dispatcher, so listeners and records of the previous case must go
        // first, or they would show up in this one.
        dispatcher->removeAllEventListeners();
        calls.clear();
        dispatcher->addEventListenerWithFixedPriority(recorder("a", c.firstClaims, c.firstSwallows), -1);
        dispatcher->addEventListenerWithFixedPriority(recorder("b", c.secondClaims, true), 1);
        dispatcher->dispatchTouchBegan(7, {10, 10});
        dispatcher->dispatchTouchMoved(7, {20, 10});
        dispatcher->dispatchTouchEnded(7, {20, 10});
        dispatcher->dispatchTouchMoved(7, {30, 10});  // after the end: nobody
        EXPECT_EQ(calls, c.calls);
    }
}

// The frame is 1280x720 and the design area 960x640, with y turned upside down. The view point
// (640, 360) becomes x = 640 * 960 / 1280 = 480 and y = (720 - 360) * 640 / 720 = 320. The top
// right corner (1280, 0) becomes (960, 640).
TEST_F(DispatcherTest, TouchCarriesDesignLocationsAndItsId) {
    auto* view = GLView::create("test");
    view->setFrameSize(1280, 720);
    director->setOpenGLView(view);
    Vec2 start, now, previous;
    int id = -1;
    auto* l = EventListenerTouchOneByOne::create();
    // The handlers write to locals of this test by reference, so they may only run while the test
    // body is active.
    l->onTouchBegan = [&](Touch* t, Event*) {
        start = t->getLocation();
        id = t->getID();
        return true;
    };
    l->onTouchEnded = [&](Touch* t, Event*) {
        now = t->getLocation();
        previous = t->getPreviousLocation();
        // The start location is kept in design coordinates through the whole touch, while
        // getLocationInView() still gives the untransformed point.
        EXPECT_EQ(t->getStartLocation(), start);
        EXPECT_EQ(t->getLocationInView(), Vec2(1280, 0));
    };
    dispatcher->addEventListenerWithFixedPriority(l, 1);
    dispatcher->dispatchTouchBegan(3, {640, 360});
    // No move is sent in between, so the previous location at the end is the one from the
    // beginning.
    dispatcher->dispatchTouchEnded(3, {1280, 0});
    EXPECT_EQ(id, 3);
    EXPECT_EQ(start, Vec2(480, 320));
    EXPECT_EQ(previous, Vec2(480, 320));
    EXPECT_EQ(now, Vec2(960, 640));
}

// The first listener removes the second while the began dispatch is still under way, so the
// dispatcher must notice a removal in the middle of its round and still go on to the third. In the
// ended dispatch, the first listener removes everyone, including itself while its own handler is
// running.
TEST_F(DispatcherTest, ListenersRemovedDuringADispatchAreNeverCalledAgain) {
    auto* second = recorder("second", true, false);
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("first began");
        dispatcher->removeEventListener(second);
        return true;
    };
    first->onTouchEnded = [&](Touch*, Event*) {
        calls.push_back("first ended");
        dispatcher->removeAllEventListeners();
    };
    dispatcher->addEventListenerWithFixedPriority(first, -1);
    dispatcher->addEventListenerWithFixedPriority(second, 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("third", true, false), 2);
    dispatcher->dispatchTouchBegan(1, {0, 0});
    dispatcher->dispatchTouchEnded(1, {0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"first began", "third began", "first ended"}))
        << "third claimed too, but all listeners were gone before its end";
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
    EXPECT_FALSE(second->isRegistered());
}

TEST_F(DispatcherTest, NodeListenersPauseOffStageAndGoWithTheNode) {
    // This reference keeps the node alive while it has no parent, both before it is added and
    // after it is taken out again.
    RefPtr<Node> node(Node::create());
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("node", true, true), node.get());
    // Nobody claims this touch, so id 1 can begin again below without an end in between.
    dispatcher->dispatchTouchBegan(1, {0, 0});
    EXPECT_TRUE(calls.empty()) << "not running: paused";

    scene->addChild(node.get());
    dispatcher->dispatchTouchBegan(1, {0, 0});
    dispatcher->dispatchTouchEnded(1, {0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"node began", "node ended"}));

    // Claimed, then the node leaves the tree mid-touch: its end is not delivered.
    calls.clear();
    dispatcher->dispatchTouchBegan(1, {0, 0});
    // Leaving the tree pauses the listener but does not unregister it, hence the count of 1 below.
    node->removeFromParentAndCleanup(false);
    dispatcher->dispatchTouchEnded(1, {0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"node began"}));
    EXPECT_EQ(dispatcher->getListenerCount(), 1u);
    // The listener goes when the node is destroyed. One pass of the main loop runs before the
    // count is checked, so that references held until the end of the frame are dropped too.
    node.reset();
    director->mainLoop(0.f);
    EXPECT_EQ(dispatcher->getListenerCount(), 0u) << "destroyed with its node";
}

// The exit dialog's "yes" ends the director from inside a touch: nothing after it in the same
// dispatch, and nothing later, reaches a listener (the process is on its way out).
TEST_F(DispatcherTest, NothingIsDispatchedOnceTheDirectorHasEnded) {
    auto* yes = EventListenerTouchOneByOne::create();
    yes->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("yes began");
        director->end();
        // The touch is declined on purpose: a claim might have hidden it from the listener below,
        // whereas now only the ended director can explain the silence.
        return false;
    };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](KeyCode, Event*) { calls.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(yes, -1);
    dispatcher->addEventListenerWithFixedPriority(recorder("scene below", true, false), 1);
    dispatcher->addEventListenerWithFixedPriority(keys, 1);
    dispatcher->dispatchTouchBegan(1, {0, 0});
    dispatcher->dispatchTouchEnded(1, {0, 0});
    dispatcher->dispatchKey(KeyCode::KEY_BACK, false);
    EXPECT_EQ(calls, std::vector<std::string>{"yes began"});
}

// The second argument of dispatchKey tells a press (true) from a release (false). The listeners
// are asked in the same order as for touches: fixed at -1, the one bound to the layer, then last
// at 1. A key has no claiming, so it goes on to the next listener until one stops it.
TEST_F(DispatcherTest, KeysReachEveryKeyboardListenerWithTheirCode) {
    std::vector<std::string> keys;
    // All branches return literals, so the result is a plain C string; the callers wrap their
    // prefix in std::string to be able to append it.
    auto name = [](KeyCode k) {
        switch (k) {
            case KeyCode::KEY_BACK:
                return "back";
            case KeyCode::KEY_BACKSPACE:
                return "backspace";
            default:
                return "other";
        }
    };
    Layer* layer = Layer::create();
    scene->addChild(layer);
    auto* bound = EventListenerKeyboard::create();
    bound->onKeyReleased = [&](KeyCode k, Event* e) {
        keys.push_back(std::string("layer released ") + name(k));
        EXPECT_EQ(e->getCurrentTarget(), layer);
    };
    auto* fixed = EventListenerKeyboard::create();
    fixed->onKeyPressed = [&](KeyCode k, Event*) { keys.push_back(std::string("fixed pressed ") + name(k)); };
    fixed->onKeyReleased = [&](KeyCode k, Event* e) {
        keys.push_back(std::string("fixed released ") + name(k));
        // Stopping here keeps the BACK release from the layer and from last, which is why neither
        // appears for it in the expected list.
        e->stopPropagation();
    };
    auto* last = EventListenerKeyboard::create();
    last->onKeyReleased = [&](KeyCode, Event*) { keys.push_back("last released"); };
    dispatcher->addEventListenerWithFixedPriority(fixed, -1);
    dispatcher->addEventListenerWithSceneGraphPriority(bound, layer);
    dispatcher->addEventListenerWithFixedPriority(last, 1);

    // Only fixed has a press handler; the other two are passed over without a call.
    dispatcher->dispatchKey(KeyCode::KEY_BACK, true);
    dispatcher->dispatchKey(KeyCode::KEY_BACK, false);
    // With its handler cleared, fixed stays registered but is skipped, and nothing stops the next
    // release any more, so it reaches the layer and last.
    fixed->onKeyReleased = nullptr;
    dispatcher->dispatchKey(KeyCode::KEY_BACKSPACE, false);
    EXPECT_EQ(keys, (std::vector<std::string>{"fixed pressed back", "fixed released back",
                                              "layer released backspace", "last released"}));

    keys.clear();
    // Disabling silences the dispatcher as a whole, although the listeners are still registered.
    dispatcher->setEnabled(false);
    dispatcher->dispatchKey(KeyCode::KEY_BACK, false);
    dispatcher->dispatchTouchBegan(1, {0, 0});
    EXPECT_TRUE(keys.empty());
}

}  // namespace
