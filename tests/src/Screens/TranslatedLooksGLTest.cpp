/*
 * Measures, for each language the suite is run with, how large and where text is drawn on the
 * results popup and the credits page. The results tests push the popup through one shared helper
 * with the data of a three-star win, run a fixed number of frames, then compare the ink of its
 * widgets with each other and with a plate found by scanning the panel's picture. The credits test
 * sets up its character and its version reply before it opens the page, then steps the walk and
 * compares boxes of drawn vertices. Bare numbers such as 5, 15 or 24 are the popup's widget ids
 * and have to follow its layout.
 */
#include "support/PictureCheck.h"
#include "support/TranslatedScreenFixture.h"
#include "support/WordsOnScreen.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/SpriteBatch.h"
#include "Host/HostMessageIds.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/Extras/Screen_Credits.h"
#include "Screens/Results/Screen_Popup.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace WordsOnScreen;

// Sizes and places the player compares at a glance, in each language: the
// results' total row against the lines it sums, the results title on its
// plate, the challenge names and the credits' version line beside the
// walking character.
using TranslatedLooksGLTest = TranslatedScreenGLTest;

// The rows of the results panel's title plate, as fractions of the panel's
// height: along the middle column, the first run of another colour than the
// panel's body after the rim and the body's first rows.
bool plateRows(float& top, float& bottom)
{
    TestSupport::Picture picture;
    if (!TestSupport::readPicture(std::string(CONTENT_DIR) + "/Textures/results_panel.png", picture))
        return false;
    const int x = picture.width / 2;
    const auto pixel = [&](int y) { return &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]; };
    // The pixel at half height is the reference for the body's colour, so the scan relies on the
    // middle of the picture being plain body.
    const uint8_t* body = pixel(picture.height / 2);
    // A pixel counts as body when its three channel differences add up to less than 24: off by 7
    // in each gives 21 and counts, off by 8 in each gives 24 and does not. Fully clear pixels do
    // not count, so a transparent margin is passed over together with the rim.
    const auto isBody = [&](int y) {
        const uint8_t* p = pixel(y);
        return p[3] > 0 && std::abs(p[0] - body[0]) + std::abs(p[1] - body[1]) + std::abs(p[2] - body[2]) < 24;
    };
    int y = 0;
    while (y < picture.height && !isBody(y))
        ++y;
    while (y < picture.height && isBody(y))
        ++y;
    const int first = y;
    while (y < picture.height && !isBody(y))
        ++y;
    // Either scan running off the picture means that no plate closed by body rows was found. The
    // outputs are then left unwritten.
    if (first >= picture.height || y >= picture.height)
        return false;
    // The span is half open: first is the plate's top row and y the first body row after it. Rows
    // 20 and 60 of a picture 400 high would give 0.05 and 0.15.
    top = static_cast<float>(first) / static_cast<float>(picture.height);
    bottom = static_cast<float>(y) / static_cast<float>(picture.height);
    return true;
}

class ResultsLooks : public TranslatedLooksGLTest {
protected:
    Rururuvo::Screen_Popup* wonLevel()
    {
        // Any screen id the test loader serves as a plain screen stands for the level.
        const unsigned int levelStandIn = 12;
        makeScreen<Rururuvo::Screen_Popup>(Rururuvo::ST_Popup);
        Torvane::PropertyList keys;
        keys.setValueForKey("Stars", Torvane::Property(3));
        keys.setValueForKey("PlayTime", Torvane::Property(20.0f));
        keys.setValueForKey("ParTime", Torvane::Property(30.0f));
        keys.setValueForKey("Drops", Torvane::Property(12));
        // The level is pushed first and the popup second, before a single commit, so the popup
        // ends up on top.
        Torvane::ScreenManager::pushScreen(levelStandIn);
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_Popup, keys);
        Torvane::ScreenManager::commitScreenChanges();
        runFrames(240);
        return dynamic_cast<Rururuvo::Screen_Popup*>(
            Torvane::ScreenManager::getScreenWithName(Rururuvo::ST_Popup));
    }
};

