#pragma once

#include <string>

struct sqlite3;

namespace Rururuvo {

// A database another copy of the game may hold open, read as that copy
// committed it, its write-ahead log included. Nothing beside the file is
// written, made or removed, and no lock is taken that could keep its writer
// waiting: every file is opened read-only, the shared memory included. Where
// the log cannot be read so (its shared-memory file is missing or no plain
// file), the main file alone is read.
class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const std::string& path);
    ~ReadOnlyDatabase();

    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // Null when the file cannot be read as a database.
    sqlite3* connection() const { return mDb; }

private:
    bool _open(const std::string& uri);

    sqlite3* mDb = nullptr;
};

} // namespace Rururuvo
