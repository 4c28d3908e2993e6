/*
 * Collects named curves and writes them as one V2 collection in the layout
 * CurveCollectionReader::readV2 expects. The curves are held by pointer, so they must outlive the
 * call to write. That call goes over them twice: first to find the common value and position
 * ranges, then to write each entry, quantized against those ranges if the flags ask for it.
 */
#include "Math/CurveCollectionWriter.h"

#include "Math/BezierCurve.h"
#include "Math/CurveBytes.h"
#include "Math/CurveCollectionReader.h"
#include "Math/HermiteCurve.h"
#include "Math/TweenedLinearCurve.h"
#include "Utilities/Assert.h"

#include <algorithm>

namespace Torvane {

namespace {

const unsigned char kValueRecordId = 0;
const unsigned char kPositionRecordId = 3;

// The first range replaces the record instead of merging, or its initial zeros would count as
// data: 5..9 gives 5..9, not 0..9. A later 2..6 then widens it to 2..9.
void widen(CompressionRecord& record, bool& empty, const std::pair<float, float>& range)
{
    if (empty) {
        record.minimum = range.first;
        record.maximum = range.second;
        empty = false;
        return;
    }
    record.minimum = std::min(record.minimum, range.first);
    record.maximum = std::max(record.maximum, range.second);
}

template <typename T>
void append(std::vector<char>& out, T value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    unsigned int offset = 0;
    CurveBytes::write<T>(out.data() + at, offset, value);
}

} // namespace

void CurveCollectionWriter::addCurve(const std::string& name, const Curve& curve)
{
    mCurves.emplace_back(name, &curve);
}

bool CurveCollectionWriter::isSupportedFlags(unsigned int flags)
{
    // Bits 1 and 2 exclude each other, so 3 and 7 are refused; bit 4 may stand alone or join
    // either.
    return flags == 0 || flags == 1 || flags == 2 || flags == 4 || flags == 5 || flags == 6;
}

// Anything that is not Hermite, Bezier or tweened is written as linear, so a new curve class needs
// its own test here and a number the reader knows.
unsigned char CurveCollectionWriter::_kind(const Curve& curve)
{
    if (dynamic_cast<const HermiteCurve*>(&curve))
        return 0;
    if (dynamic_cast<const BezierCurve*>(&curve))
        return 1;
    if (dynamic_cast<const TweenedLinearCurve*>(&curve))
        return 3;
    return 2;
}

std::vector<char> CurveCollectionWriter::write(unsigned int flags) const
{
    TORVANE_ASSERT("Torvane/src/Math/CurveCollectionWriter", isSupportedFlags(flags));

    // One value record and one position record span every curve.
    CompressionRecord values;
    CompressionRecord positions;
    bool noValues = true;
    bool noPositions = true;
    for (const auto& named : mCurves) {
        // A curve without keys has no range to add, but its entry is still written below.
        if (named.second->getNumKeys() == 0)
            continue;
        widen(values, noValues, named.second->getMinMaxNonTimeValue());
        widen(positions, noPositions, named.second->getMinMaxKeyPosition());
    }

    std::vector<char> out;
    append<uint32_t>(out, CurveCollectionReader::MAGIC_V2);
    append<uint32_t>(out, 0);
    append<uint32_t>(out, static_cast<uint32_t>(mCurves.size()));
    append<uint32_t>(out, flags);
    if (flags & Curve::FLAG_COMPRESSION_RECORDS) {
        append<uint32_t>(out, 2);
        // The order of these two records is free because each carries its id; the form without ids
        // below must keep values first.
        append<uint8_t>(out, kPositionRecordId);
        append<float>(out, positions.minimum);
        append<float>(out, positions.maximum);
        append<uint8_t>(out, kValueRecordId);
        append<float>(out, values.minimum);
        append<float>(out, values.maximum);
    } else if (flags != 0) {
        append<float>(out, values.minimum);
        append<float>(out, values.maximum);
        append<float>(out, positions.minimum);
        append<float>(out, positions.maximum);
    }

    for (const auto& named : mCurves) {
        const std::string& name = named.first;
        const Curve& curve = *named.second;
        // The length includes the NUL, so "walk" is stored as 5.
        append<uint32_t>(out, static_cast<uint32_t>(name.size() + 1));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back('\0');
        append<uint8_t>(out, _kind(curve));
        // Selectors are one-based; the reader subtracts 1 to get back to record 0.
        append<uint8_t>(out, kValueRecordId + 1);
        const size_t at = out.size();
        out.resize(at + curve.getWriteSize(flags));
        // The address is taken after the resize, which may have moved the storage.
        const unsigned int written = curve.writeToBuffer(out.data() + at, flags, positions, values);
        TORVANE_ASSERT("Torvane/src/Math/CurveCollectionWriter", written == out.size() - at);
    }
    return out;
}

} // namespace Torvane
