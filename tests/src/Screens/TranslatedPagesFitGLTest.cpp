/*
 * Opens pages and notices that draw translated text, once per language, and checks that the words
 * stay inside their boxes and plates, share a size within a group and stay readable. Most tests
 * follow one path: they set database rows, settings or the memory class, open the screen, collect
 * its drawn words through expectWordsFit or wordsOf, and compare these with each other or with
 * areas and colours read from pictures. The state has to be set before the screen is opened.
 * Several tests also look at the top of the screen stack, so dialogues opened in a loop are popped
 * and committed before the next one.
 */
#include "support/PictureCheck.h"
#include "support/TranslatedScreenFixture.h"
#include "support/WordsOnScreen.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/DateText.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/GUI/Widget_Label.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Screens/Galleries/Screen_Challenges.h"
#include "Screens/Galleries/Screen_Collectibles.h"
#include "Screens/Galleries/Screen_FoodPyramid.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Notifications/HDAssetsNotification.h"
#include "Screens/Notifications/IAPNotification.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Notifications/NotificationPresenter.h"
#include "Screens/System/Screen_Dialogue.h"
#include "Screens/System/Screen_FullScreenAlert.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace WordsOnScreen;

// The pages that draw translated text beyond the results, hub, settings
// titles and achievements: the challenge posters, the collectibles wall, the
// pack chooser's teaser pages, the food gallery, the settings values and the
// content notice.
using TranslatedPagesFitGLTest = TranslatedScreenGLTest;

float luminance(float r, float g, float b)
{
    // Undoes the sRGB curve, so that the channels can be added up as amounts of light. Input runs
    // from 0 to 255; the darkest values lie on the curve's straight part, the others on its power
    // part.
    const auto linear = [](float c) {
        c /= 255.0f;
        return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    // The weights add up to 1, so white gives 1 and black 0, with green counting most.
    return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b);
}

// The contrast ratio of a text colour on the mean colour of a picture's
// opaque pixels; 0 for a picture that cannot be read.
float contrastOn(std::string picturePath, const Torvane::Color& text)
{
    // The path is appended straight to the content directory, so it needs a leading slash: "a.png"
    // becomes "/a.png", and a path that has one stays as it is.
    if (!picturePath.empty() && picturePath.front() != '/')
        picturePath = "/" + picturePath;
    TestSupport::Picture picture;
    if (!TestSupport::readPicture(std::string(CONTENT_DIR) + picturePath, picture))
        return 0.0f;
    double sum[3] = {0.0, 0.0, 0.0};
    size_t count = 0;
    // Only fully opaque pixels are averaged; soft edges and shadows would pull the mean away from
    // the colour behind the letters.
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        if (picture.rgba[i + 3] == 255) {
            for (int c = 0; c < 3; ++c)
                sum[c] += picture.rgba[i + c];
            ++count;
        }
    if (count == 0)
        return 0.0f;
    const float panel = luminance(static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                                  static_cast<float>(sum[2] / count));
    // The text colour has to use the same 0 to 255 range as the picture's bytes, since luminance
    // divides both by 255.
    const float letters = luminance(text.r, text.g, text.b);
    // The lighter of the two always goes on top, so light text on dark and dark text on light are
    // judged alike. Equal colours give 1, black on white gives 1.05 / 0.05 = 21.
    return (std::max(panel, letters) + 0.05f) / (std::min(panel, letters) + 0.05f);
}

// A dialogue's heading (widget 2) on the band across its panel (widget 1).
void expectHeadingOnItsBand(Torvane::WidgetManager& dialogue, const std::string& where)
{
    Torvane::Widget* heading = dialogue.getWidget(2);
    Torvane::Widget* band = dialogue.getWidget(1);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(heading && band) << where;
    Words words;
    // A heading that draws nothing passes here. A test that needs one has to ask for it, as the
    // challenge offers do.
    if (wordsOf(2, *heading, words))
        expectOnPlate(words, *band, where + " heading");
}

