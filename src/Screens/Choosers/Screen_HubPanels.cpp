/*
 * Builds the scrolled column of panels once the layout has loaded. _finishedLoadingWidgets keeps
 * the template widgets, works out the distance between panels and has _buildPanel copy the
 * templates for each HubInfo row; then it hides the templates and lets _buildColumn gather the
 * copies into a scrolling group. mButtonInfos and mLockedButtons, filled on the way, are what
 * handleEvent later reads to answer presses. The order matters: the step and the copies rest on
 * the laid-out templates, and the column's height on finished panels.
 */
#include "Screens/Choosers/Screen_Hub.h"

#include "Database/DatabaseIterator.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Math/ScreenCoord.h"
#include "Screens/Choosers/HubCounters.h"
#include "Screens/Level/LevelScreenRules.h"
#include "Utilities/Logger.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>
#include <cctype>

using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

namespace Rururuvo {

namespace {

const int kPanelTemplates[] = {
    Screen_Hub::WN_MAIN_PICTURE, Screen_Hub::WN_BACKING,       Screen_Hub::WN_TEXT_LINE_1,
    Screen_Hub::WN_TEXT_LINE_2,  Screen_Hub::WN_DUCK_COUNTER,  Screen_Hub::WN_DUCK_GLYPH,
    Screen_Hub::WN_ITEM_COUNTER, Screen_Hub::WN_ITEM_GLYPH,    Screen_Hub::WN_FRAME,
    Screen_Hub::WN_TITLE,        Screen_Hub::WN_TEXT_BUTTON,   Screen_Hub::WN_ALERT_BADGE,
    Screen_Hub::WN_LOCK,
};
const int kPanelPriority = 5;
const int kPanelButtonPriority = 1;
const float kSecondLineGrowth = 0.675f;
const float kLoneSecondLineGrowth = 1.5f;

// The number a counter column names: its default when empty; false when
// the name is refused, which reads as a query that gave no row.
bool counterValue(const std::string& name, int fallback, int& value)
{
    // An empty name with fallback 7 gives 7 and true, while an unknown name gives false, so
    // callers can tell a default from a refusal.
    if (name.empty()) {
        value = fallback;
        return true;
    }
    return HubCounters::value(name, value);
}

// A title picture is a plate; its words are the text of the picture's name in
// capitals without the extension: "hub_title_lost.png" shows "HUB_TITLE_LOST".
std::string titleTextKey(const std::string& texture)
{
    // A name without a dot is kept whole, since rfind then gives npos. The lambda takes unsigned
    // char because toupper does not accept negative character values.
    std::string key = texture.substr(0, texture.rfind('.'));
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

std::string counterText(const std::string& name, int fallback)
{
    // A refused name yields an empty text, so that side of the "found/total" label stays blank.
    int value = 0;
    return counterValue(name, fallback, value) ? Torvane::StringHelper::intToStr(value) : std::string();
}

// Both text scales of every label set to the smallest current one.
void shareSmallestTextScale(std::initializer_list<Widget_Label*> labels)
{
    // Null labels are skipped in both passes; scales 0.8 and 0.6 both end at 0.6. With no label at
    // all the start value is not used.
    float smallest = 100000.0f;
    for (Widget_Label* label : labels)
        if (label)
            smallest = std::min(smallest, label->mTextScale);
    for (Widget_Label* label : labels) {
        if (!label)
            continue;
        label->mBaseTextScale = smallest;
        label->mTextScale = smallest;
        label->_setTextTopLeft();
    }
}

// The indices follow RururuvoConstants::HubInfoFieldNames, whose first 16 names make the query's
// column list; reordering one side without the other would put values in the wrong fields.
Screen_Hub::PanelRow readRow(Torvane::DatabaseIterator& rows)
{
    Screen_Hub::PanelRow row;
    row.mID = rows.getIntAtIndex(0);
    row.mStoryline = rows.getIntAtIndex(1);
    row.mTitleTexture = rows.getStringAtIndex(2);
    row.mMainTexture = rows.getStringAtIndex(3);
    row.mFrameTexture = rows.getStringAtIndex(4);
    row.mTextColor = rows.getColorAtIndex(5);
    row.mTextLine1 = rows.getStringAtIndex(6);
    row.mTextLine2 = rows.getStringAtIndex(7);
    row.mDuckCharacter = rows.getStringAtIndex(8);
    row.mItemCharacter = rows.getStringAtIndex(9);
    row.mDuckCounter1 = rows.getStringAtIndex(10);
    row.mDuckCounter2 = rows.getStringAtIndex(11);
    row.mItemCounter1 = rows.getStringAtIndex(12);
    row.mItemCounter2 = rows.getStringAtIndex(13);
    row.mTextButton = rows.getStringAtIndex(14);
    row.mAlertText = rows.getStringAtIndex(15);
    return row;
}

} // namespace

void Screen_Hub::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Hub: /Data/SN_Hub.xml did not load; no panels\n");
        return;
    }
    // Looked up before any copy exists, so each id still means the template. One missing from the
    // layout is left out of mTemplates, and later uses check for that.
    for (int id : kPanelTemplates)
        if (Widget* widget = mWidgetMgr->getWidget(id))
            mTemplates[id] = widget;

