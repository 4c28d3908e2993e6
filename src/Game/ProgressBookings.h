#pragma once

#include "Game/StorageFault.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Rururuvo {

// The results of play on their way into the player database. A result the
// database refuses (a full disk, another program's lock, a damaged table) is
// kept and stored with the next result that goes through, or by flush()
// before the game exits. Every kept result is held as what it adds to its
// row and all of them are written in one transaction: they land once, all
// together, or stay kept. The first refusal of a run is told to the listener.
class ProgressBookings {
public:
    struct LevelResult {
        std::string packName;
        std::string levelName;
        int plays = 0;
        int finishes = 0;
        // Set, not added; 0 leaves the stored count.
        int retries = 0;
        // Kept when above the stored best.
        int stars = 0;
        int bestScore = 0;
        // Seconds added to the stored time.
        int playTime = 0;
        // The level of the same pack the result opens; empty for none.
        std::string unlockLevel;
    };

    struct ChallengeResult {
        int challengeId = -1;
        int plays = 0;
        int completions = 0;
    };

    using RefusalListener = std::function<void(StorageFault)>;

    ProgressBookings() = delete;

    // Each stores the result with every kept one; false when the database
    // refused them, which are all kept.
    static bool book(const LevelResult& result);
    static bool book(const ChallengeResult& result);
    // Stores what is kept; true when nothing is left.
    static bool flush();
    // Forgets what is kept: the progress it belongs to was reset.
    static void discard();
    static size_t pendingCount();

    static void setRefusalListener(RefusalListener listener);
    // Forgets everything, the listener and the told flag included.
    static void reset();

private:
    static bool _store();

    static std::vector<LevelResult> mLevels;
    static std::vector<ChallengeResult> mChallenges;
    // Pack name and level name.
    static std::set<std::pair<std::string, std::string>> mUnlocks;
    static RefusalListener mListener;
    static bool mToldThisRun;
};

} // namespace Rururuvo
