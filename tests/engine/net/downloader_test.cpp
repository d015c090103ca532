/*
 * Checks the Downloader from request to report, first against a test HTTP server and then on a
 * fake network where the test itself decides when data and answers arrive. Reports reach the
 * callbacks as main-thread tasks, so a typical test starts a download, pumps the main thread until
 * settled() and only then compares. The callbacks write one line per report into log, and the
 * directory listing shows whether a destination or temporary file was left behind.
 */
#include "engine/net/downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/core/trace.h"
#include "support/fake_transport.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::pumpMainThreadUntil;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// just like an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.addRoute("/picture.png", 200, picture, "image/png");
        server.addRoute("/second.png", 200, "second", "image/png");
        server.addRoute("/missing.png", 404, "not here");
        server.addCutRoute("/cut.png", std::string(800, 'c'));
        server.addSilentRoute("/silent.png");
        server.addRoute("/big.png", 200, std::string(2000, 'b'));
        server.addDripRoute("/drip.png", picture);

        downloader = std::make_shared<Downloader>();
        downloader->onFileTaskSuccess = [this](const DownloadTask& t) {
            log.push_back("ok " + t.identifier);
        };
        // The line reads "error identifier url code/internal". The slash before the internal code
        // lets a test compare everything up to it and ignore the rest.
        downloader->onTaskError = [this](const DownloadTask& t, int code, int internal, const std::string&) {
            log.push_back("error " + t.identifier + " " + t.requestURL + " " + std::to_string(code) + "/" +
                          std::to_string(internal));
        };
    }
    // The downloader goes first and then the tasks still queued are run, so that none spills over
    // into the next test.
    void TearDown() override {
        downloader.reset();
        main_thread::runPending();
    }
    // Both counts matter: a transfer can be over while its report still sits in the main-thread
    // queue, and the log is complete only once that has run.
    bool settled() { return downloader->getPendingCount() == 0 && main_thread::pendingCount() == 0; }
    // Only the destination files remain, no temporary ones.
    std::vector<std::string> filesInDir() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to be comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Begins with the eight-byte PNG signature, which the check in a later test looks for; the
    // rest is filler. The explicit length covers exactly those eight bytes.
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p');
    test::TempDir dir{"mt-download"};
    HttpServer server;
    std::shared_ptr<Downloader> downloader;
    std::vector<std::string> log;
};

TEST_F(DownloaderTest, BatchSuccessReportsEachFileThenTheBatchId) {
    std::vector<std::string> traced;
    setTraceSink([&](const char* ev, json_t* fields) {
        if (std::string(ev) != "download_done") return;
        // Sorted keys give the text a fixed form to compare with. json_dumps allocates the string,
        // and the caller has to free it.
        char* text = json_dumps(fields, JSON_COMPACT | JSON_SORT_KEYS);
        traced.push_back(text);
        std::free(text);
    });
    downloader->batchDownloadAsync(
        {{server.url("/picture.png"), dir / "exitImage.png", server.url("/picture.png")},
         {server.url("/second.png"), dir / "second.png", "two"}},
        "exitLoader");
    EXPECT_EQ(Downloader::getTotalPendingCount(), 2u);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); }));
    // One line for each file and one for the batch. The two files may finish in either order, so
    // only the last line is compared.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "ok exitLoader");
    EXPECT_EQ(readFile(dir / "exitImage.png"), picture);
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"exitImage.png", "second.png"}));
    EXPECT_EQ(Downloader::getTotalPendingCount(), 0u);
    // The sink refers to a local of this test and must be gone before that local is.
    setTraceSink(nullptr);
    EXPECT_EQ(traced, std::vector<std::string>{"{\"batch\":\"exitLoader\",\"ok\":true}"});
}

