/*
 * Opens a level for editing and judges whether it may be saved again. loadLevel empties the
 * editor's state, builds a fresh World and starts the read; the world then calls _loadLevelPart2,
 * which turns its objects into ObjectData entries with their connection keys parsed into links.
 * The level file is then examined a second time, and the first objection goes into mLoadError,
 * where an empty text means nothing was found against saving. Default properties and groups arrive
 * through callbacks of their own and are matched to mObjects by file name or object name, so the
 * entries must be listed before those requests go out.
 */
#include "Editor/Screen_Editor.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Editor/EditorLinkRules.h"
#include "Game/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/YSwitch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <sys/stat.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>

namespace Rururuvo {

namespace {

using Torvane::Logger;

const char* const kChannel = "Editor";
const float kCellSize = 0.8f;
const int kMinimumCellsAcross = 90;

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PlatformPolicy(0), false);
}

std::string indexed(const char* key, int index)
{
    // The number follows the key with nothing between, so "ConnectedSpout" and 0 give
    // "ConnectedSpout0". The index must not be negative, because it is cast to unsigned.
    return key + Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(index));
}

// The first element of that name, nearest the root first.
xmlNode* findBreadthFirst(xmlNode* root, const char* name)
{
    // The root is only a starting point and is not compared with the name itself. It must not be
    // null, since its children are read at once.
    std::deque<xmlNode*> queue{root};
    while (!queue.empty()) {
        xmlNode* node = queue.front();
        queue.pop_front();
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            // A child is tested when it is met, before it is queued, so a match on a shallower
            // level wins over a deeper one, and among siblings the first in document order wins.
            if (Torvane::XML::isElement(child, name))
                return child;
            if (child->type == XML_ELEMENT_NODE)
                queue.push_back(child);
        }
    }
    return nullptr;
}

// Makes the object a root node that keeps its world transform; its own
// children (its sprites) stay with it.
void detachFromParent(InteractiveObject* object)
{
    // The world values have to be read while the parent is still attached, because they include
    // its transform.
    const Torvane::Vector2 position = object->getWorldPosition();
    const float angle = object->getWorldAngle();
    const Torvane::Vector2 scale = object->getWorldScale();
    // The children are collected before the tree is touched, since the walk relies on sibling
    // links that relinking changes.
    std::vector<Torvane::PCSNode*> children;
    for (Torvane::PCSNode* child = object->getFirstChild(); child != nullptr; child = child->getNextSibling())
        children.push_back(child);
    object->detachFromTree();
    // Linking puts a child in front, so the old order comes back from the end.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        object->addChild(*child);
    // A root has no parent transform, so its local values are its world values. With an unturned,
    // unscaled parent at (10, 0) and the object at local (2, 0), the world position (12, 0) is
    // stored as the new local one.
    object->setLocalPosition(position);
    object->setLocalAngle(angle);
    object->setLocalScale(scale);
    object->setWorldPosDirty(true);
    object->setWorldScaleDirty(true);
    object->setWorldAngleDirty(true);
}

// What a file-existence question was answered, kept alive by whoever still
// holds it (an answer may come after the asker has moved on).
struct ExistsAnswer {
    // Tells "answered no" from "not answered yet"; exists is false in both cases.
    bool given = false;
    bool exists = false;
    std::string path;

    class Receiver : public Torvane::Callback {
    public:
        explicit Receiver(std::shared_ptr<ExistsAnswer> answer) : mAnswer(std::move(answer)) {}
        void invoke(void* parameters) override
        {
            const auto* result = static_cast<Torvane::FileManager::FileExistsCallbackParameters*>(parameters);
            // A null result still counts as an answer: given becomes true, exists stays false and
            // the path is empty.
            mAnswer->given = true;
            mAnswer->exists = result && result->exists;
            mAnswer->path = result ? result->fullPath : std::string();
        }

    private:
        std::shared_ptr<ExistsAnswer> mAnswer;
    };
};

// What a file read was answered, kept alive by whoever still holds it.
struct ReadAnswer {
    bool given = false;
    bool found = false;
    std::string bytes;

