#pragma once

#include "Math/Vector2.h"

#include <libxml/tree.h>

#include <string>

namespace Rururuvo {

// The attributes of one entry of a cut-scene script. Numbers read as the
// script format reads them (the leading number, the rest ignored, unreadable
// text as 0) and are then range-checked as level and object numbers are: one
// that is not finite or beyond ContentNumbers::LIMIT would reach float-to-int
// layers, camera projections and curve keys, so it is refused with an ERROR
// naming the file, the entry and the attribute.
class ShowAttributes {
public:
    enum Reading { ABSENT, READ, REFUSED };

    ShowAttributes(xmlNode* node, const char* entry, const std::string& file);

    bool has(const char* name) const;
    std::string text(const char* name) const;
    // Logs a missing attribute that the entry cannot go without.
    bool require(const char* name) const;

    // `value` changes only on READ.
    Reading number(const char* name, float& value) const;
    Reading vector(const char* name, Torvane::Vector2& value) const;
    Reading integer(const char* name, int& value) const;
    // As `number`, also refusing values at or below `above`.
    Reading numberAbove(const char* name, float above, float& value) const;
    Reading vectorAbove(const char* name, float above, Torvane::Vector2& value) const;
    // Logs the refusal of a value read, `rule` saying why; gives REFUSED.
    Reading refuse(const char* name, const char* rule) const;

private:
    Reading _refuse(const char* name, const std::string& text, const char* rule) const;

    xmlNode* mNode;
    const char* mEntry;
    const std::string& mFile;
};

} // namespace Rururuvo
