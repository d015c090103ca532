// The message bridge inside the game: callbacks by name on their targets, the banner-size
// report, and what happens to messages that cannot be delivered.
#include "bridge/ndk_helper.h"

#include <gtest/gtest.h>

#include "engine/director/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/storage/settings.h"
#include "support/game_harness.h"

namespace {

constexpr double kFrame = 1.0 / 30;

// One delivered callback: the node it was given and its own copy of the parameters, kept for
// checks after the frame.
struct Call {
    mt::Node* target;
    BridgeValue data;
};

class Bridge : public ::testing::Test {
  protected:
    // The harness has to exist before any node is created, so the scene is built in the body,
    // after the member `game`. `layer` is a plain pointer into the running scene's tree and serves
    // as the live callback target.
    explicit Bridge(GameHarness::Options options = {}) : game(options) {
        mt::Scene* scene = mt::Scene::create();
        layer = mt::Layer::create();
        scene->addChild(layer);
        game.runScene(scene);
    }
    // The callback holds `calls` by reference, so the vector must outlive every frame that may
    // still deliver a message to it.
    BridgeCallback recorder(std::vector<Call>& calls) {
        return [&calls](mt::Node* target, const BridgeValue& data) { calls.push_back({target, data}); };
    }
    std::vector<std::string> stderrLines() const {
        std::vector<std::string> lines;
        for (const auto& e : game.events("stderr")) lines.push_back(GameHarness::field(e, "text"));
        return lines;
    }

    GameHarness game;
    mt::Layer* layer = nullptr;
};

// Scalars reach the callback as text: true becomes "1", false "0", 7 becomes "7" and 2.5 becomes
// "2.5". A JSON null stays a null value, also inside an array, and is not turned into empty text.
TEST_F(Bridge, CallbackRunsOnItsTargetAtTheNextActionStepWithConvertedParams) {
    std::vector<Call> calls;
    NDKHelper::AddSelector("g", "answer", recorder(calls), layer);
    game.sendJava(R"({"calling_method_name":"answer","calling_method_params":)"
                  R"({"ok":true,"no":false,"n":7,"r":2.5,"s":"x","a":[1,null],"z":null}})");
    EXPECT_TRUE(calls.empty()) << "runs as an action, not inside the native entry";
    game.advance(kFrame);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, layer);
    EXPECT_EQ(calls[0].data, BridgeValue::dictionary({{"ok", "1"},
                                                      {"no", "0"},
                                                      {"n", "7"},
                                                      {"r", "2.5"},
                                                      {"s", "x"},
                                                      {"a", BridgeValue::array({"1", BridgeValue()})},
                                                      {"z", BridgeValue()}}));
    // Without a params member the callback still runs, and gets a null value rather than an empty
    // dictionary.
    game.sendJava(R"({"calling_method_name":"answer"})");
    game.advance(kFrame);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].data.isNull());
}

