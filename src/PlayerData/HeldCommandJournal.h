#pragma once

#include <string>

namespace Rururuvo {

// Command addresses held before the bookings have the journal of kept
// results (ProgressBookings::start, once the player database is open;
// another program may hold it all run long). Each is written into the
// journal as a held command of its own, so that it outlasts a run that ends
// first: the start that opens the database lands it in the held commands'
// table, and the game's load replays it from there once. From start on the
// bookings take the holds themselves.
class HeldCommandJournal {
public:
    HeldCommandJournal() = delete;

    // From now until the bookings start, the command parser's holds go into
    // the journal at `journalPath`.
    static void route(const std::string& journalPath);
    // False when the journal could not take it: the parser then holds it in
    // memory, for this run only.
    static bool keep(const std::string& journalPath, const std::string& address);
    // At exit: what the parser still holds in memory ends with the run;
    // each is logged lost.
    static void logLostAtExit();
};

} // namespace Rururuvo
