/*
 * Turns the argument list into options in two steps: it reads the arguments left to right,
 * stopping at the first unknown option or bad value, then makes the given folders absolute. The
 * list must not contain the program name, which would be refused as an unknown option. A repeated
 * option keeps its last value, except --open, which collects them. --help and --version just set
 * flags, so a later mistake still fails the parse.
 */
#include "CommandLine.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace Rururuvo::Desktop {

namespace {

// Accepts 0 to 100000000 and leaves out untouched on failure. "12x" fails because end stops at the
// x, and "-1" fails, so the default that means no limit cannot be typed.
bool parseInt(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an old error would make a good
    // number fail.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Parsed in the "C" locale whatever the process locale says.
bool parseSeconds(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // The whole text must be used up: "0.5" reaches the end, while "0.5s" stops at the s without
    // eof and is refused.
    if (in.fail() || !in.eof() || !(value > 0.0) || value > 1.0)
        return false;
    out = value;
    return true;
}

// Against the working folder at start. Paths built from a folder are read
// back through the file manager (the editor's test-play level in the user
// store), which takes a relative name for a content name.
bool makeAbsolute(std::string& folder)
{
    // Empty means the option was not given and has to stay empty, because the host chooses its
    // default content and cloud folders by that.
    if (folder.empty())
        return true;
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error)
        return false;
    // Works on the text alone, without following links. "/home/a/../b/" becomes "/home/b/", whose
    // empty file name makes the next step cut it to "/home/b"; a bare root is kept.
    path = path.lexically_normal();
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    folder = path.string();
    return true;
}

} // namespace

CommandLineResult parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLineResult result;
    CommandLineOptions& o = result.options;
    // Returns a copy of the result, with the options read so far still in it.
    auto fail = [&](const std::string& message) {
        result.ok = false;
        result.error = message + " (try --help)";
        return result;
    };

    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Moves i on, so the loop does not read the value as an option. The next argument is taken
        // whatever it looks like: "--content --mute" names a folder "--mute".
        auto needValue = [&](std::string& value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        std::string value;
        if (arg == "--help" || arg == "-h") {
            o.showHelp = true;
        } else if (arg == "--version") {
            o.showVersion = true;
        } else if (arg == "--mute") {
            o.mute = true;
        } else if (arg == "--frames") {
            if (!needValue(value) || !parseInt(value, o.frames))
                return fail("--frames needs a whole number of frames");
        } else if (arg == "--fixed-dt") {
            if (!needValue(value) || !parseSeconds(value, o.fixedDt))
                return fail("--fixed-dt needs seconds per frame, above 0 and at most 1");
        } else if (arg == "--screenshot") {
            if (!needValue(o.screenshotPath) || o.screenshotPath.empty())
                return fail("--screenshot needs a file name");
        } else if (arg == "--content") {
            if (!needValue(o.contentDir) || o.contentDir.empty())
                return fail("--content needs a folder");
        } else if (arg == "--user-dir") {
            if (!needValue(o.userDir) || o.userDir.empty())
                return fail("--user-dir needs a folder");
        } else if (arg == "--cloud-dir") {
            if (!needValue(o.cloudDir) || o.cloudDir.empty())
                return fail("--cloud-dir needs a folder");
        } else if (arg == "--dev-dir") {
            if (!needValue(o.devDir) || o.devDir.empty())
                return fail("--dev-dir needs a folder");
        } else if (arg == "--open") {
            if (!needValue(value) || value.empty())
                return fail("--open needs a command address");
            o.openAddresses.push_back(value);
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    // On failure the folder still holds the text as given, which the message then quotes.
    for (std::string* folder : {&o.contentDir, &o.userDir, &o.cloudDir, &o.devDir})
        if (!makeAbsolute(*folder))
            return fail("cannot make " + *folder + " absolute: the working folder is not readable");
    return result;
}

// The list is written by hand, apart from the parser above, so a new option has to be added in
// both places.
std::string commandLineHelp(const std::string& programName)
{
    return "Usage: " + programName + " [options]\n"
           "\n"
           "Dig channels through the earth and lead the fluid to the drain.\n"
           "Mouse: dig and press buttons. Escape: back. F11: fullscreen.\n"
           "\n"
           "Options:\n"
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n"
           "  --content DIR      read the game's content from DIR\n"
           "  --user-dir DIR     keep the player's data in DIR\n"
           "  --cloud-dir DIR    share progress through DIR (default: <user data>/cloud)\n"
           "  --dev-dir DIR      serve DIR/Content ahead of the game's content, take the editors' saves\n"
           "  --frames N         run N frames, then exit\n"
           "  --screenshot FILE  write the last frame to FILE as PNG\n"
           "  --fixed-dt S       advance every frame by S seconds (deterministic runs)\n"
           "  --mute             start with sound off\n"
           "  --open ADDRESS     open a command address (scheme://command:...) once loaded\n"
           "\n"
           "Folders may be relative: each is made absolute against the working folder at start.\n";
}

} // namespace Rururuvo::Desktop
