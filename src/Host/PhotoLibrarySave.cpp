/*
 * Downloads a picture from a listed host and stores it as a PNG in the pictures folder. An
 * accepted address becomes a transfer run by the worker pool; its events gather the bytes in a
 * shared Download, and a finished transfer goes on to the status check, decoding, writing and the
 * notice to the player. The events reach the object through a weak pointer to mAlive, so one that
 * comes after destruction finds nothing to call. A failure on the way is logged or ends the save
 * without a notice.
 */
#include "Host/PhotoLibrarySave.h"

#include "Graphics/ScreenCapture.h"
#include "Graphics/Textures/ImageDecoder.h"
#include "Host/HostAlert.h"
#include "Network/HttpTransfer.h"
#include "Network/ServiceAddress.h"
#include "Network/ServiceSettings.h"
#include "Text/TextManager.h"
#include "Utilities/Clock.h"
#include "Utilities/Logger.h"
#include "Utilities/WorkerPool.h"
#include "Utilities/StringHelper.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

using Torvane::Logger;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";

// Walks the comma-separated setting, trims blanks and tabs, and compares whole names ignoring
// case. For "one, Two" the first pass reads up to the comma at 3, the second starts at 4 and
// yields "Two", and start then becomes 9, past the length of 8, which ends the loop. A subdomain
// of a listed host does not match, and a setting without names allows no host.
bool hostListed(const std::string& host)
{
    const std::string listed = Torvane::ServiceSettings::get("photo_hosts");
    size_t start = 0;
    while (start <= listed.size()) {
        size_t end = listed.find(',', start);
        if (end == std::string::npos)
            end = listed.size();
        std::string name = listed.substr(start, end - start);
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        if (!name.empty() && Torvane::StringHelper::toLower(name) == Torvane::StringHelper::toLower(host))
            return true;
        start = end + 1;
    }
    return false;
}

// Gives the 17 characters of year, month, day and time that go into the file name, in local time.
// Two pictures saved within the same second get the same text; _save tells them apart with a
// number.
std::string localTimeText()
{
    const std::time_t now = Torvane::Clock::now();
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d-%H%M%S", &local);
    return text;
}

} // namespace

// Bytes and status of one transfer, shared between its events so that several downloads can run
// side by side without mixing.
struct PhotoLibrarySave::Download {
    std::string data;
    long status = 0;
};

PhotoLibrarySave::PhotoLibrarySave(HostAlertPresenter* alerts)
    : mAlerts(alerts), mAlive(std::make_shared<PhotoLibrarySave*>(this))
{
}

PhotoLibrarySave::~PhotoLibrarySave()
{
    // Dropped first, so that events set off by the cancelling below can no longer lock it and
    // reach an object that is going away. The transfers are cancelled before the pool shuts down.
    mAlive.reset();
    for (const auto& kept : mTransfers)
        if (auto transfer = kept.lock())
            transfer->cancel();
    if (mWorkers)
        mWorkers->shutdown();
}

std::string PhotoLibrarySave::picturesFolder()
{
    // Only an absolute path is accepted from the variable; a relative one would depend on the
    // working directory. Without a usable HOME the result is "./Pictures".
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && pictures[0] == '/')
        return pictures;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/Pictures";
}

bool PhotoLibrarySave::downloadImageToPhotoRoll(const std::string& address)
{
    // The address comes from outside the game: only the configured picture
    // hosts are ever fetched.
    const Torvane::ServiceAddress parsed(address);
    if (!parsed.isValid() || !parsed.isAllowed() || !hostListed(parsed.host())) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: picture address not on the picture hosts, refused\n");
        return false;
    }

    Torvane::HttpTransfer::Request request;
    request.url = address;
    request.caFile = Torvane::ServiceSettings::get("tls_ca_file");
    request.timeoutMilliseconds = kTimeoutMilliseconds;
    request.maxReplyBytes = kMaxImageBytes;

    auto download = std::make_shared<Download>();
    std::weak_ptr<PhotoLibrarySave*> alive = mAlive;
    std::weak_ptr<Download> weakDownload = download;
    Torvane::HttpTransfer::Events events;
    events.response = [weakDownload](long status, int64_t) {
        if (auto running = weakDownload.lock()) {
            // A response starts the body afresh, so bytes gathered under an earlier response of
            // the same transfer do not end up in the picture.
            running->data.clear();
            running->status = status;
        }
    };
    events.data = [weakDownload](const std::string& bytes) {
        if (auto running = weakDownload.lock())
            running->data += bytes;
    };
    // The events own the download until it ends either way.
    events.finished = [alive, download] {
        if (auto self = alive.lock()) {
            --(*self)->mRunning;
            (*self)->_finished(download);
        }
    };
    events.failed = [alive, download](const std::string& reason) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: picture download failed: %s\n", reason.c_str());
        download->data.clear();
        if (auto self = alive.lock())
            --(*self)->mRunning;
    };
    auto transfer = std::make_shared<Torvane::HttpTransfer>(request, events);
    // The list holds weak pointers, and the task given to the pool owns the transfer. Entries of
    // transfers already gone are swept out here, which keeps the list from growing with each
    // download.
    mTransfers.erase(std::remove_if(mTransfers.begin(), mTransfers.end(),
                                    [](const std::weak_ptr<Torvane::HttpTransfer>& kept) { return kept.expired(); }),
                     mTransfers.end());
    mTransfers.push_back(transfer);
    if (!mWorkers)
        mWorkers = std::make_unique<Torvane::WorkerPool>(2);
    // When the pool refuses the task no event will follow to lower mRunning, so the count is
    // raised only after the task was accepted.
    if (!mWorkers->submit([transfer] { transfer->run(); }))
        return false;
    ++mRunning;
    return true;
}

