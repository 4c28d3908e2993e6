#pragma once

#include <map>
#include <string>

namespace Torvane {

// The addresses, keys and secrets of the outside services: a flat dictionary
// of strings in services.plist. Each key is taken from the user's file when
// it has it, else from the content's Data/services.plist. Values are never
// logged. An address that is neither https nor http to 127.0.0.1 is refused.
class ServiceSettings {
public:
    static constexpr const char* kFileName = "services.plist";

    // Reads both files again; a missing user file is normal, a broken one is
    // an ERROR and leaves the content's values in place.
    static void load(const std::string& userFolder, const std::string& contentFolder);
    // Empty when not set.
    static std::string get(const std::string& key);
    static bool has(const std::string& key);
    // Where per-install files of the service clients live.
    static const std::string& userFolder();

    // Tests: a value as if read from a file (addresses are still checked).
    static void set(const std::string& key, const std::string& value);
    static void reset();

private:
    static void _merge(const std::string& path);
    static bool _acceptable(const std::string& key, const std::string& value, const std::string& path);

    static std::map<std::string, std::string> sValues;
    static std::string sUserFolder;
};

} // namespace Torvane
