/*
 * Formats a message into one string, then gives that text to the standard error stream and to a
 * replaceable sink. Both output functions share the same formatting helpers.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace mt {
namespace {

LineSink g_logSink;
LineSink g_stderrSink;
bool g_echo = true;

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and it uses up the list it is given; working on the copy leaves
    // args intact for the second pass.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    // One byte more for the terminator: "hi 7" measures 4, takes a buffer of 5 and returns a
    // string of 4.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string stripNewline(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = stripNewline(vformat(format, args));
    va_end(args);
    if (g_echo) std::fprintf(stderr, "%s\n", line.c_str());
    if (g_logSink) g_logSink(line);
}

void printStderr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    std::fputs(text.c_str(), stderr);
    if (g_stderrSink) g_stderrSink(stripNewline(text));
}

void setLogSink(LineSink sink) {
    g_logSink = std::move(sink);
}
void setStderrSink(LineSink sink) {
    g_stderrSink = std::move(sink);
}
void setLogEcho(bool echo) {
    g_echo = echo;
}

}  // namespace mt
