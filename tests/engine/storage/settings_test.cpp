#include "engine/storage/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Opened in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string.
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
        Settings::setClock(nullptr);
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
    // Text that looks like a number is not converted: a key of another kind counts as absent and
    // gives the default.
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

TEST_F(SettingsTest, FrameEndHandsTheChangesToTheWriterAndFlushWaitsForTheDisk) {
    Settings* s = Settings::getInstance();
    s->setIntegerForKey("currentLevel", 1);
    EXPECT_TRUE(s->isDirty());
    main_thread::runFrameEndHooks();
    EXPECT_FALSE(s->isDirty());  // handed over: the writer has it
    EXPECT_TRUE(s->flush());     // nothing new, but it waits for that write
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

// Random writes over many keys, some set several times in one frame, some large, with frame ends
// between them while the writer is busy: after flush() the file holds exactly the store.
TEST_F(SettingsTest, EveryValueSetBeforeAFlushIsOnDiskAfterIt) {
    std::mt19937 random(7);
    Settings* s = Settings::getInstance();
    json_t* expected = json_object();
    for (int frame = 0; frame < 300; ++frame) {
        for (int i = static_cast<int>(random() % 4); i >= 0; --i) {
            const std::string key = "k" + std::to_string(random() % 60);
            if (random() % 10 == 0) {
                const std::string big(20000 + random() % 20000, static_cast<char>('a' + random() % 26));
                s->setStringForKey(key, big);
                json_object_set_new(expected, key.c_str(), json_string(big.c_str()));
            } else {
                const int n = static_cast<int>(random() % 1000);
                s->setIntegerForKey(key, n);
                json_object_set_new(expected, key.c_str(), json_integer(n));
            }
        }
        main_thread::runFrameEndHooks();
        if (frame % 100 == 99) {
            ASSERT_TRUE(s->flush());
            EXPECT_FALSE(s->isDirty());
            json_t* onDisk = json_load_file(file.c_str(), 0, nullptr);
            EXPECT_TRUE(json_equal(onDisk, expected)) << "after frame " << frame;
            json_decref(onDisk);
        }
    }
    json_decref(expected);
}

// A writable folder that fails every write, for real (as root too), until mended. Planting is
// done again before every frame and may find it done.
struct FailingDisk {
    const char* name;
    std::function<void(const fs::path&, const fs::path&)> plant, mend;  // (folder, temporary file)
};

// The root user writes into any folder: as root, the folder is left to a user who may not.
void makeReadOnly(const fs::path& folder) {
    if (fs::status(folder).permissions() == fs::perms(0555)) return;
    fs::permissions(folder, fs::perms(0555));
    if (geteuid() == 0 && seteuid(65534) != 0) ADD_FAILURE() << "cannot leave the root user";
}
void makeWritable(const fs::path& folder) {
    if (getuid() == 0 && seteuid(0) != 0) ADD_FAILURE() << "cannot go back to the root user";
    fs::permissions(folder, fs::perms(0700));
}

// A disk that takes no more than a few bytes of a file: the process's file size limit, under
// which a write past it fails (EFBIG) and raises SIGXFSZ, here counted: one for each try.
std::atomic<int> g_sizeLimitHits{0};
rlimit g_sizeLimitBefore;
void limitFileSize() {
    rlimit now;
    getrlimit(RLIMIT_FSIZE, &now);
    if (now.rlim_cur == 64) return;
    g_sizeLimitBefore = now;
    std::signal(SIGXFSZ, [](int) { ++g_sizeLimitHits; });
    now.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &now);
}
void unlimitFileSize() {
    setrlimit(RLIMIT_FSIZE, &g_sizeLimitBefore);
    std::signal(SIGXFSZ, SIG_DFL);
}

const FailingDisk kFailingDisks[] = {
    {"read-only folder", [](const fs::path& folder, const fs::path&) { makeReadOnly(folder); },
     [](const fs::path& folder, const fs::path&) { makeWritable(folder); }},
    {"full disk", [](const fs::path&, const fs::path&) { limitFileSize(); },
     [](const fs::path&, const fs::path&) { unlimitFileSize(); }},
    {"removed folder", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); },
     [](const fs::path& folder, const fs::path&) { fs::create_directories(folder); }},
    {"a folder in the way of the temporary file",
     [](const fs::path&, const fs::path& temp) { fs::create_directories(temp / "inside"); },
     [](const fs::path&, const fs::path& temp) { fs::remove_all(temp); }},
};

