// The SDL2_mixer backend: real sound output. Decoded sounds are kept per file for the life of
// the backend (the game plays a small fixed set over and over).
#pragma once

#include <memory>

#include "engine/audio/audio_backend.h"

namespace mt {

// Null when no audio device can be opened.
std::unique_ptr<AudioBackend> createSdlAudioBackend();

}  // namespace mt
