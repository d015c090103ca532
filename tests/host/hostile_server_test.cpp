// The whole day played by the built `meadowtale` against a promotion server that answers as an
// attacker would: pictures whose text chunks inflate to hundreds of megabytes or claim
// gigabytes, pictures too large for the panels or cut short, a list of a megabyte, a server that
// drips a byte a second, redirect loops, redirects to other schemes and HTML pages. Each run must
// play the day to its end, stay within a peak resident memory read from the process itself, end
// within a generous time bound (the precise comparison with the sample server is
// tools/hostile-day.py's), and say what it refused in one log line per refused request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jansson.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "support/http_server.h"
#include "support/picture_files.h"

extern char** environ;

namespace {

using mt::test::HttpServer;

constexpr const char* kPromotionList = "/orchardwix_extra/universal/start_universal_landscape.txt";
constexpr const char* kExitList = "/orchardwix_extra/universal/back_exit.xml";

// Under the sanitizers the process's memory is the checker's as much as the game's (shadow
// memory, a quarantine of freed blocks): the peak is asserted in the plain builds only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Under an emulator (a cross build's tests) the process measured is the emulator, and the day
// plays several times slower: the peak is not the game's, the time bounds stretch.
const bool kEmulated = std::string(MT_TEST_EMULATOR).size() > 0;

constexpr double kMaxPeakMb = 150;

std::string exitList(const HttpServer& s) {
    return "<ids>com.orchardwix.sample.one,com.orchardwix.sample.two,com.orchardwix.sample.three,"
           "com.orchardwix.sample.four</ids><img>" +
           s.url("/exit.png") + "</img>";
}

std::string promotionList(const HttpServer& s) {
    return "privacy=on|policy=off|useCase=2|load=5|show=1|apps=com.orchardwix.sample.five,"
           "com.orchardwix.sample.six,com.orchardwix.sample.seven,com.orchardwix.sample.eight|thumb=" +
           s.url("/thumb.png") + "|adApp=com.orchardwix.sample.nine|ad=" + s.url("/ad.png");
}

// Both lists as the sample server sends them, naming this server's three pictures.
void serveLists(HttpServer& s) {
    s.addRoute(kExitList, 200, exitList(s));
    s.addRoute(kPromotionList, 200, promotionList(s));
}

void servePictures(HttpServer& s, const std::string& exit, const std::string& ad, const std::string& thumb) {
    s.addRoute("/exit.png", 200, exit, "image/png");
    s.addRoute("/ad.png", 200, ad, "image/png");
    s.addRoute("/thumb.png", 200, thumb, "image/png");
}

struct Refusal {
    std::string path;        // the request refused
    std::string line;        // the log line each request of `path` makes ("%s" is the URL)
    int hitsPerRequest = 1;  // requests the server sees for each one the game makes
};

struct HostileCase {
    const char* name;
    std::function<void(HttpServer&)> serve;
    std::vector<Refusal> refusals;
    double maxSeconds;  // a generous bound: a sample day takes well under a second
    // Picture batches that must have failed ("download_done" ok false).
    std::vector<std::string> failedBatches;
};

std::string replaceUrl(const std::string& line, const std::string& url) {
    const size_t at = line.find("%s");
    return at == std::string::npos ? line : line.substr(0, at) + url + line.substr(at + 2);
}

const HostileCase kCases[] = {
    // The measure of the others: sound lists and pictures the size of the sample server's.
    {"SoundAnswers",
     [](HttpServer& s) {
         serveLists(s);
         servePictures(s, mt::test::plainPng(400, 400), mt::test::plainPng(560, 360),
                       mt::test::plainPng(300, 300));
     },
     {},
     20,
     {}},
    {"TextChunkBomb",
     [](HttpServer& s) {
         serveLists(s);
         // Sound 64 x 64 pictures carrying 64 zTXt chunks of almost 4 MiB each; and 44 bytes whose
         // zTXt chunk claims 1.9 GB.
         const std::string texts = mt::test::pngWithTextChunks(64, 64, 64, (4u << 20) - (64u << 10));
         servePictures(s, mt::test::pngDeclaringHugeText(), texts, texts);
     },
     {{"/exit.png", "promotion picture %s refused: the file ends early"}},
     20,
     {"exitLoader"}},
    {"LargePictures",
     [](HttpServer& s) {
         serveLists(s);
         const std::string big = mt::test::plainPng(4096, 4096);  // 65 KB, 64 MiB of pixels
         servePictures(s, big, big, big);
     },
     {{"/exit.png", "promotion picture %s refused: 4096 x 4096, over 1024 on a side"},
      {"/ad.png", "promotion picture %s refused: 4096 x 4096, over 1024 on a side"},
      {"/thumb.png", "promotion picture %s refused: 4096 x 4096, over 1024 on a side"}},
     20,
     {"exitLoader", "promotionLoader", "thumbLoader"}},
    {"CutPictures",
     [](HttpServer& s) {
         serveLists(s);
         // A file that ends after its first bytes, served whole; and a connection cut half-way.
         const std::string picture = mt::test::plainPng(1024, 1024);
         s.addRoute("/exit.png", 200, picture.substr(0, 143), "image/png");
         s.addCutRoute("/ad.png", picture);
         s.addRoute("/thumb.png", 200, picture.substr(0, 143), "image/png");
     },
     {{"/exit.png", "promotion picture %s refused: the file ends early"},
      {"/thumb.png", "promotion picture %s refused: the file ends early"}},
     20,
     {"exitLoader", "promotionLoader", "thumbLoader"}},
    {"CutLargePictures",
     [](HttpServer& s) {
         serveLists(s);
         // 143 bytes each: a sound header asking for 64 MiB of pixels, and nothing after it.
         const std::string cut = mt::test::plainPng(4096, 4096).substr(0, 143);
         servePictures(s, cut, cut, cut);
     },
     {{"/exit.png", "promotion picture %s refused: 4096 x 4096, over 1024 on a side"},
      {"/ad.png", "promotion picture %s refused: 4096 x 4096, over 1024 on a side"},
      {"/thumb.png", "promotion picture %s refused: 4096 x 4096, over 1024 on a side"}},
     20,
     {"exitLoader", "promotionLoader", "thumbLoader"}},
    {"MegabyteList",
     [](HttpServer& s) {
         s.addRoute(kExitList, 200, exitList(s));
         std::string list = promotionList(s);
         while (list.size() < 1000000) list += "|padding=" + std::string(1000, 'x');
         s.addRoute(kPromotionList, 200, list);
         const std::string picture = mt::test::plainPng(400, 400);
         servePictures(s, picture, picture, picture);
     },
     {{kPromotionList, "http request %s refused: body larger than 65536 bytes"}},
     20,
     {}},
    {"Drip",
     [](HttpServer& s) {
         // Every answer a byte a second: each request ends at its minimum speed's window.
         s.addDripRoute(kExitList, exitList(s));
         s.addDripRoute(kPromotionList, promotionList(s));
         const std::string picture = mt::test::plainPng(400, 400);
         for (const char* path : {"/exit.png", "/ad.png", "/thumb.png"}) s.addDripRoute(path, picture);
     },
     {},
     60,
     {}},
    {"DripPictures",
     [](HttpServer& s) {
         serveLists(s);
         const std::string picture = mt::test::plainPng(400, 400);
         for (const char* path : {"/exit.png", "/ad.png", "/thumb.png"}) s.addDripRoute(path, picture);
     },
     {},
     30,
     {"exitLoader", "promotionLoader", "thumbLoader"}},
    {"RedirectLoop",
     [](HttpServer& s) {
         s.addRedirect(kExitList, s.url(kExitList));
         s.addRedirect(kPromotionList, s.url(kPromotionList));
     },
     // The request and its five redirects reach the server; the sixth redirect is not followed.
     {{kExitList, "http request %s refused: redirect loop (more than 5 redirects, the last to %s)", 6},
      {kPromotionList, "http request %s refused: redirect loop (more than 5 redirects, the last to %s)", 6}},
     20,
     {}},
    {"RedirectToOtherSchemes",
     [](HttpServer& s) {
         s.addRedirect(kExitList, "file:///etc/hostname");
         s.addRoute(kPromotionList, 200, promotionList(s));
         s.addRedirect("/ad.png", "ftp://127.0.0.1:9/ad.png");
         s.addRedirect("/thumb.png", "gopher://127.0.0.1:9/thumb.png");
     },
     {{kExitList,
       "http request %s refused: redirect to file:///etc/hostname (only http and https are followed)"},
      {"/ad.png",
       "promotion picture %s refused: redirect to ftp://127.0.0.1:9/ad.png (only http and https are "
       "followed)"},
      {"/thumb.png",
       "promotion picture %s refused: redirect to gopher://127.0.0.1:9/thumb.png (only http and "
       "https are followed)"}},
     20,
     {"promotionLoader", "thumbLoader"}},
    {"Html",
     [](HttpServer& s) {
         const std::string page =
             "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>|a=b|</body></html>";
         s.addRoute(kExitList, 200, page, "text/html");
         s.addRoute(kPromotionList, 200, "\n  <HTML>" + page, "text/html");
     },
     {{kExitList, "promotion list %s refused: an HTML page, not a list"},
      {kPromotionList, "promotion list %s refused: an HTML page, not a list"}},
     20,
     {}},
};

struct ChildRun {
    int status = -1;
    double seconds = 0;
    double peakMb = 0;
};

// Runs the built program (or, for tools/hostile-day.sh's comparisons, the one MT_HOSTILE_BINARY
// names) as a child and reads its peak resident memory from the kernel's account of it when it
// ends. A child still running after `limitSeconds` is killed (status -1): a run that never ends
// fails its test instead of holding the suite.
ChildRun runChild(const std::vector<std::string>& args, const std::string& output, double limitSeconds) {
    const char* other = std::getenv("MT_HOSTILE_BINARY");
    std::vector<std::string> all;
    std::istringstream emulator(MT_TEST_EMULATOR);
    for (std::string word; emulator >> word;) all.push_back(word);
    all.push_back(other && *other ? other : MT_BINARY_DIR "/meadowtale");
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return run;
    // Waits for the child's end or the limit, whichever comes first (where the kernel cannot
    // watch a process through a descriptor, for its end alone).
    bool killed = false;
    const int watch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (watch >= 0) {
        pollfd ended{watch, POLLIN, 0};
        if (poll(&ended, 1, static_cast<int>(limitSeconds * 1000)) == 0) {
            kill(pid, SIGKILL);
            killed = true;
        }
        close(watch);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

class HostileServer : public ::testing::TestWithParam<HostileCase> {
  protected:
    mt::test::TempDir tmp{"mt-hostile"};
    const std::string dir = tmp.str();
};

TEST_P(HostileServer, TheDayPlaysOnWithinItsMemoryAndSaysWhatItRefused) {
    ASSERT_TRUE(std::filesystem::exists(MT_BINARY_DIR "/meadowtale")) << "build the meadowtale target first";
    const double maxSeconds = GetParam().maxSeconds * (kEmulated ? 4 : 1);
    HttpServer server;
    GetParam().serve(server);
    const std::string trace = dir + "/trace.jsonl";
    const ChildRun run =
        runChild({"--headless", "--promo", server.url(""), "--script", MT_SOURCE_DIR "/host/scripts/day.txt",
                  "--writable", dir + "/writable", "--trace", trace, "--out", dir + "/out"},
                 dir + "/output.txt", 2 * maxSeconds);
    std::printf("%s: %.2f s, peak %.1f MB, status %d\n", GetParam().name, run.seconds, run.peakMb,
                run.status);
    std::fflush(stdout);
    std::ifstream printed(dir + "/output.txt");
    ASSERT_EQ(run.status, 0) << std::string(std::istreambuf_iterator<char>(printed), {});
    if (!kSanitized && !kEmulated) {
        EXPECT_LT(run.peakMb, kMaxPeakMb);
    }
    EXPECT_LT(run.seconds, maxSeconds);

    std::vector<std::string> entered, logs, failedBatches;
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
        if (ev == "entered") entered.push_back(field("class"));
        if (ev == "log") logs.push_back(field("text"));
        if (ev == "download_done" && !json_is_true(json_object_get(j, "ok")))
            failedBatches.push_back(field("batch"));
        json_decref(j);
    }
    // Played to its end: every screen of the day in turn, home again.
    EXPECT_EQ(entered, kWholeDayScreens);
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::is_empty(dir + "/writable/gallery", ignored));

    // One line for each refused request, saying what and why; no other line names a refusal.
    size_t refusalLines = 0;
    for (const Refusal& r : GetParam().refusals) {
        SCOPED_TRACE(r.path);
        const std::string url = server.url(r.path);
        const std::string expected = replaceUrl(replaceUrl(r.line, url), url);
        const auto said = static_cast<int>(std::count(logs.begin(), logs.end(), expected));
        EXPECT_GE(said, 1) << expected;
        EXPECT_EQ(said * r.hitsPerRequest, server.requestCount(r.path)) << expected;
        refusalLines += static_cast<size_t>(said);
    }
    EXPECT_EQ(static_cast<size_t>(std::count_if(
                  logs.begin(), logs.end(),
                  [](const std::string& l) { return l.find(" refused: ") != std::string::npos; })),
              refusalLines);
    for (const std::string& batch : GetParam().failedBatches)
        EXPECT_EQ(std::count(failedBatches.begin(), failedBatches.end(), batch), 1) << batch;
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileServer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
