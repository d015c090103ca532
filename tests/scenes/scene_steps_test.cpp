// The step cursor on its own: a bare layer holds a step of each gesture followed by a carry of a
// second node, and real touches (with their ids, through the engine's dispatcher and the layer's
// touch hooks, as a scene's frame binds them) play a sequence on it. Each case says which step
// waits afterwards, where the first step's node is, where the second's is and how often the
// first one was let go: one finger, two fingers, lifted in either order, a touch that began
// elsewhere, a finger still down from the step before. Then the flow a table carries: an
// opening, answers that arm the following row when they have played, a named next step, an end.
#include "scenes/scene_steps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "base/load_ad.h"
#include "base/screen_factory.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "support/game_harness.h"

namespace {

using Gesture = SceneStep::Gesture;

// The first step's node waits at kHome, the second's at kNextHome; both are carried onto the
// goal at kGoal. kOff* lie on no node, kNowhere far from all of them.
const mt::Vec2 kHome(200.f, 200.f);
const mt::Vec2 kNextHome(200.f, 480.f);
const mt::Vec2 kGoal(700.f, 450.f);
const mt::Vec2 kOff1(400.f, 300.f);
const mt::Vec2 kOff2(500.f, 250.f);
const mt::Vec2 kNowhere(880.f, 80.f);
constexpr int kRubs = 3;

// The layer's touch hooks go straight to the cursor, as a scene's do.
class StepsLayer : public loadAd {
  public:
    bool init() override {
        if (!loadAd::init()) return false;
        auto* listener = mt::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](mt::Touch* t, mt::Event*) {
            return steps.touchBegan(t->getLocation());
        };
        listener->onTouchMoved = [this](mt::Touch* t, mt::Event*) { steps.touchMoved(t->getLocation()); };
        listener->onTouchEnded = [this](mt::Touch*, mt::Event*) { steps.touchEnded(); };
        mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                  this);
        return true;
    }
    SceneSteps steps;
};

mt::Node* box(mt::Node* parent, mt::Vec2 at) {
    mt::Node* node = mt::Node::create();
    node->setContentSize(mt::Size(60.f, 60.f));
    node->setAnchorPoint(mt::Vec2(0.5f, 0.5f));
    node->setPosition(at);
    parent->addChild(node);
    return node;
}

struct Touch {
    enum Phase { Down, Move, Up } phase;
    int id;
    mt::Vec2 at;
};
Touch down(int id, mt::Vec2 at) {
    return {Touch::Down, id, at};
}
Touch move(int id, mt::Vec2 at) {
    return {Touch::Move, id, at};
}
Touch up(int id, mt::Vec2 at) {
    return {Touch::Up, id, at};
}

enum class Shape { Carry, LastTouch, AnyFinger, Rub, Drag, Tap };

struct Case {
    const char* name;
    Shape shape;
    std::vector<Touch> touches;
    int waiting;  // 0 the step under test, 1 the carry after it
    mt::Vec2 first;
    mt::Vec2 second = kNextHome;
    int letGo = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class StepsCursor : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        mt::Scene* scene = mt::Scene::create();
        layer = createScreen<StepsLayer>();
        scene->addChild(layer);
        game.runScene(scene);
        goal = box(layer, kGoal);
        first = box(layer, kHome);
        second = box(layer, kNextHome);
    }

    std::vector<SceneStep> table(Shape shape) {
        SceneStep s = SceneStep::carry("first", first, kHome, {goal}, kAway, nullptr);
        switch (shape) {
            case Shape::Carry:
                break;
            case Shape::LastTouch:
                s.belongsToLastTouch = true;
                break;
            case Shape::AnyFinger:
                s.anyFinger = true;
                break;
            case Shape::Rub:
                s = SceneStep::rub("first", first, kHome, {goal}, kAway, nullptr, kRubs, {});
                break;
            case Shape::Drag:
                // Along the line through home: x follows the finger.
                s = SceneStep::drag("first", first, nullptr,
                                    [this](mt::Vec2 p) { first->setPositionX(p.x); });
                break;
            case Shape::Tap:
                s = SceneStep::tap("first", first, kAway, nullptr);
                break;
        }
        s.letGo = [this] { ++lettingsGo; };
        return {s, SceneStep::carry("second", second, kNextHome, {goal}, kAway, nullptr)};
    }

    mt::Vec2 pixels(mt::Vec2 p) const {
        return mt::Director::getInstance()->getOpenGLView()->convertToView(layer->convertToWorldSpace(p));
    }
    void play(const std::vector<Touch>& touches) {
        mt::EventDispatcher* input = mt::Director::getInstance()->getEventDispatcher();
        for (const Touch& t : touches) {
            game.advance(1.0 / 30);
            if (t.phase == Touch::Down) input->dispatchTouchBegan(t.id, pixels(t.at));
            if (t.phase == Touch::Move) input->dispatchTouchMoved(t.id, pixels(t.at));
            if (t.phase == Touch::Up) input->dispatchTouchEnded(t.id, pixels(t.at));
        }
    }

    static constexpr mt::Vec2 kAway{1100.f, 1100.f};
    GameHarness game;
    StepsLayer* layer = nullptr;
    mt::Node* goal = nullptr;
    mt::Node* first = nullptr;
    mt::Node* second = nullptr;
    int lettingsGo = 0;
};

