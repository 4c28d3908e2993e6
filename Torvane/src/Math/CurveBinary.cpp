// Binary bodies of curves in curve collections: plain and compressed readers
// and writers shared by every kind.
#include "Math/Curve.h"

#include "Math/CurveBytes.h"

namespace Torvane {

Curve::Curve(const char* buffer, unsigned int& offset)
    : Curve()
{
    // The offset moves past the body, so the caller can go on reading whatever follows it.
    _readPlainBody(buffer, offset);
}

// Delegates to Curve() first because a compressed body holds nothing but keys: the loop types and
// both time range fields then keep what the default constructor gave them.
Curve::Curve(const char* buffer, unsigned int& offset, unsigned int flags, const CompressionRecord& positions,
             const CompressionRecord& values)
    : Curve()
{
    if (flags == 0)
        _readPlainBody(buffer, offset);
    else
        _readCompressedKeys(buffer, offset, flags, positions, values);
}

// Gives the bytes one key takes under these flags, or 0 when none of the three known bits is set.
// _readCompressedKeys and _writeCompressedKeys must keep to exactly this size. If both quantize
// bits are set, the 8-bit one wins here and in both of them.
unsigned int Curve::compressedKeyBytes(unsigned int flags)
{
    // With compression records a key is only position and value: 2 x 1, 2 x 2 or 2 x 4 bytes.
    if (flags & FLAG_COMPRESSION_RECORDS) {
        if (flags & FLAG_QUANTIZE_8)
            return 2;
        if (flags & FLAG_QUANTIZE_16)
            return 4;
        return 8;
    }
    // Without records both tangents are stored too, plus one unquantized continuity byte: 4 x 1 +
    // 1 = 5, or 4 x 2 + 1 = 9.
    if (flags & FLAG_QUANTIZE_8)
        return 5;
    if (flags & FLAG_QUANTIZE_16)
        return 9;
    return 0;
}

// Checks no bounds itself: the buffer must hold the whole body, which CurveCollectionReader makes
// sure of before it constructs a curve.
void Curve::_readPlainBody(const char* buffer, unsigned int& offset)
{
    const uint32_t n = CurveBytes::read<uint32_t>(buffer, offset);
    mKeys.resize(n);
    // Keys are copied as raw memory, so the layout of CurveKey is part of the file format.
    if (n > 0)
        std::memcpy(mKeys.data(), buffer + offset, sizeof(CurveKey) * n);
    offset += static_cast<unsigned int>(sizeof(CurveKey) * n);
    mPreLoop = static_cast<CurveLoopType>(CurveBytes::read<uint32_t>(buffer, offset));
    mPostLoop = static_cast<CurveLoopType>(CurveBytes::read<uint32_t>(buffer, offset));
    mTimeRange = CurveBytes::read<float>(buffer, offset);
    mInverseTimeRange = CurveBytes::read<float>(buffer, offset);
}

// Each read moves offset, so the statements must stay in file order. The caller has to check the
// length first, as for a plain body.
void Curve::_readCompressedKeys(const char* buffer, unsigned int& offset, unsigned int flags,
                                const CompressionRecord& positions, const CompressionRecord& values)
{
    const uint32_t n = CurveBytes::read<uint32_t>(buffer, offset);
    mKeys.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        CurveKey& key = mKeys[i];
        // This form carries no tangents or continuity; they keep the values of a freshly made
        // CurveKey.
        if (flags & FLAG_COMPRESSION_RECORDS) {
            if (flags & FLAG_QUANTIZE_8) {
                key.position = CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), positions);
                key.value = CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), values);
            } else if (flags & FLAG_QUANTIZE_16) {
                key.position = CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), positions);
                key.value = CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), values);
            } else {
                key.position = CurveBytes::read<float>(buffer, offset);
                key.value = CurveBytes::read<float>(buffer, offset);
            }
        } else if (flags & FLAG_QUANTIZE_8) {
            key.position = CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), positions);
            key.value = CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), values);
            key.tangentIn = CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), values);
            key.tangentOut = CurveBytes::dequantize8(CurveBytes::read<uint8_t>(buffer, offset), values);
            key.continuity = static_cast<CurveContinuity>(CurveBytes::read<uint8_t>(buffer, offset));
        } else {
            // Flags with neither records nor the 8-bit bit are taken as 16-bit here, so flags for
            // which compressedKeyBytes gives 0 must be refused earlier, as readV2 does.
            key.position = CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), positions);
            key.value = CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), values);
            key.tangentIn = CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), values);
            key.tangentOut = CurveBytes::dequantize16(CurveBytes::read<uint16_t>(buffer, offset), values);
            key.continuity = static_cast<CurveContinuity>(CurveBytes::read<uint8_t>(buffer, offset));
        }
    }
}

