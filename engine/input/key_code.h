// Key codes the game can tell apart. The host maps its platform's keys onto these; the phone's
// back key arrives as KEY_BACK, Esc on a desktop as KEY_ESCAPE (the game treats both the same).
#pragma once

namespace mt {

enum class KeyCode { KEY_NONE, KEY_BACK, KEY_ESCAPE, KEY_BACKSPACE, KEY_OTHER };

}  // namespace mt
