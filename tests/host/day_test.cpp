// The whole day played by the built `meadowtale` on host/scripts/day.txt: every scene of the
// chain is entered in turn, every mini-game reaches its end, and the photo lands in the gallery;
// once as a phone shows it (the default flags: a banner the scenes are squeezed below, the
// embedded promotion server) and once unsqueezed without promotions. Both run the README's
// command as it stands, every path relative to the working directory.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/image_decoder.h"
#include "host_fixture.h"

namespace {

// What one scene did while it ran, from its hand-over to the director until the next one's.
struct SceneRun {
    std::string name;
    std::vector<std::string> effects;
    std::vector<std::string> sent;  // "calling_method_name" of each message to the Java side
    std::vector<std::string> logs;
};

struct DayCase {
    const char* name;
    const char* flags;
    // The squeeze logged by each mini-game scene but the photo's.
    const char* squeeze;
    bool promotion;  // the promotion server is up: its three pictures are downloaded
};

class WholeDay : public ::testing::TestWithParam<DayCase> {
  protected:
    // The entered classes in order, and the runs of the scenes handed to the director.
    void read(const std::string& trace) {
        std::ifstream in(trace);
        std::string line;
        while (std::getline(in, line)) {
            json_t* j = json_loads(line.c_str(), 0, nullptr);
            ASSERT_TRUE(j) << line;
            const std::string ev = json_string_value(json_object_get(j, "ev"));
            auto field = [j](const char* key) {
                const char* v = json_string_value(json_object_get(j, key));
                return std::string(v ? v : "");
            };
            if (ev == "scene") runs.push_back({field("class"), {}, {}, {}});
            if (ev == "log") logs.push_back(field("text"));
            if (!runs.empty() && ev == "log") runs.back().logs.push_back(field("text"));
            if (ev == "entered") entered.push_back(field("class"));
            if (!runs.empty() && ev == "effect") runs.back().effects.push_back(field("file"));
            if (!runs.empty() && ev == "bridge_out") {
                json_t* message = json_loads(field("json").c_str(), 0, nullptr);
                const char* name = json_string_value(json_object_get(message, "calling_method_name"));
                runs.back().sent.push_back(name ? name : "");
                json_decref(message);
            }
            json_decref(j);
        }
    }
    const SceneRun* run(const std::string& name) const {
        for (const SceneRun& r : runs)
            if (r.name == name) return &r;
        return nullptr;
    }

