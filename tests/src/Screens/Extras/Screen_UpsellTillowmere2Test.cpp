#include "support/ScreenContentFixture.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Host/HostMessageIds.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_UpsellTillowmere2.h"
#include "Text/TextManager.h"
#include "Widgets/Button_Sheen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Rururuvo::Screen_UpsellTillowmere2;
using ScreensTest::stackIds;
using Torvane::Property;
using Torvane::PropertyList;
using Torvane::Vector2;

namespace {

constexpr const char* kLayout = "/Data/SN_UpsellTillowmere2.xml";
constexpr const char* kPicture = "/Textures/upsell_tillowmere2.png";

class UpsellTillowmere2Test : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        mLanguage = Torvane::TextManager::mCurrentLanguage;
        files->add(kLayout, ScreensTest::readFile(std::string(CONTENT_DIR) + kLayout));
    }

    void TearDown() override
    {
        Torvane::TextManager::mCurrentLanguage = mLanguage;
        ScreenContentTest::TearDown();
    }

    Screen_UpsellTillowmere2* advert()
    {
        return open<Screen_UpsellTillowmere2>(Rururuvo::ST_UpsellTillowmere2, PropertyList());
    }

    static Torvane::Widget* widget(Screen_UpsellTillowmere2* screen, int id)
    {
        return screen->mWidgetMgr->getWidget(id);
    }

    static Torvane::Widget_Label* label(Screen_UpsellTillowmere2* screen, int id)
    {
        return dynamic_cast<Torvane::Widget_Label*>(widget(screen, id));
    }

    static void reopen()
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
    }

    Torvane::Language mLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
};

TEST_F(UpsellTillowmere2Test, SlidingWidgetsWaitBeyondTheNearestEdge)
{
    const Vector2 screen(320.0f, 480.0f);
    const Vector2 size(40.0f, 30.0f);
    const struct {
        Vector2 layout;
        Vector2 start;
    } cases[] = {{{96.0f, 200.0f}, {-40.0f, 200.0f}},
                 {{224.0f, 200.0f}, {360.0f, 200.0f}},
                 {{160.0f, 300.0f}, {160.0f, 510.0f}},
                 {{160.0f, 240.0f}, {160.0f, 510.0f}},
                 {{160.0f, 100.0f}, {160.0f, -30.0f}}};
    for (const auto& c : cases)
        EXPECT_EQ(Screen_UpsellTillowmere2::offScreenPosition(c.layout, size, screen), c.start)
            << c.layout.x << ", " << c.layout.y;

    // The shipped page starts its intro with every sliding widget off screen.
    Screen_UpsellTillowmere2* page = advert();
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(widget(page, Screen_UpsellTillowmere2::CLOSE_BUTTON)->getLocalPosition().x, -56.0f, 0.01f);
    EXPECT_NEAR(widget(page, Screen_UpsellTillowmere2::DOWNLOAD_BUTTON)->getLocalPosition().y, 480.0f + 52.0f, 0.01f);
    EXPECT_NEAR(widget(page, Screen_UpsellTillowmere2::PICTURE)->getLocalPosition().y, -220.0f, 0.01f);
    EXPECT_EQ(label(page, Screen_UpsellTillowmere2::TITLE)->mTextColor.a, 0);
}

TEST_F(UpsellTillowmere2Test, HalfWayThroughTheIntroWidgetsAreMostlyInAndLabelsHalfFaded)
{
    Screen_UpsellTillowmere2* page = advert();
    ASSERT_NE(page, nullptr);
    Torvane::Widget* close = widget(page, Screen_UpsellTillowmere2::CLOSE_BUTTON);
    const Screen_UpsellTillowmere2::TransitionInfo record = page->mTransitions.at(close);
    frames(15);
    const float covered = (close->getLocalPosition().x - record.mEndPosition.x) /
                          (record.mStartPosition.x - record.mEndPosition.x);
    EXPECT_NEAR(covered, std::cos(0.25f * 3.1415927f), 0.002f) << "about 71 percent of its way in";
    for (int id : {Screen_UpsellTillowmere2::TITLE, Screen_UpsellTillowmere2::DESCRIPTION})
        EXPECT_EQ(label(page, id)->mTextColor.a, 128) << id;
    EXPECT_EQ(widget(page, Screen_UpsellTillowmere2::SHINE), nullptr);

    frames(14);
    EXPECT_EQ(widget(page, Screen_UpsellTillowmere2::SHINE), nullptr) << "the intro has not ended";
    frames(2);
    Torvane::Widget* shine = widget(page, Screen_UpsellTillowmere2::SHINE);
    ASSERT_NE(dynamic_cast<Rururuvo::Button_Sheen*>(shine), nullptr);
    EXPECT_EQ(close->getLocalPosition(), record.mStartPosition);
    EXPECT_EQ(label(page, Screen_UpsellTillowmere2::DESCRIPTION)->mTextColor, Torvane::Color(255, 255, 255, 255));
    frames(120);
    EXPECT_EQ(widget(page, Screen_UpsellTillowmere2::SHINE), shine) << "added once";
}

