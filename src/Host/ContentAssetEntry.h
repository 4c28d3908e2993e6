/*
 * Packs a catalog asset into the user information of a download and unpacks it again when a notice
 * about that download arrives. userInfoFor writes the entry together with a branch mark,
 * observeBranch uses that mark to pass on only the notices of one branch, and a handler can then
 * call of to get the entry back. The ids collected by observeBranch must go through stopObserving
 * to end the observation.
 */
#pragma once

#include "XKVAsset.h"
#include "XKVAssetDownloadItem.h"
#include "XKVAssetDownloader.h"

#include "IO/XML/PropertyListValue.h"
#include "Utilities/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Rururuvo {

// The catalog entry a host download carries in its user information under
// "xkvasset_name", in the shape the main content flow reads too, and the
// branch key ("isDovelAsset", "isRewardAsset") that tells whose it is.
struct ContentAssetEntry {
    static constexpr const char* kKey = "xkvasset_name";

    std::string assetName;
    std::string fileName;
    uint64_t compressed = 0;
    // Tells a download that carried an entry, even one with blank fields, from one that carried
    // none.
    bool known = false;

    static Torvane::PropertyListValue userInfoFor(const XKVAsset& asset, const char* branchKey)
    {
        Torvane::PropertyListValue entry = Torvane::PropertyListValue::makeDictionary();
        entry.set("assetName", asset.assetName);
        entry.set("assetFileName", asset.assetFileName);
        entry.set("fileSizeCompressed", static_cast<int64_t>(asset.fileSizeCompressed));
        entry.set("fileSizeUncompressed", static_cast<int64_t>(asset.fileSizeUncompressed));
        Torvane::PropertyListValue info = Torvane::PropertyListValue::makeDictionary();
        info.set(kKey, entry);
        // Stored as the text "YES", not as a boolean, because isBranch accepts only a string with
        // exactly that text.
        info.set(branchKey, std::string("YES"));
        return info;
    }

    static bool isBranch(const XKVAssetDownloadNotification& notification, const char* branchKey)
    {
        if (!notification.item)
            return false;
        const Torvane::PropertyListValue* value = notification.item->userInfo().find(branchKey);
        return value && value->isString() && value->text() == "YES";
    }

    // Fields are read one by one: a name that is missing or not a string becomes empty, and a size
    // that is not a positive integer becomes 0, so -5 gives 0. `known` is still true then.
    static ContentAssetEntry of(const XKVAssetDownloadNotification& notification)
    {
        ContentAssetEntry entry;
        if (!notification.item)
            return entry;
        const Torvane::PropertyListValue* value = notification.item->userInfo().find(kKey);
        if (!value || !value->isDictionary())
            return entry;
        const Torvane::PropertyListValue* name = value->find("assetName");
        const Torvane::PropertyListValue* file = value->find("assetFileName");
        const Torvane::PropertyListValue* size = value->find("fileSizeCompressed");
        entry.assetName = name && name->isString() ? name->text() : std::string();
        entry.fileName = file && file->isString() ? file->text() : std::string();
        entry.compressed = size && size->type() == Torvane::PropertyListValue::Type::Integer && size->integer() > 0
                               ? static_cast<uint64_t>(size->integer())
                               : 0;
        entry.known = true;
        return entry;
    }

    // Hears the download notice `name` for the downloads of one branch only,
    // while the manager `alive` points at lives; the observer's id goes into
    // `observers` for stopObserving.
    template <class Manager>
    static void observeBranch(std::vector<int>& observers, std::weak_ptr<Manager*> alive, const char* branchKey,
                              const char* name, void (Manager::*handler)(const XKVAssetDownloadNotification&))
    {
        // The lambda keeps the `branchKey` pointer and not its text, so the text must live as long
        // as the observer; a string literal does.
        observers.push_back(Torvane::NotificationCenter::addObserver(
            name, [alive, branchKey, handler](const std::string&, const void* object) {
                // The lock keeps only the cell that holds the manager's address, so a manager that
                // goes away must clear or release that cell.
                auto manager = alive.lock();
                if (!manager || !*manager || !object)
                    return;
                // The cast is unchecked: `name` must be a notice that is posted with an
                // XKVAssetDownloadNotification.
                const auto& notification = *static_cast<const XKVAssetDownloadNotification*>(object);
                if (isBranch(notification, branchKey))
                    ((*manager)->*handler)(notification);
            }));
    }

    static void stopObserving(std::vector<int>& observers)
    {
        for (int id : observers)
            Torvane::NotificationCenter::removeObserver(id);
        // Emptied so that a second call does not remove the same ids again.
        observers.clear();
    }
};

} // namespace Rururuvo