    mt::test::TempDir tmp{"mt-day"};  // owns the folder
    const std::string dir = tmp.str();
    std::vector<std::string> entered;
    std::vector<SceneRun> runs;
    std::vector<std::string> logs;  // every log line of the run
};

size_t count(const std::vector<std::string>& all, const std::string& one) {
    return static_cast<size_t>(std::count(all.begin(), all.end(), one));
}

TEST_P(WholeDay, TheDayScriptPlaysEverySceneToItsEndAndSavesThePhoto) {
    ASSERT_TRUE(std::filesystem::exists(MT_BINARY_DIR "/meadowtale")) << "build the meadowtale target first";
    // The README's own command, every path in it relative, in a working directory of its own.
    std::filesystem::create_directory_symlink(MT_SOURCE_DIR "/host", tmp / "host");
    const std::string trace = dir + "/day/trace.jsonl";
    const std::string writable = dir + "/day/writable";
    std::string output;
    ASSERT_EQ(
        runBinaryIn(dir,
                    std::string("--headless --script host/scripts/day.txt --out day --trace day/trace.jsonl "
                                "--writable day/writable ") +
                        GetParam().flags,
                    &output),
        0)
        << output;
    read(trace);

    EXPECT_EQ(entered, kWholeDayScreens);

    // The sound each mini-game makes at its end, and how often it is heard by then: the planting
    // finale's is the girl's line after the wall, packing ends with the seventh basket loaded,
    // and the market with the goods' sound at the unloading and again at the display.
    const std::string completion = "sounds/completion.mp3";
    const std::pair<std::string, std::pair<std::string, size_t>> cues[] = {
        {"GamePlayScenePostComes", {completion, 1}},
        {"GamePlaySceneGrowing", {"sounds/3rd-scene-planting/speaking/now i am.mp3", 1}},
        {"GamePlaySceneSpa", {completion, 1}},
        {"GamePlaySceneCuttingCrop", {completion, 1}},
        {"GamePlaySceneEating", {completion, 1}},
        {"GamePlaySceneGrownVegis", {"sounds/6th-scene-packing-all-items/baskets-in-truck.mp3", 7}},
        {"GamePlaySceneGoingToMarket", {completion, 1}},
        {"GamePlaySceneMarketDelivery", {"sounds/6th-a-scene-market-reached/selection-things-sound.mp3", 2}},
        {"GamePlaySceneDressing", {completion, 1}},
    };
    for (const auto& [scene, cue] : cues) {
        SCOPED_TRACE(scene);
        const SceneRun* r = run(scene);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(count(r->effects, cue.first), cue.second) << cue.first;
        // Played as squeezed (or not) as the flags make it.
        if (GetParam().squeeze)
            EXPECT_GE(count(r->logs, GetParam().squeeze), 1u);
        else
            EXPECT_EQ(std::count_if(r->logs.begin(), r->logs.end(),
                                    [](const std::string& l) { return l.rfind("scale of scene", 0) == 0; }),
                      0);
    }
    // Planting worked every hole: 15 dug, 15 sown.
    const SceneRun* planting = run("GamePlaySceneGrowing");
    ASSERT_NE(planting, nullptr);
    EXPECT_EQ(count(planting->effects, "sounds/9th-scene-dressup/dig-mud.mp3"), 15u);
    EXPECT_EQ(count(planting->effects, "sounds/3rd-scene-planting/seed-pouring.mp3"), 15u);

    const SceneRun* photo = run("GamePlaySceneSnapShot");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(count(photo->sent, "savePhoto"), 1u);
    std::vector<std::filesystem::path> saved;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(writable + "/gallery", ignored))
        saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".png");
    std::ifstream png(saved[0], std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, sizeof signature), std::string("\x89PNG\r\n\x1a\n", 8));

    // The photo shows the dressed-up picture, not the black of a captured file that was looked
    // for in the wrong place.
    png.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    mt::PixelBuffer photoPixels;
    ASSERT_TRUE(mt::decodeImage(bytes.data(), bytes.size(), photoPixels));
    const auto dark = std::count_if(photoPixels.rgba.begin(), photoPixels.rgba.end(), [](uint32_t p) {
        return (p & 0xff) < 16 && ((p >> 8) & 0xff) < 16 && ((p >> 16) & 0xff) < 16;
    });
    EXPECT_LT(dark, static_cast<long>(photoPixels.rgba.size() / 2))
        << dark << " of " << photoPixels.rgba.size();
    // Every picture was found, the downloaded promotion pictures among them, kept where they were
    // saved.
    for (const std::string& line : logs) EXPECT_NE(line.rfind("missing picture", 0), 0u) << line;
    if (GetParam().promotion) {
        for (const char* picture : {"exitImage.png", "adImage.png", "newImage.png"})
            EXPECT_TRUE(std::filesystem::exists(writable + "/" + picture)) << picture;
    }
}

// The README's day command on a pack whose play button is named in another case: the day stops
// where it no longer leads on, with exit status 4 and one line naming the scene expected and the
// one found.
TEST(DayScript, StopsAtTheFirstSceneThatDoesNotLeadOn) {
    ASSERT_TRUE(std::filesystem::exists(MT_BINARY_DIR "/meadowtale")) << "build the meadowtale target first";
    mt::test::TempDir tmp{"mt-day-pack"};
    const std::string pack = tmp.str() + "/pack";
    std::filesystem::copy(MT_TEST_ASSETS, pack, std::filesystem::copy_options::recursive);
    std::filesystem::rename(pack + "/Main/play-btn.png", pack + "/Main/Play-btn.png");
    std::string output;
    EXPECT_EQ(runBinary("--headless --assets " + pack + " --out " + tmp.str() +
                            "/out --script " MT_SOURCE_DIR "/host/scripts/day.txt",
                        &output),
              4)
        << output;
    std::vector<std::string> expectLines;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("expected") != std::string::npos) expectLines.push_back(line);
    ASSERT_EQ(expectLines.size(), 1u) << output;
    EXPECT_NE(
        expectLines[0].find("expected scene GamePlayScenePostComes within 2 s, but the scene is MainMenu"),
        std::string::npos)
        << expectLines[0];
    EXPECT_FALSE(std::filesystem::exists(tmp.str() + "/out/letter_end.png")) << "the run stopped there";
}

INSTANTIATE_TEST_SUITE_P(Flags, WholeDay,
                         ::testing::Values(DayCase{"AsAPhoneShowsIt", "", "scale of scene 0.843750", true},
                                           DayCase{"Unsqueezed", "--banner 0 --promo off", nullptr, false}),
                         [](const ::testing::TestParamInfo<DayCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