TEST_P(TranslatedPagesFitGLTest, ChallengePostersKeepTheirTextsApartAndOnTheParchment)
{
    // Each description follows its challenge's title line.
    std::vector<std::string> descriptions;
    for (int n = 1; n <= 6; ++n)
        descriptions.push_back(Torvane::TextManager::getString("TOLVEK_CHALLENGE_DESC_" + std::to_string(n)));
    // No challenge done yet: each poster says its bonus level is locked.
    Torvane::DatabaseManager::updateEntry("TolvekChallengeInfo", "Completed=0", "ID>=0");
    auto* page = open<Rururuvo::Screen_Challenges>(Rururuvo::ST_Challenges, Torvane::PropertyList());
    ASSERT_NE(page, nullptr);
    const std::vector<Words> words = expectWordsFit(*page->mWidgetMgr, 1300, where("challenges"), descriptions);
    using C = Rururuvo::Screen_Challenges;
    // Each kind of widget has its own run of ids, which ends one before the next kind begins. A
    // new kind placed between two of these constants would be drawn into the comparison.
    expectOneSize(words, C::FIRST_TEXT, C::FIRST_CAPTION - 1, where("challenge descriptions"));
    expectOneSize(words, C::FIRST_CAPTION, C::FIRST_DECORATION - 1, where("poster captions"));
    // With a single poster, the comparison of sizes across posters would have nothing to compare.
    EXPECT_NE(page->mWidgetMgr->getWidget(C::FIRST_TEXT + C::ROWS_PER_POSTER), nullptr) << "a second poster";

    // Every challenge done: each poster shows its bonus level instead.
    Torvane::DatabaseManager::updateEntry("TolvekChallengeInfo", "Completed=1", "ID>=0");
    // The page is opened again after the update, so that it is built from the changed rows; from
    // here on page means the new one.
    page = open<Rururuvo::Screen_Challenges>(Rururuvo::ST_Challenges, Torvane::PropertyList());
    ASSERT_NE(page, nullptr);
    expectWordsFit(*page->mWidgetMgr, 1300, where("challenges done"), descriptions);
}

