// The tone synthesis of the window desktop, written to a WAV file as TANDREL_BEEP_WAV does.
#include "platform/desktop/qt/qt_tone.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/temporary_folder.h"

namespace {

using desktop::qt::appendToWav;
using desktop::qt::kToneRate;
using desktop::qt::squareTone;

// Builds the value from its last byte down, least significant byte first in the file: 44 AC 00 00
// gives 0xAC44, or 44100. The cast to unsigned char keeps a byte of 0x80 or more from being
// sign-extended over the bytes already shifted in. The caller must make sure that at + count lies
// within bytes.
std::uint32_t little(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Zero counts as non-negative, so a change is a step between a negative sample and one that is
// not. Fewer than two samples give 0.
int signChanges(const std::vector<std::int16_t>& samples) {
    int changes = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++changes;
    return changes;
}

class WavFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testsupport::makeTemporaryFolder("tandrel-tone");
        path_ = folder_ + "/tones.wav";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // A file that cannot be opened reads as an empty string, so tests check the size before they
    // look into the header.
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Samples start after the 44-byte header. A file no longer than that gives an empty vector,
    // and an odd last byte is left out.
    std::vector<std::int16_t> samplesOf(const std::string& bytes) const {
        std::vector<std::int16_t> samples;
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
            samples.push_back(static_cast<std::int16_t>(little(bytes, at, 2)));
        return samples;
    }
    std::string folder_, path_;
};

struct ToneCase {
    std::uint32_t frequency, milliseconds;
};

class ToneLength : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneLength, HasTheDurationsSamplesAndTwoSignChangesAPeriod) {
    const ToneCase tone = GetParam();
    const auto samples = squareTone(tone.frequency, tone.milliseconds);
    // Multiplies before dividing so that whole milliseconds are not lost: 44100 * 100 / 1000 is
    // 4410 samples.
    const std::size_t expectedSamples = static_cast<std::size_t>(kToneRate) * tone.milliseconds / 1000;
    EXPECT_EQ(samples.size(), expectedSamples) << "expected " << expectedSamples << " samples, got " << samples.size();
    // A square wave flips twice a period: 880 Hz for 100 ms is 88 periods, so 176 flips. The
    // wave's own start is no change between two samples, which is why the count may be off by one.
    const int expectedChanges = static_cast<int>(2 * tone.frequency * tone.milliseconds / 1000);
    EXPECT_NEAR(signChanges(samples), expectedChanges, 1)
        << "expected about " << expectedChanges << " sign changes, got " << signChanges(samples);
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneLength,
                         ::testing::Values(ToneCase{880, 100}, ToneCase{440, 100}, ToneCase{50, 300}, ToneCase{100, 40},
                                           ToneCase{200, 40}));

TEST_F(WavFile, StartsAValidMonoPcmFile) {
    ASSERT_TRUE(appendToWav(path_, squareTone(440, 100)));
    const std::string bytes = read();
    // Has to end the test on a short file, since substr throws when its start lies past the end.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(little(bytes, 20, 2), 1u) << "expected PCM";
    EXPECT_EQ(little(bytes, 22, 2), 1u) << "expected one channel";
    EXPECT_EQ(little(bytes, 24, 4), static_cast<std::uint32_t>(kToneRate));
    EXPECT_EQ(little(bytes, 34, 2), 16u) << "expected 16-bit samples";
    EXPECT_EQ(bytes.substr(36, 4), "data");
    // The RIFF size leaves out the first 8 bytes and the data size the whole header. 4410 samples
    // take 8820 bytes, so the file has 8864 and the two fields hold 8856 and 8820.
    EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8) << "RIFF size";
    EXPECT_EQ(little(bytes, 40, 4), bytes.size() - 44) << "data size";
}

TEST_F(WavFile, AppendsEachToneAfterTheLast) {
    const auto first = squareTone(220, 100);
    const auto second = squareTone(880, 100);
    ASSERT_TRUE(appendToWav(path_, first));
    ASSERT_TRUE(appendToWav(path_, second));
    const std::string bytes = read();
    // Holds only if the second append also rewrote the sizes in the header: 2 * (4410 + 4410) is
    // 17640 bytes.
    EXPECT_EQ(little(bytes, 40, 4), 2 * (first.size() + second.size()));
    EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8);
    const auto samples = samplesOf(bytes);
    ASSERT_EQ(samples.size(), first.size() + second.size());
    // The size check above keeps this start within the samples. The 220 Hz tone has about 44
    // changes against 176, so swapped tones would show.
    const std::vector<std::int16_t> tail(samples.begin() + static_cast<long>(first.size()), samples.end());
    EXPECT_NEAR(signChanges(tail), 176, 1) << "expected the 880 Hz tone second";
}

}  // namespace

namespace {

// A tone that cannot reach its file is reported (false), never dropped unseen.
TEST_F(WavFile, AppendingWhereNoFileCanBeWrittenFails) {
    EXPECT_FALSE(appendToWav(folder_ + "/missing/tones.wav", squareTone(440, 10)))
        << "expected a failure in a missing folder";
    EXPECT_FALSE(appendToWav(folder_, squareTone(440, 10))) << "expected a failure on a folder";
    if (std::filesystem::exists("/dev/full")) {
        // This device opens normally and fails on writing, so the error appears only once the data
        // is written out.
        EXPECT_FALSE(appendToWav("/dev/full", squareTone(440, 10))) << "expected a failure on a full device";
    }
}

}  // namespace
