#include "IO/FileHelper.h"

#include <sys/stat.h>

#include <cstdio>

namespace Torvane {

bool FileHelper::fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool FileHelper::deleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

} // namespace Torvane
