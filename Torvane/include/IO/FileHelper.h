#pragma once

#include <string>

namespace Torvane {

// Direct file-system calls beside the file manager's handler chain.
class FileHelper {
public:
    enum ReadResult {
        RR_OK = 0,
        RR_MISSING,
        // A folder, FIFO, device or socket: never opened for reading, as
        // some of them block forever or never end.
        RR_NOT_REGULAR,
        RR_TOO_LARGE,
        RR_READ_ERROR,
    };

    // True for anything at the path, a folder included.
    static bool fileExists(const std::string& path);
    static bool deleteFile(const std::string& path);

    // The whole regular file at path in a new[] block the caller owns. The
    // size is checked against maxBytes before anything is allocated or read;
    // nothing is logged, the caller names the file and the reason.
    static ReadResult readRegularFile(const std::string& path, unsigned long maxBytes, char*& buffer,
                                      unsigned long& length);
    static const char* describe(ReadResult result);

    // The path with every symbolic link and "." or ".." resolved; false when
    // nothing is there.
    static bool realPath(const std::string& path, std::string& resolved);
    // Whether the resolved path is the resolved folder or lies below it.
    static bool isInsideFolder(const std::string& resolvedPath, const std::string& resolvedFolder);

    // A regular file (after links) is at the path; never opens it, so a FIFO
    // cannot block the question.
    static bool isRegularFile(const std::string& path);
    // The path is a symbolic link whose target lies outside the link's own
    // folder, or that leads nowhere. Reading or writing through such a link
    // would touch a file the program never chose.
    static bool isLinkLeavingItsFolder(const std::string& path);
    // The one gate for every folder the program writes under: makes folder
    // and each missing folder on its way, one step at a time, and gives its
    // real path in resolved, only when that lies inside root (also resolved;
    // made when missing). Every step is resolved (links followed, ".." taken
    // from the resolved step) before anything is made below it, so a link, a
    // chain of links or a ".." leading outside root, a dangling link and a
    // file where a folder belongs are all refused: an ERROR names the folder,
    // nothing is made past the last step inside, and false is returned, with
    // the reason in why when asked for.
    static bool makeFolderInside(const std::string& root, const std::string& folder, std::string& resolved,
                                 std::string* why = nullptr);
    // The same gate for one file: its folder goes through makeFolderInside and
    // the name itself may be absent, a regular file, or a link to a regular
    // file inside root. Anything else (a folder, a dangling link, a link
    // leaving root) is refused with an ERROR. resolved is the real folder
    // joined with the name, so a rename over it replaces a link, never its
    // target.
    static bool fileInside(const std::string& root, const std::string& path, std::string& resolved);

    // Replaces the file at path with bytes: written to a SaveTemporary beside
    // it and renamed over the path. A link leaving its folder is refused. On
    // failure the previous file stays whole, reason says why and error (when
    // given) holds the errno behind it, for a caller that words the cause
    // itself.
    static bool replaceFileContents(const std::string& path, const std::string& bytes, std::string& reason,
                                    int* error = nullptr);
    // Like replaceFileContents, but only where nothing is at the path yet:
    // a file another process put there first stays, and existed says so.
    static bool createFileContents(const std::string& path, const std::string& bytes, bool& existed,
                                   std::string& reason);
};

} // namespace Torvane
