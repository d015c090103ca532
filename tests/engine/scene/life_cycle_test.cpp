/*
 * Checks that enter and exit hooks, actions, listeners and per-frame updates follow a node's place
 * in the running scene tree. Recorder nodes write their hooks into one shared log, while the other
 * tests step the director by hand in 0.1 s frames and then read positions, counts and weak
 * pointers. The director is a singleton that outlives a test, so the fixture resets it afterwards
 * and empties the log beforehand. A node that nothing has retained lives only until the end of the
 * next frame, and several checks depend on that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/action_interval.h"
#include "engine/action/transform_actions.h"
#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/scene/scene.h"

using namespace mt;

namespace {

// Shared by all recorders, so the order of the entries is the order of the calls across the whole
// tree.
std::vector<std::string> g_hooks;

class Recorder : public Node {
  public:
    static Recorder* create(const std::string& name) {
        auto* r = new Recorder();
        r->init();
        r->setName(name);
        r->autorelease();
        return r;
    }
    void onEnter() override {
        // Logged before the base call, because Node::onEnter passes the hook on to the children.
        // Logging after it would put the child ahead of its parent.
        g_hooks.push_back("enter " + name_);
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        g_hooks.push_back("finished " + name_);
        Node::onEnterTransitionDidFinish();
    }
    void onExit() override {
        g_hooks.push_back("exit " + name_);
        Node::onExit();
    }
};

class LifeCycleTest : public ::testing::Test {
  protected:
    void SetUp() override { g_hooks.clear(); }
    void TearDown() override { Director::getInstance()->reset(); }
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
};

TEST_F(LifeCycleTest, HooksReachChildrenAndLateChildrenEnterAtOnce) {
    Scene* scene = Scene::create();
    Recorder* parent = Recorder::create("parent");
    parent->addChild(Recorder::create("child"));
    scene->addChild(parent);
    director->runWithScene(scene);
    // The whole tree enters before the first node is told that the transition finished.
    EXPECT_EQ(g_hooks,
              (std::vector<std::string>{"enter parent", "enter child", "finished parent", "finished child"}));

    g_hooks.clear();
    parent->addChild(Recorder::create("late"));
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"enter late", "finished late"}));

    g_hooks.clear();
    parent->removeFromParent();
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"exit parent", "exit child", "exit late"}));
    // No frame has run in this test, so the removed parent is still alive and can be asked for its
    // child.
    EXPECT_FALSE(parent->getChildByName("child")->isRunning());
}

TEST_F(LifeCycleTest, ActionsRunOnlyWhileTheNodeIsInARunningTree) {
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    RefPtr<Node> node(Node::create());  // outlives the frames it is out of the tree
    node->runAction(MoveBy::create(1.f, {30, 0}));
    director->mainLoop(0.1f);
    EXPECT_EQ(node->getPositionX(), 0.f) << "not in the tree yet: paused";

    scene->addChild(node.get());
    director->mainLoop(0.1f);
    // 30 units in 1 s make 3 units per 0.1 s frame. The earlier frame outside the tree does not
    // count, or this would be 6.
    EXPECT_NEAR(node->getPositionX(), 3.f, 1e-4);

    // Passing false keeps the action on the node, merely paused. A removal with cleanup would drop
    // it, and nothing could resume later.
    node->removeFromParentAndCleanup(false);
    director->mainLoop(0.1f);
    EXPECT_NEAR(node->getPositionX(), 3.f, 1e-4) << "left the tree: paused";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    scene->addChild(node.get());
    director->mainLoop(0.1f);
    EXPECT_NEAR(node->getPositionX(), 6.f, 1e-4) << "back in the tree: resumed";
}

TEST_F(LifeCycleTest, CleanupAndDestructionDropActionsListenersAndUpdates) {
    struct Ticker : Node {
        int ticks = 0;
        void update(float) override { ++ticks; }
    };
    Scene* scene = Scene::create();
    director->runWithScene(scene);

    Node* parent = Node::create();
    auto* ticker = new Ticker();
    ticker->autorelease();
    parent->addChild(ticker);
    scene->addChild(parent);
    ticker->runAction(MoveBy::create(5.f, {10, 0}));
    ticker->scheduleUpdate();
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerKeyboard::create(), ticker);
    director->mainLoop(0.1f);
    EXPECT_EQ(ticker->ticks, 1);

    // Cleanup is recursive: removing the parent cleans the ticker up too.
    WeakPtr<Node> weak(ticker);
    parent->removeFromParent();
    EXPECT_EQ(ticker->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
    EXPECT_FALSE(director->getScheduler()->isScheduled(ticker));
    EXPECT_TRUE(weak) << "kept until the end of the frame";
    director->mainLoop(0.1f);
    EXPECT_FALSE(weak);

    // A node destroyed without cleanup still takes its actions and listeners with it.
    Node* orphan = Node::create();
    orphan->runAction(MoveBy::create(5.f, {10, 0}));
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerKeyboard::create(), orphan);
    orphan->scheduleUpdate();
    // The listener counts although the orphan is in no scene, so the zero below can only come from
    // the node's destruction.
    ASSERT_EQ(dispatcher->getListenerCount(), 1u);
    director->mainLoop(0.1f);  // the orphan was never retained: freed here
    EXPECT_EQ(dispatcher->getListenerCount(), 0u);
    EXPECT_EQ(director->getScheduler()->getScheduledCount(), 0u);
}

}  // namespace
