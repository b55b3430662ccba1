#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace audio {

// The one format sounds are kept and mixed in: 16-bit signed samples, two interleaved channels,
// 44,100 frames a second.
constexpr int SampleRate = 44100;
constexpr int Channels = 2;

// A whole sound decoded into the mixing format, shared read-only by every voice that plays it.
class SoundData {
public:
    // A WAV file in any of its common encodings (PCM, float, A-law, mu-law, ADPCM), converted to the
    // mixing format. No result for a missing, damaged or over-long (more than 10 minutes) file.
    static std::shared_ptr<const SoundData> loadWAV(const std::filesystem::path& path);
    static std::shared_ptr<const SoundData> fromSamples(std::vector<std::int16_t> interleaved);

    std::span<const std::int16_t> samples() const { return m_samples; }
    std::size_t frameCount() const { return m_samples.size() / Channels; }

private:
    explicit SoundData(std::vector<std::int16_t> samples)
        : m_samples(std::move(samples))
    {
    }
    std::vector<std::int16_t> m_samples;
};

using SoundDataPtr = std::shared_ptr<const SoundData>;

// Writes interleaved 16-bit samples as a PCM WAV file (atomically); by default in the mixing format.
bool writeWAV(const std::filesystem::path& path, std::span<const std::int16_t> interleaved, int channels = Channels,
    int sampleRate = SampleRate);

} // namespace audio