    const int starsOfFirstStoryline = GameSettings::getStarCount(RururuvoConstants::ST_POBBLE);

    Widget* bar = mWidgetMgr->getWidget(TITLE_BAR);
    Widget* barLeft = mWidgetMgr->getWidget(TITLE_BAR_LEFT);
    Widget* barRight = mWidgetMgr->getWidget(TITLE_BAR_RIGHT);
    if (bar && barLeft && barRight) {
        // The end pieces sit at the ends of the bar, whatever its width.
        const float d = (bar->getSize().x - barLeft->getSize().x) * 0.5f;
        // With a bar 600 wide and end pieces 100 wide, d is 250, which puts a piece laid out at
        // the bar's centre flush with its edge. The left piece's width serves for both sides.
        barLeft->applyPositionOffset(Vector2(-d, 0.0f));
        barRight->applyPositionOffset(Vector2(d, 0.0f));
    }
    // The laid-out place is kept as the centre of the sway in update, which sets the position anew
    // each frame.
    if (Widget* bobbing = mWidgetMgr->getWidget(BOBBING_BUTTON))
        mDovelButtonBasePos = bobbing->getLocalPosition();

    Vector2 step;
    if (mTemplates.count(WN_TEXT_BUTTON) && mTemplates.count(WN_TITLE)) {
        Widget* button = mTemplates[WN_TEXT_BUTTON];
        Widget* title = mTemplates[WN_TITLE];
        // Positions are centres, so this is the height from the title's top to the button's bottom
        // plus 5%. A title at 100 with height 40 and a button at 400 with height 60 give 300 + 50
        // = 350, times 1.05 = 367.5.
        step = Vector2(0.0f, ((button->getWorldPosition().y - title->getWorldPosition().y) +
                              (button->getSize().y + title->getSize().y) * 0.5f) *
                                 1.05f);
    }

    std::string columns;
    for (int i = 0; i <= 15; ++i)
        columns += (i ? ", " : "") + std::string(RururuvoConstants::HubInfoFieldNames[i]);
    Torvane::DatabaseIterator rows(columns, "HubInfo");
    for (int index = 0; rows.next(); ++index)
        _buildPanel(index, step, starsOfFirstStoryline, readRow(rows));

    // Hidden after the loop, since the templates served as models until here. They stay in
    // mTemplates, and _buildColumn still reads their places.
    for (auto& [id, widget] : mTemplates)
        widget->mVisible = false;
    _buildColumn();
}

