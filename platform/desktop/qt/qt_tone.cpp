/*
 * Makes square-wave samples and delivers them to a WAV file or to ALSA's default device. Both ways
 * take 16-bit mono samples at kToneRate, so one result of squareTone suits either. The file way
 * adds the samples at the end and then rewrites the header with the new data size; the sound way
 * writes frames until none are left, then waits for the device.
 */
#include "platform/desktop/qt/qt_tone.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstring>

namespace desktop::qt {
namespace {

constexpr std::int16_t kAmplitude = 8000;
constexpr long kHeaderSize = 44;

// Stores the least significant byte first whatever the host's order: 44100, which is 0xAC44,
// becomes the bytes 44 AC.
void putLittle(unsigned char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool writeHeader(std::FILE* file, std::uint32_t dataBytes) {
    unsigned char header[kHeaderSize];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 header bytes count as 36.
    putLittle(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLittle(header + 16, 16, 4);
    putLittle(header + 20, 1, 2);  // PCM
    putLittle(header + 22, 1, 2);  // mono
    putLittle(header + 24, kToneRate, 4);
    putLittle(header + 28, kToneRate * 2, 4);
    putLittle(header + 32, 2, 2);
    putLittle(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    putLittle(header + 40, dataBytes, 4);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

// Every step counts: a tone that did not reach the file is reported, not dropped unseen.
bool appendSamples(std::FILE* file, const std::vector<std::int16_t>& samples) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    long size = std::ftell(file);
    if (size < 0) return false;
    if (size < kHeaderSize) {
        if (!writeHeader(file, 0)) return false;
        size = kHeaderSize;
    }
    std::vector<unsigned char> bytes(2 * samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        putLittle(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]), 2);
    // writeHeader leaves the position just after the header, hence the second seek to the end.
    if (std::fseek(file, 0, SEEK_END) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    // A file of 144 bytes holds 100 bytes of data; 50 more samples add 100, and the header then
    // says 200.
    return writeHeader(file, static_cast<std::uint32_t>(size - kHeaderSize + static_cast<long>(bytes.size())));
}

// A machine without a sound card is no fault: the tone is silent and nothing is printed.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::vector<std::int16_t> squareTone(std::uint32_t frequency, std::uint32_t milliseconds) {
    // 100 ms give 44100 * 100 / 1000 = 4410 samples.
    const std::size_t count = static_cast<std::size_t>(kToneRate) * milliseconds / 1000;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The phase in half periods; an even half is high.
        const std::uint64_t halves = static_cast<std::uint64_t>(i) * frequency * 2 / kToneRate;
        // At 441 Hz a half period is 50 samples: 0 to 49 are high, 50 to 99 low. Frequency 0 gives
        // silence.
        samples[i] = frequency == 0 ? 0 : (halves % 2 == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude));
    }
    return samples;
}

bool appendToWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    // Opening with "w+b" empties a file, so it is tried only after "r+b" has failed.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) file = std::fopen(path.c_str(), "w+b");
    if (file == nullptr) return false;
    const bool appended = appendSamples(file, samples);
    // Closing flushes the buffered bytes, so its failure counts as well; it comes first so that
    // the file is closed even after a failed append.
    return std::fclose(file) == 0 && appended;
}

bool playTone(const std::vector<std::int16_t>& samples) {
    // The static initialiser installs the handler once, before the first attempt to open a device.
    static const bool quiet = (snd_lib_error_set_handler(quietAlsa), true);
    (void)quiet;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    bool played =
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kToneRate, 1, 50000) >= 0;
    const std::int16_t* at = samples.data();
    snd_pcm_uframes_t left = samples.size();
    while (played && left > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, at, left);
        // A successful recovery returns 0, so the loop tries the same frames again.
        if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0) {
            played = false;
            break;
        }
        at += written;
        left -= static_cast<snd_pcm_uframes_t>(written);
    }
    // Closing without draining would cut off what is still queued.
    if (played) snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return played;
}

}  // namespace desktop::qt
