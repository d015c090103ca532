// The runner on the virtual clock: touches through the whole input path, the timing of every
// script command, scene events, lifecycle hooks, the game ending the process, shots and dumps, and
// the Java stand-in's interstitial (its time, its cross, the back key).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "bridge/ndk_helper.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/sequence.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/director/transition_fade.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/platform/platform.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "host_fixture.h"
#include "support/http_server.h"

namespace {

// Each test starts a scene through the fixture, plays script lines, and checks what they leave
// behind: events heard by the game's listeners, trace lines, the summary, and files on disk. Time
// moves in frames of this length, so waits round to whole frames and expected times can be counted
// instead of measured. play can be called repeatedly on one runner, with the game or the bridge
// prodded in between; runner->run is used where the end of a run and its status matter. Options
// are set before start, and a test that starts again drops the old runner first.
constexpr double kFrame = 1.0 / 30;

// One touch event as the game saw it, in both coordinate systems: design counts y up from the
// bottom, pixels counts it down from the top of the window. t is the director's time, which stands
// still in the background.
struct Seen {
    std::string phase;
    mt::Vec2 design;
    mt::Vec2 pixels;
    double t;
};

// A layer whose listener records every touch and key it gets.
class RecordingTest : public HostTest {
  protected:
    // start calls the scene maker before it returns, so recordingLayer can be used right after
    // this. The screen size has to be in the options by then.
    void startRecording() {
        start([this] {
            mt::Layer* layer = nullptr;
            mt::Scene* scene = sceneWithLayer("TouchLayer", &layer);
            auto* touches = mt::EventListenerTouchOneByOne::create();
            // Copied into each callback, since this local is gone by the time a touch arrives.
            auto note = [this](const char* phase, mt::Touch* t) {
                seen.push_back({phase, t->getLocation(), t->getLocationInView(),
                                mt::Director::getInstance()->getTotalTime()});
            };
            touches->onTouchBegan = [note](mt::Touch* t, mt::Event*) {
                note("began", t);
                // Claims the touch; a listener that declines it is not sent the moves and the end.
                return true;
            };
            touches->onTouchMoved = [note](mt::Touch* t, mt::Event*) { note("moved", t); };
            touches->onTouchEnded = [note](mt::Touch* t, mt::Event*) { note("ended", t); };
            touches->onTouchCancelled = [note](mt::Touch* t, mt::Event*) { note("cancelled", t); };
            auto* keyboard = mt::EventListenerKeyboard::create();
            keyboard->onKeyPressed = [this](mt::KeyCode k, mt::Event*) { keys.push_back({k, true}); };
            keyboard->onKeyReleased = [this](mt::KeyCode k, mt::Event*) { keys.push_back({k, false}); };
            mt::EventDispatcher* d = mt::Director::getInstance()->getEventDispatcher();
            d->addEventListenerWithSceneGraphPriority(touches, layer);
            d->addEventListenerWithSceneGraphPriority(keyboard, layer);
            recordingLayer = layer;
            return scene;
        });
    }
    std::vector<Seen> seen;
    // The flag is true for a press and false for a release.
    std::vector<std::pair<mt::KeyCode, bool>> keys;
    // Borrowed from the running scene, so it is of use only while that scene lives.
    mt::Layer* recordingLayer = nullptr;
};

// Points go to pixels and back as floats, so they are compared with a small tolerance.
void expectNear(mt::Vec2 got, mt::Vec2 want, float tolerance = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST_F(RecordingTest, TouchesGoFromDesignPointsThroughWindowPixelsBackToDesignPoints) {
    options.screenWidth = 1280;
    options.screenHeight = 720;
    startRecording();
    // A tap is down, one frame, up. A drag of 4 steps is down, four moves one frame apart, and up
    // a frame after the last move: five frames, so six for both commands.
    play(
        "tap 480 320\n"
        "drag 96 64 864 576 4\n");
    // The design area stretched over 1280 x 720: x * 4/3, y * 9/8 from the top.
    const struct {
        const char* phase;
        mt::Vec2 design;
        mt::Vec2 pixels;
        // Counted from the start of the run. The tap's end and the drag's beginning share frame 1,
        // because neither up nor down takes time.
        int frame;
    } want[] = {
        {"began", {480, 320}, {640, 360}, 0}, {"ended", {480, 320}, {640, 360}, 1},
        {"began", {96, 64}, {128, 648}, 1},   {"moved", {288, 192}, {384, 504}, 2},
        {"moved", {480, 320}, {640, 360}, 3}, {"moved", {672, 448}, {896, 216}, 4},
        {"moved", {864, 576}, {1152, 72}, 5}, {"ended", {864, 576}, {1152, 72}, 6},
    };
    // Asserted, since the loop indexes want by the number of events seen.
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].phase, want[i].phase);
        expectNear(seen[i].design, want[i].design);
        expectNear(seen[i].pixels, want[i].pixels);
        EXPECT_NEAR(seen[i].t, want[i].frame * kFrame, 1e-6);
    }
    EXPECT_EQ(runner->summary().frames, 6u);
}

