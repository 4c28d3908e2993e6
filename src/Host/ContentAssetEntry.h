#pragma once

#include "XKVAsset.h"
#include "XKVAssetDownloadItem.h"
#include "XKVAssetDownloader.h"

#include "IO/XML/PropertyListValue.h"

#include <cstdint>
#include <string>

namespace Rururuvo {

// The catalog entry a host download carries in its user information under
// "xkvasset_name", in the shape the main content flow reads too, and the
// branch key ("isDovelAsset", "isRewardAsset") that tells whose it is.
struct ContentAssetEntry {
    static constexpr const char* kKey = "xkvasset_name";

    std::string assetName;
    std::string fileName;
    uint64_t compressed = 0;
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
};

} // namespace Rururuvo
