/*
 * Routes events to a single replaceable sink.
 */
#include "engine/core/trace.h"

namespace mt {
namespace {
TraceSink g_sink;
}

void setTraceSink(TraceSink sink) {
    g_sink = std::move(sink);
}
bool hasTraceSink() {
    return static_cast<bool>(g_sink);
}

void trace(const char* ev, json_t* fields) {
    if (g_sink) {
        // An event without fields reaches the sink as an empty object, released below like the
        // caller's own.
        if (!fields) fields = json_object();
        g_sink(ev, fields);
    }
    if (fields) json_decref(fields);
}

}  // namespace mt
