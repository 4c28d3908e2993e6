#pragma once

#include <string>

namespace Torvane {

// Direct file-system calls beside the file manager's handler chain.
class FileHelper {
public:
    // True for anything at the path, a folder included.
    static bool fileExists(const std::string& path);
    static bool deleteFile(const std::string& path);
};

} // namespace Torvane
