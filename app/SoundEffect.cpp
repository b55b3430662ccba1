/*
 * Wraps one system sound: the constructor creates it from a file URL, and play hands the stored ID
 * to SystemSounds.
 */
#include "app/SoundEffect.h"

#include "platform/foundation/URL.h"

SoundEffect::SoundEffect(const std::filesystem::path& path)
{
    if (path.empty())
        return; // no such resource: the sound stays 0
    m_soundID = audio::SystemSounds::shared().createSystemSoundID(foundation::URL::fileURL(path));
}

void SoundEffect::play()
{
    audio::SystemSounds::shared().playSystemSound(m_soundID);
}

void SoundEffect::noVibrate()
{
    play();
}
