/*
 * Owns the audio device, its three channel groups and the table of listed sounds. init creates the
 * device and groups, then has the XML sound list read; _soundListRead walks it and _addSound
 * reserves a slot for each sound. File checks come back through _fileExistsAnswer, which opens the
 * slot for use and may start loading it. Group id and slot index identify a sound throughout, so
 * slots keep their place even when a file is absent or its data has been freed.
 */
#include "Sound/SoundManager.h"

#include "IO/XML/XML.h"
#include "Sound/AudioDevice.h"
#include "Sound/AudioDeviceChannelGroup.h"
#include "Sound/AudioDeviceSound.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/StringHelper.h"

#include <libxml/parser.h>

namespace Torvane {

namespace {

using XML::isElement;

const char* const kChannel = "Torvane";
const uint32_t kRequiredVersion = 0x00010000;
const int kMaxChannels = 64;

bool hasAttribute(xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string attribute(xmlNode* node, const char* name)
{
    std::string text;
    XML::readAttribute(node, name, text);
    return text;
}

// The value starts at 0, which is the result when the scan writes nothing.
int32_t intAttribute(xmlNode* node, const char* name)
{
    int32_t value = 0;
    NumberText::scanInts(attribute(node, name).c_str(), &value, 1);
    return value;
}

// Holds a volume within 0 to 1: 1.5 gives 1, and -0.2 gives 0.
float clampedVolume(float volume)
{
    // Written so that NaN lands on 0.
    if (!(volume > 0.0f))
        return 0.0f;
    return volume < 1.0f ? volume : 1.0f;
}

} // namespace

SoundManager* SoundManager::mInstancePtr = nullptr;
// Static, so the choice outlives teardown and is handed to the device by the next init.
AudioDeviceOutput SoundManager::sOutput = AUDIO_OUTPUT_AUTO;

// Built on first use. After teardown the next call makes a new manager, which needs init again
// before it can play.
SoundManager* SoundManager::getInstancePtr()
{
    if (!mInstancePtr)
        mInstancePtr = new SoundManager();
    return mInstancePtr;
}

void SoundManager::teardown()
{
    delete mInstancePtr;
    mInstancePtr = nullptr;
}

SoundManager::SoundManager() = default;

SoundManager::~SoundManager()
{
    _releaseAudio();
}

// Takes the audio down from the users to the owner. Channels are stopped before the sounds they
// play are dropped, and the device goes last because the groups were created from it. The
// destructor and a repeated init share this. Music groups, folder mappings and pending requests
// are not touched; init clears those it needs to.
void SoundManager::_releaseAudio()
{
    if (mVoiceChannelGroup)
        mVoiceChannelGroup->stop();
    if (mSfxChannelGroup)
        mSfxChannelGroup->stop();
    if (mMusicChannelGroup)
        mMusicChannelGroup->stop();
    mSoundGroups.clear();
    mAlwaysInMemoryGroups.clear();
    mDirectSounds.clear();
    // Without a device there is no music channel, stream or group to release.
    if (!mSystem)
        return;
    mMusicChannel.stop();
    mMusicChannel.reset();
    if (mMusicStream) {
        mMusicStream->release();
        mMusicStream = nullptr;
    }
    // Pointers to the members, so the loop can set them to null as well; the volume, pause and
    // stop methods test for that.
    AudioDeviceChannelGroup** groups[] = {&mVoiceChannelGroup, &mSfxChannelGroup, &mMusicChannelGroup};
    for (AudioDeviceChannelGroup** group : groups) {
        if (*group)
            (*group)->release();
        *group = nullptr;
    }
    mSystem->release();
    mSystem = nullptr;
}

// Returns at the first step that fails, before the sound list is requested, so no listed sounds
// exist then. Success here means only that the read was requested: the groups of sounds fill
// later, through _soundListRead.
void SoundManager::init(const std::string& path, uint32_t sampleRate)
{
    // A later screen may start sound again: begin from a clean slate rather
    // than a second device and every listed sound added twice.
    const bool reinitialising = mSystem != nullptr;
    if (reinitialising) {
        stopMusic();
        _releaseAudio();
        mMusicGroups.clear();
        mFolderMappings.clear();
        // Moved out before anyone is answered, because a receiver may ask for another sound in its
        // callback and so reach mPendingSoundLoads during the walk. The sound groups are already
        // empty here, so such a request for a listed sound is answered as failed.
        auto pendingSounds = std::move(mPendingSoundLoads);
        mPendingSoundLoads.clear();
        for (auto& pending : pendingSounds)
            _answerFailed(pending.first.first, pending.first.second, pending.second.callback,
                          pending.second.userData);
    }

    AudioDeviceResult result = AudioDevice::create(&mSystem);
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR creating FMOD sound system! [%s]\n",
                       AudioDevice::errorString(result));
        // Null tells the next init that there is no device to take down.
        mSystem = nullptr;
        return;
    }
    uint32_t version = 0;
    mSystem->getVersion(&version);
    if (version < kRequiredVersion) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "ERROR You are using an old version of FMOD %08x.  This program requires %08x\n", version,
                       kRequiredVersion);
        // The device stays in mSystem on this and the later early returns, so the next init takes
        // the reinitialising path and releases it.
        return;
    }
    mSystem->setOutput(sOutput);
    result = mSystem->init(kMaxChannels);
    if (result != AUDIO_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR initializing FMOD sound system! [%s]\n",
                       AudioDevice::errorString(result));
        return;
    }
    AudioDeviceSoftwareFormat format;
    mSystem->getSoftwareFormat(&format);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "sampleRate[%d]  format[%d]  outChannels[%d] inputChannels[%d] resampleMethod[%d] bits[%d]\n",
                   format.sampleRate, format.format, format.outputChannels, format.inputChannels,
                   format.resampleMethod, format.bits);
    // The mix format is fixed once the device runs: this call is answered
    // AUDIO_ERR_INITIALIZED and the device keeps its own rate.
    mSystem->setSoftwareFormat(static_cast<int>(sampleRate), format.outputChannels);

    // Ties each group's name to the member it fills and its error text, so that one loop can
    // create all three.
    struct {
        const char* name;
        AudioDeviceChannelGroup** group;
        const char* error;
    } const groups[] = {
        {"SFX", &mSfxChannelGroup, "ERROR creating channel group for SFX! [%s]\n"},
        {"VOICE", &mVoiceChannelGroup, "ERROR creating channel group for VOICES! [%s]\n"},
        {"MUSIC", &mMusicChannelGroup, "ERROR creating channel group for MUSIC! [%s]\n"},
    };
    for (const auto& group : groups) {
        result = mSystem->createChannelGroup(group.name, group.group);
        if (result != AUDIO_OK) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, group.error, AudioDevice::errorString(result));
            *group.group = nullptr;
            // Groups created before the failure stay set; _releaseAudio releases them later.
            return;
        }
    }
    // Volumes the player chose before sound was started again still hold.
    if (reinitialising) {
        // Safe to dereference because the loop above has returned if a group could not be created.
        // The voice group has no stored volume to restore.
        mSfxChannelGroup->setVolume(mSoundVolume);
        mMusicChannelGroup->setVolume(mMusicVolume);
    }

    SharedPtr<MemberCallback<SoundManager>> reader(
        new MemberCallback<SoundManager>(this, &SoundManager::_soundListRead));
    // The size limit travels in the property list that goes with the read.
    PropertyList limits;
    FileManager::setMaxFileSize(limits, MAX_SOUND_LIST_BYTES);
    FileManager::getInstancePtr()->readFile(path, static_pointer_cast<Callback>(reader), limits,
                                            FileManager::PP_PLATFORM_TAGS_FIRST);
}