// After `space layer` the points are the layer's own, put where they are drawn at each touch
// (here a layer squeezed to half its height, then to a quarter); `space design` goes back.
TEST_F(RecordingTest, LayerSpacePointsLandWhereTheLayerDrawsThem) {
    startRecording();
    // Anchored at its corner, the layer keeps its bottom edge at 0 when squeezed, so at half
    // height y 320 lands at 160.
    recordingLayer->setAnchorPoint(mt::Vec2(0.f, 0.f));
    recordingLayer->setScaleY(0.5f);
    play(
        "space layer\n"
        "tap 480 320\n"
        "down 100 600\n"
        "wait 0.0333\n");
    recordingLayer->setScaleY(0.25f);
    // Both the finger and the chosen space outlast the play call before. The up is still in layer
    // points and lands at 600 / 4 = 150, not at the 300 where the finger went down.
    play(
        "up 100 600\n"
        "drag 0 400 200 400 1\n"
        "space design\n"
        "tap 480 320\n");
    // A drag of one step gives three events, the last at the same point as its only move.
    const mt::Vec2 want[] = {{480, 160}, {480, 160}, {100, 300}, {100, 150}, {0, 100},
                             {200, 100}, {200, 100}, {480, 320}, {480, 320}};
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(seen[i].design, want[i]);
    }
}

TEST_F(RecordingTest, OnlyWaitTapAndDragStepTheClock) {
    startRecording();
    play(
        "wait 0.5\n"
        "down 10 20\nmove 30 40\nup 50 60\n"
        "key back\nkey backspace\nkey other\n"
        "dump now\nshot now\n"
        "java {\"calling_method_name\":\"nobodyListens\"}\n"
        "wait 0.01\n");  // rounds to no frame at all
    // 0.5 is fifteen frames and 0.01 is 0.3 of one. A java message that nobody listens for takes
    // no time either.
    EXPECT_EQ(runner->summary().frames, 15u);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) EXPECT_NEAR(s.t, 0.5, 1e-6);
    expectNear(seen[2].design, {50, 60});
    // One key command is both the press and the release.
    const std::vector<std::pair<mt::KeyCode, bool>> wantKeys = {
        {mt::KeyCode::KEY_BACK, true},      {mt::KeyCode::KEY_BACK, false},
        {mt::KeyCode::KEY_BACKSPACE, true}, {mt::KeyCode::KEY_BACKSPACE, false},
        {mt::KeyCode::KEY_OTHER, true},     {mt::KeyCode::KEY_OTHER, false}};
    EXPECT_EQ(keys, wantKeys);
    // A shot waits for the next frame; without one the frame as it stands is taken at the end.
    EXPECT_FALSE(std::filesystem::exists(options.outDir + "/now.png"));
    // Takes the waiting shot without stepping, so the frame count stays at 15.
    runner->finish();
    EXPECT_TRUE(std::filesystem::exists(options.outDir + "/now.png"));
    EXPECT_EQ(runner->summary().frames, 15u);
}

TEST_F(RecordingTest, AStrayMoveOrUpIsDroppedAndASecondDownEndsTheFirstTouch) {
    startRecording();
    play("move 1 1\nup 1 1\ndown 10 10\ndown 20 20\nup 30 30\n");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[1].phase, "ended");
    // The first touch ends where it last was, not where the second finger comes down.
    expectNear(seen[1].design, {10, 10});
    EXPECT_EQ(seen[2].phase, "began");
    EXPECT_EQ(seen[3].phase, "ended");
    expectNear(seen[3].design, {30, 30});
}

