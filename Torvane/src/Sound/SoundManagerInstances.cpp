/*
 * Turns requests for sounds into SoundEffectInstance objects and hands them to callbacks. A listed
 * sound already in memory is answered at once; otherwise the request is queued and a file read is
 * started, or joined if one is open for the same sound. When the data arrives, the read callback
 * tries the unlocalised file if needed, builds the resource and answers the waiting requests.
 * One-shot playback uses the same path, with a callback that plays the instance and lets it go.
 * The two pending maps hold the requests between the asking and the answer.
 */
#include "Sound/SoundManager.h"

#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceSound.h"
#include "Sound/SoundResource.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/StringHelper.h"

#include <utility>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";

// An absent key reads as 0, the same as a flag stored as off.
int intValue(const PropertyList& list, const char* key)
{
    const Property* value = list.getValueForKey(key);
    return value ? value->asInt() : 0;
}

} // namespace

// Music wins when a sound is marked as both music and voice.
AudioDeviceChannelGroup* SoundManager::_channelGroupFor(const SoundInfo& info) const
{
    if (info.isMusic)
        return mMusicChannelGroup;
    return info.isVO ? mVoiceChannelGroup : mSfxChannelGroup;
}

// The instance shares the slot's resource. This raises the use count, by which freeGroup and
// optimize see that the sound is in use.
SharedPtr<SoundEffectInstance> SoundManager::_newInstance(const SoundInfo& info,
                                                          AudioDeviceChannelGroup* channelGroup) const
{
    return SharedPtr<SoundEffectInstance>(
        new SoundEffectInstance(info.resource, channelGroup, info.baseVolume, info.subtitleName));
}

// A failure is still answered, with a null sound, so receivers have to test for it. The answer
// lives on the stack and ends with the call; a receiver must copy what it wants to keep.
void SoundManager::_answerFailed(int32_t group, int32_t index, SharedPtr<Callback> callback,
                                 const PropertyList& userData)
{
    if (!callback)
        return;
    SoundInstanceLoadedParameters answer{group, index, SharedPtr<SoundEffectInstance>(), userData};
    callback->invoke(&answer);
}

// Picks one of the group's playable sounds at random and passes it to newSoundSpecific. When there
// is none, the answer carries index -1, as no slot was chosen.
void SoundManager::newSoundFromGroup(int32_t group, SharedPtr<Callback> callback, const PropertyList& userData)
{
    const auto found = mSoundGroups.find(static_cast<uint32_t>(group));
    if (found == mSoundGroups.end()) {
        _answerFailed(group, -1, callback, userData);
        return;
    }
    // A listed file that was not found, or whose data did not decode, keeps
    // its slot; picking it would make that one-shot silent.
    std::vector<int32_t> playable;
    const std::vector<SoundInfo>& sounds = found->second.sounds;
    for (size_t i = 0; i < sounds.size(); ++i) {
        // A sound not loaded yet counts as playable; one loaded with a null mSound does not. With
        // slot 0 missing, 1 not loaded, 2 undecodable and 3 loaded, the list is {1, 3}, and a draw
        // of 1 picks slot 3.
        if (!sounds[i].missing && !(sounds[i].resource && !sounds[i].resource->mSound))
            playable.push_back(static_cast<int32_t>(i));
    }
    if (playable.empty()) {
        // Logged once per group, since a game may ask again and again; refreshSound clears the
        // flag when a missing file arrives.
        if (!found->second.reportedUnplayable) {
            found->second.reportedUnplayable = true;
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "newSoundFromGroup - group %d has no playable sound\n",
                           group);
        }
        _answerFailed(group, -1, callback, userData);
        return;
    }
    newSoundSpecific(group, playable[Random::index(static_cast<int>(playable.size()))], callback, userData);
}

