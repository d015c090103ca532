#include "app/version.h"

#ifndef MT_VERSION
#error "the build defines MT_VERSION (CMakeLists.txt)"
#endif

namespace {
// Kept in the library's read-only data under a name of its own, so a stripped library still holds it.
[[gnu::used]] constexpr char kVersionLine[] = "meadowtale " MT_VERSION;
}  // namespace

const char* meadowtaleVersion() {
    return MT_VERSION;
}
const char* meadowtaleVersionLine() {
    return kVersionLine;
}
