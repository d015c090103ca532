// The seam to the app's Java side: calling a static Java method that takes one string.
//
// When a Java VM loaded the library (JNI_OnLoad stored the VM) calls go through real JNI;
// otherwise they go to the stand-in the host installed (the desktop runner's in-process Java
// side). Callers never know which. Text crosses the boundary as UTF-16 both ways, so any valid
// UTF-8 arrives intact (not only the bridge's ASCII-escaped JSON).
// Main thread only (the VM is attached on the engine's thread), but for keepClass. A call from a
// thread the VM does not know attaches it (and detaches it when the thread ends).
#pragma once

#include <functional>
#include <string>

// The JNI types, declared as jni.h declares them, so that callers need not see jni.h.
struct JNIEnv_;
typedef JNIEnv_ JNIEnv;
struct JavaVM_;
typedef JavaVM_ JavaVM;
class _jobject;
class _jclass;
class _jstring;
typedef _jobject* jobject;
typedef _jclass* jclass;
typedef _jstring* jstring;

namespace mt {

class JavaBridge {
  public:
    // (className with '/' separators, methodName, argument) -> true when the method was found.
    using StandIn = std::function<bool(const std::string& className, const std::string& methodName,
                                       const std::string& arg)>;

    // Calls `static void methodName(String)` of `className`. False when there is no Java side,
    // the class or method is missing, or the method threw (the exception is cleared and logged).
    static bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                     const std::string& arg);
    static void setStandIn(StandIn standIn);
    // Names a class to resolve when the VM loads the library (in JNI_OnLoad, through the class
    // loader of the app that loads it) and to keep for the life of the process, so that a call
    // from any thread finds it, one the library attached itself included (there FindClass sees
    // only the system's classes). Call it before the VM loads the library, from a static
    // initialiser; a class named later is resolved at once, on the calling thread. Any thread.
    static void keepClass(const std::string& className);
    // True when a real Java VM loaded the library.
    static bool hasJavaVM();

    // The text of a Java string as UTF-8 ("" for null). For native entries called from Java.
    static std::string jstringToUtf8(JNIEnv* env, jstring text);
};

}  // namespace mt
