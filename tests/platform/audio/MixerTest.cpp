/*
 * Drives the audio Mixer directly. Each sound is made of one constant sample; the mixed output is
 * pulled a few frames at a time with mix or passed over with skip. The expected buffers follow
 * from summing overlapping voices with clipping, and from the voice limit, where a new sound takes
 * over the oldest voice.
 */
#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

using namespace audio;

namespace {

// Interleaved samples, frames × Channels of them, all with the same value.
SoundDataPtr constant(std::int16_t value, std::size_t frames)
{
    return SoundData::fromSamples(std::vector<std::int16_t>(frames * Channels, value));
}

std::vector<std::int16_t> pull(Mixer& mixer, std::size_t frames)
{
    std::vector<std::int16_t> out(frames * Channels);
    mixer.mix(out);
    return out;
}

TEST(Mixer, AddsOverlappingSoundsAndClipsTheSum)
{
    Mixer mixer;
    mixer.start(constant(1000, 4));
    mixer.start(constant(-300, 2));
    // Frames 0 and 1 hold both sounds, 1000 − 300 = 700 in each channel, and frame 2 has only the
    // longer one. The shorter sound ends after two frames, leaving one voice.
    EXPECT_EQ(pull(mixer, 3), (std::vector<std::int16_t> {700, 700, 700, 700, 1000, 1000}));
    EXPECT_EQ(mixer.activeVoices(), 1u);
    // The last frame of the longer sound, then silence once no voice is left.
    EXPECT_EQ(pull(mixer, 2), (std::vector<std::int16_t> {1000, 1000, 0, 0}));
    EXPECT_EQ(mixer.activeVoices(), 0u);

    mixer.start(constant(30000, 1));
    mixer.start(constant(30000, 1));
    mixer.start(constant(-20000, 2));
    mixer.start(constant(-20000, 2));
    // Frame 0 sums to 30000 + 30000 − 20000 − 20000 = 20000; frame 1 has only −40000, clipped to
    // −32768.
    EXPECT_EQ(pull(mixer, 2), (std::vector<std::int16_t> {20000, 20000, -32768, -32768}));
}

TEST(Mixer, ThirtyThreeSoundsTakeOverTheOldestVoice)
{
    Mixer mixer;
    mixer.start(constant(1, 10)); // the oldest
    for (int i = 0; i < 31; ++i)
        mixer.start(constant(10, 10));
    mixer.skip(1);
    mixer.start(constant(100, 10));
    EXPECT_EQ(mixer.activeVoices(), Mixer::VoiceCount);
    EXPECT_EQ(mixer.startCount(), 33u);
    // 31 × 10 + 100 = 410: the newest sound replaced the oldest, whose 1 no longer appears.
    EXPECT_EQ(pull(mixer, 1)[0], 31 * 10 + 100);
    // Skipping past the 10 frames of every sound ends all the voices.
    mixer.skip(100);
    EXPECT_EQ(mixer.activeVoices(), 0u);
    // A null sound and a sound with no samples start no voice.
    mixer.start(nullptr);
    mixer.start(SoundData::fromSamples({}));
    EXPECT_EQ(mixer.activeVoices(), 0u);
}

} // namespace