TEST_P(TranslatedPagesFitGLTest, TheCollectiblesWallKeepsItsHeadingsMarksAndNamesApart)
{
    using C = Rururuvo::Screen_Collectibles;
    const struct {
        // Each entry gives a name for the failure messages and two assignment lists, one for the
        // collectibles' table and one for the bonus levels'.
        const char* state;
        const char* items;
        const char* bonusLevels;
    } states[] = {
        // A "?" on every item and the first bonus level open.
        {"nothing found", "Unlocked=0, HasViewed=0", "Stars=0"},
        // Every item seen and every bonus level open with its number and stars.
        {"everything found", "Unlocked=1, HasViewed=1", "Unlocked=1, Stars=3"},
    };
    for (const auto& state : states) {
        Torvane::DatabaseManager::updateEntry("CollectibleInfo", state.items, "ID>=0");
        // The items are updated in every row with an ID from 0 up, the levels only in the two
        // bonus packs, so the ordinary levels keep their state.
        Torvane::DatabaseManager::updateEntry("LevelInfo", state.bonusLevels,
                                              "PackName IN ('LP_BONUS', 'LP_BONUS_DRASKEL')");
        auto* wall = open<C>(Rururuvo::ST_Collectibles, Torvane::PropertyList());
        ASSERT_NE(wall, nullptr);
        // The "?" labels share one id; each is looked at.
        std::vector<std::pair<int, Torvane::Widget*>> shown = widgetsUpTo(*wall->mWidgetMgr, C::STAR_COUNTER);
        // Looking up a shared id could not tell these labels apart, so they come from the page's
        // own list and are added one by one under that id.
        for (Torvane::Widget* mark : wall->mUnfoundMarks)
            shown.emplace_back(C::UNFOUND_MARK, mark);
        const std::vector<Words> words = expectWordsFit(shown, where("collectibles") + " " + state.state);
        // The first heading is left out on purpose of the range: only those after it have to share
        // one size.
        expectOneSize(words, C::FIRST_HEADING + 1, C::LAST_HEADING, where("full-game headings"));
        // A widget without words has no fit to fail, so whether something was drawn at all is
        // asked separately.
        const auto drawn = [&](int id) {
            return std::any_of(words.begin(), words.end(), [id](const Words& w) { return w.id == id; });
        };
        EXPECT_TRUE(drawn(C::FIRST_HEADING + 1)) << where("collectibles") << ": no full-game heading";
        EXPECT_TRUE(drawn(C::STAR_COUNTER)) << where("collectibles") << ": no star counter";
        // Marks must be drawn exactly when the page made some, which holds for both states without
        // naming either.
        EXPECT_EQ(drawn(C::UNFOUND_MARK), !wall->mUnfoundMarks.empty()) << where("collectibles") << " marks";
    }

    // Each item found opens its name and story over the wall.
    auto* wall = dynamic_cast<C*>(Torvane::ScreenManager::peekTop());
    // The wall of the last state, with everything found, is still on top. The cast gives null if
    // any other screen is there.
    ASSERT_NE(wall, nullptr);
    makeScreen<Rururuvo::Screen_Dialogue>(Rururuvo::ST_Dialogue);
    // The map's key serves twice: item 3 has the text "ITEM_NAME_3" and the widget id FIRST_ITEM +
    // 3.
    for (const auto& [item, picture] : wall->mCollectibleImages) {
        const std::string name = Torvane::TextManager::getString("ITEM_NAME_" + std::to_string(item));
        // Handing the item's id to the handler stands for a tap. The frame that follows lets the
        // dialogue reach the top of the stack before it is looked up.
        wall->handleEvent(C::FIRST_ITEM + item, Torvane::Widget::WidgetActionRet(), nullptr);
        runFrames(1);
        auto* dialogue = dynamic_cast<Rururuvo::Screen_Dialogue*>(Torvane::ScreenManager::peekTop());
        ASSERT_NE(dialogue, nullptr) << where("collectibles") << ": item " << item;
        expectWordsFit(*dialogue->mWidgetMgr, 30, where("item dialogue") + " \"" + name + "\"");
        expectHeadingOnItsBand(*dialogue->mWidgetMgr, where("item dialogue") + " \"" + name + "\"");
        // Without the pop, its commit and a frame, the next item could be checked against this
        // item's dialogue. The assertion below makes sure that the wall is back on top.
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        runFrames(1);
        ASSERT_EQ(Torvane::ScreenManager::peekTop(), wall);
    }
}