TEST_F(DownloaderTest, FailuresLeaveNoFileAndNoBatchSuccess) {
    struct Case {
        const char* what;
        std::string url;
        int code;
        int internal;  // -1: any
    };
    // The cap lies between the two bodies: the cut route's 800 bytes stay under it, so that case
    // fails as a network error, and the 2000 bytes of the big one exceed it.
    downloader->setMaxFileSize(1000);
    const Case cases[] = {
        {"404", server.url("/missing.png"), Downloader::kErrorHttpStatus, 404},
        {"cut half-way", server.url("/cut.png"), Downloader::kErrorNetwork, -1},
        {"over the size cap", server.url("/big.png"), Downloader::kErrorTooLarge, -1},
        {"empty URL", "", Downloader::kErrorInvalidUrl, 0},
        {"file: URL", "file:///etc/hostname", Downloader::kErrorInvalidUrl, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        downloader->batchDownloadAsync({{c.url, dir / "adImage.png", c.url}}, "promotionLoader");
        ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); }));
        ASSERT_EQ(log.size(), 1u);
        // The failure is reported under the batch's identifier but with the URL of the file that
        // failed. Ending the prefix with the slash keeps a code from matching a longer one that
        // starts with the same digits.
        std::string expected = "error promotionLoader " + c.url + " " + std::to_string(c.code) + "/";
        EXPECT_EQ(log[0].substr(0, expected.size()), expected);
        if (c.internal >= 0) {
            EXPECT_EQ(log[0], expected + std::to_string(c.internal));
        }
        EXPECT_TRUE(filesInDir().empty());
    }
}

TEST_F(DownloaderTest, ADownloadThatDripsFailsItsBatchAtTheMinimumSpeedsWindow) {
    // A byte a second: ended by the window, where the old stall limit let it run for days.
    const auto started = std::chrono::steady_clock::now();
    downloader->batchDownloadAsync({{server.url("/drip.png"), dir / "adImage.png", "a"}}, "promotionLoader");
    // Waits up to 5 s past the window while the check below allows 3, so an ending that is
    // slightly late fails on its time and not as a missing report.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); },
                                    std::chrono::seconds(Downloader::kSpeedWindowSeconds + 5)));
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(Downloader::kSpeedWindowSeconds + 3));
    ASSERT_EQ(log.size(), 1u);
    // Cuts at the last slash, which is the one before the internal code, as a number contains
    // none. The internal code itself is left open.
    EXPECT_EQ(log[0].substr(0, log[0].rfind('/')), "error promotionLoader " + server.url("/drip.png") + " " +
                                                       std::to_string(Downloader::kErrorNetwork));
    EXPECT_TRUE(filesInDir().empty());
}

TEST_F(DownloaderTest, FileRefusedByTheCheckFailsItsUnitAndIsRemoved) {
    // The check sees each whole body at its temporary path, off the main thread.
    const std::thread::id mainThread = std::this_thread::get_id();
    // The check runs off the main thread, possibly for both files at once, so the lock guards the
    // list and the flag it shares with the test.
    std::mutex mutex;
    std::vector<std::string> checked;
    bool onMainThread = false;
    downloader->checkFile = [&](const std::string& path, std::string& why) {
        std::lock_guard<std::mutex> lock(mutex);
        onMainThread |= std::this_thread::get_id() == mainThread;
        const std::string body = readFile(path);
        // Six bytes tell the bodies apart: all of "second", or the start of the PNG signature.
        checked.push_back(body.substr(0, 6));
        why = "not a picture";
        return body.rfind("\x89PNG", 0) == 0;
    };
    std::string message;
    downloader->onTaskError = [&](const DownloadTask& t, int code, int, const std::string& m) {
        log.push_back("error " + t.identifier + " " + std::to_string(code));
        message = m;
    };
    downloader->batchDownloadAsync({{server.url("/picture.png"), dir / "exitImage.png", "one"},
                                    {server.url("/second.png"), dir / "second.png", "two"}},
                                   "exitLoader");
    ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); }));
    // The checks may come in either order. Strings compare as unsigned bytes, so the s of "second"
    // (0x73) sorts before 0x89.
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(checked, (std::vector<std::string>{"second", picture.substr(0, 6)}));
    EXPECT_FALSE(onMainThread);
    std::sort(log.begin(), log.end());
    // The accepted file still reports success under its own identifier, while the refused one
    // fails the batch, so there is no "ok exitLoader".
    EXPECT_EQ(log, (std::vector<std::string>{"error exitLoader " + std::to_string(Downloader::kErrorRefused),
                                             "ok one"}));
    EXPECT_EQ(message, "not a picture");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"exitImage.png"});
}

