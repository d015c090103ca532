// The game's version, as the build states it (the project's version in CMakeLists.txt is the one
// place it is written). The shipped library carries the same text, so a library pulled off a
// phone says which version it is (`strings libmeadowtale_native.so | grep meadowtale`).
#pragma once

// "0.4.0": major.minor.patch.
const char* meadowtaleVersion();
// "meadowtale 0.4.0": what `meadowtale --version` prints and the library holds.
const char* meadowtaleVersionLine();
