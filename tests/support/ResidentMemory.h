#pragma once

#include <cstdio>

#include <unistd.h>

// The process's resident memory in bytes, from /proc/self/statm; 0 when it
// cannot be read.
inline long long residentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long size = 0;
    long resident = 0;
    const bool read = std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
    std::fclose(statm);
    return read ? static_cast<long long>(resident) * sysconf(_SC_PAGESIZE) : 0;
}
