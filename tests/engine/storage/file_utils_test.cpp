#include "engine/storage/file_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/storage/file_source.h"
#include "engine/storage/plain/plain_file_source.h"
#include "engine/storage/sdl/sdl_file_source.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using Read = FileUtils::ReadResult;

class FileLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogSink([this](const std::string& line) { logged.push_back(line); });
        setLogEcho(false);
    }
    void TearDown() override {
        main_thread::runPending();
        FileUtils::setSource(nullptr);
        FileUtils::destroyInstance();
        setLogSink(nullptr);
        setLogEcho(true);
    }
    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    // The log lines that contain `text`, once the main thread has run what was handed to it.
    int countLogged(const std::string& text) {
        main_thread::runPending();
        int n = 0;
        for (const std::string& line : logged) n += line.find(text) != std::string::npos;
        return n;
    }

    test::TempDir root{"mt-files"};
    std::vector<std::string> logged;
};

// Both sources behave alike on a file system: the SDL one every program reads through, and the
// plain one beside it.
class FileSources : public FileLayerTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        const bool plain = std::string(GetParam()) == "plain";
        FileUtils::setSource(plain ? createPlainFileSource() : createSdlFileSource());
        ASSERT_STREQ(FileUtils::source().name(), GetParam());
    }
};

TEST_F(FileLayerTest, TheDefaultSourceIsSdlsFileLayer) {
    EXPECT_STREQ(FileUtils::source().name(), "sdl");
}

TEST_P(FileSources, LookupAndReadsSeeOnlyFilesAndKeepTheBound) {
    write("misc/note.txt", "hello");
    write("misc/empty.txt", "");
    fs::create_directories(root / "misc/folder.png");
    write("misc/limit.bin", std::string(1000, 'x'));
    // Over the bound and never read: a file that holds nothing but claims its size.
    write("misc/big.bin", "");
    fs::resize_file(root / "misc/big.bin", FileUtils::kMaxReadBytes + 1);

    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot(root.str());
    files->addSearchPath("misc");
    struct Case {
        const char* name;
        bool found;
        Read read;
        const char* contents;
    };
    const Case cases[] = {{"note.txt", true, Read::Ok, "hello"},
                          {"empty.txt", true, Read::Ok, ""},
                          {"folder.png", false, Read::Missing, ""},
                          {"nowhere.txt", false, Read::Missing, ""},
                          {"big.bin", true, Read::TooBig, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files->fullPathForFilename(c.name);
        EXPECT_EQ(path.empty(), !c.found);
        std::vector<unsigned char> data{'?'};
        EXPECT_EQ(FileUtils::readFile((root / "misc" / c.name).string(), data), c.read);
        EXPECT_EQ(std::string(data.begin(), data.end()), c.contents);
        EXPECT_EQ(files->getStringFromFile(c.name), c.contents);
    }
    // Refused twice, logged once, and the log line is the main thread's.
    EXPECT_EQ(countLogged("file too big to read: " + (root / "misc/big.bin").string()), 1);

    // A bound of its own: exactly as many bytes as the file holds is fine, one fewer is not.
    std::vector<unsigned char> data;
    EXPECT_EQ(FileUtils::readFile(root.str() + "/misc/limit.bin", data, 1000), Read::Ok);
    EXPECT_EQ(data.size(), 1000u);
    EXPECT_EQ(FileUtils::readFile(root.str() + "/misc/limit.bin", data, 999), Read::TooBig);
    EXPECT_TRUE(data.empty());

    // The start of a file, and its size.
    long long size = 0;
    EXPECT_EQ(FileUtils::readFileStart(root.str() + "/misc/note.txt", 4, data, &size), Read::Ok);
    EXPECT_EQ(std::string(data.begin(), data.end()), "hell");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(FileUtils::readFileStart(root.str() + "/misc/note.txt", 64, data), Read::Ok);
    EXPECT_EQ(data.size(), 5u);
    EXPECT_EQ(FileUtils::readFileStart(root.str() + "/misc/folder.png", 4, data, &size), Read::Missing);
    EXPECT_EQ(size, -1);
}

INSTANTIATE_TEST_SUITE_P(Sources, FileSources, ::testing::Values("sdl", "plain"));

// As on a phone: the pack sits inside the app's package, where no file of the file system has
// its names; only the source opens them. It cannot tell their sizes either (a compressed entry).
class PackageSource : public FileSource {
  public:
    explicit PackageSource(std::map<std::string, std::string> entries) : entries_(std::move(entries)) {}
    const char* name() const override { return "package"; }
    std::unique_ptr<FileReader> open(const std::string& path) const override {
        auto it = entries_.find(path);
        return it == entries_.end() ? nullptr : std::make_unique<Entry>(it->second);
    }

  private:
    struct Entry : FileReader {
        explicit Entry(const std::string& bytes) : bytes_(bytes) {}
        long long size() const override { return -1; }
        size_t read(void* buffer, size_t count) override {
            const size_t n = std::min(count, bytes_.size() - at_);
            std::memcpy(buffer, bytes_.data() + at_, n);
            at_ += n;
            return n;
        }
        const std::string& bytes_;
        size_t at_ = 0;
    };
    std::map<std::string, std::string> entries_;
};

TEST_F(FileLayerTest, NamesInsideAPackageAreFoundAndReadThroughTheSourceAlone) {
    const std::string big(200000, 'b');  // several of the steps an unsized entry is read in
    FileUtils::setSource(std::make_unique<PackageSource>(std::map<std::string, std::string>{
        {"scenes/a.csb", "scene"}, {"misc/big.bin", big}, {"misc/b.plist", "list"}}));
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot("");  // the phone's root: names go to the package as they are
    for (const char* path : {"Armatures", "misc", "scenes", "sounds"}) files->addSearchPath(path);

    EXPECT_EQ(files->fullPathForFilename("a.csb"), "scenes/a.csb");
    EXPECT_EQ(files->getStringFromFile("a.csb"), "scene");
    EXPECT_EQ(files->getStringFromFile("b.plist"), "list");
    EXPECT_TRUE(files->isFileExist("misc/big.bin"));
    EXPECT_FALSE(files->isFileExist("c.csb"));
    EXPECT_EQ(files->getStringFromFile("big.bin"), big);

    // An entry that cannot tell its size is read in steps and refused once it passes the bound.
    std::vector<unsigned char> data;
    EXPECT_EQ(FileUtils::readFile("misc/big.bin", data, big.size()), Read::Ok);
    EXPECT_EQ(FileUtils::readFile("misc/big.bin", data, big.size() - 1), Read::TooBig);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(countLogged("file too big to read: misc/big.bin"), 1);
}

// The README's `--writable day/writable`: the folder is where the working directory says at the
// moment it is set, and what the game saves there is found again by its full path, not looked up
// under the asset root.
TEST_F(FileLayerTest, ARelativeWritableFolderIsTakenFromTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    fs::create_directories(root / "assets");
    fs::current_path(root.path());
    FileUtils* files = FileUtils::getInstance();
    files->setAssetRoot("assets");
    files->setWritablePath("day/./writable");
    fs::current_path(before);

    const std::string writable = files->getWritablePath();
    EXPECT_EQ(writable, (root / "day/writable/").string());
    EXPECT_TRUE(fs::is_directory(writable));
    std::ofstream(writable + "photo.png") << "png";
    EXPECT_EQ(files->fullPathForFilename(writable + "photo.png"), writable + "photo.png");
    EXPECT_EQ(files->getStringFromFile(writable + "photo.png"), "png");
}

}  // namespace
}  // namespace mt
