/*
 * Reads curve collections from memory and checks the curves that come out, or the refusal. Input
 * is either assembled field by field with chained Bytes calls, which pins down the byte layout of
 * both format versions, or produced by CurveCollectionWriter for a round trip. In version 2 a
 * flags word picks the layout: 1 and 2 select the 8-bit and 16-bit grids, and 4 leaves tangents
 * out. Reading is all or nothing: a refused file leaves the list of curves empty.
 */
#include "CurveTestSupport.h"

#include "Math/BezierCurve.h"
#include "Math/CurveCollectionReader.h"
#include "Math/CurveCollectionWriter.h"
#include "Math/HermiteCurve.h"
#include "Math/LinearCurve.h"
#include "Math/TweenedLinearCurve.h"

#include <gtest/gtest.h>

using namespace Torvane;
using CurveTestSupport::Bytes;
using CurveTestSupport::curveFromXml;
using CurveTestSupport::key;
using NamedCurves = std::vector<CurveCollectionReader::NamedCurve>;

namespace {

class CurveCollectionReaderTest : public CurveTestSupport::QuietLog {
protected:
    static bool read(const std::vector<char>& bytes, NamedCurves& out)
    {
        return CurveCollectionReader::read("/Curves/test.bin", bytes.data(), bytes.size(), out);
    }
};

// A version-1 file: a Hermite curve and a tweened curve.
Bytes versionOneFile()
{
    Bytes b;
    b.u32(CurveCollectionReader::MAGIC_V1).u32(2);
    // The word after the name is the kind, 0 for Hermite; behind the two keys come the loop types,
    // 1 for Cycle and 2 for CycleOffset.
    b.name("rise", 8).u32(0);
    b.u32(2).key(0.0f, 0.0f).key(1.0f, 10.0f).u32(1).u32(2).f32(1.0f).f32(1.0f);
    b.name("ease", 5).u32(3);
    b.u32(2).key(0.0f, 0.0f).key(2.0f, 10.0f).u32(0).u32(0).f32(2.0f).f32(0.5f);
    // The tweened body goes on with two floats for each key and then one easing word for each key.
    b.f32(10.0f).f32(2.0f).f32(0.0f).f32(1.0f);
    b.u32(Tweens::QUADRATIC_EASE_IN).u32(0xFFFFFF01u);
    return b;
}

TEST_F(CurveCollectionReaderTest, VersionOne)
{
    NamedCurves curves;
    ASSERT_TRUE(read(versionOneFile().data(), curves));
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].name, "rise");
    EXPECT_NE(dynamic_cast<HermiteCurve*>(curves[0].curve.get()), nullptr);
    EXPECT_EQ(curves[0].curve->getPreLoop(), CurveLoopType::Cycle);
    EXPECT_EQ(curves[0].curve->getPostLoop(), CurveLoopType::CycleOffset);
    // 1.5 is half a cycle past the last key. The curve is at 5 half way, and CycleOffset adds the
    // rise of one cycle, 10, giving 15.
    EXPECT_NEAR(curves[0].curve->evaluate(1.5f), 15.0f, 1e-5f);

    auto* ease = dynamic_cast<TweenedLinearCurve*>(curves[1].curve.get());
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(curves[1].name, "ease");
    EXPECT_EQ(ease->getEasingFunction(0), Tweens::quadraticEaseIn);
    EXPECT_EQ(ease->getEasingFunction(1), Tweens::linearTween); // a type word beyond the table
    // Half way through the segment, quadratic ease-in gives 0.5 * 0.5 = 0.25 of the rise of 10.
    EXPECT_NEAR(ease->evaluate(1.0f), 2.5f, 1e-5f);
}

