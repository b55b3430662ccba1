/*
 * Plays registered sounds through one Mixer. On the first play or startCapture(), it chooses
 * between the SDL device, rendering driven by the run loop clock, or silence. In device mode,
 * pullFromMixer() mixes on SDL's thread, and a chain of run loop timers closes the device after a
 * quiet period, returning to Undecided. In clock mode, renderUpToNow() turns the clock time since
 * m_clockOrigin into a frame count. It mixes or skips the owed frames before any new sound starts,
 * so each sound begins on the clock frame at which it was played.
 */
#include "platform/audio/SystemSounds.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace audio {

namespace {
constexpr Uint16 DeviceBufferFrames = 512;

// `length` is in bytes. A 512-frame stereo buffer is 2048 bytes, which is 1024 samples.
void pullFromMixer(void* mixer, Uint8* stream, int length)
{
    std::span<std::int16_t> out(
        reinterpret_cast<std::int16_t*>(stream), std::size_t(length) / sizeof(std::int16_t));
    static_cast<Mixer*>(mixer)->mix(out);
}
} // namespace

SystemSounds& SystemSounds::shared()
{
    static SystemSounds* sounds = new SystemSounds; // lives for the whole process
    return *sounds;
}

SystemSoundID SystemSounds::createSystemSoundID(const foundation::URL& fileURL)
{
    auto path = fileURL.filePath();
    // A URL without a file path gets 0 and logs nothing.
    if (!path)
        return 0;
    auto sound = SoundData::loadWAV(*path);
    if (!sound) {
        foundation::log("audio: cannot read the sound " + path->string());
        return 0;
    }
    // Identifiers count up from 4096, and a disposed one is not handed out again.
    SystemSoundID id = m_nextID++;
    m_sounds.emplace(id, std::move(sound));
    return id;
}

void SystemSounds::disposeSystemSoundID(SystemSoundID sound)
{
    // Voices already playing the sound hold their own shared pointer to it, so they play on to the
    // end.
    m_sounds.erase(sound);
}

void SystemSounds::playSystemSound(SystemSoundID sound)
{
    auto it = m_sounds.find(sound);
    if (it == m_sounds.end())
        return;
    decideOutput();
    switch (m_output) {
    case Output::Clock:
        // Rendering first means the new sound starts at the current clock frame rather than at the
        // last rendered one.
        renderUpToNow();
        m_mixer.start(it->second);
        break;
    case Output::Device:
        m_mixer.start(it->second);
        m_lastDevicePlay = foundation::RunLoop::main().now();
        // The idle-check chain starts only when no check is pending. Later plays just move
        // m_lastDevicePlay forward.
        if (!m_idleCheck || !m_idleCheck->isValid())
            closeDeviceWhenIdle();
        break;
    case Output::Undecided:
    case Output::Silent:
        break;
    }
}

void SystemSounds::decideOutput()
{
    if (m_output != Output::Undecided)
        return;
    if (foundation::RunLoop::main().clock().advancesByItself())
        openDevice();
    else
        useClockOutput();
}

void SystemSounds::useClockOutput()
{
    if (m_output == Output::Clock)
        return;
    // Switching while the device is open closes it first, which also cancels its idle check.
    closeDevice();
    m_output = Output::Clock;
    // Frame 0 is the present, so a sound played right now starts at frame 0.
    m_clockOrigin = foundation::RunLoop::main().now();
    m_renderedFrames = 0;
}

void SystemSounds::openDevice()
{
    // Each successful init is matched by SDL_QuitSubSystem, either below on failure or in
    // closeDevice().
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        foundation::log(
            std::string("audio: cannot open the sound device (") + SDL_GetError() + "); sounds are silent");
        m_output = Output::Silent;
        return;
    }
    SDL_AudioSpec wanted {};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Channels;
    wanted.samples = DeviceBufferFrames;
    wanted.callback = pullFromMixer;
    wanted.userdata = &m_mixer;
    // With no obtained spec, SDL converts to the wanted format itself, so the callback always
    // receives 16-bit stereo at SampleRate.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (!m_device) {
        foundation::log(
            std::string("audio: cannot open the sound device (") + SDL_GetError() + "); sounds are silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_output = Output::Silent;
        return;
    }
    // The device starts paused. Unpausing starts the callbacks.
    SDL_PauseAudioDevice(m_device, 0);
    m_output = Output::Device;
}

void SystemSounds::closeDevice()
{
    // The pending check is cancelled even when no device is open.
    if (m_idleCheck) {
        m_idleCheck->invalidate();
        m_idleCheck = nullptr;
    }
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_device = 0;
}

void SystemSounds::closeDeviceWhenIdle()
{
    auto& loop = foundation::RunLoop::main();
    double quietFor = loop.now() - m_lastDevicePlay;
    // The device closes only if it is open, nothing has been played for the timeout, and no voice
    // is still sounding.
    if (m_output == Output::Device && quietFor >= m_deviceIdleTimeout && m_mixer.activeVoices() == 0) {
        closeDevice();
        m_output = Output::Undecided;
        return;
    }
    // Still playing, or played lately: look again when the timeout is over (while sounds still play,
    // a quarter of the timeout later).
    double wait = std::max(m_deviceIdleTimeout - quietFor, m_deviceIdleTimeout / 4);
    if (m_idleCheck)
        m_idleCheck->invalidate();
    // With a 15-second timeout and the last play 5 seconds ago, the wait is 10 seconds. After 20
    // quiet seconds with voices still sounding, max(-5, 3.75) gives 3.75.
    m_idleCheck = loop.callAfter(wait, [this] {
        // Cleared before the check runs, so that closeDevice() and playSystemSound() see no
        // pending timer while this one is firing.
        m_idleCheck = nullptr;
        closeDeviceWhenIdle();
    });
}

void SystemSounds::renderUpToNow()
{
    if (m_output != Output::Clock)
        return;
    double elapsed = foundation::RunLoop::main().now() - m_clockOrigin;
    // After 0.5 seconds, 22,050 frames are due. The small epsilon keeps a product such as
    // 22,049.9999999 from flooring a frame short.
    auto due = std::uint64_t(std::floor(elapsed * SampleRate + 1e-6));
    if (due <= m_renderedFrames)
        return;
    std::size_t frames = std::size_t(due - m_renderedFrames);
    // The count advances even when frames are skipped, so a capture started later begins at the
    // present.
    m_renderedFrames = due;
    if (!m_capturing) {
        m_mixer.skip(frames);
        return;
    }
    std::size_t start = m_captured.size();
    // For example, 441 owed frames append 882 samples.
    m_captured.resize(start + frames * Channels);
    m_mixer.mix(std::span(m_captured).subspan(start));
}

void SystemSounds::startCapture()
{
    decideOutput();
    // Frames before the capture starts are skipped here and never captured.
    renderUpToNow();
    m_capturing = true;
    m_captured.clear();
}

const std::vector<std::int16_t>& SystemSounds::capturedSamples()
{
    // The returned reference stays valid only until the next render resizes the vector.
    renderUpToNow();
    return m_captured;
}

void SystemSounds::reset()
{
    closeDevice();
    m_output = Output::Undecided;
    m_sounds.clear();
    m_capturing = false;
    m_captured.clear();
    m_renderedFrames = 0;
    // m_clockOrigin is left as it is. Once the output is Undecided again, the next clock choice
    // calls useClockOutput(), which sets it anew.
    m_mixer.reset();
}

} // namespace audio
