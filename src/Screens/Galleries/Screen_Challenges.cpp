/*
 * Builds a scrolling page of challenge posters from database rows, each poster a set of copies of
 * one template poster in an XML layout. Once the layout has loaded, _finishedLoadingWidgets hands
 * a single row iterator from poster to poster, so the order of reading decides which challenge
 * lands where. Descriptions and captions are collected over the posters and sized after the last
 * one, since each set shares one scale. mChallengeButtons and mBonusLevelButtons tie a button's
 * pointer to its challenge id or level file. A poster whose challenges are all completed gets its
 * bonus level from _layOutBonusLevel.
 */
#include "Screens/Galleries/Screen_Challenges.h"

#include "PlayerData/PlayerDatabaseWrites.h"
#include "PlayerData/ProgressValue.h"
#include "Screens/Galleries/GalleryPage.h"
#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Game/TextFormatter.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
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
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Widgets/SiblingLabels.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <vector>

namespace Rururuvo {

namespace {

using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

const char* const kLayoutFile = "/Data/SN_Challenges.xml";
const char* const kBonusPack = "LP_BONUS_TOLVEK";
const char* const kOpenBadge = "/Textures/tolvek_badge_challenge_open.png";
// Indexed by the number of stars, 0 to 3.
const char* const kStarIcons[4] = {"/Textures/Tolvek_Level_Icon_0_Ducks.png", "/Textures/Tolvek_Level_Icon_1_Duck.png",
                                   "/Textures/Tolvek_Level_Icon_2_Ducks.png",
                                   "/Textures/Tolvek_Level_Icon_3_Ducks.png"};

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                            Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// A label made from a template of the layout, moved down by offset.
Widget_Label* copyLabel(Widget_Label* model, int id, float offset, const std::string& text, Widget_Label::HAlign align)
{
    // An offset of 0, as the first poster has, puts the copy exactly where the template stands.
    auto* label = new Widget_Label(id, model->getWorldPosition() + Vector2(0.0f, offset), model->mBaseSize,
                                   model->mBGTexture, text, "normal", 0.0f, Widget_Label::VA_CENTER, align);
    label->mBGColor = model->mBGColor;
    label->mTextColor = model->mTextColor;
    label->setLayer(model->getLayer());
    return label;
}

// A button made from a template; its text fits inside the padding given as
// fractions of the template's size.
Widget_PushButton* copyButton(Widget_PushButton* model, int id, float offset, const std::string& text,
                              const Vector2& padding)
{
    auto* button = new Widget_PushButton(id, model->getWorldPosition() + Vector2(0.0f, offset), model->mBaseSize,
                                         model->mNormalTexture, false, text, "outlined");
    button->mHighlightTexture = model->mHighlightTexture;
    button->_applyTile();
    // The padding has to be set before _resizeFont, which fits the text inside it. A template 200
    // wide with padding.x at 0.4 gets a horizontal padding of 80.
    button->mEdgePaddingH = padding.x * model->mBaseSize.x;
    button->mEdgePaddingV = padding.y * model->mBaseSize.y;
    button->_resizeFont();
    button->mTextOffset = model->mTextOffset;
    button->mTextHighlightOffset = model->mTextHighlightOffset;
    button->mTextColor = model->mTextColor;
    button->setLayer(model->getLayer());
    return button;
}

// The box a label's words must stay inside.
Vector2 boxOf(Widget_Label* label)
{
    // A base size of 300 by 80 at a world scale of 0.5 gives a box of 150 by 40.
    const Vector2 scale = label->getWorldScale();
    return Vector2(scale.x * label->mBaseSize.x, scale.y * label->mBaseSize.y);
}

// Each set of texts shares one scale, at most `scale`, at which all of them
// fit their boxes.
void fitSiblings(const std::vector<SiblingLabels::Caption>& captions, float scale)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    if (!font) {
        // Without a font nothing can be measured, so the texts are set as they are and no scale is
        // applied.
        for (const SiblingLabels::Caption& caption : captions)
            caption.label->setText(caption.text);
        return;
    }
    SiblingLabels::fitAtOneScale(*font, captions, scale);
}

// The result is used as a divisor in textScale. A missing font or one without a height yields the
// desired line height, which makes the ratio there 1 instead of dividing by zero.
float normalLineHeight()
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    return font && font->getLineHeight() > 0.0f ? font->getLineHeight() : RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT;
}

} // namespace

