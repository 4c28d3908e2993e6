// Feeds arbitrary bytes to the tuning-file reader, then binds every value it
// created to a variable of each kind, reloads, and unbinds.
#include "Utilities/ValueTweaker.h"
#include "Utilities/Logger.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string sPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    // The reader echoes every entry to standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    sPath = "/tmp/tweakables_fuzz_" + std::to_string(getpid()) + ".csv";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Opening with "wb" truncates, so a shorter input never keeps the tail of a longer one.
    FILE* file = std::fopen(sPath.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Torvane::ValueTweaker::loadFromFile(sPath);
    // Only the address of this variable matters: it marks the mappings below so that one call can
    // remove them all.
    int owner = 0;
    std::vector<std::string> names;
    for (const auto& entry : Torvane::ValueTweaker::mTweakables)
        names.push_back(entry.first);
    // Sized in full before the loop, because the tweaker is handed element addresses and a growing
    // vector would move them.
    std::vector<int> ints(names.size());
    std::vector<float> floats(names.size());
    std::vector<Torvane::Vector2> vectors(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        Torvane::ValueTweaker::mapTweakableValue(names[i], &ints[i], &owner);
        Torvane::ValueTweaker::mapTweakableValue(names[i], &floats[i], &owner);
        Torvane::ValueTweaker::mapTweakableValue(names[i], &vectors[i], &owner);
        const Torvane::ValueTweaker::TweakableValue& value = Torvane::ValueTweaker::mTweakables[names[i]];
        value.asRect();
        value.asColor();
    }
    // Loads the same file again while the variables are still mapped.
    Torvane::ValueTweaker::loadFromFile(sPath);
    // Must come before the return, since the mapped variables are locals and the tweaker's table
    // is static.
    Torvane::ValueTweaker::removeMappingsForOwner(&owner);
    Torvane::ValueTweaker::reset();
    std::remove(sPath.c_str());
    return 0;
}