// Answers within this call when the sound is in memory or the request is refused. Otherwise the
// answer comes after a file read, so callers must cope with their callback running before or after
// this returns.
void SoundManager::newSoundSpecific(int32_t group, int32_t index, SharedPtr<Callback> callback,
                                    const PropertyList& userData)
{
    const auto found = mSoundGroups.find(static_cast<uint32_t>(group));
    if (index < 0 || found == mSoundGroups.end() || static_cast<size_t>(index) >= found->second.sounds.size() ||
        found->second.sounds[index].missing) {
        _answerFailed(group, index, callback, userData);
        return;
    }
    const SoundInfo& info = found->second.sounds[index];
    if (!info.resource) {
        // The request now waits in mPendingSoundLoads until _answerGroupRequests takes it out.
        _loadSound(group, index, callback, userData);
        return;
    }
    if (!callback)
        return;
    SoundInstanceLoadedParameters answer{group, index, _newInstance(info, _channelGroupFor(info)), userData};
    callback->invoke(&answer);
}

// Queues a request and starts a read unless one is open for the same slot. It does not look at
// whether the slot already has a resource, which lets refreshSound use it to load a changed file
// again.
void SoundManager::_loadSound(int32_t group, int32_t index, SharedPtr<Callback> callback,
                              const PropertyList& userData)
{
    const auto found = mSoundGroups.find(static_cast<uint32_t>(group));
    if (found == mSoundGroups.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "_loadSound ERROR - no such group: %d\n", group);
        _answerFailed(group, index, callback, userData);
        return;
    }
    const std::vector<SoundInfo>& sounds = found->second.sounds;
    if (index < 0 || static_cast<size_t>(index) >= sounds.size()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "_loadSound ERROR - assetID %d not within range [0,%d]\n",
                       index, static_cast<int>(sounds.size()));
        _answerFailed(group, index, callback, userData);
        return;
    }
    const std::pair<int32_t, int32_t> key(group, index);
    // Counted before the request is added, or a first request would take itself for an open read.
    // Three requests for group 4, index 2 in a row make three records and one read.
    const bool readOpen = mPendingSoundLoads.count(key) != 0;
    // Recorded even without a callback: the record is also what marks the read as open.
    mPendingSoundLoads.emplace(key, GotSoundCallbackData{userData, callback});
    if (readOpen)
        return;

    const SoundInfo& info = sounds[index];
    PropertyList read;
    read.setValueForKey("group", Property(group));
    read.setValueForKey("id", Property(index));
    read.setValueForKey("loop", Property(info.loop ? 1 : 0));
    // The listed name goes along because the path read may be a localised one; _retryUnlocalised
    // needs it to fall back.
    read.setValueForKey("filename", Property(info.filename));
    const std::string path = _localisedPath(info.filename, read);
    SharedPtr<MemberCallback<SoundManager>> reader(
        new MemberCallback<SoundManager>(this, &SoundManager::_loadSoundFileRead));
    FileManager::getInstancePtr()->readFile(path, static_pointer_cast<Callback>(reader), read,
                                            FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Starts a second read with the listed name when a localised one brought no data. On true the
// caller must return at once and leave the pending requests alone, since the reader will be called
// again with the final result.
bool SoundManager::_retryUnlocalised(const FileManager::ReadFileCallbackParameters& params,
                                     void (SoundManager::*reader)(void*))
{
    const Property* localised = params.userData->getValueForKey("is_loc_test");
    if (!localised || localised->asInt() != 1 || params.buffer)
        return false;
    // The sound as listed; the folder mapping only ever inserts a folder.
    PropertyList read = *params.userData;
    // Without the mark a second failure is final; with it, a file missing in both places would be
    // tried forever.
    read.removeValueForKey("is_loc_test");
    const Property* listed = read.getValueForKey("filename");
    const std::string path = listed ? listed->asString() : params.path;
    SharedPtr<MemberCallback<SoundManager>> callback(new MemberCallback<SoundManager>(this, reader));
    FileManager::getInstancePtr()->readFile(path, static_pointer_cast<Callback>(callback), read,
                                            FileManager::PP_PLATFORM_TAGS_FIRST);
    return true;
}

// Builds a resource from the file data and takes over the buffer, which it frees whether or not
// the sound could be created. The result is never a null pointer, though its mSound can be null.
SharedPtr<SoundResource> SoundManager::_loadSoundResource(const FileManager::ReadFileCallbackParameters& params,
                                                          bool loop)
{
    AudioDeviceSound* sound = nullptr;
    AudioDeviceResult result = AUDIO_ERR_UNINITIALIZED;
    if (mSystem)
        result = mSystem->createSound(params.buffer, params.buffer ? params.length : 0,
                                      loop ? AUDIO_MODE_LOOP_NORMAL : AUDIO_MODE_LOOP_OFF, &sound);
    delete[] params.buffer;
    if (result != AUDIO_OK)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR loading sound {%s} -- [%s]\n", params.path.c_str(),
                       AudioDevice::errorString(result));
    // A failed sound still gets a resource, with a null mSound. That marks the slot as tried:
    // newSoundFromGroup passes over it instead of reading the file again.
    return SharedPtr<SoundResource>(new SoundResource(sound));
}