// mScrollView stays null until _layOutPage has made the view. mMysteryList gets its real value
// only when the layout has loaded.
Screen_Challenges::Screen_Challenges()
    : VLScreen(ST_Challenges), Torvane::MessageReceiver(Torvane::MC_APPLICATION),
      mPosterTexturePath("/Textures/tolvek_challenge_poster_1.png"), mMysteryList(false), mScrollView(nullptr)
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_Challenges::~Screen_Challenges() = default;

void Screen_Challenges::enter()
{
    Torvane::PropertyList entered;
    entered.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.setValueForKey("ScreenEnter", Torvane::Property("Screen_Challenges"));
    sendToHost(MID_LogAnalyticsEvent, entered);

    // Must come before _playMusic, which chooses the music group by the storyline.
    GameSettings::currentStoryline =
        GameSettings::currentLevelIsMyst ? RururuvoConstants::ST_MYSTERY : RururuvoConstants::ST_TOLVEK;
    _buildUI();
    _playMusic();

    Torvane::PropertyList screen;
    screen.setValueForKey("ScreenName", Torvane::Property(static_cast<int>(ST_Challenges)));
    sendToHost(MID_ShowAds, screen);
}

void Screen_Challenges::_playMusic()
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (GameSettings::musicOn) {
        const auto& groups = sound->getMusicGroups();
        // A group counts as playable only if it exists and has tracks. Looking it up with find
        // keeps a missing group from being an error.
        const auto playable = [&groups](int group) {
            const auto found = groups.find(static_cast<uint32_t>(group));
            return found != groups.end() && !found->second.tracks.empty();
        };
        const int own = GameSettings::currentStoryline == RururuvoConstants::ST_MYSTERY ? MYSTERY_MUSIC_GROUP
                                                                                         : TOLVEK_MUSIC_GROUP;
        // Falls back from the storyline's own group to group 1 and then to group 0, which is taken
        // without a check.
        sound->playMusicFromGroup(playable(own) ? own : playable(1) ? 1 : 0, false);
    }
    Torvane::DatabaseIterator music("Value", "Settings", "Name = 'MusicOn'");
    // The volume is raised only if the stored setting exists and is on; otherwise it stays as it
    // was.
    if (music.next() && music.getBoolAtIndex(0))
        sound->setMusicVolume(1.0f);
}

void Screen_Challenges::_buildUI()
{
    // The posters are made in the callback, since they are copied from widgets that the layout has
    // to supply first.
    Torvane::WidgetHelper::loadWidgetsXML(
        kLayoutFile, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Challenges>(this, &Screen_Challenges::_finishedLoadingWidgets)));
}

// The width factor f rises from 1 at 320 or less to 2 at 768, because the constant is 1/448, and
// stays there. The language factor g depends on the kind of text: a Japanese description at width
// 768 gets 2 * 0.6 = 1.2 times the line height ratio, a Japanese caption 2 * 0.7 = 1.4. lineHeight
// must not be zero.
float Screen_Challenges::textScale(float screenWidth, float lineHeight, bool caption)
{
    const float t = (screenWidth - 320.0f) * 0.0022321430f;
    const float f = t > 0.0f ? 1.0f + std::min(t, 1.0f) : 1.0f;
    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    float g = 0.7f;
    if (language == Torvane::LANGUAGE_RUSSIAN)
        g = caption ? 1.0f : 0.85f;
    else if (language == Torvane::LANGUAGE_JAPANESE && !caption)
        g = 0.6f;
    return f * (RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT / lineHeight) * g;
}