// Two groups hold the same name. Only the entry added first is called; the second takes over once
// the first one's group is removed.
TEST_F(Bridge, FirstEntryOfTheNameWinsAndGroupsAreReplaced) {
    std::vector<Call> first, second;
    NDKHelper::AddSelector("a", "same", recorder(first), layer);
    NDKHelper::AddSelector("b", "same", recorder(second), layer);
    game.sendJava(R"({"calling_method_name":"same"})");
    // Sent in the same frame as a known name, an unknown one must add no call: `first` still ends
    // with exactly one.
    game.sendJava(R"({"calling_method_name":"unknown"})");
    game.advance(kFrame);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_TRUE(second.empty());
    NDKHelper::RemoveSelectorsInGroup("a");
    game.sendJava(R"({"calling_method_name":"same"})");
    game.advance(kFrame);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(Bridge, MessageForADestroyedTargetIsDropped) {
    std::vector<Call> calls;
    mt::Layer* doomed = mt::Layer::create();
    layer->addChild(doomed);
    NDKHelper::AddSelector("g", "late", recorder(calls), doomed);
    // Queued for the target, which then dies before its next step...
    game.sendJava(R"({"calling_method_name":"late"})");
    // No frame has passed since the send, so the callback is still waiting when its target leaves
    // the tree.
    layer->removeChild(doomed);
    game.advance(kFrame);
    // ...and asked for after it has gone.
    game.sendJava(R"({"calling_method_name":"late"})");
    game.advance(kFrame);
    EXPECT_TRUE(calls.empty());
}

// Two kinds of bad message are told apart. Valid JSON of the wrong shape is dropped without a
// word; text that does not parse is dropped with one stderr line that names the line of the error.
TEST_F(Bridge, MalformedAndMisshapenMessagesAreDropped) {
    std::vector<Call> calls;
    NDKHelper::AddSelector("g", "m", recorder(calls), layer);
    // Each entry parses as JSON. The last has a known name, but its bundleid is a number where a
    // banner report carries a string, so it counts neither as a report nor as a callback message.
    const char* const dropped[] = {
        "[1,2]",
        "42",
        "\"m\"",
        "null",
        "{}",
        R"({"calling_method_name":5})",
        R"({"calling_method_name":null})",
        R"({"calling_method_name":"m","calling_method_params":{"bundleid":64}})",
    };
    for (const char* text : dropped) game.sendJava(text);
    game.advance(kFrame);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(stderrLines().empty());
    // A banner report that is accepted sets scaleY to true, so false here shows that the numeric
    // bundleid was not taken for one.
    EXPECT_FALSE(mt::Settings::getInstance()->getBoolForKey("scaleY", false));

    game.sendJava("{\"calling_method_name\":\n\"m\",,}");
    game.sendJava("");
    const std::vector<std::string> lines = stderrLines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 compares only the start of the line, so the parser's own wording after
    // the prefix may change.
    EXPECT_EQ(lines[0].rfind("error: on line 2: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("error: on line 1: ", 0), 0u) << lines[1];
    game.advance(kFrame);
    EXPECT_TRUE(calls.empty());
}

// The Java side refuses each message by returning false. "showAd" is still recorded as an attempt,
// while the empty name never gets that far.
TEST(BridgeOut, MessagesToAMissingJavaMethodAreDropped) {
    GameHarness::Options noJava;
    noJava.javaSide = [](const std::string&) { return false; };
    GameHarness game(noJava);
    SendMessageWithParams("showAd");
    SendMessageWithParams("");
    EXPECT_EQ(game.sentNames(), std::vector<std::string>{"showAd"});
}

class BannerReport : public Bridge {
  protected:
    // window720() is static because it runs before the base class, and with it the harness, is
    // constructed.
    BannerReport() : Bridge(window720()) {}
    static GameHarness::Options window720() {
        GameHarness::Options o;
        o.windowWidth = 1280;
        o.windowHeight = 720;
        return o;
    }
    std::vector<std::string> logText() const {
        std::vector<std::string> lines;
        for (const auto& e : game.logLines()) lines.push_back(GameHarness::field(e, "text"));
        return lines;
    }
};

// The report is handled inside sendJava, with no frame needed, and needs only a registered name:
// the entry's target has already gone. The logged scale is the share of the screen left above the
// banner, 1 - 64 / 720 = 0.911111.
TEST_F(BannerReport, StoresTheHeightAndHidesTheBannerWithoutATarget) {
    mt::Layer* doomed = mt::Layer::create();
    layer->addChild(doomed);
    std::vector<Call> calls;
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder(calls), doomed);
    layer->removeChild(doomed);
    game.advance(kFrame);

    game.sendJava(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"64"}})");
    mt::Settings* settings = mt::Settings::getInstance();
    EXPECT_EQ(settings->getIntegerForKey("adData", 0), 64);
    EXPECT_TRUE(settings->getBoolForKey("scaleY", false));
    EXPECT_EQ(game.sentNames(), std::vector<std::string>{"hideAd"});
    EXPECT_EQ(logText(), (std::vector<std::string>{"ad size form java 64.000000", "device scene height 720",
                                                   "scale of scene 0.911111", "breaked here"}));
    // A queued callback would run in this frame, so it has to pass before `calls` can be said to
    // stay empty.
    game.advance(kFrame);
    EXPECT_TRUE(calls.empty()) << "the report runs no callback";
}

