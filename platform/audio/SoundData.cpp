/*
 * Decodes WAV files into the mixing format through SDL, and writes 16-bit PCM WAV files. loadWAV()
 * reads the file under a size cap and lets SDL parse it. It then converts the whole sound in one
 * call and bounds the result to LongestSound frames before fromSamples() wraps it. writeWAV()
 * builds the 44-byte header by hand, little-endian, followed by the samples.
 */
#include "platform/audio/SoundData.h"

#include "platform/foundation/Files.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
constexpr std::size_t LargestFile = 256 * 1024 * 1024;
// Ten minutes of frames: 44,100 × 600 = 26,460,000.
constexpr std::size_t LongestSound = std::size_t(SampleRate) * 60 * 10;

// Lowest byte first. For example, 16 with 4 bytes gives 16, 0, 0, 0.
void appendLittleEndian(foundation::Data& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
} // namespace

SoundDataPtr SoundData::fromSamples(std::vector<std::int16_t> interleaved)
{
    // A trailing partial frame is dropped. With 5 samples and 2 channels, 4 remain.
    interleaved.resize(interleaved.size() / Channels * Channels);
    return SoundDataPtr(new SoundData(std::move(interleaved)));
}

SoundDataPtr SoundData::loadWAV(const std::filesystem::path& path)
{
    auto bytes = foundation::files::read(path, LargestFile);
    if (!bytes || bytes->empty())
        return nullptr;
    // The int cast cannot overflow, because the read is capped at LargestFile (256 MiB).
    SDL_RWops* source = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
    if (!source)
        return nullptr;
    SDL_AudioSpec spec {};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // With freesrc set to 1, SDL closes `source` itself, so it needs no closing on any path.
    if (!SDL_LoadWAV_RW(source, 1, &spec, &buffer, &length))
        return nullptr;

    // Converted in one piece: a streaming conversion would keep back the resampler's last frames.
    std::vector<std::int16_t> samples;
    SDL_AudioCVT conversion;
    // SDL converts in place and needs a buffer of len × len_mult bytes. Conversions too large for
    // LargestFile are refused before that buffer is allocated.
    bool ok = SDL_BuildAudioCVT(
                  &conversion, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, Channels, SampleRate)
            >= 0
        && std::size_t(length) * std::size_t(std::max(conversion.len_mult, 1)) <= LargestFile;
    if (ok) {
        std::vector<Uint8> work(std::size_t(length) * std::size_t(std::max(conversion.len_mult, 1)));
        std::copy(buffer, buffer + length, work.begin());
        conversion.buf = work.data();
        conversion.len = int(length);
        ok = SDL_ConvertAudio(&conversion) == 0;
        // len_cvt is the converted length in bytes. Dividing by 2 gives the sample count.
        std::size_t count = ok ? std::size_t(conversion.len_cvt) / sizeof(std::int16_t) : 0;
        // A sound of 26,460,001 frames or more is rejected.
        ok = ok && count / Channels <= LongestSound;
        if (ok) {
            samples.resize(count);
            std::memcpy(samples.data(), work.data(), count * sizeof(std::int16_t));
        }
    }
    // SDL's buffer is freed on every path once SDL_LoadWAV_RW has succeeded.
    SDL_FreeWAV(buffer);
    if (!ok)
        return nullptr;
    return fromSamples(std::move(samples));
}

bool writeWAV(const std::filesystem::path& path, std::span<const std::int16_t> interleaved, int channels, int sampleRate)
{
    std::uint32_t dataBytes = std::uint32_t(interleaved.size() * sizeof(std::int16_t));
    foundation::Data out;
    out.reserve(44 + dataBytes);
    auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    text("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header make 36, plus the samples.
    appendLittleEndian(out, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    appendLittleEndian(out, 16, 4);
    appendLittleEndian(out, 1, 2); // PCM
    appendLittleEndian(out, std::uint32_t(channels), 2);
    appendLittleEndian(out, std::uint32_t(sampleRate), 4);
    // Byte rate. In the mixing format this is 44,100 × 2 × 2 = 176,400.
    appendLittleEndian(out, std::uint32_t(sampleRate * channels * 2), 4);
    // Block align: bytes per frame, 4 for stereo 16-bit.
    appendLittleEndian(out, std::uint32_t(channels * 2), 2);
    appendLittleEndian(out, 16, 2);
    text("data");
    appendLittleEndian(out, dataBytes, 4);
    // Each sample's bit pattern is written low byte first, whatever the host's byte order. For
    // example, -1 becomes FF FF.
    for (std::int16_t sample : interleaved)
        appendLittleEndian(out, std::uint16_t(sample), 2);
    return foundation::files::writeAtomically(path, out);
}

} // namespace audio
