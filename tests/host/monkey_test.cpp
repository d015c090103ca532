// The monkey: its flag, what it never touches, its end check (only a button in sight is a way on),
// and a seed replayed as a script.
#include "host/monkey.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/director/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/menu_item_image.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "host/options.h"
#include "host/script.h"
#include "host_fixture.h"

namespace {

// The value is a seed, optionally followed by a colon and an event count. "7" gives seed 7 with
// the default of 2000 events, "7:15" gives seed 7 with 15, and zero is accepted for both.
TEST(MonkeyOption, SeedAndEventCount) {
    struct Case {
        const char* value;
        bool ok;
        unsigned long seed;
        long events;
    };
    const Case cases[] = {
        {"7", true, 7, 2000},   {"7:15", true, 7, 15}, {"0:0", true, 0, 0}, {"x", false, 0, 0},
        {"7:", false, 0, 0},    {":5", false, 0, 0},   {"-1", false, 0, 0}, {"3:-2", false, 0, 0},
        {"3:4:5", false, 0, 0}, {"1.5", false, 0, 0},
    };
    for (const Case& c : cases) {
        const char* argv[] = {"meadowtale", "--monkey", c.value};
        std::string error;
        const std::optional<host::Options> o = host::parseOptions(3, const_cast<char**>(argv), error);
        ASSERT_EQ(o.has_value(), c.ok) << c.value << ": " << error;
        // A refused value must name the flag in its message; there are no parsed options to look
        // at, so the loop moves on.
        if (!c.ok) {
            EXPECT_NE(error.find("--monkey"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(o->monkey) << c.value;
        EXPECT_EQ(o->monkey->seed, c.seed) << c.value;
        EXPECT_EQ(o->monkey->events, c.events) << c.value;
    }
    // The seed 3 is a valid value by itself, so the refusal comes from the two flags being given
    // together.
    const char* both[] = {"meadowtale", "--autoplay", "--monkey", "3"};
    std::string error;
    EXPECT_FALSE(host::parseOptions(4, const_cast<char**>(both), error));
    EXPECT_NE(error.find("--monkey"), std::string::npos) << error;
}

// Adds a screen with a forbidden area to the fixture and keeps the place where each touch on it
// began.
class MonkeyTest : public HostTest {
  protected:
    // A screen with the exit panel's "yes" over most of the middle, a "no" beside it (so the
    // screen has a way on) and a listener that records where every touch begins.
    void startPanelScreen(bool withNo) {
        start([this, withNo] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("PanelLayer", &layer);
            mt::Sprite* yes = mt::Sprite::create("exitMenu/yes.png");
            yes->setPosition(480.f, 320.f);
            const mt::Size size = yes->getContentSize();
            // Scaling by the picture's own size makes it 500 x 300 whatever the file holds. Around
            // the position 480, 320 that spans 480 - 250 to 480 + 250 across and 320 - 150 to 320
            // + 150 upwards, the bounds the test below checks.
            yes->setScale(500.f / size.width, 300.f / size.height);
            layer->addChild(yes);
            if (withNo) {
                mt::Sprite* no = mt::Sprite::create("exitMenu/no.png");
                no->setPosition(850.f, 80.f);
                layer->addChild(no);
            }
            auto* touches = mt::EventListenerTouchOneByOne::create();
            touches->onTouchBegan = [this](mt::Touch* t, mt::Event*) {
                began.push_back(t->getLocation());
                return true;
            };
            mt::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches,
                                                                                                      layer);
            return scene;
        });
    }
    std::vector<mt::Vec2> began;
};

TEST_F(MonkeyTest, NeverBeginsATouchOnYesAndRecordsEveryActAsAScriptLine) {
    // Set before the screen is started, because start() builds the runner from `options`. The
    // numbers are the seed and the event count.
    options.monkey = host::MonkeySpec{5, 600};
    startPanelScreen(true);
    EXPECT_EQ(runner->run(nullptr), 0);

    // Without enough recorded touches the loop below would pass without checking anything.
    ASSERT_GT(began.size(), 100u);
    for (const mt::Vec2& p : began) {
        // The yes picture covers 230..730 x 170..470.
        EXPECT_FALSE(p.x > 230.f && p.x < 730.f && p.y > 170.f && p.y < 470.f) << p.x << "," << p.y;
    }
    const std::vector<json_t*> acts = trace("monkey");
    // At least, not exactly, 600: the end check can add acts of its own to those asked for.
    ASSERT_GE(acts.size(), 600u);
    std::string script;
    for (json_t* act : acts) script += text(act, "did") + "\n";
    std::string error;
    const std::optional<host::Script> parsed = host::parseScript(script, error);
    ASSERT_TRUE(parsed) << error;
    // Equal counts show that each act is one whole command, neither dropped by the parser nor
    // split in two.
    EXPECT_EQ(parsed->commands.size(), acts.size());
    // The newline in front ties each kind to the start of a line, so a word inside another command
    // does not count. The very first act has no newline before it and is not matched.
    for (const char* kind : {"tap ", "drag ", "wait ", "key ", "java ", "background", "foreground"})
        EXPECT_NE(script.find(std::string("\n") + kind), std::string::npos) << kind;
}

TEST_F(MonkeyTest, AScreenWithNoWayOnFailsTheRun) {
    options.monkey = host::MonkeySpec{9, 20};
    // The layer holds no button at all, so the end check finds nothing that leads on.
    start([] { return sceneWithLayer("DeadEnd"); });
    EXPECT_EQ(runner->run(nullptr), host::Monkey::kNoWayOnStatus);
    EXPECT_TRUE(std::filesystem::exists(options.outDir + "/stuck.json"));
    EXPECT_TRUE(std::filesystem::exists(options.outDir + "/stuck.png"));
    // The end check's back key is part of the run's acts.
    const std::vector<json_t*> acts = trace("monkey");
    ASSERT_FALSE(acts.empty());
    // The back key is the last act but one; one more act follows it before the run gives up.
    EXPECT_EQ(text(acts[acts.size() - 2], "did"), "key back");
    EXPECT_GE(std::count_if(acts.begin(), acts.end(), [](json_t* a) { return text(a, "did") == "key back"; }),
              4);
}

// The end check counts only a button a child can see: one that is hidden, in a hidden menu,
// fully transparent or off the screen is no way on.
TEST_F(MonkeyTest, OnlyAButtonInSightIsAWayOn) {
    // Each row changes one thing about the same button and names the exit status the run must then
    // give. The first row changes nothing, which shows that the other failures come from the
    // hiding.
    const struct {
        const char* name;
        std::function<void(mt::Menu*, mt::MenuItemImage*)> hide;
        int status;
    } cases[] = {
        {"a shown button", [](mt::Menu*, mt::MenuItemImage*) {}, 0},
        {"a hidden button", [](mt::Menu*, mt::MenuItemImage* item) { item->setVisible(false); },
         host::Monkey::kNoWayOnStatus},
        {"a button in a hidden menu", [](mt::Menu* menu, mt::MenuItemImage*) { menu->setVisible(false); },
         host::Monkey::kNoWayOnStatus},
        {"a transparent button", [](mt::Menu*, mt::MenuItemImage* item) { item->setOpacity(0); },
         host::Monkey::kNoWayOnStatus},
        {"a button off the screen", [](mt::Menu*, mt::MenuItemImage* item) { item->setPosition(1100, 1100); },
         host::Monkey::kNoWayOnStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runner.reset();
        options.monkey = host::MonkeySpec{11, 30};
        // Holding `c` by reference works because the scene is built inside start(), while this
        // turn of the loop still lasts.
        start([&c] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("OneButton", &layer);
            // The button's callback does nothing, so pressing it never leaves the screen; being in
            // sight is enough to count as a way on.
            mt::MenuItemImage* item =
                mt::MenuItemImage::create("next_btn.png", "next_btn.png", [](mt::Ref*) {});
            item->setPosition(870, 490);
            mt::Menu* menu = mt::Menu::createWithItems({item});
            layer->addChild(menu, 5);
            // Applied after the item, menu and layer are joined, so the change is the last thing
            // done to the finished screen.
            c.hide(menu, item);
            return scene;
        });
        // Starts after the launch, so only the run's own messages are collected. The capture has
        // to be fetched in every turn, as GoogleTest allows just one at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(runner->run(nullptr), c.status);
        const std::string printed = testing::internal::GetCapturedStderr();
        // The message must appear exactly when the status is not zero, and it names the layer the
        // run ended on.
        EXPECT_EQ(printed.find("monkey: no way on in OneButton") != std::string::npos, c.status != 0)
            << printed;
    }
}

// The lines of a trace file other than the monkey's own, up to the first screen capture: from
// there on the game's timing depends on how fast the machine encodes the picture (the clock keeps
// real time while a capture is outstanding), so a replay is exact only up to it.
std::vector<std::string> eventsBeforeCapture(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        json_t* j = json_loads(line.c_str(), 0, nullptr);
        if (!j) continue;
        // The text belongs to the parsed object, so it is copied before the object is released on
        // the next line.
        const std::string ev = json_string_value(json_object_get(j, "ev"));
        json_decref(j);
        // The capture line itself is left out too. A trace without one is returned to its end.
        if (ev == "capture") break;
        // Keeps the line as written rather than a few fields, so comparing two runs compares
        // everything in it, times included.
        if (ev != "monkey") out.push_back(line);
    }
    return out;
}

// Counts lines, not occurrences: a line holding `part` twice adds one.
size_t count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Plays the day twice in separate processes. The first run picks its acts from a seed; the second
// is given those acts as a script and no seed. The two traces must then agree line for line up to
// the first capture.
TEST(MonkeyReplay, TheMonkeyLinesOfARunPlayedAsAScriptGiveTheSameRun) {
    const mt::test::TempDir tmp("mt-monkey");
    const std::string& dir = tmp.str();
    std::string output;
    // No event count follows the seed, so the default of 2000 applies, which the check on `acts`
    // below relies on.
    ASSERT_EQ(runBinary("--headless --promo off --monkey 17 --trace " + dir + "/monkey.jsonl --out " + dir,
                        &output),
              0)
        << output;

    std::ifstream in(dir + "/monkey.jsonl");
    std::ofstream script(dir + "/replay.txt");
    std::string line;
    int acts = 0;
    while (std::getline(in, line)) {
        json_t* j = json_loads(line.c_str(), 0, nullptr);
        // Stricter than eventsBeforeCapture(), which skips a line it cannot parse: an act lost
        // here would make the script differ from the run.
        ASSERT_TRUE(j) << line;
        if (std::string(json_string_value(json_object_get(j, "ev"))) == "monkey") {
            script << json_string_value(json_object_get(j, "did")) << "\n";
            ++acts;
        }
        json_decref(j);
    }
    // Closing writes out what is still buffered; the second process reads this file next and would
    // otherwise miss the last acts.
    script.close();
    EXPECT_GE(acts, 2000);
    ASSERT_EQ(runBinary("--headless --promo off --script " + dir + "/replay.txt --trace " + dir +
                            "/replay.jsonl --out " + dir,
                        &output),
              0)
        << output;

    const std::vector<std::string> played = eventsBeforeCapture(dir + "/monkey.jsonl");
    const std::vector<std::string> replayed = eventsBeforeCapture(dir + "/replay.jsonl");
    EXPECT_EQ(played, replayed);
    // The run gets well into the day before the photo.
    EXPECT_GT(count(played, "\"ev\":\"entered\""), 10u);
    // Together with the count above, this keeps the comparison from passing on two empty or very
    // short lists.
    EXPECT_GT(count(played, "\"ev\":\"bridge_in\""), 10u);
}

}  // namespace
