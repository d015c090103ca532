// Hand-over of work from worker threads (HTTP, downloads, picture decoding, capture encoding)
// and from the Java side's threads to the main thread (the engine's thread). `post` may be called
// from any thread; the director runs everything posted at the start of the next frame, in posting
// order. Tasks posted while running are run in the next frame, not the current one.
//
// The queue itself is bounded by those who post: a worker posts one completion per piece of work
// the main thread gave it (a request, a download, a capture), so it never holds more than the game
// asked for. Calls from Java, which the engine does not pace, go through runOnEngineThread and its
// own bound.
#pragma once

#include <cstddef>
#include <functional>

namespace mt {

namespace main_thread {

// The engine's thread is the one that runs the frames: the director claims the calling thread at
// the start of every frame. Before the first frame there is none.
void claimEngineThread();
bool isEngineThread();

// Calls from Java waiting for the engine's thread: at most this many, holding at most this many
// bytes of text between them.
constexpr size_t kMaxForeignCalls = 1024;
constexpr size_t kMaxForeignBytes = size_t{1} << 20;

// A call from a thread that may not be the engine's (the Java side calls the native entry on
// whichever thread it answers on, the advertising SDK on the UI thread). On the engine's thread
// `task` runs at once; on any other it is queued as by post and runs at the start of the next
// frame, in arrival order. `bytes` is what the call carries (its text). A call that would take
// the waiting calls over either bound is refused (false) and dropped; the first refusal of the
// process is logged (one line, at the next frame), later ones are not.
bool runOnEngineThread(std::function<void()> task, size_t bytes);

void post(std::function<void()> task);
// Runs the tasks queued so far; returns how many ran. Main thread only.
int runPending();
// Number of tasks waiting (any thread).
size_t pendingCount();
// Called (on the posting thread) after every post, so that a main thread asleep between frames
// (an app in the background waits for events) wakes up to run the task. Set it before any
// worker can post and clear it (nullptr) only once they have stopped; it must be thread-safe.
void setWakeHook(void (*wake)());

// Work that must happen once at the end of every frame, after drawing (the settings store writes
// its file there, so that a burst of writes within one frame costs one write). Main thread only;
// hooks run in registration order and stay registered.
void addFrameEndHook(std::function<void()> hook);
void runFrameEndHooks();

}  // namespace main_thread

}  // namespace mt
