#include "engine/platform/java_bridge.h"

#include "engine/platform/host/stand_in_java.h"
#include "engine/platform/jni/jni_java.h"

namespace mt {

// The one place that decides between the real VM and the host's stand-in.
bool JavaBridge::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                      const std::string& arg) {
    if (hasJavaVM()) return jni::callStaticVoidMethod(className, methodName, arg);
    return stand_in::callStaticVoidMethod(className, methodName, arg);
}

void JavaBridge::setStandIn(StandIn standIn) {
    stand_in::set(std::move(standIn));
}

void JavaBridge::keepClass(const std::string& className) {
    jni::keepClass(className);
}

bool JavaBridge::hasJavaVM() {
    return jni::javaVM() != nullptr;
}

std::string JavaBridge::jstringToUtf8(JNIEnv* env, jstring text) {
    return jni::toUtf8(env, text);
}

}  // namespace mt
