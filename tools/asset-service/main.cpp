// Serves a folder as the asset service on 127.0.0.1 until interrupted.
#include "AssetServiceStub.h"

#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

// Parses the arguments, blocks SIGINT and SIGTERM, starts the stub and sleeps in sigwait until one
// of the two signals arrives. Exits with 2 for bad arguments, 1 when an exception such as a failed
// listen is caught, and 0 after a signal.
int main(int argc, char** argv)
{
    // The whole text has to be a number: for "80x" strtol stops at the x, and for an empty text it
    // does not move at all, so both are refused.
    const auto number = [](const char* text, long& value) {
        char* end = nullptr;
        value = std::strtol(text, &end, 10);
        return end && end != text && *end == '\0';
    };
    long port = -1;
    long rate = 0;
    if ((argc != 3 && argc != 4) || !std::filesystem::is_directory(argv[1]) || !number(argv[2], port) || port < 0 ||
        port > 65535 || (argc == 4 && (!number(argv[3], rate) || rate < 0))) {
        std::fprintf(stderr,
                     "usage: %s DIR PORT [BYTES_PER_SECOND]\n"
                     "  DIR a folder, PORT 0-65535 (0 takes a free one); downloads paced when a rate is given\n",
                     argv[0]);
        return 2;
    }

    // The server's threads must not take the signals: the main thread waits for them.
    sigset_t signals;
    // Threads inherit the signal mask of their creator, so the block has to be in place before the
    // stub is constructed.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        AssetService::Stub stub(argv[1], static_cast<int>(port));
        stub.setLog(true);
        stub.setBytesPerSecond(static_cast<size_t>(rate));
        std::printf("Serving %s; set \"assets_url\" to %s\n", argv[1], stub.url().c_str());
        // Flushed because the process now waits, and a piped stdout would hold the line back until
        // exit.
        std::fflush(stdout);
        int received = 0;
        sigwait(&signals, &received);
        stub.stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
