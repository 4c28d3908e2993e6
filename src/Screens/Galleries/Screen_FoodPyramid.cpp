/*
 * Builds a scrolling gallery from the FoodInfo table, three foods to a tier. enter() starts the
 * layout and curve loads; once the layout is in, _finishedLoadingWidgets measures the template
 * widgets, has _layOutTiers fill or clone them row by row, and hands the result to _layOutPage for
 * scrolling. Widget ids carry the structure: a tier's or food's index is added to the first id of
 * its range. Foods found but not yet viewed go into mNewWidgetIds, which drives their later
 * reveal. Measuring must come before the tiers, and the tiers before the page.
 */
#include "Screens/Galleries/Screen_FoodPyramid.h"

#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Galleries/GalleryPage.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"

#include <algorithm>
#include <vector>

namespace Rururuvo {

namespace {

using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

const char* const kLayoutFile = "/Data/SN_FoodPyramid.xml";
// Serves both as the path requested in enter() and as the one _curveLoadCallback compares with, so
// the two cannot drift apart.
const char* const kBounceCurve = "/Curves/one_to_one_bounce_fade.xml";
// Disabled tint for foods that are found but still waiting for their reveal; foods not found keep
// the layout's own disabled color.
const Torvane::Color kSilhouette(25, 25, 25, 255);

// Where a decoration of each kind may lie, as fractions of half the tier's
// size: (x from, x to, y from, y to).
struct DecorationRange {
    int firstId;
    float xFrom, xTo, yFrom, yTo;
};
// Indexed by the kind that _decorate picks, in the same order as mDecorationCounts.
const DecorationRange kDecorationRanges[3] = {
    {Screen_FoodPyramid::FIRST_DECORATION, 0.0f, 0.4f, 0.0f, 0.5f},
    {Screen_FoodPyramid::CORNER_DECORATION, 0.65f, 0.775f, 0.65f, 0.775f},
    {Screen_FoodPyramid::SIDE_DECORATION, 0.75f, 0.815f, 0.0f, 0.75f},
};

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                            Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// A group that is absent and a group without tracks both count as false.
bool hasTracks(const Torvane::SoundManager& sound, int group)
{
    const auto& groups = sound.getMusicGroups();
    const auto found = groups.find(static_cast<uint32_t>(group));
    return found != groups.end() && !found->second.tracks.empty();
}

} // namespace

// -1 in mMoveToWidget stands for no requested widget, and mScrollView stays null until the page
// has been laid out.
Screen_FoodPyramid::Screen_FoodPyramid()
    : VLScreen(ST_FoodPyramid), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mRevealTimer(0.0f),
      mRevealStarting(false), mBounceCurveLoaded(false), mDialogueOpen(false), mMoveToWidget(-1),
      mScrollView(nullptr), mDecorationCounts()
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_FoodPyramid::~Screen_FoodPyramid() = default;

// The value is used once, when the layout has loaded, so it has to be set before then. Without the
// key the -1 from the constructor stays and no snap takes place.
void Screen_FoodPyramid::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* moveTo = properties.getValueForKey("MoveToWidget"))
        mMoveToWidget = moveTo->asInt();
}

void Screen_FoodPyramid::enter()
{
    Torvane::PropertyList entered;
    entered.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.setValueForKey("ScreenEnter", Torvane::Property("Screen_FoodPyramid"));
    sendToHost(MID_LogAnalyticsEvent, entered);

    GameSettings::currentStoryline = 1;
    _buildUI();
    _playMusic();

    // Only the animation depends on this curve. If it has not arrived when the reveal timer runs
    // out, the new foods are enabled all the same.
    Torvane::CurveManager::getManager()->getCurve(
        &mBounceCurve, kBounceCurve,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_FoodPyramid>(this, &Screen_FoodPyramid::_curveLoadCallback)));

    Torvane::PropertyList screen;
    screen.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_FoodPyramid)));
    sendToHost(MID_ShowAds, screen);
}

