/*
 * Loads a widget layout together with the base layouts it builds on, and answers everyone who
 * asked for it. A load starts with the requested file; each answer that names a base layout
 * triggers the next read, until a file has no usable base, and then the whole chain is checked and
 * parsed. The state between reads lives in mCallbackMap under the requested path, and that path
 * travels along as user data of each read. Requests for a path already in progress join the
 * pending entry instead of reading again.
 */
#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/WidgetLayoutLoader.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <memory>

namespace Torvane {

namespace {

const char* const kChannel = "Torvane";
// User data of every read of a chain: the pending load it belongs to.
const char* const kLoadKey = "widgetLayout";

} // namespace

std::map<std::string, WidgetHelper::PendingLoad> WidgetHelper::mCallbackMap;

void WidgetHelper::loadWidgetsXML(const std::string& path, WidgetManager* manager, SharedPtr<Callback> callback)
{
    // Joining works at any time before the entry is erased, because managers and callbacks are
    // gathered from the requesters only when the chain is complete.
    auto pending = mCallbackMap.find(path);
    if (pending != mCallbackMap.end()) {
        Logger::printf(kChannel, Logger::SEVERITY_DEBUG, "Already trying to load widget file: %s\n", path.c_str());
        pending->second.requesters.push_back(LoadPassThroughParams{manager, callback});
        return;
    }
    // The entry has to be filled before the read is issued, since the read callback drops an
    // answer whose key it cannot find in the map.
    PendingLoad& load = mCallbackMap[path];
    load.requesters.push_back(LoadPassThroughParams{manager, callback});
    load.requested.push_back(path);
    _readChainFile(path, path, FileManager::PP_PLATFORM_TAGS_FIRST);
}

void WidgetHelper::reset()
{
    // Requesters of the dropped loads get no callback. A read still under way finds no entry when
    // it answers, frees its buffer and stops there.
    mCallbackMap.clear();
}

void WidgetHelper::_readChainFile(const std::string& key, const std::string& name, int policy)
{
    // The key stays the requested path for the whole chain, while name changes from file to file.
    // That is how the answer for a base layout finds the load it belongs to.
    PropertyList userData;
    userData.setValueForKey(kLoadKey, Property(key));
    FileManager::setMaxFileSize(userData, MAX_LAYOUT_BYTES);
    FileManager::getInstancePtr()->readFile(name, SharedPtr<Callback>(new Callback(&_recurseFileReadCallback)),
                                            userData, static_cast<FileManager::PlatformPolicy>(policy));
}

void WidgetHelper::_recurseFileReadCallback(void* data)
{
    auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    // Takes ownership of the bytes at once, so that the early returns below free them too.
    std::unique_ptr<char[]> buffer(result->buffer);
    const Property* keyProperty = result->userData ? result->userData->getValueForKey(kLoadKey) : nullptr;
    if (!keyProperty)
        return;
    const std::string key = keyProperty->asString();
    auto pending = mCallbackMap.find(key);
    if (pending == mCallbackMap.end())
        return;
    PendingLoad& load = pending->second;

    // A null buffer means the file was not found. It is still recorded, so that the first entry of
    // files stands for the requested layout even when that one is missing.
    LayoutFile file{result->path, buffer != nullptr, std::string(), result->fullPath, result->handlerName};
    if (buffer)
        file.text.assign(buffer.get(), result->length);
    load.files.push_back(file);

    std::string base;
    if (file.found)
        base = WidgetLayoutLoader::baseLayoutOf(file.text);
    else if (load.files.size() > 1)
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "WidgetHelper: base layout %s of %s not found, skipped\n",
                       result->path.c_str(), key.c_str());
    else
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "WidgetHelper: layout %s not found\n", key.c_str());

    if (!base.empty()) {
        const auto isInChain = [&base](const std::string& name) { return name == base; };
        const bool requested = std::any_of(load.requested.begin(), load.requested.end(), isInChain);
        // Both lists are needed: requested holds the names asked for, files the paths the reads
        // reported, and these can differ for a read that tries platform names first. If a.xml
        // names b.xml as its base and b.xml names a.xml, the second a.xml is refused and the chain
        // ends with two files.
        const bool read = std::any_of(load.files.begin(), load.files.end(),
                                      [&base](const LayoutFile& chained) { return chained.path == base; });
        if (requested || read) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                           "WidgetHelper: base layout %s of %s is already in the chain of %s; cycle refused\n",
                           base.c_str(), result->path.c_str(), key.c_str());
        } else {
            // Only the first file is looked up with platform tags; a base is read under exactly
            // the name given. Nothing may touch load after the call, as the answer can lead to
            // _finishLoad, which erases the entry.
            load.requested.push_back(base);
            _readChainFile(key, base, FileManager::PP_EXACT_NAME);
            return;
        }
    }
    _finishLoad(key);
}

void WidgetHelper::_finishLoad(const std::string& key)
{
    auto pending = mCallbackMap.find(key);
    PendingLoad& load = pending->second;

    // Checked before any widget is made, so that a chain read again has
    // built nothing twice. Each file that is no layout is reported once; a
    // downloaded one is set aside, and then the whole chain is read again at
    // once and this run gets the shipped files.
    bool setAside = false;
    for (LayoutFile& file : load.files) {
        std::string failure;
        if (!file.found || WidgetLayoutLoader::isLayout(file.path, file.text, failure))
            continue;
        // Matters when no file gets set aside: the rest of the chain is then still parsed, without
        // this file.
        file.usable = false;
        const FileManager::ReadFileCallbackParameters read{file.path, nullptr, 0, file.fullPath, file.handlerName,
                                                           nullptr};
        if (FileManager::getInstancePtr()->setAsideUnreadable(read, "not a widget layout: " + failure))
            setAside = true;
    }
    if (setAside) {
        // The chain starts from scratch. Names left in requested would make the same base layouts
        // look like a cycle on the second pass.
        load.files.clear();
        load.requested.assign(1, key);
        _readChainFile(key, key, FileManager::PP_PLATFORM_TAGS_FIRST);
        return;
    }

    std::vector<WidgetManager*> managers;
    for (const LoadPassThroughParams& requester : load.requesters) {
        // Two requests for the same manager must not build the widgets twice, so each manager is
        // listed once. Every request still gets its own callback further down.
        if (requester.manager && std::find(managers.begin(), managers.end(), requester.manager) == managers.end())
            managers.push_back(requester.manager);
    }

    // Stays false if the requested layout itself is missing or unusable. A missing base layout
    // does not make the load fail.
    bool ok = false;
    {
        WidgetLayoutLoader loader(managers);
        const std::vector<LayoutFile>& files = load.files;
        // Files were collected from the requested layout down to its deepest base, so they are
        // parsed backwards: for a.xml based on b.xml based on c.xml the order is c, b, a. The last
        // step of the loop is the requested file, and its result alone becomes ok.
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            if (!file->found || !file->usable)
                continue;
            const bool parsed = loader.parseFile(file->path, file->text);
            if (file + 1 == files.rend())
                ok = parsed;
        }
    }

    // Gone before anyone is answered, so that a callback may load the same
    // path again.
    const std::vector<LoadPassThroughParams> requesters = pending->second.requesters;
    // This ends the life of load and files, which refer into the entry; the requesters were copied
    // out first for that reason.
    mCallbackMap.erase(pending);
    for (const LoadPassThroughParams& requester : requesters) {
        if (requester.callback) {
            // The result sits on the stack, so a callback may use the pointer only during the
            // call.
            WidgetLoadResult result{ok};
            requester.callback->invoke(&result);
        }
    }
}

} // namespace Torvane
