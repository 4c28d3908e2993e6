#pragma once

#include <string>

namespace Rururuvo {

// Why the player's progress could not be written, in the words the player is
// told (a text key per kind).
class StorageFault {
public:
    enum Kind {
        SF_FULL,
        // The folder the player database lies in takes no files.
        SF_READ_ONLY,
        // The player database's file takes no writes.
        SF_FILE_READ_ONLY,
        SF_IN_USE,
        SF_DAMAGED,
        SF_OTHER,
        // Results lost for good rather than refused: the journal that kept
        // them was damaged, or the row a result writes is gone.
        SF_KEPT_DAMAGED,
        SF_ROW_GONE,
    };

    StorageFault() = default;
    explicit StorageFault(Kind kind) : mKind(kind) {}

    // From an SQLite result code (primary or extended). For a code that
    // says the database cannot be written, the file system tells which of
    // the database at `databasePath` and its folder refuses, when given.
    static StorageFault fromSQLite(int code, const std::string& databasePath = std::string());
    // Why the database at `databasePath` takes no writes, as the file
    // system sees it for this program: its folder, else its file, else a
    // cause neither shows.
    static StorageFault notWritable(const std::string& databasePath);
    // Whether an SQLite result (primary or extended) tells of the file as a
    // whole (held, full, read-only, unreadable, no memory) rather than of the
    // statement that met it: the same work may land when tried again, and
    // any other work meets it too.
    static bool ofTheWholeFile(int code);

    Kind kind() const { return mKind; }
    // The key of the translated reason.
    const char* reasonKey() const;
    // The translated reason.
    std::string reason() const;

    // Whether the results it concerns are already lost, rather than refused.
    bool lostForGood() const { return mKind == SF_KEPT_DAMAGED || mKind == SF_ROW_GONE; }

    bool operator==(const StorageFault& other) const { return mKind == other.mKind; }

private:
    Kind mKind = SF_OTHER;
};

} // namespace Rururuvo
