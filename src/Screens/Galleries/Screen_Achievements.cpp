/*
 * Builds a wall of achievement frames by copying the first frame of an XML layout, then fills,
 * places and scrolls the result. enter() starts the layout load, whose callback runs
 * _createFrames, _fillFrames and _layOutPage in that order, because the later steps find widgets
 * by the ids the earlier ones gave them. The member vectors are filled in step and share one
 * index, the picture's id less FIRST_PICTURE, which is how handleEvent turns a tap into a
 * dialogue. The host is asked by message whether it has an achievements UI, and its answer reveals
 * the platform button.
 */
#include "Screens/Galleries/Screen_Achievements.h"

#include "Effects/Blending.h"
#include "Screens/Galleries/GalleryPage.h"
#include "Screens/Base/HostMessage.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Widgets/SiblingLabels.h"

#include <algorithm>

namespace Rururuvo {

namespace {

using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

const char* const kLayoutFile = "/Data/SN_Achievements-Lite.xml";
const float kRadiansToDegrees = 57.29578f;

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                            Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// The message names the screen by its type number, so it is sent on entry and again each time this
// screen comes back on top.
void showAds()
{
    Torvane::PropertyList screen;
    screen.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Achievements)));
    sendToHost(MID_ShowAds, screen);
}

} // namespace

Screen_Achievements::Screen_Achievements()
    : VLScreen(ST_Achievements), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mDialogueOpen(false)
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_Achievements::~Screen_Achievements() = default;

void Screen_Achievements::enter()
{
    Torvane::PropertyList entered;
    entered.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.setValueForKey("ScreenEnter", Torvane::Property("Screen_Achievements"));
    sendToHost(MID_LogAnalyticsEvent, entered);

    _buildUI();

    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music of the same group that is already playing is left alone, so arriving here does not
    // restart the track.
    if (GameSettings::musicOn && (sound->getCurrentMusicGroup() != MUSIC_GROUP || !sound->isMusicPlaying()))
        sound->playMusicFromGroup(MUSIC_GROUP, false);
    showAds();
}

void Screen_Achievements::_buildUI()
{
    // Whatever needs the layout's widgets belongs in the callback, not after this call.
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayoutFile, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Achievements>(this, &Screen_Achievements::_finishedLoadingWidgets)));
}

void Screen_Achievements::_finishedLoadingWidgets(void* result)
{
    // Without a layout none of the three steps below runs: the vectors stay empty, so no picture
    // id can open a dialogue.
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "Screen_Achievements: %s did not load\n",
                                kLayoutFile);
        return;
    }
    // Each kind of widget has a block of 100 ids whose last one belongs to a tilted template:
    // pictures may use 1 to 99, and 100 is taken. With 120 achievements the count is therefore cut
    // to 99.
    const int held = static_cast<int>(Torvane::AchievementManager::getInstancePtr()->mAchievements.size());
    if (held > MAX_ACHIEVEMENTS)
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Achievements: %d achievements; the wall shows the first %d\n", held,
                                MAX_ACHIEVEMENTS);
    _createFrames(std::min(held, MAX_ACHIEVEMENTS));
    _fillFrames();
    _layOutPage();
}

