/*
 * Checks query string parsing and building, percent escapes and HTML entity replacement, all
 * through calls that need no object. Parser and builder are also checked against each other in a
 * round trip.
 */
#include "Host/URIQuery.h"

#include <gtest/gtest.h>

using Rururuvo::URIQuery;

TEST(URIQuery, QueryDictionaryTakesRunsOfSeparatorsAsOneAndIgnoresPiecesThatAreNotOnePair)
{
    // Both & and ; separate pairs. The piece c has no equals sign and d=1=2 has two, so both are
    // dropped, and the later a=3 replaces a=1.
    const URIQuery::Dictionary entries = URIQuery::queryDictionary("&&a=1;&;b=x%20y&&c&d=1=2;;a=3;e=&=f&");
    const URIQuery::Dictionary expected = {{"a", "3"}, {"b", "x y"}, {"e", ""}, {"", "f"}};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(URIQuery::queryDictionary("").empty());
    EXPECT_TRUE(URIQuery::queryDictionary("&;&").empty());
}

TEST(URIQuery, QueryStringEscapesEverythingThatCouldSplitOrAddAPair)
{
    EXPECT_EQ(URIQuery::stringWithQueryDictionary({}), "");
    const URIQuery::Dictionary dictionary = {{"k+y", "a=b;c&d=e"}, {"plain", "v/?:@,$"}, {"sp ace", "\xC3\xA9#%"}};
    const std::string query = URIQuery::stringWithQueryDictionary(dictionary);
    EXPECT_EQ(query, "k%2By=a%3Db%3Bc%26d%3De&plain=v/?:@,$&sp%20ace=%C3%A9%23%25");
    // What the builder writes reads back as the same entries.
    EXPECT_EQ(URIQuery::queryDictionary(query), dictionary);
}

TEST(URIQuery, PercentEscapingKeepsAddressCharactersAndTheStrictFormDoesNotEscapeTwice)
{
    // The plain form escapes each percent sign, so a%20b becomes a%2520b. The strict form keeps a
    // complete escape but still turns the lone sign in 100% into %25.
    struct Case {
        const char* text;
        const char* plain;
        const char* strict;
    };
    const Case cases[] = {
        {"abcXYZ019-_.!~*'()", "abcXYZ019-_.!~*'()", "abcXYZ019-_.!~*'()"},
        {";/?:@&=+$,", ";/?:@&=+$,", ";/?:@&=+$,"},
        {"a b<>\"{}|\\^[]`#", "a%20b%3C%3E%22%7B%7D%7C%5C%5E%5B%5D%60%23", "a%20b%3C%3E%22%7B%7D%7C%5C%5E%5B%5D%60%23"},
        {"100%", "100%25", "100%25"},
        {"a%20b", "a%2520b", "a%20b"},
        {"\xE2\x82\xAC\n", "%E2%82%AC%0A", "%E2%82%AC%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URIQuery::encodePercentEscapesPerRFC2396(c.text), c.plain) << c.text;
        EXPECT_EQ(URIQuery::encodePercentEscapesStrictlyPerRFC2396(c.text), c.strict) << c.text;
    }
    // The second argument names characters to leave alone, the third extra ones to escape: the
    // space stays and & becomes %26.
    EXPECT_EQ(URIQuery::encodePercentEscapesPerRFC2396ButNot("a b&c", " ", "&"), "a b%26c");
}

TEST(URIQuery, DecodingLeavesBrokenEscapesAlone)
{
    // %zz has no hex digits and %4% only one, so both stay as written.
    EXPECT_EQ(URIQuery::decodeAllPercentEscapes("%41%2f%zz%4%"), "A/%zz%4%");
    // The length is given because a plain literal would end at the zero byte.
    EXPECT_EQ(URIQuery::decodeAllPercentEscapes("%00x"), std::string("\0x", 2));
}

TEST(URIQuery, HTMLEntitiesAreReplacedInOnePass)
{
    // A second pass would turn the result of the first entity into a less-than sign.
    EXPECT_EQ(URIQuery::stringByReplacingHTMLEntities("&amp;lt; &lt;b&gt; &quot;x&quot; &apos;y&apos; &amp;&amp;"),
              "&lt; <b> \"x\" 'y' &&");
    EXPECT_EQ(URIQuery::stringByReplacingHTMLEntities("&ampx &unknown; &"), "&ampx &unknown; &");
}