TEST_F(CurveCollectionReaderTest, WorkedExampleOfQuantisedKeysWithRecords)
{
    Bytes b;
    // Flags 5 combine the 8-bit grid (1) with no tangents (4).
    b.u32(CurveCollectionReader::MAGIC_V2).u32(0).u32(1).u32(5);
    // Two records, each an id with a minimum and a maximum: id 3 scales positions to 0..10, id 0
    // scales values to -1..1. A key is then two bytes, where 0 gives the minimum and 255 the
    // maximum.
    b.u32(2).u8(3).f32(0.0f).f32(10.0f).u8(0).f32(-1.0f).f32(1.0f);
    b.name("bounce", 7).u8(0).u8(1);
    b.u32(2).u8(0).u8(0).u8(255).u8(255);
    NamedCurves curves;
    ASSERT_TRUE(read(b.data(), curves));
    ASSERT_EQ(curves.size(), 1u);
    const Curve& curve = *curves[0].curve;
    ASSERT_EQ(curve.getNumKeys(), 2u);
    EXPECT_NEAR(curve.getKey(0).position, 0.0f, 1e-5f);
    EXPECT_NEAR(curve.getKey(1).position, 10.0f, 1e-5f);
    EXPECT_NEAR(curve.getKey(0).value, -1.0f, 1e-5f);
    EXPECT_NEAR(curve.getKey(1).value, 1.0f, 1e-5f);
    // Tangents, continuity and loop types are not stored in this layout, so they read as 0, Smooth
    // and Constant.
    EXPECT_EQ(curve.getKey(0).tangentIn, 0.0f);
    EXPECT_EQ(curve.getKey(0).continuity, CurveContinuity::Smooth);
    EXPECT_EQ(curve.getPostLoop(), CurveLoopType::Constant);
    EXPECT_NEAR(curve.evaluate(5.0f), 0.0f, 1e-5f);
}

TEST_F(CurveCollectionReaderTest, RecordIdsTheFileDoesNotDefineReadAsZero)
{
    Bytes b;
    b.u32(CurveCollectionReader::MAGIC_V2).u32(0).u32(1).u32(6);
    b.u32(1).u8(3).f32(0.0f).f32(2.0f);
    b.name("flat", 5).u8(2).u8(3);
    // Both value words are non-zero, so the zeros read below can come only from the absent value
    // record; the file is still accepted.
    b.u32(2).u16(0).u16(1234).u16(65535).u16(65535);
    NamedCurves curves;
    ASSERT_TRUE(read(b.data(), curves));
    EXPECT_NEAR(curves[0].curve->getKey(1).position, 2.0f, 1e-5f);
    EXPECT_EQ(curves[0].curve->getKey(0).value, 0.0f);
    EXPECT_EQ(curves[0].curve->getKey(1).value, 0.0f);
}

TEST_F(CurveCollectionReaderTest, NameFieldWithoutNulIsTakenWhole)
{
    Bytes b;
    b.u32(CurveCollectionReader::MAGIC_V2).u32(0).u32(1).u32(0);
    // The length 4 leaves no room for a terminator, so the name has to end at its length. An entry
    // without keys is accepted too.
    b.name("abcd", 4).u8(2).u8(0).u32(0).u32(0).u32(0).f32(0.0f).f32(0.0f);
    NamedCurves curves;
    ASSERT_TRUE(read(b.data(), curves));
    EXPECT_EQ(curves[0].name, "abcd");
    EXPECT_EQ(curves[0].curve->getNumKeys(), 0u);
}

TEST_F(CurveCollectionReaderTest, BodySizes)
{
    LinearCurve one;
    one.addCurveKey(key(0.0f, 1.0f));
    // The empty body in the test above takes 20 bytes (key count, two loop types, two floats), so
    // one key adds 24.
    EXPECT_EQ(one.getWriteSize(0), 44u);
    std::unique_ptr<Curve> tweened = curveFromXml(R"(<Curve type="tweenedlinear"><Keys>
        <Key position="0" value="1"/></Keys></Curve>)");
    EXPECT_EQ(tweened->getWriteSize(0), 44u + 4u + 8u + 1u);
    EXPECT_EQ(tweened->getWriteSize(5), 4u + 2u + 1u);
    EXPECT_EQ(one.getWriteSize(2), 4u + 9u);
    // 0 marks flags that have no layout; the reader refuses the same value 8 in
    // MalformedFilesAreRefused.
    EXPECT_EQ(one.getWriteSize(8), 0u);
}

struct Fixture {
    std::unique_ptr<Curve> hermite;
    std::unique_ptr<Curve> linear;
    std::unique_ptr<Curve> tweened;
    std::unique_ptr<Curve> bezier;
};

Fixture sampleCurves()
{
    Fixture f;
    // Each key is position, value, incoming tangent, outgoing tangent and continuity, so the first
    // key leaves with tangent 2 and the second is a Step.
    f.hermite = curveFromXml(R"(<XnaContent><Asset Type="Framework:Curve"><PreLoop>Cycle</PreLoop>
        <PostLoop>Oscillate</PostLoop><Keys>0 0 0 2 Smooth 0.5 1 -1 1 Step 2 -0.5 1 0 Smooth</Keys></Asset></XnaContent>)");
    f.linear = curveFromXml(R"(<Curve type="linear"><PostLoop value="Linear"/><Keys>
        <Key position="0" value="3"/><Key position="1.5" value="-2"/></Keys></Curve>)");
    f.tweened = curveFromXml(R"(<Curve type="tweenedlinear"><Keys>
        <Key position="0" value="0" tween="dual cubic" tweenValue="-1"/>
        <Key position="1" value="1" tween="quintic" tweenValue="1"/><Key position="2" value="0"/></Keys></Curve>)");
    f.bezier = curveFromXml(R"(<Curve type="bezier"><Keys>
        <Key position="0" value="0" handle_right="0.25 1.5"/>
        <Key position="1" value="1" handle_left="0.75 -0.5" handle_right="1.2 1"/></Keys></Curve>)");
    return f;
}