TEST_P(TranslatedPagesFitGLTest, EveryLevelsChallengeOfferKeepsItsWordsOnItsPlates)
{
    makeScreen<Rururuvo::Screen_Dialogue>(Rururuvo::ST_Dialogue);
    // Each level that offers a challenge, with the offer it shows.
    struct Level {
        // Of the two numbers below, one holds the ID of the level's challenge row and the other is
        // -1, depending on which table the row came from.
        std::string name;
        int tolvek;
        int mystery;
    };
    std::vector<Level> levels;
    // The values are read by their place in the query: index 0 is the ID, index 1 the level's
    // name.
    for (Torvane::DatabaseIterator rows("ID,LevelName", "TolvekChallengeInfo"); rows.next();)
        levels.push_back({rows.getStringAtIndex(1), rows.getIntAtIndex(0), -1});
    for (Torvane::DatabaseIterator rows("ID,LevelName", "MysteryChallengeInfo"); rows.next();)
        levels.push_back({rows.getStringAtIndex(1), -1, rows.getIntAtIndex(0)});
    // One level known to offer a challenge must be in the list, so that empty tables cannot let
    // the loop pass without checking anything.
    ASSERT_TRUE(std::any_of(levels.begin(), levels.end(), [](const Level& l) { return l.name == "/Levels/pump_room"; }));
    for (const Level& level : levels) {
        const std::string at = where("challenge offer of") + " " + level.name;
        // The flag has to agree with the offer made just below: a mystery row 4 is held as -1 and
        // 4 and sets it, a Tolvek row 4 is held as 4 and -1 and clears it.
        Rururuvo::GameSettings::currentLevelIsMyst = level.mystery >= 0;
        auto* dialogue = open<Rururuvo::Screen_Dialogue>(
            Rururuvo::ST_Dialogue, Rururuvo::Screen_WaterTest::challengeOffer(level.tolvek, level.mystery));
        ASSERT_NE(dialogue, nullptr) << at;
        const std::vector<Words> words = expectWordsFit(*dialogue->mWidgetMgr, 30, at);
        // expectHeadingOnItsBand accepts a heading without words, so its presence is required
        // here.
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const Words& w) { return w.id == 2; }))
            << at << ": no heading";
        expectHeadingOnItsBand(*dialogue->mWidgetMgr, at);
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
        runFrames(1);
    }
    // The flag is global and outlives the test. Mystery levels come last in the list, so the loop
    // leaves it set whenever there are any.
    Rururuvo::GameSettings::currentLevelIsMyst = false;
}

