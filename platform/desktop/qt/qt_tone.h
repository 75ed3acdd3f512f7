// The tones of Beep: a square wave through the sound card, or appended to a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop::qt {

constexpr int kToneRate = 44100;

// 16-bit mono samples of a square wave of that frequency and length.
std::vector<std::int16_t> squareTone(std::uint32_t frequency, std::uint32_t milliseconds);

// Appends the samples to a RIFF/WAVE PCM file, starting it when missing or empty.
bool appendToWav(const std::string& path, const std::vector<std::int16_t>& samples);

// Plays on ALSA's default device and waits until played; false when there is no device.
bool playTone(const std::vector<std::int16_t>& samples);

}  // namespace desktop::qt