TEST_P(ResultsLooks, TheTotalRowShowsAtLeastAsLargeAsTheLinesItSums)
{
    Rururuvo::Screen_Popup* popup = wonLevel();
    ASSERT_NE(popup, nullptr);
    std::vector<Words> lines;
    // The order matters below: lines[3] is widget 11, the total's caption, and lines[7] is widget
    // 15, the total's value. Widgets 8 to 10 are the other captions, 12 to 14 their values.
    for (int id : {8, 9, 10, 11, 12, 13, 14, 15}) {
        Torvane::Widget* widget = popup->mWidgetMgr->getWidget(id);
        ASSERT_NE(widget, nullptr) << id;
        Words words;
        ASSERT_TRUE(wordsOf(id, *widget, words)) << where("results") << ": widget " << id << " shows nothing";
        lines.push_back(words);
    }
    const auto height = [&](int id) {
        for (const Words& words : lines)
            if (words.id == id)
                return words.ink.bottom - words.ink.top;
        return 0.0f;
    };
    // Digits of one font at one size ink alike, so the total's digits stand
    // taller than the score lines' only when they are drawn larger.
    for (int value : {12, 13, 14})
        EXPECT_GT(height(15), height(value) + 0.5f)
            << where("results") << ": the total \"" << lines[7].text << "\" inks " << height(15)
            << " high, no taller than the score line value of widget " << value << " (" << height(value) << ")";
    // Captions hold different letters, whose ink differs in height even at one size, so their
    // drawn scale is compared instead. Equal scales pass here, while the total's digits must be
    // more than half a unit taller.
    for (const Words& words : lines) {
        if (words.id >= 8 && words.id <= 10) {
            EXPECT_GE(lines[3].scale, words.scale - 1e-4f)
                << where("results") << ": the total's caption \"" << lines[3].text << "\" shows smaller than \""
                << words.text << "\"";
        }
    }
}