// Adds the curves in the order hermite, linear, tweened, bezier. The round trip finds them again
// by index, so its originals array has to keep that order.
std::vector<char> writeSamples(const Fixture& f, unsigned int flags)
{
    CurveCollectionWriter writer;
    writer.addCurve("hermite", *f.hermite);
    writer.addCurve("linear", *f.linear);
    writer.addCurve("tweened", *f.tweened);
    writer.addCurve("bezier", *f.bezier);
    return writer.write(flags);
}

TEST_F(CurveCollectionReaderTest, WhatTheWriterWritesReadsBack)
{
    const Fixture f = sampleCurves();
    const Curve* originals[] = {f.hermite.get(), f.linear.get(), f.tweened.get(), f.bezier.get()};
    for (unsigned int flags : {0u, 1u, 2u, 4u, 5u, 6u}) {
        SCOPED_TRACE(flags);
        NamedCurves curves;
        ASSERT_TRUE(read(writeSamples(f, flags), curves));
        ASSERT_EQ(curves.size(), 4u);
        // One step of the 8-bit or 16-bit grid over the widest record.
        const float tolerance = (flags & 1) ? 0.05f : (flags & 2) ? 2e-4f : 1e-6f;
        for (size_t c = 0; c < 4; ++c) {
            const Curve& original = *originals[c];
            const Curve& copy = *curves[c].curve;
            EXPECT_EQ(typeid(copy), typeid(original));
            ASSERT_EQ(copy.getNumKeys(), original.getNumKeys());
            for (size_t k = 0; k < original.getNumKeys(); ++k) {
                // The samples lie between -2 and 3, so one 8-bit step is at most 5 / 255, about
                // 0.02, and one 16-bit step about 0.00008, both under their tolerance.
                EXPECT_NEAR(copy.getKey(k).position, original.getKey(k).position, tolerance);
                EXPECT_NEAR(copy.getKey(k).value, original.getKey(k).value, tolerance);
            }
        }
        // Without tangents continuity is lost too, so the Step key comes back as Smooth.
        const bool keepsTangents = !(flags & 4);
        EXPECT_EQ(curves[0].curve->getKey(1).continuity,
                  keepsTangents ? CurveContinuity::Step : CurveContinuity::Smooth);
        if (keepsTangents) {
            EXPECT_NEAR(curves[0].curve->getKey(0).tangentOut, 2.0f, tolerance);
        }
        // Bezier handles survive every layout.
        EXPECT_NEAR(curves[3].curve->getKey(0).getRightHandleY(), 1.5f, tolerance);
        EXPECT_NEAR(curves[3].curve->getKey(1).getLeftHandleY(), -0.5f, tolerance);
        // An evaluated point mixes several rounded numbers whose errors can add up, hence the
        // wider margin.
        EXPECT_NEAR(curves[3].curve->evaluate(0.5f), f.bezier->evaluate(0.5f), 3 * tolerance);
        auto* tweened = dynamic_cast<TweenedLinearCurve*>(curves[2].curve.get());
        EXPECT_EQ(tweened->getEasingFunction(0), Tweens::cubicEaseInOut);
        EXPECT_EQ(tweened->getEasingFunction(1), Tweens::quinticEaseOut);
        EXPECT_NEAR(tweened->evaluate(1.5f), f.tweened->evaluate(1.5f), 3 * tolerance);
        // Flags 0 store whole floats, so results must be equal and not just near. The times -1, 3
        // and 5.5 lie outside the key range 0..2 and exercise PreLoop and PostLoop.
        if (flags == 0) {
            for (float t : {-1.0f, 0.25f, 0.75f, 1.9f, 3.0f, 5.5f})
                EXPECT_EQ(curves[0].curve->evaluate(t), f.hermite->evaluate(t)) << t;
            EXPECT_EQ(curves[1].curve->evaluate(4.0f), f.linear->evaluate(4.0f));
        }
    }
}

