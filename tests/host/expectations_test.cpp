// A script's expectations on a made-up screen: what counts as shown (drawn: visible up the tree,
// not transparent, on the screen), matched by node name or picture file; what counts as enabled;
// the scene expectation's grace of 2 s; and a run whose expectation fails: one line saying what
// was expected and what was there, the run stopped, exit status 4.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/sequence.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "host_fixture.h"

namespace {

constexpr double kFrame = 1.0 / 30;

class Expectations : public HostTest {
  protected:
    // The stage: sprites drawn, hidden, inside a hidden node, transparent, off the screen, and
    // two buttons; after 1 s the stage hands over to the screen "Next".
    void startStage() {
        start([] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("Stage", &layer);
            auto sprite = [layer](const char* name, const char* picture, mt::Vec2 at,
                                  mt::Node* parent = nullptr) {
                mt::Sprite* s = mt::Sprite::create(picture);
                s->setName(name);
                s->setPosition(at);
                (parent ? parent : layer)->addChild(s);
                return s;
            };
            sprite("sun", "star.png", {480, 320});
            sprite("moon", "back_btn.png", {100, 100})->setVisible(false);
            mt::Node* box = mt::Node::create();
            box->setVisible(false);
            layer->addChild(box);
            sprite("boxed", "replay.png", {200, 200}, box);
            sprite("ghost", "next_btn.png", {300, 300})->setOpacity(0);
            sprite("far", "Main/sky.png", {2000, 320});
            // Half of it over the left edge: still on the screen.
            sprite("edge", "star.png", {0, 320});
            mt::MenuItemImage* go =
                mt::MenuItemImage::create("Main/play-btn.png", "Main/play-btn.png", [](mt::Ref*) {});
            go->setName("go");
            mt::MenuItemImage* stop =
                mt::MenuItemImage::create("Main/more-fun.png", "Main/more-fun.png", [](mt::Ref*) {});
            stop->setName("stop");
            stop->setEnabled(false);
            layer->addChild(mt::Menu::createWithItems({go, stop}));
            layer->runAction(
                mt::Sequence::create({mt::DelayTime::create(1.0f), mt::CallFunc::create([] {
                                          mt::Director::getInstance()->replaceScene(
                                              mt::TransitionFade::create(0.5f, sceneWithLayer("Next")));
                                      })}));
            return scene;
        });
    }
    // Plays one line; returns what the run printed on the standard error stream.
    std::string expectLine(const std::string& line) {
        ::testing::internal::CaptureStderr();
        play(line);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(Expectations, ShownMeansDrawnAndEnabledMeansAnEnabledButtonByNameOrPicture) {
    startStage();
    const struct {
        const char* line;
        const char* found;  // "" = it holds
    } cases[] = {
        {"expect visible sun", ""},
        {"expect visible star.png", ""},  // by its picture
        {"expect visible edge", ""},
        {"expect visible go", ""},
        {"expect visible Main/play-btn.png", ""},
        {"expect visible moon", "but it is hidden"},
        {"expect visible back_btn.png", "but it is hidden"},
        {"expect visible boxed", "but it is inside a hidden node"},
        {"expect visible ghost", "but it is at opacity 0"},
        {"expect visible far", "but it is off the screen at ["},
        {"expect visible nobody", "but no node named or showing nobody in Stage"},
        {"expect enabled go", ""},
        {"expect enabled Main/play-btn.png", ""},
        {"expect enabled stop", "but it is disabled"},
        {"expect enabled sun", "but only a sprite, which is not a button"},
        {"expect enabled nobody", "but no node named or showing nobody in Stage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string printed = expectLine(c.line);
        if (*c.found == '\0') {
            EXPECT_EQ(printed, "");
            EXPECT_FALSE(runner->isStopped());
            continue;
        }
        EXPECT_NE(printed.find(c.found), std::string::npos) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_TRUE(runner->isStopped());
        EXPECT_EQ(runner->exitStatus(), host::Runner::kExpectFailedStatus);
        startStage();  // a fresh run for the next case
    }
    EXPECT_NEAR(runner->clock(), 0.0, 1e-6) << "only a scene expectation lets time pass";
}

TEST_F(Expectations, ASceneIsWaitedForUpToTwoSecondsAndTheLineSaysWhatWasThere) {
    startStage();
    EXPECT_EQ(expectLine("expect scene Stage"), "");
    EXPECT_NEAR(runner->clock(), 0.0, 1e-6);
    // The stage hands over at 1 s: the expectation holds at that frame, and no later.
    EXPECT_EQ(expectLine("expect scene Next"), "");
    EXPECT_NEAR(runner->clock(), 1.0, 2 * kFrame);
    EXPECT_EQ(runner->exitStatus(), 0);

    const double before = runner->clock();
    const std::string printed = expectLine("wait 0.5\nexpect scene Stage\nwait 5\n");
    const std::string line =
        "meadowtale: script: line 2: expected scene Stage within 2 s, but the scene is Next (at ";
    EXPECT_EQ(printed.substr(0, line.size()), line);
    EXPECT_EQ(printed.substr(printed.size() - 3), "s)\n");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NEAR(runner->clock(), before + 2.5, 2 * kFrame)
        << "the run stops: the wait after it is not played";
    EXPECT_EQ(runner->exitStatus(), host::Runner::kExpectFailedStatus);
}

}  // namespace
