// Diagnostic output of the engine and the game.
//
// `log` writes one printf-style line to the engine's log (stderr by default) and to the host's
// sink, which the runner records as a trace "log" event. `printStderr` is for the few lines the
// game itself prints on the standard error stream (malformed bridge messages); the host records
// them as "stderr" events. A trailing newline is not part of the recorded text.
#pragma once

#include <functional>
#include <string>

namespace mt {

using LineSink = std::function<void(const std::string& line)>;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printStderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sinks (empty function: only the standard error stream). Main thread only.
void setLogSink(LineSink sink);
void setStderrSink(LineSink sink);
// When false, log lines are not echoed on stderr (the headless runner keeps its output short).
void setLogEcho(bool echo);

}  // namespace mt