TEST_P(ResultsLooks, EveryTitleKeepsToThePanelsPlate)
{
    float plateTop = 0.0f;
    float plateBottom = 0.0f;
    ASSERT_TRUE(plateRows(plateTop, plateBottom));
    Rururuvo::Screen_Popup* popup = wonLevel();
    ASSERT_NE(popup, nullptr);
    Torvane::WidgetManager& widgets = *popup->mWidgetMgr;
    auto* title = dynamic_cast<Torvane::Widget_Label*>(widgets.getWidget(5));
    Torvane::Widget* panel = widgets.getWidget(24);
    ASSERT_TRUE(title && panel);
    const Box box = boxOf(*panel);
    const float panelHeight = box.bottom - box.top;
    // The plate's fractions become positions on the drawn panel: 0.05 and 0.15 on a panel from 100
    // to 500 give 120 and 160.
    const float top = box.top + plateTop * panelHeight;
    const float bottom = box.top + plateBottom * panelHeight;
    // One label takes each title in turn, so all five are measured although the popup was opened
    // for three stars.
    for (const char* key : {"THREE_STAR_WIN", "TWO_STAR_WIN", "ONE_STAR_WIN", "ZERO_STAR_WIN", "TRY_AGAIN"}) {
        title->setText(Torvane::TextManager::getString(key));
        Words words;
        ASSERT_TRUE(wordsOf(5, *title, words)) << key;
        const Box ink = uprightBoxOf(words.glyphCorners, 0.0f, Vector2(0.0f, 0.0f));
        EXPECT_GE(ink.top, top + kInkMargin)
            << where("results") << ": \"" << words.text << "\" rises to " << ink.top << ", above its plate's top " << top;
        EXPECT_LE(ink.bottom, bottom - kInkMargin)
            << where("results") << ": \"" << words.text << "\" sinks to " << ink.bottom << ", below its plate's bottom "
            << bottom;
        // The plate limits a title only upwards and downwards; the star slots are checked apart,
        // and there touching ink counts without an extra margin.
        for (int star : {17, 18, 19}) {
            Torvane::Widget* slot = widgets.getWidget(star);
            ASSERT_NE(slot, nullptr) << star;
            EXPECT_FALSE(ink.overlaps(boxOf(*slot)))
                << where("results") << ": \"" << words.text << "\" runs into star slot " << star;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ResultsLooks, everyLanguage(), languageName);

TEST_P(TranslatedLooksGLTest, TheCreditsVersionLineStaysClearOfTheWalker)
{
    Torvane::SkeletonActor* walker = Torvane::CharacterManager::getInstancePtr()->createSkeletonActorWithID(0);
    walker->loadSkeletonWithAnimationDescriptions("POBBLE", "/Skeletons/pobble.skeleton", "/Animations/pobbleNew.xml");
    walker->update(0.0f);
    // The version text arrives by message, so the answer has to be in place before the page opens.
    // Its nine characters make a long line to keep clear.
    host().answers[Rururuvo::MID_RequestVersionString] = [](const Torvane::Message&) {
        Torvane::Message reply(Torvane::MC_APPLICATION, Rururuvo::MID_ReportVersionString);
        reply.mProperties.setValueForKey("version", Torvane::Property("10.12.100"));
        Torvane::BroadcastManager::getInstancePtr()->messageTx(reply);
    };
    auto* credits = open<Rururuvo::Screen_Credits>(Rururuvo::ST_Credits, Torvane::PropertyList(), 1);
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->mCharacter, walker);
    Torvane::Widget* version = credits->mWidgetMgr->getWidget(Rururuvo::Screen_Credits::VERSION_LABEL);
    ASSERT_NE(version, nullptr);
    Words words;
    ASSERT_TRUE(wordsOf(Rururuvo::Screen_Credits::VERSION_LABEL, *version, words));
    // The line's ink is measured once, before the walk, which takes the label to stand still.
    const Box ink = uprightBoxOf(words.glyphCorners, 0.0f, Vector2(0.0f, 0.0f));
    // A whole walk across, a tenth of a second at a time.
    for (float t = 0.0f; t < Rururuvo::Screen_Credits::WALK_CYCLE; t += 0.1f) {
        // The page moves before it is measured, so the pose reported at 0 s is the one after the
        // first tenth of a second.
        credits->update(0.1f, true);
        // The walker is drawn alone into a batch of its own, so the vertices read from it before
        // the flush belong to no other part of the page.
        Torvane::SpriteBatch batch;
        batch.start();
        walker->draw(&batch, true, false);
        std::vector<Vector2> corners;
        for (const auto& layer : batch.getDrawActions())
            for (const Torvane::SpriteBatch::DrawAction* action : layer.second)
                for (const Torvane::PositionTextureColorVert& vertex : action->verts)
                    corners.push_back(vertex.position);
        batch.flush();
        // A walker that draws nothing would have no box to compare, and the walk would prove
        // nothing.
        ASSERT_FALSE(corners.empty());
        const Box body = uprightBoxOf(corners, 0.0f, Vector2(0.0f, 0.0f));
        EXPECT_FALSE(ink.grown(kInkMargin).overlaps(body))
            << where("credits") << ": \"" << words.text << "\" " << ink << " lies over the walker " << body
            << " at " << t << " s";
        // Neighbouring steps would repeat the same overlap, so the first one reported ends the
        // walk.
        if (ink.grown(kInkMargin).overlaps(body))
            break;
    }
}

// Googletest runs a parameterized suite only with parameters given under its own name, so this
// suite needs its own line although ResultsLooks derives from it.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, TranslatedLooksGLTest, everyLanguage(), languageName);

} // namespace
