#include "DesktopPlatform.h"

#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <filesystem>
#include <system_error>

namespace Rururuvo::Desktop {

namespace {

constexpr unsigned int kTopPerformanceClass = 32;
constexpr unsigned int kTopMemoryClass = 1024;
constexpr unsigned int kBundleContentKey = 1;

} // namespace

// Downloaded content registers its own folder (key 0) once it exists, so the
// user folder is not searched here.
bool configureEnginePlatform(const std::string& contentDir)
{
    std::error_code error;
    if (contentDir.empty() || !std::filesystem::is_directory(contentDir, error)) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "content folder not found [%s]\n",
                                contentDir.c_str());
        return false;
    }
    // The game still starts (each reader logs the file it misses), but the
    // likely cause deserves its own line.
    if (std::filesystem::is_empty(contentDir, error))
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR, "content folder is empty [%s]\n",
                                contentDir.c_str());

    Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
    platform->mSimulator = 0;
    platform->mDeviceFamily = Torvane::PlatformManager::FAMILY_PHONE;
    platform->mDisplayClass = Torvane::PlatformManager::DISPLAY_STANDARD;
    platform->mPerformanceClass = kTopPerformanceClass;
    platform->mMemoryClass = kTopMemoryClass;
    platform->mContentScale = 1.0f;
    platform->mPlatformFlags =
        platform->mDeviceFamily | platform->mDisplayClass | platform->mPerformanceClass | platform->mMemoryClass;

    Torvane::FileManager* files = Torvane::FileManager::getInstancePtr();
    files->updatePlatformTags();
    // Absolute, so a later change of the working folder cannot move the tree.
    const std::filesystem::path absolute = std::filesystem::absolute(contentDir, error);
    files->getDefaultHandler()->addBasePath(error ? contentDir : absolute.lexically_normal().string(),
                                            kBundleContentKey);
    return true;
}

} // namespace Rururuvo::Desktop
