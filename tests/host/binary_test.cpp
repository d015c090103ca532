// The built `meadowtale` as the acceptance scripts run it: usage and script errors, and short
// headless runs of the real game that write a trace.
#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

// Runs the built program with a command line and judges it from outside, by its exit status, what
// it prints and the files it leaves. A test typically puts a script in its folder with write,
// passes the path to runBinary, then reads the trace back with events. GoogleTest builds a new
// fixture for each test, so scripts and traces of one test are not seen by the next. Several
// checks search the raw text of trace lines, so they depend on the order of the keys and on there
// being no spaces between them.
class Binary : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(MT_BINARY_DIR "/meadowtale"))
            << "build the meadowtale target first";
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to a run.
        std::ofstream(path) << text;
        return path;
    }
    // "ev" of every trace line, and the lines themselves as text.
    std::vector<std::string> events(const std::string& path, std::vector<std::string>* lines = nullptr) {
        // A trace that cannot be opened gives no lines and no failure here, so callers have to
        // check that they got what they need.
        std::ifstream in(path);
        std::vector<std::string> evs;
        std::string line;
        while (std::getline(in, line)) {
            json_t* j = json_loads(line.c_str(), 0, nullptr);
            EXPECT_TRUE(j) << line;
            // A line that is not JSON fails the test but is left out of both lists, so evs and
            // lines stay in step with each other.
            if (!j) continue;
            evs.push_back(json_string_value(json_object_get(j, "ev")));
            if (lines) lines->push_back(line);
            // The value from json_object_get is only borrowed and goes away with j; evs already
            // holds its own copy of the text.
            json_decref(j);
        }
        return evs;
    }
    mt::test::TempDir tmp{"mt-binary"};  // owns the folder
    // Initialised from tmp, so it must stay declared after it: members are built in the order of
    // declaration.
    const std::string dir = tmp.str();
};

