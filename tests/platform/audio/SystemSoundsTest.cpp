/*
 * Tests the SystemSounds singleton. It loads WAV files into the mixer's 16-bit interleaved format,
 * creates sound IDs from URLs, and plays them either into a capture buffer or into an audio
 * device. After startCapture, each advanceBy of the main RunLoop mixes that much time into
 * capturedSamples. Each test gets its own temporary folder from the fixture, and the shared
 * instance is reset afterwards.
 */
#include "platform/audio/SystemSounds.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace audio;

namespace {

class SystemSoundsTest : public testing::Test {
protected:
    // Every test uses the one shared instance, so it is reset after each test rather than carrying
    // sounds and output over.
    void TearDown() override { SystemSounds::shared().reset(); }
    std::filesystem::path folder = testing_support::makeTemporaryDirectory();
};

// A mono 8-bit WAV at 22,050 frames a second holding `samples`.
foundation::Data monoByteWAV(const std::vector<std::uint8_t>& samples)
{
    // Standard RIFF layout: the RIFF size counts WAVE, the 24-byte fmt chunk and the 8-byte data
    // header, 36 bytes, plus the samples.
    foundation::Data out;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(value >> (8 * i)));
    };
    auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    text("RIFF");
    put(36 + std::uint32_t(samples.size()), 4);
    text("WAVE");
    text("fmt ");
    // fmt fields in order: a 16-byte body, PCM format 1, one channel, 22050 frames a second, 22050
    // bytes a second and 1-byte frames, since each frame is one 8-bit sample.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(22050, 4);
    put(1, 2);
    put(8, 2);
    text("data");
    put(std::uint32_t(samples.size()), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

TEST_F(SystemSoundsTest, ReadsWavFilesIntoTheMixingFormat)
{
    // 200 frames whose two channels move in opposite directions, so a loader that swapped or
    // merged channels would fail the comparison.
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < 200; ++i) {
        ramp.push_back(std::int16_t(i * 100));
        ramp.push_back(std::int16_t(-i * 100));
    }
    ASSERT_TRUE(writeWAV(folder / "ramp.wav", ramp));
    auto loaded = SoundData::loadWAV(folder / "ramp.wav");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), loaded->samples().begin(), loaded->samples().end()));

    // 2205 samples at 22050 a second last 0.1 s, which gives about 4410 frames after resampling.
    // 8-bit WAV samples are unsigned around 128, so 200 is a positive level.
    ASSERT_TRUE(foundation::files::writeAtomically(
        folder / "mono.wav", monoByteWAV(std::vector<std::uint8_t>(2205, 200))));
    auto mono = SoundData::loadWAV(folder / "mono.wav");
    ASSERT_TRUE(mono);
    EXPECT_NEAR(double(mono->frameCount()), 4410, 4); // resampled to 44.1 kHz
    EXPECT_EQ(mono->samples()[2000], mono->samples()[2001]); // both channels
    EXPECT_GT(mono->samples()[2000], 8000);

    // Cut to 20 bytes, the file ends right after the fmt chunk's size field, before any format
    // data.
    auto damaged = monoByteWAV(std::vector<std::uint8_t>(100, 128));
    damaged.resize(20);
    ASSERT_TRUE(foundation::files::writeAtomically(folder / "damaged.wav", damaged));
    EXPECT_FALSE(SoundData::loadWAV(folder / "damaged.wav"));
    EXPECT_FALSE(SoundData::loadWAV(folder / "missing.wav"));
}