// Any copy may be null, hence the checks throughout. Pictures come first, then text lines,
// counters and buttons; which text lines and counters exist decides how the others move.
void Screen_Hub::_buildPanel(int index, const Vector2& step, int starsOfFirstStoryline, const PanelRow& row)
{
    const int id = row.mID;
    const int storyline = row.mStoryline;
    mButtonInfos[id] = ButtonInfo{storyline, row.mAlertText};

    Widget_Label* title = _copyAndFormatLabel(WN_TITLE, id, index, step, "", row.mTitleTexture, false, true, false);
    Widget_PushButton* picture =
        _copyAndFormatButton(WN_MAIN_PICTURE, id, index, step, "", row.mMainTexture, "", false, false);
    Widget_Label* frame = _copyAndFormatLabel(WN_FRAME, id, index, step, "", row.mFrameTexture, false, false, false);
    Widget_Label* backing = _copyAndFormatLabel(WN_BACKING, id, index, step, "", "", false, false, false);
    for (Widget* widget : std::initializer_list<Widget*>{title, picture, frame, backing})
        if (widget)
            mWidgetMgr->addWidget(widget, kPanelPriority);

    // For a 400 x 100 picture in a title shown at 200 x 100 the x scale is multiplied by 4 * 0.5 =
    // 2, and y keeps its scale. The size tests keep zero out of the divisors.
    if (title && title->mBGTexture) {
        // Keeps the title's height and shows the picture at its own aspect.
        const Vector2 picture = title->mBGTexture->contentSize_;
        const Vector2 shown = title->getSize();
        if (picture.x > 0.0f && picture.y > 0.0f && shown.x > 0.0f) {
            const Vector2 scale = title->getLocalScale();
            title->setLocalScale(Vector2(scale.x * (picture.x / picture.y) * (shown.y / shown.x), scale.y));
        }
    }
    // A row that downloaded content adds may bring a title picture whose
    // name is no key of the text tables: such a picture carries its own
    // lettering and shows as it comes, never with a raw key written over it.
    if (title && Torvane::TextManager::stringExists(titleTextKey(row.mTitleTexture)))
        title->setText(Torvane::TextManager::getString(titleTextKey(row.mTitleTexture)));

    Widget_Label* line1 = _copyAndFormatLabel(WN_TEXT_LINE_1, id, index, step, row.mTextLine1, "", true, false, true);
    Widget_Label* line2 = _copyAndFormatLabel(WN_TEXT_LINE_2, id, index, step, row.mTextLine2, "", true, false, true);
    for (Widget_Label* line : {line1, line2}) {
        if (!line)
            continue;
        mWidgetMgr->addWidget(line, kPanelPriority);
        line->mTextColor = row.mTextColor;
    }

    std::string itemCharacter = row.mItemCharacter;
    int found = -1;
    int total = -1;
    // Without an item character found stays at -1, and the test below then drops the counter; the
    // fallback of -1 does the same when the row names no found counter.
    if (!itemCharacter.empty()) {
        if (!counterValue(row.mItemCounter1, -1, found))
            found = -1;
        if (!counterValue(row.mItemCounter2, -1, total))
            total = -1;
    }
    // Nothing found yet: no item counter at all.
    if (found < 1)
        itemCharacter.clear();

    // The character goes in as the text, so a row without one gets no counter. setText further
    // down replaces it with the numbers, while the glyph label keeps it.
    Widget_Label* duckCounter =
        _copyAndFormatLabel(WN_DUCK_COUNTER, id, index, step, row.mDuckCharacter, "", true, false, false);
    Widget_Label* duckGlyph =
        _copyAndFormatLabel(WN_DUCK_GLYPH, id, index, step, row.mDuckCharacter, "", true, false, false);
    Widget_Label* itemCounter =
        _copyAndFormatLabel(WN_ITEM_COUNTER, id, index, step, itemCharacter, "", true, false, false);
    Widget_Label* itemGlyph = _copyAndFormatLabel(WN_ITEM_GLYPH, id, index, step, itemCharacter, "", true, false, false);
    for (Widget_Label* label : {duckCounter, itemCounter, duckGlyph, itemGlyph})
        if (label)
            mWidgetMgr->addWidget(label, kPanelPriority);
    for (Widget_Label* counter : {duckCounter, itemCounter})
        if (counter)
            counter->mTextColor = row.mTextColor;

    auto laidOut = [this](int templateId) {
        auto found = mTemplates.find(templateId);
        return found != mTemplates.end() ? found->second->getLocalPosition() : Vector2::Zero;
    };
    const bool anyCounter = duckCounter || itemCounter;
    // Line two fills the room left by absent parts. With line one but no counter it moves halfway
    // to the counter row: laid out at 200 with the counter at 260, it goes down by 30. With
    // neither, it keeps its place and just grows. With both line one and a counter it stays as
    // laid out.
    if (line2) {
        if (line1 && !anyCounter) {
            line2->applyPositionOffset(Vector2(0.0f, (laidOut(WN_DUCK_COUNTER).y - laidOut(WN_TEXT_LINE_2).y) * 0.5f));
            line2->applyScaleOffset(Vector2(0.0f, kSecondLineGrowth));
        } else if (!line1 && anyCounter) {
            // Halfway towards the first line's place.
            line2->applyPositionOffset((laidOut(WN_TEXT_LINE_1) - laidOut(WN_TEXT_LINE_2)) * 0.5f);
            line2->applyScaleOffset(Vector2(0.0f, kSecondLineGrowth));
        } else if (!line1) {
            line2->applyScaleOffset(Vector2(0.0f, kLoneSecondLineGrowth));
        }
    }

    Torvane::PropertyList levelCount;
    levelCount.setValueForKey(
        "d", Torvane::Property(GameSettings::getTotalLevelCount(
                 static_cast<RururuvoConstants::StorylineType>(storyline), false)));
    // Wrapping measures the label's size, so it must follow the moves and growth above. Each line
    // gets its own fitted scale first; the shared smallest one is applied after both are done.
    for (Widget_Label* line : {line1, line2}) {
        if (!line)
            continue;
        line->setText(Torvane::StringHelper::formatString(line->mText, levelCount));
        _wrapTextInLabel(line);
    }
    shareSmallestTextScale({line1, line2});

    // Exactly one counter exists here. With rows at 300 and 340, half is 20: a lone duck counter
    // moves down to 320, a lone item counter up to 320, each with its glyph.
    if (anyCounter && !(duckCounter && itemCounter)) {
        // A single counter sits midway between the two counter rows.
        const Vector2 half = (laidOut(WN_ITEM_COUNTER) - laidOut(WN_DUCK_COUNTER)) * 0.5f;
        const Vector2 move = duckCounter ? half : half * -1.0f;
        for (Widget_Label* label : {duckCounter, duckGlyph, itemCounter, itemGlyph})
            if (label)
                label->applyPositionOffset(move);
    }
    const auto storylineType = static_cast<RururuvoConstants::StorylineType>(storyline);
    if (duckCounter)
        duckCounter->setText(counterText(row.mDuckCounter1, GameSettings::getStarCount(storylineType)) + "/" +
                             counterText(row.mDuckCounter2, GameSettings::getTotalStarCount(storylineType)));
    if (itemCounter)
        itemCounter->setText(Torvane::StringHelper::intToStr(found) + "/" + Torvane::StringHelper::intToStr(total));
    shareSmallestTextScale({duckCounter, itemCounter});

    Widget_PushButton* textButton =
        _copyAndFormatButton(WN_TEXT_BUTTON, id, index, step, row.mTextButton, "", "", false, true);
    if (textButton)
        mWidgetMgr->addWidget(textButton, kPanelButtonPriority);
    // Every storyline but the first waits for the first Pobble star.
    const bool locked = starsOfFirstStoryline == 0 && storyline > 0;
    // Panels with storyline 0 or -1 do not get here, as the lock needs storyline > 0. The set
    // holds the copy itself, the pointer that handleEvent compares with the pressed widget.
    if (locked && textButton) {
        textButton->mColor = Torvane::Color(128, 128, 128, 255);
        textButton->mTextColor = Torvane::Color(0, 0, 0, 128);
        textButton->mTextHighlightColor = Torvane::Color(0, 0, 0, 128);
        mLockedButtons.insert(textButton);
    }
    // A badge is made just for rows with a note, whose text key _openWhatsNew takes from
    // mButtonInfos.
    if (!row.mAlertText.empty())
        if (Widget_PushButton* badge = _copyAndFormatButton(WN_ALERT_BADGE, id, index, step, "", "", "", false, false))
            mWidgetMgr->addWidget(badge, kPanelButtonPriority);
    if (locked)
        if (Widget_Label* lock = _copyAndFormatLabel(WN_LOCK, id, index, step, "", "", false, false, false))
            mWidgetMgr->addWidget(lock, kPanelButtonPriority);
}

