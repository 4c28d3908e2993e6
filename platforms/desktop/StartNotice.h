#pragma once

#include "Host/HostAlert.h"

#include <string>

namespace Rururuvo::Desktop {

// Tells the player why the game stops before it starts: always on stderr,
// and in a window of its own, drawn with the game's fonts in the player's
// language, that stays until a click or a key. The system's message box is
// not used: it draws with the X server's own fonts, and on a server without
// the one it asks for it returns at once having shown nothing.
class StartNotice {
public:
    // The text under the keys in the language the game would pick: the
    // player's choice in the database in dataFolder (ChosenLanguage), else
    // the system's locale. English stays when the content holds no such text.
    StartNotice(const std::string& contentFolder, const std::string& dataFolder, const char* titleKey,
                const char* bodyKey, std::string title, std::string body);

    // The detail lines under the body, in the notice's language: the folder
    // another copy holds; why a folder could not be made (read-only, a file
    // in its place, or neither), naming the part of its path that is there.
    std::string folderInUse(const std::string& folder) const;
    std::string folderNotMade(const std::string& folder) const;

    // The window's alert: title, body, the detail under it and one button.
    HostAlertRequest request(const std::string& detail) const;

    // Writes the notice and detail to stderr, then shows the window when a
    // display is there; with a picture path the window (offscreen too) is
    // drawn once into that picture and closed without waiting. False when no
    // window was shown.
    bool tell(const std::string& detail, const std::string& picturePath);

    const std::string& title() const { return mTitle; }
    const std::string& body() const { return mBody; }

private:
    std::string mTitle;
    std::string mBody;
    std::string mButton = "OK";
};

} // namespace Rururuvo::Desktop
