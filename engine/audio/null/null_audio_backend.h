// The silent backend for headless runs and machines without an audio device: accepts every
// request and remembers only whether music is playing.
#pragma once

#include <memory>

#include "engine/audio/audio_backend.h"

namespace mt {

std::unique_ptr<AudioBackend> createNullAudioBackend();

}  // namespace mt
