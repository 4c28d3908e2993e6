#include "support/ScreenContentFixture.h"

#include "Host/HostMessageIds.h"
#include "Utilities/BroadcastManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_KorrinUpsell.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <string>

using Rururuvo::Screen_KorrinUpsell;
using Torvane::Property;
using Torvane::PropertyList;

namespace {

class KorrinUpsellTest : public ScreensTest::ScreenContentTest {
protected:
    void SetUp() override
    {
        ScreenContentTest::SetUp();
        mLanguage = Torvane::TextManager::mCurrentLanguage;
        files->add("/Data/SN_KorrinUpsell.xml",
                   ScreensTest::readFile(std::string(CONTENT_DIR) + "/Data/SN_KorrinUpsell.xml"));
    }

    void TearDown() override
    {
        Torvane::TextManager::mCurrentLanguage = mLanguage;
        ScreenContentTest::TearDown();
    }

    void answerNetwork(int connected)
    {
        Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportNetworkStatus);
        reply.mProperties.setValueForKey("IsConnected", Property(connected));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    }

    Torvane::Language mLanguage = Torvane::LANGUAGE_ENGLISH_NTSC;
};

TEST_F(KorrinUpsellTest, TheLogoIsLookedUpByTheLanguagesCodeWithEnglishForSome)
{
    const struct {
        Torvane::Language language;
        const char* code;
    } cases[] = {{Torvane::LANGUAGE_SPANISH_NTSC, "en"},  {Torvane::LANGUAGE_JAPANESE, "en"},
                 {Torvane::LANGUAGE_GERMAN, "de"},   {Torvane::LANGUAGE_CASTILIAN_SPANISH, "es-sp"},
                 {Torvane::LANGUAGE_ENGLISH_NTSC, "en"}};
    for (const auto& c : cases) {
        Torvane::TextManager::mCurrentLanguage = c.language;
        EXPECT_EQ(Screen_KorrinUpsell::logoPath(), std::string("/Textures/JQX_Logo_upsell_") + c.code + ".png")
            << c.language;
    }
}

TEST_F(KorrinUpsellTest, EachNetworkAnswerAfterAPressAsksTheStorePageOnce)
{
    // The host answers later here, so two presses wait for one answer.
    Screen_KorrinUpsell* advert = open<Screen_KorrinUpsell>(Rururuvo::ST_KorrinUpsell, PropertyList());
    ASSERT_NE(advert, nullptr);
    advert->handleEvent(Screen_KorrinUpsell::STORE_BUTTON, {}, nullptr);
    advert->handleEvent(Screen_KorrinUpsell::STORE_BUTTON, {}, nullptr);
    EXPECT_EQ(bus->count(Rururuvo::MID_CheckNetwork), 2);
    answerNetwork(0);
    answerNetwork(1);
    ASSERT_EQ(bus->count(Rururuvo::MID_OpenKorrinStorePage), 1);
    EXPECT_EQ(bus->last(Rururuvo::MID_OpenKorrinStorePage)->mProperties.getValueForKey("skipSKStore")->asInt(), 1)
        << "offline: the page by its address";

    advert->handleEvent(Screen_KorrinUpsell::STORE_BUTTON, {}, nullptr);
    answerNetwork(1);
    EXPECT_EQ(bus->last(Rururuvo::MID_OpenKorrinStorePage)->mProperties.getValueForKey("skipSKStore")->asInt(), 0);
    EXPECT_NE(advert->mWidgetMgr->getWidget(Screen_KorrinUpsell::SHINE), nullptr);
}

} // namespace
