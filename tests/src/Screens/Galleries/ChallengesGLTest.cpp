#include "support/ScreenGLFixture.h"
#include "support/PictureCheck.h"

#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Galleries/Screen_Challenges.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The challenge list pushed on the shipped content and seed database.
class ChallengesGLTest : public ShippedContent::ScreenGLTest {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    static void expectNoMissingPicture(Torvane::WidgetManager& widgets)
    {
        const auto check = [](const Torvane::SharedPtr<Torvane::Texture>& texture, int id) {
            if (texture) {
                EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << "widget " << id << ": " << texture->getFileName();
            }
        };
        for (int id = 0; id <= Rururuvo::Screen_Challenges::CONTENT_PIECE; ++id) {
            Torvane::Widget* widget = widgets.getWidget(id);
            if (!widget || !widget->mVisible)
                continue;
            if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
                check(label->mBGTexture, id);
            if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
                check(button->mNormalTexture, id);
                check(button->mHighlightTexture, id);
            }
        }
    }

    // Many colours and none of the missing texture's magenta.
    void expectDrawn(Rururuvo::VLScreen* screen, const char* png)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        screen->draw(0);
        screen->draw(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::set<uint32_t> colours;
        int placeholder = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 320; x += 4) {
                const TestSupport::Pixel p = gl().pixel(x, y);
                colours.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
                placeholder += TestSupport::isPlaceholderMagenta(p.r, p.g, p.b);
            }
        EXPECT_GT(colours.size(), 50u) << png;
        EXPECT_EQ(placeholder, 0) << png;
        gl().savePNG(png);
    }
};

TEST_F(ChallengesGLTest, TheListDrawsTheSeedFromShippedContentAtBothEnds)
{
    openSeedDatabase();
    host();
    // A completed first poster shows its markers and its open badge too.
    Torvane::DatabaseManager::updateEntry("TolvekChallengeInfo", "Completed=1", "ID <= 3");
    auto* list = open<Rururuvo::Screen_Challenges>(Rururuvo::ST_Challenges, Torvane::PropertyList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mChallengeButtons.size(), 6u) << "two posters of the seed";
    ASSERT_NE(list->mScrollView, nullptr);
    expectNoMissingPicture(*list->mWidgetMgr);
    expectDrawn(list, "challenges.png");

    list->mScrollView->snapTo(Torvane::Vector2(0.0f, 1.0f));
    runFrames(1);
    expectDrawn(list, "challenges_end.png");
}

TEST_F(ChallengesGLTest, TheMysteryListDrawsTheSeedFromShippedContent)
{
    openSeedDatabase();
    host();
    Rururuvo::GameSettings::currentLevelIsMyst = true;
    auto* list = open<Rururuvo::Screen_Challenges>(Rururuvo::ST_Challenges, Torvane::PropertyList());
    Rururuvo::GameSettings::currentLevelIsMyst = false;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mChallengeButtons.size(), 3u);
    expectNoMissingPicture(*list->mWidgetMgr);
    expectDrawn(list, "challenges_mystery.png");
}

} // namespace
