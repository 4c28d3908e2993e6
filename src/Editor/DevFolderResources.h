#pragma once

#include "Editor/DropboxFileHandler.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Rururuvo {

// A developer's copy of the content tree in a local folder, in place of a
// synced cloud folder: the file handler reads it in place and gets every
// answer inside the call, since the editors load synchronously. Every path it
// is given must stay inside the folder after links are resolved. The tuning
// file is polled by its modification time.
class DevFolderResources : public DropboxResources {
public:
    static constexpr float PUMP_INTERVAL = 0.1f;
    static constexpr float TWEAKER_POLL_INTERVAL = 5.0f;
    static constexpr const char* TWEAKER_FILE = "Content/Data/tweakables.csv";

    // userStore: the only folder uploads may be taken from.
    DevFolderResources(const std::string& folder, const std::string& userStore, DropboxFileHandler& handler);

    // The folder exists and can be resolved.
    bool isUsable() const { return !mRoot.empty(); }
    const std::string& root() const { return mRoot; }

    void fileManagerQueryExists(const std::string& path) override;
    void fileManagerLoad(const std::string& path) override;

    // Names of the folder's files with that extension (without the dot) and
    // of its sub-folders, sorted without regard to case; false when dir
    // leaves the developer folder or is not there.
    bool getFilesInDirectory(const std::string& dir, const std::string& extension,
                             std::vector<std::string>& names) const;
    // Copies src (a file of the user store) to dest below the folder: written
    // beside the target, then renamed over it.
    bool saveFile(const std::string& src, const std::string& dest);

    // Runs the handler's queue every 0.1 s and polls the tuning file every 5 s.
    void update(float elapsed);
    // Reloads the tuning values when the file changed since the last load;
    // true when it did.
    bool pollTweakerFile();

    // The resolved path of a path below the folder, which need not exist yet
    // when mayBeMissing; false when it would leave the folder.
    bool _resolve(const std::string& path, bool mayBeMissing, std::string& resolved) const;

private:
    std::string mRoot;
    std::string mUserStore;
    DropboxFileHandler& mHandler;
    std::filesystem::file_time_type mTweakerModified;
    bool mTweakerSeen = false;
    float mPumpTime = 0.0f;
    float mPollTime = 0.0f;
};

} // namespace Rururuvo