// The layout's own widgets serve as frame 0, so only frames 1 to count - 1 are made here. A frame
// is four widgets, placed by their offsets from the picture of frame 0; a random choice then
// decides whether it hangs upright or tilted.
void Screen_Achievements::_createFrames(int count)
{
    Widget* picture = mWidgetMgr->getWidget(FIRST_PICTURE);
    Widget* string = mWidgetMgr->getWidget(FIRST_STRING);
    Widget* frame = mWidgetMgr->getWidget(FIRST_FRAME);
    auto* title = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(FIRST_TITLE));
    Widget* tilted[4] = {mWidgetMgr->getWidget(TILTED_PICTURE), mWidgetMgr->getWidget(TILTED_STRING),
                         mWidgetMgr->getWidget(TILTED_FRAME), mWidgetMgr->getWidget(TILTED_TITLE)};
    // With one achievement or none there is nothing to copy, so missing templates are not
    // reported.
    if (count < 2)
        return;
    if (!picture || !string || !frame || !title || std::find(tilted, tilted + 4, nullptr) != tilted + 4) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Achievements: %s lacks a template; only the first frame shows\n", kLayoutFile);
        return;
    }
    Widget* upright[4] = {picture, string, frame, title};
    const float screenWidth = Torvane::ScreenCoord::sScreenSize.x;
    const Vector2 first = picture->getWorldPosition();
    // Rows are spaced by 1.4 times the drop from string to title: a string at y 100 and a title at
    // y 300 give a step of 280.
    const float rowStep = 1.4f * (title->getWorldPosition().y - string->getWorldPosition().y);
    const Vector2 tiltStep = tilted[1]->getWorldPosition() - tilted[0]->getWorldPosition();

    for (int i = 1; i < count; ++i) {
        const int column = i % 3;
        const int row = i / 3;
        // The left margin of frame 0 is repeated on the right, and the middle column falls on the
        // centre. With a screen width of 768 and first.x at 128 the step is 256, so the columns
        // stand at 128, 384 and 640.
        const Vector2 anchor(first.x + column * 0.5f * (screenWidth - 2.0f * first.x), first.y + row * rowStep);
        Widget* made[4];
        // This is the look of an achievement not yet earned; _fillFrames replaces the texture of
        // the earned ones.
        made[0] = new Widget_PushButton(FIRST_PICTURE + i, anchor, picture->getSize(),
                                        texture("/Textures/ach_null.jpg"), false);
        auto* madeString = new Widget_Label(FIRST_STRING + i, anchor + (string->getWorldPosition() - first),
                                            string->getSize(), texture("/Textures/ach_string_1.png"));
        made[1] = madeString;
        made[2] = new Widget_Label(FIRST_FRAME + i, anchor + (frame->getWorldPosition() - first), frame->getSize(),
                                   texture("/Textures/ach_frame.png"));
        // The text is a placeholder until _fillFrames supplies the captions.
        auto* madeTitle = new Widget_Label(FIRST_TITLE + i, anchor + (title->getWorldPosition() - first),
                                           title->getSize(), Torvane::SharedPtr<Torvane::Texture>(), "TEMP", "normal",
                                           0.0f, Widget_Label::VA_TOP, Widget_Label::HA_CENTER);
        made[3] = madeTitle;

        if ((Torvane::Random::next() & 1) == 0) {
            // The strength of the tilt lies between a quarter and the whole of the template's: a
            // remainder of 0 gives 0.25, 5000 gives 0.625 and 10000 gives 1.
            const float f = 0.25f + 0.000075f * static_cast<float>(Torvane::Random::next() % 10001);
            const bool mirrored = (Torvane::Random::next() & 1) == 0;
            const float side = mirrored ? -1.0f : 1.0f;
            // The string takes the full offset between the tilted templates, whatever f is, with x
            // reversed when mirrored. For a tiltStep of (12, -90) and an anchor at (384, 500) it
            // goes to (396, 410) or (372, 410).
            madeString->setLocalPosition(Vector2(anchor.x + side * tiltStep.x, anchor.y + tiltStep.y));
            madeString->_setTextTopLeft();
            madeString->setBGTexture(texture("/Textures/ach_string_0.png"));
            if (mirrored) {
                const Vector2 size = madeString->getSize();
                // Negating the width alone mirrors the string horizontally, so one texture serves
                // both directions.
                madeString->setBaseSize(Vector2(-size.x, size.y));
            }
            for (int k = 0; k < 4; ++k) {
                const float pose = upright[k]->getWorldAngle();
                const float lean = tilted[k]->getWorldAngle();
                // Angles are read in radians and set in degrees. With pose 0, lean 0.1 and f 0.5
                // the widget turns by 0.05 radians, about 2.9 degrees, or by -2.9 when mirrored.
                // All four parts use the same f and side, so that they lean together.
                made[k]->setRotation(kRadiansToDegrees * (mirrored ? pose + f * (pose - lean) : pose + f * (lean - pose)));
            }
        }
        for (int k = 0; k < 4; ++k) {
            made[k]->setLayer(upright[k]->getLayer());
            mWidgetMgr->addWidget(made[k], 1);
        }
        madeTitle->mTextColor = title->mTextColor;
    }
}