void Screen_Challenges::_finishedLoadingWidgets(void* result)
{
    if (!static_cast<const Torvane::WidgetLoadResult*>(result)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "Screen_Challenges: %s did not load\n",
                                kLayoutFile);
        return;
    }
    // The choice is kept in a member so that the table read here and the completion test in
    // _layOutPoster agree.
    mMysteryList = GameSettings::currentLevelIsMyst;
    // The mystery query has no Completed column, so column 3 must not be read from its rows.
    const char* const columns = mMysteryList ? "ID,Desc,LevelName" : "ID,Desc,LevelName,Completed";
    const char* const table = mMysteryList ? "MysteryChallengeInfo" : "TolvekChallengeInfo";
    const int n = Torvane::DatabaseManager::numResults(columns, table, "");
    Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_DEBUG, "challenge database returned %d rows.\n", n);
    Torvane::DatabaseIterator rows(columns, table);
    // This also moves the iterator onto the first row, where _layOutPoster expects it. With an
    // empty table the method ends here and no scroll view is made.
    if (!rows.next())
        return;

    // Whole division: rows left over that do not fill a poster are not shown.
    int posters = n / ROWS_PER_POSTER;
    if (posters > MAX_POSTERS) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Challenges: %d challenges; the page shows the first %d posters\n", n,
                                MAX_POSTERS);
        posters = MAX_POSTERS;
    }
    // Copies of the first poster take the templates' ids, so the templates
    // are found once, before any copy is made.
    PosterTemplates templates;
    if (posters > 0 && !_findTemplates(templates)) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                "Screen_Challenges: %s lacks a poster template; no poster shows\n", kLayoutFile);
        posters = 0;
    }
    // The gap between posters is half the first poster's y position. A background 400 high at y
    // 240 gives a pitch of 520, so the third poster is moved down by 1040.
    const float pitch =
        posters > 0 ? templates.background->mBaseSize.y + 0.5f * templates.background->getWorldPosition().y : 0.0f;
    bool rowsLeft = true;
    PosterTexts texts;
    // The count came from a separate query, so the loop also stops if the iterator runs out of
    // rows early.
    for (int p = 0; p < posters && rowsLeft; ++p)
        rowsLeft = _layOutPoster(templates, p, pitch * static_cast<float>(p), rows, texts);
    const float width = Torvane::ScreenCoord::sScreenSize.x;
    // Fitting has to wait until the loop has ended, because one long text on a late poster can
    // lower the scale for the whole set.
    fitSiblings(texts.descriptions, textScale(width, normalLineHeight(), false));
    fitSiblings(texts.captions, textScale(width, normalLineHeight(), true));
    _layOutPage();
}

// A widget of the wrong type counts as missing, since the cast then gives null. The search goes on
// after a miss, so on false some fields may be null and the templates must not be used.
bool Screen_Challenges::_findTemplates(PosterTemplates& templates)
{
    const auto label = [this](int id) { return dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(id)); };
    const auto button = [this](int id) { return dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(id)); };
    templates.background = label(FIRST_POSTER);
    templates.number = label(FIRST_NUMBER);
    templates.caption = label(FIRST_CAPTION);
    templates.bonus = button(FIRST_BONUS_BUTTON);
    templates.badge = label(FIRST_BADGE);
    bool found = templates.background && templates.number && templates.caption && templates.bonus && templates.badge;
    for (int r = 0; r < ROWS_PER_POSTER; ++r) {
        templates.texts[r] = label(FIRST_TEXT + r);
        templates.buttons[r] = button(FIRST_PLAY_BUTTON + r);
        templates.markers[r] = label(FIRST_MARKER + r);
        found = found && templates.texts[r] && templates.buttons[r] && templates.markers[r];
    }
    for (int k = 0; k < DECORATIONS_PER_POSTER; ++k) {
        templates.decorations[k] = label(FIRST_DECORATION + k);
        found = found && templates.decorations[k];
    }
    return found;
}

