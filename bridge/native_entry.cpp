// The native entry the Java side calls with each message for the game.
//
// Java may call it on any of its threads: SDL's native thread (the engine's) or the UI thread,
// where the advertising SDK answers. The callback table and the settings store belong to the
// engine's thread, so a call from elsewhere is handed over and handled there at the next frame,
// in arrival order; a call on the engine's thread is handled at once.
#include <string>
#include <utility>

#include "bridge/ndk_helper.h"
#include "engine/core/main_thread.h"
#include "engine/platform/java_bridge.h"

// Declared as jni.h declares them (java_bridge.h gives the rest).
class _jclass;
typedef _jclass* jclass;

extern "C" __attribute__((visibility("default"))) void
Java_com_orchardwix_Meadowtale_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass, jstring json) {
    // A null string carries no message.
    if (!env || !json) return;
    std::string text = mt::JavaBridge::jstringToUtf8(env, json);
    const size_t bytes = text.size();
    mt::main_thread::runOnEngineThread([text = std::move(text)] { NDKHelper::handleIncoming(text); }, bytes);
}
