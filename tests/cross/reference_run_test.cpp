// A build for another processor plays the same headless games as the build machine's
// meadowtale (MT_REFERENCE_BINARY) and must come to the same outcome: every shot and captured
// photo within the golden pictures' tolerance, and the trace, the settings file and the text of every
// bridge message byte for byte. Both runs use this build's asset pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/image_decoder.h"
#include "host/host_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The golden pictures' rule (tests/golden/golden_test.cpp): both pictures halved by averaging
// 2 x 2 blocks, the mean absolute difference of each channel at most 1 level of 255.
constexpr double kMaxMeanDifference = 1.0;

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a meadowtale in `dir`/run, then moves what it wrote to `dir`/`side`: both runs write
// into the same folder, so that the paths they trace are the same text.
void play(const std::string& program, const fs::path& dir, const std::string& side, const std::string& args) {
    const fs::path run = dir / "run";
    fs::create_directories(run);
    const std::string command = program + " --headless --trace " + quote((run / "trace.jsonl").string()) +
                                " --out " + quote(run.string()) + " --writable " +
                                quote((run / "w").string()) + " --assets " + quote(MT_TEST_ASSETS) + " " +
                                args + " >" + quote((run / "run.log").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    fs::rename(run, dir / side);
    ASSERT_EQ(status, 0) << command << "\n" << readAll(dir / side / "run.log");
}

// Every PNG below `dir`, relative to it, sorted.
std::vector<std::string> pictures(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".png") out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Channel `c` (0 red, 1 green, 2 blue) of the 2 x 2 block at (x, y) of the halved picture.
int halved(const mt::PixelBuffer& p, int x, int y, int c) {
    auto at = [&](int px, int py) {
        return int((p.rgba[size_t(py) * size_t(p.width) + size_t(px)] >> (8 * c)) & 0xFF);
    };
    return (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) /
           4;
}

void expectSamePicture(const fs::path& want, const fs::path& got) {
    SCOPED_TRACE(got.string());
    mt::PixelBuffer a, b;
    const std::string da = readAll(want), db = readAll(got);
    ASSERT_TRUE(mt::decodeImage(da.data(), da.size(), a));
    ASSERT_TRUE(mt::decodeImage(db.data(), db.size(), b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const int w = a.width / 2, h = a.height / 2;
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i];
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sum += std::abs(halved(a, x, y, c) - halved(b, x, y, c));
        EXPECT_LE(sum / (double(w) * h), kMaxMeanDifference)
            << "channel " << c << "; " << differing << " pixels differ";
    }
}

// The JSON text of every message across the bridge, in order (times left out).
std::vector<std::string> bridgeTexts(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line))
        if (line.find("\"ev\":\"bridge_") != std::string::npos)
            out.push_back(line.substr(line.find("\"ev\":")));
    return out;
}

class ReferenceRun : public ::testing::Test {
  protected:
    ~ReferenceRun() override {
        if (HasFailure()) dir.keep();  // to look at when they differ
    }
    void playBoth(const std::string& args) {
        play(quote(MT_REFERENCE_BINARY), dir.path(), "reference", args);
        const std::string emulator = MT_TEST_EMULATOR;
        play((emulator.empty() ? "" : emulator + " ") + quote(MT_BINARY_DIR "/meadowtale"), dir.path(), "own",
             args);
    }
    void expectSamePictures() {
        const auto names = pictures(dir / "reference");
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(pictures(dir / "own"), names);
        for (const auto& name : names)
            if (fs::exists(dir / "own" / name))
                expectSamePicture(dir / "reference" / name, dir / "own" / name);
    }
    std::string text(const std::string& side, const std::string& name) { return readAll(dir / side / name); }
    mt::test::TempDir dir{"mt-cross"};
};

TEST_F(ReferenceRun, TheWholeDayEndsTheSameOnBothProcessors) {
    // No banner and no server: nothing waits on real time, so even the times must agree.
    playBoth("--banner 0 --promo off --script " + quote(MT_SOURCE_DIR "/host/scripts/day.txt"));
    expectSamePictures();
    const std::string trace = text("reference", "trace.jsonl");
    EXPECT_NE(trace.find("\"ev\":\"capture\""), std::string::npos);  // the photo was taken
    EXPECT_TRUE(trace == text("own", "trace.jsonl")) << "the traces differ (kept in " << dir.path() << ")";
    EXPECT_EQ(text("own", "w/settings.json"), text("reference", "w/settings.json"));
}

TEST_F(ReferenceRun, StartUpAndTheLetterSceneAsShippedEndTheSame) {
    // Banner, interstitial and the sample server, as on a phone. Answers from the server come
    // in real time, so times may differ; what the game draws, says and keeps may not.
    playBoth("--script " + quote(MT_SOURCE_DIR "/host/scripts/tour.txt"));
    expectSamePictures();
    const std::string ref = text("reference", "trace.jsonl"), own = text("own", "trace.jsonl");
    EXPECT_NE(ref.find("\"ev\":\"bridge_in\""), std::string::npos);  // the banner size came back
    EXPECT_EQ(bridgeTexts(own), bridgeTexts(ref));
    for (const char* dump : {"letter_start.json", "letter_end.json"})
        EXPECT_EQ(text("own", dump), text("reference", dump)) << dump;
    // Each run's server has its own port, which the promotion settings name.
    const std::regex port("127\\.0\\.0\\.1:[0-9]+");
    EXPECT_EQ(std::regex_replace(text("own", "w/settings.json"), port, "server"),
              std::regex_replace(text("reference", "w/settings.json"), port, "server"));
}

}  // namespace
