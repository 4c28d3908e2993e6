#pragma once

#include "PlayerData/KeptResult.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Rururuvo {

// The file in the user folder that holds the results the player database
// refused, so that they survive an exit: a JSON object
//   {"journal": "kept-results", "version": 1,
//    "results": [{"token": "<32 hex digits>",
//                 "writes": [{"kind": "booking", "values": [1, 1, 0, 2, 250, 3, "LP_A", "LN_A"]}]}]}
// with each write's values in the order of its statement's "?". The file is
// outside data when read back: anything that is not exactly this is refused.
class ResultJournal {
public:
    ResultJournal() = delete;

    static constexpr const char* kFileName = "kept-results.json";
    static constexpr size_t kMaxBytes = 1024 * 1024;
    static constexpr size_t kMaxResults = 1000;
    static constexpr size_t kMaxWrites = 64;
    static constexpr size_t kMaxTextBytes = 4096;
    // Lower-case hex digits of a token.
    static constexpr size_t kTokenLength = 32;

    static std::string format(const std::vector<KeptResult>& results);
    // The journal of `results` as format() writes it; false with the reason
    // when the start would refuse it (a text over kMaxTextBytes once written,
    // too many results, too many bytes), so that no caller saves it.
    static bool formatReadable(const std::vector<KeptResult>& results, std::string& text, std::string& reason);
    // False with the reason when the text is not a journal; `results` is then
    // left empty.
    static bool parse(const std::string& text, std::vector<KeptResult>& results, std::string& reason);

    // Replaces the file as a whole (a temporary file, synced, renamed over
    // it, the folder synced): a kill at any point leaves the old journal or
    // the new one. False with the reason (a full disk, a folder that takes
    // no file, ...) when it is not written.
    static bool save(const std::string& path, const std::string& text, std::string& reason);
    static bool save(const std::string& path, const std::string& text);
    // False with the reason when the file cannot be read or is too large;
    // a missing file reads as absent (true, `exists` false).
    static bool load(const std::string& path, std::string& text, bool& exists, std::string& reason);
    // Adds one result to the file as it stands, for a run whose bookings do
    // not hold the journal yet; what a former run left in it stays. False
    // with the reason when the file cannot be read, is not a journal (it is
    // left for the start to set aside), is full, or cannot be replaced.
    static bool append(const std::string& path, const KeptResult& result, std::string& reason);
    // Removes the file; true when it is gone.
    static bool remove(const std::string& path);
    // Moves a damaged journal aside under a free name so it is kept for a
    // look but never read again; false when it could not be moved.
    static bool setAside(const std::string& path);

    // A fresh token for a result that is kept.
    static std::string newToken();
};

} // namespace Rururuvo
