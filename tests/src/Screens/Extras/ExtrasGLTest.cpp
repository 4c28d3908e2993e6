/*
 * Opens the extra screens over the shipped content, renders them at 320 by 480 and judges the
 * pixels read back. Each test scripts the host's answers first, opens a screen and hands it to one
 * shared check, which draws it, counts colours and saves a PNG. Language and download state are
 * static, so they outlast a screen and are put back after each test. A second visit within a test
 * needs the screen manager reset and the loader installed again before the next open.
 */
#include "support/ScreenGLFixture.h"
#include "support/PictureCheck.h"

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_Credits.h"
#include "Screens/Extras/Screen_DovelDemo.h"
#include "Screens/Extras/Screen_UpsellTillowmere2.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The extra screens drawn from the shipped content.
class ExtrasGLTest : public ShippedContent::ScreenGLTest {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    // The language and the download flag are static, so a French or half-downloaded test would
    // otherwise leak into the next one.
    void TearDown() override
    {
        Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
        Rururuvo::Screen_DovelDemo::resetDownloading();
        ScreenGLTest::TearDown();
    }

    // Many colours and none of the missing texture's magenta.
    void expectDrawn(Rururuvo::VLScreen* screen, const char* png)
    {
        // Expectations in here do not stop the caller, so the later checks still run and the PNG
        // is still written when one fails.
        ShippedContent::expectVisibleWidgetsShipped(*screen->mWidgetMgr, 100);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Both passes go onto a fresh black clear, so what is read back comes from this screen and
        // not from an earlier frame.
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        int placeholder = 0;
        // Every second pixel in both directions is enough: 240 rows of 160 samples, 38400 in all.
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 320; x += 2) {
                const TestSupport::Pixel p = gl().pixel(x, y);
                placeholder += TestSupport::isPlaceholderMagenta(p.r, p.g, p.b);
            }
        // A blank or single-coloured picture has no GL error and no magenta either; only the
        // colour count catches it.
        EXPECT_GT(ShippedContent::distinctColours(gl(), 4), 50u) << png;
        EXPECT_EQ(placeholder, 0) << png;
        gl().savePNG(png);
    }

    std::string pictureOf(Rururuvo::VLScreen* screen, int id)
    {
        // The cast yields null for a widget that is no label, and the empty name then fails the
        // caller's comparison instead of crashing it.
        auto* label = dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(id));
        return label && label->mBGTexture ? label->mBGTexture->getFileName() : std::string();
    }
};

TEST_F(ExtrasGLTest, TheSequelAdvertArrivesWithItsPictureAndSheen)
{
    host();
    auto* advert = open<Rururuvo::Screen_UpsellTillowmere2>(Rururuvo::ST_UpsellTillowmere2, Torvane::PropertyList());
    ASSERT_NE(advert, nullptr);
    ASSERT_NE(advert->mWidgetMgr->getWidget(Rururuvo::Screen_UpsellTillowmere2::SHINE), nullptr);
    expectDrawn(advert, "upsell_tillowmere2.png");
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();

    // Set before the open, so the new screen finds French while it loads its picture.
    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_FRENCH_NTSC;
    advert = open<Rururuvo::Screen_UpsellTillowmere2>(Rururuvo::ST_UpsellTillowmere2, Torvane::PropertyList());
    ASSERT_NE(advert, nullptr);
    EXPECT_EQ(pictureOf(advert, Rururuvo::Screen_UpsellTillowmere2::PICTURE), "/Textures/upsell_tillowmere2_fr.png");
    expectDrawn(advert, "upsell_tillowmere2_fr.png");
}

