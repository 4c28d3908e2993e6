/*
 * Keeps string values in memory and mirrors each to a file of its own in a shared folder.
 * setString changes only the memory copy and marks the key pending; synchronize then writes the
 * pending keys and afterwards reads the files of the other keys. A difference found there sets one
 * flag, which update turns into one observer call. Keys double as file names, so the key rule is
 * applied both to what callers pass and to what the folder holds.
 */
#include "Host/CloudStore.h"

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

using Torvane::Logger;

namespace Rururuvo {

namespace {

const char* const VALUE_SUFFIX = ".value";

} // namespace

CloudStore::CloudStore(const std::string& folder) : mFolder(folder)
{
    // What the folder already holds is this store's starting view, not news.
    std::error_code error;
    // The folder is only tested here, not created; isAvailable creates it when synchronize first
    // needs it.
    if (std::filesystem::is_directory(mFolder, error))
        _readOthers(false);
}

// Although const, this creates the folder when it is missing. The result of the creation is not
// looked at, because the directory and access tests that follow decide.
bool CloudStore::isAvailable() const
{
    if (mFolder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(mFolder, error);
    return std::filesystem::is_directory(mFolder, error) && access(mFolder.c_str(), W_OK | X_OK) == 0;
}

bool CloudStore::isValueFileName(const std::string& name)
{
    // The suffix has 6 characters, so "a.value" gives the key "a", while ".value" alone is refused
    // by the size test and "a.b.value" by the key rule, which allows no dot.
    const size_t suffix = std::strlen(VALUE_SUFFIX);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, VALUE_SUFFIX) == 0 &&
           isValidKey(name.substr(0, name.size() - suffix));
}

bool CloudStore::isValidKey(const std::string& key)
{
    if (key.empty() || key.size() > 64)
        return false;
    for (char c : key) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '_')
            return false;
    }
    return true;
}

// Sees values set but not yet synchronized. When it returns false, `value` is left as it was.
bool CloudStore::stringForKey(const std::string& key, std::string& value) const
{
    auto found = mValues.find(key);
    if (found == mValues.end())
        return false;
    value = found->second;
    return true;
}

void CloudStore::setString(const std::string& value, const std::string& key)
{
    if (!isValidKey(key)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Cloud store: key '%s' refused\n", key.c_str());
        return;
    }
    // A value of exactly 1048576 bytes is still taken; one byte more is refused and the earlier
    // value stays.
    if (value.size() > MAX_VALUE_BYTES) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Cloud store: value of %s refused, %zu bytes\n", key.c_str(),
                       value.size());
        return;
    }
    mValues[key] = value;
    mPending.insert(key);
}

bool CloudStore::synchronize()
{
    if (!isAvailable()) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Cloud store: folder %s is not usable\n", mFolder.c_str());
        return false;
    }
    // Writing comes before reading: a key written here leaves the pending set, so its file is then
    // compared like the others. A key that failed stays pending, and _readOthers passes over it,
    // so an older file cannot replace the newer local value.
    bool written = true;
    for (auto key = mPending.begin(); key != mPending.end();) {
        if (_writeValue(*key, mValues[*key])) {
            key = mPending.erase(key);
        } else {
            written = false;
            ++key;
        }
    }
    if (_readOthers(true))
        mChangeFound = true;
    return written;
}

void CloudStore::setExternalChangeObserver(std::function<void()> observer)
{
    mObserver = std::move(observer);
}

void CloudStore::update()
{
    if (!mChangeFound)
        return;
    // Cleared before the call, so a change that the observer's own synchronize finds is kept for
    // the next update. Several finds between two updates give one call, and a find with no
    // observer set is dropped.
    mChangeFound = false;
    // A copy: the observer may replace itself.
    std::function<void()> observer = mObserver;
    if (observer)
        observer();
}

std::string CloudStore::_pathForKey(const std::string& key) const
{
    return mFolder + "/" + key + VALUE_SUFFIX;
}

bool CloudStore::_writeValue(const std::string& key, const std::string& value) const
{
    std::string reason;
    if (!Torvane::FileHelper::replaceFileContents(_pathForKey(key), value, reason)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Cloud store: %s not written: %s\n", key.c_str(),
                       reason.c_str());
        return false;
    }
    return true;
}

bool CloudStore::_readValue(const std::string& path, std::string& value) const
{
    // The folder is shared: a value file may be a link to anything, or a FIFO.
    if (Torvane::FileHelper::isLinkLeavingItsFolder(path)) {
        Logger::printf("QLH", Logger::SEVERITY_ERROR, "Cloud store: %s refused, a link that leaves its folder\n",
                       path.c_str());
        return false;
    }
    char* bytes = nullptr;
    unsigned long length = 0;
    const Torvane::FileHelper::ReadResult read =
        Torvane::FileHelper::readRegularFile(path, MAX_VALUE_BYTES, bytes, length);
    if (read != Torvane::FileHelper::RR_OK) {
        // A missing file is not logged, since it can vanish between the folder listing and the
        // read.
        if (read != Torvane::FileHelper::RR_MISSING)
            Logger::printf("QLH", Logger::SEVERITY_ERROR, "Cloud store: %s refused, %s\n", path.c_str(),
                           Torvane::FileHelper::describe(read));
        return false;
    }
    value.assign(bytes, length);
    // The buffer filled by readRegularFile belongs to the caller.
    delete[] bytes;
    return true;
}

// Merges the folder into mValues. A file that is gone or refused leaves the known value in place,
// so nothing is removed here.
bool CloudStore::_readOthers(bool report)
{
    bool changed = false;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(mFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const size_t suffixLength = std::strlen(VALUE_SUFFIX);
        if (name.size() <= suffixLength || name.compare(name.size() - suffixLength, suffixLength, VALUE_SUFFIX) != 0)
            continue;
        const std::string key = name.substr(0, name.size() - suffixLength);
        if (!isValidKey(key) || mPending.count(key) != 0)
            continue;
        std::string value;
        if (!_readValue(entry->path().string(), value))
            continue;
        auto known = mValues.find(key);
        if (known == mValues.end() || known->second != value) {
            mValues[key] = value;
            changed = true;
        }
    }
    return changed && report;
}

} // namespace Rururuvo