void SoundManager::_soundListRead(void* data)
{
    const auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // A null buffer means the read failed. There is nothing to free, and the manager carries on
    // with an empty table.
    if (!params->buffer) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: sound list missing or not readable; no sounds\n",
                       params->path.c_str());
        return;
    }
    xmlDoc* document = nullptr;
    xmlNode* root = XML::loadDocMemory(params->buffer, params->length, "SoundList", document, params->path);
    // This callback owns the buffer. It is freed before the root is tested, so a list that does
    // not parse gives it back too.
    delete[] params->buffer;
    if (!root)
        return;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SoundManager::init - filename:%s\n", params->path.c_str());

    // One callback serves all the music tracks; the answer's own parameters tell which track it is
    // about.
    SharedPtr<MemberCallback<SoundManager>> existence(
        new MemberCallback<SoundManager>(this, &SoundManager::_fileExistsAnswer));
    for (xmlNode* child = root->children; child; child = child->next) {
        if (isElement(child, "Group")) {
            // Read as signed and then cast. Lookups cast their group number the same way, so a
            // negative id still finds its group: -1 is stored and sought as 4294967295.
            const uint32_t id = static_cast<uint32_t>(intAttribute(child, "id"));
            const bool loop = XML::parseBool(child, "loop");
            // These three flags are switched on by the attribute being there, whatever its value;
            // loop is parsed as a boolean.
            const bool alwaysInMemory = hasAttribute(child, "alwaysInMemory");
            const bool isMusic = hasAttribute(child, "isMusic");
            const bool isVO = hasAttribute(child, "isVO");
            if (alwaysInMemory)
                mAlwaysInMemoryGroups.insert(id);
            for (xmlNode* sound = child->children; sound; sound = sound->next) {
                if (!isElement(sound, "Sound"))
                    continue;
                float volume = 1.0f;
                if (hasAttribute(sound, "volume")) {
                    // A sound without the attribute plays at 1. One that has it starts from 0, so
                    // text the scan cannot use leaves the sound silent.
                    volume = 0.0f;
                    NumberText::scanFloats(attribute(sound, "volume").c_str(), &volume, 1);
                }
                _addSound(id, attribute(sound, "filename"), loop, volume, alwaysInMemory, isMusic, isVO);
            }
        } else if (isElement(child, "Music")) {
            for (xmlNode* group = child->children; group; group = group->next) {
                if (!isElement(group, "Group"))
                    continue;
                const int32_t id = intAttribute(group, "id");
                for (xmlNode* track = group->children; track; track = track->next) {
                    if (!isElement(track, "Track"))
                        continue;
                    PropertyList request;
                    request.setValueForKey("group", Property(id));
                    // Sends the answer to the music branch of _fileExistsAnswer, which needs no
                    // slot index.
                    request.setValueForKey("is_stream", Property(1));
                    FileManager::getInstancePtr()->fileExists(attribute(track, "filename"),
                                                              static_pointer_cast<Callback>(existence), request,
                                                              FileManager::PP_PLATFORM_TAGS_FIRST);
                }
            }
        } else if (isElement(child, "FolderMappings")) {
            for (xmlNode* mapping = child->children; mapping; mapping = mapping->next) {
                if (!isElement(mapping, "Mapping"))
                    continue;
                // A language name that is not recognised is skipped without a log line; a mapping
                // without a folder is logged.
                Language language = LANGUAGE_UNKNOWN;
                if (!TextManager::stringToLanguage(attribute(mapping, "language"), language))
                    continue;
                const std::string folder = attribute(mapping, "folder");
                if (folder.empty()) {
                    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                                   "SoundManager::init - mapping for language '%s' has no folder\n",
                                   TextManager::languageToString(language).c_str());
                    continue;
                }
                // A second mapping for the same language replaces the first.
                mFolderMappings[language] = folder;
                Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                               "SoundManager::init - found mapping for language '%s' is folder '%s'\n",
                               TextManager::languageToString(language).c_str(), folder.c_str());
            }
        }
    }
    // Names and volumes were copied out as strings and numbers, so nothing kept by the manager
    // points into the document.
    xmlFreeDoc(document);
    xmlCleanupMemory();
}

