// The real JNI path: a Java VM started in a child process (one VM per process, and it must not
// change the bridge's path for the other tests) with a tiny class compiled here.
#include <gtest/gtest.h>

#if __has_include(<jni.h>)
#include <dlfcn.h>
#include <jni.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/java_bridge.h"
#include "support/temp_dir.h"

namespace mt {
namespace {

namespace fs = std::filesystem;

// receive leaves its text in a system property, where native code can read it back. boom fails
// inside the call, and wrongSignature takes an int, so a lookup for a String parameter can't find
// it.
const char* kProbe = R"(
public class MtProbe {
    public static void receive(String text) { System.setProperty("mt.received", text); }
    public static void boom(String text) { throw new IllegalStateException(text); }
    public static void wrongSignature(int n) {}
}
)";

// Looks the property up with plain JNI, so the bridge under test takes part only in the final
// conversion. The references are deleted by hand because this thread never returns to Java, which
// would otherwise free them. An unset property gives a null value.
std::string lastReceived(JNIEnv* env) {
    jclass system = env->FindClass("java/lang/System");
    jmethodID get = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring key = env->NewStringUTF("mt.received");
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, get, key));
    std::string out = JavaBridge::jstringToUtf8(env, value);
    env->DeleteLocalRef(key);
    if (value) env->DeleteLocalRef(value);
    env->DeleteLocalRef(system);
    return out;
}

// Runs in the child; returns the number of failed checks (printed on stderr).
int checkCallsThroughARealVm(const fs::path& classDir) {
    // The count becomes an exit status, which keeps 8 bits; the checks after start-up number at
    // most 2 + 8 + 8 + 1 = 19, so it can't wrap to 0.
    int failures = 0;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what.c_str());
            ++failures;
        }
    };
    void* jvm = dlopen(MT_JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    // The comma runs check first, so the value returned already includes this failure.
    if (!jvm) return check(false, dlerror()), failures;
    auto create = reinterpret_cast<jint (*)(JavaVM**, void**, void*)>(dlsym(jvm, "JNI_CreateJavaVM"));
    std::string classPath = "-Djava.class.path=" + classDir.string();
    // The first option points into classPath's buffer, so that string must stay alive and
    // unchanged until the VM is created.
    JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                              {const_cast<char*>("-Xrs"), nullptr}};
    JavaVMInitArgs args{JNI_VERSION_1_6, 2, options, JNI_FALSE};
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (!create || create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK)
        return check(false, "JNI_CreateJavaVM"), failures;

    // Creating the VM tells the bridge nothing; it learns of it through JNI_OnLoad, so this check
    // has to come first.
    check(!JavaBridge::hasJavaVM(), "no VM before the library is loaded");
    JNI_OnLoad(vm, nullptr);  // what the VM does when it loads the library
    check(JavaBridge::hasJavaVM(), "VM stored by JNI_OnLoad");

    // JNI's modified UTF-8 encodes NUL and four-byte characters differently from standard UTF-8,
    // so these texts expose a plain pass-through. The explicit length 10 (3 + 1 + 6) keeps the
    // bytes after the NUL.
    const std::string texts[] = {"{\"calling_method_name\":\"showAd\"}", "caf\xc3\xa9 \xf0\x9f\x90\x94",
                                 std::string("nul\0inside", 10), ""};
    for (const auto& text : texts) {
        check(JavaBridge::callStaticVoidMethod("MtProbe", "receive", text), "receive " + text);
        // The empty text follows a non-empty one, so a lost call would leave the old value and
        // fail here.
        check(lastReceived(env) == text, "arrived intact: " + text + " / " + lastReceived(env));
    }
    const std::pair<const char*, const char*> missing[] = {{"NoSuchClass", "receive"},
                                                           {"MtProbe", "noSuchMethod"},
                                                           {"MtProbe", "wrongSignature"},
                                                           {"MtProbe", "boom"}};
    for (auto [cls, method] : missing) {
        check(!JavaBridge::callStaticVoidMethod(cls, method, "x"),
              std::string("false for ") + cls + "." + method);
        // A pending exception would make most later JNI calls invalid, including those of the next
        // round.
        check(!env->ExceptionCheck(), std::string("no pending exception after ") + method);
    }
    check(JavaBridge::jstringToUtf8(env, nullptr).empty(), "null string");
    return failures;
}

TEST(JniTest, StaticCallsReachTheVmAndBadNamesFailCleanly) {
    const test::TempDir dir("mt-jni");
    // The temporary stream closes at the end of this statement, so the source is complete before
    // the compiler reads it.
    std::ofstream(dir / "MtProbe.java") << kProbe;
    std::string compile = std::string(MT_JAVAC) + " -d " + dir.str() + " " + (dir / "MtProbe.java").string();
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit keeps the child from running the remaining tests or the destructor of dir, which the
    // parent still owns.
    if (child == 0) _exit(checkCallsThroughARealVm(dir.path()));
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status to read, so this must hold first.
    ASSERT_TRUE(WIFEXITED(status)) << "the VM child died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed (see stderr)";
}

}  // namespace
}  // namespace mt

#else
TEST(JniTest, StaticCallsReachTheVmAndBadNamesFailCleanly) {
    GTEST_SKIP() << "jni.h is not on this test program's include path";
}
#endif
