// The shipped library played end to end from Java, as the Android activity runs it: a JVM loads
// libmeadowtale_native.so, starts its front end (SDL_main) on a Java thread of its own, answers
// the bridge's messages from another Java thread (as the advertising SDK answers on the UI
// thread) and plays start-up, the main menu and the letter scene to its next button with
// touches pushed into SDL's queue (tests/bridge/java/ActivityDriver.java). The window is a real
// one, with GL, on a virtual X server the test starts. Checked: the scenes entered, the messages
// both ways, and a screen capture of the finished letter scene against its golden picture.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/java_process.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace fs = std::filesystem;

namespace {

using mt::test::jvmSanitizerEnvironment;
using mt::test::shellQuote;

// The capture is taken on the wall clock, not at the golden run's frame, in the middle of the
// letter scene's completion burst, whose particles alone make a difference of about 8 (of 255,
// the mean of the worst channel). Another scene differs by 50 or more, a black frame by far more,
// and the scene without one of its large cards by more than this bound.
constexpr double kMaxMeanDifference = 12.0;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
    });
}

// The mean absolute difference of the worst channel between `shot` halved and `reference`.
double meanDifference(const fs::path& shot, const fs::path& reference) {
    cairo_surface_t* a = cairo_image_surface_create_from_png(shot.c_str());
    cairo_surface_t* r = cairo_image_surface_create_from_png(reference.c_str());
    double worst = 1e9;
    const int w = cairo_image_surface_get_width(r), h = cairo_image_surface_get_height(r);
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(r) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(a) == 2 * w && cairo_image_surface_get_height(a) == 2 * h) {
        double sums[3] = {0, 0, 0};
        const unsigned char* pa = cairo_image_surface_get_data(a);
        const unsigned char* pr = cairo_image_surface_get_data(r);
        const int sa = cairo_image_surface_get_stride(a), sr = cairo_image_surface_get_stride(r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) sum += pa[(2 * y + dy) * sa + (2 * x + dx) * 4 + c];
                    sums[c] += std::abs((sum + 2) / 4 - pr[y * sr + x * 4 + c]);
                }
        worst = 0;
        for (double s : sums) worst = std::max(worst, s / (double(w) * h));
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(r);
    return worst;
}

TEST(JavaActivity, PlaysStartUpTheMenuAndTheLetterSceneThroughTheLibrarysOwnFrontEnd) {
    if (!std::string(MT_TEST_EMULATOR).empty())
        GTEST_SKIP() << "a cross build's library has no JVM to run in";
    const std::string javac = MT_JAVAC;
    ASSERT_FALSE(javac.empty()) << "no JDK found at configure time";
    mt::test::XDisplay display;
    if (display.name().empty()) {
        if (mt::test::XDisplay::required()) FAIL() << "no Xvfb and no $DISPLAY, and MT_REQUIRE_GL is set";
        GTEST_SKIP() << "no Xvfb and no $DISPLAY: the front end has no window to open";
    }

    mt::test::TempDir tmp("mt-activity");
    const fs::path classes = tmp / "classes", writable = tmp / "writable", capture = tmp / "letter_end.png";
    fs::create_directories(classes);
    const fs::path src = fs::path(MT_SOURCE_DIR) / "tests/bridge/java";
    const std::string compile =
        shellQuote(javac) + " -d " + shellQuote(classes.string()) + " " +
        shellQuote((src / "activity/com/orchardwix/Meadowtale/AndroidNDKHelper.java").string()) + " " +
        shellQuote((src / "ActivityDriver.java").string()) + " " +
        shellQuote((src / "ActivityStandIn.java").string());
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;

    const fs::path library = fs::path(MT_BINARY_DIR) / "libmeadowtale_native.so";
    const fs::path standIn = fs::path(MT_BINARY_DIR) / "tests/libmt_activity_stand_in.so";
    const fs::path java = fs::path(MT_JAVAC).parent_path() / "java";
    const fs::path out = tmp / "out.txt", err = tmp / "err.txt";
    const std::string command =
        jvmSanitizerEnvironment() + "DISPLAY=" + display.name() + " SDL_AUDIODRIVER=dummy " +
        shellQuote(java.string()) + " -Xss4m -cp " + shellQuote(classes.string()) + " ActivityDriver " +
        shellQuote(library.string()) + " " + shellQuote(standIn.string()) + " " + shellQuote(MT_TEST_ASSETS) +
        " " + shellQuote(writable.string()) + " " + shellQuote(capture.string()) + " >" +
        shellQuote(out.string()) + " 2>" + shellQuote(err.string());
    const int status = std::system(command.c_str());
    const std::string o = readAll(out), e = readAll(err);
    if (HasFailure()) return;
    ASSERT_EQ(status, 0) << o << e;

    // The scenes, in order, as the chain reaches them.
    const std::vector<std::string> scenes = linesStartingWith(o, "scene ");
    EXPECT_EQ(scenes, (std::vector<std::string>{"Policy", "Splash", "MainMenu", "GamePlayScenePostComes",
                                                "GamePlaySceneGrowing"}))
        << o;
    EXPECT_NE(o.find("status 0"), std::string::npos) << "SDL_main ended cleanly on the quit: " << o;

    // Out on the engine's thread, answers from the UI thread, and the game acting on them.
    const std::vector<std::string> sent = linesStartingWith(o, "RecieveCppMessage ");
    for (const char* name :
         {"loadAdMobBanner", "hideAd", "requestAdMobInterstitial", "loadAdMobInterstitial"})
        EXPECT_TRUE(
            anyContains(sent, std::string("\"calling_method_name\":\"") + name + "\"", " on SDLThread"))
            << name << " was not sent on the engine's thread:\n"
            << o;
    // An answer from the UI thread is handed over to the engine's thread, so whatever the game
    // sends on it goes out there too.
    for (const std::string& line : sent) EXPECT_NE(line.find(" on SDLThread"), std::string::npos) << line;
    const std::vector<std::string> answers = linesStartingWith(o, "answer ");
    EXPECT_TRUE(anyContains(answers, "\"bundleid\":\"100\"", " on UIThread")) << o;
    EXPECT_TRUE(anyContains(answers, "onCloseReturn", " on UIThread")) << o;
    EXPECT_NE(e.find("ad size form java 100.000000"), std::string::npos)
        << "the banner report reached the game: " << e;
    EXPECT_NE(e.find("i am called onCloseReturn"), std::string::npos)
        << "the interstitial's close reached the game: " << e;
    EXPECT_NE(e.find("drawing through opengl"), std::string::npos) << e;

    // The capture: the window's own pixels, as the golden run drew the same moment.
    ASSERT_TRUE(fs::exists(capture)) << o << e;
    const double difference =
        meanDifference(capture, fs::path(MT_SOURCE_DIR) / "tests/golden/day/letter_end.png");
    EXPECT_LE(difference, kMaxMeanDifference)
        << "the capture " << capture << " against the golden letter_end.png";
    if (HasFailure()) tmp.keep();
}

}  // namespace
