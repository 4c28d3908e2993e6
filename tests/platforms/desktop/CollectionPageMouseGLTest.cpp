// The collection page clicked through the desktop's input router, with the
// grid scrolled under the page's fixed pieces: what is drawn on top takes the
// click, never a keepsake or a level button hidden under it.

#include "InputRouter.h"
#include "SdlTestEvents.h"

#include "support/ScreenGLFixture.h"

#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/Textures/TextureManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Galleries/Screen_Collectibles.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Rururuvo::Desktop::InputRouter;
using Rururuvo::Desktop::TestEvents::leftButton;
using Torvane::Vector2;

constexpr int kBack = 0;
constexpr int kFirstKeepsake = 1;
constexpr int kFirstBonusLevel = 100;
constexpr int kStarCounter = 600;

class CollectionPageMouseGLTest : public ShippedContent::ScreenGLTest {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    // The seed with keepsake 0 found and seen before, so nothing waits to pop
    // in, and its bonus levels locked; the window is the design area, so
    // window points are screen points.
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        for (const char* atlas : {"collectibles", "collectible_screen", "collectible_wall"})
            Torvane::TextureManager::getManager()->loadTextureAtlas(std::string("/Textures/") + atlas + ".imagelist",
                                                                   Torvane::SharedPtr<Torvane::Callback>());
        openSeedDatabase();
        host();
        Torvane::DatabaseManager::updateEntry("CollectibleInfo", "Unlocked=1, HasViewed=1", "ID = 0");
        // The first bonus level locked, so a click on it opens a dialogue.
        Torvane::DatabaseManager::updateEntry("LevelInfo", "Unlocked=0", "PackName = 'LP_BONUS'");
        router.setWindowSize(320, 480);
        page = open<Rururuvo::Screen_Collectibles>(Rururuvo::ST_Collectibles, Torvane::PropertyList());
        ASSERT_NE(page, nullptr);
        ASSERT_LE(page->mRevealTimer, 0.0f);
    }

    Torvane::Widget& widget(int id)
    {
        Torvane::Widget* found = page->mWidgetMgr->getWidget(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // Scrolls the grid until the centre of `scrolled` lies on the centre of
    // the fixed widget `fixed`.
    void scrollUnder(int scrolled, int fixed)
    {
        const float dy = widget(fixed).getWorldPosition().y - widget(scrolled).getWorldPosition().y;
        page->mScrollView->mOffset.y += dy;
        runFrames(1);
        widget(scrolled)._updateAABB();
        ASSERT_TRUE(widget(scrolled).mAABB.contains(widget(fixed).getWorldPosition())) << "the page did not scroll";
    }

    void press(Vector2 at)
    {
        router.handle(leftButton(SDL_MOUSEBUTTONDOWN, static_cast<int>(std::lround(at.x)),
                                 static_cast<int>(std::lround(at.y))));
        router.update(mNowMs += 16);
        runFrames(1);
    }

    void release(Vector2 at)
    {
        router.handle(
            leftButton(SDL_MOUSEBUTTONUP, static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))));
        router.update(mNowMs += 16);
        runFrames(1);
    }

    InputRouter router{InputRouter::WindowActions()};
    Rururuvo::Screen_Collectibles* page = nullptr;
    uint32_t mNowMs = 1000;
};

TEST_F(CollectionPageMouseGLTest, BackOverAScrolledKeepsakeGoesBack)
{
    ASSERT_TRUE(widget(kFirstKeepsake).mEnabled) << "keepsake 0 is found";
    scrollUnder(kFirstKeepsake, kBack);
    drawAndSave(page, "collection_scrolled_under_back.png");

    const Vector2 back = widget(kBack).getWorldPosition();
    press(back);
    release(back);
    EXPECT_TRUE(page->mLeaving) << "the click did not go back";
    EXPECT_FALSE(page->mDialogueOpen) << "the keepsake under the button opened its card";
}

// The star counter is a plaque over the page: a click on it opens no level
// hidden under it, while the part of that level showing below it still works.
TEST_F(CollectionPageMouseGLTest, TheStarCounterShieldsTheLevelButtonUnderIt)
{
    ASSERT_FALSE(page->mBonusLevelUnlocked[0]);
    scrollUnder(kFirstBonusLevel, kStarCounter);

    const Vector2 counter = widget(kStarCounter).getWorldPosition();
    press(counter);
    release(counter);
    EXPECT_FALSE(page->mDialogueOpen) << "the level under the counter reacted";
    EXPECT_EQ(page->mPressTimer, 0.0f);

    widget(kStarCounter)._updateAABB();
    widget(kFirstBonusLevel)._updateAABB();
    const Vector2 below(counter.x, 0.5f * (widget(kStarCounter).mAABB.Max.y + widget(kFirstBonusLevel).mAABB.Max.y));
    ASSERT_FALSE(widget(kStarCounter).mAABB.contains(below));
    ASSERT_TRUE(widget(kFirstBonusLevel).mAABB.contains(below));
    press(below);
    EXPECT_TRUE(page->mDialogueOpen) << "the level's uncovered part did not react";
    release(below);
}

} // namespace