TEST_P(TranslatedPagesFitGLTest, PackTeasersKeepTheirWordsOnThePlate)
{
    auto* chooser = open<Rururuvo::Screen_WorldSelect>(Rururuvo::ST_WorldSelect, Torvane::PropertyList());
    ASSERT_NE(chooser, nullptr);
    // The chooser's id is -1 without a teaser page, and the two lookups below would then ask for
    // ids that mean nothing.
    ASSERT_NE(chooser->mTolvekTeaserID, -1);
    // The pages stand on their pictures by design; the teaser's words stay
    // on its plate, the page's picture, and read well.
    Torvane::Widget* plate = chooser->mWidgetMgr->getWidget(chooser->mTolvekTeaserID);
    // The teaser's words have the id of their page plus 101; this offset has to match the one the
    // chooser uses.
    Torvane::Widget* name = chooser->mWidgetMgr->getWidget(chooser->mTolvekTeaserID + 101);
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(name, nullptr);
    // The plate is the light part of the page's picture, inside its dark rim.
    TestSupport::Picture picture;
    ASSERT_TRUE(TestSupport::readPicture(std::string(CONTENT_DIR) + "/Textures/pack_icon_tolvek_teaser.png", picture));
    // The edges start inside out, so the first cream pixel sets all four. If none is found, right
    // stays at -1 and the assertion after the scan fails.
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Blue decides between cream and white: 250, 240, 210 counts as plate, while 255, 255,
            // 255 is left out because its blue is not below 235.
            const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            // Cream, not the white of the question mark.
            if (p[0] > 235 && p[1] > 225 && p[2] > 195 && p[2] < 235 && p[3] == 255) {
                // Right and bottom lie one past the last cream pixel: columns 10 to 89 give 10 and
                // 90, a width of 80.
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    ASSERT_GT(right, left) << "no light plate in the teaser's picture";
    const Box page = boxOf(*plate);
    // Picture pixels are turned into page units, each axis by its own factor. On a page 100 wide
    // showing a picture 200 wide, column 10 lies 5 units from the page's left edge.
    const float sx = (page.right - page.left) / picture.width, sy = (page.bottom - page.top) / picture.height;
    const Box light{page.left + sx * left, page.top + sy * top, page.left + sx * right, page.top + sy * bottom};
    Words w;
    const bool found = wordsOf(chooser->mTolvekTeaserID + 101, *name, w);
    if (found) {
        // The ink is measured relative to the label, the plate in world coordinates, so the
        // label's position is added first. The later check against the label's own frame needs no
        // shift, since both boxes are local.
        const Vector2 at = name->getWorldPosition();
        const Box ink{w.ink.left + at.x, w.ink.top + at.y, w.ink.right + at.x, w.ink.bottom + at.y};
        // Growing by a negative margin shrinks the plate, so the ink has to keep that distance
        // from all four sides.
        EXPECT_TRUE(light.grown(-kInkMargin).contains(ink))
            << where("teaser") << ": \"" << w.text << "\" inks " << ink << " closer than " << kInkMargin
            << " to the edge of its light plate " << light;
        EXPECT_TRUE(w.frame.grown(-kInkMargin).contains(w.ink))
            << where("teaser") << ": \"" << w.text << "\" inks " << w.ink << " closer than " << kInkMargin
            << " to its box " << w.frame;
        EXPECT_GE(w.capHeight, kSmallestCapHeight - 1e-3f) << where("teaser") << ": \"" << w.text << "\" too small";
        expectLinesReadWell(w.text, Rururuvo::LineBreaks::keptWords(), where("teaser"));
    }
    EXPECT_TRUE(found) << where("teaser") << ": no words";
}

TEST_P(TranslatedPagesFitGLTest, FoodGroupCaptionsFitAtOneSize)
{
    auto* food = open<Rururuvo::Screen_FoodPyramid>(Rururuvo::ST_FoodPyramid, Torvane::PropertyList());
    ASSERT_NE(food, nullptr);
    const std::vector<Words> words = expectWordsFit(*food->mWidgetMgr, 1000, where("food pyramid"));
    using F = Rururuvo::Screen_FoodPyramid;
    // Fitting alone would let each caption shrink by itself, so their common size is a check of
    // its own.
    expectOneSize(words, F::FIRST_CAPTION, F::FIRST_FOOD - 1, where("food group captions"));
}

TEST_P(TranslatedPagesFitGLTest, EverySettingsValueFitsAndIsTranslated)
{
    Rururuvo::Screen_AgeGate::storeAge(12);
    // This is a reference into the platform manager: assigning to it changes what the settings
    // page finds, and the copy below keeps the value to put back.
    uint32_t& memory = Torvane::PlatformManager::getInstancePtr()->mMemoryClass;
    const uint32_t saved = memory;
    const struct {
        uint32_t memoryClass;
        const char* key;
    } values[] = {{64, "GFX_1"}, {128, "GFX_2"}, {256, "GFX_3"}, {512, "GFX_4"}, {1024, "GFX_5"}};
    for (const auto& value : values) {
        memory = value.memoryClass;
        // Each page is pushed over the one before; only the top one is looked at.
        auto* settings = open<Rururuvo::Screen_Settings>(Rururuvo::ST_Settings, Torvane::PropertyList());
        ASSERT_NE(settings, nullptr);
        expectWordsFit(*settings->mWidgetMgr, 40, where("settings") + " " + value.key);
        // The English text naturally contains its own words. Its fit has been checked by now, so
        // only the comparison is skipped.
        if (GetParam().language == Torvane::LANGUAGE_ENGLISH_NTSC)
            continue;
        // No word of the English text is left in the translation.
        const std::string english = Torvane::TextManager::getString(value.key, Torvane::LANGUAGE_ENGLISH_NTSC);
        const std::string translated = Torvane::TextManager::getString(value.key);
        std::string word;
        // The added space ends the last word, which would otherwise never be looked up. From "Very
        // Low" the loop would look for "Very" and pass over "Low".
        for (char c : english + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += c;
                continue;
            }
            // The search finds a word inside longer ones too, so words of up to three letters are
            // left out; they could turn up in a translation by chance.
            if (word.size() >= 4) {
                EXPECT_EQ(translated.find(word), std::string::npos)
                    << where("settings") << ": \"" << translated << "\" keeps the English \"" << word << "\"";
            }
            word.clear();
        }
    }
    memory = saved;
}

