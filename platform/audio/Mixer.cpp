/*
 * Mixes up to VoiceCount shared sounds into one interleaved 16-bit stream, clipping the sum.
 * start() fills a voice. mix() and skip() move every busy voice forward by the same number of
 * frames and free a voice at the end of its sound, so voices stay in step whether frames are heard
 * or dropped. Every method takes m_mutex, since mix() can run on the device's thread while the
 * others run on the main thread.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <vector>

namespace audio {

void Mixer::start(SoundDataPtr sound)
{
    // A null or empty sound returns before the lock and never takes over a voice.
    if (!sound || sound->frameCount() == 0)
        return;
    std::lock_guard lock(m_mutex);
    Voice* chosen = nullptr;
    for (Voice& voice : m_voices) {
        if (!voice.sound) {
            chosen = &voice;
            break;
        }
        // The first free voice wins. When all are busy, the lowest order, the one started
        // earliest, is replaced.
        if (!chosen || voice.order < chosen->order)
            chosen = &voice;
    }
    *chosen = Voice {std::move(sound), 0, ++m_started};
}

void Mixer::mix(std::span<std::int16_t> out)
{
    // With Channels 2, an `out` of 1024 samples gives 512 frames.
    std::size_t frames = out.size() / Channels;
    // Sums in 32 bits: 32 voices at full scale cannot overflow them.
    thread_local std::vector<std::int32_t> sum;
    // Each thread keeps its own buffer, so the device thread and the main thread never share it,
    // and a callback does not allocate once the buffer has grown.
    sum.assign(frames * Channels, 0);
    {
        std::lock_guard lock(m_mutex);
        for (Voice& voice : m_voices) {
            if (!voice.sound)
                continue;
            auto samples = voice.sound->samples();
            // A voice near its end adds fewer frames. With 300 frames left and 512 asked, count is
            // 300, and the rest of its share of `sum` stays zero.
            std::size_t count = std::min(frames, voice.sound->frameCount() - voice.position);
            const std::int16_t* in = samples.data() + voice.position * Channels;
            for (std::size_t i = 0; i < count * Channels; ++i)
                sum[i] += in[i];
            voice.position += count;
            if (voice.position >= voice.sound->frameCount())
                voice = Voice {};
        }
    }
    // Clipping happens outside the lock. Only `sum`, which belongs to this thread, is read.
    for (std::size_t i = 0; i < frames * Channels; ++i)
        out[i] = std::int16_t(std::clamp(sum[i], -32768, 32767));
}

void Mixer::skip(std::size_t frames)
{
    std::lock_guard lock(m_mutex);
    for (Voice& voice : m_voices) {
        if (!voice.sound)
            continue;
        // skip() advances voices exactly as mix() would, so a voice ends at the same frame either
        // way.
        voice.position += std::min(frames, voice.sound->frameCount() - voice.position);
        if (voice.position >= voice.sound->frameCount())
            voice = Voice {};
    }
}

void Mixer::reset()
{
    std::lock_guard lock(m_mutex);
    m_voices = {};
    m_started = 0;
}

std::size_t Mixer::activeVoices() const
{
    std::lock_guard lock(m_mutex);
    return std::size_t(
        std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.sound != nullptr; }));
}

std::uint64_t Mixer::startCount() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

} // namespace audio