TEST_F(SystemSoundsTest, UnreadableFilesGiveZeroAndPlayNothing)
{
    foundation::LogCapture log;
    auto& sounds = SystemSounds::shared();
    // A missing file logs exactly one line; below, a URL that is not a file URL also gives 0.
    EXPECT_EQ(sounds.createSystemSoundID(foundation::URL::fileURL(folder / "missing.wav")), 0u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(sounds.createSystemSoundID(*foundation::URL::fromString("http://example.com/a.wav")), 0u);
    sounds.startCapture();
    sounds.playSystemSound(0);
    // 0.01 s at 44.1 kHz is 441 frames, all silent, and no sound was started.
    foundation::RunLoop::main().advanceBy(0.01);
    EXPECT_EQ(sounds.mixer().startCount(), 0u);
    auto& captured = sounds.capturedSamples();
    EXPECT_EQ(captured.size(), 441u * Channels);
    EXPECT_TRUE(std::all_of(captured.begin(), captured.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(SystemSoundsTest, TheMixFollowsTheManualClockAndPlaysOverlap)
{
    std::vector<std::int16_t> tone;
    // The tone stays within ±8000, so even where two copies overlap the sum cannot clip and can be
    // checked exactly.
    for (int i = 0; i < SampleRate / 2; ++i) { // half a second, quieter towards the end
        auto value = std::int16_t(std::lround(8000 * std::sin(i * 0.05) * (1 - double(i) / SampleRate)));
        tone.push_back(value);
        tone.push_back(value);
    }
    ASSERT_TRUE(writeWAV(folder / "tone.wav", tone));
    auto& sounds = SystemSounds::shared();
    SystemSoundID id = sounds.createSystemSoundID(foundation::URL::fileURL(folder / "tone.wav"));
    ASSERT_NE(id, 0u);

    auto& loop = foundation::RunLoop::main();
    sounds.startCapture();
    EXPECT_EQ(sounds.output(), SystemSounds::Output::Clock);
    loop.advanceBy(0.1);
    sounds.playSystemSound(id);
    loop.advanceBy(0.1);
    sounds.playSystemSound(id); // the same sound again while it plays
    loop.advanceBy(1);
    auto& mix = sounds.capturedSamples();
    // Capture ran for 0.1 + 0.1 + 1 = 1.2 s; multiplying before dividing keeps the integer frame
    // count exact.
    ASSERT_EQ(mix.size(), std::size_t(SampleRate) * 12 / 10 * Channels);

    // The plays came at 0.1 s and 0.2 s, frames 4410 and 8820; the half-second tone is still
    // playing when the second play starts.
    const std::size_t first = 4410, second = 8820;
    // Only the left channel is checked; the expected value is the sum of both plays at their
    // offsets.
    for (std::size_t frame = 0; frame < mix.size() / Channels; ++frame) {
        int expected = 0;
        if (frame >= first && frame - first < tone.size() / 2)
            expected += tone[(frame - first) * 2];
        if (frame >= second && frame - second < tone.size() / 2)
            expected += tone[(frame - second) * 2];
        ASSERT_EQ(mix[frame * 2], expected) << frame;
    }
}

TEST_F(SystemSoundsTest, TheSoundDeviceClosesWhenQuietAndOpensAgainForTheNextPlay)
{
    // SDL's dummy device pulls the mix in real time without any sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy device consumes audio in real time, so the run loop must follow the system clock
    // rather than a manual one.
    foundation::RunLoop::main().useClock(std::make_shared<foundation::SystemClock>());
    ASSERT_TRUE(foundation::files::writeAtomically(
        folder / "click.wav", monoByteWAV(std::vector<std::uint8_t>(64, 200))));
    auto& sounds = SystemSounds::shared();
    SystemSoundID click = sounds.createSystemSoundID(foundation::URL::fileURL(folder / "click.wav"));
    ASSERT_NE(click, 0u);
    // With a 0.05 s idle timeout, the device closes soon after the short click ends.
    sounds.setDeviceIdleTimeout(0.05);

    sounds.playSystemSound(click);
    ASSERT_EQ(sounds.output(), SystemSounds::Output::Device);
    // Waits up to 10 seconds of real time for output to fall back to Undecided once the device is
    // closed.
    EXPECT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return sounds.output() == SystemSounds::Output::Undecided; }, 10));
    EXPECT_EQ(sounds.mixer().activeVoices(), 0u);

    sounds.playSystemSound(click);
    EXPECT_EQ(sounds.output(), SystemSounds::Output::Device);
    // Playing again reopens the device, and the start count carries on from the first play.
    EXPECT_EQ(sounds.mixer().startCount(), 2u);
}

} // namespace
