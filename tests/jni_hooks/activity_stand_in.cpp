// A test-only native library for the Java end-to-end test: what SDL's Android activity and its
// glue do around the game library, for a plain JVM. `runMain` finds SDL_main in the game library
// and calls it on the calling Java thread (SDL's native thread on a phone); touches and the quit
// are pushed into SDL's event queue, so they reach the game through the front end's input path.
// A few probes run on the engine's thread through its task queue (the scenes entered, the frames
// that pass, where a point of the shown layer is drawn, a screen capture), and only read.
//
// It links against the game's shared library, so both share one engine; SDL is the same shared
// library the game uses.
#include <SDL.h>
#include <dlfcn.h>
#include <jni.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/director/director.h"
#include "engine/director/gl_view.h"
#include "engine/render/capture.h"
#include "engine/scene/scene.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_scenes;  // the classes of the scenes entered, in order
long g_frames = 0;                  // frames counted since watchScenes
int g_captures = 0;                 // captures finished (successfully: > 0 each)
bool g_captureOk = false;

// The engine counts its frames for us: a task that posts itself again runs once a frame.
void countFrame() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_frames;
    }
    g_changed.notify_all();
    mt::main_thread::post(countFrame);
}

std::string text(JNIEnv* env, jstring s) {
    const char* chars = s ? env->GetStringUTFChars(s, nullptr) : nullptr;
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

void pushFinger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 42;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1.f;
    SDL_PushEvent(&e);
}

}  // namespace

extern "C" {

// SDL_main of `library` with these arguments, on this thread; its status.
JNIEXPORT jint JNICALL Java_ActivityStandIn_runMain(JNIEnv* env, jclass, jstring library, jobjectArray args) {
    void* handle = dlopen(text(env, library).c_str(), RTLD_NOW | RTLD_NOLOAD);
    using Main = int (*)(int, char**);
    auto main = handle ? reinterpret_cast<Main>(dlsym(handle, "SDL_main")) : nullptr;
    if (!main) return -1;
    std::vector<std::string> words{"meadowtale"};
    for (jsize i = 0; i < env->GetArrayLength(args); ++i) {
        auto word = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        words.push_back(text(env, word));
        env->DeleteLocalRef(word);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int status = main(static_cast<int>(words.size()), argv.data());
    dlclose(handle);
    return status;
}

// From the first frame on: the scenes entered are recorded and the frames counted. The first
// scene was entered at launch, before the first frame: it is the one running then.
JNIEXPORT void JNICALL Java_ActivityStandIn_watch(JNIEnv*, jclass) {
    mt::main_thread::post([] {
        mt::Director* d = mt::Director::getInstance();
        auto record = [](mt::Scene* scene) {
            if (!scene || scene->getChildren().empty()) return;
            std::lock_guard<std::mutex> lock(g_mutex);
            g_scenes.push_back(scene->getChildren().front()->getName());
        };
        if (!d->isTransitionRunning()) record(d->getRunningScene());
        d->setSceneObserver([record](mt::Scene* scene, bool entered) {
            if (entered) record(scene);
        });
        countFrame();
    });
}

JNIEXPORT jobjectArray JNICALL Java_ActivityStandIn_scenesEntered(JNIEnv* env, jclass) {
    std::lock_guard<std::mutex> lock(g_mutex);
    jobjectArray out =
        env->NewObjectArray(static_cast<jsize>(g_scenes.size()), env->FindClass("java/lang/String"), nullptr);
    for (size_t i = 0; i < g_scenes.size(); ++i)
        env->SetObjectArrayElement(out, static_cast<jsize>(i), env->NewStringUTF(g_scenes[i].c_str()));
    return out;
}

// Blocks until `frames` more frames have run (false after a minute of no progress).
JNIEXPORT jboolean JNICALL Java_ActivityStandIn_waitFrames(JNIEnv*, jclass, jint frames) {
    std::unique_lock<std::mutex> lock(g_mutex);
    const long target = g_frames + frames;
    long seen = g_frames;
    while (g_frames < target) {
        if (!g_changed.wait_for(lock, std::chrono::seconds(60), [&] { return g_frames != seen; }))
            return JNI_FALSE;
        seen = g_frames;
    }
    return JNI_TRUE;
}

// A tap at a point of the shown scene's layer, where that point is drawn now: one finger down
// in the next frame, up in the one after, both through SDL's queue.
JNIEXPORT void JNICALL Java_ActivityStandIn_tapLayer(JNIEnv*, jclass, jfloat x, jfloat y) {
    mt::main_thread::post([x, y] {
        mt::Director* d = mt::Director::getInstance();
        mt::Scene* scene = d->getRunningScene();
        mt::Vec2 point(x, y);
        if (scene && !scene->getChildren().empty())
            point = scene->getChildren().front()->convertToWorldSpace(point);
        const mt::Vec2 px = d->getOpenGLView()->convertToView(point);
        const mt::Size frame = d->getOpenGLView()->getFrameSize();
        const float nx = px.x / frame.width, ny = px.y / frame.height;
        pushFinger(SDL_FINGERDOWN, nx, ny);
        mt::main_thread::post([nx, ny] { pushFinger(SDL_FINGERUP, nx, ny); });
    });
}

// A screen capture of the next frame into `path`; true once it is written.
JNIEXPORT jboolean JNICALL Java_ActivityStandIn_capture(JNIEnv* env, jclass, jstring path) {
    const std::string file = text(env, path);
    int before;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        before = g_captures;
    }
    mt::main_thread::post([file] {
        mt::capture::captureScreen(
            nullptr,
            [](bool ok, const std::string&) {
                {
                    std::lock_guard<std::mutex> lock(g_mutex);
                    ++g_captures;
                    g_captureOk = ok;
                }
                g_changed.notify_all();
            },
            file);
    });
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_changed.wait_for(lock, std::chrono::seconds(60), [&] { return g_captures > before; }))
        return JNI_FALSE;
    return g_captureOk ? JNI_TRUE : JNI_FALSE;
}

// The user closes the app.
JNIEXPORT void JNICALL Java_ActivityStandIn_quit(JNIEnv*, jclass) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

}  // extern "C"