TEST_F(RecordingTest, TheInterstitialTakesTouchesAndKeysUntilItClosesOnTime) {
    options.interstitialSeconds = 1.5;
    startRecording();
    // The finger stays down, so that the interstitial has a touch to cancel.
    play("down 100 100\nwait 0.5\n");
    SendMessageWithParams("loadAdMobInterstitial");
    const double shownAt = mt::Director::getInstance()->getTotalTime();
    // It is up at once, without a frame in between.
    ASSERT_TRUE(runner->standIn().interstitialUp());
    // The tap takes one frame and the wait 42, together 43 of the 45 frames in 1.5 seconds, so the
    // interstitial is still up for the checks below.
    play("move 200 200\nup 200 200\ntap 300 300\nkey backspace\nkey other\nwait 1.4\n");
    // The finger the interstitial interrupted was cancelled; nothing else reached the game.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].phase, "cancelled");
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(trace("bridge_in").empty());
    // A touch that begins on the interstitial stays its own after it has gone.
    play("down 400 400\nwait 0.1\nup 400 400\ntap 500 500\n");
    EXPECT_FALSE(runner->standIn().interstitialUp());
    auto closes = trace("bridge_in");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(text(closes[0], "json"), "{\"calling_method_name\":\"onCloseReturn\"}");
    // The tolerance is far below a frame of 0.033, so the close has to fall on the exact frame.
    EXPECT_NEAR(timeOf(closes[0]), shownAt + 1.5, 0.0005);
    ASSERT_EQ(seen.size(), 4u);
    expectNear(seen[2].design, {500, 500});
}

TEST_F(RecordingTest, TheInterstitialClosesByATapOnItsCrossOrTheBackKeyAsOnAPhone) {
    // The cross is the top-right box 860..920 x 560..620 (design points) on any screen.
    const struct {
        const char* name;
        int screenWidth, screenHeight;
        // A touch counts only if it both begins and ends on the cross. 862 618 lies two points
        // inside its top-left corner, and 850 590 misses its left edge by ten.
        const char* input;
        bool closes;
    } cases[] = {
        {"a tap on the cross", 960, 640, "tap 890 590", true},
        {"a tap on the cross of a wider screen", 1280, 720, "tap 862 618", true},
        {"the back key", 960, 640, "key back", true},
        {"pressed on the cross, let go beside it", 960, 640, "down 890 590\nmove 700 400\nup 700 400", false},
        {"pressed beside it, let go on it", 960, 640, "down 700 400\nmove 890 590\nup 890 590", false},
        {"a tap just beside it", 960, 640, "tap 850 590", false},
        {"the other keys", 960, 640, "key backspace\nkey other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the case before, so the options set below apply to a fresh run.
        runner.reset();
        // The recordings belong to the test and not to the runner, so they have to be emptied by
        // hand.
        seen.clear();
        keys.clear();
        options.screenWidth = c.screenWidth;
        options.screenHeight = c.screenHeight;
        // Long enough that a close right after the input can only have come from the input.
        options.interstitialSeconds = 5.0;
        startRecording();
        play("wait 0.5\n");
        SendMessageWithParams("loadAdMobInterstitial");
        const double shownAt = mt::Director::getInstance()->getTotalTime();
        play(c.input);
        EXPECT_EQ(runner->standIn().interstitialUp(), !c.closes);
        std::vector<json_t*> closes = trace("bridge_in");
        ASSERT_EQ(closes.size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_LT(timeOf(closes[0]), shownAt + 0.1) << "at once, not when it would close by itself";
        }
        // Closed or not, the game heard nothing of it but the one "onCloseReturn".
        EXPECT_TRUE(seen.empty());
        EXPECT_TRUE(keys.empty());
        // Goes past the 5 seconds. One that was still up has now closed by itself, and one already
        // closed must not report again, so a single message is expected either way.
        play("wait 5\n");
        closes = trace("bridge_in");
        ASSERT_EQ(closes.size(), 1u) << "it closes once";
        EXPECT_EQ(text(closes[0], "json"), "{\"calling_method_name\":\"onCloseReturn\"}");
    }
}

// The banner is a view over the top of the screen: while it is shown, a touch that begins in
// its strip (100 pixels of a 720-pixel window: design y above 551.1) never reaches the game; a
// game touch that moves into the strip stays the game's; hidden, the strip is the game's again.
TEST_F(RecordingTest, TheShownBannerStripTakesTheTouchesThatBeginInIt) {
    options.screenWidth = 1280;
    options.screenHeight = 720;
    startRecording();
    // Showing is enough for the strip to take touches; no banner was loaded first. Its lower edge
    // is at 640 - 100 * 640 / 720 = 551.1.
    SendMessageWithParams("showAd");
    // The first two begin at 560 and 555, above the edge, and the drag stays lost to the game even
    // after leaving the strip. The last begins at 300 and gives four events: began, two moves,
    // ended.
    play(
        "tap 480 560\n"
        "drag 480 555 480 300 2\n"
        "drag 480 300 480 620 2\n");
    ASSERT_EQ(seen.size(), 4u) << "only the drag that began below the strip";
    expectNear(seen[0].design, {480, 300});
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[3].phase, "ended");
    expectNear(seen[3].design, {480, 620});
    SendMessageWithParams("hideAd");
    seen.clear();
    play("tap 480 620\n");
    ASSERT_EQ(seen.size(), 2u);
    expectNear(seen[0].design, {480, 620});
}