// Must match what writeToBuffer returns for the same flags, since the collection writer sizes its
// buffer by it. Three keys at 16 bits without records take 4 + 9 * 3 = 31 bytes.
unsigned int Curve::getWriteSize(unsigned int flags) const
{
    if (flags == 0)
        return static_cast<unsigned int>(plainBodySize(mKeys.size()));
    const unsigned int perKey = compressedKeyBytes(flags);
    if (perKey == 0)
        return 0;
    return static_cast<unsigned int>(4 + perKey * mKeys.size());
}

unsigned int Curve::writeToBuffer(char* buffer) const
{
    return _writePlainBody(buffer);
}

unsigned int Curve::writeToBuffer(char* buffer, unsigned int flags, const CompressionRecord& positions,
                                  const CompressionRecord& values) const
{
    if (flags == 0)
        return _writePlainBody(buffer);
    return _writeCompressedKeys(buffer, flags, positions, values);
}

unsigned int Curve::_writePlainBody(char* buffer) const
{
    unsigned int offset = 0;
    const uint32_t n = static_cast<uint32_t>(mKeys.size());
    CurveBytes::write<uint32_t>(buffer, offset, n);
    if (n > 0)
        std::memcpy(buffer + offset, mKeys.data(), sizeof(CurveKey) * n);
    offset += static_cast<unsigned int>(sizeof(CurveKey) * n);
    CurveBytes::write<uint32_t>(buffer, offset, static_cast<uint32_t>(mPreLoop));
    CurveBytes::write<uint32_t>(buffer, offset, static_cast<uint32_t>(mPostLoop));
    CurveBytes::write<float>(buffer, offset, mTimeRange);
    CurveBytes::write<float>(buffer, offset, mInverseTimeRange);
    return offset;
}

// The buffer must have room for getWriteSize(flags) bytes. Flags that describe no key layout write
// nothing and return 0, in step with getWriteSize.
unsigned int Curve::_writeCompressedKeys(char* buffer, unsigned int flags, const CompressionRecord& positions,
                                         const CompressionRecord& values) const
{
    if (compressedKeyBytes(flags) == 0)
        return 0;
    unsigned int offset = 0;
    const uint32_t n = static_cast<uint32_t>(mKeys.size());
    CurveBytes::write<uint32_t>(buffer, offset, n);
    const bool eightBit = (flags & FLAG_QUANTIZE_8) != 0;
    const bool sixteenBit = !eightBit && (flags & FLAG_QUANTIZE_16) != 0;
    // The raw float branch is reached only with compression records, because flags without records
    // or a quantize bit have already returned.
    auto writeNumber = [&](float x, const CompressionRecord& record) {
        if (eightBit)
            CurveBytes::write<uint8_t>(buffer, offset, static_cast<uint8_t>(CurveBytes::quantize(x, record, 255)));
        else if (sixteenBit)
            CurveBytes::write<uint16_t>(buffer, offset,
                                        static_cast<uint16_t>(CurveBytes::quantize(x, record, 65535)));
        else
            CurveBytes::write<float>(buffer, offset, x);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const CurveKey& key = mKeys[i];
        writeNumber(key.position, positions);
        writeNumber(key.value, values);
        if (!(flags & FLAG_COMPRESSION_RECORDS)) {
            // Tangents are scaled by the value record, not the position record, and the reader
            // does the same.
            writeNumber(key.tangentIn, values);
            writeNumber(key.tangentOut, values);
            CurveBytes::write<uint8_t>(buffer, offset, static_cast<uint8_t>(static_cast<uint32_t>(key.continuity)));
        }
    }
    return offset;
}

} // namespace Torvane