void SoundManager::_answerGroupRequests(int32_t group, int32_t index, bool withInstances)
{
    // Taken out first: a receiver may ask for more sounds while it is answered.
    const std::pair<int32_t, int32_t> key(group, index);
    std::vector<GotSoundCallbackData> records;
    const auto range = mPendingSoundLoads.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        records.push_back(it->second);
    mPendingSoundLoads.erase(range.first, range.second);

    // A copy, not a reference: a receiver may start sound again through init, which clears the
    // groups while this loop still runs. The copy also keeps the resource alive. The caller has
    // checked the index before asking for instances.
    SoundInfo info;
    if (withInstances)
        info = mSoundGroups[static_cast<uint32_t>(group)].sounds[index];
    for (const GotSoundCallbackData& record : records) {
        if (!withInstances) {
            _answerFailed(group, index, record.callback, record.userData);
            continue;
        }
        // A preload or refresh has nobody to answer.
        if (!record.callback)
            continue;
        SoundInstanceLoadedParameters answer{group, index, _newInstance(info, _channelGroupFor(info)),
                                             record.userData};
        record.callback->invoke(&answer);
    }
}

void SoundManager::_loadSoundFileRead(void* data)
{
    const auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const int32_t group = intValue(*params->userData, "group");
    const int32_t index = intValue(*params->userData, "id");
    const bool loop = intValue(*params->userData, "loop") == 1;
    // Has to come before anything is answered or freed: when a second read starts, the requests
    // stay queued for it.
    if (_retryUnlocalised(*params, &SoundManager::_loadSoundFileRead))
        return;

    // The groups may have been cleared while the file was being read, so group and index are
    // checked again. Both refusals free the buffer here and answer the waiting requests with a
    // null sound.
    const auto found = mSoundGroups.find(static_cast<uint32_t>(group));
    if (found == mSoundGroups.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "_addSoundFileRead ERROR - no such group: %d\n", group);
        delete[] params->buffer;
        _answerGroupRequests(group, index, false);
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= found->second.sounds.size()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "_addSoundFileRead ERROR - assetID %d not within range [0,%d]\n", index,
                       static_cast<int>(found->second.sounds.size()));
        delete[] params->buffer;
        _answerGroupRequests(group, index, false);
        return;
    }
    // Stored before the requests are answered, because _answerGroupRequests takes the resource
    // from the slot. Instances of an earlier load keep the one they share.
    found->second.sounds[index].resource = _loadSoundResource(*params, loop);
    _answerGroupRequests(group, index, true);
}

