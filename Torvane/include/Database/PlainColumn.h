#pragma once

#include <string>
#include <vector>

namespace Torvane {

// A column definition in the plain grammar: a name, a type, at most a
// constant default, and NOT NULL only together with a default that is not
// NULL. Such a column takes every row a table held and every write it took,
// so adding one constrains nothing. Everything else a column definition may
// say (CHECK, UNIQUE, PRIMARY KEY, GENERATED or AS, COLLATE, REFERENCES, a
// named constraint, a conflict clause, a comment, an expression) is refused.
struct PlainColumn {
    // Without its quotes.
    std::string name;
    // The type's words one space apart, with its size as written; empty when none.
    std::string type;
    // The literal as written; empty when the column has no default.
    std::string defaultValue;
    bool notNull = false;

    // Reads one definition; false with the reason when it is not plain.
    static bool parse(const std::string& text, PlainColumn& column, std::string& why);
    // Reads what ALTER TABLE ADD COLUMN puts into a table's text: one or more
    // definitions, each after a comma (", a INTEGER, b TEXT DEFAULT ''").
    static bool parseAdditions(const std::string& text, std::vector<PlainColumn>& columns, std::string& why);
};

} // namespace Torvane
