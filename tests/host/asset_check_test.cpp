// The asset checker and its registry: the manifest names every file the game loads (a whole day
// played in-process records the engine's file lookups; the sources' file-name literals are read
// too), the built pack checks clean, and a broken pack gets one line per finding, from the
// command and, as one summary line, at start-up.
#include "host/asset_check.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/game_app.h"
#include "assets/registry.h"
#include "engine/render/image_decoder.h"
#include "engine/storage/file_utils.h"
#include "host/script.h"
#include "host_fixture.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> registryPaths() {
    const mtgen::Manifest& m = mtgen::assetRegistry();
    std::set<std::string> all;
    for (const auto& p : m.pictures) all.insert(p.path);
    for (const auto& t : m.tones) all.insert(t.path);
    for (const auto& f : m.files) all.insert(f.path);
    return all;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The files the game writes into its writable folder and reads back: not part of any pack.
const std::set<std::string> kWrittenAtRunTime = {"GalleryImageName.png", "exitImage.png", "adImage.png",
                                                 "newImage.png"};

TEST(AssetRegistry, ParsesAndTheBuiltPackChecksClean) {
    ASSERT_EQ(mtgen::registryError(), "");
    const host::AssetReport report = host::checkAssets(MT_TEST_ASSETS, host::AssetCheckDepth::Full);
    EXPECT_EQ(host::reportText(report), host::summaryLine(report) + "\n");
    EXPECT_FALSE(report.needsAttention());
    EXPECT_EQ(report.found, report.expected);
    EXPECT_EQ(report.expected, static_cast<int>(registryPaths().size()));
}

class AssetRegistryDay : public HostTest {};

// Every file a whole day loads through the engine's lookup is a registry entry.
TEST_F(AssetRegistryDay, EveryFileTheWholeDayLoadsIsInTheRegistry) {
    const std::string root = fs::path(MT_TEST_ASSETS).lexically_normal().string() + "/";
    std::set<std::string> loaded, notFound;
    mt::FileUtils::setLookupObserver([&](const std::string& name, const std::string& found) {
        const std::string full = fs::path(found).lexically_normal().string();
        if (!found.empty() && full.compare(0, root.size(), root) == 0)
            loaded.insert(full.substr(root.size()));
        else if (found.empty() && !name.empty() && name.front() != '/')
            notFound.insert(name);
    });
    options.bannerPx = 0;
    screen = std::make_unique<host::HeadlessScreen>(options.screenWidth, options.screenHeight);
    runner = std::make_unique<host::Runner>(options, *screen);
    std::string error;
    ASSERT_TRUE(runner->setUp(error)) << error;
    ASSERT_TRUE(runner->launch(std::make_unique<GameApp>()));
    std::optional<host::Script> day =
        host::parseScript(readAll(MT_SOURCE_DIR "/host/scripts/day.txt"), error);
    ASSERT_TRUE(day) << error;
    runner->run(&*day);
    mt::FileUtils::setLookupObserver(nullptr);

    ASSERT_GE(runner->summary().scenesEntered.size(), 13u) << "the day did not get through";
    const std::set<std::string> registry = registryPaths();
    for (const std::string& file : loaded)
        EXPECT_TRUE(registry.count(file)) << file << " is loaded but not listed";
    // A particle file's picture is looked for beside the file first ("particles/star.png"), then
    // by its own name.
    auto besideAParticleFile = [&](const std::string& name) {
        return registry.count(fs::path(name).filename().string()) > 0;
    };
    for (const std::string& name : notFound)
        EXPECT_TRUE(kWrittenAtRunTime.count(name) || besideAParticleFile(name))
            << name << " is asked for but is in no pack";
    EXPECT_GT(loaded.size(), 200u);
}