TEST_F(Binary, UsageAndScriptErrorsExitWithStatusTwoAndSayWhy) {
    // The fault is on the third line, a tap with X but no Y, and the comment line before it counts
    // in the reported number. The same file serves the trace case below: being a plain file, it
    // cannot be the folder of t.jsonl.
    const std::string bad = write("bad.txt", "wait 1\n# fine so far\ntap 10\n");
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--help", 0, "--interstitial S|never"},
        {"--version", 0, "meadowtale " MT_VERSION "\n"},
        {"--headless --frobnicate", 2, "unknown option --frobnicate"},
        {"--headless --screen 960", 2, "--screen needs WxH"},
        {"--headless --seconds", 2, "missing value for --seconds"},
        {"--headless --interstitial soon", 2, "--interstitial needs seconds or never"},
        {"--headless --promo ftp://x", 2, "--promo needs off, embedded"},
        {"--headless --script " + bad, 2, bad + ": line 3: tap needs X Y"},
        {"--headless --script " + dir + "/missing.txt", 2, "cannot read the script " + dir + "/missing.txt"},
        {"--headless --promo off --trace " + bad + "/t.jsonl", 2,
         "cannot write the trace file " + bad + "/t.jsonl"},
        // A flag without the one it belongs to: refused with the usage, before any window.
        {"--json", 2, "meadowtale: --json goes with --check-assets\nusage: meadowtale"},
        {"--prefix-events 4", 2, "meadowtale: --prefix-events goes with --autoplay\nusage: meadowtale"},
        {"--headless --scene Nowhere", 2, "--scene needs one of Policy Splash MainMenu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string output;
        EXPECT_EQ(runBinary(c.args, &output), c.status);
        // A search rather than a comparison, since the usage text may follow the message.
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

// SDL's stand-in drivers draw into memory: a window there would run unseen until killed.
TEST_F(Binary, AWindowWhereThereIsNoDisplayIsRefused) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv below may invalidate the pointer that getenv returned.
    const std::string kept = before ? before : "";
    for (const char* driver : {"dummy", "offscreen"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_VIDEODRIVER", driver, 1);
        std::string output;
        // EXPECT and not ASSERT in this loop: a fatal failure would return at once and leave the
        // driver set for the tests that follow in this process.
        EXPECT_EQ(runBinary("--promo off --seconds 1", &output), 2);
        // Compared whole, so nothing else may be printed before the refusal.
        EXPECT_EQ(output, "meadowtale: no display: run with --headless\n");
        EXPECT_EQ(runBinary("--headless --promo off --seconds 1", &output), 0) << output;
    }
    // The old pointer is only tested for null here, to tell a variable that has to be removed
    // again from one whose value is put back.
    if (before)
        setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

// --scene: the start-up as always, then the screen asked for through the game's change of
// scene, as the play button leaves the main menu; the script begins at that screen.
TEST_F(Binary, ARunStartsAtTheSceneAskedForOnceTheStartUpHasRun) {
    const std::string trace = dir + "/trace.jsonl";
    const std::string script =
        write("spa.txt", "expect scene GamePlaySceneSpa\nwait 1\nexpect scene GamePlaySceneSpa\n");
    std::string output;
    ASSERT_EQ(
        runBinary("--headless --promo off --scene GamePlaySceneSpa --script " + script + " --trace " + trace,
                  &output),
        0)
        << output;
    std::vector<std::string> lines, scenes;
    events(trace, &lines);
    bool offTheMenu = false;
    for (const std::string& line : lines) {
        // Looked at before the filter below, because this record is not a scene event and would be
        // skipped. The flag must already be set when the scene's own line comes, so the order in
        // the trace is what is tested.
        if (line.find("\"key\":\"isOnMain\",\"value\":false") != std::string::npos) offTheMenu = true;
        if (line.find("\"ev\":\"scene\"") == std::string::npos) continue;
        // Keeps the rest of the line from the class on, closing brace included:
        // {"t":0.000,"ev":"scene","class":"Policy"} leaves "class":"Policy"}. A field written
        // after the class would break the comparison below.
        scenes.push_back(line.substr(line.find("\"class\":")));
        if (line.find("GamePlaySceneSpa") != std::string::npos) {
            EXPECT_TRUE(offTheMenu) << "left as the main menu leaves it";
        }
    }
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"\"class\":\"Policy\"}", "\"class\":\"Splash\"}",
                                        "\"class\":\"MainMenu\"}", "\"class\":\"GamePlaySceneSpa\"}"}));
}

