// The native entry the Java side calls with each message for the game.
#include "bridge/ndk_helper.h"
#include "engine/platform/java_bridge.h"

// Declared as jni.h declares them (java_bridge.h gives the rest).
class _jclass;
typedef _jclass* jclass;

extern "C" __attribute__((visibility("default"))) void
Java_com_orchardwix_Meadowtale_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass, jstring json) {
    // A null string carries no message.
    if (!env || !json) return;
    NDKHelper::handleIncoming(mt::JavaBridge::jstringToUtf8(env, json));
}
