/*
 * Rebuilds the sound manager from its content path and sound list, then carries the stored sound
 * and music switches over into volumes and GameSettings flags. init comes first, so that the
 * volumes and the music land on the rebuilt manager.
 */
#include "Screens/Choosers/DemoReturnSound.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseValue.h"
#include "Game/GameSettings.h"
#include "Sound/SoundManager.h"

#include <string>

namespace Rururuvo {

namespace {

bool storedSwitch(const std::string& name, bool& on)
{
    Torvane::DatabaseIterator row("Value", "Settings", "Name=?", "",
                                  Torvane::DatabaseValues{Torvane::DatabaseValue(name)});
    if (!row.next())
        return false;
    on = row.getBoolAtIndex(0);
    return true;
}

} // namespace

void reinitSoundAfterDemo()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    sound->mContentBasePath = GameSettings::ContentBasePath;
    sound->init("/Audio/sounds.xml", 16000);

    bool on = false;
    if (storedSwitch("AudioOn", on)) {
        sound->setSoundVolume(on ? 1.0f : 0.0f);
        GameSettings::soundOn = on;
    }

    // Without a MusicOn row music counts as on and its volume is left alone; a stored off returns
    // before any track starts.
    GameSettings::musicOn = true;
    const bool musicStored = storedSwitch("MusicOn", on);
    if (musicStored && !on) {
        sound->setMusicVolume(0.0f);
        GameSettings::musicOn = false;
        return;
    }
    if (musicStored)
        sound->setMusicVolume(1.0f);
    sound->playMusicFromGroup(0, false);
}

} // namespace Rururuvo
