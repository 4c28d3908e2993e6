#pragma once

#include "PlayerData/KeptResult.h"
#include "PlayerData/StorageFault.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Rururuvo {

// The results of play on their way into the player database. A result is
// every write one event makes (a won level: its booking, its keepsake, the
// level it opens); it lands in one transaction or is kept whole. Kept results
// are independent: each lands on its own, in the order they were made, and
// one that cannot land never holds back the others. They are retried on a
// slow timer from the frame loop, and written to a journal in the user folder
// so that an exit does not lose them: the next start stores the journal.
// The first refusal of a run is told to the listener, from update(), never
// from inside a booking. A result whose row is gone can never land: it is
// dropped and told lost, as is what a damaged journal held.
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
        // The keepsake found in the run (a food on the food storyline); -1
        // for none.
        int collectibleId = -1;
        bool collectibleIsFood = false;
    };

    struct ChallengeResult {
        int challengeId = -1;
        int plays = 0;
        int completions = 0;
    };

    using RefusalListener = std::function<void(StorageFault)>;
    // Told, with the reason, when results are lost: refused results that can
    // be kept nowhere either (lost at exit), a damaged journal's, or one
    // whose row is gone (lost now). Each reason is told once a run.
    using LossListener = std::function<void(StorageFault)>;

    // Seconds between two tries of what is kept.
    static constexpr float kRetrySeconds = 2.0f;

    ProgressBookings() = delete;

    // Each lands the result; false when it was kept.
    static bool book(const LevelResult& result);
    static bool book(const ChallengeResult& result);
    // One write that is a result of its own.
    static bool store(PlayerDatabaseWrites::Kind kind, const Torvane::DatabaseValues& values);
    // Writes that are one result: they land together or are kept together.
    static bool store(std::vector<ResultWrite> writes);

    // Once per frame, outside the screens' update: tells what is pending once
    // no screen change is under way, and retries what is kept every
    // kRetrySeconds. A retry ends at the first result the file refuses as a
    // whole (held, full, read-only): the rest stay kept, untried.
    static void update(float seconds);
    // Stores what is kept and writes down what is left; true when nothing is
    // left.
    static bool flush();
    // Forgets what is kept, the journal included: the progress it belongs to
    // was reset.
    static void discard();
    static size_t pendingCount();
    // True when results are kept that the journal could not take: they end
    // with the run.
    static bool progressLost();
    // Whether the loss at exit was told this run.
    static bool lossTold() { return mLossTold; }

    // Once the start is done with the player database: stores the journal a
    // former run left at `journalPath` (where kept results are written from
    // now on), takes achievement progress as results, and from here on a
    // write waits no longer than a frame's share for another program's lock
    // before it counts as refused.
    static void start(const std::string& journalPath);
    // Where kept results are written down; empty keeps them in memory only.
    static void setJournalPath(const std::string& path);
    // At start, once the player database is open: stores a journal a
    // former run left, then removes it. A damaged journal is set aside and
    // its results are told lost.
    static void storeJournal();


    static void setRefusalListener(RefusalListener listener);
    static void setLossListener(LossListener listener);
    // Forgets everything, the listeners, the journal path and the told flags
    // included; the journal file stays.
    static void reset();

private:
    static bool _submit(KeptResult result);
    static void _keep(KeptResult result, int code, const std::string& message);
    // Removes what `later` replaces; the token of a kept result it replaced
    // whole, or empty.
    static std::string _supersede(const KeptResult& later);
    static bool _land(const KeptResult& result, int& code, std::string& message);
    static void _landKept();
    static void _refused(int code, const std::string& message);
    static void _lost(StorageFault fault);
    static void _dropRowless(const KeptResult& result);
    static void _writeJournal();
    static void _forgetLandedTokens();

    static std::vector<KeptResult> mKept;
    static RefusalListener mListener;
    static LossListener mLossListener;
    static std::string mJournalPath;
    static std::string mJournalText;
    static bool mJournalHoldsKept;
    static bool mToldThisRun;
    static bool mTellPending;
    static StorageFault mPendingFault;
    static bool mLossTold;
    static StorageFault mLastFault;
    static std::vector<StorageFault> mLossesToTell;
    static std::vector<StorageFault> mLossesTold;
    static float mSinceRetry;
};

} // namespace Rururuvo
