/*
 * Parses the arguments, answers help and version directly, and otherwise hands the options to a
 * DesktopHost, whose run gives the exit status. A parse error returns 2 before a host is made.
 */
#include "CommandLine.h"
#include "DesktopHost.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace Rururuvo::Desktop;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLineResult parsed = parseCommandLine(arguments);
    if (!parsed.ok) {
        std::fprintf(stderr, "rururuvo: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.showHelp) {
        std::fputs(commandLineHelp("rururuvo").c_str(), stdout);
        return 0;
    }
    if (parsed.options.showVersion) {
        std::printf("rururuvo %s\n", RURURUVO_VERSION);
        return 0;
    }
    DesktopHost host(parsed.options);
    return host.run();
}