void Screen_FoodPyramid::_playMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (GameSettings::musicOn) {
        // Tolvek's own music when the sound list has it, else the menus'.
        if (hasTracks(*sound, MUSIC_GROUP))
            sound->playMusicFromGroup(MUSIC_GROUP, false);
        else
            sound->playMusicFromGroup(hasTracks(*sound, 1) ? 1 : 0, false);
    }
    // The volume is touched only if the MusicOn row exists and reads true; otherwise it stays as
    // it was.
    Torvane::DatabaseIterator music("Value", "Settings", "Name = 'MusicOn'");
    if (music.next() && music.getBoolAtIndex(0))
        sound->setMusicVolume(1.0f);
}

// A null parameter or another path leaves the flag false, and _revealStep does not evaluate the
// curve while it is.
void Screen_FoodPyramid::_curveLoadCallback(void* parameters)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(parameters);
    if (loaded && loaded->path == kBounceCurve)
        mBounceCurveLoaded = true;
}

void Screen_FoodPyramid::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayoutFile, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_FoodPyramid>(this, &Screen_FoodPyramid::_finishedLoadingWidgets)));
}

// A failed load returns early with mScrollView still null and no foods queued, a state that
// _revealStep copes with.
void Screen_FoodPyramid::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "Screen_FoodPyramid: %s did not load\n",
                                kLayoutFile);
        return;
    }
    Widget* first = mWidgetMgr->getWidget(FIRST_TIER);
    Widget* second = mWidgetMgr->getWidget(SECOND_TIER);
    auto* food = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(FIRST_FOOD));
    if (!first || !second || !food || !mWidgetMgr->getWidget(FIRST_ORNAMENT) ||
        !mWidgetMgr->getWidget(FIRST_CAPTION)) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_FoodPyramid: %s lacks a tier template; no food is shown\n", kLayoutFile);
    } else {
        // The second tier is the reference because _tierBackground counts its positions from tier
        // 1.
        mTierOrigin = second->getWorldPosition();
        // Kept relative to the first tier, so that adding the offset to any later tier's position
        // puts the ornament, and likewise the caption, in the same place on it.
        mOrnamentOffset = mWidgetMgr->getWidget(FIRST_ORNAMENT)->getWorldPosition() - first->getWorldPosition();
        mCaptionOffset = mWidgetMgr->getWidget(FIRST_CAPTION)->getWorldPosition() - first->getWorldPosition();
        // Saved now because the first food is also the template for the others and may itself
        // become a silhouette in _layOutFood. Reading its color later would pass that dark tint on
        // to foods that are merely not found.
        mFoodDisabledColor = food->mDisabledColor;
    }
    const int newest = first && second && food ? _layOutTiers() : -1;
    _layOutPage();
    if (!mScrollView)
        return;
    // newest is a widget id, not a food index: 407, the middle food of the third tier, is the
    // first to start a glide, and -1 never does.
    if (newest > LAST_FOOD_WITHOUT_GLIDE)
        mScrollView->dollyTo(newest, GLIDE_SECONDS);
    // A requested id that no widget has is ignored.
    if (mMoveToWidget != -1 && mWidgetMgr->getWidget(mMoveToWidget))
        mScrollView->snapTo(mMoveToWidget);
    if (!mNewWidgetIds.empty()) {
        // Starting at 1.5625 with REVEAL_GROW at 1.25 leaves 0.3125 seconds of plain silhouettes
        // before the animation. _revealStep does not count down while the page glides.
        mRevealTimer = REVEAL_LENGTH;
        mRevealStarting = true;
    }
}

