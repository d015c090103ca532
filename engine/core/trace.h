// Observable events of the engine (sounds started, settings written, requests sent, ...),
// reported to the host, which records them in its trace. The engine reports; it never reads
// the trace back. Without a sink every call is a no-op (and frees the fields).
#pragma once

#include <jansson.h>

#include <functional>

namespace mt {

// `fields` is a JSON object of the event's own fields (without "t" and "ev"); the sink borrows it.
using TraceSink = std::function<void(const char* ev, json_t* fields)>;

void setTraceSink(TraceSink sink);
bool hasTraceSink();
// Steals `fields` (may be null for an event without fields). Main thread only.
void trace(const char* ev, json_t* fields = nullptr);

}  // namespace mt