TEST_P(StepsCursor, WaitingStepAndCarriedNodeAfterTheTouches) {
    const Case& c = GetParam();
    layer->steps.setUp(layer, nullptr, table(c.shape));
    layer->steps.start();
    play(c.touches);
    EXPECT_EQ(layer->steps.waiting(), c.waiting);
    EXPECT_EQ(first->getPosition(), c.first);
    EXPECT_EQ(second->getPosition(), c.second);
    EXPECT_EQ(lettingsGo, c.letGo);
}

const mt::Vec2 kGoalAbove(700.f, 460.f);
const mt::Vec2 kGoalBelow(700.f, 440.f);

INSTANTIATE_TEST_SUITE_P(
    Gestures, StepsCursor,
    ::testing::Values(
        // Carry: only the finger that took the node moves it.
        Case{"carry follows the finger", Shape::Carry, {down(1, kHome), move(1, kOff1)}, 0, kOff1},
        Case{"carry let go goes home",
             Shape::Carry,
             {down(1, kHome), move(1, kOff1), up(1, kOff1)},
             0,
             kHome,
             kNextHome,
             1},
        Case{"carry onto the goal arms the next step",
             Shape::Carry,
             {down(1, kHome), move(1, kGoal)},
             1,
             kGoal},
        Case{"carry: a touch that began elsewhere takes nothing",
             Shape::Carry,
             {down(1, kNowhere), move(1, kHome), move(1, kOff1), up(1, kOff1)},
             0,
             kHome},
        Case{"carry: a second finger cannot take it",
             Shape::Carry,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), move(2, kOff2)},
             0,
             kOff1},
        Case{"carry: second finger lifted first",
             Shape::Carry,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), up(2, kOff1), move(1, kOff2)},
             0,
             kOff2},
        Case{"carry: first finger lifted first",
             Shape::Carry,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), up(1, kOff1), move(2, kOff2), up(2, kOff2)},
             0,
             kHome,
             kNextHome,
             1},
        Case{"carry: the finger that delivered leaves the next node alone",
             Shape::Carry,
             {down(1, kHome), move(1, kGoal), move(1, kOff1)},
             1,
             kGoal},
        // Belongs to the touch that took it last: another finger takes it again; a release
        // while nobody holds it does nothing.
        Case{"last touch: a second finger takes it",
             Shape::LastTouch,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), move(2, kOff2)},
             0,
             kOff2},
        Case{"last touch: the first lifted sends it home, the other's moves do nothing",
             Shape::LastTouch,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), up(1, kOff1), move(2, kOff2)},
             0,
             kHome,
             kNextHome,
             1},
        Case{"last touch: the second release does nothing",
             Shape::LastTouch,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), up(2, kOff1), up(1, kOff1)},
             0,
             kHome,
             kNextHome,
             1},
        Case{"last touch: lifted and taken again",
             Shape::LastTouch,
             {down(1, kHome), up(1, kHome), down(2, kHome), move(2, kGoal)},
             1,
             kGoal,
             kNextHome,
             1},
        // Any finger: every finger the layer holds moves it, a touch elsewhere is not held.
        Case{"any finger: a second finger moves it",
             Shape::AnyFinger,
             {down(1, kHome), move(1, kOff1), down(2, kOff1), move(2, kOff2)},
             0,
             kOff2},
        Case{"any finger: a touch that began elsewhere moves nothing",
             Shape::AnyFinger,
             {down(1, kHome), move(1, kOff1), down(2, kNowhere), move(2, kOff2)},
             0,
             kOff1},
        Case{"any finger: either release sends it home",
             Shape::AnyFinger,
             {down(1, kHome), down(2, kHome), move(2, kOff1), up(1, kOff1)},
             0,
             kHome,
             kNextHome,
             1},
        // Rub: each move with contact counts, the count lasts over letting go.
        Case{"rub: fewer rubs leave it waiting",
             Shape::Rub,
             {down(1, kHome), move(1, kGoal), move(1, kGoalAbove)},
             0,
             kGoalAbove},
        Case{"rub: the last rub arms the next step",
             Shape::Rub,
             {down(1, kHome), move(1, kGoal), move(1, kGoalAbove), move(1, kGoalBelow)},
             1,
             kGoalBelow},
        Case{"rub: the count lasts over letting go",
             Shape::Rub,
             {down(1, kHome), move(1, kGoal), move(1, kGoalAbove), up(1, kGoalAbove), down(2, kHome),
              move(2, kOff1), move(2, kGoalBelow)},
             1,
             kGoalBelow,
             kNextHome,
             1},
        Case{"rub: two fingers rub alike",
             Shape::Rub,
             {down(1, kHome), down(2, kHome), move(1, kGoal), move(2, kGoalAbove), move(1, kGoalBelow)},
             1,
             kGoalBelow},
        // Drag: the step places the node; letting go leaves it; no goal ends it.
        Case{"drag: placed by the step, left where let go",
             Shape::Drag,
             {down(1, kHome), move(1, kGoal), up(1, kGoal)},
             0,
             {kGoal.x, kHome.y},
             kNextHome,
             1},
        Case{"drag: a second finger cannot take it",
             Shape::Drag,
             {down(1, kHome), move(1, kOff1), down(2, {kOff1.x, kHome.y}), move(2, kOff2)},
             0,
             {kOff1.x, kHome.y}},
        // Tap: the touch is not claimed, so it goes on to nothing.
        Case{"tap ends the step at once, the touch moves nothing",
             Shape::Tap,
             {down(1, kHome), move(1, kNextHome), move(1, kOff1), up(1, kOff1)},
             1,
             kHome},
        Case{"tap elsewhere does nothing", Shape::Tap, {down(1, kOff1), up(1, kOff1)}, 0, kHome}),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name;
        for (const char* p = param.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

class StepsFlow : public StepsCursor {
  protected:
    void tapAt(mt::Vec2 p) { play({down(1, p), up(1, p)}); }
    int waitingAfter(double seconds) {
        game.advance(seconds);
        return layer->steps.waiting();
    }
};

TEST_F(StepsFlow, AnswersPlayThenArmTheNextRowOrTheStepTheyName) {
    const mt::Vec2 at[4] = {{200.f, 200.f}, {350.f, 200.f}, {500.f, 200.f}, {650.f, 200.f}};
    mt::Node* nodes[4];
    for (int i = 0; i < 4; ++i) nodes[i] = box(layer, at[i]);
    float lasted = 0.f;
    std::vector<SceneStep> table{
        // Its last instant stops the runner's actions: the next row is armed all the same.
        SceneStep::tap("a", nodes[0], kAway, nullptr).answers([&] {
            return SceneAnswer(nodes[0]).during(0.5f, [&](float t) { lasted = t; }).call([&] {
                nodes[0]->stopAllActions();
            });
        }),
        SceneStep::tap("b", nodes[1], kAway, nullptr).answers([] { return SceneAnswer::atOnce(); }).arms(3),
        SceneStep::tap("c", nodes[2], kAway, nullptr),
        SceneStep::tap("d", nodes[3], kAway, nullptr).ends(),
        SceneStep::tap("e", nodes[0], kAway, nullptr),
    };
    layer->steps.setUp(layer, nullptr, table);
    layer->steps.start(SceneAnswer().wait(0.3f));
    EXPECT_EQ(layer->steps.waiting(), SceneSteps::kNone) << "the opening plays first";
    EXPECT_EQ(waitingAfter(0.35), 0);

    tapAt(at[0]);
    EXPECT_EQ(lasted, 0.5f);
    EXPECT_EQ(waitingAfter(0.4), SceneSteps::kNone) << "while the answer plays nothing waits";
    EXPECT_EQ(waitingAfter(0.2), 1);

    tapAt(at[1]);
    EXPECT_EQ(layer->steps.waiting(), 3) << "an answer at once arms the step it names at once";
    tapAt(at[3]);
    EXPECT_EQ(waitingAfter(1.0), SceneSteps::kNone) << "the end arms nothing, not even the next row";
}

}  // namespace
