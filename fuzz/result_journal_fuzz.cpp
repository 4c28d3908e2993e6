// Feeds arbitrary bytes to the reader of the kept-results journal: a journal
// it accepts holds only writes of the game's list with the values their
// statements take, and what it writes back reads back the same.
#include "PlayerData/ResultJournal.h"
#include "Utilities/Logger.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Rururuvo::PlayerDatabaseWrites;
    using Rururuvo::ResultJournal;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Rururuvo::KeptResult> results;
    std::string reason;
    if (!ResultJournal::parse(text, results, reason)) {
        if (!results.empty() || reason.empty())
            std::abort();
        return 0;
    }
    if (results.size() > ResultJournal::kMaxResults)
        std::abort();
    for (const Rururuvo::KeptResult& result : results) {
        if (result.token.size() != 32 || result.writes.empty() || result.writes.size() > ResultJournal::kMaxWrites)
            std::abort();
        for (const Rururuvo::ResultWrite& write : result.writes)
            if (write.kind < 0 || write.kind >= PlayerDatabaseWrites::PW_KIND_COUNT ||
                write.values.size() != PlayerDatabaseWrites::of(write.kind).parameters.size())
                std::abort();
    }
    std::vector<Rururuvo::KeptResult> again;
    const std::string written = ResultJournal::format(results);
    if (!ResultJournal::parse(written, again, reason) || ResultJournal::format(again) != written)
        std::abort();
    return 0;
}
