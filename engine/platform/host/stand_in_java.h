// The host's in-process Java side, used when no Java VM loaded the library.
#pragma once

#include "engine/platform/java_bridge.h"

namespace mt::stand_in {

void set(JavaBridge::StandIn standIn);
// False when no stand-in is installed or it does not know the method.
bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                          const std::string& arg);

}  // namespace mt::stand_in
