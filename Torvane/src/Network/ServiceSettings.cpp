/*
 * Keeps string settings in static storage, filled from two property-list files and by set().
 * load() empties the store and merges the content folder's file before the user's, so that user
 * values win key by key. Values of address keys must pass ServiceAddress on both routes. A file
 * that cannot be used leaves the values merged so far untouched.
 */
#include "Network/ServiceSettings.h"

#include "IO/FileHelper.h"
#include "IO/XML/PropertyListReader.h"
#include "Network/ServiceAddress.h"
#include "Utilities/Logger.h"

#include <memory>

namespace Torvane {

std::map<std::string, std::string> ServiceSettings::sValues;
std::string ServiceSettings::sUserFolder;

namespace {

const char kChannel[] = "ServiceSettings";
// Small by nature; a cap keeps a hostile file from costing memory.
constexpr size_t kMaxFileBytes = 256 * 1024;

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Keys whose values are service addresses.
bool isAddressKey(const std::string& key)
{
    return endsWith(key, "_url") || key == "iap_ad_server";
}

} // namespace

void ServiceSettings::load(const std::string& userFolder, const std::string& contentFolder)
{
    sValues.clear();
    sUserFolder = userFolder;
    if (!contentFolder.empty())
        _merge(contentFolder + "/Data/" + kFileName);
    if (!userFolder.empty())
        _merge(userFolder + "/" + kFileName);
}

void ServiceSettings::_merge(const std::string& path)
{
    // Read only as a plain file within the cap: a FIFO or a device would
    // hang or flood the start.
    char* bytes = nullptr;
    unsigned long length = 0;
    const FileHelper::ReadResult read = FileHelper::readRegularFile(path, kMaxFileBytes, bytes, length);
    // Takes ownership before the result is looked at, so each early return frees the buffer.
    std::unique_ptr<char[]> owned(bytes);
    // Either file may be absent, so this is not logged.
    if (read == FileHelper::RR_MISSING)
        return;
    if (read != FileHelper::RR_OK) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! %s cannot be read (%s); ignored\n", path.c_str(),
                       FileHelper::describe(read));
        return;
    }
    const auto list = PropertyListReader::parse(owned.get(), length, path, kMaxFileBytes);
    if (!list || !list->isDictionary()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! %s is not a dictionary of strings; ignored\n",
                       path.c_str());
        return;
    }
    // All or nothing: half a file could pair a new address with an old secret.
    std::map<std::string, std::string> accepted;
    for (const auto& entry : list->dictionary()) {
        if (!entry.second.isString()) {
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "ERROR! %s: key %s is not a string; file ignored\n",
                           path.c_str(), entry.first.c_str());
            return;
        }
        if (!_acceptable(entry.first, entry.second.text(), path))
            return;
        accepted[entry.first] = entry.second.text();
    }
    // Reached only when every entry has passed. Keys the file does not name keep their value: a=1,
    // b=2 followed by a file with b=3 gives a=1, b=3.
    for (auto& entry : accepted)
        sValues[entry.first] = std::move(entry.second);
}

bool ServiceSettings::_acceptable(const std::string& key, const std::string& value, const std::string& path)
{
    // An empty address is accepted, so a user file can blank one that the content folder supplies.
    if (!isAddressKey(key) || value.empty() || ServiceAddress::isAllowed(value))
        return true;
    Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                   "ERROR! %s: the address of key %s is neither https nor http to 127.0.0.1; file ignored\n",
                   path.c_str(), key.c_str());
    return false;
}

std::string ServiceSettings::get(const std::string& key)
{
    const auto it = sValues.find(key);
    // An unknown key and an empty value look the same here; has() tells them apart.
    return it == sValues.end() ? std::string() : it->second;
}

bool ServiceSettings::has(const std::string& key)
{
    return sValues.count(key) != 0;
}

const std::string& ServiceSettings::userFolder()
{
    return sUserFolder;
}

void ServiceSettings::set(const std::string& key, const std::string& value)
{
    // A refused address is logged and the previous value stays; the caller gets no other sign.
    if (_acceptable(key, value, "(set)"))
        sValues[key] = value;
}

void ServiceSettings::reset()
{
    sValues.clear();
    sUserFolder.clear();
}

} // namespace Torvane