// Walks the rows with a single cursor. Each pass begins with the tier's first row already loaded,
// so the inner loop advances only for k 1 and 2, and the end of the pass fetches the next tier's
// first row. Six rows therefore give two tiers and no empty third, while seven give a third tier
// with one food. An empty table lays out no tier and returns -1.
int Screen_FoodPyramid::_layOutTiers()
{
    Torvane::DatabaseIterator rows("Basename, GroupName, Unlocked, HasViewed", "FoodInfo");
    int newest = -1;
    bool more = rows.next();
    for (int tier = 0; more; ++tier) {
        // Food buttons keep within their id range; the rest of the table is left out.
        if (FIRST_FOOD + FOODS_PER_TIER * (tier + 1) - 1 > LAST_FOOD) {
            // Tier 32 ends at button 498 and fits, but tier 33 would end at 501, so at most 33
            // tiers are built. This also limits the decorations to 99 in all, which keeps the id
            // ranges from 600, 700 and 800 apart.
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_FoodPyramid: FoodInfo holds more than %d tiers; the rest is left out\n",
                                    tier);
            break;
        }
        Widget* background = _tierBackground(tier);
        // The row at hand is the tier's first, so its GroupName names the whole tier; the names in
        // the other two rows are not read.
        _layOutTierLabels(tier, background, rows.getStringAtIndex(1));
        for (int k = 0; k < FOODS_PER_TIER; ++k) {
            if (k > 0 && !rows.next()) {
                // A short last tier shows only the foods it has.
                _hideMissingFoods(FOODS_PER_TIER * tier + k, tier);
                // Ends the outer loop and also keeps the rows.next() below from being called on a
                // finished cursor.
                more = false;
                break;
            }
            _layOutFood(FOODS_PER_TIER * tier + k, background, rows.getStringAtIndex(0),
                        ProgressValue::read(ProgressValue::PV_FLAG, rows, 2) != 0,
                        ProgressValue::read(ProgressValue::PV_FLAG, rows, 3) != 0, newest);
        }
        _decorate(background);
        more = more && rows.next();
    }
    // Each caption shrinks to fit its band; the tiers then show them all at
    // the smallest of those sizes, so no group name stands out.
    float smallest = 0.0f;
    std::vector<Widget_Label*> captions;
    for (int id = FIRST_CAPTION; id < FIRST_FOOD; ++id)
        if (auto* caption = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(id)))
            if (caption->mVisible && !caption->mText.empty()) {
                // The first caption sets the starting value, since the initial 0 would win every
                // comparison. Scales of 0.9, 0.7 and 0.8 all end as 0.7.
                smallest = captions.empty() ? caption->mTextScale : std::min(smallest, caption->mTextScale);
                captions.push_back(caption);
            }
    for (Widget_Label* caption : captions) {
        caption->mBaseTextScale = smallest;
        caption->mTextScale = smallest;
        caption->_setTextTopLeft();
    }
    return newest;
}

// Returns the tier's background from the layout if there is one, else clones one of the first two
// in alternation: tier 2 copies FIRST_TIER and tier 3 copies SECOND_TIER.
Widget* Screen_FoodPyramid::_tierBackground(int tier)
{
    if (Widget* existing = mWidgetMgr->getWidget(FIRST_TIER + tier))
        return existing;
    Widget* model = mWidgetMgr->getWidget(tier % 2 == 1 ? SECOND_TIER : FIRST_TIER);
    const Vector2 size = model->getSize();
    // The factor is tier - 1 because mTierOrigin belongs to tier 1. Each step is one unit less
    // than the height, so neighbors overlap by one: at a height of 200, tier 2 is offset by 199
    // and tier 3 by 398.
    auto* background = new Widget_Label(FIRST_TIER + tier,
                                        Vector2(mTierOrigin.x, mTierOrigin.y + (tier - 1) * (size.y - 1.0f)), size);
    if (auto* label = dynamic_cast<Widget_Label*>(model))
        background->setBGTexture(label->mBGTexture);
    background->setLayer(model->getLayer());
    mWidgetMgr->addWidget(background, 1);
    // The foot moves by the same step as the tiers, which keeps its distance to the last one
    // constant however many are added.
    if (Widget* foot = mWidgetMgr->getWidget(FOOT))
        foot->applyPositionOffset(Vector2(0.0f, size.y - 1.0f));
    return background;
}

