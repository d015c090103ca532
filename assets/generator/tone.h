// Renders one placeholder sound: a sine tone as RIFF WAV data (16-bit PCM, mono, 22050 Hz).
// The files keep the ".mp3" names the game asks for; the audio backend tells the format by content.
#pragma once

#include <string>

#include "manifest.h"

namespace mtgen {

std::string renderTone(const ToneEntry& entry);

}  // namespace mtgen
