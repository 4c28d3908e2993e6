/*
 * Holds the journal of kept results to its rules on two levels. As text, format and parse must
 * undo each other, and parse must turn down whatever is malformed; these tests touch no disk. As a
 * file, load, save, append, setAside and remove work on a path in a folder made anew for each
 * test. The helpers spell the journal's JSON out by hand instead of calling format, so parse is
 * measured against the literal layout. parse, load and append return a bool and give their reason
 * through a string; load also tells whether anything was there.
 */
#include "PlayerData/ResultJournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Rururuvo::KeptResult;
using Rururuvo::PlayerDatabaseWrites;
using Rururuvo::ResultJournal;
using Torvane::DatabaseValue;

namespace {

// 32 lower-case hex digits. The same digits with capital letters, or only four of them, make parse
// refuse the journal in the cases below.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// Pastes the results between the brackets unchecked: the caller supplies the commas between them,
// and can pass broken ones on purpose.
std::string journalWith(const std::string& results)
{
    return R"({"journal":"kept-results","version":1,"results":[)" + results + "]}";
}

// The values come with their own brackets, so a case can hand in seven or nine instead of the
// eight a booking takes. Each result built here carries the same token, which parse accepts even
// twice in one journal.
std::string booking(const std::string& values = R"([1,1,0,2,250,3,"LP_A","LN_A"])")
{
    return R"({"token":")" + kToken + R"(","writes":[{"kind":"booking","values":)" + values + "}]}";
}

class ResultJournalFiles : public ::testing::Test {
protected:
    // Only the path is prepared; no journal exists until a test writes one.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be an array of its own and
        // not a pointer to a literal.
        char pattern[] = "/tmp/rururuvo-journal-XXXXXX";
        // A fatal failure in SetUp keeps gtest from running the test body, so no test builds its
        // paths on an empty folder name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mPath = mFolder + "/" + ResultJournal::kFileName;
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    // Binary mode keeps the bytes as given, and the stream closes on return, so a load that
    // follows sees the complete file.
    void write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::string mFolder;
    std::string mPath;
};

// Every kind of value a write binds comes back as it went out: a journal that
// changed a count's type or a name's bytes would store another result.
TEST(ResultJournalTest, WhatIsWrittenReadsBackTheSame)
{
    std::vector<KeptResult> results(2);
    results[0].token = ResultJournal::newToken();
    // 2147483647 is the largest 32-bit int. The name mixes a two-byte UTF-8 letter with quotes and
    // a newline, which JSON can only hold escaped.
    results[0].writes.push_back({PlayerDatabaseWrites::PW_BOOKING,
                                 {1, 0, 0, 3, 2147483647, 12, "LP_ONE", std::string("N\xC3\xA4me \"q\"\n")}});
    results[0].writes.push_back({PlayerDatabaseWrites::PW_LEVEL_UNLOCK, {"LP_ONE", "LN_TWO"}});
    results[1].token = ResultJournal::newToken();
    // Nulls stand between numbers to show that they keep their places, and 9000000000 does not fit
    // in 32 bits.
    results[1].writes.push_back({PlayerDatabaseWrites::PW_CLOUD_LEVEL,
                                 {nullptr, 1, nullptr, 9000000000LL, nullptr, "LN_A", "LP_A"}});
    // 62.5 has an exact binary form, so the trip through decimal text can be compared for
    // equality.
    results[1].writes.push_back({PlayerDatabaseWrites::PW_ACHIEVEMENT, {62.5, "ACH_OCD"}});

    std::vector<KeptResult> read;
    std::string reason;
    ASSERT_TRUE(ResultJournal::parse(ResultJournal::format(results), read, reason)) << reason;
    ASSERT_EQ(read.size(), results.size());
    EXPECT_NE(results[0].token, results[1].token);
    for (size_t r = 0; r < results.size(); ++r) {
        EXPECT_EQ(read[r].token, results[r].token);
        // Fatal, as are the other size checks, because the loops below index both sides by the
        // sent sizes.
        ASSERT_EQ(read[r].writes.size(), results[r].writes.size());
        for (size_t w = 0; w < results[r].writes.size(); ++w) {
            EXPECT_EQ(read[r].writes[w].kind, results[r].writes[w].kind);
            const auto& sent = results[r].writes[w].values;
            const auto& got = read[r].writes[w].values;
            ASSERT_EQ(got.size(), sent.size());
            for (size_t v = 0; v < sent.size(); ++v) {
                SCOPED_TRACE("result " + std::to_string(r) + ", write " + std::to_string(w) + ", value " +
                             std::to_string(v));
                // The journal does not keep an integer's width: a 3 sent as TYPE_INT comes back as
                // TYPE_INT64. Integers are therefore compared by number and by the type parse
                // gives them, the other values as a whole.
                const bool integral = sent[v].getType() == DatabaseValue::TYPE_INT ||
                                      sent[v].getType() == DatabaseValue::TYPE_INT64;
                if (integral) {
                    EXPECT_EQ(got[v].getType(), DatabaseValue::TYPE_INT64);
                    EXPECT_EQ(got[v].getInteger(), sent[v].getInteger());
                } else {
                    EXPECT_EQ(got[v], sent[v]);
                }
            }
        }
    }
}

// A journal is outside data when it is read back: whatever is not exactly a
// journal is refused whole, so no half of a damaged one is ever stored.
TEST(ResultJournalTest, ADamagedOrHostileJournalIsRefusedWhole)
{
    // Five thousand lists opened and none closed: parse has to return false here, not run out of
    // stack.
    std::string deep(5000, '[');
    std::string manyResults;
    // The <= makes this kMaxResults + 1 results, one more than parse takes.
    for (size_t i = 0; i <= ResultJournal::kMaxResults; ++i)
        manyResults += (i ? "," : "") + booking();
    // Serves twice: its first half is the journal cut short, and parsed whole at the end it shows
    // that the builders produce something valid.
    const std::string whole = journalWith(booking() + "," + booking());
    // Where possible a case breaks a single rule, so that nothing else can explain the refusal.
    // The one larger than the bound is a valid journal followed by spaces, which JSON allows,
    // leaving its size as the only ground.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "kept results"},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"another file's JSON", R"({"journal":"settings","version":1,"results":[]})"},
        {"a later version", R"({"journal":"kept-results","version":2,"results":[]})"},
        {"a key more", R"({"journal":"kept-results","version":1,"results":[],"more":1})"},
        {"results not a list", R"({"journal":"kept-results","version":1,"results":{}})"},
        {"a short token", journalWith(R"({"token":"0123","writes":[{"kind":"booking","values":[1,1,0,2,250,3,"P","L"]}]})")},
        {"a token in capitals",
         journalWith(R"({"token":"0123456789ABCDEF0123456789ABCDEF","writes":[{"kind":"level_unlock","values":["P","L"]}]})")},
        {"a result without writes", journalWith(R"({"token":")" + kToken + R"(","writes":[]})")},
        {"a kind the game does not write",
         journalWith(R"({"token":")" + kToken + R"(","writes":[{"kind":"drop_table","values":[]}]})")},
        {"a value too few", journalWith(booking(R"([1,1,0,2,250,3,"LP_A"])"))},
        {"a value too many", journalWith(booking(R"([1,1,0,2,250,3,"LP_A","LN_A",4])"))},
        {"a value that is a list", journalWith(booking(R"([1,1,0,2,250,3,"LP_A",["LN_A"]])"))},
        {"a value that is true", journalWith(booking(R"([true,1,0,2,250,3,"LP_A","LN_A"])"))},
        {"a text too long", journalWith(booking(R"([1,1,0,2,250,3,"LP_A",")" +
                                                std::string(ResultJournal::kMaxTextBytes + 1, 'x') + "\"]"))},
        {"too many results", journalWith(manyResults)},
        {"nested thousands deep", deep},
        {"larger than the bound", journalWith(booking()) + std::string(ResultJournal::kMaxBytes, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one element, so finding it empty afterwards proves that parse clears the
        // caller's list when it refuses.
        std::vector<KeptResult> results(1);
        std::string reason;
        EXPECT_FALSE(ResultJournal::parse(c.text, results, reason));
        EXPECT_TRUE(results.empty());
        EXPECT_FALSE(reason.empty());
    }
    std::vector<KeptResult> results;
    std::string reason;
    EXPECT_TRUE(ResultJournal::parse(whole, results, reason)) << "the whole journal the cases cut: " << reason;
}

// The journal is read only as a plain file of bounded size: a link could
// make the game read (and set aside) a file it never wrote.
TEST_F(ResultJournalFiles, OnlyAPlainFileOfBoundedSizeIsRead)
{
    std::string text;
    std::string reason;
    // Starts as true so that load has to set it to false itself for a missing file.
    bool found = true;
    EXPECT_TRUE(ResultJournal::load(mPath, text, found, reason));
    EXPECT_FALSE(found) << "no journal is no fault";

    const std::string elsewhere = mFolder + "/elsewhere.json";
    write(elsewhere, journalWith(booking()));
    // The link leads to a valid journal: a load that followed it would succeed, so the refusal is
    // for the link itself.
    std::filesystem::create_symlink(elsewhere, mPath);
    EXPECT_FALSE(ResultJournal::load(mPath, text, found, reason));
    // Together with the false result this tells a caller that something is at the path but cannot
    // be used, unlike a missing journal.
    EXPECT_TRUE(found);
    std::filesystem::remove(mPath);

    std::filesystem::create_directory(mPath);
    EXPECT_FALSE(ResultJournal::load(mPath, text, found, reason));
    std::filesystem::remove(mPath);

    // One byte over the bound, the smallest size that must be refused.
    write(mPath, std::string(ResultJournal::kMaxBytes + 1, ' '));
    EXPECT_FALSE(ResultJournal::load(mPath, text, found, reason));
    EXPECT_TRUE(text.empty());
}

// A damaged journal goes aside under a free name, even when the first one is
// taken by a folder, and a save replaces the journal whole.
TEST_F(ResultJournalFiles, ADamagedJournalGoesAsideAndASaveReplacesTheWhole)
{
    // Takes the first name setAside would use, which pushes the file on to the one ending in -1.
    std::filesystem::create_directory(mPath + ".damaged");
    write(mPath, "damaged");
    ASSERT_TRUE(ResultJournal::setAside(mPath));
    EXPECT_FALSE(std::filesystem::exists(mPath));
    std::ifstream aside(mPath + ".damaged-1");
    std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "damaged");