// Widgets the layout already holds are kept, and only absent ones are cloned, at the offsets
// measured on the first tier. groupName is a text key, looked up when the caption is set.
void Screen_FoodPyramid::_layOutTierLabels(int tier, Widget* background, const std::string& groupName)
{
    const Vector2 at = background->getWorldPosition();
    if (!mWidgetMgr->getWidget(FIRST_ORNAMENT + tier)) {
        Widget* model = mWidgetMgr->getWidget(FIRST_ORNAMENT);
        auto* ornament = new Widget_Label(FIRST_ORNAMENT + tier, at + mOrnamentOffset, model->getSize());
        if (auto* label = dynamic_cast<Widget_Label*>(model))
            ornament->setBGTexture(label->mBGTexture);
        ornament->setLayer(model->getLayer());
        mWidgetMgr->addWidget(ornament, 1);
    }
    // The cast also gives null for an existing widget of another type, so the next test asks the
    // manager again. Such a widget is neither replaced nor given a text.
    auto* caption = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(FIRST_CAPTION + tier));
    if (!mWidgetMgr->getWidget(FIRST_CAPTION + tier)) {
        auto* model = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(FIRST_CAPTION));
        // Size and layer are read from the plain widget, so a template that is no label still
        // serves; only the text color needs the cast.
        const Vector2 size = mWidgetMgr->getWidget(FIRST_CAPTION)->getSize();
        caption = new Widget_Label(FIRST_CAPTION + tier, at + mCaptionOffset, size,
                                   Torvane::SharedPtr<Torvane::Texture>(), "", "normal", 0.0f,
                                   Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
        if (model)
            caption->mTextColor = model->mTextColor;
        caption->setLayer(mWidgetMgr->getWidget(FIRST_CAPTION)->getLayer());
        mWidgetMgr->addWidget(caption, 1);
        // A backdrop is cloned only beside a new caption and shares its position and size. A
        // layout without a backdrop template gets none.
        Widget* backdropModel = mWidgetMgr->getWidget(FIRST_BACKDROP);
        if (backdropModel && !mWidgetMgr->getWidget(FIRST_BACKDROP + tier)) {
            auto* backdrop = new Widget_Label(FIRST_BACKDROP + tier, at + mCaptionOffset, size);
            if (auto* label = dynamic_cast<Widget_Label*>(backdropModel))
                backdrop->setBGTexture(label->mBGTexture);
            backdrop->setLayer(backdropModel->getLayer());
            mWidgetMgr->addWidget(backdrop, 2);
        }
    }
    if (caption)
        caption->setText(Torvane::TextManager::getString(groupName));
}

// Creates or reuses the food's button and leaves it in one of three states: a disabled outline if
// not found, a normal button if found and viewed, or a disabled silhouette queued for the reveal
// if found but not viewed. newest rises to the highest queued id and is otherwise left alone.
void Screen_FoodPyramid::_layOutFood(int food, Widget* background, const std::string& basename, bool found,
                                     bool viewed, int& newest)
{
    const int id = FIRST_FOOD + food;
    const int k = food % FOODS_PER_TIER;
    auto* model = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(FIRST_FOOD));
    auto* button = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(id));
    if (!button) {
        if (mWidgetMgr->getWidget(id)) {
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "Screen_FoodPyramid: %s widget %d is no button; food %d is left out\n",
                                    kLayoutFile, id, food);
            return;
        }
        // Takes the place of the same column in the first tier, so food 7 with k 1 follows button
        // 401. If the layout lacks that button, the first food's position is used.
        Widget* slot = mWidgetMgr->getWidget(FIRST_FOOD + k);
        const Vector2 offset = (slot ? slot : model)->getWorldPosition() -
                               mWidgetMgr->getWidget(FIRST_TIER)->getWorldPosition();
        button = new Widget_PushButton(id, background->getWorldPosition() + offset, Vector2(1.0f, 1.0f),
                                       Torvane::SharedPtr<Torvane::Texture>(), model->mReactOnDown);
        mWidgetMgr->addWidget(button, 1);
    }
    // Applies to reused buttons too, so the foods share the first one's size, and it replaces the
    // 1 by 1 size given to new buttons.
    button->setBaseSize(model->getSize());
    button->mDisabledColor = mFoodDisabledColor;
    button->setLayer(model->getLayer());

    const std::string picture = "/Textures/" + basename + ".png";
    // Recorded whether viewed or not, because handleEvent opens a dialogue only for foods in this
    // map.
    if (found)
        mFoodImages[food] = picture;
    button->mNormalTexture = texture(found ? picture : "/Textures/" + basename + "_outline.png");
    button->_applyTile();
    if (!found) {
        button->setEnabled(false);
        return;
    }
    if (viewed)
        return;
    // Marked as viewed now and not after the animation, so a player who leaves midway does not get
    // the same reveal again.
    PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_FOOD_VIEWED, Torvane::DatabaseValues{basename});
    mNewWidgetIds.push_back(id);
    button->setEnabled(false);
    button->mDisabledColor = kSilhouette;
    newest = std::max(newest, id);
}

