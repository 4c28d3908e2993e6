// Feeds arbitrary bytes to the cross-sell reply check as a reply body, once
// unsigned and once with a matching signature, over a small player database.
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/RururuvoConstants.h"
#include "Host/CrossSellQuery.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char* const kSchema =
    "CREATE TABLE Settings (Name TEXT PRIMARY KEY, Value TEXT);"
    "CREATE TABLE ADSettings (ScreenName TEXT PRIMARY KEY, Show INTEGER DEFAULT 0, PreferAD TEXT DEFAULT '',"
    " Flavor INTEGER DEFAULT 0, Interval INTEGER DEFAULT 0);"
    "INSERT INTO Settings VALUES ('UpdateADServerInterval', '604800'), ('LastTimeUpdateADServer', '0');"
    "INSERT INTO ADSettings VALUES ('main_menu', 0, 'Tolvek', 0, 3), ('pause_menu', 0, 'Tolvek', 0, 3),"
    " ('result_screen', 0, 'Tolvek', 0, 3);";

void checkRows()
{
    // Whatever the reply, the column values stay inside what a reply may set.
    Torvane::DatabaseIterator it("Show,PreferAD,Flavor,Interval", "ADSettings");
    int rows = 0;
    while (it.next()) {
        ++rows;
        const int show = it.getIntAtIndex(0);
        const std::string prefer = it.getStringAtIndex(1);
        const int flavour = it.getIntAtIndex(2);
        const int interval = it.getIntAtIndex(3);
        if (show < 0 || show > 1 || (prefer != "Tolvek" && prefer != "VerarovAroz") || flavour < 0 || flavour > 2 ||
            interval < 1 || interval > 8)
            std::abort();
    }
    if (rows != 3)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    char folder[] = "/tmp/cross-sell-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    const std::string path = std::string(folder) + "/player.db";
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
    if (!Torvane::DatabaseManager::openDatabase(path))
        std::abort();
    // The connection stays open across inputs; closing it at exit leaves the
    // leak check only what the inputs themselves left behind.
    std::atexit([] { Torvane::DatabaseManager::reset(); });
    RururuvoConstants::IAP_AD_SERVER_VERIFY = "fz7Qc2vK9";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (Rururuvo::CrossSellQuery::updateIAPADInfoToDB(body, std::nullopt))
        std::abort();
    Rururuvo::CrossSellQuery::updateIAPADInfoToDB(body, Rururuvo::CrossSellQuery::getHashedCode(body));
    checkRows();
    return 0;
}
