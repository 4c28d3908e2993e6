/*
 * Turns kept results into one JSON text and back, and keeps that text in a file that outlives the
 * run. Writing goes from format through formatReadable, which tries the text on parse, to save,
 * which replaces the file and syncs its folder. Reading goes from load, which bounds what it takes
 * from the file, to parse, which accepts a journal whole or not at all. append runs both paths in
 * turn to add one result. Nothing is held between calls, so the file is the only state.
 */
#include "PlayerData/ResultJournal.h"

#include "IO/FileHelper.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace Rururuvo {

namespace {

using Kind = PlayerDatabaseWrites::Kind;
using Torvane::DatabaseValue;

const char* const kJournalName = "kept-results";
// parse takes this number alone, so raising it makes the journals already on disk unreadable.
const int kVersion = 1;
// Objects and arrays nest six deep in a journal (journal, results, result,
// writes, write, values); the parser is never handed one that nests deeper.
const int kMaxDepth = 6;

// The journal names writes, not their place in the list, so that a list that
// grows between two runs still reads the old journal right.
const char* kindName(Kind kind)
{
    using W = PlayerDatabaseWrites;
    // These strings are the file format: after a rename, parse refuses a journal that holds the
    // old name. A new kind needs a case here before it can be kept.
    switch (kind) {
    case W::PW_BOOKING: return "booking";
    case W::PW_COLLECTIBLE_FOUND: return "collectible_found";
    case W::PW_LEVEL_UNLOCK: return "level_unlock";
    case W::PW_LEVEL_UNLOCK_BY_NAME: return "level_unlock_by_name";
    case W::PW_LEVEL_UNLOCK_BY_FILE: return "level_unlock_by_file";
    case W::PW_BONUS_LEVEL_UNLOCK: return "bonus_level_unlock";
    case W::PW_COLLECTIBLE_FOUND_BY_NAME: return "collectible_found_by_name";
    case W::PW_PACK_UNLOCK: return "pack_unlock";
    case W::PW_PACK_UNLOCK_BY_ID: return "pack_unlock_by_id";
    case W::PW_PACK_PLAYED: return "pack_played";
    case W::PW_PACK_ALERTED: return "pack_alerted";
    case W::PW_COLLECTIBLE_UNLOCK: return "collectible_unlock";
    case W::PW_COLLECTIBLE_VIEWED: return "collectible_viewed";
    case W::PW_FOOD_UNLOCK: return "food_unlock";
    case W::PW_FOOD_VIEWED: return "food_viewed";
    case W::PW_CHALLENGE_BOOKING: return "challenge_booking";
    case W::PW_CHALLENGE_COMPLETED: return "challenge_completed";
    case W::PW_ACHIEVEMENT: return "achievement";
    case W::PW_SETTING: return "setting";
    case W::PW_SETTING_INSERT: return "setting_insert";
    case W::PW_SETTING_DELETE: return "setting_delete";
    case W::PW_EVENT_VALUE: return "event_value";
    case W::PW_EVENT_COUNTER: return "event_counter";
    case W::PW_INSTALL_ID: return "install_id";
    case W::PW_LANGUAGE: return "language";
    case W::PW_AGE: return "age";
    case W::PW_HUB_ALERT_SEEN: return "hub_alert_seen";
    case W::PW_CROSS_SELL: return "cross_sell";
    case W::PW_CLOUD_LEVEL: return "cloud_level";
    case W::PW_CLOUD_PACK: return "cloud_pack";
    case W::PW_CLOUD_COLLECTIBLE: return "cloud_collectible";
    case W::PW_CLOUD_FOOD: return "cloud_food";
    case W::PW_HELD_COMMAND: return "held_command";
    case W::PW_HELD_COMMANDS_CLEAR: return "held_commands_clear";
    case W::PW_HELD_COMMAND_REPLAYED: return "held_command_replayed";
    case W::PW_DEVELOPER_UNLOCK_PACKS: return "developer_unlock_packs";
    case W::PW_DEVELOPER_UNLOCK_LEVELS: return "developer_unlock_levels";
    case W::PW_DEVELOPER_FINISH_LEVELS: return "developer_finish_levels";
    case W::PW_DEVELOPER_STAR_LEVELS: return "developer_star_levels";
    case W::PW_DEVELOPER_STAR_MYSTERY: return "developer_star_mystery";
    case W::PW_DEVELOPER_UNLOCK_COLLECTIBLES: return "developer_unlock_collectibles";
    case W::PW_DEVELOPER_COMPLETE_CHALLENGES: return "developer_complete_challenges";
    case W::PW_DEVELOPER_UNLOCK_FOOD: return "developer_unlock_food";
    case W::PW_DEVELOPER_OPEN_FIRST_LEVELS: return "developer_open_first_levels";
    case W::PW_KIND_COUNT: break;
    }
    return nullptr;
}

// Searches by way of kindName, so one table serves both directions and the two cannot drift apart.
// Kinds without a name are skipped, and `kind` is left as it was when nothing matches.
bool kindNamed(const std::string& name, Kind& kind)
{
    for (int i = 0; i < PlayerDatabaseWrites::PW_KIND_COUNT; ++i) {
        const char* known = kindName(static_cast<Kind>(i));
        if (known && name == known) {
            kind = static_cast<Kind>(i);
            return true;
        }
    }
    return false;
}

// The two integer types share one JSON form, so a 32-bit value comes back as a 64-bit one. Doubles
// keep their type, since 2.0 is dumped as 2.0 and not as 2, but NaN and infinity are dumped as
// null and come back as NULL.
nlohmann::json valueJson(const DatabaseValue& value)
{
    switch (value.getType()) {
    case DatabaseValue::TYPE_NULL: return nullptr;
    case DatabaseValue::TYPE_INT:
    case DatabaseValue::TYPE_INT64: return value.getInteger();
    case DatabaseValue::TYPE_DOUBLE: return value.getDouble();
    case DatabaseValue::TYPE_TEXT: break;
    }
    return value.getText();
}

bool jsonValue(const nlohmann::json& json, DatabaseValue& value)
{
    // The unsigned test has to come before the integer one, which is true for unsigned numbers as
    // well: 9223372036854775808 is one above INT64_MAX and would otherwise turn negative.
    // Booleans, arrays, objects and overlong texts fall through to the refusal.
    if (json.is_null())
        value = DatabaseValue(nullptr);
    else if (json.is_number_unsigned() && json.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return false;
    else if (json.is_number_integer())
        value = DatabaseValue(static_cast<long long>(json.get<int64_t>()));
    else if (json.is_number_float())
        value = DatabaseValue(json.get<double>());
    else if (json.is_string() && json.get_ref<const std::string&>().size() <= ResultJournal::kMaxTextBytes)
        value = DatabaseValue(json.get<std::string>());
    else
        return false;
    return true;
}

// Accepts just the form newToken makes: kTokenLength hex digits in lower case. "A" to "F" are
// refused.
bool isToken(const nlohmann::json& json)
{
    if (!json.is_string())
        return false;
    const std::string& token = json.get_ref<const std::string&>();
    if (token.size() != ResultJournal::kTokenLength)
        return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Brackets outside strings, counted before the parser sees the text.
bool nestsTooDeep(const std::string& text)
{
    // The deepest part of a proper journal, {"results":[{"writes":[{"values":[, brings the depth
    // to 6 and passes; a seventh open bracket is refused. Brackets inside a string don't count,
    // and the character after a backslash is skipped so that \" does not end the string. Whether
    // brackets match is left to the parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Equal size plus the presence of each key means exactly these keys, given that the caller names
// none twice. A field added to the format is therefore refused by readers that do not know it.
bool hasOnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> keys)
{
    if (!object.is_object() || object.size() != keys.size())
        return false;
    for (const char* key : keys)
        if (!object.contains(key))
            return false;
    return true;
}

bool parseWrite(const nlohmann::json& json, ResultWrite& write, std::string& reason)
{
    // The keys are checked first because operator[] on a const object must not be asked for a
    // missing key. The order of the conditions matters for the same reason.
    if (!hasOnlyKeys(json, {"kind", "values"}) || !json["kind"].is_string() || !json["values"].is_array()) {
        reason = "a write is not {kind, values}";
        return false;
    }
    const std::string& name = json["kind"].get_ref<const std::string&>();
    if (!kindNamed(name, write.kind)) {
        reason = "a write of an unknown kind";
        return false;
    }
    const nlohmann::json& values = json["values"];
    // The values are bound to the parameters of the write's statement, so their number must agree.
    // A journal from before a write gained or lost a parameter is refused here.
    if (values.size() != PlayerDatabaseWrites::of(write.kind).parameters.size()) {
        reason = "a write of " + name + " with the wrong number of values";
        return false;
    }
    for (const nlohmann::json& value : values) {
        DatabaseValue parsed(nullptr);
        if (!jsonValue(value, parsed)) {
            reason = "a value of a write of " + name + " that is no number, text or null";
            return false;
        }
        write.values.push_back(std::move(parsed));
    }
    return true;
}

bool parseResult(const nlohmann::json& json, KeptResult& result, std::string& reason)
{
    if (!hasOnlyKeys(json, {"token", "writes"}) || !isToken(json["token"]) || !json["writes"].is_array()) {
        reason = "a result is not {token, writes}";
        return false;
    }
    const nlohmann::json& writes = json["writes"];
    // A result without writes would have nothing to land, so it counts as damage and not as an
    // empty success.
    if (writes.empty() || writes.size() > ResultJournal::kMaxWrites) {
        reason = "a result with no writes or too many";
        return false;
    }
    result.token = json["token"].get<std::string>();
    for (const nlohmann::json& write : writes) {
        // The kind is only a placeholder: parseWrite fills the new element in place and sets the
        // real kind before it adds values. On failure a half-filled write stays behind, which
        // parse throws away with its local list.
        result.writes.push_back(ResultWrite{PlayerDatabaseWrites::PW_BOOKING, {}});
        if (!parseWrite(write, result.writes.back(), reason))
            return false;
    }
    return true;
}

// False with errno set when the folder's entries may not be on disk.
bool syncFolderOf(const std::string& path)
{
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    // close may change errno, and save words its reason from it, so the value fsync left is put
    // back.
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

// Why a journal could not be written, as the log lines around it say it; a
// cause with no words of its own is named as the system names it.
std::string whyNotWritten(int error, const std::string& described)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the disk is read-only";
    case EACCES:
    case EPERM: return "the folder takes no file";
    case EIO: return "the disk failed a write";
    default: return described.empty() ? std::strerror(error) : described;
    }
}

bool exists(const std::string& path)
{
    // lstat looks at the name itself, so a link whose target is gone still counts as taken.
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string ResultJournal::format(const std::vector<KeptResult>& results)
{
    nlohmann::json list = nlohmann::json::array();
    for (const KeptResult& result : results) {
        nlohmann::json writes = nlohmann::json::array();
        for (const ResultWrite& write : result.writes) {
            nlohmann::json values = nlohmann::json::array();
            for (const DatabaseValue& value : write.values)
                values.push_back(valueJson(value));
            writes.push_back({{"kind", kindName(write.kind)}, {"values", std::move(values)}});
        }
        list.push_back({{"token", result.token}, {"writes", std::move(writes)}});
    }
    // The dump is compact with its keys sorted: no results give
    // {"journal":"kept-results","results":[],"version":1} and a newline.
    const nlohmann::json journal = {{"journal", kJournalName}, {"version", kVersion}, {"results", std::move(list)}};
    // Texts the game stores are its own or come from content; anything that is
    // not UTF-8 is written replaced rather than failing the whole journal.
    return journal.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool ResultJournal::formatReadable(const std::vector<KeptResult>& results, std::string& text, std::string& reason)
{
    // Read back by the start's own reader, so that the two never disagree on
    // a limit; the writer's replacement of bytes that are not UTF-8 can make
    // a text longer than the game wrote it.
    text = format(results);
    // Serves the check alone and is dropped afterwards. On a refusal the reason is the one parse
    // gave, and the text is emptied so that it cannot be saved by mistake.
    std::vector<KeptResult> readBack;
    if (parse(text, readBack, reason))
        return true;
    text.clear();
    return false;
}

bool ResultJournal::parse(const std::string& text, std::vector<KeptResult>& results, std::string& reason)
{
    results.clear();
    // Size and depth are tested before the parser runs, so that an oversized or deeply nested text
    // costs it neither memory nor stack.
    if (text.size() > kMaxBytes) {
        reason = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    if (nestsTooDeep(text)) {
        reason = "nested deeper than a journal";
        return false;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value, which has to be
    // tested before anything else is asked of it.
    const nlohmann::json journal = nlohmann::json::parse(text, nullptr, false);
    if (journal.is_discarded()) {
        reason = "not JSON";
        return false;
    }
    // hasOnlyKeys also turns away a top level that is no object. The version needs its integer
    // test because the JSON library compares 1.0 and 1 as equal.
    if (!hasOnlyKeys(journal, {"journal", "version", "results"}) || journal["journal"] != kJournalName ||
        !journal["version"].is_number_integer() || journal["version"] != kVersion || !journal["results"].is_array()) {
        reason = "not a journal of kept results of this version";
        return false;
    }
    if (journal["results"].size() > kMaxResults) {
        reason = "more than " + std::to_string(kMaxResults) + " results";
        return false;
    }
    // Results are gathered apart and handed over at the end: one bad result refuses the whole
    // journal and leaves the caller's list empty, not half filled.
    std::vector<KeptResult> parsed;
    for (const nlohmann::json& result : journal["results"]) {
        parsed.emplace_back();
        if (!parseResult(result, parsed.back(), reason))
            return false;
    }
    results = std::move(parsed);
    return true;
}

bool ResultJournal::save(const std::string& path, const std::string& text)
{
    std::string reason;
    return save(path, text, reason);
}

bool ResultJournal::save(const std::string& path, const std::string& text, std::string& reason)
{
    int error = 0;
    std::string described;
    if (!Torvane::FileHelper::replaceFileContents(path, text, described, &error)) {
        reason = whyNotWritten(error, described);
        return false;
    }
    // The file's new directory entry lasts through a power cut only once the folder is synced too.
    // When this step fails the new text is already in place, so false does not mean that the old
    // journal is still there.
    if (!syncFolderOf(path)) {
        reason = whyNotWritten(errno, "");
        return false;
    }
    return true;
}

// A missing file is a success with `found` false and an empty text. Whatever else stands at the
// path sets `found`, even if it cannot be read, so a caller can tell damage from absence.
bool ResultJournal::load(const std::string& path, std::string& text, bool& found, std::string& reason)
{
    text.clear();
    found = false;
    // O_NOFOLLOW makes a link in the journal's place fail with ELOOP, and O_NONBLOCK keeps the
    // open from waiting on a pipe that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        found = true;
        reason = errno == ELOOP ? "a link" : "unreadable";
        return false;
    }
    found = true;
    struct stat info;
    // The open descriptor is examined, not the path, so the file checked is the one then read.
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!read)
        reason = "not a regular file";
    else if (static_cast<size_t>(info.st_size) > kMaxBytes) {
        reason = "larger than " + std::to_string(kMaxBytes) + " bytes";
        read = false;
    }
    // One byte more than the bound shows a file that grew after the check.
    char buffer[4096];
    // Short reads are simply appended, and a read broken off by a signal is tried again. Since the
    // bound is tested after each append, the text outgrows it by at most one buffer, 4096 bytes,
    // before the loop ends.
    while (read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = "unreadable";
            read = false;
        } else if (n == 0) {
            break;
        } else {
            text.append(buffer, static_cast<size_t>(n));
            if (text.size() > kMaxBytes) {
                reason = "larger than " + std::to_string(kMaxBytes) + " bytes";
                read = false;
            }
        }
    }
    close(fd);
    if (!read)
        text.clear();
    return read;
}

// Rewrites the whole journal with one result more; a missing file counts as an empty list. A
// journal that cannot be loaded or parsed is left as it is, and the new result is not written.
bool ResultJournal::append(const std::string& path, const KeptResult& result, std::string& reason)
{
    std::string text;
    bool found = false;
    std::vector<KeptResult> results;
    if (!load(path, text, found, reason) || (found && !parse(text, results, reason)))
        return false;
    // Added last, because the order in the file is the order in which the results were made.
    results.push_back(result);
    // A journal the next start refuses would lose every result in it, the
    // former run's included.
    if (!formatReadable(results, text, reason)) {
        // Set before any save, so the file on disk keeps its former results. The prefix completes
        // the reason from parse, as in "with it the journal would be larger than ... bytes".
        reason = "with it the journal would be " + reason;
        return false;
    }
    return save(path, text, reason);
}

bool ResultJournal::remove(const std::string& path)
{
    // A journal that is already gone counts as removed, so a second call succeeds too.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    syncFolderOf(path);
    return true;
}

bool ResultJournal::setAside(const std::string& path)
{
    for (int n = 0; n < 100; ++n) {
        // The names tried are ".damaged", then ".damaged-1" up to ".damaged-99". rename would
        // silently replace a file of the same name, so taken names are passed over and earlier
        // damaged journals are kept.
        const std::string aside = path + ".damaged" + (n == 0 ? std::string() : "-" + std::to_string(n));
        if (exists(aside))
            continue;
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            syncFolderOf(path);
            return true;
        }
        // Only a taken name leads to another try. A failed rename ends the search and leaves the
        // journal where it was.
        return false;
    }
    return false;
}

std::string ResultJournal::newToken()
{
    static const char kHex[] = "0123456789abcdef";
    std::random_device entropy;
    std::string token;
    while (token.size() < kTokenLength) {
        // Each draw gives up to eight digits, lowest four bits first: 0x1234abcd adds "dcba4321".
        // The inner length test cuts the last draw short when kTokenLength is no multiple of
        // eight.
        const unsigned int bits = entropy();
        for (int shift = 0; shift < 32 && token.size() < kTokenLength; shift += 4)
            token += kHex[(bits >> shift) & 15];
    }
    return token;
}

} // namespace Rururuvo