// The width factor rises from 1 at 320 or less to 2 at 768 or more. At 544, k is 0.5 and m is 1.5,
// so outside Russian the result is 1.05 times the desired line height over lineHeight. The caller
// must rule out a lineHeight of zero.
float Screen_Achievements::titleScale(float screenWidth, float lineHeight)
{
    const float k = (screenWidth - 320.0f) / 448.0f;
    const float m = k > 0.0f ? 1.0f + std::min(k, 1.0f) : 1.0f;
    const float c = Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_RUSSIAN ? 0.825f : 0.7f;
    return m * (c * RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT / lineHeight);
}

// The achievement at position i fills the frame with offset i. The vectors get their entry even
// when the frame's widgets are missing, which keeps their index equal to i.
void Screen_Achievements::_fillFrames()
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    Widget* titleModel = mWidgetMgr->getWidget(FIRST_TITLE);
    std::vector<SiblingLabels::Caption> captions;
    int i = 0;
    for (const Torvane::Achievement& achievement : Torvane::AchievementManager::getInstancePtr()->mAchievements) {
        if (i >= MAX_ACHIEVEMENTS)
            break;
        const bool earned = achievement.percentComplete >= 100.0f;
        if (earned)
            if (auto* picture = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(FIRST_PICTURE + i))) {
                picture->mNormalTexture = texture(achievement.image);
                picture->_applyTile();
            }
        mEarned.push_back(earned);
        mBodies.push_back(Torvane::TextManager::getString(earned ? achievement.earnedDescription
                                                                 : achievement.preEarnedDescription));
        // An unearned achievement still needs an entry to keep the vectors in step; handleEvent
        // reads it only when mEarned is set.
        mImages.push_back(earned ? achievement.image : std::string());
        mTitleKeys.push_back(achievement.identifier);
        if (titleModel)
            captions.push_back({dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(FIRST_TITLE + i)),
                                Torvane::TextManager::getString(achievement.identifier), titleModel->getSize()});
        ++i;
    }
    // The captions share one size: a caption that needs more lines than its
    // box holds makes the whole wall smaller rather than run into the row
    // below or stand out from its neighbours.
    // They start no smaller than text may show: the lines break first.
    if (font && font->getLineHeight() > 0.0f)
        SiblingLabels::fitAtOneScale(*font, captions,
                                     std::max(titleScale(Torvane::ScreenCoord::sScreenSize.x, font->getLineHeight()),
                                              Torvane::LabelFit::smallestScale(*font)));
}

// Runs last because the page's bottom depends on every frame already made. Without the group or
// the anchor it stops before the host is asked about its achievements UI.
void Screen_Achievements::_layOutPage()
{
    GalleryPage page(*mWidgetMgr, CONTENT_GROUP, CONTENT_TOP);
    if (!page.found("Screen_Achievements", kLayoutFile))
        return;
    // Ids 800 to 827, among them the background and the footer, scroll with the page but do not
    // lengthen it. Both are placed from the bottom that fit() returns, so they must not help to
    // determine it.
    for (int id = 1; id <= 828; ++id)
        page.gather(mWidgetMgr->getWidget(id), id < PAGE_BACKGROUND || id > 827);
    const float b = page.fit(PAGE_BACKGROUND, 2.5f);
    Widget* footer = mWidgetMgr->getWidget(FOOTER);
    const Vector2 footerSize = footer ? footer->getSize() : Vector2();
    if (footer) {
        // The footer goes half its height past the bottom: with b at 2000 and a height of 200 it
        // stands at 2100. This has to precede the next lines, which read its new world position.
        footer->setLocalPosition(Vector2(footer->getLocalPosition().x, b + 0.5f * footerSize.y));
        if (Widget* special = mWidgetMgr->getWidget(SPECIAL_UPS_AND_DOWNS))
            special->setLocalPosition(Vector2(footer->getWorldPosition().x + 0.2f * footerSize.x,
                                              footer->getWorldPosition().y + 0.05f * footerSize.y));
    }
    if (Widget* hidden = mWidgetMgr->getWidget(HIDDEN_PIECE))
        hidden->mVisible = false;
    page.join();
    if (Widget* piece = mWidgetMgr->getWidget(CONTENT_PIECE))
        page.group()->addWidget(piece);

    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Torvane::Widget_ScrollableGroup* view = page.addScrollView(SCROLL_VIEW, Vector2(screen.x, 0.85f * screen.y));
    // The limit follows the footer, which fit() left out of the page's length: a height of 200
    // allows 150, and no footer allows 0.
    view->mOverscrollLimit = static_cast<int>(0.75f * footerSize.y);
    view->snapTo(Vector2(0.0f, -1.0f));

    // Hidden before the host is asked, so that even an immediate answer in messageRx is not undone
    // here.
    if (Widget* platform = mWidgetMgr->getWidget(PLATFORM_BUTTON))
        platform->mVisible = false;
    sendToHost(MID_RequestAchievementsUi);
}