// With seven foods this is called with 7 and 2 and hides buttons 407 and 408 if the layout has
// them. In a cloned tier those buttons were never created, and the null check passes over them.
void Screen_FoodPyramid::_hideMissingFoods(int firstFood, int tier)
{
    for (int food = firstFood; food < FOODS_PER_TIER * (tier + 1); ++food)
        if (Widget* button = mWidgetMgr->getWidget(FIRST_FOOD + food))
            button->mVisible = false;
}

void Screen_FoodPyramid::_decorate(Widget* background)
{
    for (int d = 0; d < DECORATIONS_PER_TIER; ++d) {
        // Picks 0 to 2 give kind 0, 3 gives kind 1 and 4 gives kind 2, which favors the first kind
        // three to one over each of the others.
        const int pick = Torvane::Random::next() % 5;
        const int kind = pick <= 2 ? 0 : pick - 2;
        const DecorationRange& range = kDecorationRanges[kind];
        // The counters run on across tiers, so no id is handed out twice. A number is used up even
        // if no template is found for it.
        const int id = range.firstId + mDecorationCounts[kind]++;
        Widget* decoration = mWidgetMgr->getWidget(id);
        if (!decoration) {
            // The three templates take turns by id: 600 and 603 use 600, 700 uses 601, and 800
            // uses 602.
            Widget* model = mWidgetMgr->getWidget(FIRST_DECORATION + id % 3);
            if (!model)
                continue;
            auto* label = new Widget_Label(id, Vector2(0.0f, 0.0f), model->getSize());
            if (auto* template_ = dynamic_cast<Widget_Label*>(model))
                label->setBGTexture(template_->mBGTexture);
            label->setLayer(model->getLayer());
            mWidgetMgr->addWidget(label, 2);
            decoration = label;
        }
        // One u serves both axes, so a decoration lies on the diagonal of its range, not just
        // anywhere in the rectangle. A corner decoration with u at 0.5 gets 0.7125 on both axes;
        // on a tier 400 wide at scale 1 that is 142.5 from the tier's position.
        const float u = static_cast<float>(Torvane::Random::next() % 10001) * 0.0001f;
        const float fx = range.xFrom + u * (range.xTo - range.xFrom);
        const float fy = range.yFrom + u * (range.yTo - range.yFrom);
        const Vector2 scale = background->getWorldScale();
        float dx = fx * 0.5f * background->mBaseSize.x * scale.x;
        float dy = fy * 0.5f * background->mBaseSize.y * scale.y;
        // The ranges cover positive offsets only; flipping each axis on its own spreads them over
        // all four quadrants.
        if (Torvane::Random::next() % 2 == 0)
            dx = -dx;
        if (Torvane::Random::next() % 2 == 0)
            dy = -dy;
        decoration->setLocalPosition(background->getWorldPosition() + Vector2(dx, dy));
        decoration->mVisible = true;
    }
}

// Has to follow _layOutTiers, because the id range from 10 to 902 is meant to take in the cloned
// tiers, labels, foods and decorations as well.
void Screen_FoodPyramid::_layOutPage()
{
    GalleryPage page(*mWidgetMgr, CONTENT_GROUP, CONTENT_TOP);
    // mScrollView stays null on this path, which the caller and _revealStep both test for.
    if (!page.found("Screen_FoodPyramid", kLayoutFile))
        return;
    page.gatherRange(PAGE_BACKGROUND, LAST_PAGE_WIDGET, PAGE_BACKGROUND);
    page.fit(PAGE_BACKGROUND, 1.6f);
    page.join();
    mScrollView = page.addScrollView(SCROLL_VIEW, Torvane::ScreenCoord::sScreenSize);
    // Sets the starting position; a glide or a requested snap comes afterwards in
    // _finishedLoadingWidgets.
    mScrollView->snapTo(Vector2(0.0f, -1.0f));
}

} // namespace Rururuvo
