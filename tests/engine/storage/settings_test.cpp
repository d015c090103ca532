#include "engine/storage/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "engine/storage/file_utils.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setWritablePath(dir.str());
        file = dir / Settings::kFileName;
    }
    void TearDown() override {
        Settings::destroyInstance();
        FileUtils::destroyInstance();
    }
    // As a fresh launch would see it.
    Settings* restart() {
        Settings::destroyInstance();
        return Settings::getInstance();
    }

    test::TempDir dir{"mt-settings"};
    fs::path file;
};

TEST_F(SettingsTest, DefaultsForAbsentKeysAndKeysOfAnotherKind) {
    Settings* s = Settings::getInstance();
    EXPECT_FALSE(s->getBoolForKey("isOnMain"));
    EXPECT_TRUE(s->getBoolForKey("bannerAllowed", true));
    EXPECT_EQ(s->getIntegerForKey("useCase", 7), 7);
    EXPECT_EQ(s->getFloatForKey("scaleY", 1.5f), 1.5f);
    EXPECT_EQ(s->getStringForKey("exitImagePath", "NULL"), "NULL");
    EXPECT_EQ(s->getStringForKey("rulesExitMetaResponce"), "");

    s->setStringForKey("load", "3");
    s->setBoolForKey("show", true);
    s->setIntegerForKey("count", 4);
    EXPECT_EQ(s->getIntegerForKey("load", -1), -1);
    EXPECT_EQ(s->getStringForKey("show", "d"), "d");
    EXPECT_EQ(s->getBoolForKey("count", true), true);
    EXPECT_EQ(s->getDoubleForKey("count", 0.0), 4.0);  // an integer is also a number
}

TEST_F(SettingsTest, ValuesSurviveARestart) {
    Settings* s = Settings::getInstance();
    s->setBoolForKey("soundState", true);
    s->setIntegerForKey("totalCoins", -42);
    s->setFloatForKey("scaleY", 0.84375f);
    s->setDoubleForKey("precise", 0.1);
    s->setStringForKey("rulesMetaResponce", std::string("a|b|\xc3\xa9|\0|end", 12));
    s->setStringForKey("bytes", "ok\xff\xfe");  // not UTF-8: kept, the bad bytes replaced
    s->setDoubleForKey("nan", std::nan(""));    // not storable in JSON: refused
    std::vector<std::string> logLines;
    setLogEcho(false);
    setLogSink([&](const std::string& line) { logLines.push_back(line); });
    s->setBoolForKey(std::string("nul\0key", 7), true);  // unreadable once written: refused
    setLogSink({});
    setLogEcho(true);
    EXPECT_EQ(logLines, std::vector<std::string>{"setting with a NUL character in its key not stored"});
    s = restart();
    EXPECT_FALSE(fs::exists(dir / "settings.json.corrupt"));
    EXPECT_FALSE(s->getBoolForKey(std::string("nul\0key", 7)));
    EXPECT_TRUE(s->getBoolForKey("soundState"));
    EXPECT_EQ(s->getIntegerForKey("totalCoins"), -42);
    EXPECT_EQ(s->getFloatForKey("scaleY"), 0.84375f);
    EXPECT_EQ(s->getDoubleForKey("precise"), 0.1);
    EXPECT_EQ(s->getStringForKey("rulesMetaResponce"), std::string("a|b|\xc3\xa9|\0|end", 12));
    EXPECT_EQ(s->getStringForKey("bytes"), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(s->getDoubleForKey("nan", -1.0), -1.0);
}

TEST_F(SettingsTest, FrameEndHandsTheStoreToTheWriterAndFlushWaitsForTheDisk) {
    Settings* s = Settings::getInstance();
    s->setIntegerForKey("currentLevel", 1);
    EXPECT_TRUE(s->isDirty());
    main_thread::runFrameEndHooks();
    EXPECT_FALSE(s->isDirty());  // handed over: the writer has it
    EXPECT_TRUE(s->flush());      // nothing new, but it waits for that write
    EXPECT_EQ(readFile(file), "{\"currentLevel\":1}");

    // Frames that end while the writer is busy: whatever is written in between, the file ends
    // up holding the last store, and only the file is left in the folder.
    for (int n = 2; n <= 40; ++n) {
        s->setIntegerForKey("currentLevel", n);
        main_thread::runFrameEndHooks();
    }
    s->setStringForKey("last", "x");
    EXPECT_TRUE(s->flush());
    EXPECT_EQ(readFile(file), "{\"currentLevel\":40,\"last\":\"x\"}");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsTest, FailedWriteIsLoggedAndTriedAgain) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    setLogEcho(false);
    // The writer's temporary file cannot be made while a folder holds its name.
    const fs::path blocker = dir / (std::string(Settings::kFileName) + ".tmp" + std::to_string(getpid()));
    fs::create_directories(blocker / "inside");
    Settings* s = Settings::getInstance();
    s->setIntegerForKey("totalCoins", 5);
    EXPECT_FALSE(s->flush());
    EXPECT_TRUE(s->isDirty());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot write the settings file"), std::string::npos) << lines[0];

    fs::remove_all(blocker);
    main_thread::runFrameEndHooks();
    EXPECT_TRUE(s->flush());
    EXPECT_EQ(readFile(file), "{\"totalCoins\":5}");
    EXPECT_EQ(lines.size(), 1u);
    setLogSink(nullptr);
    setLogEcho(true);
}

