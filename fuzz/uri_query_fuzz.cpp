// Feeds arbitrary bytes to the address escaping, query and entity readers and
// checks that what the query builder writes reads back as the same entries.
#include "Host/URIQuery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using Rururuvo::URIQuery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (URIQuery::decodeAllPercentEscapes(URIQuery::encodePercentEscapesPerRFC2396(text)) != text)
        std::abort();
    const std::string strict = URIQuery::encodePercentEscapesStrictlyPerRFC2396(text);
    if (URIQuery::encodePercentEscapesStrictlyPerRFC2396(strict) !=
        URIQuery::encodePercentEscapesPerRFC2396(URIQuery::decodeAllPercentEscapes(strict)))
        std::abort();
    if (URIQuery::stringByReplacingHTMLEntities(text).size() > text.size())
        std::abort();

    const URIQuery::Dictionary entries = URIQuery::queryDictionary(text);
    if (URIQuery::queryDictionary(URIQuery::stringWithQueryDictionary(entries)) != entries)
        std::abort();
    return 0;
}
