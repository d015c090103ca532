/*
 * Turns engine events and log lines into JSON lines on one output stream. The three sinks all end
 * in `write`, which stamps the clock's time, has `formatLine` build the text and puts it out under
 * a lock. The sinks hold a plain pointer to the writer, so the destructor unhooks them before the
 * stream is closed.
 */
#include "host/trace_writer.h"

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace host {

TraceWriter::TraceWriter(const std::string& path, std::function<double()> clock) : clock_(std::move(clock)) {
    if (path == "-") {
        file_ = stdout;
    } else if (!path.empty()) {
        file_ = std::fopen(path.c_str(), "w");
        ownsFile_ = true;
        // A file that can't be opened leaves the stream null, which turns later writes into
        // no-ops.
        ok_ = file_ != nullptr;
    }
}

TraceWriter::~TraceWriter() {
    uninstall();
    if (file_) std::fflush(file_);
    if (ownsFile_ && file_) std::fclose(file_);
}

void TraceWriter::install() {
    mt::setTraceSink([this](const char* ev, json_t* fields) { write(ev, fields); });
    mt::setLogSink([this](const std::string& line) {
        json_t* f = json_object();
        json_object_set_new(f, "text", json_string(line.c_str()));
        write("log", f);
        // `write` only borrows the object, so the reference made here is dropped here.
        json_decref(f);
    });
    mt::setStderrSink([this](const std::string& line) {
        json_t* f = json_object();
        json_object_set_new(f, "text", json_string(line.c_str()));
        write("stderr", f);
        json_decref(f);
    });
}

void TraceWriter::uninstall() {
    mt::setTraceSink({});
    mt::setLogSink({});
    mt::setStderrSink({});
}

std::string TraceWriter::formatLine(double t, const char* ev, json_t* fields) {
    json_t* evJson = json_string(ev);
    // JSON_ENCODE_ANY is needed because the value is a bare string, not an object or array.
    char* evText = json_dumps(evJson, JSON_ENCODE_ANY);
    json_decref(evJson);
    char head[64];
    std::snprintf(head, sizeof head, "{\"t\":%.3f,\"ev\":", t < 0 ? 0.0 : t);
    std::string line = head;
    line += evText ? evText : "\"\"";
    std::free(evText);
    if (fields && json_object_size(fields) > 0) {
        // The event's own fields follow "t" and "ev", in the order they were set.
        char* body = json_dumps(
            fields, JSON_PRESERVE_ORDER | JSON_ENSURE_ASCII | JSON_COMPACT | JSON_REAL_PRECISION(9));
        if (body && std::strlen(body) > 2) {
            line += ",";
            // Splices in the dumped object without its braces: of the 7 characters in {"x":3} the
            // inner 5 follow the comma, giving {"t":1.500,"ev":"tap","x":3}.
            line.append(body + 1, std::strlen(body) - 2);
        }
        std::free(body);
    }
    line += "}";
    return line;
}

void TraceWriter::write(const char* ev, json_t* fields) {
    if (!file_) return;
    std::string line = formatLine(clock_ ? clock_() : 0.0, ev, fields);
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

void TraceWriter::flush() {
    if (file_) std::fflush(file_);
}

}  // namespace host
