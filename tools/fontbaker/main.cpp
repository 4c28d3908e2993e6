/*
 * Turns the command line into a FontBaker::Options and reports the outcome of the bake as the exit
 * status. Options are read left to right, and each one but --help consumes the argument after it.
 * The parsing helpers answer with a bool, so main prints one shared message for any bad value.
 * Nothing is baked until the whole line has been accepted. The status is 0 for success or --help,
 * 1 when baking fails and 2 for an unusable command line.
 */
#include "FontBaker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void printUsage()
{
    std::printf("usage: fontbaker --font FILE.ttf --out FOLDER --name NAME [--size PX] [--outline PX]\n"
                "                 [--page-width PX] [--page-height PX] [--face NAME] [--chars FILE]\n"
                "                 [--fallback FILE...]\n"
                "Writes FOLDER/NAME.fnt and its pages FOLDER/NAME_<n>.png (Latin-1 and common punctuation,\n"
                "plus every character of the UTF-8 text FILE). --face sets the declared face name.\n"
                "Characters the font lacks come from the --fallback fonts, in the order given.\n"
                "A font file name may end in #N to take face N of a collection (.ttc).\n");
}

// Accepts a whole decimal number from 0 to 8192 and leaves value untouched otherwise. "42" passes,
// while "42px" fails because end stops at the 'p', and an empty text fails because no digit was
// read.
bool parseInt(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 8192)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool readCharacters(const char* path, std::vector<uint32_t>& codes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    // The default set goes in only while the list is empty, so a second --chars adds to the first
    // one's characters instead of replacing them.
    if (codes.empty())
        codes = FontBaker::defaultCharacterSet();
    return FontBaker::addCharactersOfText(text.str(), codes);
}

bool parseMainFont(const char* text, FontBaker::Options& options)
{
    FontBaker::Source source;
    if (!FontBaker::parseSource(text, source))
        return false;
    options.fontPath = source.path;
    options.faceIndex = source.faceIndex;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    FontBaker::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            printUsage();
            return 0;
        }
        // Checked after --help, which takes no value and so works as the last argument.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "fontbaker: %s needs a value (try --help)\n", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--font")
            ok = parseMainFont(value, options);
        else if (arg == "--fallback")
            ok = FontBaker::parseSource(value, options.fallbacks.emplace_back());
        else if (arg == "--out")
            options.outputFolder = value;
        else if (arg == "--name")
            options.name = value;
        else if (arg == "--size")
            ok = parseInt(value, options.pixelSize) && options.pixelSize > 0;
        else if (arg == "--outline")
            ok = parseInt(value, options.outline);
        else if (arg == "--face")
            options.face = value;
        else if (arg == "--chars")
            ok = readCharacters(value, options.codes);
        else if (arg == "--page-width")
            ok = parseInt(value, options.pageWidth) && options.pageWidth > 0;
        else if (arg == "--page-height")
            ok = parseInt(value, options.pageHeight) && options.pageHeight > 0;
        else {
            std::fprintf(stderr, "fontbaker: unknown option %s (try --help)\n", arg.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "fontbaker: bad value for %s: %s\n", arg.c_str(), value);
            return 2;
        }
    }
    if (options.fontPath.empty() || options.outputFolder.empty() || options.name.empty()) {
        printUsage();
        return 2;
    }
    return FontBaker(options).bake() ? 0 : 1;
}
