#include "Database/PlainColumn.h"

#include <sqlite3.h>

#include <cctype>

namespace Torvane {

namespace {

enum TokenKind {
    TK_WORD,
    TK_QUOTED_NAME,
    TK_STRING,
    TK_BLOB,
    TK_NUMBER,
    TK_PUNCTUATION,
    // What no plain definition holds; the text says what, and no token
    // follows it.
    TK_BAD,
};

struct Token {
    TokenKind kind;
    // As written.
    std::string text;
    // A quoted name without its quotes.
    std::string name;
};

bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// SQLite takes every byte above 127 as part of a name.
bool startsWord(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool continuesWord(unsigned char c)
{
    return startsWord(c) || isDigit(c) || c == '$';
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads a quoted run that ends at `close`, a doubled `close` standing for one.
bool quotedRun(const std::string& text, size_t& at, char close, bool doubles, std::string& inside)
{
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != close) {
            inside += text[i];
            continue;
        }
        if (doubles && i + 1 < text.size() && text[i + 1] == close) {
            inside += close;
            ++i;
            continue;
        }
        at = i + 1;
        return true;
    }
    return false;
}

size_t numberEnd(const std::string& text, size_t at)
{
    const auto digitsFrom = [&](size_t i, bool hex) {
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0
                                       : isDigit(static_cast<unsigned char>(text[i]))))
            ++i;
        return i;
    };
    if (text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        const size_t end = digitsFrom(at + 2, true);
        return end > at + 2 ? end : std::string::npos;
    }
    size_t i = digitsFrom(at, false);
    if (i < text.size() && text[i] == '.')
        i = digitsFrom(i + 1, false);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const size_t end = digitsFrom(exponent, false);
        if (end == exponent)
            return std::string::npos;
        i = end;
    }
    return i;
}

// The text's tokens, up to the first thing no plain definition holds (a
// TK_BAD token): a definition that is refused for what comes before it is
// refused for that.
std::vector<Token> tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    const auto bad = [&](const std::string& what) {
        tokens.push_back({TK_BAD, what, ""});
        return tokens;
    };
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t start = at;
        if (isSpace(c)) {
            ++at;
            continue;
        }
        if ((c == '-' && text.compare(at, 2, "--") == 0) || (c == '/' && text.compare(at, 2, "/*") == 0))
            return bad("a comment");
        if ((c == 'x' || c == 'X') && at + 1 < text.size() && text[at + 1] == '\'') {
            std::string hex;
            ++at;
            if (!quotedRun(text, at, '\'', false, hex) || hex.size() % 2 != 0)
                return bad("a broken blob literal");
            for (char digit : hex)
                if (!std::isxdigit(static_cast<unsigned char>(digit)))
                    return bad("a broken blob literal");
            tokens.push_back({TK_BLOB, text.substr(start, at - start), ""});
            continue;
        }
        if (startsWord(c)) {
            while (at < text.size() && continuesWord(static_cast<unsigned char>(text[at])))
                ++at;
            tokens.push_back({TK_WORD, text.substr(start, at - start), ""});
            continue;
        }
        if (c == '"' || c == '`' || c == '[' || c == '\'') {
            std::string inside;
            const char close = c == '[' ? ']' : static_cast<char>(c);
            if (!quotedRun(text, at, close, c != '[', inside))
                return bad("an unterminated quote");
            tokens.push_back({c == '\'' ? TK_STRING : TK_QUOTED_NAME, text.substr(start, at - start), inside});
            continue;
        }
        if (isDigit(c) || (c == '.' && at + 1 < text.size() && isDigit(static_cast<unsigned char>(text[at + 1])))) {
            at = numberEnd(text, at);
            if (at == std::string::npos || (at < text.size() && continuesWord(static_cast<unsigned char>(text[at]))))
                return bad("a broken number");
            tokens.push_back({TK_NUMBER, text.substr(start, at - start), ""});
            continue;
        }
        if (c == '(' || c == ')' || c == ',' || c == '+' || c == '-') {
            tokens.push_back({TK_PUNCTUATION, std::string(1, static_cast<char>(c)), ""});
            ++at;
            continue;
        }
        return bad(std::string("the character '") + static_cast<char>(c) + "'");
    }
    return tokens;
}

bool isKeyword(const Token& token)
{
    return token.kind == TK_WORD && sqlite3_keyword_check(token.text.c_str(), static_cast<int>(token.text.size())) != 0;
}

bool isWord(const Token& token, const char* word)
{
    return token.kind == TK_WORD && upper(token.text) == word;
}

bool isPunctuation(const Token& token, char c)
{
    return token.kind == TK_PUNCTUATION && token.text[0] == c;
}

