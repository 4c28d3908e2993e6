/*
 * Builds a start-up notice in two stages. The constructor settles the language and replaces the
 * English title, body and button with shipped texts where they exist; tell then prints the notice
 * and runs a small window loop of its own around a HostAlertView. The detail methods look their
 * texts up at the time of the call, so they depend on what the constructor loaded. Once tell has
 * tried to open its window, it shuts SDL down before returning.
 */
#include "StartNotice.h"

#include "DesktopWindow.h"
#include "Letterbox.h"

#include "Game/TextFormatter.h"
#include "Graphics/ScreenCapture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/GameInitialiser.h"
#include "Host/HostAlertView.h"
#include "PlayerData/ChosenLanguage.h"
#include "Text/TextManager.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Rururuvo::Desktop {

namespace {

const char* const kDatabaseName = "tillow-Lite.db";
// Long enough that a window waiting for the player costs nothing.
constexpr int kWaitMilliseconds = 500;

// The text under key with value in place of its "%s"; the English one when
// the content has no such text.
std::string detailLine(const char* key, const char* english, const std::string& value)
{
    // The English fallback carries the same "%s", so the value is put in by the same call either
    // way.
    return TextFormatter::format(
        Torvane::TextManager::stringExists(key) ? Torvane::TextManager::getString(key) : english, {value});
}

} // namespace

StartNotice::StartNotice(const std::string& contentFolder, const std::string& dataFolder, const char* titleKey,
                         const char* bodyKey, std::string title, std::string body)
    : mTitle(std::move(title)), mBody(std::move(body))
{
    std::error_code error;
    const std::filesystem::path content = std::filesystem::absolute(contentFolder, error);
    // Without a content folder the English texts passed in stay as they are.
    if (error || !std::filesystem::is_directory(content, error))
        return;
    // The language from the environment is the starting value; the player's stored choice, read
    // next, takes precedence over it.
    Torvane::Language language =
        GameInitialiser::preferredLanguage([](const char* name) -> const char* { return std::getenv(name); });
    ChosenLanguage::read(dataFolder + "/" + kDatabaseName, language);
    GameInitialiser::loadShippedTexts(content.lexically_normal().string(), language);
    // Both texts or neither, so that title and body are not shown in different languages.
    if (Torvane::TextManager::stringExists(titleKey) && Torvane::TextManager::stringExists(bodyKey)) {
        mTitle = Torvane::TextManager::getString(titleKey);
        mBody = Torvane::TextManager::getString(bodyKey);
    }
    if (Torvane::TextManager::stringExists("OK"))
        mButton = Torvane::TextManager::getString("OK");
}

std::string StartNotice::folderInUse(const std::string& folder) const
{
    return detailLine("FOLDER_IN_USE_DETAIL", "Player folder: %s", folder);
}

std::string StartNotice::folderNotMade(const std::string& folder) const
{
    // What stands in the way is the nearest part of the path that is there.
    std::error_code error;
    std::filesystem::path there(folder);
    // Climbs until something exists: for /home/a/b/c with only /home/a there, it stops at /home/a.
    // symlink_status does not follow links, so a dangling link also stops the climb; the checks
    // below do follow it, find nothing, and the general message at the end is used.
    // has_relative_path ends the loop at the root or at an empty path.
    while (there.has_relative_path() && !std::filesystem::exists(std::filesystem::symlink_status(there, error)))
        there = there.parent_path();
    if (std::filesystem::exists(there, error) && !std::filesystem::is_directory(there, error))
        return detailLine("FOLDER_NOT_A_FOLDER_DETAIL", "%s is a file, not a folder.", there.string());
    // As the effective user, who makes the folders.
    if (std::filesystem::is_directory(there, error) && ::faccessat(AT_FDCWD, there.c_str(), W_OK, AT_EACCESS) != 0)
        return detailLine("FOLDER_READ_ONLY_DETAIL", "The folder %s is read-only.", there.string());
    // Names the whole folder asked for, as the part that exists explains nothing here.
    return detailLine("FOLDER_NOT_MADE_DETAIL", "The folder %s cannot be made.", folder);
}

HostAlertRequest StartNotice::request(const std::string& detail) const
{
    HostAlertRequest request;
    request.title = mTitle;
    request.message = mBody;
    request.detail = detail;
    request.buttons = {mButton};
    return request;
}

bool StartNotice::tell(const std::string& detail, const std::string& picturePath)
{
    // Printed before the display check, so the notice is out even when no window can be opened.
    std::fprintf(stderr, "rururuvo: %s: %s (%s)\n", mTitle.c_str(), mBody.c_str(), detail.c_str());
    // A picture path goes on without a display, since the window is then drawn offscreen.
    if (!DesktopWindow::displayAvailable() && picturePath.empty())
        return false;

    DesktopWindow window;
    std::string error;
    if (!window.open(Letterbox::kDesignWidth * 2, Letterbox::kDesignHeight * 2, error)) {
        std::fprintf(stderr, "rururuvo: %s\n", error.c_str());
        SDL_Quit();
        return false;
    }
    window.resetGLState();
    GameInitialiser::setScreenCoordinates(Letterbox::kDesignWidth, Letterbox::kDesignHeight);
    // How the font pictures are loaded (their alpha among it), as the game does.
    Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
    // Declared outside the block because onClose captures it by reference, so it has to outlive
    // the alert. The block itself destroys the alert before window.close(), while the window it
    // draws in is still open.
    bool closed = false;
    {
        HostAlertView alert;
        HostAlertRequest asked = request(detail);
        asked.onClose = [&closed](int, const std::string&) { closed = true; };
        alert.showAlert(std::move(asked));
        SDL_Window* shown = SDL_GL_GetCurrentWindow();
        if (shown)
            SDL_RaiseWindow(shown);
        while (!closed) {
            window.setFramebuffer();
            window.clearBuffers();
            alert.draw();
            if (!picturePath.empty()) {
                int width = 0, height = 0;
                window.drawableSize(width, height);
                const auto pixels = Torvane::ScreenCapture::readPixels(0, 0, width, height);
                // The pixels are read before anything is presented, and the loop ends after this
                // one frame. A failed write is only reported; tell still returns true.
                if (!Torvane::ScreenCapture::writePNG(picturePath, width, height, pixels))
                    std::fprintf(stderr, "rururuvo: cannot write the screenshot %s\n", picturePath.c_str());
                break;
            }
            window.presentFramebuffer();
            // Any click or key closes it, as does closing the window.
            SDL_Event event;
            // On a timeout the loop draws again, so an idle window is repainted about twice a
            // second. Otherwise one event is taken per frame.
            if (!SDL_WaitEventTimeout(&event, kWaitMilliseconds))
                continue;
            switch (event.type) {
            case SDL_QUIT:
            case SDL_KEYDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_FINGERUP:
                closed = true;
                break;
            default:
                break;
            }
        }
    }
    window.close();
    SDL_Quit();
    return true;
}

} // namespace Rururuvo::Desktop
