#pragma once

// The real executable started headless, as the desktop tests that need a
// process of their own start it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace DesktopTestSupport {

// One run of the game in its own process, with no window system and its
// stdout and stderr together in one file.
class GameProcess {
public:
    GameProcess(const std::vector<std::string>& arguments, const std::string& language, const std::filesystem::path& output)
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry(*variable);
            const std::string name = entry.substr(0, entry.find('='));
            // No window system: nothing may open a window or a message box
            // and wait for a player.
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" && name != "LANG" &&
                name != "LANGUAGE" && name != "LC_ALL" && name != "LC_MESSAGES" && name != "ASAN_OPTIONS")
                environment.push_back(entry);
        }
        environment.push_back("SDL_VIDEODRIVER=offscreen");
        // The GL driver keeps memory until exit in modules it has unloaded.
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        if (!language.empty())
            environment.push_back("LANG=" + language);

        std::vector<std::string> argv{RURURUVO_EXECUTABLE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> argp, envp;
        for (std::string& argument : argv)
            argp.push_back(argument.data());
        argp.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        // A test that plays as an ordinary user (seteuid) starts the game as
        // that user whole: a process whose user ids differ may not read its
        // own environment, so the sanitizers would run with their defaults.
        if (geteuid() != getuid()) {
            const uid_t player = geteuid();
            mPid = fork();
            if (mPid == 0) {
                const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (out < 0 || setresuid(player, player, player) != 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
                    _exit(127);
                execve(argp[0], argp.data(), envp.data());
                _exit(127);
            }
            return;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&mPid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~GameProcess() { kill(); }

    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return mPid > 0; }
    pid_t pid() const { return mPid; }

    // The exit status, or -1 for a process that did not exit by itself.
    int wait()
    {
        int status = 0;
        if (mPid <= 0 || ::waitpid(mPid, &status, 0) != mPid)
            return -1;
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool running()
    {
        int status = 0;
        if (mPid > 0 && ::waitpid(mPid, &status, WNOHANG) == mPid)
            mPid = -1;
        return mPid > 0;
    }

    // As a player's kill -9 ends it: no exit code of its own runs.
    void kill()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
};

} // namespace DesktopTestSupport