// A file name written out in the game's sources (including the tails that a scene puts behind a
// folder of its own, "hut/9.png") names a registry entry; names built from numbers are the day's.
TEST(AssetRegistry, EveryFileNameInTheSourcesIsInTheRegistry) {
    const std::set<std::string> registry = registryPaths();
    const std::regex literal(R"re("([^"%<>]+\.(png|mp3|wav|ogg|plist|csb))")re");
    int names = 0;
    for (const char* area : {"app", "base", "scenes", "promo"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(MT_SOURCE_DIR) / area)) {
            if (!entry.is_regular_file()) continue;
            const std::string text = readAll(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
                const std::string name = (*it)[1];
                if (kWrittenAtRunTime.count(name)) continue;
                ++names;
                bool listed = registry.count(name) > 0;
                for (const std::string& path : registry)
                    listed = listed || (path.size() > name.size() &&
                                        path.compare(path.size() - name.size(), name.size(), name) == 0 &&
                                        path[path.size() - name.size() - 1] == '/');
                EXPECT_TRUE(listed) << name << " (" << entry.path().filename().string() << ") is not listed";
            }
        }
    }
    EXPECT_GT(names, 150);
}

// A copy of the built pack to break.
class BrokenPack : public ::testing::Test {
  protected:
    BrokenPack() { fs::copy(MT_TEST_ASSETS, dir, fs::copy_options::recursive); }
    fs::path at(const std::string& name) const { return fs::path(dir) / name; }
    // Every finding line that starts with `start`.
    static std::vector<std::string> linesStarting(const std::string& text, const std::string& start) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, start.size(), start) == 0) lines.push_back(line);
        return lines;
    }

    // The pack lies in a folder of its own, with room beside it.
    mt::test::TempDir tmp{"mt-pack"};  // owns the folder
    const std::string base = tmp.str(), dir = base + "/pack";
};

TEST_F(BrokenPack, EachFaultIsOneLineAndNearMissesAreSuggestedNotRenamed) {
    fs::remove(at("Main/sky.png"));
    fs::rename(at("4th/look1/towal.png"),
               at("4th/look1/towel.png"));  // "towal" is the name the game asks for
    fs::rename(at("sounds/bg.mp3"), at("sounds/BG.mp3"));
    fs::rename(at("sounds/camera.mp3"), at("sounds/camera.ogg"));
    write(at("2nd/bg.png"), "");
    // A PNG whose header claims 100000 x 100000 pixels.
    std::string door = readAll(at("2nd/door.png"));
    door.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));
    write(at("2nd/door.png"), door);
    write(at("Main/bg.png"), "\xff\xd8\xff\xe0 a JPEG");
    write(at("sounds/startSS.mp3"), "not a sound at all");
    write(at("particles/candy_0.plist"), "<plist><dict><key>a</key></plist>");
    write(at("mainAd.csb"), "{\"root\": {}}");
    fs::copy_file(at("star.png"), at("back_btn.png"), fs::copy_options::overwrite_existing);
    write(at("notes.txt"), "from the artist");
    // Found through a search path, as the game finds it: neither missing nor unused.
    fs::create_directories(at("scenes"));
    fs::rename(at("exitMenu.csb"), at("scenes/exitMenu.csb"));

    const host::AssetReport report = host::checkAssets(dir, host::AssetCheckDepth::Full);
    const std::string text = host::reportText(report);
    auto only = [&](const std::string& start) {
        std::vector<std::string> lines = linesStarting(text, start);
        EXPECT_EQ(lines.size(), 1u) << start << " in\n" << text;
        return lines.empty() ? std::string() : lines[0];
    };
    EXPECT_EQ(only("missing: Main/sky.png"), "missing: Main/sky.png");
    EXPECT_NE(only("missing: 4th/look1/towal.png").find("4th/look1/towel.png is one letter away"),
              std::string::npos);
    EXPECT_NE(only("missing: sounds/bg.mp3").find("sounds/BG.mp3 differs in case"), std::string::npos);
    EXPECT_NE(only("missing: sounds/camera.mp3").find("sounds/camera.ogg has another extension"),
              std::string::npos);
    EXPECT_NE(only("unreadable: 2nd/bg.png").find("empty file"), std::string::npos);
    EXPECT_NE(only("unreadable: 2nd/door.png").find("100000 x 100000"), std::string::npos);
    EXPECT_NE(only("unreadable: Main/bg.png").find("JPEG"), std::string::npos);
    EXPECT_NE(only("unreadable: sounds/startSS.mp3").find("SDL_mixer"), std::string::npos);
    EXPECT_NE(only("unreadable: particles/candy_0.plist").find("particle file"), std::string::npos);
    EXPECT_NE(only("unreadable: mainAd.csb").find("scene format"), std::string::npos);
    EXPECT_NE(only("size: back_btn.png").find("64 x 64, the layouts expect 94 x 94"), std::string::npos);
    EXPECT_EQ(only("unused:"), "unused: notes.txt");  // the near misses are named once, not again
    EXPECT_TRUE(linesStarting(text, "missing: exitMenu.csb").empty());
    EXPECT_TRUE(fs::exists(at("4th/look1/towel.png"))) << "the checker renames nothing";
    EXPECT_EQ(report.missing, 4);
    EXPECT_EQ(report.unreadable, 6);
    EXPECT_TRUE(report.failed());
    EXPECT_EQ(linesStarting(text, "checked ").size(), 1u);
    EXPECT_EQ(linesStarting(text, "checked ")[0],
              "checked " + dir + ": " + std::to_string(report.expected) + " files expected, " +
                  std::to_string(report.expected - 4) +
                  " found; 4 missing, 6 unreadable, 1 picture of another size, "
                  "1 unused file");
}