TEST_F(SettingsTest, CorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    for (const char* content : {"{\"isOnMain\": tru", "[1, 2]", "", "\x01\x02garbage"}) {
        SCOPED_TRACE(content);
        Settings::destroyInstance();
        fs::remove(dir / "settings.json.corrupt");
        std::ofstream(file, std::ios::binary) << content;
        Settings* s = Settings::getInstance();
        EXPECT_FALSE(s->getBoolForKey("isOnMain"));
        EXPECT_EQ(readFile(dir / "settings.json.corrupt"), content);
        EXPECT_FALSE(fs::exists(file));
        s->setBoolForKey("isOnMain", true);
        EXPECT_TRUE(restart()->getBoolForKey("isOnMain"));
        fs::remove(file);
    }
}

TEST_F(SettingsTest, EveryWriteIsTracedWithTheValueAsStored) {
    std::vector<std::string> events;
    setTraceSink([&](const char* ev, json_t* fields) {
        char* text = json_dumps(fields, JSON_COMPACT | JSON_SORT_KEYS);
        events.push_back(std::string(ev) + " " + text);
        std::free(text);
    });
    Settings* s = Settings::getInstance();
    s->setBoolForKey("touchState", false);
    s->setIntegerForKey("load", 3);
    s->setFloatForKey("scaleY", 0.5f);
    s->setStringForKey("adImagePath", "NULL");
    setTraceSink(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"setting {\"key\":\"touchState\",\"value\":false}",
                                               "setting {\"key\":\"load\",\"value\":3}",
                                               "setting {\"key\":\"scaleY\",\"value\":0.5}",
                                               "setting {\"key\":\"adImagePath\",\"value\":\"NULL\"}"}));
}

// The text written with counter n; a torn or mixed file cannot pass this check.
std::string payloadFor(int n) { return std::string(2000 + n % 3000, static_cast<char>('a' + n % 26)); }

TEST_F(SettingsTest, WriterKilledAtRandomPointsLeavesTheOldOrTheNewStore) {
    std::mt19937 random(12345);
    int last = -1;
    for (int round = 0; round < 25; ++round) {
        // The child says when its first store is durable, so that every round kills a writer that
        // is under way however slow the machine (an emulated processor takes tens of milliseconds
        // to get there); the kill then falls at a random point of the writes that follow.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            Settings* s = Settings::getInstance();
            for (int n = s->getIntegerForKey("counter", -1) + 1;; ++n) {
                s->setStringForKey("payload", payloadFor(n));
                s->setIntegerForKey("counter", n);
                s->flush();
                if (started[1] >= 0) {
                    (void)!write(started[1], "w", 1);
                    close(started[1]);
                    started[1] = -1;
                }
            }
        }
        close(started[1]);
        char byte = 0;
        ASSERT_EQ(read(started[0], &byte, 1), 1) << "round " << round << ": the writer died before it wrote";
        close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        json_error_t error;
        json_t* root = fs::exists(file) ? json_load_file(file.c_str(), 0, &error) : json_object();
        ASSERT_TRUE(json_is_object(root)) << "round " << round << ": " << error.text;
        json_t* counter = json_object_get(root, "counter");
        int n = counter ? static_cast<int>(json_integer_value(counter)) : -1;
        EXPECT_GE(n, last) << "round " << round;
        if (n >= 0) {
            EXPECT_EQ(json_string_value(json_object_get(root, "payload")), payloadFor(n));
        }
        json_decref(root);
        last = n;
    }
    EXPECT_GT(last, 0);
    EXPECT_FALSE(fs::exists(dir / "settings.json.corrupt"));
    // The next launch clears what the killed writers left half-done.
    Settings::getInstance();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileUtilsTest, LookupOrderAndWritableFolder) {
    const test::TempDir root("mt-files");
    for (const char* f : {"top.png", "misc/top.png", "misc/a.png", "sounds/a.png", "sounds/b.mp3", "Armatures/x/c.csb"}) {
        fs::create_directories((root / f).parent_path());
        std::ofstream(root / f) << f;
    }
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot(root.str());
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "misc"}) files->addSearchPath(p);
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"Armatures/", "misc/", "scenes/", "sounds/"}));

    const std::pair<std::string, std::string> cases[] = {
        {"top.png", root / "top.png"},          // the root comes first
        {"a.png", root / "misc/a.png"},         // then the paths in the order added
        {"b.mp3", root / "sounds/b.mp3"},
        {"sounds/b.mp3", root / "sounds/b.mp3"},
        {"x/c.csb", root / "Armatures/x/c.csb"},
        {"missing.png", ""},
        {"misc", ""},                           // a folder is not a file
        {(root / "sounds/a.png").string(), root / "sounds/a.png"},  // absolute: as it is
        {"/nowhere/a.png", ""},
    };
    for (const auto& [name, full] : cases) {
        EXPECT_EQ(files->fullPathForFilename(name), full) << name;
        EXPECT_EQ(files->isFileExist(name), !full.empty()) << name;
    }
    EXPECT_EQ(files->getStringFromFile("a.png"), "misc/a.png");
    EXPECT_TRUE(files->getDataFromFile("missing.png").empty());

    files->setWritablePath((root / "data/deeper").string());
    EXPECT_EQ(files->getWritablePath(), (root / "data/deeper").string() + "/");
    EXPECT_TRUE(fs::is_directory(root / "data/deeper"));
    EXPECT_TRUE(FileUtils::writeFileAtomically(files->getWritablePath() + "x.txt", "new"));
    EXPECT_EQ(readFile(root / "data/deeper/x.txt"), "new");
    EXPECT_FALSE(FileUtils::writeFileAtomically((root / "no/such/dir/x.txt").string(), "new"));
    FileUtils::destroyInstance();
}

}  // namespace
}  // namespace mt