TEST_F(BannerReport, NeedsAnEntryOfItsName) {
    game.sendJava(R"({"calling_method_name":"unknownName","calling_method_params":{"bundleid":"64"}})");
    // The default of -1 can't come from a report, so reading it back shows that nothing was
    // stored.
    EXPECT_EQ(mt::Settings::getInstance()->getIntegerForKey("adData", -1), -1);
    EXPECT_TRUE(game.sentNames().empty());
}

// The entry is called "any", so it is the bundleid, not a special method name, that makes a
// message a banner report.
TEST_F(BannerReport, HeightIsTheLeadingDigitsOfTheText) {
    std::vector<Call> calls;
    NDKHelper::AddSelector("g", "any", recorder(calls), layer);
    // Reading stops at the first character that is no digit: "12px" gives 12, while "abc", "-5"
    // and "" have no leading digit and give 0. Settings carry over between cases, so "abc" must
    // overwrite the 12 before it.
    const std::pair<const char*, int> cases[] = {{"100", 100}, {"12px", 12}, {"abc", 0}, {"-5", 0}, {"", 0}};
    for (const auto& [text, height] : cases) {
        game.sendJava(std::string(R"({"calling_method_name":"any","calling_method_params":{"bundleid":")") +
                      text + "\"}}");
        EXPECT_EQ(mt::Settings::getInstance()->getIntegerForKey("adData", -1), height) << text;
    }
    // Digits beyond any int saturate (and such a banner is no banner).
    game.sendJava(
        R"({"calling_method_name":"any","calling_method_params":{"bundleid":"99999999999999999999"}})");
    // The height stops at the largest int, 2147483647, instead of wrapping round; that is above
    // the limit of 720 / 4 = 180, so the usual refusal is logged.
    EXPECT_TRUE(
        game.logged("banner height 2147483647 is more than a quarter of the screen height 720, not used"));
}

// A quarter of the 720-pixel screen is the highest banner the scenes are squeezed below; a
// higher report is dropped as a malformed one is, with one line: nothing stored, no "hideAd",
// so the scenes stay as while no banner is known.
TEST_F(BannerReport, AHeightAboveAQuarterOfTheScreenIsNotUsed) {
    std::vector<Call> calls;
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", recorder(calls), layer);
    mt::Settings* settings = mt::Settings::getInstance();
    game.sendJava(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"181"}})");
    EXPECT_EQ(logText(), std::vector<std::string>{
                             "banner height 181 is more than a quarter of the screen height 720, not used"});
    EXPECT_EQ(settings->getIntegerForKey("adData", -1), -1);
    EXPECT_FALSE(settings->getBoolForKey("scaleY", false));
    EXPECT_TRUE(game.sentNames().empty());

    // 180 is exactly a quarter of 720 and still accepted, so the limit is inclusive; the scale
    // becomes 1 - 180 / 720 = 0.75.
    game.sendJava(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"180"}})");
    EXPECT_EQ(settings->getIntegerForKey("adData", -1), 180);
    EXPECT_TRUE(settings->getBoolForKey("scaleY", false));
    EXPECT_TRUE(game.logged("scale of scene 0.750000"));
    game.advance(kFrame);
    // The target is alive this time, yet neither the refused report nor the accepted one runs its
    // callback.
    EXPECT_TRUE(calls.empty());
}

}  // namespace
