/*
 * Turns levels and object groups into XML and writes the result inside a given folder.
 * objectProperties decides which keys an object needs, and levelDocument and editorDataDocument
 * build trees that belong to the caller. Passing a tree to saveDocument or documentText ends that
 * ownership, as both free it. saveDocument checks the name, makes the sub-folders and replaces the
 * file through replaceReadable. contentName and uploadDestination build names under the same
 * isContainedName rule.
 */
#include "Editor/EditorFileWriter.h"

#include "Editor/LevelFileComparison.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/YSwitch.h"
#include "IO/FileHelper.h"
#include "IO/XML/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/NumberText.h"
#include "Utilities/StringHelper.h"

#include <libxml/xmlsave.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

namespace Rururuvo {

namespace EditorFileWriter {

namespace {

using Torvane::Logger;

const char* const kChannel = "Editor";

const xmlChar* x(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

std::string indexed(const char* key, size_t index)
{
    // Gives numbered keys counted from 0, such as "ConnectedSpout0".
    return key + Torvane::StringHelper::uIntToStr(static_cast<unsigned int>(index));
}

bool copiedWhatever(const std::string& key)
{
    // These keys are written even when they equal the default; "FluidType" may stand anywhere in
    // the key.
    return key == "Type" || key == "StarType" || key.find("FluidType") != std::string::npos;
}

xmlNode* child(xmlNode* parent, const char* name) { return xmlNewChild(parent, nullptr, x(name), nullptr); }

void appendLocation(xmlNode* parent, const Torvane::Vector2& position)
{
    // libxml2 copies the value, so the temporary string may go when the statement ends.
    xmlNewProp(child(parent, "AbsoluteLocation"), x("value"), x(locationText(position).c_str()));
}

// Splits at "/"; false when a component is empty, "." or "..".
bool plainComponents(const std::string& path, std::vector<std::string>& components)
{
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // "a/b" gives a and b, while "a//b" and "a/" fail on an empty part. On failure, components
        // keeps the parts found before it.
        if (part.empty() || part == "." || part == "..")
            return false;
        components.push_back(part);
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool hasForbiddenCharacters(const std::string& text)
{
    // A NUL would cut the path short at c_str(), so the name opened would differ from the name
    // checked.
    return text.find('\\') != std::string::npos || text.find('\0') != std::string::npos;
}

// Makes the sub-folders of relative one at a time, each checked to lie in
// folder before anything is made inside it, so a linked sub-folder cannot
// lead the writer out.
bool makeFoldersInside(const std::string& folder, const std::string& relative)
{
    std::string resolvedFolder;
    // The folder itself is not made here and must already resolve.
    if (!Torvane::FileHelper::realPath(folder, resolvedFolder))
        return false;
    std::string current = folder;
    size_t start = 0;
    // Only parts followed by a slash become folders: "a/b/level.xml" makes a and then a/b, and the
    // file name is left to the writer. A name without a slash makes nothing.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', start)) {
        current += "/" + relative.substr(start, slash - start);
        start = slash + 1;
        std::error_code error;
        // A folder that is already there is no error, so saving again into the same place works.
        std::filesystem::create_directory(current, error);
        std::string resolved;
        if (error || !Torvane::FileHelper::realPath(current, resolved) ||
            !Torvane::FileHelper::isInsideFolder(resolved, resolvedFolder) || !std::filesystem::is_directory(resolved))
            return false;
    }
    return true;
}

} // namespace

Torvane::PropertyList objectProperties(const Torvane::PropertyList& own, const Torvane::PropertyList& defaults,
                                       const std::vector<World::WorldSpoutConnection>& connections,
                                       const std::set<std::string>& connectedObjects, const ObjectLinks& links)
{
    Torvane::PropertyList out;
    for (const auto& entry : own) {
        const std::string& key = entry.first;
        const Torvane::Property* fallback = defaults.getValueForKey(key);
        // A key is normally left out when the default has the same text, since the reader gets
        // that value anyway. An Angle of 90 that matches a default of 90 is still written by the
        // next test, or it would load as 0.
        bool written = copiedWhatever(key) || !fallback || fallback->asString() != entry.second.asString();
        // The level reader takes a missing angle as 0, whatever the object
        // file's default says.
        if (key == "Angle" && !LevelFileComparison::sameValue(entry.second.asString(), "0"))
            written = true;
        // Both modes is what an object without the key plays in.
        if (!fallback && key == "PlatinumType" &&
            InteractiveObject::strToPlatinumType(entry.second.asString()) == InteractiveObject::PT_BOTH)
            written = false;
        if (written)
            out.setValueForKey(key, entry.second);
    }
    // The index ties a connection's keys together: the third one gives ConnectedSpout2 and
    // ConnectedSpoutProbability2.
    for (size_t i = 0; i < connections.size(); ++i) {
        const World::WorldSpoutConnection& connection = connections[i];
        out.setValueForKey(indexed("ConnectedSpout", i), Torvane::Property(connection.mSpoutName));
        out.setValueForKey(indexed("ConnectedSpoutProbability", i), Torvane::Property(connection.mProbability));
        // A port key appears only for left and right; for other ports it is left out.
        if (connection.mPort == YSP_LEFT || connection.mPort == YSP_RIGHT)
            out.setValueForKey(indexed("ConnectedYSwitchPort", i),
                               Torvane::Property(YSwitch::ySwitchPortToStr(static_cast<YSwitchPort>(connection.mPort))));
    }
    size_t index = 0;
    // The set is walked in sorted order, so the numbering does not depend on the order in which
    // the links were made.
    for (const std::string& name : connectedObjects)
        out.setValueForKey(indexed("ConnectedObject", index++), Torvane::Property(name));
    if (!links.converter.empty())
        out.setValueForKey("ConnectedConverter", Torvane::Property(links.converter));
    // Both indices are written for a Y-switch whatever their values, zero included.
    if (links.ySwitch) {
        out.setValueForKey("FirstRightSpout", Torvane::Property(links.firstRightSpout));
        out.setValueForKey("FirstLeftSpout", Torvane::Property(links.firstLeftSpout));
    }
    // This key has no number and is distinct from the numbered ConnectedSpout0 and onwards.
    if (!links.connectedSpout.empty())
        out.setValueForKey("ConnectedSpout", Torvane::Property(links.connectedSpout));
    return out;
}

std::string locationText(const Torvane::Vector2& position)
{
    // Each coordinate gets six decimals: (1.5, -2) becomes "1.500000 -2.000000".
    return Torvane::NumberText::format("%f %f", static_cast<double>(position.x), static_cast<double>(position.y));
}

xmlDoc* levelDocument(const std::vector<LevelObject>& objects, const Torvane::Vector2& room,
                      const Torvane::PropertyList& levelProperties, const std::vector<World::RegionInfo>& regions)
{
    xmlDoc* doc = xmlNewDoc(x("1.0"));
    xmlNode* root = xmlNewNode(nullptr, x("Objects"));
    xmlDocSetRootElement(doc, root);
    // Objects keep the order of the list. Room is always written, but the level's own Properties
    // element only when it has entries.
    for (const LevelObject& object : objects) {
        xmlNode* element = child(root, "Object");
        xmlNewProp(element, x("name"), x(object.name.c_str()));
        appendLocation(element, object.position);
        Torvane::XML::newPropertyList(element, object.properties, "Properties");
    }
    appendLocation(child(root, "Room"), room);
    if (!levelProperties.empty())
        Torvane::XML::newPropertyList(root, levelProperties, "Properties");
    for (const World::RegionInfo& region : regions) {
        xmlNode* element = child(root, "Region");
        const std::string topLeft = Torvane::NumberText::format("%d,%d", region.mTopLeft.x, region.mTopLeft.y);
        const std::string bottomRight =
            Torvane::NumberText::format("%d,%d", region.mBottomRight.x, region.mBottomRight.y);
        xmlNewProp(element, x("tlCell"), x(topLeft.c_str()));
        xmlNewProp(element, x("brCell"), x(bottomRight.c_str()));
        Torvane::XML::newPropertyList(element, region.mProperties, "Properties");
    }
    return doc;
}

xmlDoc* editorDataDocument(const std::vector<std::vector<std::string>>& groups)
{
    xmlDoc* doc = xmlNewDoc(x("1.0"));
    xmlNode* root = xmlNewNode(nullptr, x("LevelData"));
    xmlDocSetRootElement(doc, root);
    xmlNode* list = child(root, "Groups");
    // A group without names still gets its element, which keeps the groups after it at their
    // positions.
    for (const std::vector<std::string>& group : groups) {
        xmlNode* element = child(list, "Group");
        for (const std::string& name : group)
            xmlNewProp(child(element, "Object"), x("name"), x(name.c_str()));
    }
    return doc;
}

bool isContainedName(const std::string& relative)
{
    std::vector<std::string> components;
    // Looks at the text only: "Levels/a.xml" passes, "../a.xml" and "/a.xml" do not. Links on disk
    // are caught later by makeFoldersInside. The empty test must come first, as relative[0] is
    // read next.
    return !relative.empty() && relative[0] != '/' && !hasForbiddenCharacters(relative) &&
           plainComponents(relative, components);
}

std::string documentText(xmlDoc* doc)
{
    xmlChar* bytes = nullptr;
    int size = 0;
    // The library allocates bytes, which stays null on failure and then yields an empty string;
    // saveDocument takes that as an error.
    xmlDocDumpFormatMemoryEnc(doc, &bytes, &size, "UTF-8", 1);
    const std::string text = bytes && size > 0 ? std::string(reinterpret_cast<const char*>(bytes),
                                                             static_cast<size_t>(size))
                                               : std::string();
    // The text is a copy by now, so both the buffer and the document can be freed; doc must not be
    // used after this call.
    xmlFree(bytes);
    xmlFreeDoc(doc);
    return text;
}

bool saveDocument(xmlDoc* doc, const std::string& folder, const std::string& relative)
{
    // Serialising comes before the checks so that the document is freed on every way out, refusals
    // included.
    const std::string text = documentText(doc);
    const std::string path = folder + "/" + relative;
    if (folder.empty() || !isContainedName(relative)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: refused, not a name inside the folder \"%s\"\n",
                       path.c_str(), folder.c_str());
        return false;
    }
    if (text.empty()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: the document could not be serialised\n", path.c_str());
        return false;
    }
    if (!makeFoldersInside(folder, relative)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: not written, its folder is not usable inside %s\n",
                       path.c_str(), folder.c_str());
        return false;
    }
    std::string reason;
    if (!replaceReadable(path, text, reason)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "%s: not written: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

bool replaceReadable(const std::string& path, const std::string& bytes, std::string& reason)
{
    if (!Torvane::FileHelper::replaceFileContents(path, bytes, reason))
        return false;
    // The temporary file was made private; a level or object file is not.
    if (::chmod(path.c_str(), 0644) != 0) {
        reason = std::string("written, but its permissions not set: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool contentName(const std::string& level, const std::vector<std::string>& baseFolders, std::string& name)
{
    name = level;
    for (const std::string& base : baseFolders) {
        // The slash test stops base "/store" from matching "/store2/a.xml". A base must come
        // without a trailing slash to match, and the first match wins.
        if (!base.empty() && level.size() > base.size() && level.compare(0, base.size(), base) == 0 &&
            level[base.size()] == '/') {
            // Level "/store/Levels/a.xml" with base "/store" gives "/Levels/a.xml"; the leading
            // slash stays.
            name = level.substr(base.size());
            break;
        }
    }
    // A level under none of the bases is kept whole and must pass the same test. name is
    // meaningful only when true is returned.
    if (name.size() < 2 || name[0] != '/' || !isContainedName(name.substr(1))) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "level %s: not a name inside the content tree\n",
                       level.c_str());
        return false;
    }
    return true;
}

bool uploadDestination(const std::vector<std::string>& folders, const std::string& fileName, std::string& dest)
{
    // Folders {"World"} and file "a.xml" give "Content/Levels/World/a.xml", a relative path of the
    // kind DevFolderResources::saveFile takes as dest. After a false return dest is only partly
    // built.
    dest = "Content/Levels/";
    for (const std::string& folder : folders) {
        // The slash is tested separately because isContainedName accepts "a/b", while each entry
        // here must be a single folder.
        if (folder.find('/') != std::string::npos || !isContainedName(folder)) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "level folder \"%s\": not a plain folder name\n",
                           folder.c_str());
            return false;
        }
        dest += folder + "/";
    }
    if (!isContainedName(fileName) || fileName.find('/') != std::string::npos) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "level file \"%s\": not a plain file name\n",
                       fileName.c_str());
        return false;
    }
    dest += fileName;
    return true;
}

} // namespace EditorFileWriter

} // namespace Rururuvo
