/*
 * Keeps a small set of integers and strings in one JSON object, read from disk on first use and
 * written back only on request. Callers go through standardUserDefaults, which creates the single
 * instance and loads it; the setters then touch memory alone until synchronize replaces the file.
 * The file's place is worked out anew for each load and write, so a changed user folder or a new
 * link is noticed.
 */
#include "XKVUserDefaults.h"

#include "IO/FileHelper.h"
#include "Network/ServiceSettings.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace {

const char* const kChannel = "XKVAnalytics";

XKVUserDefaults*& instance()
{
    static XKVUserDefaults* defaults = nullptr;
    return defaults;
}

} // namespace

XKVUserDefaults& XKVUserDefaults::standardUserDefaults()
{
    if (!instance())
        instance() = new XKVUserDefaults();
    instance()->_load();
    return *instance();
}

void XKVUserDefaults::reset()
{
    // Values not yet synchronized are lost, and references handed out by standardUserDefaults are
    // no longer valid.
    delete instance();
    instance() = nullptr;
}

std::string XKVUserDefaults::path()
{
    bool refused = false;
    return _file(refused);
}

std::string XKVUserDefaults::_file(bool& refused)
{
    refused = false;
    const std::string& folder = Torvane::ServiceSettings::userFolder();
    if (folder.empty())
        return std::string();
    // As for the backlog: through a link that leads elsewhere the defaults
    // would be read from and written to a place the program never chose.
    const std::string analytics = folder + "/" + kFolderName;
    const std::string file = analytics + "/" + kFileName;
    // Both steps are checked, since either the folder or the file itself may be the link.
    for (const std::string& step : {analytics, file}) {
        if (Torvane::FileHelper::isLinkLeavingItsFolder(step)) {
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "%s is a link outside its folder: the analytics defaults last for this run only\n",
                                    step.c_str());
            refused = true;
            return std::string();
        }
    }
    return file;
}

nlohmann::json XKVUserDefaults::parse(const char* bytes, size_t length)
{
    // A file of exactly 65536 bytes still passes.
    if (length > kMaxFileBytes) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "analytics defaults: %zu bytes is over the cap, ignored\n", length);
        return nlohmann::json::object();
    }
    // With exceptions turned off, broken input comes back as a discarded value. An empty file ends
    // the same way, as an empty object.
    nlohmann::json parsed = nlohmann::json::parse(bytes, bytes + length, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "analytics defaults: not a JSON object, ignored\n");
        return nlohmann::json::object();
    }
    return parsed;
}

void XKVUserDefaults::_load()
{
    if (mLoaded)
        return;
    // Set before the attempt, so a missing or refused file is not tried again on each access, and
    // later reads do not overwrite values changed in memory.
    mLoaded = true;
    const std::string file = path();
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return;
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    char chunk[4096];
    // Read no further than the cap: a huge file is refused without loading it.
    while (in && bytes.size() <= kMaxFileBytes) {
        in.read(chunk, sizeof(chunk));
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    }
    mValues = parse(bytes.data(), bytes.size());
}

std::optional<int64_t> XKVUserDefaults::integerForKey(const std::string& key)
{
    const auto found = mValues.find(key);
    // The stored type must match: a number written as 3.0 or "3" counts as absent, just like a
    // missing key. stringForKey is equally strict.
    if (found == mValues.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<int64_t>();
}

std::optional<std::string> XKVUserDefaults::stringForKey(const std::string& key)
{
    const auto found = mValues.find(key);
    if (found == mValues.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

void XKVUserDefaults::setInteger(const std::string& key, int64_t value)
{
    mValues[key] = value;
}

void XKVUserDefaults::setString(const std::string& key, const std::string& value)
{
    mValues[key] = value;
}

void XKVUserDefaults::removeObjectForKey(const std::string& key)
{
    mValues.erase(key);
}

bool XKVUserDefaults::synchronize()
{
    bool refused = false;
    const std::string file = _file(refused);
    // An empty path has two meanings here: no user folder, which is a success with nothing to
    // write, or a refused link, which is a failure.
    if (file.empty())
        return !refused;
    std::string target;
    if (!Torvane::FileHelper::fileInside(Torvane::ServiceSettings::userFolder(), file, target))
        return false;
    std::string reason;
    // Text outside ASCII is written as escapes, and invalid UTF-8 is replaced; with the library's
    // strict default, dump would throw on such a string.
    if (!Torvane::FileHelper::replaceFileContents(
            target, mValues.dump(1, '\t', true, nlohmann::json::error_handler_t::replace), reason)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "analytics defaults: cannot replace %s: %s\n",
                                file.c_str(), reason.c_str());
        return false;
    }
    return true;
}