// Expects rows to stand on the first unread row and leaves it on the one after the poster's last.
// Returns false when no row is left, which ends the caller's loop. Texts to be sized are only
// added to texts here; the caller fits them.
bool Screen_Challenges::_layOutPoster(const PosterTemplates& templates, int poster, float offset,
                                      Torvane::DatabaseIterator& rows, PosterTexts& texts)
{

    auto* posterLabel = copyLabel(templates.background, FIRST_POSTER + poster, offset, "", Widget_Label::HA_CENTER);
    // Posters alternate: the second, fourth and so on take the other background, the rest keep the
    // template's.
    if (poster % 2 == 1)
        posterLabel->setBGTexture(texture(mPosterTexturePath));
    auto* numberLabel =
        copyLabel(templates.number, FIRST_NUMBER + poster, offset,
                  TextFormatter::format(Torvane::TextManager::getString("TOLVEK_CHALLENGE_NUMBER"), {poster + 1}),
                  Widget_Label::HA_CENTER);

    bool allCompleted = true;
    bool rowsLeft = true;
    for (int r = 0; r < ROWS_PER_POSTER && rowsLeft; ++r) {
        const int id = rows.getIntAtIndex(0);
        const std::string desc = rows.getStringAtIndex(1);
        const std::string level = rows.getStringAtIndex(2);
        // The challenge row knows only the level's file, so the display name comes from LevelInfo;
        // a level without a row there shows as ERR.
        Torvane::DatabaseIterator named("Name", "LevelInfo", "Filename=?", "", Torvane::DatabaseValues{level});
        const std::string name = named.next() ? Torvane::TextManager::getString(named.getStringAtIndex(0)) : "ERR";
        const std::string title =
            TextFormatter::formatNamed(Torvane::TextManager::getString("CHALLENGE_TITLE"),
                                       {{'L', GameSettings::levelShorthand(level, true)}, {'N', name}});

        // Slots are numbered through all posters, so ids stay unique within their kind. Poster 0
        // gets slots 0 to ROWS_PER_POSTER - 1, the same ids _findTemplates looked up.
        const int slot = ROWS_PER_POSTER * poster + r;
        auto* text = copyLabel(templates.texts[r], FIRST_TEXT + slot, offset, "", Widget_Label::HA_LEFT);
        auto* play = copyButton(templates.buttons[r], FIRST_PLAY_BUTTON + slot, offset, GameSettings::levelShorthand(level, false),
                                Vector2(0.4f, 0.45f));
        mWidgetMgr->addWidget(text, 3);
        mWidgetMgr->addWidget(play, 1);
        // The label was made empty; its words are set when the whole set is fitted. The box is
        // taken now, from the label's own size and scale.
        texts.descriptions.push_back({text, title + "\n" + Torvane::TextManager::getString(desc), boxOf(text)});
        // The key is the button itself and the value the database ID, which need not match the
        // widget's id.
        mChallengeButtons[play] = id;

        // The mystery test comes first so that column 3 is not read for that table. Mystery
        // challenges therefore never count as completed here, and their posters keep the bonus
        // level locked.
        const bool completed = !mMysteryList && ProgressValue::read(ProgressValue::PV_FLAG, rows, 3) != 0;
        if (completed) {
            auto* marker = copyLabel(templates.markers[r], FIRST_MARKER + slot, offset, templates.markers[r]->mText, Widget_Label::HA_LEFT);
            // One layer above the template's, unlike the other copies, which keep their template's
            // layer.
            marker->setLayer(templates.markers[r]->getLayer() + 1);
            mWidgetMgr->addWidget(marker, 3);
        }
        allCompleted = allCompleted && completed;
        // Advancing at the end of the pass leaves the iterator on the next poster's first row when
        // this loop is done.
        rowsLeft = rows.next();
    }

    for (int k = 0; k < DECORATIONS_PER_POSTER; ++k)
        mWidgetMgr->addWidget(
            copyLabel(templates.decorations[k], FIRST_DECORATION + DECORATIONS_PER_POSTER * poster + k, offset, "",
                      Widget_Label::HA_CENTER),
            3);

    auto* captionLabel =
        copyLabel(templates.caption, FIRST_CAPTION + poster, offset,
                  Torvane::TextManager::getString(allCompleted ? "CHALLENGE_COMPLETE" : "BONUS_LEVEL_LOCKED"),
                  Widget_Label::HA_CENTER);
    // The number appears only once the bonus level is open; until then the button is blank.
    auto* bonusButton = copyButton(templates.bonus, FIRST_BONUS_BUTTON + poster, offset,
                                   allCompleted ? std::to_string(poster + 1) : std::string(), Vector2(0.525f, 0.525f));
    auto* badgeLabel = copyLabel(templates.badge, FIRST_BADGE + poster, offset, "", Widget_Label::HA_CENTER);
    mWidgetMgr->addWidget(posterLabel, 3);
    mWidgetMgr->addWidget(numberLabel, 3);
    mWidgetMgr->addWidget(captionLabel, 3);
    texts.captions.push_back({captionLabel, captionLabel->mText, boxOf(captionLabel)});
    mWidgetMgr->addWidget(bonusButton, 1);
    mWidgetMgr->addWidget(badgeLabel, 2);
    // A locked poster's button is not entered in mBonusLevelButtons and keeps the template's
    // picture, as does its badge.
    if (allCompleted)
        _layOutBonusLevel(poster, bonusButton, badgeLabel);
    return rowsLeft;
}

