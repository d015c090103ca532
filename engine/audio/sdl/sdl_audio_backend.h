// The SDL2_mixer backend: real sound output. Sounds are opened through SDL's file layer as the
// engine's other reads are (engine/storage/sdl: on a phone from inside the app's package); music
// streams from its file, an effect is read whole, within FileUtils::kMaxReadBytes. Decoded sounds
// are kept per file for the life of the backend (the game plays a small fixed set over and over).
#pragma once

#include <memory>

#include "engine/audio/audio_backend.h"

namespace mt {

// Without a sound device it plays on SDL's dummy driver (silently) and prints one line, "sound is
// off", on the standard error stream; what the sound libraries complain meanwhile goes to the
// log. Null only when not even the dummy driver opens.
std::unique_ptr<AudioBackend> createSdlAudioBackend();

}  // namespace mt