TEST_F(HostTest, AnInterstitialThatNeverClosesAndOneAtATime) {
    // An empty value means that it does not close by itself.
    options.interstitialSeconds.reset();
    start([] { return sceneWithLayer("Still"); });
    SendMessageWithParams("loadAdMobInterstitial");
    // Asking again while one is up must not close the first or send the game a message.
    SendMessageWithParams("loadAdMobInterstitial");
    play("wait 60\n");
    EXPECT_TRUE(runner->standIn().interstitialUp());
    EXPECT_TRUE(trace("bridge_in").empty());
}

TEST_F(HostTest, TheBannerSizeIsReportedOneSecondAfterItIsAskedFor) {
    const struct {
        int bannerPx;
        const char* report;
    } cases[] = {
        {100, R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})"},
        {57, R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"57"}})"},
        {0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bannerPx);
        runner.reset();
        options.bannerPx = c.bannerPx;
        start([] { return sceneWithLayer("Banner"); });
        play("wait 0.2\n");
        SendMessageWithParams("loadAdMobBanner");
        SendMessageWithParams("showAd");
        // Being shown is separate from having a size: this holds for a height of 0 too.
        EXPECT_TRUE(runner->standIn().bannerShown());
        // 0.9666 * 30 is 28.998, which rounds to 29 frames, and the 0.0334 below adds the
        // thirtieth. The report is due on that one, at 0.2 + 1 seconds.
        play("wait 0.9666\n");
        EXPECT_TRUE(trace("bridge_in").empty()) << "one frame early";
        play("wait 0.0334\n");
        auto in = trace("bridge_in");
        if (!c.report) {
            // Waits well past the due time, to tell a report that is not sent from one that is
            // merely late.
            play("wait 5\n");
            EXPECT_TRUE(trace("bridge_in").empty());
            continue;
        }
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(text(in[0], "json"), c.report);
        EXPECT_NEAR(timeOf(in[0]), 1.2, 0.0005);
        SendMessageWithParams("hideAd");
        EXPECT_FALSE(runner->standIn().bannerShown());
    }
}