TEST_F(ExtrasGLTest, TheDemoPageDrawsBeforeAndDuringTheDownload)
{
    // The reply is broadcast from inside the request, so the network is known to be up before the
    // button's handler returns.
    host().answers[Rururuvo::MID_CheckNetwork] = [](const Torvane::Message&) {
        Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
        reply.mProperties.setValueForKey("IsConnected", Torvane::Property(1));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    };
    auto* demo = open<Rururuvo::Screen_DovelDemo>(Rururuvo::ST_DovelDemo, Torvane::PropertyList());
    ASSERT_NE(demo, nullptr);
    expectDrawn(demo, "dovel_demo.png");

    demo->handleEvent(Rururuvo::Screen_DovelDemo::DOWNLOAD_BUTTON, {}, nullptr);
    Torvane::Message progress(Torvane::MC_APPLICATION, Rururuvo::MID_ReportDovelDemoProgress);
    // Any value below 1 keeps the page in its downloading state; 1 would start the demo and leave
    // the page.
    progress.mProperties.setValueForKey("downloadProgress", Torvane::Property(0.6f));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(progress);
    // At two degrees a frame the gear has turned about 20 degrees when the picture is taken.
    runFrames(10);
    expectDrawn(demo, "dovel_demo_downloading.png");
    Torvane::ScreenManager::reset();
    ScreensTest::installScreenLoader();

    Torvane::TextManager::mCurrentLanguage = Torvane::LANGUAGE_FRENCH_NTSC;
    demo = open<Rururuvo::Screen_DovelDemo>(Rururuvo::ST_DovelDemo, Torvane::PropertyList());
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(pictureOf(demo, Rururuvo::Screen_DovelDemo::LOGO), "/Textures/zvt_ui_logo_fr.png");
    expectDrawn(demo, "dovel_demo_fr.png");
}

TEST_F(ExtrasGLTest, TheOtherGamesCarDrivesThroughTheCredits)
{
    // Registered before the open, because the car is shown only when the host reports the other
    // game.
    host().answers[Rururuvo::MID_CheckVintropeInstalled] = [](const Torvane::Message&) {
        Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportVintropeInstalled);
        reply.mProperties.setValueForKey("installed", Torvane::Property(1));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    };
    auto* credits = open<Rururuvo::Screen_Credits>(Rururuvo::ST_Credits, Torvane::PropertyList());
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(credits->mCar, nullptr) << "/Skeletons/Armature_5.skeleton";
    Torvane::AnimationManager& animations = credits->mCar->getAnimationManager();
    ASSERT_NE(animations.getAnimation("drive"), nullptr);
    EXPECT_NE(animations.getCurrentAnimation(), nullptr);
    // Walk time 5.2 puts the car, two seconds behind, mid-screen.
    credits->mWalkTime = 5.2f;
    // A frame of zero length places the car for the new walk time without advancing it. The car's
    // cycle is 5.2 - 2 = 3.2, so x is 1.35 - 0.2667 * 3.2 = 0.497 of the width, about 159 points.
    runFrames(1, 0.0f);
    Torvane::Widget* button = credits->mWidgetMgr->getWidget(Rururuvo::Screen_Credits::CAR_BUTTON);
    const Torvane::Vector2 at = button->getWorldPosition();
    // Between 96 and 224 points the box searched below lies inside the picture from left to right.
    ASSERT_GT(at.x, 0.3f * 320.0f);
    ASSERT_LT(at.x, 0.7f * 320.0f);
    expectDrawn(credits, "credits_car.png");

    // The car's red body around its button.
    int red = 0;
    for (int y = static_cast<int>(at.y) - 30; y < static_cast<int>(at.y) + 30; ++y)
        for (int x = static_cast<int>(at.x) - 55; x < static_cast<int>(at.x) + 55; ++x) {
            // Only x was bounded above, so this guard is what keeps rows near the bottom edge from
            // being read outside the picture.
            if (x < 0 || x >= 320 || y < 0 || y >= 480)
                continue;
            const TestSupport::Pixel p = gl().pixel(x, y);
            red += p.r > 150 && p.g < 110 && p.b < 100;
        }
    // The box holds 110 * 60 = 6600 pixels, so about one in twenty must be red.
    EXPECT_GT(red, 300) << "at " << at.x << ", " << at.y;
}

} // namespace