class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::string& why) : mTokens(tokens), mWhy(why) {}

    bool atEnd() const { return mAt >= mTokens.size(); }
    bool comma()
    {
        if (!atEnd() && mTokens[mAt].kind == TK_BAD)
            return _fail(mTokens[mAt].text);
        if (atEnd() || !isPunctuation(mTokens[mAt], ','))
            return _fail("no comma before a new column");
        ++mAt;
        return true;
    }

    // One definition, up to the next comma or the end.
    bool column(PlainColumn& column)
    {
        if (atEnd())
            return _fail("no column");
        const Token& name = mTokens[mAt];
        if (name.kind == TK_BAD)
            return _fail(name.text);
        if (name.kind == TK_QUOTED_NAME)
            column.name = name.name;
        else if (name.kind == TK_WORD && !isKeyword(name))
            column.name = name.text;
        else
            return _fail("no column name at " + name.text);
        ++mAt;
        if (!_type(column.type))
            return false;
        bool hasDefault = false;
        bool defaultIsNull = false;
        while (!atEnd() && !isPunctuation(mTokens[mAt], ',')) {
            if (isWord(mTokens[mAt], "DEFAULT")) {
                if (hasDefault)
                    return _fail("a second DEFAULT");
                ++mAt;
                if (!_literal(column.defaultValue, defaultIsNull))
                    return false;
                hasDefault = true;
            } else if (isWord(mTokens[mAt], "NOT") && mAt + 1 < mTokens.size() && isWord(mTokens[mAt + 1], "NULL")) {
                if (column.notNull)
                    return _fail("a second NOT NULL");
                mAt += 2;
                column.notNull = true;
            } else {
                return _fail(mTokens[mAt].kind == TK_BAD ? mTokens[mAt].text : upper(mTokens[mAt].text));
            }
        }
        if (column.notNull && (!hasDefault || defaultIsNull))
            return _fail("NOT NULL without a default");
        return true;
    }

private:
    bool _fail(const std::string& why)
    {
        mWhy = why;
        return false;
    }

    bool _type(std::string& type)
    {
        while (!atEnd() && mTokens[mAt].kind == TK_WORD && !isKeyword(mTokens[mAt])) {
            type += (type.empty() ? "" : " ") + mTokens[mAt].text;
            ++mAt;
        }
        if (type.empty() || atEnd() || !isPunctuation(mTokens[mAt], '('))
            return true;
        type += "(";
        ++mAt;
        for (int size = 0; size < 2; ++size) {
            std::string number;
            bool ignored = false;
            if (!_signedNumber(number, ignored))
                return _fail(!atEnd() && mTokens[mAt].kind == TK_BAD ? mTokens[mAt].text
                                                                     : "a type size that is not a number");
            type += (size ? "," : "") + number;
            if (atEnd())
                return _fail("an unclosed type size");
            if (isPunctuation(mTokens[mAt], ')')) {
                ++mAt;
                type += ")";
                return true;
            }
            if (!isPunctuation(mTokens[mAt], ','))
                break;
            ++mAt;
        }
        return _fail("a type size that is not one or two numbers");
    }

    bool _signedNumber(std::string& text, bool& found)
    {
        size_t at = mAt;
        std::string sign;
        if (at < mTokens.size() && (isPunctuation(mTokens[at], '+') || isPunctuation(mTokens[at], '-')))
            sign = mTokens[at++].text;
        found = at < mTokens.size() && mTokens[at].kind == TK_NUMBER;
        if (!found)
            return false;
        text = sign + mTokens[at].text;
        mAt = at + 1;
        return true;
    }

    bool _literal(std::string& text, bool& isNull)
    {
        bool number = false;
        if (_signedNumber(text, number))
            return true;
        if (atEnd())
            return _fail("DEFAULT without a value");
        const Token& token = mTokens[mAt];
        if (token.kind == TK_STRING || token.kind == TK_BLOB || isWord(token, "NULL") || isWord(token, "TRUE") ||
            isWord(token, "FALSE")) {
            text = token.text;
            isNull = isWord(token, "NULL");
            ++mAt;
            return true;
        }
        return _fail(token.kind == TK_BAD ? token.text : "a DEFAULT that is not a constant");
    }

    const std::vector<Token>& mTokens;
    std::string& mWhy;
    size_t mAt = 0;
};

} // namespace

bool PlainColumn::parse(const std::string& text, PlainColumn& column, std::string& why)
{
    const std::vector<Token> tokens = tokenize(text);
    Parser parser(tokens, why);
    column = PlainColumn();
    if (!parser.column(column))
        return false;
    if (!parser.atEnd()) {
        why = tokens.back().kind == TK_BAD ? tokens.back().text : "more than one column";
        return false;
    }
    return true;
}

bool PlainColumn::parseAdditions(const std::string& text, std::vector<PlainColumn>& columns, std::string& why)
{
    columns.clear();
    const std::vector<Token> tokens = tokenize(text);
    Parser parser(tokens, why);
    do {
        PlainColumn column;
        if (!parser.comma() || !parser.column(column))
            return false;
        columns.push_back(std::move(column));
    } while (!parser.atEnd());
    return true;
}

} // namespace Torvane