    class Receiver : public Torvane::Callback {
    public:
        explicit Receiver(std::shared_ptr<ReadAnswer> answer) : mAnswer(std::move(answer)) {}
        void invoke(void* parameters) override
        {
            const auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(parameters);
            // The receiver takes over the buffer and frees it on leaving, so the bytes are copied
            // into the answer first.
            std::unique_ptr<char[]> buffer(read ? read->buffer : nullptr);
            mAnswer->given = true;
            // Found depends on the buffer and not on the length, so a file of zero bytes that
            // comes with a buffer counts as found.
            mAnswer->found = buffer != nullptr;
            if (buffer)
                mAnswer->bytes.assign(buffer.get(), read->length);
        }

    private:
        std::shared_ptr<ReadAnswer> mAnswer;
    };
};

} // namespace

// Replaces the current level. Only the setup happens here; the entries are filled in by
// _loadLevelPart2 when the world reports back, and mLoaded stays false until then.
void Screen_Editor::loadLevel(const std::string& level, const std::string& levelFile)
{
    // One world per level: a world that loads a second level keeps object
    // lists of the first.
    delete mWorld;
    mWorld = nullptr;
    // Entries and groups hold raw pointers to objects of the former world, so none may be carried
    // over to the new one.
    mObjects.clear();
    _clearSelection();
    mGroups.clear();
    mFirstYSwitch = nullptr;
    mLoaded = false;
    mLoadError.clear();

    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    // The width in cells follows the screen's aspect ratio, rounded to the nearest whole number,
    // with a floor for narrow screens. A 1920 by 1080 screen gives 120 * 1.778 = 213; a 1080 by
    // 1920 one gives about 68 and is raised to 90.
    const int across = static_cast<int>(120.0f * screen.x / screen.y + 0.5f);
    mWorld = new World(kCellSize, across > kMinimumCellsAcross ? across : kMinimumCellsAcross);
    mWorld->mEditorMode = true;
    for (const char* path : {"/Textures/dirt.jpg", "/Textures/rock.jpg", "/Textures/rock_hilight.jpg",
                             "/Textures/rock_shadow.jpg"})
        mWorld->mGroundTextures.push_back(texture(path));
    for (const char* path : {"/Textures/ALGAE_S4_1.png", "/Textures/ALGAE_S4_2.png", "/Textures/ALGAE_S4_3.png"})
        mWorld->mAlgaeTextures.push_back(texture(path));
    mWorld->mBackgroundTexture = texture("/Textures/bg_tile.jpg");
    mWorld->mWaterBackgroundTexture = texture("/Textures/bg_tile_bright.jpg");

    // mWorld is already assigned when this callback is handed over, which matters because
    // _loadLevelPart2 reads it, even if the world answers before loadLevel returns.
    Torvane::SharedPtr<Torvane::Callback> loaded(
        new Torvane::MemberCallback<Screen_Editor>(this, &Screen_Editor::_loadLevelPart2));
    // A levelFile of fewer than two characters counts as not given, and the world is then loaded
    // by the level name alone.
    if (levelFile.size() >= 2)
        mWorld->loadLevel(level, levelFile, loaded);
    else
        mWorld->loadLevel(level, loaded);
}