// The poster's index picks the level: poster 0 takes the first level of the bonus pack by ID,
// poster 2 the third. The fixed order in the query is what keeps this pairing stable between
// visits.
void Screen_Challenges::_layOutBonusLevel(int poster, Widget_PushButton* button, Widget_Label* badge)
{
    Torvane::DatabaseIterator levels("Unlocked,Stars,Filename", "LevelInfo", "PackName=?", "ID ASC",
                                     Torvane::DatabaseValues{kBonusPack});
    bool found = levels.next();
    // One next() has been done already, so poster further steps reach the wanted row; the loop
    // stops as soon as the pack runs out.
    for (int i = 0; found && i < poster; ++i)
        found = levels.next();
    int stars = 0;
    if (found) {
        const std::string file = levels.getStringAtIndex(2);
        mBonusLevelButtons[button] = file;
        stars = GameSettings::countedStars(levels.getLongAtIndex(1));
        // The unlock is written only while the level still reads as locked, so later visits do not
        // store it again.
        if (ProgressValue::read(ProgressValue::PV_FLAG, levels, 0) == 0)
            PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_LEVEL_UNLOCK_BY_FILE, {file});
    } else {
        // The pack has fewer levels than there are completed posters, so there is nothing for this
        // button to start.
        button->mVisible = false;
    }
    // A count outside 1 to 3 takes the icon for 0, which keeps the index inside the four entries:
    // 3 gives the last icon, 4 the first.
    button->mNormalTexture = texture(kStarIcons[stars >= 1 && stars <= 3 ? stars : 0]);
    button->_applyTile();
    badge->setBGTexture(texture(kOpenBadge));
}

// Comes after all posters have been added, because widgets are gathered by id and the lowest of
// them sets the page's bottom.
void Screen_Challenges::_layOutPage()
{
    GalleryPage page(*mWidgetMgr, CONTENT_GROUP, CONTENT_TOP);
    if (!page.found("Screen_Challenges", kLayoutFile))
        return;
    // The background is gathered but does not lengthen the page, since fit() stretches it
    // according to the page's length.
    page.gatherRange(PAGE_BACKGROUND, LAST_PAGE_WIDGET, PAGE_BACKGROUND);
    page.fit(PAGE_BACKGROUND, 1.6f);
    page.join();
    if (Widget* piece = mWidgetMgr->getWidget(CONTENT_PIECE))
        page.group()->addWidget(piece);
    mScrollView = page.addScrollView(SCROLL_VIEW, Torvane::ScreenCoord::sScreenSize);
    mScrollView->snapTo(Vector2(0.0f, -1.0f));

    // The first poster's buttons lie on the page's first screen anyway.
    const int returned = GameSettings::lastChallengeAttempt;
    // The stored value is compared with widget ids, not challenge IDs, and -1 means there is
    // nothing to return to. The widget must also exist now, as the page may hold fewer posters
    // than when the value was stored.
    if (returned != -1 && returned >= FIRST_PLAY_BUTTON + ROWS_PER_POSTER && returned != FIRST_BONUS_BUTTON &&
        mWidgetMgr->getWidget(returned))
        mScrollView->snapTo(returned);
}

} // namespace Rururuvo
