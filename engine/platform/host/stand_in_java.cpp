/*
 * Holds the one callback that plays the Java side and passes static calls on to it.
 */
#include "engine/platform/host/stand_in_java.h"

namespace mt::stand_in {
namespace {
JavaBridge::StandIn g_standIn;
}

// Replaces the previous callback; an empty function removes it, and calls then return false.
void set(JavaBridge::StandIn standIn) {
    g_standIn = std::move(standIn);
}

bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                          const std::string& arg) {
    if (!g_standIn) return false;
    auto standIn = g_standIn;  // a copy: the stand-in may replace itself
    return standIn(className, methodName, arg);
}

}  // namespace mt::stand_in