// A real sound file cut short after its header: only SDL_mixer's own opening finds it.
TEST_F(BrokenPack, TheFullCheckOpensSoundsWithTheMixer) {
    write(at("sounds/completion.mp3"), std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    EXPECT_FALSE(host::checkAssets(dir, host::AssetCheckDepth::Headers).failed());
    const host::AssetReport full = host::checkAssets(dir, host::AssetCheckDepth::Full);
    EXPECT_EQ(full.unreadable, 1) << host::reportText(full);
}

TEST_F(BrokenPack, TheCommandExitsOneOnlyForMissingOrUnreadableFilesAndWritesJson) {
    std::string output;
    fs::copy_file(at("star.png"), at("next_btn.png"), fs::copy_options::overwrite_existing);
    write(at("extra.png"), "x");
    EXPECT_EQ(runBinary("--check-assets " + dir, &output), 0) << output;  // warnings and notes only
    fs::remove(at("replay.png"));
    EXPECT_EQ(runBinary("--check-assets " + dir + " --json", &output), 1);
    json_error_t error;
    json_t* j = json_loads(output.c_str(), 0, &error);
    ASSERT_TRUE(j) << error.text << "\n" << output;
    EXPECT_TRUE(json_is_false(json_object_get(j, "ok")));
    EXPECT_EQ(json_integer_value(json_object_get(j, "missing")), 1);
    EXPECT_EQ(json_integer_value(json_object_get(j, "size_warnings")), 1);
    EXPECT_EQ(json_integer_value(json_object_get(j, "unused")), 1);
    std::set<std::string> kinds;
    json_t* finding;
    size_t i;
    json_array_foreach(json_object_get(j, "findings"), i, finding) {
        kinds.insert(std::string(json_string_value(json_object_get(finding, "kind"))) + " " +
                     json_string_value(json_object_get(finding, "path")));
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"missing replay.png", "size next_btn.png", "unused extra.png"}));
    json_decref(j);
    EXPECT_EQ(runBinary("--check-assets " + dir + "/nowhere", &output), 1);
    EXPECT_NE(output.find("no such folder"), std::string::npos) << output;
}

// A PNG's header made to claim `w` x `h` pixels (the check reads no further).
void claimSize(const fs::path& png, std::uint32_t w, std::uint32_t h) {
    std::string bytes = readAll(png);
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
        bytes[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
    }
    write(png, bytes);
}