TEST_F(UpsellTillowmere2Test, CoveredThePageStandsStillAndTheBackgroundSwaysOnTop)
{
    Screen_UpsellTillowmere2* page = advert();
    ASSERT_NE(page, nullptr);
    frames(10);
    Torvane::Widget* close = widget(page, Screen_UpsellTillowmere2::CLOSE_BUTTON);
    const Vector2 at = close->getLocalPosition();
    const float swayed = page->mTileTime;
    Torvane::ScreenManager::pushScreen(Rururuvo::ST_Dialogue);
    Torvane::ScreenManager::commitScreenChanges();
    frames(60);
    EXPECT_EQ(close->getLocalPosition(), at);
    EXPECT_EQ(page->mTileTime, swayed);

    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    frames(90);
    EXPECT_NEAR(page->mTileTime, swayed + 90.0f / 60.0f, 0.02f);
    ASSERT_NE(page->mTileLabel, nullptr);
    EXPECT_EQ(page->mTileLabel, label(page, Screen_UpsellTillowmere2::TILE_LABEL));
}

TEST_F(UpsellTillowmere2Test, ClosingPlaysTheIntroBackwardsBehindAFadeThatRemovesThePage)
{
    Screen_UpsellTillowmere2* page = advert();
    ASSERT_NE(page, nullptr);
    frames(40);
    Torvane::Widget* close = widget(page, Screen_UpsellTillowmere2::CLOSE_BUTTON);
    const Vector2 layout = close->getLocalPosition();
    page->backKeyPressed();
    page->handleEvent(Screen_UpsellTillowmere2::CLOSE_BUTTON, {}, nullptr);
    // The fade covers the page after a quarter of a second, halfway out.
    frames(12);
    EXPECT_EQ(Torvane::ScreenManager::peekTop(), page) << "still fading";
    EXPECT_LT(close->getLocalPosition().x, layout.x) << "sliding out";
    EXPECT_LT(label(page, Screen_UpsellTillowmere2::TITLE)->mTextColor.a, 255);
    frames(30);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Rururuvo::ST_MainMenu})) << "popped once";
}

TEST_F(UpsellTillowmere2Test, OnlyLanguagesWithTheirOwnPictureLookForIt)
{
    for (const char* code : {"fr", "es", "nl", "en", "es-sp"})
        files->add(std::string("/Textures/upsell_tillowmere2_") + code + ".png", std::string("not a picture"));
    const struct {
        Torvane::Language language;
        std::string picture;
    } cases[] = {{Torvane::LANGUAGE_ENGLISH_NTSC, kPicture},
                 {Torvane::LANGUAGE_DUTCH, kPicture},
                 {Torvane::LANGUAGE_FRENCH_NTSC, "/Textures/upsell_tillowmere2_fr.png"},
                 {Torvane::LANGUAGE_CASTILIAN_SPANISH, "/Textures/upsell_tillowmere2_es.png"}};
    for (const auto& c : cases) {
        Torvane::TextManager::mCurrentLanguage = c.language;
        Screen_UpsellTillowmere2* page = advert();
        ASSERT_NE(page, nullptr);
        Torvane::Widget_Label* picture = label(page, Screen_UpsellTillowmere2::PICTURE);
        ASSERT_TRUE(picture->mBGTexture);
        EXPECT_EQ(picture->mBGTexture->getFileName(), c.picture) << c.language;
        reopen();
    }
}

TEST_F(UpsellTillowmere2Test, TheDownloadButtonLogsAndOpensTheSequelsStorePage)
{
    Screen_UpsellTillowmere2* page = advert();
    ASSERT_NE(page, nullptr);
    bus->messages.clear();
    page->handleEvent(Screen_UpsellTillowmere2::DOWNLOAD_BUTTON, {}, nullptr);
    ASSERT_EQ(bus->messages.size(), 2u);
    EXPECT_EQ(bus->messages[0].mID, Rururuvo::MID_LogAnalyticsEvent);
    EXPECT_EQ(bus->messages[0].mProperties.getValueForKey("button_pressed")->asString(), "download");
    EXPECT_EQ(bus->messages[1].mID, Rururuvo::MID_OpenLink);
    EXPECT_EQ(bus->messages[1].mProperties.getValueForKey("URLName")->asInt(), 8);
}

} // namespace
