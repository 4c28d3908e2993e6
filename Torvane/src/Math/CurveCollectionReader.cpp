/*
 * Turns the bytes of a curve collection into named curve objects, or refuses the file as a whole.
 * The leading magic word selects readV1, which knows only plain bodies, or readV2, which adds
 * flags and compression ranges. Both walk the data with a Cursor and work out the size of each
 * body before a curve constructor gets the raw buffer, because Curve's own body readers check no
 * bounds. The constructors advance the Cursor's offset directly. Failures go through _fail, which
 * empties the result, so a caller never sees part of a collection.
 */
#include "Math/CurveCollectionReader.h"

#include "Math/BezierCurve.h"
#include "Math/CurveBytes.h"
#include "Math/HermiteCurve.h"
#include "Math/LinearCurve.h"
#include "Math/TweenedLinearCurve.h"
#include "Utilities/Logger.h"

#include <cstring>
#include <limits>

namespace Torvane {

namespace {

// These numbers are stored in the files, as a 32-bit word in V1 and a byte in V2, and
// CurveCollectionWriter::_kind returns the same ones. KIND_TWEENED must stay the highest, since
// the range checks compare against it.
enum CurveKind : uint32_t { KIND_HERMITE = 0, KIND_BEZIER = 1, KIND_LINEAR = 2, KIND_TWEENED = 3 };

// Value selectors reach only records 0 to 2, so this id cannot be picked for values.
const unsigned int kPositionRecordId = 3;

} // namespace

// Reads forward through the file, refusing to step past its end.
class CurveCollectionReader::Cursor {
public:
    Cursor(const char* buffer, size_t length)
        : mBuffer(buffer)
        , mLength(length)
        , mOffset(0)
    {
    }

    // Subtracting from the length, rather than adding to the offset, keeps a huge request from
    // wrapping. It relies on mOffset never exceeding mLength. With length 20 and offset 12, 8
    // bytes pass and 9 do not.
    bool has(uint64_t bytes) const { return bytes <= mLength - mOffset; }

    // On failure neither the value nor the offset changes.
    template <typename T>
    bool read(T& value)
    {
        if (!has(sizeof(T)))
            return false;
        value = CurveBytes::read<T>(mBuffer, mOffset);
        return true;
    }

    // The next word without moving past it.
    bool peekWord(uint32_t& value) const
    {
        if (!has(4))
            return false;
        std::memcpy(&value, mBuffer + mOffset, 4);
        return true;
    }