// Loads a sound by path, outside the listed groups. Requests are queued under the path as asked
// for, not the localised one, so they are found whichever file is read in the end. One that joins
// an open read gets the channel group that read was started with.
void SoundManager::getSoundFile(const std::string& path, SharedPtr<Callback> callback, const PropertyList& userData,
                                bool isVO)
{
    PropertyList read;
    read.setValueForKey("is_vo", Property(isVO ? 1 : 0));
    read.setValueForKey("filename", Property(path));
    const std::string localised = _localisedPath(path, read);
    // Asked before the request is queued, as in _loadSound.
    const bool readOpen = mPendingFileLoads.count(path) != 0;
    mPendingFileLoads.emplace(path, GotSoundCallbackData{userData, callback});
    if (readOpen)
        return;
    SharedPtr<MemberCallback<SoundManager>> reader(
        new MemberCallback<SoundManager>(this, &SoundManager::_loadSoundFileDirectRead));
    FileManager::getInstancePtr()->readFile(localised, static_pointer_cast<Callback>(reader), read,
                                            FileManager::PP_PLATFORM_TAGS_FIRST);
}

void SoundManager::_loadSoundFileDirectRead(void* data)
{
    const auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const bool isVO = intValue(*params->userData, "is_vo") == 1;
    const Property* requested = params->userData->getValueForKey("filename");
    // Fetched before a retry can start, and used below as the key of the waiting requests.
    // params->path may be the localised file instead.
    const std::string requestedPath = requested ? requested->asString() : params->path;
    if (_retryUnlocalised(*params, &SoundManager::_loadSoundFileDirectRead))
        return;

    SoundInfo info;
    info.filename = params->path;
    info.resource = _loadSoundResource(*params, false);
    info.isVO = isVO;
    if (isVO) {
        // The subtitle is looked up by the bare file name: vo/de/intro.ogg gives intro. Without
        // such a subtitle the name is not set, and play reports one only when it has a name.
        const std::string name = StringHelper::removeExtension(StringHelper::removePath(params->path));
        if (TextManager::subtitleExists(name))
            info.subtitleName = name;
    }
    // One entry per file: repeated requests for a path must not grow the list.
    bool replaced = false;
    for (SoundInfo& entry : mDirectSounds) {
        if (entry.filename == info.filename) {
            // Drops the list's hold on the earlier resource; instances still playing it keep their
            // own.
            entry = info;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        mDirectSounds.push_back(info);

    // Copied out and erased before the callbacks run, so a receiver can ask for the same path
    // again and start a new read.
    std::vector<GotSoundCallbackData> records;
    const auto range = mPendingFileLoads.equal_range(requestedPath);
    for (auto it = range.first; it != range.second; ++it)
        records.push_back(it->second);
    mPendingFileLoads.erase(range.first, range.second);
    AudioDeviceChannelGroup* channelGroup = isVO ? mVoiceChannelGroup : mSfxChannelGroup;
    for (const GotSoundCallbackData& record : records) {
        if (!record.callback)
            continue;
        SoundFileInstanceLoadedParameters answer{requestedPath, _newInstance(info, channelGroup), record.userData};
        record.callback->invoke(&answer);
    }
}

// Volume and pitch travel as user data and come back with the answer, because the sound may have
// to be read from file before it can start.
void SoundManager::playSoundFromGroup(int32_t group, float volume, float pitch)
{
    PropertyList oneShot;
    oneShot.setValueForKey("vol", Property(volume));
    oneShot.setValueForKey("pitch", Property(pitch));
    newSoundFromGroup(group, SharedPtr<Callback>(new Callback(&SoundManager::_oneShotCallback)), oneShot);
}

// No pitch is passed, which _playOneShot takes as a factor of 1.
void SoundManager::playSoundSpecific(int32_t group, int32_t index, float volume)
{
    PropertyList oneShot;
    oneShot.setValueForKey("vol", Property(volume));
    newSoundSpecific(group, index, SharedPtr<Callback>(new Callback(&SoundManager::_oneShotCallback)), oneShot);
}

void SoundManager::playSoundSpecific(int32_t group, int32_t index, float volume, float pitch)
{
    PropertyList oneShot;
    oneShot.setValueForKey("vol", Property(volume));
    oneShot.setValueForKey("pitch", Property(pitch));
    newSoundSpecific(group, index, SharedPtr<Callback>(new Callback(&SoundManager::_oneShotCallback)), oneShot);
}

void SoundManager::playSoundFile(const std::string& path, float volume, float pitch, bool isVO)
{
    PropertyList oneShot;
    oneShot.setValueForKey("vol", Property(volume));
    oneShot.setValueForKey("pitch", Property(pitch));
    getSoundFile(path, SharedPtr<Callback>(new Callback(&SoundManager::_oneShotCallbackDirectFile)), oneShot,
                 isVO);
}

void SoundManager::_oneShotCallback(void* data)
{
    const auto* answer = static_cast<SoundInstanceLoadedParameters*>(data);
    _playOneShot(answer->sound, answer->userData);
}

void SoundManager::_oneShotCallbackDirectFile(void* data)
{
    const auto* answer = static_cast<SoundFileInstanceLoadedParameters*>(data);
    _playOneShot(answer->sound, answer->userData);
}

// Plays the instance and keeps no reference to it. The sound is heard past the instance's end
// because the SoundEffectInstance destructor stops looping channels only.
void SoundManager::_playOneShot(const SharedPtr<SoundEffectInstance>& sound, const PropertyList& userData)
{
    // A request that failed stays silent.
    if (!sound)
        return;
    const Property* volume = userData.getValueForKey("vol");
    const Property* pitch = userData.getValueForKey("pitch");
    // play comes first: it opens the channel and reads the base frequency, and setPitch does
    // nothing without a channel.
    sound->play(volume ? volume->asFloat() : 1.0f);
    const float factor = pitch ? pitch->asFloat() : 1.0f;
    if (factor != 1.0f)
        sound->setPitch(factor);
}

// Takes up a file that has changed or newly arrived. Group -1 searches all groups, and the first
// match ends the search. A sound already known is loaded again whatever load says; for one that
// was missing, load decides whether it is read now or on the first request.
void SoundManager::refreshSound(const std::string& path, bool load, int32_t group)
{
    for (auto& entry : mSoundGroups) {
        if (group != -1 && entry.first != static_cast<uint32_t>(group))
            continue;
        const int32_t id = static_cast<int32_t>(entry.first);
        std::vector<SoundInfo>& sounds = entry.second.sounds;
        for (size_t i = 0; i < sounds.size(); ++i) {
            if (!sounds[i].missing && sounds[i].filename == path) {
                _loadSound(id, static_cast<int32_t>(i), SharedPtr<Callback>(), PropertyList());
                return;
            }
        }
        std::vector<SoundInfo>& missing = entry.second.missingSounds;
        for (size_t m = 0; m < missing.size(); ++m) {
            if (missing[m].filename != path)
                continue;
            // The sound arrived: it takes up the slot it was listed in.
            size_t slot = 0;
            // Finds the reserved slot: with a, b and c listed and b missing, this stops at 1, so
            // the indices of a and c stay as they were.
            while (slot < sounds.size() && !(sounds[slot].missing && sounds[slot].filename == path))
                ++slot;
            // Appending makes slot the index of the new last entry, so the access below is in
            // range.
            if (slot == sounds.size())
                sounds.push_back(missing[m]);
            sounds[slot].missing = false;
            // The group has a sound to offer again, so a later failure is worth a new log line.
            entry.second.reportedUnplayable = false;
            missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(m));
            if (load)
                _loadSound(id, static_cast<int32_t>(slot), SharedPtr<Callback>(), PropertyList());
            return;
        }
    }
}

// Passes on the subtitle of a sound that play was called for. The duration is in seconds, and 0
// when the length could not be read. The notice lives on the stack, so a receiver must copy what
// it keeps.
void SoundManager::subtitlePlayed(const std::string& subtitleName, float duration)
{
    if (!mSubtitleCallback)
        return;
    SubtitlePlayedParameters notice{subtitleName, duration};
    mSubtitleCallback->invoke(&notice);
}

} // namespace Torvane
