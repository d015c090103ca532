// Where the engine's log goes: always into the trace; on the terminal only in a window run with
// --verbose (a headless run keeps its output to its summary). The window is SDL's dummy one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "host/window_screen.h"
#include "host_fixture.h"

namespace {

// One row of the table at the end of the file: the kind of screen, the flag, and whether the log
// line is expected on stderr.
struct EchoCase {
    const char* name;
    bool window;
    bool verbose;
    bool printed;
};

class LogEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(LogEcho, TheLogReachesTheTerminalOnlyInAVerboseWindow) {
    const EchoCase& c = GetParam();
    // Both hints have to be set before the window opens, as SDL reads them when it picks its
    // drivers; with them the window cases need no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    const mt::test::TempDir tmp("mt-echo");
    const std::string& dir = tmp.str();
    host::Options options;
    options.headless = !c.window;
    options.verbose = c.verbose;
    options.promo = "off";
    options.tracePath = dir + "/trace.jsonl";
    options.writableDir = dir + "/writable";
    std::string error;
    std::unique_ptr<host::Screen> screen;
    if (c.window)
        screen = host::WindowScreen::open(480, 320, error);
    else
        screen = std::make_unique<host::HeadlessScreen>(480, 320);
    // Only the window branch can leave this null, and `error` then says why.
    ASSERT_TRUE(screen) << error;
    std::string printed;
    {
        // The inner block destroys the runner before the trace is read, and while the screen it
        // refers to still exists.
        host::Runner runner(options, *screen);
        ASSERT_TRUE(runner.setUp(error)) << error;
        ::testing::internal::CaptureStderr();
        // The message is logged while the scene is being built, which happens inside launch().
        // Capturing starts after setUp() and stops before finish(), so only what the launch prints
        // is examined.
        runner.launch(std::make_unique<TinyApp>([] {
            mt::log("load next scene crash");
            return sceneWithLayer("Splash");
        }));
        printed = ::testing::internal::GetCapturedStderr();
        runner.finish();
    }
    std::ifstream trace(dir + "/trace.jsonl");
    std::stringstream all;
    all << trace.rdbuf();
    // This holds for all four rows, whatever the flag. The search expects "ev" and "text" side by
    // side in that order, without spaces.
    EXPECT_NE(all.str().find("\"ev\":\"log\",\"text\":\"load next scene crash\""), std::string::npos);
    // Comparing two booleans checks both directions: the line must be there in the WindowVerbose
    // row and absent in the other three.
    EXPECT_EQ(printed.find("load next scene crash") != std::string::npos, c.printed) << printed;
}

TEST(LogEchoOption, VerboseIsAFlagOfItsOwn) {
    // The program's name counts as an argument, hence the 3 below.
    const char* argv[] = {"meadowtale", "--verbose", "--headless"};
    std::string error;
    std::optional<host::Options> o = host::parseOptions(3, const_cast<char**>(argv), error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->verbose);
    EXPECT_TRUE(o->headless);
}

INSTANTIATE_TEST_SUITE_P(Runs, LogEcho,
                         ::testing::Values(EchoCase{"Headless", false, false, false},
                                           EchoCase{"HeadlessVerbose", false, true, false},
                                           EchoCase{"Window", true, false, false},
                                           EchoCase{"WindowVerbose", true, true, true}),
                         [](const ::testing::TestParamInfo<EchoCase>& test) {
                             // The name becomes the end of the test's own name, as in
                             // Runs/LogEcho.<test>/Headless, so it may hold only letters, digits
                             // and underscores and must differ from row to row.
                             return std::string(test.param.name);
                         });

}  // namespace