// The library a phone loads says its version as the program does (one version, from the build).
TEST_F(Binary, TheShippedLibraryHoldsTheProgramsVersionLine) {
    std::ifstream in(MT_BINARY_DIR "/libmeadowtale_native.so", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The zero byte is part of what is searched for: the text must end right after the version, so
    // a longer version that merely begins the same does not match.
    EXPECT_NE(bytes.find(std::string("meadowtale " MT_VERSION) + '\0'), std::string::npos);
}

TEST_F(Binary, AHeadlessStartUpWritesATraceWithThePromotionFetched) {
    const std::string trace = dir + "/out/trace.jsonl";  // its folder does not exist yet
    std::string output;
    ASSERT_EQ(runBinary("--headless --seconds 7.5 --trace " + trace + " --out " + dir + "/out", &output), 0)
        << output;
    // 7.5 s at 30 frames a second is 225 frames.
    EXPECT_NE(output.find("225 frames"), std::string::npos) << output;
    EXPECT_NE(output.find("scenes entered (Policy, Splash, MainMenu)"), std::string::npos) << output;
    std::vector<std::string> lines;
    std::vector<std::string> evs = events(trace, &lines);
    ASSERT_FALSE(lines.empty());
    // rfind from position 0 can match only at the start of the line, which makes it a prefix test.
    EXPECT_EQ(lines.front().rfind("{\"t\":0.000,\"ev\":", 0), 0u) << lines.front();
    int downloadsOk = 0, scenes = 0;
    for (const std::string& line : lines) {
        if (line.find("\"ev\":\"download_done\"") != std::string::npos &&
            line.find("\"ok\":true") != std::string::npos)
            ++downloadsOk;
        if (line.find("\"ev\":\"entered\"") != std::string::npos) ++scenes;
    }
    EXPECT_EQ(downloadsOk, 3) << "the sample server's exit sheet, thumbnail sheet and advertisement";
    EXPECT_EQ(scenes, 3);
    EXPECT_EQ(std::count(evs.begin(), evs.end(), "exit"), 0) << "the game did not end itself";
}

TEST_F(Binary, TheScriptReadsFromStandardInputAndTheTraceGoesToStandardOutput) {
    std::string output;
    // The input redirection is part of the argument text, so it relies on a shell reading the
    // command line.
    ASSERT_EQ(runBinary("--headless --promo off --script - --trace - < " +
                            write("s.txt", "wait 0.5\nquit\nwait 9\n"),
                        &output),
              0);
    EXPECT_NE(output.find("{\"t\":0.000,\"ev\":\"scene\",\"class\":\"Policy\"}"), std::string::npos)
        << output;
    // The run ends at quit: 0.5 s is 15 frames, while playing the last wait too would make 285.
    EXPECT_NE(output.find("meadowtale: 15 frames"), std::string::npos) << output;
}

// Drawing every frame (the renderer's threads busy all run long) shows and does what drawing only
// the needed frames does: the same trace, the same shots, byte for byte.
TEST_F(Binary, DrawingEveryFrameChangesNothingTheRunShows) {
    const std::string script =
        write("menu.txt", "wait 6.5\nshot splash\nwait 1.5\nshot menu\ntap 480 200\nwait 2\nshot letter\n");
    std::string traces[2], output;
    for (int every = 0; every < 2; ++every) {
        // Each run gets its own writable folder as well, so nothing the first run saves can change
        // the second.
        const std::string out = dir + "/out" + std::to_string(every);
        ASSERT_EQ(
            runBinary("--headless --promo off --writable " + out + "/w --script " + script + " --trace " +
                          out + "/trace.jsonl --out " + out + (every ? " --draw-every-frame" : ""),
                      &output),
            0)
            << output;
        std::ifstream in(out + "/trace.jsonl");
        traces[every].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Two traces that could not be read would both be empty and compare equal; the shots are
    // guarded the same way below.
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);
    for (const char* shot : {"splash", "menu", "letter"}) {
        std::ifstream a(dir + "/out0/" + shot + ".png", std::ios::binary),
            b(dir + "/out1/" + shot + ".png", std::ios::binary);
        const std::string pa((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string pb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(pa.empty()) << shot;
        // Compared inside EXPECT_TRUE so that a difference does not print the bytes of both
        // pictures.
        EXPECT_TRUE(pa == pb) << shot << " differs";
    }
}

}  // namespace

namespace {

// The game ends the process through the more-games panel's exit dialog: back key, then "yes".
TEST_F(Binary, TheGameEndingItselfThroughItsExitDialogLeavesACompleteTrace) {
    const std::string trace = dir + "/trace.jsonl";
    const std::string script = write("exit.txt",
                                     "wait 8\ntap 780 530\nwait 1\n"      // the advertisement's cross
                                     "key back\nwait 1.5\ntap 300 110\n"  // the dialog, then yes
                                     "wait 5\nshot never\n");
    std::string output;
    ASSERT_EQ(
        runBinary("--headless --script " + script + " --trace " + trace + " --out " + dir + "/out", &output),
        0)
        << output;
    EXPECT_NE(output.find("the game exited with status 0"), std::string::npos) << output;
    std::vector<std::string> lines;
    events(trace, &lines);
    ASSERT_FALSE(lines.empty());
    // The waits up to the tap on yes add up to 8 + 1 + 1.5 = 10.5 s, and the exit is traced one
    // frame of 1/30 s later. It has to be the last record: nothing may be written after the game
    // has ended.
    EXPECT_EQ(lines.back(), "{\"t\":10.533,\"ev\":\"exit\",\"status\":0}");
    // The script still had a wait and this shot to play, so the missing picture shows that the
    // exit cut it short.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/never.png"));
}

}  // namespace