TEST_F(HostTest, SceneEventsNameTheLayerAndFollowTheFade) {
    start([] { return sceneWithLayer("First"); });
    play("wait 1\n");
    // A fade of 0.5 is 15 frames: the scene event comes with the change at frame 30, and entered
    // at frame 45, when the fade is over. Both name the new scene's layer, not the transition.
    mt::Director::getInstance()->replaceScene(mt::TransitionFade::create(0.5f, sceneWithLayer("Second")));
    play("wait 1\n");
    // Collected as event, class and frame number, so one comparison checks the order as well.
    std::vector<std::string> got;
    for (json_t* line : trace()) {
        const std::string ev = text(line, "ev");
        if (ev == "scene" || ev == "entered")
            got.push_back(ev + " " + text(line, "class") + " " +
                          std::to_string(std::lround(timeOf(line) * 30)));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"scene First 0", "entered First 0", "scene Second 30",
                                             "entered Second 45"}));
    EXPECT_EQ(runner->summary().scenesEntered, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(HostTest, BackgroundAndForegroundRunTheHooksOnceEach) {
    start([] { return sceneWithLayer("Life"); });
    // Each repeated command finds the game already in that state and must not run the hook again.
    play("wait 1\nbackground\nbackground\nwait 2\nforeground\nforeground\nwait 1\n");
    EXPECT_EQ(app->backgrounds, 1);
    EXPECT_EQ(app->foregrounds, 1);
    std::vector<std::string> got;
    for (json_t* line : trace()) {
        const std::string ev = text(line, "ev");
        if (ev == "background" || ev == "foreground") {
            got.push_back(ev + " " + std::to_string(std::lround(timeOf(line) * 30)));
            // The event name and the time, with nothing else on the line.
            EXPECT_EQ(json_object_size(line), 2u);
        }
    }
    // The waits pass on the run's clock also in the background; the game's own clock stood still.
    EXPECT_EQ(got, (std::vector<std::string>{"background 30", "foreground 90"}));
    EXPECT_NEAR(runner->clock(), 4.0, 1e-6);
    // 1 + 1: the 2 seconds between background and foreground are left out.
    EXPECT_NEAR(mt::Director::getInstance()->getTotalTime(), 2.0, 1e-6);

    // A run left in the background still ends at --seconds.
    runner.reset();
    options.seconds = 3.0;
    start([] { return sceneWithLayer("Life"); });
    std::string error;
    auto script = host::parseScript("wait 1\nbackground\n", error);
    // No foreground follows, so only the time limit can end this run: 30 frames in front and 60 in
    // the background make 90.
    EXPECT_EQ(runner->run(&*script), 0);
    EXPECT_EQ(runner->summary().frames, 90u);
}

TEST_F(HostTest, TheGameEndingTheProcessStopsTheRunWithItsStatus) {
    start([] {
        mt::Layer* layer = nullptr;
        mt::Scene* scene = sceneWithLayer("Quitter", &layer);
        layer->runAction(mt::Sequence::create({mt::DelayTime::create(0.5f), mt::CallFunc::create([] {
                                                   mt::Director::getInstance()->end();
                                                   // Whatever the call still does after this must not
                                                   // show in the trace; the log line below would
                                                   // otherwise follow the exit event.
                                                   mt::Platform::exitProcess(3);
                                                   mt::log("on the way out of the call");
                                               })}));
        return scene;
    });
    std::string error;
    // The wait reaches far past the exit at 0.5, and the shot would leave a file if the script
    // went on.
    auto script = host::parseScript("wait 2\nshot never\n", error);
    ASSERT_TRUE(script);
    // The status the game gave becomes the result of the run.
    EXPECT_EQ(runner->run(&*script), 3);
    EXPECT_TRUE(runner->gameExited());
    auto lines = trace();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(text(lines.back(), "ev"), "exit") << "nothing follows the end of the process";
    EXPECT_EQ(json_integer_value(json_object_get(lines.back(), "status")), 3);
    EXPECT_NEAR(timeOf(lines.back()), 0.5, 0.02);
    EXPECT_EQ(runner->summary().frames, 15u) << "no frame after the exit";
    EXPECT_FALSE(std::filesystem::exists(options.outDir + "/never.png")) << "no command after the exit";
}

TEST_F(HostTest, SecondsCutTheScriptShortAndAScriptlessRunPlaysTheDefault) {
    options.seconds = 1.0;
    start([] { return sceneWithLayer("Timed"); });
    std::string error;
    auto script = host::parseScript("wait 0.5\nwait 5\nquit\n", error);
    // The limit falls inside the second wait, 15 frames in, so quit is not reached. Being cut
    // short still counts as success.
    EXPECT_EQ(runner->run(&*script), 0);
    EXPECT_EQ(runner->summary().frames, 30u);

    runner.reset();
    options.seconds.reset();
    start([] { return sceneWithLayer("Timed"); });
    // With neither a script nor a limit, the runner's own default length applies.
    EXPECT_EQ(runner->run(nullptr), 0);
    EXPECT_EQ(runner->summary().frames, static_cast<unsigned long>(host::Runner::kDefaultSeconds * 30));

    // With --seconds past the script's end the run goes on to it.
    runner.reset();
    options.seconds = 2.0;
    start([] { return sceneWithLayer("Timed"); });
    script = host::parseScript("wait 0.5\n", error);
    // 15 frames come from the script and 45 more follow it.
    EXPECT_EQ(runner->run(&*script), 0);
    EXPECT_EQ(runner->summary().frames, 60u);
}

TEST_F(HostTest, JavaLinesReachTheNativeEntryOnce) {
    int calls = 0;
    std::string got;
    start([&] {
        mt::Layer* layer = nullptr;
        mt::Scene* scene = sceneWithLayer("Bridge", &layer);
        // Registered under the method name that the java line carries, which is how the message
        // finds its handler.
        NDKHelper::AddSelector(
            "test", "onCloseReturn", [&](mt::Node*, const BridgeValue&) { ++calls; }, layer);
        return scene;
    });
    // The wait leaves room for a second delivery, if there were one, to show in the count.
    play("java {\"calling_method_name\":\"onCloseReturn\"}\nwait 0.1\n");
    EXPECT_EQ(calls, 1);
    auto in = trace("bridge_in");
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(text(in[0], "json"), "{\"calling_method_name\":\"onCloseReturn\"}");
    // A malformed line is the game's to report.
    play("java {oops\n");
    // The broken line is passed on and traced like the good one; the one complaint goes to stderr.
    EXPECT_EQ(trace("bridge_in").size(), 2u);
    EXPECT_EQ(trace("stderr").size(), 1u);
}

TEST_F(HostTest, SavePhotoCopiesTheCaptureIntoTheGalleryUnderNewNames) {
    start([] { return sceneWithLayer("Photo"); });
    // No capture has been written yet, so nothing reaches the gallery.
    SendMessageWithParams("savePhoto");
    EXPECT_TRUE(runner->standIn().savedPhotos().empty()) << "nothing to save yet";
    EXPECT_TRUE(trace("log").empty()) << "the Java side's complaint is not the engine's log";
    const std::string photo = runner->writablePath() + "GalleryImageName.png";
    // Any picture can play the capture; what counts is the file name and the writable folder.
    std::filesystem::copy_file(MT_TEST_ASSETS "/Main/play-btn.png", photo);
    // Saving the same capture twice must give two numbered files, not one overwritten.
    SendMessageWithParams("savePhoto");
    SendMessageWithParams("savePhoto");
    const std::string gallery = runner->writablePath() + "gallery/";
    EXPECT_EQ(runner->standIn().savedPhotos(),
              (std::vector<std::string>{gallery + "photo-1.png", gallery + "photo-2.png"}));
    EXPECT_EQ(std::filesystem::file_size(gallery + "photo-2.png"), std::filesystem::file_size(photo));
    EXPECT_TRUE(std::filesystem::exists(photo)) << "copied, not moved";
}

// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Zeroed, so a file that cannot be read gives {0, 0}, which matches no expected size.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // PNG stores numbers high byte first: the bytes 0, 0, 1, 224 are 256 + 224 = 480.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST_F(HostTest, AShotIsTheNextFrameAtTheWindowsSize) {
    options.screenWidth = 480;
    options.screenHeight = 270;
    mt::Sprite* mover = nullptr;
    start([&] {
        mt::Layer* layer = nullptr;
        mt::Scene* scene = sceneWithLayer("Shots", &layer);
        mover = mt::Sprite::create("Main/play-btn.png");
        mover->setPosition(100, 320);
        layer->addChild(mover);
        return scene;
    });
    // No frame follows in this call, so the shot is still waiting when the sprite is moved.
    play("shot first\n");
    mover->setPosition(860, 320);
    // The first frame of the first wait serves the waiting shot. The other two then wait together
    // and are both taken from the next frame.
    play("wait 0.1\nshot second\nshot third\nwait 0.1\n");
    EXPECT_EQ(runner->summary().shotsWritten, 3);
    for (const char* name : {"first", "second", "third"}) {
        const std::string path = options.outDir + "/" + name + ".png";
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_EQ(pngSize(path), std::make_pair(480, 270));
    }
    // The first shot waited for the frame in which the button had moved.
    std::ifstream a(options.outDir + "/first.png", std::ios::binary),
        b(options.outDir + "/second.png", std::ios::binary);
    std::string first((std::istreambuf_iterator<char>(a)), {}),
        second((std::istreambuf_iterator<char>(b)), {});
    // second shows the button at rest in its new place; had first caught the old place, the bytes
    // would differ.
    EXPECT_EQ(first, second);
}

}  // namespace

