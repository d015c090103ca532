#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/trace.h"
#include "engine/platform/java_bridge.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

// exitProcess returns here, so the test carries on and can look at the result.
struct RecordingHost : PlatformHost {
    void openURL(const std::string& url) override { urls.push_back(url); }
    void exitProcess(int status) override {
        exitStatus = status;
        // Sampled during the call, because a look afterwards couldn't tell whether the settings
        // were written before or after the host was asked to exit.
        settingsOnDiskAtExit =
            fs::exists(Settings::getInstance()->getFilePath()) && !Settings::getInstance()->isDirty();
    }
    std::vector<std::string> urls;
    // Starts at -1 so that a missing call can't pass for the status 0 the test expects.
    int exitStatus = -1;
    bool settingsOnDiskAtExit = false;
};

class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileUtils::getInstance()->setWritablePath(dir.str());
        Platform::setHost(&host);
    }
    void TearDown() override {
        Platform::setHost(nullptr);
        JavaBridge::setStandIn(nullptr);
        Settings::destroyInstance();
        FileUtils::destroyInstance();
    }
    test::TempDir dir{"mt-platform"};
    RecordingHost host;
};

TEST_F(PlatformTest, OpenUrlIsTracedAndHandedToTheHost) {
    std::vector<std::string> events;
    setTraceSink([&](const char* ev, json_t* fields) {
        events.push_back(std::string(ev) + " " + json_string_value(json_object_get(fields, "url")));
    });
    Platform::openURL("market://details?id=com.orchardwix.Meadowtale");
    // The sink refers to the local events, so it is removed before that vector goes away.
    setTraceSink(nullptr);
    EXPECT_EQ(host.urls, std::vector<std::string>{"market://details?id=com.orchardwix.Meadowtale"});
    EXPECT_EQ(events, std::vector<std::string>{"open_url market://details?id=com.orchardwix.Meadowtale"});
}

TEST_F(PlatformTest, ExitWritesTheSettingsBeforeTheHostEndsTheProcess) {
    Settings::getInstance()->setBoolForKey("isOnMain", true);
    Platform::exitProcess(0);
    EXPECT_EQ(host.exitStatus, 0);
    EXPECT_TRUE(host.settingsOnDiskAtExit);
}

TEST_F(PlatformTest, BackgroundWritesTheSettings) {
    // Makes the settings dirty, so the later check proves that a write took place.
    Settings::getInstance()->setIntegerForKey("load", 2);
    Platform::enterBackground();
    EXPECT_FALSE(Settings::getInstance()->isDirty());
    EXPECT_EQ(Platform::getWritablePath(), dir.str() + "/");
}

TEST_F(PlatformTest, WithoutAVmJavaCallsGoToTheStandIn) {
    EXPECT_FALSE(JavaBridge::callStaticVoidMethod("com/orchardwix/Meadowtale/AndroidNDKHelper",
                                                  "RecieveCppMessage", "{}"));
    std::vector<std::string> calls;
    JavaBridge::setStandIn([&](const std::string& cls, const std::string& method, const std::string& arg) {
        calls.push_back(cls + "." + method + " " + arg);
        return method == "RecieveCppMessage";
    });
    EXPECT_TRUE(JavaBridge::callStaticVoidMethod("com/orchardwix/Meadowtale/AndroidNDKHelper",
                                                 "RecieveCppMessage",
                                                 "{\"calling_method_name\":\"showAd\"}"));
    EXPECT_FALSE(
        JavaBridge::callStaticVoidMethod("com/orchardwix/Meadowtale/AndroidNDKHelper", "missing", ""));
    EXPECT_EQ(
        calls.front(),
        "com/orchardwix/Meadowtale/AndroidNDKHelper.RecieveCppMessage {\"calling_method_name\":\"showAd\"}");
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace mt