void Screen_Hub::_buildColumn()
{
    auto* group = dynamic_cast<Torvane::Widget_Group*>(mWidgetMgr->getWidget(COLUMN_GROUP));
    if (!group) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Hub: the layout has no group %d; the panels do not scroll\n", COLUMN_GROUP);
        return;
    }
    Widget* columnTop = mWidgetMgr->getWidget(COLUMN_TOP);
    const float top = columnTop ? columnTop->getWorldPosition().y : 0.0f;

    std::vector<Widget*> members;
    // Copies take the template's id plus the row ID, so this sweep finds the panel widgets without
    // a list of them. The bobbing button at 3600 lies outside the range and does not scroll.
    for (int id = FIRST_COLUMN_ID; id <= LAST_COLUMN_ID; ++id)
        if (Widget* widget = mWidgetMgr->getWidget(id))
            members.push_back(widget);
    // A copy for row ID 0 carries its template's id; the template still belongs.
    for (const auto& [id, widget] : mTemplates)
        if (id >= FIRST_COLUMN_ID && id <= LAST_COLUMN_ID &&
            std::find(members.begin(), members.end(), widget) == members.end())
            members.push_back(widget);
    float bottom = 0.0f;
    for (Widget* widget : members)
        bottom = std::max(bottom, widget->getWorldPosition().y + widget->getSize().y * 0.5f);
    const Vector2 mainPicture = mTemplates.count(WN_MAIN_PICTURE) ? mTemplates[WN_MAIN_PICTURE]->getLocalPosition()
                                                                  : Vector2::Zero;
    const float topY = columnTop ? columnTop->getLocalPosition().y : 0.0f;
    // Adds half the distance from the column's top mark to the main picture template as a margin
    // below the lowest widget: with the picture at 250, the mark at 50 and the lowest edge at
    // 1150, the column ends at 1250.
    const float columnBottom = bottom + (mainPicture.y - topY) * 0.5f;

    // The group moves its members with it, so it takes its place before they
    // join: the column then keeps its laid-out look around the group's centre.
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // With top at 50 and columnBottom at 1250 the group is centred at y 650 and is 1200 high.
    group->setLocalPosition(Vector2(screen.x * 0.5f, (columnBottom + top) * 0.5f));
    group->setBaseSize(Vector2(group->mBaseSize.x, columnBottom - top));
    for (Widget* member : members)
        group->addWidget(member);
    if (columnTop)
        group->addWidget(columnTop);

    // The view covers the whole screen and its mask leaves out sideways movement. Its id is the
    // one handleEvent looks up when a locked button is pressed.
    auto* view = new Torvane::Widget_ScrollableGroup(SCROLL_VIEW, screen * 0.5f, screen);
    view->setGroup(group);
    view->setDirectionMask(Vector2(0.0f, 1.0f));
    view->snapTo(Vector2(0.5f, -1.0f));
    mWidgetMgr->addWidget(view, 0);

    // Coming back from a storyline shows its panel.
    if (GameSettings::currentStoryline != RururuvoConstants::ST_POBBLE)
        for (const auto& [id, info] : mButtonInfos)
            if (info.mStoryline == GameSettings::currentStoryline) {
                // Row ID 4 means widget 2004, its main picture. The map is ordered by ID, so with
                // two panels of one storyline the lower ID wins.
                view->snapTo(WN_MAIN_PICTURE + id);
                break;
            }
    // A requested focus comes after the snap above and moves on from there; a focus on storyline 0
    // causes no move.
    if (mHasFocusStoryline && mFocusStoryline != 0)
        for (const auto& [id, info] : mButtonInfos)
            if (info.mStoryline == mFocusStoryline) {
                view->dollyTo(WN_MAIN_PICTURE + id, 0.25f);
                break;
            }
}

