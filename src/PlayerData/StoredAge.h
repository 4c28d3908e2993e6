#pragma once

#include <cstdint>
#include <string>

namespace Rururuvo {

// The age the player gave, as the player's database holds it, read from the
// file the way ChosenLanguage reads the language: as the game committed it,
// with nothing changed or locked. The game reads it here when it could not
// open the file for itself (a file that takes no writes, a folder that takes
// no files), so an age once answered is not asked again.
class StoredAge {
public:
    StoredAge() = delete;

    // The age's entry in RururuvoConstants::PlayerDataEventNames ("EDOB").
    static constexpr int kEvent = 13;

    // The stored value as SQLite's 64-bit integer; false when there is no
    // row or the file cannot be read.
    static bool read(const std::string& databasePath, int64_t& stored);
};

} // namespace Rururuvo
