#pragma once

// Reading back what a run of the game logged: standard error (where the
// logger writes) captured into a file, and the lines of it that report an
// error or a file the game asked for and did not find.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace TestSupport {

class StderrCapture {
public:
    explicit StderrCapture(std::filesystem::path file) : mFile(std::move(file))
    {
        std::fflush(stderr);
        mSaved = dup(2);
        std::FILE* target = std::fopen(mFile.c_str(), "w");
        if (target) {
            dup2(fileno(target), 2);
            std::fclose(target);
        }
    }
    ~StderrCapture() { release(); }

    // What was written so far; the capture goes on.
    std::string text() const
    {
        std::fflush(stderr);
        std::ifstream in(mFile);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Gives standard error back and returns everything written to it.
    std::string release()
    {
        if (mSaved >= 0) {
            std::fflush(stderr);
            dup2(mSaved, 2);
            close(mSaved);
            mSaved = -1;
        }
        return text();
    }

private:
    std::filesystem::path mFile;
    int mSaved = -1;
};

inline std::vector<std::string> badLines(const std::string& log)
{
    static const std::regex bad(R"(\] (ERROR|FATAL):|FAILED TO FIND|not found|missing|cannot open|can't open|could not open|no such file)",
                                std::regex::icase);
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        if (std::regex_search(line, bad))
            found.push_back(line);
    return found;
}

// How many lines of `text` hold `part`.
inline size_t linesWith(const std::string& text, const std::string& part)
{
    size_t found = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        found += line.find(part) != std::string::npos ? 1 : 0;
    return found;
}

// A file's bytes, or nothing when it cannot be read.
inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace TestSupport
