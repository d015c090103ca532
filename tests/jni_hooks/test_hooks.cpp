// A test-only native library for the Java VM tests: lets the Java driver register a callback
// entry in the game library's table (as a scene would), so that messages from Java find an entry.
// It links against the game's shared library, so both share one callback table.
#include <jni.h>

#include <string>

#include "bridge/ndk_helper.h"

extern "C" JNIEXPORT void JNICALL Java_BridgeTestHooks_registerSelector(JNIEnv* env, jclass, jstring group,
                                                                        jstring name) {
    auto text = [env](jstring s) {
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string out = chars ? chars : "";
        if (chars) env->ReleaseStringUTFChars(s, chars);
        return out;
    };
    NDKHelper::AddSelector(text(group), text(name), [](mt::Node*, const BridgeValue&) {}, nullptr);
}