TEST_P(TranslatedPagesFitGLTest, TheContentNoticeShowsItsMessageWhole)
{
    // The test owns the notice. The cast is not checked at run time and relies on HD_ASSETS
    // yielding this very type.
    std::unique_ptr<Rururuvo::HDAssetsNotification> notice(static_cast<Rururuvo::HDAssetsNotification*>(
        Rururuvo::NotificationPresenter::create(Rururuvo::NotificationPresenter::HD_ASSETS)));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->mWidgetsReady);
    notice->goNotify(Torvane::TextManager::getString("HD_ASSETS"), -1.0f);
    // Ninety steps of a sixtieth give the notice 1.5 seconds of its own time before its words are
    // measured.
    for (int i = 0; i < 90; ++i)
        notice->update(1.0f / 60.0f);
    expectWordsFit(notice->mWidgetMgr, 5, where("content notice"));

    // Its message reads as clearly on its panel as the plain notice's does.
    std::unique_ptr<Rururuvo::Notification> plain(
        Rururuvo::NotificationPresenter::create(Rururuvo::NotificationPresenter::STANDARD));
    ASSERT_NE(plain, nullptr);
    // In the plain notice, widget 1 carries both the background and the text colour, while the
    // content notice has its panel in widget 0 and its message in widget 1. The plain one is never
    // shown, as only its texture and colour are read.
    auto* plainLabel = dynamic_cast<Torvane::Widget_Label*>(plain->mWidgetMgr.getWidget(1));
    auto* panel = dynamic_cast<Torvane::Widget_Label*>(notice->mWidgetMgr.getWidget(0));
    auto* message = dynamic_cast<Torvane::Widget_Label*>(notice->mWidgetMgr.getWidget(1));
    ASSERT_TRUE(plainLabel && panel && message);
    ASSERT_TRUE(plainLabel->mBGTexture && panel->mBGTexture);
    // The plain notice sets the standard instead of a fixed ratio, so a new look for it moves the
    // limit as well. The slack of 0.05 allows for small differences in the mean colours.
    const float wanted = contrastOn(plainLabel->mBGTexture->getFileName(), plainLabel->mTextColor);
    EXPECT_GE(contrastOn(panel->mBGTexture->getFileName(), message->mTextColor), wanted - 0.05f)
        << where("content notice") << ": its message on " << panel->mBGTexture->getFileName();
}

// Each promotion the purchase notice shows: its Try button's words keep the
// margin inside the button at the size the fit chose, as its message does.
TEST_P(TranslatedPagesFitGLTest, EveryPromotionKeepsItsWordsInsideItsButtonAndPanel)
{
    const int savedStoryline = Rururuvo::GameSettings::currentADStoryLine;
    const int savedFlavour = Rururuvo::GameSettings::currentADFlavor;
    const struct {
        int storyline;
        int flavour;
    } promotions[] = {{1, 0}, {1, 1}, {1, 2}, {3, 0}, {3, 1}, {3, 2}};
    for (const auto& promotion : promotions) {
        const std::string at = where("promotion") + " " + std::to_string(promotion.storyline) + "/" +
                               std::to_string(promotion.flavour);
        // Both globals are set before the notice is created, and each round creates a new one, so
        // no notice carries words over from the promotion before.
        Rururuvo::GameSettings::currentADStoryLine = promotion.storyline;
        Rururuvo::GameSettings::currentADFlavor = promotion.flavour;
        std::unique_ptr<Rururuvo::IAPNotification> notice(static_cast<Rururuvo::IAPNotification*>(
            Rururuvo::NotificationPresenter::create(Rururuvo::NotificationPresenter::IAP_TOLVEK)));
        ASSERT_NE(notice, nullptr) << at;
        ASSERT_TRUE(notice->mWidgetsReady) << at;
        notice->goNotify("", -1.0f);
        for (int i = 0; i < 90; ++i)
            notice->update(1.0f / 60.0f);
        const std::vector<Words> words = expectWordsFit(notice->mWidgetMgr, 10, at);
        // A button without words would pass the fit unnoticed, so words on it are required for
        // each promotion.
        EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                                [](const Words& w) { return w.id == Rururuvo::IAPNotification::W_TRY; }))
            << at << ": no words on the Try button";
    }
    // Later tests read the same globals, so the values from before the loop are put back.
    Rururuvo::GameSettings::currentADStoryLine = savedStoryline;
    Rururuvo::GameSettings::currentADFlavor = savedFlavour;
}

