#pragma once

#include "platform/audio/Mixer.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace foundation {
class Timer;
}

typedef std::uint32_t SDL_AudioDeviceID;

namespace audio {

using SystemSoundID = std::uint32_t;

// Short sounds that play on their own: a sound is created once from a file and played any number of
// times; plays return at once and overlap (up to Mixer::VoiceCount at a time), and none is ever
// stopped. Class-wide, one per process; main thread only (the device pulls the mix on its own thread).
//
// Where the mix goes is decided on the first play:
//  - with a run loop clock that runs by itself, to the sound device (SDL2, 44.1 kHz stereo, 512-frame
//    buffer). When the device cannot be opened, one log line says why and every play is silent.
//    Once nothing has played for deviceIdleTimeout() seconds, the device is closed (its thread would
//    otherwise keep mixing silence) and the next play opens it again.
//  - with a manual clock (tests, the headless mode), nowhere in real time: the mix follows the clock.
//    Each play first renders the frames up to the clock's present, so what the mix holds depends only
//    on when sounds started. startCapture() keeps everything rendered from then on (capturedSamples());
//    without a capture the rendered frames are dropped at no cost.
class SystemSounds {
public:
    enum class Output { Undecided, Device, Clock, Silent };

    static SystemSounds& shared();

    // Reads and decodes the sound file that `fileURL` names; 0 when it is not a readable sound.
    SystemSoundID createSystemSoundID(const foundation::URL& fileURL);
    void disposeSystemSoundID(SystemSoundID sound);
    // Starts the sound and returns at once; an unknown identifier (such as 0) plays nothing.
    void playSystemSound(SystemSoundID sound);

    Output output() const { return m_output; }
    // Renders with the clock from now on, whatever the clock (the headless mode chooses this).
    void useClockOutput();
    void startCapture();
    // Everything mixed since startCapture(), up to the clock's present (interleaved, mixing format).
    const std::vector<std::int16_t>& capturedSamples();
    Mixer& mixer() { return m_mixer; }

    double deviceIdleTimeout() const { return m_deviceIdleTimeout; }
    void setDeviceIdleTimeout(double seconds) { m_deviceIdleTimeout = seconds; }

    // Back to the first-use state: closes the device, forgets the sounds and the capture.
    void reset();

private:
    SystemSounds() = default;
    void decideOutput();
    void openDevice();
    void closeDevice();
    void closeDeviceWhenIdle();
    void renderUpToNow();

    Mixer m_mixer;
    Output m_output = Output::Undecided;
    std::map<SystemSoundID, SoundDataPtr> m_sounds;
    SystemSoundID m_nextID = 4096;
    SDL_AudioDeviceID m_device = 0;
    double m_deviceIdleTimeout = 15;
    double m_lastDevicePlay = 0; // run loop seconds
    std::shared_ptr<foundation::Timer> m_idleCheck;
    // Clock output: the clock time frame 0 stands for, and the frames rendered so far.
    double m_clockOrigin = 0;
    std::uint64_t m_renderedFrames = 0;
    bool m_capturing = false;
    std::vector<std::int16_t> m_captured;
};

} // namespace audio