// The incoming body goes to a temporary file first, so a transfer that breaks off has not touched
// the picture already there.
TEST_F(DownloaderTest, FailedDownloadKeepsTheFileAlreadyInPlace) {
    std::ofstream(dir / "newImage.png") << "old picture";
    downloader->batchDownloadAsync({{server.url("/cut.png"), dir / "newImage.png", "x"}}, "thumbLoader");
    ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); }));
    EXPECT_EQ(readFile(dir / "newImage.png"), "old picture");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"newImage.png"});
}

// Outside a batch there is no closing line: one file gives exactly one report.
TEST_F(DownloaderTest, SingleFileTaskReportsOnceUnderItsIdentifier) {
    auto task = downloader->createDownloadFileTask(server.url("/second.png"), dir / "second.png", "solo");
    EXPECT_EQ(task->identifier, "solo");
    ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); }));
    EXPECT_EQ(log, std::vector<std::string>{"ok solo"});
}

// The same downloader on the fake transport: the moments between arrival and hand-over, without
// a socket or waiting.
class DownloaderOnFakeNetwork : public DownloaderTest {
  protected:
    // As a member it is built before SetUp creates the downloader and destroyed after TearDown has
    // dropped it, so it is in place for the downloader's whole life.
    test::FakeNetwork network;
};

TEST_F(DownloaderOnFakeNetwork, EveryDownloadHasADeadlineAndAMinimumSpeed) {
    // The .invalid domain is reserved and never resolves, so these addresses can only be answered
    // by the fake.
    downloader->batchDownloadAsync({{"http://cdn.invalid/a.png", dir / "adImage.png", "a"}},
                                   "promotionLoader");
    ASSERT_EQ(network.pendingCount(), 1u);
    EXPECT_EQ(network.pending().totalTimeoutSeconds, Downloader::kDeadlineSeconds);
    EXPECT_EQ(network.pending().minBytesPerSecond, Downloader::kMinBytesPerSecond);
    EXPECT_EQ(network.pending().speedWindowSeconds, Downloader::kSpeedWindowSeconds);
    // A refused redirect fails the unit as refused, the reason as message.
    TransferResult refused;
    refused.error = "Protocol \"ftp\" not supported";
    refused.refusal = "redirect to ftp://cdn.invalid/a.png (only http and https are followed)";
    network.finish(refused);
    ASSERT_TRUE(pumpMainThreadUntil([&] { return settled(); }));
    EXPECT_EQ(log, std::vector<std::string>{"error promotionLoader http://cdn.invalid/a.png " +
                                            std::to_string(Downloader::kErrorRefused) + "/0"});
}

TEST_F(DownloaderOnFakeNetwork, ShutdownWhilePendingSilencesCallbacksAndCleansUp) {
    downloader->batchDownloadAsync({{"http://cdn.invalid/missing.png", dir / "adImage.png", "b"},
                                    {"http://cdn.invalid/slow.png", dir / "exitImage.png", "a"}},
                                   "exitLoader");
    ASSERT_EQ(network.pendingCount(), 2u);
    network.answer(404, "not here");  // its report now waits for the main thread
    ASSERT_GT(main_thread::pendingCount(), 0u);
    // The first transfer has been answered, so the pending one is now the slow one.
    const TransferSpec& slow = network.pending();
    // Four of eight bytes: enough to create the temporary file, not enough to finish. A true
    // result means the transfer may go on.
    ASSERT_TRUE(slow.onData("half", 4, 8));  // half of it has arrived
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"exitImage.png.part"});
    downloader.reset();
    EXPECT_EQ(network.pendingCount(), 0u) << "the transfer was aborted";
    EXPECT_EQ(Downloader::getTotalPendingCount(), 0u);
    // The report of the 404 was queued before the downloader went. Its task still runs here but
    // must not reach a callback, so the log stays empty.
    main_thread::runPending();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(filesInDir().empty()) << "no file and no temporary file";
}

}  // namespace
}  // namespace mt