namespace {

// The only test that takes wall-clock time: that is what it checks.
TEST_F(HostTest, WhileARequestIsOutstandingTheClockKeepsRealTime) {
    mt::test::HttpServer server;
    server.addSilentRoute("/silent");
    server.addRoute("/quick", 200, "ok");
    start([] { return sceneWithLayer("Net"); });
    auto send = [](const std::string& url) {
        mt::HttpRequest* request = mt::HttpRequest::create();
        request->setUrl(url);
        request->setRequestType(mt::HttpRequest::Type::GET);
        mt::HttpClient::getInstance()->send(request);
    };
    using Clock = std::chrono::steady_clock;
    send(server.url("/quick"));
    auto begin = Clock::now();
    // A minute on the virtual clock. Once the quick answer is in, frames no longer wait for real
    // time, so this takes only a few real seconds at most.
    play("wait 60\n");
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5)) << "an answer that came ends the pacing";
    EXPECT_EQ(trace("http_done").size(), 1u);

    send(server.url("/silent"));
    begin = Clock::now();
    play("wait 0.3\n");
    // Nine frames at real speed are 300 ms; 10 ms are allowed for rounding.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(290));
    // The silent request is still outstanding, so the client is taken down while the server is
    // alive.
    mt::HttpClient::destroyInstance();
}