void Screen_Achievements::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void Screen_Achievements::draw(int layer)
{
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    // The whole screen is drawn on layer 1; for other layers the batch starts and flushes without
    // the widgets.
    if (layer == 1) {
        setScreenProjection();
        Blending::premultiplied();
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

void Screen_Achievements::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    const std::vector<int> noStorylines;
    if (widgetId == BACK_BUTTON) {
        backKeyPressed();
    } else if (widgetId == PLATFORM_BUTTON) {
        sendToHost(MID_ShowAchievements);
    } else if (widgetId >= FIRST_PICTURE && widgetId <= TILTED_PICTURE) {
        const size_t i = static_cast<size_t>(widgetId - FIRST_PICTURE);
        // The range above includes TILTED_PICTURE, but its index 99 is turned away here because
        // the vectors hold at most 99 entries. The flag stops a second tap from stacking another
        // dialogue; regainedTop clears it.
        if (mDialogueOpen || i >= mTitleKeys.size())
            return;
        mDialogueOpen = true;
        Torvane::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", Torvane::Property(0));
        dialogue.setValueForKey("Header", Torvane::Property(Torvane::TextManager::getString(mTitleKeys[i])));
        dialogue.setValueForKey("Body", Torvane::Property(mBodies[i]));
        if (mEarned[i])
            dialogue.setValueForKey("Image", Torvane::Property(mImages[i]));
        Torvane::ScreenManager::pushScreen(ST_Dialogue, dialogue);
        Torvane::ScreenManager::commitScreenChanges();
    } else if (widgetId == SPECIAL_PLANETS) {
        GameSettings::goPlayLevel("/Levels/planets", -1, noStorylines);
        // Reported as complete on the tap itself, whatever happens in the level afterwards.
        Torvane::AchievementManager::getInstancePtr()->reportAchievement("ACH_PLANETARIUM", 100.0f, true);
    } else if (widgetId == SPECIAL_UPS_AND_DOWNS) {
        GameSettings::goPlayLevel("/Levels/UPS_AND_DOWNS", -1, noStorylines);
    }
}

bool Screen_Achievements::messageRx(const Torvane::Message& message)
{
    if (message.mID != MID_ReportAchievementsUi)
        return false;
    // A missing property or a value other than 1 leaves the button as _layOutPage set it, hidden.
    const Torvane::Property* offered = message.mProperties.getValueForKey("hasAchievementsUI");
    if (offered && offered->asInt() == 1)
        if (Widget* platform = mWidgetMgr->getWidget(PLATFORM_BUTTON))
            platform->mVisible = true;
    return true;
}

void Screen_Achievements::backKeyPressed()
{
    // A second press while the screen is already leaving must not queue the same change again.
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popAllScreens();
    Torvane::ScreenManager::pushScreen(ST_WorldSelect);
    commitWithStandardFade();
}

void Screen_Achievements::regainedTop()
{
    // The dialogue lay on top of this screen, so getting the top back means the pictures may
    // answer taps again.
    mDialogueOpen = false;
    showAds();
}

} // namespace Rururuvo
