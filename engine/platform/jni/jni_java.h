// The real JNI side of JavaBridge: the VM stored by JNI_OnLoad, the classes kept from then on,
// and calls through it. A thread that is not attached to the VM is attached on its first call
// (named "meadowtale native") and detached when it ends.
#pragma once

#include <string>

#include "engine/platform/java_bridge.h"

namespace mt::jni {

// The VM that loaded the library, or null.
JavaVM* javaVM();
bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                          const std::string& arg);
void keepClass(const std::string& className);
// JNI_OnLoad's part: resolves every kept class on the loading thread.
void resolveKeptClasses(JavaVM* vm);
std::string toUtf8(JNIEnv* env, jstring text);

}  // namespace mt::jni