void PhotoLibrarySave::_finished(const std::shared_ptr<Download>& download)
{
    const std::string bytes = std::move(download->data);
    download->data.clear();
    // An error page also arrives as a finished transfer. A 404, for instance, stops here and its
    // body is never decoded.
    if (download->status < 200 || download->status > 299) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: picture download answered %ld, nothing saved\n",
                       download->status);
        return;
    }
    if (_save(bytes))
        _imageSaved();
}

bool PhotoLibrarySave::_save(const std::string& bytes)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = Torvane::ImageDecoder::loadImageFromMemory(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), width,
        height, channels);
    if (!pixels) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: the downloaded picture is not a picture (%s)\n",
                       Torvane::ImageDecoder::lastResult());
        return false;
    }
    // The pixels are read as four bytes each, so 640 by 480 gives 1,228,800 bytes. Copying them
    // lets the decoder's buffer be freed at once, and the later returns need not think of it.
    const std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    Torvane::ImageDecoder::freeImageData(pixels);

    const std::string folder = picturesFolder();
    std::error_code error;
    // The error is not looked at here: if the folder could not be made, mkstemp below fails and
    // logs the reason.
    std::filesystem::create_directories(folder, error);
    // Written aside first, then given a name no file has: a picture already
    // there is never replaced, and no half-written file carries the name.
    std::string partial = folder + "/.Rururuvo-XXXXXX";
    // mkstemp replaces the six X in place, so it needs a writable buffer with a closing zero; the
    // name it chose is read back from there afterwards.
    std::vector<char> pattern(partial.begin(), partial.end());
    pattern.push_back('\0');
    const int handle = mkstemp(pattern.data());
    if (handle < 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: cannot write into %s: %s\n", folder.c_str(),
                       std::strerror(errno));
        return false;
    }
    close(handle);
    partial = pattern.data();
    if (!Torvane::ScreenCapture::writePNG(partial, width, height, rgba)) {
        unlink(partial.c_str());
        return false;
    }
    const std::string base = folder + "/Rururuvo-" + localTimeText();
    bool named = false;
    // Tries the base name, then "-2", "-3" and so on up to "-999". link() fails with EEXIST if the
    // name is taken, so testing and claiming the name are one step. Any other error would not go
    // away with another number, so the loop stops.
    for (int copy = 1; copy < 1000 && !named; ++copy) {
        const std::string name = base + (copy == 1 ? std::string() : "-" + std::to_string(copy)) + ".png";
        if (link(partial.c_str(), name.c_str()) == 0)
            named = true;
        else if (errno != EEXIST)
            break;
    }
    // Kept before unlink, which may overwrite errno. The partial name is removed in either case;
    // after a successful link the data lives on under the new name.
    const int linkError = errno;
    unlink(partial.c_str());
    if (!named) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: cannot name the picture in %s: %s\n", folder.c_str(),
                       std::strerror(linkError));
        return false;
    }
    return true;
}

void PhotoLibrarySave::_imageSaved()
{
    if (!mAlerts) {
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "Host: picture saved\n");
        return;
    }
    HostAlertRequest alert;
    alert.title = Torvane::TextManager::getString("DOWNLOAD_SUCCESS");
    alert.message = Torvane::TextManager::getString("IMAGE_SAVED");
    alert.buttons.push_back(Torvane::TextManager::getString("OK"));
    mAlerts->showAlert(std::move(alert));
}

} // namespace Rururuvo
