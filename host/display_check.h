// Whether a window run has somewhere to show its window (asked of the front end). SDL falls back on drivers
// that draw into memory (the "offscreen" and "dummy" video drivers) or finds no driver at all where there is
// no display; a window there would run unseen until killed, so `meadowtale` refuses it first.
#pragma once

#include <string>

namespace host {

// The message for the user when SDL finds no real display ("" when it does). Starts SDL's
// video just long enough to ask which driver it picked.
std::string noDisplayReason();

}  // namespace host
