#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

namespace Rururuvo {

// The cloud key-value store of the desktop: one file per key in a shared
// folder. Writes stay local until synchronize; synchronize writes them (each
// file replaced by rename, so a reader never sees half a value) and reads
// every other key, and a value another store changed is announced on the next
// frame, as a platform store announces changes made elsewhere. Two stores on
// one folder see each other's values.
class CloudStore {
public:
    // Values above this size are refused: the folder is shared and may hold
    // anything.
    static constexpr size_t MAX_VALUE_BYTES = 1 << 20;

    explicit CloudStore(const std::string& folder);

    const std::string& getFolder() const { return mFolder; }
    // The folder exists (it is created on demand) and can be written.
    bool isAvailable() const;

    // False when the key was never seen here; keys are letters, digits and "_".
    bool stringForKey(const std::string& key, std::string& value) const;
    void setString(const std::string& value, const std::string& key);
    // False when a pending value could not be written (it stays pending).
    bool synchronize();

    // Called with no argument when a synchronize found another store's change.
    void setExternalChangeObserver(std::function<void()> observer);
    // Once per frame: delivers a change found since the last frame.
    void update();

    // Its folder inside the player folder, when no other is given.
    static constexpr const char* kDefaultFolderName = "cloud";

    static bool isValidKey(const std::string& key);
    // A name the store gives a key's file ("<key>.value").
    static bool isValueFileName(const std::string& name);

private:
    std::string _pathForKey(const std::string& key) const;
    bool _writeValue(const std::string& key, const std::string& value) const;
    bool _readValue(const std::string& path, std::string& value) const;
    // Every key file of the folder except those pending; true when any differs.
    bool _readOthers(bool report);

    std::string mFolder;
    std::map<std::string, std::string> mValues;
    std::set<std::string> mPending;
    std::function<void()> mObserver;
    bool mChangeFound = false;
};

} // namespace Rururuvo