// Planted mistakes, one at a time: each gives one finding, with its severity, its fix and the
// command's exit status.
TEST_F(BrokenPack, EachPlantedMistakeGetsOneLineThatNamesTheFix) {
    using Sev = host::AssetFinding::Severity;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;  // given the pack's folder
        bool allowSize;
        std::string line;  // the finding's line (its start, when `whole` is false)
        bool whole;
        Sev severity;
        int status;
    } cases[] = {
        {"a folder in another case is one rename",
         [](const fs::path& p) { fs::rename(p / "Main", p / "main"); }, false,
         "missing: Main/: 8 files the game asks for under Main/ are in main/, which differs in case: rename "
         "folder "
         "main to Main",
         true, Sev::Error, 1},
        {"a search folder in another case",
         [](const fs::path& p) {
             fs::create_directories(p / "Scenes");
             fs::rename(p / "mainAd.csb", p / "Scenes/mainAd.csb");
         },
         false,
         "missing: scenes/: 1 file the game asks for under scenes/ is in Scenes/, which differs in case: "
         "rename folder "
         "Scenes to scenes",
         true, Sev::Error, 1},
        {"a file in another case",
         [](const fs::path& p) { fs::rename(p / "Main/play-btn.png", p / "Main/Play-btn.png"); }, false,
         "missing: Main/play-btn.png: Main/Play-btn.png differs in case: rename Main/Play-btn.png to "
         "Main/play-btn.png (the game asks for the name as listed)",
         true, Sev::Error, 1},
        {"a JPEG named .png",
         [](const fs::path& p) { write(p / "Main/bg.png", "\xff\xd8\xff\xe0\x00\x10JFIF"); }, false,
         "unreadable: Main/bg.png: a JPEG picture, not a PNG: convert to PNG", true, Sev::Error, 1},
        {"a GIF named .png", [](const fs::path& p) { write(p / "star.png", "GIF89a\x01\x00\x01\x00"); },
         false, "unreadable: star.png: a GIF picture, not a PNG: convert to PNG", true, Sev::Error, 1},
        {"one side off is enough", [](const fs::path& p) { claimSize(p / "back_btn.png", 94, 50); }, false,
         "size: back_btn.png: 94 x 50, the layouts expect 94 x 94 (docs/assets.md): resize to 94 x 94", true,
         Sev::Warning, 0},
        {"twice the size is still a warning",
         [](const fs::path& p) { claimSize(p / "back_btn.png", 94, 188); }, false,
         "size: back_btn.png: 94 x 188, the layouts expect 94 x 94 (docs/assets.md): resize to 94 x 94", true,
         Sev::Warning, 0},
        {"more than twice on one side is an error",
         [](const fs::path& p) { claimSize(p / "back_btn.png", 94, 189); }, false,
         "size: back_btn.png: 94 x 189, the layouts expect 94 x 94, more than twice that (docs/assets.md): "
         "resize to "
         "94 x 94 (or --allow-size)",
         true, Sev::Error, 1},
        {"a picture covering the scene", [](const fs::path& p) { claimSize(p / "Main/sky.png", 5000, 5000); },
         false, "size: Main/sky.png: 5000 x 5000, the layouts expect 960 x 640, more than twice that", false,
         Sev::Error, 1},
        {"--allow-size lets it pass", [](const fs::path& p) { claimSize(p / "Main/sky.png", 5000, 5000); },
         true,
         "size: Main/sky.png: 5000 x 5000, the layouts expect 960 x 640, more than twice that "
         "(docs/assets.md): "
         "resize to 960 x 640",
         true, Sev::Warning, 0},
        {"the engine's limit itself is allowed",
         [](const fs::path& p) { claimSize(p / "star.png", 16384, 1); }, true,
         "size: star.png: 16384 x 1, the layouts expect", false, Sev::Warning, 0},
        {"past the engine's limit", [](const fs::path& p) { claimSize(p / "star.png", 16385, 1); }, true,
         "unreadable: star.png: its header claims 16385 x 1 pixels (at most 16384 a side)", true, Sev::Error,
         1},
        {"a sound that is none", [](const fs::path& p) { write(p / "sounds/bg.mp3", "just text"); }, false,
         "unreadable: sounds/bg.mp3: not a sound SDL_mixer can open (no WAV, OGG, MP3 or FLAC header): "
         "convert to "
         "MP3, OGG, WAV or FLAC",
         true, Sev::Error, 1},
        {"a file the game does not load", [](const fs::path& p) { write(p / "notes.txt", "x"); }, false,
         "unused: notes.txt", true, Sev::Note, 0},
    };
    ASSERT_EQ(mt::kMaxAssetPictureSide, 16384);
    const std::string clean = base + "/clean";
    fs::rename(dir, clean);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::copy(clean, dir, fs::copy_options::recursive);
        c.plant(fs::path(dir));
        const host::AssetReport report = host::checkAssets(dir, host::AssetCheckDepth::Headers, c.allowSize);
        EXPECT_EQ(report.findings.size(), 1u) << host::reportText(report);
        if (report.findings.size() != 1) continue;  // the next case still tells its own
        const std::string line = host::reportText(report).substr(0, host::reportText(report).find('\n'));
        if (c.whole)
            EXPECT_EQ(line, c.line);
        else
            EXPECT_EQ(line.substr(0, c.line.size()), c.line);
        EXPECT_EQ(report.findings[0].severity, c.severity);
        EXPECT_EQ(report.failed() ? 1 : 0, c.status);
    }
}