// Builds one entry for each world object, then decides whether the level may be saved over, and
// last asks for the editor data. The order matters: the checks and the group lookup all work on
// the finished mObjects.
void Screen_Editor::_loadLevelPart2(void*)
{
    // One callback serves all the requests of the loop; the path in the result tells which entries
    // an answer belongs to.
    Torvane::SharedPtr<Torvane::Callback> defaults(
        new Torvane::MemberCallback<Screen_Editor>(this, &Screen_Editor::_gotDefaultProperties));
    for (InteractiveObject* object : mWorld->mObjects) {
        ObjectData entry;
        entry.file = object->mFileName;
        entry.object = object;
        entry.properties = object->mProperties;
        // Editing moves and turns objects freely; the constraint's keys stay.
        object->mConstraintType = InteractiveObject::CT_NONE;

        // Numbered keys are read from 0 up to the first missing number. With ConnectedSpout0,
        // ConnectedSpout1 and ConnectedSpout3 present, two connections are read and the key
        // numbered 3 stays among the properties.
        for (int i = 0; entry.properties.keyExists(indexed("ConnectedSpout", i)); ++i) {
            const std::string spoutKey = indexed("ConnectedSpout", i);
            const std::string probabilityKey = indexed("ConnectedSpoutProbability", i);
            const std::string portKey = indexed("ConnectedYSwitchPort", i);
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "got connection property (%s)\n", spoutKey.c_str());
            // Probability 1 and the top port stand for whatever the file leaves out, so only the
            // spout's name is required.
            World::WorldSpoutConnection connection{entry.properties[spoutKey].asString(), 1.0f, YSP_TOP};
            if (const Torvane::Property* probability = entry.properties.getValueForKey(probabilityKey))
                connection.mProbability = probability->asFloat();
            if (const Torvane::Property* port = entry.properties.getValueForKey(portKey))
                connection.mPort = YSwitch::strToYSwitchPort(port->asString());
            entry.connections.push_back(connection);
            // Once parsed, the three keys leave the entry's properties, so that entry.connections
            // is the one place in the entry that holds the link.
            for (const std::string& key : {spoutKey, probabilityKey, portKey})
                entry.properties.removeValueForKey(key);
        }
        // Same numbering rule as for the spouts, but a link here is just the name of the other
        // object.
        for (int i = 0; entry.properties.keyExists(indexed("ConnectedObject", i)); ++i) {
            const std::string key = indexed("ConnectedObject", i);
            Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "got switch connetion (%s)\n", key.c_str());
            entry.connectedObjects.insert(entry.properties[key].asString());
            entry.properties.removeValueForKey(key);
        }
        // These links live in the objects themselves.
        entry.properties.removeValueForKey("ConnectedSpout");
        entry.properties.removeValueForKey("ConnectedConverter");

        // This has to follow the spout loop, because the bands are clamped against the number of
        // connections just collected. The type check is what makes the static cast valid.
        if (object->mObjectType == InteractiveObject::OT_YSWITCH) {
            auto* ySwitch = static_cast<YSwitch*>(object);
            const EditorLinkRules::Bands bands = EditorLinkRules::clampBands(
                EditorLinkRules::Bands{ySwitch->mFirstLeftSpout, ySwitch->mFirstRightSpout},
                static_cast<int>(entry.connections.size()));
            ySwitch->mFirstLeftSpout = bands.firstLeft;
            ySwitch->mFirstRightSpout = bands.firstRight;
        }

        // The entry goes into the list before its defaults are requested: _gotDefaultProperties
        // searches mObjects, and an answer given at once would otherwise miss it.
        mObjects.push_back(entry);
        InteractiveObject::getDefaultProperties(entry.file, defaults);
        // Done while the entries are built, so that every object listed ends up without a parent
        // and its local and world transforms agree.
        if (object->getParent())
            detachFromParent(object);
    }

    Torvane::SkeletonActor* firstActor = Torvane::CharacterManager::getInstancePtr()->getSkeletonActorWithID(0);
    // Storyline 0 needs a character that is also actor 0. Testing mCharacter first keeps a level
    // without a character on storyline 1 even when there is no actor either, as two null pointers
    // would compare equal.
    GameSettings::currentStoryline = mWorld->mCharacter && mWorld->mCharacter == firstActor ? 0 : 1;
    // Numbering goes on after the loaded objects: with 12 entries the next number is 13.
    mNextObjectNumber = static_cast<int>(mObjects.size()) + 1;
    mLoaded = true;
    mOpenedStamp = _levelFileStamp();
    // An objection to the file itself takes precedence; the losses and the comparison below only
    // fill mLoadError while it is empty.
    mLoadError = _levelFileProblem(mOpenedStamp);
    const std::vector<std::string> losses = _levelLosses();
    // The log gets every loss, while mLoadError names the first and counts the others: three
    // losses end in "(and 2 more)".
    for (const std::string& loss : losses)
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: %s\n", mWorld->mLevelFilePath.c_str(), loss.c_str());
    // A save writes only what loaded: anything the reader left out would go.
    if (mLoadError.empty() && !losses.empty())
        mLoadError = losses.size() == 1 ? losses.front()
                                        : losses.front() + " (and " +
                                              Torvane::StringHelper::uIntToStr(
                                                  static_cast<unsigned int>(losses.size() - 1)) +
                                              " more)";
    // Whatever the reader took, a save must give it back as it was read.
    if (mLoadError.empty() && mOpenedStamp.exists) {
        // An empty answer from _changeASaveWouldMake leaves mLoadError empty, which means there is
        // no objection. The step is skipped for a level file that does not exist, as there is
        // nothing to compare with.
        std::string original;
        mLoadError = _levelFileBytes(original) ? _changeASaveWouldMake(original)
                                               : "the level file could not be read again to check it";
    }
    if (!mLoadError.empty())
        Logger::printf(kChannel, Logger::SEVERITY_WARN, "%s: %s; opened read-only, it will not be saved over\n",
                       mWorld->mLevelFilePath.c_str(), mLoadError.c_str());
    _updateObjectLabel();

    // Requested last because _loadedEditorData resolves the group members by name through
    // mObjects. The name is the level's own with its extension changed.
    Torvane::FileManager::getInstancePtr()->readFile(
        Torvane::StringHelper::changeExtension(mLevel, ".editordata"),
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Editor>(this, &Screen_Editor::_loadedEditorData)),
        Torvane::PropertyList(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

// The file judged is the first the handlers find, the one a save replaces:
// when it cannot be read another may have been served in its place.
Screen_Editor::FileStamp Screen_Editor::_levelFileStamp() const
{
    // Asked as the world read it, so that what it found is what is judged.
    auto answer = std::make_shared<ExistsAnswer>();
    Torvane::FileManager::getInstancePtr()->fileExists(
        mWorld->mLevelFilePath, Torvane::SharedPtr<Torvane::Callback>(new ExistsAnswer::Receiver(answer)),
        Torvane::PropertyList(), Torvane::FileManager::PP_EXACT_NAME);
    FileStamp stamp;
    // A handler that answers later may yet have the file: counted as there.
    stamp.exists = !answer->given || answer->exists;
    // While no answer has come the path is empty, so the block below is skipped and seen stays
    // false, although exists is true.
    stamp.path = answer->path;
    struct stat info;
    if (stamp.exists && !stamp.path.empty() && ::stat(stamp.path.c_str(), &info) == 0) {
        stamp.seen = true;
        stamp.regular = S_ISREG(info.st_mode);
        stamp.size = static_cast<long long>(info.st_size);
        // Seconds and nanoseconds are joined into one number, so two stamps can differ even within
        // the same second: 5 s and 20 ns become 5000000020.
        stamp.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000ll + info.st_mtim.tv_nsec;
    }
    return stamp;
}

// Works only with a handler that answers before readFile returns. If the answer is late, or the
// file is not found, the result is false and bytes is left empty.
bool Screen_Editor::_levelFileBytes(std::string& bytes) const
{
    // Read as the world reads it, so that the same handler serves it.
    auto answer = std::make_shared<ReadAnswer>();
    Torvane::PropertyList limits;
    // The same upper limit that _levelFileProblem applies to the size on disk.
    Torvane::FileManager::setMaxFileSize(limits, World::MAX_LEVEL_FILE_BYTES);
    Torvane::FileManager::getInstancePtr()->readFile(
        mWorld->mLevelFilePath, Torvane::SharedPtr<Torvane::Callback>(new ReadAnswer::Receiver(answer)), limits,
        Torvane::FileManager::PP_EXACT_NAME);
    bytes = answer->bytes;
    return answer->given && answer->found;
}

// Returns the reason against saving, or an empty text. The checks run from the file's mere
// presence to its content, so the bytes are read only once the file is known to be regular, within
// the limit and not empty.
std::string Screen_Editor::_levelFileProblem(const FileStamp& stamp) const
{
    if (!stamp.exists)
        return std::string();
    // Without a file on disk to look at, the world's own verdict is all there is to go by.
    if (!stamp.seen)
        return mWorld->mLoadFailed ? "the level did not load (its terrain image or level file)" : std::string();
    if (!stamp.regular)
        return "the level file is not a regular file";
    // A file of exactly the limit is still accepted. The size is known not to be negative here,
    // since the file is a regular one, so the cast keeps its value.
    if (static_cast<unsigned long long>(stamp.size) > World::MAX_LEVEL_FILE_BYTES)
        return "the level file is larger than " +
               Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(World::MAX_LEVEL_FILE_BYTES)) + " bytes";
    if (stamp.size == 0)
        return "the level file is empty";
    // Judged strictly: a reader that recovers from an error may have
    // dropped part of the level, which a save would then lose.
    std::ifstream in(stamp.path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // XML_PARSE_RECOVER is left out on purpose of strictness: libxml2 then returns null for a
    // document that is not well formed. The flags given forbid network access and silence the
    // parser's own messages.
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), stamp.path.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // The root belongs to doc, so the verdict is taken before the document is freed.
    const bool level = root && Torvane::XML::isElement(const_cast<xmlNode*>(root), "Objects");
    if (doc)
        xmlFreeDoc(doc);
    if (!doc)
        return "the level file is not well-formed XML";
    if (!level)
        return "the level file is not a level document";
    // Without its terrain the world reads no level file at all.
    if (mWorld->mLoadFailed)
        return "the level did not load (its terrain image or level file)";
    return std::string();
}