TEST_F(CurveCollectionReaderTest, EveryTruncationIsRefused)
{
    const Fixture f = sampleCurves();
    std::vector<std::vector<char>> files = {versionOneFile().data()};
    for (unsigned int flags : {0u, 1u, 2u, 4u, 5u, 6u})
        files.push_back(writeSamples(f, flags));
    for (const std::vector<char>& file : files) {
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of exactly this length, so that reading past it is caught.
            const std::vector<char> prefix(file.begin(), file.begin() + length);
            NamedCurves curves;
            EXPECT_FALSE(read(prefix, curves)) << length << " of " << file.size();
            EXPECT_TRUE(curves.empty());
        }
        // The size must match exactly: a surplus byte after the last entry is refused like a
        // missing one.
        std::vector<char> longer = file;
        longer.push_back('\0');
        NamedCurves curves;
        EXPECT_FALSE(read(longer, curves)) << "one byte past the entries";
        EXPECT_TRUE(curves.empty());
    }
}

TEST_F(CurveCollectionReaderTest, MalformedFilesAreRefused)
{
    auto v2 = [](uint32_t flags) {
        Bytes b;
        b.u32(CurveCollectionReader::MAGIC_V2).u32(0).u32(1).u32(flags);
        return b;
    };
    auto plainEntry = [](Bytes& b, uint8_t kind) {
        b.name("c", 2).u8(kind).u8(1).u32(1).key(0.0f, 1.0f).u32(0).u32(0).f32(0.0f).f32(0.0f);
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"other magic", Bytes().u32(0x12345678).u32(0)});
    {
        Bytes b;
        b.u32(CurveCollectionReader::MAGIC_V1).u32(1).name("c", 2).u32(4);
        b.u32(0).u32(0).u32(0).f32(0.0f).f32(0.0f);
        cases.push_back({"v1 kind above 3", b});
    }
    {
        Bytes b = v2(0);
        plainEntry(b, 4);
        cases.push_back({"v2 kind above 3", b});
    }
    // Selector 0 is accepted in the uncompressed layout, as NameFieldWithoutNulIsTakenWhole shows,
    // but not in a quantised one.
    for (uint8_t selector : {0, 4}) {
        Bytes b = v2(5);
        b.u32(1).u8(3).f32(0.0f).f32(1.0f).name("c", 2).u8(2).u8(selector).u32(1).u8(0).u8(0);
        cases.push_back({"selector outside 1..3", b});
    }
    {
        Bytes b = v2(8);
        plainEntry(b, 2);
        cases.push_back({"flags without a layout", b});
    }
    {
        Bytes b = v2(0);
        // Adding this length to a 32-bit offset would wrap round, so it has to be compared with
        // the bytes that remain.
        b.u32(0xFFFFFFFFu).u8(0);
        cases.push_back({"name longer than the file", b});
    }
    {
        Bytes b = v2(0);
        // At 24 bytes a key this count needs 6 * 2^32 bytes, which is 0 in 32-bit arithmetic, so a
        // check on a truncated product would let it through.
        b.name("c", 2).u8(2).u8(1).u32(0x40000000u).key(0.0f, 1.0f);
        cases.push_back({"key count beyond the file", b});
    }
    {
        Bytes b;
        b.u32(CurveCollectionReader::MAGIC_V2).u32(0).u32(2).u32(0);
        plainEntry(b, 2);
        cases.push_back({"fewer entries than counted", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedCurves curves;
        EXPECT_FALSE(read(c.bytes.data(), curves));
        EXPECT_TRUE(curves.empty());
    }
}

TEST_F(CurveCollectionReaderTest, DuplicateRecordIdsAreRefusedWithTheirId)
{
    Bytes b;
    b.u32(CurveCollectionReader::MAGIC_V2).u32(0).u32(1).u32(5);
    // Id 3 is given twice with different maxima, 1 and 2, so the scaling would depend on which
    // record won.
    b.u32(2).u8(3).f32(0.0f).f32(1.0f).u8(3).f32(0.0f).f32(2.0f);
    b.name("c", 2).u8(2).u8(1).u32(1).u8(0).u8(0);
    Logger::mMinimalSeverityToLog = Logger::SEVERITY_ERROR;
    ::testing::internal::CaptureStderr();
    NamedCurves curves;
    EXPECT_FALSE(read(b.data(), curves));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR: Two compression records have the same id: [3]"), std::string::npos) << log;
    EXPECT_TRUE(curves.empty());
}

} // namespace