// A day's frames (1,242 of them, as long as the day runs) on a failing disk, each setting
// something: one log line when the disk fails, none at the frame ends after it, tries no more
// often than the back-off, a flush that tries at once; once mended, one line and the whole store
// on disk.
TEST_F(SettingsTest, FailingDiskIsLoggedOnceTriedWithABackOffAndLosesNothing) {
    double clock = 1000;
    Settings::setClock([&] { return clock; });
    const fs::path temp = dir / (std::string(Settings::kFileName) + ".tmp" + std::to_string(getpid()));
    for (const FailingDisk& disk : kFailingDisks) {
        SCOPED_TRACE(disk.name);
        Settings* s = restart();
        s->setIntegerForKey("before", 1);
        ASSERT_TRUE(s->flush());
        const std::string before = readFile(file);
        std::vector<std::string> lines;
        setLogEcho(false);
        setLogSink([&](const std::string& line) { lines.push_back(line); });

        constexpr int kFrames = 1242;
        g_sizeLimitHits = 0;
        for (int n = 0; n < kFrames; ++n) {
            disk.plant(dir.path(), temp);
            s->setIntegerForKey("frame", n);
            if (n % 100 == 0) s->setStringForKey("mark" + std::to_string(n), std::string(5000, 'm'));
            main_thread::runFrameEndHooks();
            s->waitForWrite();  // as a frame of 1/30 s would: the disk's answer is in by the next one
            clock += 1.0 / 30;
        }
        EXPECT_FALSE(s->flush());  // tries at once, and fails
        EXPECT_TRUE(s->isDirty());
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0].rfind("cannot write the settings file " + file.string() + ": ", 0), 0u)
            << lines[0];
        if (std::string(disk.name) == "full disk") {
            EXPECT_NE(lines[0].find(std::strerror(EFBIG)), std::string::npos) << lines[0];
            // The first try, one each back-off over the frames' 41.4 s (not one a frame), and the
            // flush's (two when it waited for a try that held less than everything).
            EXPECT_GE(g_sizeLimitHits, 2);
            EXPECT_LE(g_sizeLimitHits, 1 + static_cast<int>(kFrames / 30.0 / Settings::kRetrySeconds) + 2);
        }

        disk.mend(dir.path(), temp);
        if (fs::exists(file)) {
            EXPECT_EQ(readFile(file), before);  // the old store stays whole meanwhile
        }
        // Within the back-off nothing is tried; after it, a frame end writes everything.
        main_thread::runFrameEndHooks();
        EXPECT_TRUE(s->isDirty());
        clock += Settings::kRetrySeconds;
        s->setIntegerForKey("after", 2);
        main_thread::runFrameEndHooks();
        EXPECT_TRUE(s->flush());
        EXPECT_FALSE(s->isDirty());
        for (int n = 0; n < 100; ++n) main_thread::runFrameEndHooks();
        setLogSink(nullptr);
        setLogEcho(true);
        EXPECT_EQ(lines,
                  (std::vector<std::string>{lines[0], "settings file " + file.string() + " written again"}));

        s = restart();
        EXPECT_EQ(s->getIntegerForKey("before"), 1);
        EXPECT_EQ(s->getIntegerForKey("frame"), kFrames - 1);
        EXPECT_EQ(s->getIntegerForKey("after"), 2);
        for (int n = 0; n < kFrames; n += 100)
            EXPECT_EQ(s->getStringForKey("mark" + std::to_string(n)).size(), 5000u) << n;
        fs::remove(file);
    }
    Settings::setClock(nullptr);
}

TEST_F(SettingsTest, CorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    // Over the bound (whatever it holds) is set aside too, unread; at the bound it is read.
    const std::string overBound = "{\"k\":\"" + std::string(Settings::kMaxFileBytes - 7, 'x') + "\"}";
    for (const std::string& content : {std::string("{\"isOnMain\": tru"), std::string("[1, 2]"),
                                       std::string(), std::string("\x01\x02garbage"), overBound}) {
        SCOPED_TRACE(content.substr(0, 20));
        Settings::destroyInstance();
        fs::remove(dir / "settings.json.corrupt");
        std::ofstream(file, std::ios::binary) << content;
        std::vector<std::string> lines;
        setLogEcho(false);
        setLogSink([&](const std::string& line) { lines.push_back(line); });
        Settings* s = Settings::getInstance();
        setLogSink(nullptr);
        setLogEcho(true);
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_FALSE(s->getBoolForKey("isOnMain"));
        EXPECT_EQ(readFile(dir / "settings.json.corrupt"), content);
        EXPECT_FALSE(fs::exists(file));
        s->setBoolForKey("isOnMain", true);
        EXPECT_TRUE(restart()->getBoolForKey("isOnMain"));
        fs::remove(file);
    }
    const std::string atBound = "{\"k\":\"" + std::string(Settings::kMaxFileBytes - 8, 'x') + "\"}";
    ASSERT_EQ(atBound.size(), Settings::kMaxFileBytes);
    std::ofstream(file, std::ios::binary) << atBound;
    EXPECT_EQ(restart()->getStringForKey("k").size(), Settings::kMaxFileBytes - 8);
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
std::string payloadFor(int n) {
    return std::string(2000 + n % 3000, static_cast<char>('a' + n % 26));
}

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
    for (const char* f :
         {"top.png", "misc/top.png", "misc/a.png", "sounds/a.png", "sounds/b.mp3", "Armatures/x/c.csb"}) {
        fs::create_directories((root / f).parent_path());
        std::ofstream(root / f) << f;
    }
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot(root.str());
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "misc"}) files->addSearchPath(p);
    EXPECT_EQ(files->getSearchPaths(),
              (std::vector<std::string>{"Armatures/", "misc/", "scenes/", "sounds/"}));

    const std::pair<std::string, std::string> cases[] = {
        {"top.png", root / "top.png"},   // the root comes first
        {"a.png", root / "misc/a.png"},  // then the paths in the order added
        {"b.mp3", root / "sounds/b.mp3"},
        {"sounds/b.mp3", root / "sounds/b.mp3"},
        {"x/c.csb", root / "Armatures/x/c.csb"},
        {"missing.png", ""},
        {"misc", ""},                                               // a folder is not a file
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
