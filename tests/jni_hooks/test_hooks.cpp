// A test-only native library for the Java VM tests: lets the Java driver register a callback
// entry in the game library's table (as a scene would), so that messages from Java find an entry;
// run one frame of the engine on the calling thread (which makes it the engine's thread, as SDL's
// native thread is on a phone); and send a message from a thread the VM has never seen.
// It links against the game's shared library, so both share one callback table and one engine.
#include <jni.h>

#include <string>
#include <thread>

#include "bridge/ndk_helper.h"
#include "engine/director/director.h"

namespace {

std::string text(JNIEnv* env, jstring s) {
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_BridgeTestHooks_registerSelector(JNIEnv* env, jclass, jstring group,
                                                                        jstring name) {
    NDKHelper::AddSelector(
        text(env, group), text(env, name), [](mt::Node*, const BridgeValue&) {}, nullptr);
}

extern "C" JNIEXPORT void JNICALL Java_BridgeTestHooks_runFrame(JNIEnv*, jclass) {
    mt::Director::getInstance()->mainLoop(1.f / 30.f);
}

// The thread is made here, natively: the VM attaches it on its first call into Java, and its
// FindClass would see only the system's classes.
extern "C" JNIEXPORT void JNICALL Java_BridgeTestHooks_sendFromNativeThread(JNIEnv* env, jclass,
                                                                            jstring name) {
    std::thread sender([message = text(env, name)] { SendMessageWithParams(message); });
    sender.join();
}