    const char* here() const { return mBuffer + mOffset; }
    const char* buffer() const { return mBuffer; }
    // Handed out by reference so that a curve constructor moves the cursor itself as it reads.
    unsigned int& offset() { return mOffset; }
    // Does not check the length; call has() for the same number of bytes first.
    void skip(unsigned int bytes) { mOffset += bytes; }
    bool atEnd() const { return mOffset == mLength; }

private:
    const char* mBuffer;
    size_t mLength;
    // Has the type the curve constructors take by reference, which is why longer buffers are
    // refused before a Cursor is made.
    unsigned int mOffset;
};

bool CurveCollectionReader::read(const std::string& path, const char* buffer, size_t length,
                                 std::vector<NamedCurve>& out)
{
    uint32_t magic = 0;
    // A null or too short buffer leaves magic at 0 and is never read.
    if (buffer && length >= 4)
        std::memcpy(&magic, buffer, 4);
    if (magic == MAGIC_V1)
        return readV1(path, buffer, length, out);
    if (magic == MAGIC_V2)
        return readV2(path, buffer, length, out);
    return _fail(path, "not a curve collection", out);
}

// Returns false so that callers can clean up, log and leave in a single return statement.
bool CurveCollectionReader::_fail(const std::string& path, const char* reason, std::vector<NamedCurve>& out)
{
    out.clear();
    Logger::printf("Torvane", Logger::SEVERITY_ERROR, "ERROR: curve collection [%s] refused: %s\n", path.c_str(),
                   reason);
    return false;
}

// Reads a 32-bit field length and then the field. A field of 5 bytes holding "walk" and a NUL
// gives "walk".
bool CurveCollectionReader::_readName(Cursor& cursor, std::string& name)
{
    uint32_t nameBytes = 0;
    if (!cursor.read(nameBytes) || !cursor.has(nameBytes))
        return false;
    // NUL-terminated within its field; a field without NUL is taken whole.
    const char* start = cursor.here();
    const void* nul = std::memchr(start, '\0', nameBytes);
    name.assign(start, nul ? static_cast<const char*>(nul) - start : nameBytes);
    // Skips the whole field even if a NUL ended the name early, so the next read starts at the
    // right place.
    cursor.skip(nameBytes);
    return true;
}

bool CurveCollectionReader::readV1(const std::string& path, const char* buffer, size_t length,
                                   std::vector<NamedCurve>& out)
{
    out.clear();
    if (!buffer || length > std::numeric_limits<unsigned int>::max())
        return _fail(path, "no data or too large", out);
    Cursor cursor(buffer, length);
    uint32_t magic = 0;
    uint32_t count = 0;
    // The magic is read again to move the cursor past it.
    if (!cursor.read(magic) || magic != MAGIC_V1 || !cursor.read(count))
        return _fail(path, "truncated header", out);

    // The count is not used to reserve memory; one that is too large simply fails at the first
    // entry the data cannot supply.
    for (uint32_t i = 0; i < count; ++i) {
        NamedCurve entry;
        uint32_t kind = 0;
        uint32_t numKeys = 0;
        // The key count is only peeked at because it is the first word of the body, and the curve
        // constructor reads it again.
        if (!_readName(cursor, entry.name) || !cursor.read(kind) || !cursor.peekWord(numKeys))
            return _fail(path, "truncated curve entry", out);
        if (kind > KIND_TWEENED)
            return _fail(path, "unknown curve kind", out);
        // Summed in 64 bits so that a large key count cannot wrap to a small size and pass the
        // check. A tweened body has 12 more bytes per key, so 10 keys add 120.
        uint64_t bodyBytes = Curve::plainBodySize(numKeys);
        if (kind == KIND_TWEENED)
            bodyBytes += 12ull * numKeys;
        if (!cursor.has(bodyBytes))
            return _fail(path, "truncated curve body", out);

        const unsigned int start = cursor.offset();
        switch (kind) {
        case KIND_HERMITE:
            entry.curve.reset(new HermiteCurve(cursor.buffer(), cursor.offset()));
            break;
        case KIND_BEZIER:
            entry.curve.reset(new BezierCurve(cursor.buffer(), cursor.offset()));
            break;
        case KIND_LINEAR:
            entry.curve.reset(new LinearCurve(cursor.buffer(), cursor.offset()));
            break;
        default:
            entry.curve.reset(new TweenedLinearCurve(cursor.buffer(), cursor.offset(), true));
            break;
        }
        // Checks that the constructor consumed exactly the computed size; otherwise the next entry
        // would be read from the wrong place.
        TORVANE_ASSERT("Torvane/src/Math/CurveCollectionReader", cursor.offset() - start == bodyBytes);
        out.push_back(std::move(entry));
    }
    // Leftover bytes refuse the file even though every entry was read.
    if (!cursor.atEnd())
        return _fail(path, "curve entries do not end at the end of the file", out);
    return true;
}

// The header is four words: magic, a reserved word that is read but not examined, the curve count
// and the flags. Compression ranges follow if the flags are not 0, then the entries.
bool CurveCollectionReader::readV2(const std::string& path, const char* buffer, size_t length,
                                   std::vector<NamedCurve>& out)
{
    out.clear();
    if (!buffer || length > std::numeric_limits<unsigned int>::max())
        return _fail(path, "no data or too large", out);
    Cursor cursor(buffer, length);
    uint32_t magic = 0;
    uint32_t reserved = 0;
    uint32_t count = 0;
    uint32_t flags = 0;
    if (!cursor.read(magic) || magic != MAGIC_V2 || !cursor.read(reserved) || !cursor.read(count) ||
        !cursor.read(flags))
        return _fail(path, "truncated header", out);
    // Zero means plain bodies and is valid. Other flags must describe a key layout, since Curve
    // would otherwise read the keys as 16-bit.
    if (flags != 0 && Curve::compressedKeyBytes(flags) == 0)
        return _fail(path, "unknown compression flags", out);

    // Ids the file does not define count as the record (0, 0).
    CompressionRecord records[256];
    // Needed only to detect duplicates. With 256 slots, any one-byte id is a valid index.
    bool defined[256] = {};
    CompressionRecord sharedValues;
    if (flags & Curve::FLAG_COMPRESSION_RECORDS) {
        uint32_t recordCount = 0;
        if (!cursor.read(recordCount))
            return _fail(path, "truncated compression records", out);
        for (uint32_t i = 0; i < recordCount; ++i) {
            uint8_t id = 0;
            CompressionRecord record;
            if (!cursor.read(id) || !cursor.read(record.minimum) || !cursor.read(record.maximum))
                return _fail(path, "truncated compression records", out);
            if (defined[id]) {
                Logger::printf("Torvane", Logger::SEVERITY_ERROR,
                               "ERROR: Two compression records have the same id: [%d]\n", static_cast<int>(id));
                return _fail(path, "duplicate compression record", out);
            }
            defined[id] = true;
            records[id] = record;
        }
    } else if (flags != 0) {
        // Without a record table there are just two ranges, values first. The position range goes
        // into the slot the table would use, so the code below serves both forms.
        if (!cursor.read(sharedValues.minimum) || !cursor.read(sharedValues.maximum) ||
            !cursor.read(records[kPositionRecordId].minimum) || !cursor.read(records[kPositionRecordId].maximum))
            return _fail(path, "truncated compression records", out);
    }
    const CompressionRecord& positions = records[kPositionRecordId];

    for (uint32_t i = 0; i < count; ++i) {
        NamedCurve entry;
        uint8_t kind = 0;
        uint8_t selector = 0;
        uint32_t numKeys = 0;
        if (!_readName(cursor, entry.name) || !cursor.read(kind) || !cursor.read(selector) ||
            !cursor.peekWord(numKeys))
            return _fail(path, "truncated curve entry", out);
        if (kind > KIND_TWEENED)
            return _fail(path, "unknown curve kind", out);
        CompressionRecord values = sharedValues;
        if (flags & Curve::FLAG_COMPRESSION_RECORDS) {
            // The selector is one-based: 1 to 3 pick records 0 to 2. Without a record table the
            // byte is still present but ignored.
            if (selector < 1 || selector > 3)
                return _fail(path, "value record selector outside 1..3", out);
            values = records[selector - 1];
        }

        // Must mirror what each constructor consumes. A plain tweened body adds 4 + 9 bytes per
        // key, so 94 for 10 keys; a compressed one adds 1 per key, so 10 keys at 8 bits without
        // records take 4 + 50 + 10 = 64. Where BezierCurve has no compressed form for the flags,
        // its body is sized as plain.
        uint64_t bodyBytes = 0;
        if (flags == 0)
            bodyBytes = Curve::plainBodySize(numKeys) + (kind == KIND_TWEENED ? 4 + 9ull * numKeys : 0);
        else if (kind == KIND_BEZIER && BezierCurve::compressedKeyBytes(flags) == 0)
            bodyBytes = Curve::plainBodySize(numKeys);
        else if (kind == KIND_BEZIER)
            bodyBytes = 4 + uint64_t(BezierCurve::compressedKeyBytes(flags)) * numKeys;
        else
            bodyBytes = 4 + uint64_t(Curve::compressedKeyBytes(flags)) * numKeys + (kind == KIND_TWEENED ? numKeys : 0);
        if (!cursor.has(bodyBytes))
            return _fail(path, "truncated curve body", out);

        const unsigned int start = cursor.offset();
        switch (kind) {
        case KIND_HERMITE:
            entry.curve.reset(new HermiteCurve(cursor.buffer(), cursor.offset(), flags, positions, values));
            break;
        case KIND_BEZIER:
            entry.curve.reset(new BezierCurve(cursor.buffer(), cursor.offset(), flags, positions, values));
            break;
        case KIND_LINEAR:
            entry.curve.reset(new LinearCurve(cursor.buffer(), cursor.offset(), flags, positions, values));
            break;
        default:
            entry.curve.reset(new TweenedLinearCurve(cursor.buffer(), cursor.offset(), flags, positions, values));
            break;
        }
        TORVANE_ASSERT("Torvane/src/Math/CurveCollectionReader", cursor.offset() - start == bodyBytes);
        out.push_back(std::move(entry));
    }
    if (!cursor.atEnd())
        return _fail(path, "curve entries do not end at the end of the file", out);
    return true;
}

} // namespace Torvane
