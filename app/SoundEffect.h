#pragma once

#include "platform/audio/SystemSounds.h"

#include <filesystem>

// One short sound loaded from a sound file, played as a system sound: plays return at once and
// overlap, and a sound is never stopped. `soundID` stays 0 when the file could not be made a sound;
// playing then passes 0 on, which plays nothing. Owned by the screen that plays it; main thread only.
class SoundEffect {
public:
    // initWithContentsOfFile: the path becomes a file URL from which the system sound is created.
    explicit SoundEffect(const std::filesystem::path& path);

    void play();
    // The same as play(): plays the sound and asks for no vibration.
    void noVibrate();

    audio::SystemSoundID soundID() const { return m_soundID; }

private:
    audio::SystemSoundID m_soundID = 0;
};
