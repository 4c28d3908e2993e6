// Serves a folder as the asset service on 127.0.0.1 until interrupted.
#include "AssetServiceStub.h"

#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR PORT\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long port = std::strtol(argv[2], &end, 10);
    if (!end || *end != '\0' || port < 0 || port > 65535 || !std::filesystem::is_directory(argv[1])) {
        std::fprintf(stderr, "usage: %s DIR PORT (DIR a folder, PORT 0-65535; 0 takes a free one)\n", argv[0]);
        return 2;
    }

    // The server's threads must not take the signals: the main thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        AssetService::Stub stub(argv[1], static_cast<int>(port));
        stub.setLog(true);
        std::printf("Serving %s; set \"assets_url\" to %s\n", argv[1], stub.url().c_str());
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
