// Feeds arbitrary bytes, split into six strings at the first five NUL bytes,
// to the merge of a cloud copy, then checks that what the merge kept survives
// being written out and read back unchanged. No database is open, so the
// write-back finds no rows.
#include "Game/PlayerDataSerializer.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using Rururuvo::PlayerDataSerializer;

namespace {

std::vector<std::string> serialiseAll()
{
    return {PlayerDataSerializer::serializeLevelPackInfo(),    PlayerDataSerializer::serializeLevelInfo(),
            PlayerDataSerializer::serializeAchievementInfo(),  PlayerDataSerializer::serializeCollectibleInfo(),
            PlayerDataSerializer::serializeTolvekChallengeInfo(), PlayerDataSerializer::serializeTolvekFoodInfo()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(6);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part < 5)
            ++part;
        else
            parts[part] += static_cast<char>(data[i]);
    }
    PlayerDataSerializer::resetAll();
    PlayerDataSerializer::mergeRemoteInfo(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    const std::vector<std::string> first = serialiseAll();

    // A record whose key holds ":" or ";" cannot travel; the rest must round-trip.
    PlayerDataSerializer::resetAll();
    PlayerDataSerializer::mergeRemoteInfo(first[0], first[1], first[2], first[3], first[4], first[5]);
    const std::vector<std::string> second = serialiseAll();
    PlayerDataSerializer::resetAll();
    PlayerDataSerializer::mergeRemoteInfo(second[0], second[1], second[2], second[3], second[4], second[5]);
    if (serialiseAll() != second)
        std::abort();
    PlayerDataSerializer::resetAll();
    return 0;
}
