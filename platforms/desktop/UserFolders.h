#pragma once

#include <string>

namespace Rururuvo::Desktop {

// Where the player's data and caches live: $XDG_DATA_HOME/rururuvo and
// $XDG_CACHE_HOME/rururuvo (defaults under ~/.local/share and ~/.cache).
struct UserFolders {
    std::string dataDir;
    std::string cacheDir;

    // An explicit data folder (from --user-dir) wins; the cache then lives
    // inside it, so a run with --user-dir touches nothing else.
    static UserFolders resolve(const std::string& explicitDataDir);

    // Creates both folders (and their parents). False when that fails.
    bool create(std::string& error) const;
};

} // namespace Rururuvo::Desktop