std::vector<std::string> Screen_Editor::_levelLosses() const
{
    // Starts from what the world itself reported and adds the listed objects whose file could not
    // be read, except those that _madeByTheWorld accounts for.
    std::vector<std::string> losses = mWorld->mLoadLosses;
    for (const ObjectData& entry : mObjects)
        if (entry.object && entry.object->mFileUnreadable && !_madeByTheWorld(entry))
            losses.push_back(std::string("object ") + entry.object->getName() + ": object file " +
                             (entry.file.empty() ? std::string("(none)") : entry.file) + " missing or not readable");
    return losses;
}

// Hands the defaults to every entry that uses the file, since several objects can share one. An
// answer that matches no entry changes nothing.
void Screen_Editor::_gotDefaultProperties(void* parameters)
{
    const auto* result = static_cast<InteractiveObject::DefaultPropertiesParameters*>(parameters);
    if (!result)
        return;
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG, " got default props for %s\n", result->path.c_str());
    for (ObjectData& entry : mObjects) {
        if (entry.file != result->path)
            continue;
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "filename match, setting default properties!\n");
        entry.defaultProperties = result->properties;
    }
}

// Rebuilds mGroups from the editor data. Without a file, or without a Groups element, the level
// simply has no groups.
void Screen_Editor::_loadedEditorData(void* parameters)
{
    const auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(parameters);
    std::unique_ptr<char[]> buffer(read ? read->buffer : nullptr);
    if (!buffer)
        return;
    xmlDoc* doc = nullptr;
    xmlNode* root = Torvane::XML::loadDocMemory(buffer.get(), read->length, "LevelData", doc, read->path);
    buffer.reset();
    xmlNode* groups = root ? findBreadthFirst(root, "Groups") : nullptr;
    // The null checks let a missing root or a missing Groups element run through as an empty loop,
    // so that the release of doc at the end is still reached.
    for (xmlNode* group = groups ? groups->children : nullptr; group != nullptr; group = group->next) {
        if (!Torvane::XML::isElement(group, "Group"))
            continue;
        std::set<InteractiveObject*> members;
        for (xmlNode* member = group->children; member != nullptr; member = member->next) {
            std::string name;
            if (!Torvane::XML::isElement(member, "Object") || !Torvane::XML::readAttribute(member, "name", name))
                continue;
            // Names are resolved to pointers, and a name that no longer belongs to an object is
            // skipped. The group is stored even if no member was found.
            if (InteractiveObject* object = _getObject(name))
                members.insert(object);
        }
        mGroups.push_back(members);
    }
    if (doc)
        xmlFreeDoc(doc);
}

