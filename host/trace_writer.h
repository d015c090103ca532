// Writes the runner's trace: one JSON object a line, {"t": <game seconds, 3 decimals>, "ev": ...,
// fields...}, in the order things happen. Installs itself as the engine's trace, log and stderr
// sink. Every line is flushed as it is written, so the trace is complete on any exit path.
// Lines are written whole even when a worker thread logs while the main thread traces.
#pragma once

#include <jansson.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace host {

class TraceWriter {
  public:
    // `path` "-" writes to standard output; "" writes nothing (but still counts events).
    TraceWriter(const std::string& path, std::function<double()> clock);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool ok() const { return ok_; }
    // Hooks the engine's trace, log and stderr output into this writer.
    void install();
    void uninstall();
    // Borrows `fields` (an object, may be null).
    void write(const char* ev, json_t* fields);
    void flush();

    // Formats one line (without the newline); exposed for tests.
    static std::string formatLine(double t, const char* ev, json_t* fields);

  private:
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool ok_ = true;
    std::function<double()> clock_;
    std::mutex mutex_;
};

}  // namespace host
