/*
 * Fetches cross-sell display settings over HTTP and writes them to the player database once the
 * reply's signature matches. A query passes through request(), which either parks the address
 * until the service is reachable or hands a transfer to a worker pool; the transfer's events
 * collect the "sp" header and the body, and the end of the transfer leads to
 * updateIAPADInfoToDB(). That step checks the signature, validates the whole JSON reply and then
 * writes in one transaction. The server address and check text must be loaded by loadSettings()
 * first, since request() turns queries away while either is empty. A serial number and a shared
 * liveness pointer let callbacks recognise that their query was replaced or their object
 * destroyed.
 */
#include "Host/CrossSellQuery.h"

#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Game/RururuvoConstants.h"
#include "Network/HttpTransfer.h"
#include "Network/ReachabilityService.h"
#include "Network/ServiceSettings.h"
#include "Utilities/StringHelper.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/NotificationCenter.h"
#include "Utilities/WorkerPool.h"
#include "XKVDevice.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
#include <utility>
#include <vector>

using Torvane::DatabaseManager;
using Torvane::DatabaseValue;
using Torvane::DatabaseValues;
using Torvane::Logger;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";

struct ScreenRow {
    const char* key;
    const char* screenName;
};

// Maps a key of the reply's "xSell" object to the screen name used to pick the database row. A key
// that is not listed here makes the whole reply invalid, so a new screen needs its row here before
// the service sends it.
const ScreenRow kScreenRows[] = {
    {"main_menu", "main_menu"},
    {"pause_menu", "pause_menu"},
    {"result_screen", "result_screen"},
};

// One screen's row: Show, PreferAD, Flavor and Interval, NULL where the reply
// leaves the column as it is, then the screen's name.
struct RowUpdate {
    DatabaseValues values = DatabaseValues(4, DatabaseValue(nullptr));
    bool changes = false;
};

// A JSON number with no fractional part; strings, booleans and the rest are
// not numbers here.
bool wholeNumber(const nlohmann::ordered_json& value, int64_t& number)
{
    if (value.is_number_integer()) {
        number = value.get<int64_t>();
        return true;
    }
    if (value.is_number_unsigned()) {
        const uint64_t unsignedNumber = value.get<uint64_t>();
        if (unsignedNumber > static_cast<uint64_t>(INT64_MAX))
            return false;
        number = static_cast<int64_t>(unsignedNumber);
        return true;
    }
    // A number written with a decimal point still counts when it is whole: 2.0 gives 2, while 2.5
    // is refused. The bound of 9.0e15 lies just under 2^53, up to which a double holds each whole
    // number exactly, so the cast loses nothing.
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real) || real != std::trunc(real) || std::fabs(real) > 9.0e15)
            return false;
        number = static_cast<int64_t>(real);
        return true;
    }
    return false;
}

bool inRange(const nlohmann::ordered_json& value, int64_t low, int64_t high, int64_t& number)
{
    return wholeNumber(value, number) && number >= low && number <= high;
}

// The column assignments of one screen's settings object; false when a
// present field is not valid.
bool assignmentsFor(const nlohmann::ordered_json& settings, RowUpdate& update)
{
    if (!settings.is_object())
        return false;
    int64_t number = 0;
    // Storing a value and raising the flag go together, so changes is true exactly when some
    // column was given. For {"bShow":1,"intDisplayFrequency":3} the values become 1, NULL, NULL,
    // 3. Columns set before an invalid field is met stay in update, so the caller must drop it on
    // false.
    const auto set = [&update](size_t column, DatabaseValue value) {
        update.values[column] = std::move(value);
        update.changes = true;
    };
    if (const auto show = settings.find("bShow"); show != settings.end()) {
        if (!inRange(*show, 0, 1, number))
            return false;
        set(0, static_cast<int>(number));
    }
    if (const auto type = settings.find("strType"); type != settings.end()) {
        if (!type->is_string())
            return false;
        // The match is case-sensitive, and the stored text differs from the received one: "tolvek"
        // is written as "Tolvek" and "mystery" as "VerarovAroz".
        const std::string& text = type->get_ref<const std::string&>();
        if (text != "tolvek" && text != "mystery")
            return false;
        set(1, std::string(text == "tolvek" ? "Tolvek" : "VerarovAroz"));
    }
    if (const auto style = settings.find("intStyle"); style != settings.end()) {
        if (!inRange(*style, 0, 2, number))
            return false;
        set(2, static_cast<int>(number));
    }
    if (const auto frequency = settings.find("intDisplayFrequency"); frequency != settings.end()) {
        if (!inRange(*frequency, 1, 8, number))
            return false;
        set(3, static_cast<int>(number));
    }
    return true;
}

const char* screenNameFor(const std::string& key)
{
    for (const ScreenRow& row : kScreenRows)
        if (key == row.key)
            return row.screenName;
    return nullptr;
}

bool run(int database, const char* sql)
{
    return DatabaseManager::queryDatabase(database, sql);
}

} // namespace

