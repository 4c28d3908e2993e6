#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Torvane {
class HttpTransfer;
class WorkerPool;
} // namespace Torvane

namespace Rururuvo {

class HostAlertPresenter;

// Saves a picture from the web into the player's pictures folder (the
// "saveimage" address). Only hosts listed in the service setting
// "photo_hosts" are fetched; only a PNG or JPEG answer is kept, written as a
// new PNG that never replaces a file. The player hears of it only once the
// file is written.
class PhotoLibrarySave {
public:
    static constexpr long kTimeoutMilliseconds = 60000;
    static constexpr size_t kMaxImageBytes = 16 * 1024 * 1024;

    // The presenter is not owned and may be null (then the notice is only logged).
    explicit PhotoLibrarySave(HostAlertPresenter* alerts);
    ~PhotoLibrarySave();
    PhotoLibrarySave(const PhotoLibrarySave&) = delete;
    PhotoLibrarySave& operator=(const PhotoLibrarySave&) = delete;

    void setAlertPresenter(HostAlertPresenter* alerts) { mAlerts = alerts; }

    // False when the address is not fetched at all.
    bool downloadImageToPhotoRoll(const std::string& address);

    // Downloads under way.
    int running() const { return mRunning; }

    // $XDG_PICTURES_DIR, else ~/Pictures.
    static std::string picturesFolder();

private:
    struct Download;
    void _finished(const std::shared_ptr<Download>& download);
    bool _save(const std::string& bytes);
    void _imageSaved();

    HostAlertPresenter* mAlerts;
    int mRunning = 0;
    std::unique_ptr<Torvane::WorkerPool> mWorkers;
    // Cancelled when this goes, so that no worker outlives it by a time-out.
    std::vector<std::weak_ptr<Torvane::HttpTransfer>> mTransfers;
    std::shared_ptr<PhotoLibrarySave*> mAlive;
};

} // namespace Rururuvo
