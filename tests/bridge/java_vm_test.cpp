// The bridge across a real Java VM: the JDK compiles a small AndroidNDKHelper, a JVM loads the
// built game library and calls its native entry; what the library sends back arrives in
// "RecieveCppMessage". The VM runs as a child process (the JDK's own launcher) so that each
// case gets a fresh VM and its own writable folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_init();
#endif

namespace {

// A sanitized game library needs the AddressSanitizer runtime loaded before anything else in
// the VM, and the VM's own use of SIGSEGV left alone.
std::string sanitizerEnvironment() {
#if defined(__SANITIZE_ADDRESS__)
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname &&
        std::string(info.dli_fname).find("libasan") != std::string::npos)
        return std::string("LD_PRELOAD=") + info.dli_fname +
               " ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1 ";
#endif
    return {};
}

struct JavaRun {
    int status = -1;
    std::vector<std::string> received;  // the texts handed to RecieveCppMessage
    std::string out, err;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class JavaVmBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string javac = MT_JAVAC;
        ASSERT_FALSE(javac.empty()) << "no JDK found at configure time";
        root_ = new fs::path(fs::temp_directory_path() / ("mt-jvm-" + std::to_string(getpid())));
        const fs::path src = fs::path(MT_SOURCE_DIR) / "tests/bridge/java";
        for (const char* variant : {"full", "no_method"}) {
            fs::path classes = *root_ / variant;
            fs::create_directories(classes);
            std::string cmd = quote(javac) + " -d " + quote(classes.string()) + " " +
                              quote((src / variant / "com/orchardwix/Meadowtale/AndroidNDKHelper.java").string()) +
                              " " + quote((src / "BridgeDriver.java").string()) + " " +
                              quote((src / "BridgeTestHooks.java").string());
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*root_, ignored);
        delete root_;
    }

    // Runs the driver on the `variant` classes with these messages.
    JavaRun run(const char* variant, const std::vector<std::string>& messages) {
        const fs::path library = fs::path(MT_BINARY_DIR) / "libmeadowtale_native.so";
        EXPECT_TRUE(fs::exists(library)) << "build the meadowtale_native target first";
        const fs::path java = fs::path(MT_JAVAC).parent_path() / "java";
        const fs::path home = *root_ / (std::string(variant) + "-home");
        fs::create_directories(home);
        const fs::path outFile = home / "out.txt", errFile = home / "err.txt";
        std::string cmd = sanitizerEnvironment() + "XDG_DATA_HOME=" + quote(home.string()) + " " + quote(java.string()) + " -Xss4m -cp " +
                          quote((*root_ / variant).string()) + " BridgeDriver " + quote(library.string()) + " " +
                          quote((fs::path(MT_BINARY_DIR) / "tests/libmt_bridge_test_hooks.so").string());
        for (const std::string& m : messages) cmd += " " + quote(m);
        cmd += " >" + quote(outFile.string()) + " 2>" + quote(errFile.string());
        JavaRun r;
        r.status = std::system(cmd.c_str());
        std::ifstream out(outFile), err(errFile);
        std::stringstream o, e;
        o << out.rdbuf();
        e << err.rdbuf();
        r.out = o.str();
        r.err = e.str();
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("RecieveCppMessage ", 0) == 0) r.received.push_back(line.substr(18));
        return r;
    }

    static fs::path* root_;
};

fs::path* JavaVmBridge::root_ = nullptr;

// The main menu's play button registers "returnFromBanner" before the banner is asked for.
const std::string kRegister = "register:bannerSel:returnFromBanner";
const std::string kReport = R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"64"}})";

TEST_F(JavaVmBridge, BannerReportFromJavaIsAnsweredThroughRecieveCppMessage) {
    JavaRun r = run("full", {kReport, kRegister, kReport});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first report finds no entry and is ignored; the second is answered.
    EXPECT_EQ(r.received, std::vector<std::string>{R"({"calling_method_name":"hideAd"})"}) << r.out << r.err;
    EXPECT_NE(r.err.find("ad size form java 64.000000"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("done"), std::string::npos);
}

TEST_F(JavaVmBridge, BadMessagesFromJavaAreDroppedWithoutACrash) {
    JavaRun r = run("full", {kRegister, "null", "{oops", "[1,2]", "42", R"({"calling_method_name":5})", R"({"x":1})",
                             R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":7}})",
                             kReport});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("error: on line 1: "), std::string::npos) << r.err;
    // Only the good report at the end gets an answer.
    EXPECT_EQ(r.received.size(), 1u) << r.out;
    EXPECT_NE(r.out.find("done"), std::string::npos);
}

TEST_F(JavaVmBridge, MissingJavaMethodDropsTheMessage) {
    JavaRun r = run("no_method", {kRegister, kReport, kReport});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.received.empty());
    EXPECT_NE(r.out.find("done"), std::string::npos) << r.out << r.err;
}

}  // namespace
