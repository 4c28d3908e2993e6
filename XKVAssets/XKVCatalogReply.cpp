/*
 * Turns the text of a catalog reply into asset records. parse() applies the cheap limits, size and
 * nesting depth, to the raw text, then builds the JSON tree and walks to the entry array. Each
 * entry goes through recordFromEntry(), which reads members with small typed readers and then
 * applies the rules for names and digests. A bad entry costs only itself: its reason comes back as
 * text and is logged, while its neighbours are kept.
 */
#include "XKVCatalogReply.h"

#include "Utilities/Logger.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace {

const char* const kChannel = "XKVAssetMgr";
// Arrays and objects count alike. An entry of a well-formed reply already sits at depth 4: root,
// "result", "data", entry.
constexpr int kMaxDepth = 32;

// nlohmann builds any depth it is given; a reply nested past anything the
// service sends is refused before parsing.
bool nestingWithin(const std::string& body, int maxDepth)
{
    // Counts open brackets outside strings, so a text such as "[[[" adds nothing. Balance is not
    // checked here; the parser refuses a body whose brackets do not match.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // Steps over the escaped character, so that \" inside a string does not end it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool readText(const nlohmann::json& entry, const char* member, std::string& out, std::string& reason)
{
    // A missing member is no error and leaves out as it was; one that is present with another
    // type, null included, fails the entry. The two readers below keep the same rule.
    const auto it = entry.find(member);
    if (it == entry.end())
        return true;
    if (!it->is_string()) {
        reason = std::string("\"") + member + "\" is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool readFlag(const nlohmann::json& entry, const char* member, bool& out, std::string& reason)
{
    const auto it = entry.find(member);
    if (it == entry.end())
        return true;
    if (!it->is_boolean()) {
        reason = std::string("\"") + member + "\" is not a boolean";
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool readSize(const nlohmann::json& entry, const char* member, uint64_t& out, std::string& reason)
{
    const auto it = entry.find(member);
    if (it == entry.end())
        return true;
    // A value above the limit falls through both tests to the error: 2^53 = 9007199254740992 is
    // taken, one more is refused. So are -1 and 1024.0, since a float is not an integer here.
    if (it->is_number_unsigned() && it->get<uint64_t>() <= XKVCatalogReply::kMaxSize) {
        out = it->get<uint64_t>();
        return true;
    }
    if (it->is_number_integer() && it->get<int64_t>() >= 0 &&
        static_cast<uint64_t>(it->get<int64_t>()) <= XKVCatalogReply::kMaxSize) {
        out = static_cast<uint64_t>(it->get<int64_t>());
        return true;
    }
    reason = std::string("\"") + member + "\" is not a size";
    return false;
}

bool recordFromEntry(const nlohmann::json& entry, XKVAsset& record, std::string& reason)
{
    if (!entry.is_object()) {
        reason = "not an object";
        return false;
    }
    std::string fileName;
    // Tells a missing "fileName", which is allowed, from one given as "", which goes to
    // isSafeFileName() and is refused.
    bool fileNamed = entry.contains("fileName");
    // The chain stops at the first failure with its reason set. The record may be half filled by
    // then, so a caller must drop it on false.
    if (!readText(entry, "asset", record.assetName, reason) ||
        !readText(entry, "assetVersion", record.assetVersion, reason) ||
        !readText(entry, "assetQuality", record.assetQuality, reason) ||
        !readText(entry, "assetType", record.userAssetType, reason) ||
        !readText(entry, "fileName", fileName, reason) || !readText(entry, "language", record.assetLocale, reason) ||
        !readText(entry, "sha256", record.sha256, reason) || !readFlag(entry, "archive", record.isArchive, reason) ||
        !readFlag(entry, "extractToSubdirectory", record.doExtractToSubdirectory, reason) ||
        !readSize(entry, "fileSize", record.fileSizeCompressed, reason) ||
        !readSize(entry, "fileSizeUncompressed", record.fileSizeUncompressed, reason))
        return false;
    if (record.assetName.empty() || record.assetVersion.empty()) {
        reason = "\"asset\" and \"assetVersion\" are required";
        return false;
    }
    if (fileNamed && !XKVCatalogReply::isSafeFileName(fileName)) {
        reason = "unsafe \"fileName\"";
        return false;
    }
    if (entry.contains("sha256") && !XKVCatalogReply::isDigest(record.sha256)) {
        reason = "\"sha256\" is not 64 hex digits";
        return false;
    }
    // One spelling, so that a digest sent in capitals equals the same one in lower case.
    for (char& c : record.sha256)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    record.assetFileName = fileName;
    if (record.userAssetType.empty())
        record.userAssetType = XKVAsset::kUndefinedType;
    // Set here and not read from the entry, so a reply cannot mark an asset as installed or
    // verified.
    record.deploymentType = AssetTypeRequired;
    record.isInstalled = false;
    record.isVerified = false;
    return true;
}

} // namespace

bool XKVCatalogReply::isSafeFileName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxFileNameLength)
        return false;
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string segment = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty segment comes from a leading, doubled or trailing slash: "/a", "a//b" and "a/"
        // end here.
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        for (char c : segment) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
                return false;
        }
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool XKVCatalogReply::isDigest(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool XKVCatalogReply::parse(const std::string& body, std::vector<XKVAsset>& records)
{
    // Cleared first, so a failed query leaves no records from an earlier call.
    records.clear();
    if (body.size() > kMaxReplyBytes || !nestingWithin(body, kMaxDepth))
        return false;
    const nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    const auto result = root.find("result");
    if (result == root.end() || !result->is_object())
        return true;
    const auto data = result->find("data");
    if (data == result->end() || !data->is_array())
        return true;
    size_t index = 0;
    for (const auto& entry : *data) {
        XKVAsset record;
        std::string reason;
        if (recordFromEntry(entry, record, reason))
            records.push_back(std::move(record));
        else
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "catalog reply entry %zu skipped: %s\n", index, reason.c_str());
        // Counts skipped entries too, so the logged number is the position in the reply.
        ++index;
    }
    return true;
}
