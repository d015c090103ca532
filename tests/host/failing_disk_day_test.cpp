// The whole day on a writable folder that fails every write: the game plays to its end, the failed
// settings write is one log line in the trace (not one a frame), and once the folder works again a
// flush puts the whole store on disk.
#include <gtest/gtest.h>
#include <jansson.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/storage/settings.h"
#include "host/script.h"
#include "host_fixture.h"

namespace {

namespace fs = std::filesystem;

struct FailingFolder {
    const char* name;
    std::function<void(const fs::path&)> fail, mend;
    // The dress-up scene's camera captures into the writable folder: without the folder there is
    // no photo, the scene stays, and the day script's expectation of the photo scene ends the run.
    bool capturesThePhoto = true;
};

// The settings file's temporary name in `folder` (one per process).
fs::path temporaryOf(const fs::path& folder) {
    return folder / (std::string(mt::Settings::kFileName) + ".tmp" + std::to_string(getpid()));
}

const FailingFolder kFolders[] = {
    {"a folder in the way of the temporary file",
     [](const fs::path& folder) { fs::create_directories(temporaryOf(folder) / "inside"); },
     [](const fs::path& folder) { fs::remove_all(temporaryOf(folder)); }},
    {"removed folder", [](const fs::path& folder) { fs::remove_all(folder); },
     [](const fs::path& folder) { fs::create_directories(folder); }, false},
};

class FailingDiskDay : public HostTest, public ::testing::WithParamInterface<FailingFolder> {};

TEST_P(FailingDiskDay, TheDayPlaysOnWithOneLogLineAndAFlushWritesEverythingOnceMended) {
    const FailingFolder& folder = GetParam();
    screen = std::make_unique<host::HeadlessScreen>(options.screenWidth, options.screenHeight);
    runner = std::make_unique<host::Runner>(options, *screen);
    std::string error;
    ASSERT_TRUE(runner->setUp(error)) << error;
    const fs::path writable = runner->writablePath();
    folder.fail(writable);
    ASSERT_TRUE(runner->launch(std::make_unique<GameApp>()));
    std::ifstream in(MT_SOURCE_DIR "/host/scripts/day.txt");
    std::optional<host::Script> day = host::parseScript(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), error);
    ASSERT_TRUE(day) << error;
    const int status = runner->run(&*day);
    const std::vector<std::string>& entered = runner->summary().scenesEntered;
    if (folder.capturesThePhoto) {
        EXPECT_EQ(status, 0);
        ASSERT_GE(entered.size(), 13u) << "the day did not get through";
    } else {
        EXPECT_EQ(status, 4);
        ASSERT_FALSE(entered.empty());
        EXPECT_EQ(entered.back(), "GamePlaySceneDressing") << "the day did not get to the camera";
    }
    EXPECT_GT(runner->summary().frames, 3000u);

    int lines = 0;
    for (json_t* line : trace("log")) {
        const std::string text = HostTest::text(line, "text");
        if (text.find("settings file") == std::string::npos) continue;
        ++lines;
        EXPECT_EQ(
            text.rfind("cannot write the settings file " + (writable / mt::Settings::kFileName).string(), 0),
            0u)
            << text;
    }
    EXPECT_EQ(lines, 1);

    folder.mend(writable);
    mt::Settings* settings = mt::Settings::getInstance();
    EXPECT_TRUE(settings->isDirty());
    ASSERT_TRUE(settings->flush());
    json_t* onDisk = json_load_file((writable / mt::Settings::kFileName).c_str(), 0, nullptr);
    ASSERT_TRUE(json_is_object(onDisk));
    EXPECT_EQ(json_integer_value(json_object_get(onDisk, "totalCoins")),
              settings->getIntegerForKey("totalCoins"));
    EXPECT_EQ(json_is_true(json_object_get(onDisk, "soundState")), settings->getBoolForKey("soundState"));
    EXPECT_GT(json_object_size(onDisk), 30u);
    json_decref(onDisk);
}

INSTANTIATE_TEST_SUITE_P(Folders, FailingDiskDay, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<FailingFolder>& p) {
                             return std::string(p.param.name).find("removed") == 0 ? "Removed"
                                                                                   : "FolderInTheWay";
                         });

}  // namespace
