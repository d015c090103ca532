// The real JNI side of JavaBridge: the VM stored by JNI_OnLoad and calls through it.
#pragma once

#include <string>

#include "engine/platform/java_bridge.h"

namespace mt::jni {

// The VM that loaded the library, or null.
JavaVM* javaVM();
bool callStaticVoidMethod(const std::string& className, const std::string& methodName, const std::string& arg);
std::string toUtf8(JNIEnv* env, jstring text);

}  // namespace mt::jni