CrossSellQuery::CrossSellQuery() : mAlive(std::make_shared<CrossSellQuery*>(this)) {}

CrossSellQuery::~CrossSellQuery()
{
    if (mReachabilityObserver >= 0)
        Torvane::NotificationCenter::removeObserver(mReachabilityObserver);
    // Expiring the pointer comes before the cancel and the shutdown, so an event raised while the
    // transfer winds down finds no object to call.
    mAlive.reset();
    if (mConnection)
        mConnection->cancel();
    if (mWorkers)
        mWorkers->shutdown();
}

void CrossSellQuery::loadSettings()
{
    RururuvoConstants::IAP_AD_SERVER = Torvane::ServiceSettings::get("iap_ad_server");
    RururuvoConstants::IAP_AD_SERVER_VERIFY = Torvane::ServiceSettings::get("iap_ad_server_verify");
}

std::string CrossSellQuery::getHashedCode(const std::string& text)
{
    const std::string signed_ = text + RururuvoConstants::IAP_AD_SERVER_VERIFY;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(signed_.data(), signed_.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // High half of the byte first: 0x3f becomes "3f", and the 16 bytes of an MD5 digest give 32
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool CrossSellQuery::request(const std::string& address)
{
    const std::string& server = RururuvoConstants::IAP_AD_SERVER;
    if (server.empty() || RururuvoConstants::IAP_AD_SERVER_VERIFY.empty())
        return false;
    if (address.compare(0, server.size(), server) != 0) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR,
                       "Host: a cross-sell query for another address than the service's, passed on\n");
        return false;
    }
    // The address is kept for later, yet the result is false, because nothing has been sent so
    // far.
    if (!(Torvane::ReachabilityService::flagsFor(server) & Torvane::ReachabilityService::kReachable)) {
        _sendWhenReachable(address);
        return false;
    }
    // A query going out now replaces one still parked; otherwise the next reachability change
    // would send the older address and cancel this one.
    mWaitingAddress.clear();

    Torvane::HttpTransfer::Request request;
    // The token is appended with "&", so the address must already carry a "?" and its first
    // parameter.
    request.url = address + "&m_token=" + Torvane::StringHelper::percentEncodeQueryValue(XKVDevice::macInfo());
    request.caFile = Torvane::ServiceSettings::get("tls_ca_file");
    request.timeoutMilliseconds = kTimeoutMilliseconds;
    request.maxReplyBytes = kMaxReplyBytes;

    // Raised before the old transfer is cancelled, so that its late events are already stale. If
    // query 1 is running when query 2 starts, mSerial becomes 2 and the callbacks holding 1 get
    // null from current().
    const uint64_t serial = ++mSerial;
    std::weak_ptr<CrossSellQuery*> alive = mAlive;
    auto current = [alive, serial]() -> CrossSellQuery* {
        auto self = alive.lock();
        return self && (*self)->mSerial == serial ? *self : nullptr;
    };
    Torvane::HttpTransfer::Events events;
    events.headers = [current](const Torvane::HttpTransfer::Headers& headers) {
        CrossSellQuery* self = current();
        if (!self)
            return;
        // Each block of headers starts without a signature, so one from an earlier block cannot be
        // paired with a later body. If "sp" occurs twice in a block, the last value counts.
        self->mConnectionSP.reset();
        for (const auto& header : headers)
            if (header.first == "sp")
                self->mConnectionSP = header.second;
    };
    events.response = [current](long, int64_t) {
        if (CrossSellQuery* self = current())
            self->mResponseData.clear();
    };
    events.data = [current](const std::string& bytes) {
        if (CrossSellQuery* self = current())
            self->mResponseData += bytes;
    };
    events.finished = [current, serial] {
        if (CrossSellQuery* self = current())
            self->_finished(serial);
    };
    // A failed transfer never reaches updateIAPADInfoToDB(), so the stored settings and the time
    // of the last update stay as they were.
    events.failed = [current](const std::string& reason) {
        if (CrossSellQuery* self = current()) {
            self->mRunning = false;
            Logger::printf(kChannel, Logger::SEVERITY_ERROR, "connection error: %s\n", reason.c_str());
        }
    };

    mRunning = true;
    mResponseData.clear();
    mResponseData.reserve(1024);
    if (mConnection)
        mConnection->cancel();
    mConnection = std::make_shared<Torvane::HttpTransfer>(request, events);
    // Two workers: a cancelled query still winding down never holds up the next.
    if (!mWorkers)
        mWorkers = std::make_unique<Torvane::WorkerPool>(2);
    // The task holds its own reference, which keeps the transfer alive until run() returns even if
    // a newer query replaces mConnection meanwhile.
    std::shared_ptr<Torvane::HttpTransfer> transfer = mConnection;
    mWorkers->submit([transfer] { transfer->run(); });
    return true;
}