Widget_Label* Screen_Hub::_copyAndFormatLabel(int base, int id, int index, const Vector2& step,
                                              const std::string& text, const std::string& texture, bool skipIfNoText,
                                              bool skipIfNoTexture, bool localize)
{
    auto found = mTemplates.find(base);
    // Base 2900 and row ID 4 make widget 2904. A missing template, or one of another class, leaves
    // model null, and it is passed on as such.
    auto* model = found != mTemplates.end() ? dynamic_cast<Widget_Label*>(found->second) : nullptr;
    return GameSettings::copyAndFormatLabel(model, base + id, index, step, text, texture, skipIfNoText,
                                            skipIfNoTexture, localize);
}

Widget_PushButton* Screen_Hub::_copyAndFormatButton(int base, int id, int index, const Vector2& step,
                                                    const std::string& text, const std::string& texture,
                                                    const std::string& highlightTexture, bool skipIfNoText,
                                                    bool localize)
{
    auto found = mTemplates.find(base);
    auto* model = found != mTemplates.end() ? dynamic_cast<Widget_PushButton*>(found->second) : nullptr;
    return GameSettings::copyAndFormatButton(model, base + id, index, step, text, texture, highlightTexture,
                                             skipIfNoText, localize);
}

void Screen_Hub::_wrapTextInLabel(Widget_Label* label)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    // Tested before the division below; a label turned away here keeps its text and scale.
    if (!label || !font || font->getLineHeight() <= 0.0f)
        return;
    // The full label, paddings included, at the scale that suits the screen width.
    const float start = RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT / font->getLineHeight() *
                        LevelScreenRules::textScaleFactor(Torvane::ScreenCoord::sScreenSize.x);
    float fitted = start;
    const std::string wrapped = Torvane::LabelFit::fit(*font, fitted, label->mText, start, label->getSize());
    label->setText(wrapped);
    label->mBaseTextScale = fitted;
    label->mTextScale = fitted;
    label->_setTextTopLeft();
}

} // namespace Rururuvo
