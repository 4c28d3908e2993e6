/*
 * Loads the curve files shipped in the content directory, builds them with the XML helper shared
 * by the curve tests, and checks their shape. Each must start at 0, reach 1 at time 1 and still
 * read 1 beyond it, with the values between held to bounds given per file. Further reads then tell
 * the curves apart by how they bend.
 */
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string contentFile(const std::string& name)
{
    // A file that can't be opened yields an empty string, which parses to no curve, so the test
    // stops at its ASSERT_TRUE.
    std::ifstream in(std::string(CONTENT_DIR) + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The screens evaluate these over [0, 1] and expect 0 at the start and 1 at
// the end.
TEST(CurveContentTest, ShippedCurvesRunFromZeroToOne)
{
    struct Case {
        const char* name;
        float low;  // bounds of the value between the ends
        float high;
    };
    const Case cases[] = {
        {"/Curves/ease_in_out.xml", 0.0f, 1.0f},
        {"/Curves/ease_out.xml", 0.0f, 1.0f},
        {"/Curves/one_to_one_bounce_fade.xml", 0.0f, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Torvane::Curve> curve = CurveTestSupport::curveFromXml(contentFile(c.name));
        ASSERT_TRUE(curve);
        EXPECT_NEAR(curve->evaluate(0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(curve->evaluate(1.0f), 1.0f, 1e-5f);
        EXPECT_NEAR(curve->evaluate(2.0f), 1.0f, 1e-5f);
        // Samples 0.05 to 0.95 in steps of 0.05; the ends have their own checks.
        for (int i = 1; i < 20; ++i) {
            const float v = curve->evaluate(i / 20.0f);
            EXPECT_GE(v, c.low);
            EXPECT_LE(v, c.high);
        }
    }
    std::unique_ptr<Torvane::Curve> easeInOut =
        CurveTestSupport::curveFromXml(contentFile("/Curves/ease_in_out.xml"));
    EXPECT_NEAR(easeInOut->evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_LT(easeInOut->evaluate(0.1f), 0.1f);
    std::unique_ptr<Torvane::Curve> easeOut = CurveTestSupport::curveFromXml(contentFile("/Curves/ease_out.xml"));
    EXPECT_GT(easeOut->evaluate(0.25f), 0.25f);
    std::unique_ptr<Torvane::Curve> bounce =
        CurveTestSupport::curveFromXml(contentFile("/Curves/one_to_one_bounce_fade.xml"));
    EXPECT_GT(bounce->evaluate(0.55f), 1.1f);
    EXPECT_LT(bounce->evaluate(0.8f), 1.0f);
}

} // namespace
