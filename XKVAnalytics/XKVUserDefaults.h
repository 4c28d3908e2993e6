#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The analytics client's small persistent state: a JSON object kept in
// "analytics/defaults.json" under the user folder. Values change in memory;
// synchronize writes the whole object at once (a temporary file renamed over
// the old one), so a quit in the middle never leaves half a file. Without a
// user folder the values last for the process.
class XKVUserDefaults {
public:
    static constexpr const char* kFolderName = "analytics";
    static constexpr const char* kFileName = "defaults.json";
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    static XKVUserDefaults& standardUserDefaults();

    std::optional<int64_t> integerForKey(const std::string& key);
    std::optional<std::string> stringForKey(const std::string& key);
    void setInteger(const std::string& key, int64_t value);
    void setString(const std::string& key, const std::string& value);
    void removeObjectForKey(const std::string& key);
    // True when the file was written (or there is no folder to write to);
    // false when it cannot be, the analytics folder or the file being a link
    // that leads out of its folder among the reasons.
    bool synchronize();

    // The object a file's bytes hold: an empty object for anything that is
    // not a JSON object within the size cap (logged).
    static nlohmann::json parse(const char* bytes, size_t length);
    // The file below the user folder; empty without one, and (with an ERROR)
    // when "analytics" there or the file is a link that leads out of its folder.
    static std::string path();
    // Forgets what was read, so the next use reads the file again (tests, and
    // a change of user folder).
    static void reset();

private:
    XKVUserDefaults() = default;
    void _load();
    // path(), telling a refused link from no user folder.
    static std::string _file(bool& refused);

    bool mLoaded = false;
    nlohmann::json mValues = nlohmann::json::object();
};
