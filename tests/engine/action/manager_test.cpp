// The action manager: order, pausing, and removal at any moment (also from inside a call step).
#include <string>
#include <vector>

#include "action_fixture.h"
#include "engine/action/actions.h"

namespace mt::test {
namespace {

using ManagerTest = ActionTest;

CallFunc* record(std::vector<std::string>& log, std::string what) {
    return CallFunc::create([&log, what] { log.push_back(what); });
}

TEST_F(ManagerTest, TargetsRunInOrderOfTheirFirstActionAndActionsInOrderOfAddition) {
    Node* a = addNode();
    Node* b = addNode();
    std::vector<std::string> log;
    b->runAction(record(log, "b1"));
    a->runAction(record(log, "a1"));
    b->runAction(record(log, "b2"));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "b2", "a1"}));
}

TEST_F(ManagerTest, ActionsAddedDuringAFrameStartWithTheNext) {
    Node* a = addNode({0, 0});
    Node* b = addNode({0, 0});
    a->runAction(CallFunc::create([&] {
        a->runAction(MoveBy::create(1.f, {30, 0}));
        b->runAction(MoveBy::create(1.f, {30, 0}));
    }));
    frames(1);
    EXPECT_EQ(a->getPositionX(), 0.f);
    EXPECT_EQ(b->getPositionX(), 0.f);
    frames(1);
    EXPECT_FLOAT_EQ(a->getPositionX(), 1.f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 1.f);
}

TEST_F(ManagerTest, PausedTargetsDoNotAdvance) {
    Node* node = addNode({0, 0});
    node->runAction(MoveBy::create(1.f, {30, 0}));
    frames(10);
    node->onExit();  // leaves the running tree: paused
    frames(10);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.f);
    node->onEnter();
    frames(10);
    EXPECT_FLOAT_EQ(node->getPositionX(), 20.f);

    Node* detached = Node::create();  // never entered: its actions wait
    detached->runAction(MoveBy::create(1.f, {30, 0}));
    frames(5);
    EXPECT_EQ(detached->getPositionX(), 0.f);
    root_->addChild(detached);
    frames(5);
    EXPECT_FLOAT_EQ(detached->getPositionX(), 5.f);
}

TEST_F(ManagerTest, DoneActionsAreStoppedAndReleased) {
    Node* node = addNode();
    WeakPtr<Action> move = MoveBy::create(0.1f, {1, 0});
    node->runAction(move.get());
    AutoreleasePool::current().clear();  // only the manager holds it now
    ASSERT_TRUE(move);
    frames(2);
    EXPECT_TRUE(move);  // still running
    frames(1);
    EXPECT_FALSE(move);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ManagerTest, TagsFindAndRemoveActions) {
    Node* node = addNode({0, 0});
    Action* move = MoveBy::create(1.f, {30, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(DelayTime::create(1.f));
    EXPECT_EQ(node->getActionByTag(7), move);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(5);
    EXPECT_EQ(node->getPositionX(), 0.f);
}

// Stopping from inside a call step, in every way the scenes do it. The sanitizers turn any use
// of a freed action or node into a failure.
struct StopScene {
    Node* self;           // runs: delay one frame, the call, a move
    Node* other;          // runs a move meanwhile
    Action* sequence;     // self's running sequence
    RefPtr<Node> holder;  // the only owner of `self` (not in the tree, entered by hand)
};

constexpr float kDead = -1.f;

struct StopCase {
    const char* name;
    void (*stop)(StopScene&);  // runs inside the call step
    float selfMoved;           // how far `self` got in three frames (0: the move after the call never ran)
    bool stopsOther;           // `other` stops (it moved 1 only if it ran before the call in that frame)
};

const StopCase kStopCases[] = {
    {"own node, all actions", [](StopScene& s) { s.self->stopAllActions(); }, 0.f, false},
    {"the running action itself", [](StopScene& s) { s.self->stopAction(s.sequence); }, 0.f, false},
    {"own node cleaned up",
     [](StopScene& s) {
         s.self->onExit();
         s.self->cleanup();
     },
     0.f, false},
    {"own node freed at once",
     [](StopScene& s) {
         s.self->onExit();
         s.holder.reset();
     },
     kDead, false},
    {"another node, all actions", [](StopScene& s) { s.other->stopAllActions(); }, 2.f, true},
    {"another node leaves the tree", [](StopScene& s) { s.other->removeFromParent(); }, 2.f, true},
    {"every action of every node", [](StopScene&) { ActionManager::instance().removeAllActions(); }, 0.f,
     true},
};

TEST_F(ManagerTest, StoppingFromInsideACallStepTakesEffectAtOnce) {
    for (const StopCase& c : kStopCases) {
        for (bool otherFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (otherFirst ? ", other runs first" : ", other runs later"));
            StopScene scene{Node::create(), addNode({0, 0}), nullptr, nullptr};
            scene.holder = scene.self;
            scene.self->onEnter();
            WeakPtr<Node> selfAlive = scene.self, otherAlive = scene.other;
            if (otherFirst) scene.other->runAction(MoveBy::create(1.f, {30, 0}));
            scene.sequence =
                Sequence::create({DelayTime::create(kFrame), CallFunc::create([&] { c.stop(scene); }),
                                  MoveBy::create(1.f, {30, 0})});
            scene.self->runAction(scene.sequence);
            if (!otherFirst) scene.other->runAction(MoveBy::create(1.f, {30, 0}));
            AutoreleasePool::current().clear();  // the holder, the tree and the manager own the rest

            frames(3);
            if (c.selfMoved == kDead) {
                EXPECT_FALSE(selfAlive);
            } else {
                EXPECT_NEAR(scene.self->getPositionX(), c.selfMoved, 1e-4f);
                EXPECT_EQ(scene.self->getNumberOfRunningActions(), c.selfMoved == 0.f ? 0u : 1u);
                scene.self->onExit();
                scene.self->cleanup();
            }
            float otherExpected = !c.stopsOther ? 3.f : otherFirst ? 1.f : 0.f;
            EXPECT_NEAR(scene.other->getPositionX(), otherExpected, 1e-4f);
            root_->removeAllChildren();
            scene.holder.reset();
            AutoreleasePool::current().clear();
            EXPECT_FALSE(otherAlive);
            EXPECT_FALSE(selfAlive);
        }
    }
}

}  // namespace
}  // namespace mt::test