// Headless, a shot whose pictures are still decoding is drawn later, from the frame as it was:
// what the game changes meanwhile does not reach it.
TEST_F(HostTest, AShotDrawnLaterIsTheFrameItWasTakenIn) {
    mt::Layer* layer = nullptr;
    start([&] { return sceneWithLayer("Shots", &layer); });
    play("wait 0.1\n");
    // Executes the commands one at a time. A failed ASSERT in here leaves only the lambda, not the
    // test.
    auto frames = [&](const std::string& text) {  // without settling the shots
        std::string error;
        std::optional<host::Script> script = host::parseScript(text, error);
        ASSERT_TRUE(script) << error;
        for (const host::ScriptCommand& c : script->commands) runner->execute(c);
    };
    // A picture new to the cache, so that it is still decoding when the shot's frame ends.
    mt::Sprite* sprite = mt::Sprite::create("Main/sky.png");
    sprite->setPosition(480, 320);
    layer->addChild(sprite);
    // 0.04 is 1.2 frames, rounded to one: the frame this shot is taken in. The changes below come
    // after it and must not show.
    frames("shot first\nwait 0.04\n");
    sprite->setPosition(100, 100);
    sprite->setScale(0.3f);
    frames("shot moved\nwait 0.04\n");
    // Back to the state of the first shot, so that the last one has to match it.
    sprite->setPosition(480, 320);
    sprite->setScale(1.f);
    frames("shot again\nwait 0.04\n");
    // Gone before the shots are settled, so one drawn from the live scene would lack the sprite.
    sprite->removeFromParent();
    // Finishes the shots still outstanding, so it has to come before the count and the files are
    // read.
    runner->settleShots();
    EXPECT_EQ(runner->summary().shotsWritten, 3);
    auto bytes = [&](const char* name) {
        std::ifstream in(options.outDir + "/" + name + ".png", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(bytes("first"), bytes("again"));
    // Without this, three shots drawn from one and the same state would pass the comparison above.
    EXPECT_NE(bytes("first"), bytes("moved"));
}

}  // namespace