// The command with --allow-size, and the JSON: each finding's severity and fix, a size finding's
// sizes as numbers.
TEST_F(BrokenPack, TheJsonReportGivesSeveritiesFixesAndSizesAsNumbers) {
    claimSize(at("Main/sky.png"), 5000, 5000);
    claimSize(at("back_btn.png"), 94, 50);
    write(at("Main/bg.png"), "\xff\xd8\xff\xe0");
    std::string output;
    EXPECT_EQ(runBinary("--check-assets " + dir + " --json", &output), 1);
    json_t* j = json_loads(output.c_str(), 0, nullptr);
    ASSERT_TRUE(j) << output;
    EXPECT_EQ(json_integer_value(json_object_get(j, "size_errors")), 1);
    EXPECT_EQ(json_integer_value(json_object_get(j, "size_warnings")), 1);
    std::map<std::string, std::string> seen;
    json_t* f;
    size_t i;
    json_array_foreach(json_object_get(j, "findings"), i, f) {
        auto str = [f](const char* key) { return std::string(json_string_value(json_object_get(f, key))); };
        std::string summary = str("severity") + " | " + str("fix");
        if (json_t* found = json_object_get(f, "found")) {
            json_t* expected = json_object_get(f, "expected");
            summary += " | " + std::to_string(json_integer_value(json_array_get(found, 0))) + " " +
                       std::to_string(json_integer_value(json_array_get(found, 1))) + " / " +
                       std::to_string(json_integer_value(json_array_get(expected, 0))) + " " +
                       std::to_string(json_integer_value(json_array_get(expected, 1)));
        }
        seen[str("path")] = summary;
    }
    json_decref(j);
    EXPECT_EQ(seen,
              (std::map<std::string, std::string>{
                  {"Main/sky.png", "error | resize to 960 x 640 (or --allow-size) | 5000 5000 / 960 640"},
                  {"back_btn.png", "warning | resize to 94 x 94 | 94 50 / 94 94"},
                  {"Main/bg.png", "error | convert to PNG"},
              }));
    // Allowed sizes leave the JPEG the only error.
    write(at("Main/bg.png"), readAll(at("Main/sky.png")));
    claimSize(at("Main/bg.png"), 960, 640);
    EXPECT_EQ(runBinary("--check-assets " + dir + " --allow-size", &output), 0) << output;
    EXPECT_NE(output.find("2 pictures of another size"), std::string::npos) << output;
    EXPECT_EQ(runBinary("--check-assets " + dir, &output), 1) << output;
    EXPECT_NE(output.find("1 picture more than twice its size, 1 picture of another size"), std::string::npos)
        << output;
}

TEST_F(BrokenPack, TheGameSaysOnceAtStartUpWhatIsWrongAndRunsOn) {
    const std::string run = "--headless --promo off --seconds 8 --trace " + base + "/trace.jsonl --assets ";
    std::string output;
    ASSERT_EQ(runBinary(run + MT_TEST_ASSETS, &output), 0);
    EXPECT_EQ(output.find("asset pack"), std::string::npos) << output;

    fs::remove(at("Main/sky.png"));
    write(at("Main/girl.png"), "");
    ASSERT_EQ(runBinary(run + dir, &output), 0) << output;
    EXPECT_EQ(linesStarting(output, "meadowtale: ").size(), 2u) << output;  // that line and the run's summary
    EXPECT_NE(output.find("meadowtale: the asset pack " + dir +
                          " has 1 missing, 1 unreadable (meadowtale "
                          "--check-assets " +
                          dir + " lists them); the game runs on\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("MainMenu"), std::string::npos) << "the game ran on: " << output;
    EXPECT_NE(readAll(base + "/trace.jsonl")
                  .find("\"ev\":\"log\",\"text\":\"the asset pack " + dir + " has 1 missing"),
              std::string::npos);
}

}  // namespace