// The alert over a whole picture sets its two paragraphs into the box of
// its panel's upper part, the margin kept, at a readable size.
TEST_P(TranslatedPagesFitGLTest, TheFullScreenAlertsPictureTextKeepsToItsBox)
{
    Torvane::PropertyList keys;
    keys.setValueForKey("Text", Torvane::Property(Torvane::TextManager::getString("FOLDER_NOT_WRITABLE_HEADER")));
    keys.setValueForKey("Text1", Torvane::Property(Torvane::TextManager::getString("FOLDER_IN_USE_BODY")));
    keys.setValueForKey("Text2", Torvane::Property(Torvane::TextManager::getString("FOLDER_NOT_WRITABLE_BODY")));
    keys.setValueForKey("Image", Torvane::Property("promos_page.png"));
    keys.setValueForKey("ImageFullScreen", Torvane::Property(1));
    auto* alert = open<Rururuvo::Screen_FullScreenAlert>(Rururuvo::ST_FullScreenAlert, keys);
    ASSERT_NE(alert, nullptr);
    Torvane::Widget_Label* panel = alert->mPanel;
    ASSERT_NE(panel, nullptr);
    Words words;
    ASSERT_TRUE(wordsOf(0, *panel, words)) << where("picture alert") << ": no words";
    // The box the paragraphs are set into, in the panel's upright frame.
    const Vector2 size = panel->getSize();
    // The frame's origin is the panel's centre, so x runs from minus half to plus half its width.
    // A panel 400 wide with paddings of 20 leaves -180 to 180.
    const float left = -size.x * 0.5f + panel->mPaddingLeft;
    const float right = size.x * 0.5f - panel->mPaddingRight;
    EXPECT_GE(words.ink.left, left + kInkMargin) << where("picture alert") << ": \"" << words.text << "\"";
    EXPECT_LE(words.ink.right, right - kInkMargin) << where("picture alert") << ": \"" << words.text << "\"";
    // The text may take up three tenths of the panel's height, less a margin above and below: 150
    // less two margins on a panel 500 high. Only the height is compared, not where the text
    // starts.
    EXPECT_LE(words.ink.bottom - words.ink.top, size.y * 0.3f - 2.0f * kInkMargin)
        << where("picture alert") << ": \"" << words.text << "\"";
    EXPECT_GE(words.capHeight, kSmallestCapHeight - 1e-3f) << where("picture alert") << ": too small";
    // The blank line between the paragraphs is the design's; its space may
    // go where the lines are broken.
    size_t blank = words.text.find("\n \n");
    // This is the length of the separator, three characters with the space and two without, so
    // that the second paragraph starts right after it. In "ab\n \ncd" the break is at 2 and the
    // second part starts at 5.
    const size_t after = blank == std::string::npos ? 2 : 3;
    if (blank == std::string::npos)
        blank = words.text.find("\n\n");
    ASSERT_NE(blank, std::string::npos) << words.text;
    // The paragraphs are judged one at a time, so that the intended blank line does not count as a
    // badly broken one.
    for (const std::string& paragraph : {words.text.substr(0, blank), words.text.substr(blank + after)})
        expectLinesReadWell(paragraph, Rururuvo::LineBreaks::keptWords(), where("picture alert"));
}

