// The bridge across a real Java VM: the JDK compiles a small AndroidNDKHelper, a JVM loads the
// built game library and calls its native entry; what the library sends back arrives in
// "RecieveCppMessage". The VM runs as a child process (the JDK's own launcher) so that each
// case gets a fresh VM and its own writable folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/java_process.h"

namespace fs = std::filesystem;

namespace {

using mt::test::jvmSanitizerEnvironment;
using mt::test::shellQuote;

struct JavaRun {
    int status = -1;
    std::vector<std::string> received;  // the texts handed to RecieveCppMessage
    std::vector<std::string> threads;   // the thread each arrived on
    std::vector<std::string> lines;     // the standard output, line by line
    std::string out, err;
};

class JavaVmBridge : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string javac = MT_JAVAC;
        ASSERT_FALSE(javac.empty()) << "no JDK found at configure time";
        root_ = new fs::path(fs::temp_directory_path() / ("mt-jvm-" + std::to_string(getpid())));
        const fs::path src = fs::path(MT_SOURCE_DIR) / "tests/bridge/java";
        const std::string helper = "com/orchardwix/Meadowtale/AndroidNDKHelper.java";
        auto compile = [&](const char* into, const std::vector<fs::path>& sources) {
            fs::create_directories(*root_ / into);
            std::string cmd = shellQuote(javac) + " -d " + shellQuote((*root_ / into).string());
            for (const fs::path& source : sources) cmd += " " + shellQuote((src / source).string());
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        };
        for (const char* variant : {"full", "no_method"})
            compile(variant, {fs::path(variant) / helper, "BridgeDriver.java", "BridgeTestHooks.java"});
        // The app's classes apart from the launcher's: only the launcher is on the class path.
        compile("threads-app",
                {fs::path("full") / helper, "BridgeTestHooks.java", "threads/ThreadsPhone.java"});
        compile("threads-launcher", {"threads/ThreadsLauncher.java"});
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*root_, ignored);
        delete root_;
    }

    // Runs the driver on the `variant` classes with these messages.
    JavaRun run(const char* variant, const std::vector<std::string>& messages) {
        std::vector<std::string> args{library(), hooks()};
        args.insert(args.end(), messages.begin(), messages.end());
        return runJava(variant, "BridgeDriver", args);
    }
    static std::string library() {
        const fs::path library = fs::path(MT_BINARY_DIR) / "libmeadowtale_native.so";
        EXPECT_TRUE(fs::exists(library)) << "build the meadowtale_native target first";
        return library.string();
    }
    static std::string hooks() {
        return (fs::path(MT_BINARY_DIR) / "tests/libmt_bridge_test_hooks.so").string();
    }

    // Runs `mainClass` from the classes in `classPath` (a folder under the suite's root).
    JavaRun runJava(const std::string& classPath, const std::string& mainClass,
                    const std::vector<std::string>& args) {
        const fs::path java = fs::path(MT_JAVAC).parent_path() / "java";
        const fs::path home = *root_ / (classPath + "-home");
        fs::create_directories(home);
        const fs::path outFile = home / "out.txt", errFile = home / "err.txt";
        std::string cmd = jvmSanitizerEnvironment() + "XDG_DATA_HOME=" + shellQuote(home.string()) + " " +
                          shellQuote(java.string()) + " -Xss4m -cp " +
                          shellQuote((*root_ / classPath).string()) + " " + mainClass;
        for (const std::string& a : args) cmd += " " + shellQuote(a);
        cmd += " >" + shellQuote(outFile.string()) + " 2>" + shellQuote(errFile.string());
        JavaRun r;
        r.status = std::system(cmd.c_str());
        std::ifstream out(outFile), err(errFile);
        std::stringstream o, e;
        o << out.rdbuf();
        e << err.rdbuf();
        r.out = o.str();
        r.err = e.str();
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            r.lines.push_back(line);
            // "RecieveCppMessage [thread] json"
            const size_t close = line.find("] ");
            if (line.rfind("RecieveCppMessage [", 0) != 0 || close == std::string::npos) continue;
            r.threads.push_back(line.substr(19, close - 19));
            r.received.push_back(line.substr(close + 2));
        }
        return r;
    }

    static fs::path* root_;
};

fs::path* JavaVmBridge::root_ = nullptr;

// The main menu's play button registers "returnFromBanner" before the banner is asked for.
const std::string kRegister = "register:bannerSel:returnFromBanner";
const std::string kReport =
    R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"64"}})";

TEST_F(JavaVmBridge, BannerReportFromJavaIsAnsweredThroughRecieveCppMessage) {
    JavaRun r = run("full", {kReport, kRegister, kReport});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first report finds no entry and is ignored; the second is answered.
    EXPECT_EQ(r.received, std::vector<std::string>{R"({"calling_method_name":"hideAd"})"}) << r.out << r.err;
    EXPECT_NE(r.err.find("ad size form java 64.000000"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("done"), std::string::npos);
}

TEST_F(JavaVmBridge, BadMessagesFromJavaAreDroppedWithoutACrash) {
    JavaRun r =
        run("full", {kRegister, "null", "{oops", "[1,2]", "42", R"({"calling_method_name":5})", R"({"x":1})",
                     R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":7}})",
                     kReport});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("error: on line 1: "), std::string::npos) << r.err;
    // Only the good report at the end gets an answer.
    EXPECT_EQ(r.received.size(), 1u) << r.out;
    EXPECT_NE(r.out.find("done"), std::string::npos);
}

// The advertising SDK answers on Java's UI thread: its calls wait for the engine's thread and
// are handled there at the next frame, in the order they came; a call on the engine's thread is
// handled at once. A thread the library starts itself reaches the app's Java class as well,
// though the app's classes come from a loader of their own that such a thread does not see.
TEST_F(JavaVmBridge, CallsFromAnyJavaThreadAreHandledOnTheEngineThreadAndAnyThreadReachesJava) {
    JavaRun r = runJava("threads-launcher", "ThreadsLauncher",
                        {(*root_ / "threads-app").string(), library(), hooks()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string hideAd = R"(RecieveCppMessage [engine] {"calling_method_name":"hideAd"})";
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{
                  "ui answered", hideAd, hideAd, hideAd, "frame ran", hideAd, "engine thread answered",
                  R"(RecieveCppMessage [meadowtale native] {"calling_method_name":"savePhoto"})",
                  "native thread sent", "done"}))
        << r.out << r.err;
    // Handled in the order they came.
    size_t at = 0;
    for (const char* height : {"11", "22", "33", "44"}) {
        at = r.err.find(std::string("ad size form java ") + height + ".000000", at);
        ASSERT_NE(at, std::string::npos) << height << "\n" << r.err;
    }
}

TEST_F(JavaVmBridge, MissingJavaMethodDropsTheMessage) {
    JavaRun r = run("no_method", {kRegister, kReport, kReport});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.received.empty());
    EXPECT_NE(r.out.find("done"), std::string::npos) << r.out << r.err;
}

}  // namespace
