#include "tone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace mtgen {
namespace {

constexpr int kRate = 22050;
constexpr double kAmplitude = 0.3 * 32767;
constexpr double kFadeSeconds = 0.01;  // against clicks at start and end

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string renderTone(const ToneEntry& entry) {
    const auto samples = static_cast<std::uint32_t>(std::lround(entry.seconds * kRate));
    double hz = entry.hz;
    if (entry.loop) {
        // A whole number of cycles over the exact sample count makes the end meet the start.
        double cycles = std::max(1.0, std::round(entry.hz * samples / kRate));
        hz = cycles * kRate / samples;
    }
    const std::uint32_t dataBytes = samples * 2;
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    putLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);  // format chunk size
    putLe(out, 1, 2);   // PCM
    putLe(out, 1, 2);   // mono
    putLe(out, kRate, 4);
    putLe(out, kRate * 2, 4);  // bytes per second
    putLe(out, 2, 2);          // bytes per frame
    putLe(out, 16, 2);         // bits per sample
    out += "data";
    putLe(out, dataBytes, 4);
    const double fadeSamples = kFadeSeconds * kRate;
    for (std::uint32_t i = 0; i < samples; ++i) {
        double gain = 1;
        if (!entry.loop) gain = std::min({1.0, i / fadeSamples, (samples - 1 - i) / fadeSamples});
        double value = kAmplitude * gain * std::sin(2 * std::numbers::pi * hz * i / kRate);
        putLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
    return out;
}

}  // namespace mtgen
