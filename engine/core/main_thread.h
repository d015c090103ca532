// Hand-over of work from worker threads (HTTP, downloads, picture decoding, capture encoding)
// to the main thread. `post` may be called from any thread; the director runs everything posted
// at the start of the next frame, in posting order. Tasks posted while running are run in the
// next frame, not the current one.
#pragma once

#include <functional>

namespace mt {

namespace main_thread {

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