// Reserves a slot for a listed sound and asks whether its file exists. Group and index go along
// with the request, since they are how _fileExistsAnswer finds the slot again.
void SoundManager::_addSound(uint32_t group, std::string filename, bool loop, float volume, bool loadNow,
                             bool isMusic, bool isVO)
{
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SoundManager::addSound( %d, %s )\n",
                   static_cast<int>(group), filename.c_str());
    // The slot is taken now, in list order, so that a sound that turns out
    // to be missing does not shift the indices of the sounds after it.
    std::vector<SoundInfo>& sounds = mSoundGroups[group].sounds;
    SoundInfo pending;
    pending.filename = filename;
    pending.baseVolume = volume;
    pending.loop = loop;
    pending.isMusic = isMusic;
    pending.isVO = isVO;
    // Missing until the answer says otherwise. A request made in the meantime is refused instead
    // of starting a read for a file not yet confirmed.
    pending.missing = true;
    sounds.push_back(pending);

    PropertyList request;
    request.setValueForKey("group", Property(static_cast<int>(group)));
    // The index of the entry just pushed: the third sound of a group makes the size 3 and gets id
    // 2.
    request.setValueForKey("id", Property(static_cast<int>(sounds.size() - 1)));
    request.setValueForKey("loop", Property(loop ? 1 : 0));
    request.setValueForKey("base_vol", Property(volume));
    request.setValueForKey("load_now", Property(loadNow ? 1 : 0));
    request.setValueForKey("is_music", Property(isMusic ? 1 : 0));
    request.setValueForKey("is_vo", Property(isVO ? 1 : 0));
    SharedPtr<MemberCallback<SoundManager>> existence(
        new MemberCallback<SoundManager>(this, &SoundManager::_fileExistsAnswer));
    FileManager::getInstancePtr()->fileExists(filename, static_pointer_cast<Callback>(existence), request,
                                              FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Receives the existence answers for both sounds and music tracks, told apart by the is_stream
// key. A sound goes back to the slot reserved for it, while a track is appended to its music
// group, so tracks stand in the order their answers arrive.
void SoundManager::_fileExistsAnswer(void* data)
{
    const auto* params = static_cast<FileManager::FileExistsCallbackParameters*>(data);
    const PropertyList& request = *params->userData;
    const Property* group = request.getValueForKey("group");
    const uint32_t id = group ? static_cast<uint32_t>(group->asInt()) : 0;

    if (request.keyExists("is_stream")) {
        MusicGroup& music = mMusicGroups[id];
        if (params->exists)
            music.tracks.push_back(params->fullPath);
        else
            music.missingTracks.push_back(params->fullPath);
        return;
    }

    const Property* index = request.getValueForKey("id");
    const auto found = mSoundGroups.find(id);
    // A list read again in the meantime took the slot away.
    if (!index || found == mSoundGroups.end() || index->asInt() < 0 ||
        static_cast<size_t>(index->asInt()) >= found->second.sounds.size())
        return;
    const int32_t slot = index->asInt();
    SoundInfo& info = found->second.sounds[slot];
    // The path from the answer replaces the listed one. _loadSound reads from it and refreshSound
    // compares against it.
    info.filename = params->path;
    info.missing = !params->exists;
    if (!params->exists) {
        // The slot stays marked missing and a copy goes on this list, where refreshSound looks
        // when the file turns up later.
        found->second.missingSounds.push_back(info);
        return;
    }
    // Preloads a group that is always in memory. There is no callback, so the load just fills the
    // slot's resource.
    const Property* loadNow = request.getValueForKey("load_now");
    if (loadNow && loadNow->asInt() == 1)
        _loadSound(static_cast<int32_t>(id), slot, SharedPtr<Callback>(), PropertyList());
}

// Puts the current language's folder between directory and file name: sfx/hit.ogg with the folder
// de becomes sfx/de/hit.ogg. Without a mapping the path comes back unchanged.
std::string SoundManager::_localisedPath(const std::string& path, PropertyList& readData) const
{
    const auto mapping = mFolderMappings.find(TextManager::mCurrentLanguage);
    if (mapping == mFolderMappings.end())
        return path;
    // Marks the read as a localised try, so that _retryUnlocalised falls back to the listed file
    // when this one cannot be read.
    readData.setValueForKey("is_loc_test", Property(1));
    return StringHelper::appendPath(StringHelper::appendPath(StringHelper::getPath(path), mapping->second),
                                    StringHelper::removePath(path));
}

// The value is kept even while there is no channel group, and init applies it when it sets the
// audio up again.
void SoundManager::setSoundVolume(float volume)
{
    mSoundVolume = clampedVolume(volume);
    if (mSfxChannelGroup)
        mSfxChannelGroup->setVolume(mSoundVolume);
}

void SoundManager::setMusicVolume(float volume)
{
    mMusicVolume = clampedVolume(volume);
    if (mMusicChannelGroup)
        mMusicChannelGroup->setVolume(mMusicVolume);
}

// Counts slots, including those whose file is missing, so an index below this number may still be
// refused.
int SoundManager::soundCountForGroup(int group) const
{
    const auto found = mSoundGroups.find(static_cast<uint32_t>(group));
    return found == mSoundGroups.end() ? 0 : static_cast<int>(found->second.sounds.size());
}

void SoundManager::optimize(bool force)
{
    // freeGroup never adds or removes groups, so the walk stays valid.
    for (const auto& group : mSoundGroups)
        freeGroup(static_cast<int>(group.first), force);
    // The list's own reference counts as 1, so a count of 1 or less means no instance holds the
    // sound. Sounds in use are kept here even when force is set; the entry itself stays in either
    // case.
    for (SoundInfo& info : mDirectSounds)
        if (info.resource.useCount() <= 1)
            info.resource.reset();
}

// Drops the loaded data of a group but keeps its slots, so a later request loads the sound again
// through _loadSound. Without force it is all or nothing: one sound in use keeps the whole group
// loaded.
void SoundManager::freeGroup(int group, bool force)
{
    const auto found = mSoundGroups.find(static_cast<uint32_t>(group));
    if (found == mSoundGroups.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SoundManager::freeGroup( %d ) ERROR -> group does not exist.\n",
                       group);
        return;
    }
    std::vector<SoundInfo>& sounds = found->second.sounds;
    if (!force) {
        // Applies without force only; a forced call frees these groups as well.
        if (mAlwaysInMemoryGroups.count(static_cast<uint32_t>(group))) {
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                           "SoundManager::freeGroup() -- sound group %d is set to always stay in memory, skipping it!\n",
                           group);
            return;
        }
        // A count of 1 is the slot's own reference. From 2 upwards something else, such as a
        // SoundEffectInstance, still shares the resource.
        for (const SoundInfo& info : sounds)
            if (info.resource.useCount() > 1)
                return;
    }
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "SoundManager::freeGroup() ==> removing group [%d] from memory...\n",
                   group);
    for (size_t i = 0; i < sounds.size(); ++i) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "  -> sound index [%d] removed\n", static_cast<int>(i));
        // Gives up this reference only. After a forced call, an instance that still shares the
        // resource keeps it alive until it lets go.
        sounds[i].resource.reset();
    }
}

