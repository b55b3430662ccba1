#pragma once

#include "platform/audio/SoundData.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace audio {

// Adds up to 32 sounds at once into one stream of the mixing format, clipping the sum. Starting a
// sound takes a free voice, or the one that has played longest when all are busy; a voice frees
// itself at the end of its sound. Sounds are never stopped otherwise.
//
// Pulled from two places: the sound device's callback (on the device's thread) and the clock-driven
// renderer on the main thread; a mutex keeps start() and the pulls apart, held only for a short mix.
class Mixer {
public:
    static constexpr std::size_t VoiceCount = 32;

    void start(SoundDataPtr sound);
    // Mixes the next frames into `out` (interleaved; its size is a whole number of frames).
    void mix(std::span<std::int16_t> out);
    // Lets `frames` frames pass without producing them.
    void skip(std::size_t frames);
    // Silences every voice and starts counting anew.
    void reset();
    std::size_t activeVoices() const;
    // How many sounds were started so far.
    std::uint64_t startCount() const;

private:
    struct Voice {
        SoundDataPtr sound;
        std::size_t position = 0; // in frames
        std::uint64_t order = 0; // when it started, for choosing a voice to take over
    };
    mutable std::mutex m_mutex;
    std::array<Voice, VoiceCount> m_voices;
    std::uint64_t m_started = 0;
};

} // namespace audio
