// The command line: every flag with its value, the defaults, and the usage errors.
#include "host/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds argument lists to the option parser and checks what comes back: options on success, or no
// value and a message in error. The helper puts a program name first, as main would receive it,
// and points argv at strings it owns for the length of the call. Taking args by value lets it
// insert and hand out writable characters without touching the caller's list. The tests go from
// plain values to promotion addresses, then to malformed values, and last to flags that are well
// formed but refused for what they are combined with.
std::optional<host::Options> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "meadowtale");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return host::parseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(Options, DefaultsAndEveryFlag) {
    std::string error;
    // An empty list leaves only the program name, so the result is the defaults alone.
    auto d = parse({}, error);
    ASSERT_TRUE(d) << error;
    EXPECT_FALSE(d->headless);
    EXPECT_EQ(d->outDir, "out");
    EXPECT_EQ(d->screenWidth, 960);
    EXPECT_EQ(d->screenHeight, 640);
    EXPECT_EQ(d->promo, "embedded");
    EXPECT_EQ(d->bannerPx, 100);
    // This is an optional, and an empty one is unequal to 2.0, so the line also checks that it is
    // set.
    EXPECT_EQ(d->interstitialSeconds, 2.0);
    EXPECT_EQ(d->seed, 1);
    // Empty means that no length was asked for, which is not the same as 0 seconds.
    EXPECT_FALSE(d->seconds);
    EXPECT_FALSE(d->drawEveryFrame);

    // "-" and "-7" start like flags but are taken as values, because the flag before them needs
    // one. --headless also has to be here for --draw-every-frame, which is refused without it.
    auto o = parse({"--headless",
                    "--script",
                    "-",
                    "--seconds",
                    "12.5",
                    "--trace",
                    "-",
                    "--out",
                    "shots",
                    "--assets",
                    "/a",
                    "--writable",
                    "/w",
                    "--screen",
                    "1280x720",
                    "--promo",
                    "http://127.0.0.1:8080/",
                    "--banner",
                    "0",
                    "--interstitial",
                    "never",
                    "--seed",
                    "-7",
                    "--draw-every-frame"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->scriptPath, "-");
    EXPECT_EQ(o->seconds, 12.5);
    EXPECT_EQ(o->tracePath, "-");
    EXPECT_EQ(o->outDir, "shots");
    EXPECT_EQ(o->assetsDir, "/a");
    EXPECT_EQ(o->writableDir, "/w");
    EXPECT_EQ(o->screenWidth, 1280);
    EXPECT_EQ(o->screenHeight, 720);
    EXPECT_EQ(o->promo, "http://127.0.0.1:8080") << "a trailing slash would double the paths' own";
    // Zero is accepted, unlike the -3 refused further down.
    EXPECT_EQ(o->bannerPx, 0);
    // "never" is kept as an empty optional, so it cannot be mistaken for a length of 0.
    EXPECT_FALSE(o->interstitialSeconds);
    EXPECT_EQ(o->seed, -7);
    EXPECT_TRUE(o->drawEveryFrame);
    // Asking for help is a successful parse with a field set, not an error.
    EXPECT_TRUE(parse({"--help"}, error)->help);
}

TEST(Options, PromotionAddresses) {
    // Two plain words are accepted, in lower case only. Anything else needs http or https and a
    // host, with a port and a path if wanted. A colon after the host must be followed by digits
    // alone, so nothing or 80x after it fails, and brackets hold the colons of an IPv6 host. A
    // query is refused.
    const struct {
        const char* value;
        bool ok;
    } cases[] = {
        {"off", true},           {"embedded", true},          {"http://example.org", true},
        {"https://h:443", true}, {"http://[::1]:9000", true}, {"http://h/prefix", true},
        {"ftp://h", false},      {"http://", false},          {"http://:80", false},
        {"http://h:", false},    {"http://h:80x", false},     {"http://h?q=1", false},
        {"example.org", false},  {"Embedded", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string error;
        EXPECT_EQ(parse({"--promo", c.value}, error).has_value(), c.ok) << error;
    }
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
    const struct {
        // -1 and inf are numbers but no usable length, and 0x640 gives a width of 0. 960x640x2 and
        // 2s begin well and leave a rest, so a value has to be used up to its end.
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--script"}, "missing value for --script"},
        {{"--seconds", "-1"}, "--seconds needs a number of seconds, not \"-1\""},
        {{"--seconds", "inf"}, "--seconds needs a number of seconds, not \"inf\""},
        {{"--screen", "0x640"}, "--screen needs WxH, not \"0x640\""},
        {{"--screen", "960x640x2"}, "--screen needs WxH, not \"960x640x2\""},
        {{"--banner", "-3"}, "--banner needs a height in pixels, not \"-3\""},
        {{"--interstitial", "2s"}, "--interstitial needs seconds or never, not \"2s\""},
        {{"--seed", "x"}, "--seed needs an integer, not \"x\""},
        {{"--scene", "Spa"},
         "--scene needs one of Policy Splash MainMenu GamePlayScenePostComes GamePlaySceneGrowing "
         "GamePlaySceneSpa "
         "GamePlaySceneCuttingCrop GamePlaySceneEating GamePlaySceneGrownVegis GamePlaySceneGoingToMarket "
         "GamePlaySceneMarketDelivery GamePlaySceneDressing GamePlaySceneSnapShot, not \"Spa\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Fresh for each case, so a message left by the one before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(parse(c.args, error));
        // The whole text is compared, so a scene name added to the parser also has to be added to
        // the list above.
        EXPECT_EQ(error, c.error);
    }
}

// A flag that does nothing without another one is refused, not ignored: the report flags of the
// asset check without it, the random start without the autoplay (even of 0 events), and what a
// run does given to the check, which plays nothing.
TEST(Options, AFlagWithoutTheOneItBelongsToIsRefused) {
    // --monkey does not stand in for --autoplay. A run flag is refused whether it comes before
    // --check-assets, as --assets does here, or after it.
    const struct {
        std::vector<std::string> args;
        const char* error;  // "" = accepted
    } cases[] = {
        {{"--json"}, "--json goes with --check-assets"},
        {{"--headless", "--allow-size"}, "--allow-size goes with --check-assets"},
        {{"--prefix-events", "0"}, "--prefix-events goes with --autoplay"},
        {{"--draw-every-frame"}, "--draw-every-frame goes with --headless"},
        {{"--monkey", "3", "--prefix-events", "5"}, "--prefix-events goes with --autoplay"},
        {{"--check-assets", "p", "--script", "day.txt"},
         "--script belongs to a run: --check-assets only checks the folder"},
        {{"--assets", "p", "--check-assets", "p"},
         "--assets belongs to a run: --check-assets only checks the folder"},
        {{"--check-assets", "p", "--autoplay"},
         "--autoplay belongs to a run: --check-assets only checks the folder"},
        {{"--check-assets", "p", "--scene", "MainMenu"},
         "--scene belongs to a run: --check-assets only checks the folder"},
        {{"--check-assets", "p", "--json", "--allow-size"}, ""},
        {{"--headless", "--check-assets", "p"}, ""},  // no window either way
        {{"--autoplay", "3", "--prefix-events", "5"}, ""},
        {{"--headless", "--scene", "GamePlaySceneSpa", "--script", "s.txt"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string error;
        const std::optional<host::Options> o = parse(c.args, error);
        // An empty expected message marks an accepted list: options come back exactly when there
        // is no message.
        EXPECT_EQ(o.has_value(), *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    const auto o = parse({"--check-assets", "p", "--allow-size"}, error);
    ASSERT_TRUE(o) << error;
    // Being accepted is not enough; the flag must also arrive in the options.
    EXPECT_TRUE(o->allowSize);
    // The last name in the list of scenes, kept as it was typed.
    EXPECT_EQ(parse({"--scene", "GamePlaySceneSnapShot"}, error)->scene, "GamePlaySceneSnapShot");
}

}  // namespace