void SoundManager::setAllPaused(bool paused)
{
    if (mSfxChannelGroup)
        mSfxChannelGroup->setPaused(paused);
    if (mVoiceChannelGroup)
        mVoiceChannelGroup->setPaused(paused);
    setMusicPaused(paused, false, false);
}

// Stops the effects group alone; voices and music play on.
void SoundManager::stopSounds()
{
    if (mSfxChannelGroup)
        mSfxChannelGroup->stop();
}

void SoundManager::debugLogMemory()
{
    int current = 0;
    int maximum = 0;
    AudioDevice::getMemoryStats(&current, &maximum);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   "SoundManager::debugLogMemory--- allocated[%d]bytes, max allocated[%d]bytes\n", current, maximum);
    AudioDeviceMemoryUsage usage;
    unsigned int total = 0;
    if (mSystem)
        mSystem->getMemoryInfo(&usage, &total);
    // Pairs each format with its number. A format takes exactly one int, which is why the bytes
    // are cast in the loop below.
    const struct {
        const char* format;
        unsigned int bytes;
    } lines[] = {
        {"SYSTEM\t%d\n", usage.system},
        {"OTHER\t%d\n", usage.other},
        {"PLUGINS\t%d\n", usage.plugins},
        {"CODEC\t%d\n", usage.codec},
        {"CHANNEL\t%d\n", usage.channel},
        {"CHANNEL GROUP\t%d\n", usage.channelGroup},
        {"FILE\t%d\n", usage.file},
        {"SOUND\t%d\n", usage.sound},
        {"STREAM BUFFER\t%d\n", usage.streamBuffer},
        {"TOTAL\t%d\n", total},
    };
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "---------------------------\n");
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "NAME\tBYTES:\n");
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "---------------------------\n");
    for (const auto& line : lines)
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, line.format, static_cast<int>(line.bytes));
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "---------------------------\n");
}

} // namespace Torvane
