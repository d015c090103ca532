#include "engine/platform/jni/jni_java.h"

#include <jni.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace mt::jni {
namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// The classes named by keepClass, with a global reference once resolved (guarded by the mutex).
struct KeptClass {
    std::string name;
    jclass global = nullptr;
};
std::mutex g_classesMutex;
std::vector<KeptClass>& keptClasses() {
    static std::vector<KeptClass> classes;
    return classes;
}

// Resolves `kept` on this thread, through the class loader its Java caller sees. Mutex held.
void resolve(JNIEnv* env, KeptClass& kept) {
    jclass local = env->FindClass(kept.name.c_str());
    if (!local) {
        env->ExceptionClear();
        log("Java class %s not found when the library was loaded", kept.name.c_str());
        return;
    }
    kept.global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
}

jclass keptClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_classesMutex);
    for (const KeptClass& kept : keptClasses())
        if (kept.name == name) return kept.global;
    return nullptr;
}

// JNI's own UTF-8 is "modified" (NUL as two bytes, characters beyond U+FFFF as surrogate
// pairs), so text goes through UTF-16 in both directions instead.
std::vector<jchar> utf8ToUtf16(const std::string& text) {
    std::vector<jchar> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        uint32_t cp = 0xFFFD;
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            cp = len == 1 ? c : c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
            i += len;
        } else {
            ++i;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<jchar>(cp));
        }
    }
    return out;
}

// Logs and clears a pending Java exception; true if there was one.
bool clearException(JNIEnv* env, const char* what, const std::string& name) {
    if (!env->ExceptionCheck()) return false;
    // Most JNI functions must not be called while an exception is pending, so this has to come
    // before the callers' clean-up.
    env->ExceptionClear();
    log("Java call failed: %s %s", what, name.c_str());
    return true;
}

// A thread the library attached to the VM itself leaves it again when it ends: a thread the VM
// still counts as attached would keep it from shutting down.
struct AttachedHere {
    JavaVM* vm = nullptr;
    ~AttachedHere() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local AttachedHere t_attached;

JNIEnv* currentEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_EDETACHED) {
        JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("meadowtale native"), nullptr};
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
        t_attached.vm = vm;
    }
    return env;
}

}  // namespace

JavaVM* javaVM() {
    return g_vm.load();
}

void keepClass(const std::string& className) {
    std::lock_guard<std::mutex> lock(g_classesMutex);
    for (const KeptClass& kept : keptClasses())
        if (kept.name == className) return;
    keptClasses().push_back({className, nullptr});
    // Named after the VM loaded the library: resolved now, as well as this thread can.
    if (g_vm.load())
        if (JNIEnv* env = currentEnv()) resolve(env, keptClasses().back());
}

void resolveKeptClasses(JavaVM* vm) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;
    std::lock_guard<std::mutex> lock(g_classesMutex);
    for (KeptClass& kept : keptClasses())
        if (!kept.global) resolve(env, kept);
}

bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                          const std::string& arg) {
    JNIEnv* env = currentEnv();
    if (!env) return false;
    // A kept class is the app's own, whatever thread calls; any other is looked up from here.
    jclass global = keptClass(className);
    jclass cls = global ? global : env->FindClass(className.c_str());
    if (!cls) {
        clearException(env, "no class", className);
        return false;
    }
    bool ok = false;
    jmethodID method = env->GetStaticMethodID(cls, methodName.c_str(), "(Ljava/lang/String;)V");
    if (!method) {
        clearException(env, "no method", className + "." + methodName);
    } else {
        std::vector<jchar> utf16 = utf8ToUtf16(arg);
        jstring text = env->NewString(utf16.data(), static_cast<jsize>(utf16.size()));
        if (!text) {
            clearException(env, "cannot make the argument of", methodName);
        } else {
            env->CallStaticVoidMethod(cls, method, text);
            ok = !clearException(env, "exception in", className + "." + methodName);
            env->DeleteLocalRef(text);
        }
    }
    if (!global) env->DeleteLocalRef(cls);
    return ok;
}

std::string toUtf8(JNIEnv* env, jstring text) {
    if (!env || !text) return "";
    jsize length = env->GetStringLength(text);
    std::vector<jchar> utf16(static_cast<size_t>(length));
    env->GetStringRegion(text, 0, length, utf16.data());
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace mt::jni

// Called by the VM when it loads the library, on the thread that loads it: from now on Java
// calls go through the VM. The kept classes are resolved here, where FindClass sees the class
// loader of the app that loads the library; later, on a thread the library attached itself,
// FindClass would see only the system's classes.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    mt::jni::g_vm.store(vm);
    mt::jni::resolveKeptClasses(vm);
    return JNI_VERSION_1_6;
}