// If several objects bear the name, the first in the list is returned; if none does, null.
InteractiveObject* Screen_Editor::_getObject(const std::string& name) const
{
    for (const ObjectData& entry : mObjects)
        if (entry.object && name == entry.object->getName())
            return entry.object;
    return nullptr;
}

// Gives an empty entry for an object that is not listed. Use _entryOf to change the stored entry,
// as the result here is a separate ObjectData.
Screen_Editor::ObjectData Screen_Editor::_getObjectDataCopy(InteractiveObject* object) const
{
    if (const ObjectData* entry = _entryOf(object))
        return *entry;
    return ObjectData();
}

// The pointer leads into mObjects itself, so don't keep it across a change to that list. Null
// means that the object is not listed.
Screen_Editor::ObjectData* Screen_Editor::_entryOf(InteractiveObject* object)
{
    for (ObjectData& entry : mObjects)
        if (entry.object == object)
            return &entry;
    return nullptr;
}

const Screen_Editor::ObjectData* Screen_Editor::_entryOf(InteractiveObject* object) const
{
    for (const ObjectData& entry : mObjects)
        if (entry.object == object)
            return &entry;
    return nullptr;
}

bool Screen_Editor::_isShown(const ObjectData& entry) const
{
    // The object is tested before its platinum type is read, so an entry without an object counts
    // as not shown.
    return entry.visible && entry.object &&
           EditorDrawRules::passesPlatinumFilter(mPlatinumView, entry.object->mPlatinumType);
}

} // namespace Rururuvo