    ASSERT_TRUE(ResultJournal::save(mPath, "first"));
    // The second save meets an existing file; reading back exactly "second" shows it neither
    // appended nor failed.
    ASSERT_TRUE(ResultJournal::save(mPath, "second"));
    std::string text;
    std::string reason;
    bool found = false;
    ASSERT_TRUE(ResultJournal::load(mPath, text, found, reason));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(std::filesystem::exists(mPath + ".new")) << "no temporary file stays behind";
    EXPECT_TRUE(ResultJournal::remove(mPath));
    EXPECT_FALSE(std::filesystem::exists(mPath));
    EXPECT_TRUE(ResultJournal::remove(mPath)) << "a journal already gone is removed";
}

// A result added before the bookings hold the journal joins what a former
// run left there; a journal the next start could not read back is never
// written, and one it would set aside is left as it is.
TEST_F(ResultJournalFiles, AnAddedResultKeepsWhatTheJournalHeld)
{
    // One result with a fresh token and a single write, whose only value is the address.
    const auto held = [](const std::string& address) {
        return KeptResult{ResultJournal::newToken(), {{PlayerDatabaseWrites::PW_HELD_COMMAND, {address}}}};
    };
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this lambda has
    // to return the results.
    const auto readBack = [this] {
        std::string text, reason;
        bool found = false;
        std::vector<KeptResult> results;
        EXPECT_TRUE(ResultJournal::load(mPath, text, found, reason) && ResultJournal::parse(text, results, reason))
            << reason;
        return results;
    };
    std::string reason;
    // Nothing is at the path yet, and append takes that as an empty journal, not as a failure.
    ASSERT_TRUE(ResultJournal::append(mPath, held("x://level:a"), reason)) << reason;
    write(mPath, journalWith(booking()));
    ASSERT_TRUE(ResultJournal::append(mPath, held("x://level:b"), reason)) << reason;
    std::vector<KeptResult> results = readBack();
    ASSERT_EQ(results.size(), 2u);
    // What was there stays first and the added result goes to the end.
    EXPECT_EQ(results[0].token, kToken);
    EXPECT_EQ(results[0].writes[0].kind, PlayerDatabaseWrites::PW_BOOKING);
    EXPECT_EQ(results[1].writes[0].values[0].getText(), "x://level:b");

    const std::string before = journalWith(booking());
    write(mPath, before);
    // The prefix alone is 10 bytes, so this text is 10 over kMaxTextBytes. parse would refuse it
    // on reading, so append has to refuse it before the file changes.
    EXPECT_FALSE(ResultJournal::append(mPath, held("x://level:" + std::string(ResultJournal::kMaxTextBytes, 'c')),
                                       reason));
    EXPECT_EQ(readBack().size(), 1u) << "unchanged";

    // One booking here and kMaxResults - 1 from the loop fill the journal exactly; it still reads
    // back, but has no room for another.
    std::string full = booking();
    for (size_t i = 1; i < ResultJournal::kMaxResults; ++i)
        full += "," + booking();
    write(mPath, journalWith(full));
    EXPECT_FALSE(ResultJournal::append(mPath, held("x://level:d"), reason));
    EXPECT_EQ(readBack().size(), ResultJournal::kMaxResults);

    for (const std::string& damaged : {before.substr(0, before.size() / 2), std::string("not json")}) {
        write(mPath, damaged);
        EXPECT_FALSE(ResultJournal::append(mPath, held("x://level:e"), reason));
        // Read as raw bytes, because parse would refuse this text and only an exact match shows
        // that append left it alone.
        std::ifstream in(mPath, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    }
}

} // namespace