// The calendar page's alert says until when a level stays shut: whatever
// the month, its day and month share a line, and the words fit the panel.
TEST_P(TranslatedPagesFitGLTest, TheCalendarAlertKeepsItsDateOnOneLine)
{
    for (int month = 0; month < 12; ++month) {
        std::tm day{};
        // Years in std::tm count from 1900 and months from 0, so this stores 125, and month 0 is
        // January.
        day.tm_year = 2025 - 1900;
        day.tm_mon = month;
        // The day is later searched for as the text "21", which the year 2025 does not contain, so
        // a year on the same line cannot pass for the day.
        day.tm_mday = 21;
        Torvane::PropertyList keys;
        // timegm reads the fields as UTC, so the moment does not depend on the time zone of the
        // machine that runs the test.
        keys.setValueForKey("Text", Torvane::Property(Rururuvo::DateText::format(
                                        Torvane::TextManager::getString("DO_NOT_OPEN"), timegm(&day))));
        auto* alert = open<Rururuvo::Screen_FullScreenAlert>(Rururuvo::ST_FullScreenAlert, keys);
        ASSERT_NE(alert, nullptr);
        const std::string at = where("calendar alert") + ", month " + std::to_string(month + 1);
        Words words;
        ASSERT_TRUE(wordsOf(0, *alert->mPanel, words)) << at << ": no words";
        EXPECT_GE(words.capHeight, kSmallestCapHeight - 1e-3f) << at << ": too small";
        expectLinesReadWell(words.text, Rururuvo::LineBreaks::keptWords(), at);
        // The text keys count months from 1, unlike tm_mon.
        const std::string name = Torvane::TextManager::getString("MONTH_" + std::to_string(month + 1));
        bool shown = false;
        std::string line;
        // The added line break closes the last line, so it is examined like the others.
        for (const char c : words.text + "\n") {
            if (c != '\n') {
                line += c;
                continue;
            }
            // Only a line that holds the whole month name is asked for the day. With "until\n21
            // May" the first line is passed over and the second has both; with "until 21\nMay" the
            // second line fails.
            if (line.find(name) != std::string::npos) {
                shown = true;
                EXPECT_NE(line.find("21"), std::string::npos)
                    << at << ": \"" << words.text << "\" parts the day from its month";
            }
            line.clear();
        }
        // If the month's name were broken over two lines or missing, no line would have been
        // examined, so finding it once is required.
        EXPECT_TRUE(shown) << at << ": the month is not drawn in \"" << words.text << "\"";
        // The alert is removed before the next month opens its own, so they do not pile up on the
        // stack.
        Torvane::ScreenManager::popScreen(false, false);
        Torvane::ScreenManager::commitScreenChanges();
    }
}

// The age wheel draws its digits from one page of the language's font: the
// page its digits lie on, or the wheel shows pieces of other letters.
TEST_P(TranslatedPagesFitGLTest, TheAgeWheelDrawsItsDigitsFromTheirOwnPage)
{
    auto* gate = open<Rururuvo::Screen_AgeGate>(Rururuvo::ST_AgeGate, Torvane::PropertyList());
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->mSpinner, nullptr);
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    const std::string digits = "0123456789";
    for (unsigned int index = 0; index < digits.size(); ++index) {
        // The glyph is looked up by its place in the string, so index 7 asks for the digit 7.
        const Torvane::BitmapFont::GlyphInfo* glyph = font->getGlyph(index, digits);
        ASSERT_NE(glyph, nullptr) << digits[index];
        // The page number is used as an index just below, so it has to lie within the font's list
        // of textures.
        ASSERT_LT(static_cast<size_t>(glyph->page), font->getPageTextures().size());
        // The wheel has one texture for all ten digits, so this also requires the digits to lie on
        // one common page. The pointers are compared: an equal picture loaded as another texture
        // would not do.
        EXPECT_EQ(gate->mSpinner->mDigitTexture.get(), font->getPageTextures()[glyph->page].get())
            << "digit " << digits[index] << " lies on page " << glyph->page;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, TranslatedPagesFitGLTest, everyLanguage(), languageName);

} // namespace