void CrossSellQuery::_sendWhenReachable(const std::string& address)
{
    // The check of a service never blocks: the game's first query of a run,
    // asked as the main menu opens, would otherwise always find it unknown.
    mWaitingAddress = address;
    // One observer serves the object's whole life. Later calls only replace the parked address,
    // and the observer does nothing while that is empty.
    if (mReachabilityObserver >= 0)
        return;
    std::weak_ptr<CrossSellQuery*> alive = mAlive;
    mReachabilityObserver = Torvane::NotificationCenter::addObserver(
        Torvane::ReachabilityService::kChangedNotification, [alive](const std::string&, const void*) {
            auto self = alive.lock();
            if (!self || (*self)->mWaitingAddress.empty())
                return;
            const std::string& server = RururuvoConstants::IAP_AD_SERVER;
            // The notice says only that something changed, so this service's state is looked up
            // again; if it is still unreachable, the address stays parked for the next notice.
            if (server.empty() ||
                !(Torvane::ReachabilityService::flagsFor(server) & Torvane::ReachabilityService::kReachable))
                return;
            // Moved into a local first: request() takes a reference and clears mWaitingAddress
            // before building the URL, which would empty its own argument if the member were
            // passed.
            const std::string waiting = std::move((*self)->mWaitingAddress);
            (*self)->mWaitingAddress.clear();
            (*self)->request(waiting);
        });
}

void CrossSellQuery::_finished(uint64_t)
{
    mRunning = false;
    const std::string body = std::move(mResponseData);
    mResponseData.clear();
    updateIAPADInfoToDB(body, mConnectionSP);
}

bool CrossSellQuery::updateIAPADInfoToDB(const std::string& body, const std::optional<std::string>& signature)
{
    // An unsigned reply could come from anyone on the way: never applied.
    if (!signature) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: cross-sell reply without its signature, refused\n");
        return false;
    }
    // The signature covers the body's exact bytes, so it is compared before parsing, and against
    // lower-case hex.
    if (RururuvoConstants::IAP_AD_SERVER_VERIFY.empty() || *signature != getHashedCode(body)) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: cross-sell reply with a wrong signature, refused\n");
        return false;
    }

    // With exceptions turned off, malformed JSON yields a discarded value, which fails the
    // is_object() tests below.
    const nlohmann::ordered_json reply = nlohmann::ordered_json::parse(body, nullptr, false);
    const auto xSell = reply.is_object() ? reply.find("xSell") : reply.end();
    if (!reply.is_object() || xSell == reply.end() || !xSell->is_object()) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Response dosen't include key of xSell.\n");
        return false;
    }
    if (const auto error = xSell->find("error"); error != xSell->end()) {
        // The replace handler matters because dump() would otherwise throw on text that is not
        // valid UTF-8.
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: cross-sell service error: %s\n",
                       error->dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return false;
    }

    // Rows are collected first and written later, so one bad entry keeps the good ones before it
    // from being stored too.
    bool valid = true;
    std::vector<RowUpdate> updates;
    for (const auto& entry : xSell->items()) {
        const char* screenName = screenNameFor(entry.key());
        RowUpdate update;
        if (!screenName || !assignmentsFor(entry.value(), update)) {
            valid = false;
            break;
        }
        // The screen name becomes the fifth value, after the four columns.
        update.values.emplace_back(std::string(screenName));
        updates.push_back(std::move(update));
    }

    // A missing interval is accepted and leaves the stored one alone; seconds is written only when
    // the field was present.
    const auto interval = reply.find("query_interval");
    int64_t seconds = 0;
    const bool intervalAccepted =
        interval == reply.end() ||
        inRange(*interval, RururuvoConstants::IAP_AD_SERVER_UPDATE_MIN, RururuvoConstants::IAP_AD_SERVER_UPDATE_MAX,
                seconds);
    // An unknown screen, a bad field or an interval out of range discards all settings, but the
    // transaction below still records the update time and the function returns true.
    const bool apply = valid && intervalAccepted;

    const int database = DatabaseManager::firstEntryInMap();
    if (!run(database, "BEGIN")) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: the cross-sell settings could not be written\n");
        return false;
    }
    // Once a write fails, the short-circuit skips each later store and the COMMIT, leaving the
    // rollback to undo what was written. A failed COMMIT is rolled back as well.
    bool written = true;
    if (apply) {
        for (const RowUpdate& update : updates) {
            // An object without fields changes nothing.
            if (!update.changes)
                continue;
            written = written && PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_CROSS_SELL, update.values);
        }
        if (interval != reply.end())
            written = written && PlayerDatabaseWrites::store(
                                     PlayerDatabaseWrites::PW_SETTING,
                                     {std::to_string(seconds), std::string("UpdateADServerInterval")});
    }
    written = written && PlayerDatabaseWrites::store(
                             PlayerDatabaseWrites::PW_SETTING,
                             {std::to_string(Torvane::DateTime::getCurrentUnixLocalTime()),
                              std::string("LastTimeUpdateADServer")});
    written = written && run(database, "COMMIT");
    if (!written) {
        run(database, "ROLLBACK");
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Host: the cross-sell settings could not be written\n");
        return false;
    }
    return true;
}

} // namespace Rururuvo
