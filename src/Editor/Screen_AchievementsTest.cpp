/*
 * Walks a cursor through the live achievement store and shows the record under it in four labels.
 * enter() copies the progress values before it starts the layout load, and the label pointers stay
 * null until _finishedLoadingWidgets() finds them and fills them for the first time. After that,
 * button events reach handleEvent(), which moves the cursor and refreshes the labels, unlocks the
 * current record or leaves. The copied progress is what _unlock() and exit() write back, so it has
 * to be taken before anything is reported.
 */
#include "Editor/Screen_AchievementsTest.h"

#include "Effects/Blending.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Rururuvo {

namespace {

const char* const LAYOUT = "/Data/SN_AchievementTest.xml";

// The records at the cursor's positions: the manager's map is ordered by identifier.
const Torvane::Achievement* _achievementAt(const Torvane::AchievementManager& store, size_t index)
{
    // Also covers the empty store: the cursor is then 0 and the size is 0, so the callers get null
    // and do nothing.
    if (index >= store.mAchievementsByID.size())
        return nullptr;
    auto it = store.mAchievementsByID.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->second;
}

} // namespace

// mAtFirst starts true because the cursor starts at 0; _next() and _previous() keep the two in
// step, and _previous() relies on that to wrap.
Screen_AchievementsTest::Screen_AchievementsTest()
    : VLScreen(ST_AchievementsTest), mTitleLabel(nullptr), mImageLabel(nullptr), mPreEarnedLabel(nullptr),
      mEarnedLabel(nullptr), mAchievements(Torvane::AchievementManager::getInstancePtr()), mCursor(0), mAtFirst(true)
{
}

void Screen_AchievementsTest::enter()
{
    mSavedPercents.clear();
    // Copies the numbers, not the record pointers, so a later report on the live records cannot
    // alter what will be restored.
    for (const auto& entry : mAchievements->mAchievementsByID)
        mSavedPercents[entry.first] = entry.second->percentComplete;
    Torvane::WidgetHelper::loadWidgetsXML(
        LAYOUT, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_AchievementsTest>(
            this, &Screen_AchievementsTest::_finishedLoadingWidgets)));
    mAchievements->mNotificationDisplayTime = TEST_NOTIFICATION_TIME;
}

void Screen_AchievementsTest::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "Screen_AchievementsTest: %s did not load\n",
                                LAYOUT);
        return;
    }
    // A widget that is of another type leaves its pointer null; the update methods test each label
    // before use, so the rest of the page still fills in.
    mTitleLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(TITLE_LABEL));
    mImageLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(IMAGE_LABEL));
    mPreEarnedLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(PRE_EARNED_LABEL));
    mEarnedLabel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(EARNED_LABEL));
    _updateUIForCurrentAchievement();
}

std::string Screen_AchievementsTest::currentIdentifier() const
{
    const Torvane::Achievement* achievement = _achievementAt(*mAchievements, mCursor);
    return achievement ? achievement->identifier : std::string();
}

void Screen_AchievementsTest::_updateUIForCurrentAchievement()
{
    const Torvane::Achievement* achievement = _achievementAt(*mAchievements, mCursor);
    if (!achievement)
        return;
    if (mTitleLabel)
        mTitleLabel->setText(Torvane::TextManager::getString(achievement->identifier));
    if (mImageLabel)
        mImageLabel->setBGTexture(Torvane::TextureManager::getManager()->getTexture(
            achievement->image, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST,
            false));
    _showDescription(mPreEarnedLabel, achievement->preEarnedDescription);
    _showDescription(mEarnedLabel, achievement->earnedDescription);
}

void Screen_AchievementsTest::_showDescription(Torvane::Widget_Label* label, const std::string& key)
{
    if (!label)
        return;
    const std::string text = Torvane::TextManager::getString(key);
    // Wrapping needs the font to measure with; without one the text is set unwrapped. The width is
    // the label's own width times its world scale, so a label 400 wide at scale 0.5 wraps at 200.
    if (label->mFont)
        label->setText(
            Torvane::LabelFit::wrap(*label->mFont, text, DESCRIPTION_SCALE, label->mBaseSize.x * label->getWorldScale().x));
    else
        label->setText(text);
    // Both scales must match the one passed to the wrap above, or the line breaks would not fit
    // the drawn text.
    label->mBaseTextScale = DESCRIPTION_SCALE;
    label->mTextScale = DESCRIPTION_SCALE;
    label->_setTextTopLeft();
}

void Screen_AchievementsTest::_next()
{
    const size_t count = mAchievements->mAchievementsByID.size();
    if (count == 0)
        return;
    ++mCursor;
    // Stepping past the last record wraps to the first: with 5 records, cursor 4 becomes 5, the
    // flag turns true and the cursor returns to 0.
    mAtFirst = mCursor >= count;
    if (mAtFirst)
        mCursor = 0;
    _updateUIForCurrentAchievement();
}

void Screen_AchievementsTest::_previous()
{
    const size_t count = mAchievements->mAchievementsByID.size();
    if (count == 0)
        return;
    // The cursor is unsigned, so at the first record it is moved to the count before the
    // decrement: with 5 records, 0 becomes 5 and then 4. Without this it would wrap to a huge
    // index.
    if (mAtFirst)
        mCursor = count;
    --mCursor;
    mAtFirst = mCursor == 0;
    _updateUIForCurrentAchievement();
}

void Screen_AchievementsTest::_unlock()
{
    const std::string identifier = currentIdentifier();
    if (identifier.empty())
        return;
    mAchievements->reportAchievement(identifier, 100.0f, true);
    // Puts back the whole snapshot rather than just this record, so the same achievement can be
    // unlocked again from its earlier progress.
    mAchievements->restoreAchievementProgress(mSavedPercents);
}

void Screen_AchievementsTest::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    switch (widgetId) {
    case NEXT_BUTTON:
        _next();
        break;
    case PREVIOUS_BUTTON:
        _previous();
        break;
    case BACK_BUTTON:
        backKeyPressed();
        break;
    case UNLOCK_BUTTON:
        _unlock();
        break;
    default:
        break;
    }
}

void Screen_AchievementsTest::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void Screen_AchievementsTest::draw(int layer)
{
    if (layer == 0)
        return;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, -1);
    mSpriteBatch.flush();
}

void Screen_AchievementsTest::backKeyPressed()
{
    // A second back press while the screen is already leaving must not pop another screen.
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_AchievementsTest::exit()
{
    mAchievements->restoreAchievementProgress(mSavedPercents);
    mAchievements->mNotificationDisplayTime = NORMAL_NOTIFICATION_TIME;
}

} // namespace Rururuvo
