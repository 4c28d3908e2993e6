// The window a start that cannot go on shows, in every language the game
// offers: both notices (a second copy on the player folder, a folder that
// cannot be made or written) keep their ink inside their boxes by the
// widgets' margin, show at a readable size, break lines only where the
// language allows, and tell their detail in the player's language, for
// player folders of every length a player's folder has, of ordinary folder
// names and of one long name, each under a folder whose name is wide enough
// that the fit at the smallest size must narrow its lines several times.

#include "StartNotice.h"

#include "support/AsOrdinaryUser.h"
#include "support/ScreenGLFixture.h"
#include "support/TranslatedScreenFixture.h"
#include "support/WordsOnScreen.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Host/HostAlertView.h"
#include "Text/TextManager.h"
#include "Widgets/LineBreaks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>


namespace {

namespace fs = std::filesystem;
using Rururuvo::HostAlertView;
using Rururuvo::Desktop::StartNotice;
using WordsOnScreen::LanguageCase;

// The locale that asks for each language of the game.
const char* localeOf(Torvane::Language language)
{
    switch (language) {
    case Torvane::LANGUAGE_FRENCH_NTSC: return "fr_FR.UTF-8";
    case Torvane::LANGUAGE_ITALIAN: return "it_IT.UTF-8";
    case Torvane::LANGUAGE_GERMAN: return "de_DE.UTF-8";
    case Torvane::LANGUAGE_DUTCH: return "nl_NL.UTF-8";
    case Torvane::LANGUAGE_SPANISH_NTSC: return "es_ES.UTF-8";
    case Torvane::LANGUAGE_JAPANESE: return "ja_JP.UTF-8";
    case Torvane::LANGUAGE_KOREAN: return "ko_KR.UTF-8";
    case Torvane::LANGUAGE_CHINESE_SIMPLIFIED: return "zh_CN.UTF-8";
    case Torvane::LANGUAGE_CHINESE_TRADITIONAL: return "zh_TW.UTF-8";
    case Torvane::LANGUAGE_RUSSIAN: return "ru_RU.UTF-8";
    default: return "en_US.UTF-8";
    }
}

// A character of a folder's name in the test's paths: ASCII, neither the
// separator nor a space.
bool isInAName(char c)
{
    return c > ' ' && c < 0x7F && c != '/';
}

// The test's own folder: "/tmp/r", six digits and "f". Its name has the same
// length in every run, every digit has one advance in each font of the game
// and no kerning, and letters stand on both sides of the digits, so no line
// ends or begins with one: the notices draw alike in every run, which
// mkdtemp's letters would not.
fs::path ownFolder()
{
    for (unsigned n = static_cast<unsigned>(getpid()), tries = 0; tries < 1000000; ++n, ++tries) {
        char name[16];
        std::snprintf(name, sizeof name, "/tmp/r%06uf", n % 1000000);
        if (mkdir(name, 0777) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// The first folder of every player folder below: names that put a line of a
// notice past its box at the smallest size by more than two narrowings of
// the lines take away ("K8x6Mj" in French, "PTTKtb" in Japanese).
const char* const kNamedFolders[] = {"K8x6Mj", "PTTKtb"};

// Player folders of `length` characters under `base`: ordinary folder names
// of up to nine letters, or one long name.
fs::path playerFolder(const fs::path& base, size_t length, bool oneLongName)
{
    std::string path = base.string();
    static const char* const kNames[] = {"home", "rururuvo", "projects", "games", "save", "players", "data"};
    for (size_t i = 0; !oneLongName && path.size() + 1 + 9 < length; ++i)
        path += std::string("/") + kNames[i % std::size(kNames)];
    path += "/";
    path += std::string(length > path.size() ? length - path.size() : 1, 'n');
    return path;
}

class StartNoticeFitGLTest : public ShippedContent::ScreenGLTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    int32_t logSeverity() const override { return Torvane::Logger::SEVERITY_ERROR; }

    void SetUp() override
    {
        ScreenGLTest::SetUp();
        const char* language = std::getenv("LANGUAGE");
        mLanguage = language ? language : "";
        mHadLanguage = language != nullptr;
        setenv("LANGUAGE", localeOf(GetParam().language), 1);
        mFolder = ownFolder();
        ASSERT_FALSE(mFolder.empty());
        fs::permissions(mFolder, fs::perms::all);
    }
    void TearDown() override
    {
        if (mHadLanguage)
            setenv("LANGUAGE", mLanguage.c_str(), 1);
        else
            unsetenv("LANGUAGE");
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(mFolder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mFolder, ignored);
        ScreenGLTest::TearDown();
    }

    std::string where(const std::string& what) const { return std::string(GetParam().name) + " " + what; }

    fs::path mFolder;
    std::string mLanguage;
    bool mHadLanguage = false;
};

// The premise of the test's own folder name: its digits draw alike, whichever
// they are.
bool digitsDrawAlike(const Torvane::BitmapFont& font)
{
    const float zeros = font.measureString("r0000000000f", 1.0f).x;
    for (const char* digits : {"r0123456789f", "r9876543210f", "r1111111111f", "r7777777777f"})
        if (font.measureString(digits, 1.0f).x != zeros)
            return false;
    return true;
}

// Every pixel of dark ink on the panel, outside its buttons, lies inside
// the box of a text less the margin; every text inks its box.
void expectInkInsideTheTextBoxes(TestSupport::HeadlessGL& gl, const HostAlertView::Layout& parts,
                                 const std::string& where)
{
    const Torvane::Rect boxes[] = {parts.title, parts.message, parts.detail};
    // A pixel of filtering at the ink's edge.
    const float margin = WordsOnScreen::kInkMargin - 1.0f;
    const auto inside = [](const Torvane::Rect& r, float x, float y, float by) {
        return x >= r.position.x + by && x + 1.0f <= r.position.x + r.size.x - by && y >= r.position.y + by &&
               y + 1.0f <= r.position.y + r.size.y - by;
    };
    int inked[3] = {0, 0, 0};
    int astray = 0;
    std::string first;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            if (!inside(parts.panel, fx, fy, 0.0f))
                continue;
            bool onButton = false;
            for (const Torvane::Rect& button : parts.buttons)
                onButton = onButton || inside(button, fx, fy, -1.0f);
            const TestSupport::Pixel p = gl.pixel(x, y);
            if (onButton || p.r + p.g + p.b > 600)
                continue;
            bool kept = false;
            for (int i = 0; i < 3; ++i)
                if (boxes[i].size.y > 0.0f && inside(boxes[i], fx, fy, margin)) {
                    ++inked[i];
                    kept = true;
                }
            if (!kept && astray++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    EXPECT_EQ(astray, 0) << where << ": ink closer than the margin to its box, first at " << first;
    EXPECT_GT(inked[0], 40) << where << ": the title";
    EXPECT_GT(inked[1], 200) << where << ": the body";
    EXPECT_GT(inked[2], 40) << where << ": the detail";
}

// Lines break where the language allows: the rules every label keeps; no
// byte of the text is lost; and a break the text had no space for falls
// inside a folder's name (or a word) only when that name is wider than a
// whole line at the size it shows.
void expectLinesBreakWhereAllowed(const Torvane::BitmapFont& font, const HostAlertView::FittedText& fitted,
                                  const std::string& text, float width, const std::string& where)
{
    const std::string& shown = fitted.text;
    WordsOnScreen::expectLinesReadWell(shown, Rururuvo::LineBreaks::keptWords(), where);
    size_t at = 0;
    for (const char c : shown) {
        if (at < text.size() && c == text[at]) {
            ++at;
            continue;
        }
        ASSERT_EQ(c, '\n') << where << ": \"" << shown << "\" is not \"" << text << "\"";
        if (at < text.size() && text[at] == ' ') {
            while (at < text.size() && text[at] == ' ')
                ++at;
            continue;
        }
        if (at == 0 || at >= text.size() || !isInAName(text[at - 1]) || !isInAName(text[at]))
            continue;
        size_t first = at - 1;
        while (first > 0 && isInAName(text[first - 1]))
            --first;
        size_t end = at;
        while (end < text.size() && isInAName(text[end]))
            ++end;
        const std::string name = text.substr(first, end - first);
        EXPECT_GT(font.measureString(name, fitted.scale).x, width)
            << where << ": \"" << shown << "\" breaks inside \"" << name << "\", which fits a line";
    }
    EXPECT_EQ(at, text.size()) << where << ": \"" << shown << "\" is not \"" << text << "\"";
}

TEST_P(StartNoticeFitGLTest, EveryNoticeFitsItsWindowForAPlayerFolderOfAnyLength)
{
    const std::string content = CONTENT_DIR;
    for (const char* named : kNamedFolders) {
        for (const size_t length : {24, 37, 51, 75, 102, 120}) {
            for (const bool oneLongName : {false, true}) {
                // A player folder with a file where its cache would go, a folder
                // inside it the player may not write to, and one that cannot be made.
                const fs::path player = playerFolder(mFolder / named, length, oneLongName);
                ASSERT_EQ(player.string().size(), length) << player;
                const fs::path locked = player / "locked";
                fs::create_directories(locked);
                std::ofstream(player / "cache") << "x";
                fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
                const StartNotice inUse(content, player.string(), "FOLDER_IN_USE_HEADER", "FOLDER_IN_USE_BODY", "",
                                        "");
                const StartNotice notWritable(content, player.string(), "FOLDER_NOT_WRITABLE_HEADER",
                                              "FOLDER_NOT_WRITABLE_BODY", "", "");
                ASSERT_EQ(Torvane::TextManager::mCurrentLanguage, GetParam().language);
                std::string readOnly;
                {
                    AsOrdinaryUser ordinary;
                    readOnly = notWritable.folderNotMade((locked / "rururuvo").string());
                }
                const struct {
                    const char* name;
                    const StartNotice& notice;
                    std::string detail;
                    const char* english;
                } notices[] = {
                    {"second copy", inUse, inUse.folderInUse(player.string()), "Player folder: "},
                    {"read-only folder", notWritable, readOnly, "is read-only"},
                    {"file for a folder", notWritable, notWritable.folderNotMade((player / "cache" / "x").string()),
                     "is a file, not a folder"},
                    {"folder not made", notWritable, notWritable.folderNotMade((player / "new" / "rururuvo").string()),
                     "cannot be made"},
                };
                for (const auto& n : notices) {
                    const std::string at = where(std::string(n.name) + ", " + named + ", " + std::to_string(length) +
                                                 " characters" + (oneLongName ? " in one name" : ""));
                    SCOPED_TRACE(at);
                    if (GetParam().language != Torvane::LANGUAGE_ENGLISH_NTSC) {
                        EXPECT_EQ(n.detail.find(n.english), std::string::npos)
                            << at << ": the detail is English: " << n.detail;
                    }
                    EXPECT_NE(n.detail.find(player.string()), std::string::npos) << at << ": " << n.detail;

                    // Drawn as the window draws it: the fonts are the alert's to load.
                    Torvane::FontManager::getInstancePtr()->removeAllFonts();
                    HostAlertView view;
                    view.showAlert(n.notice.request(n.detail));
                    glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
                    glClear(GL_COLOR_BUFFER_BIT);
                    view.draw();
                    const HostAlertView::Layout parts = view.layout();
                    expectInkInsideTheTextBoxes(gl(), parts, at);

                    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
                    ASSERT_NE(font, nullptr);
                    ASSERT_TRUE(digitsDrawAlike(*font)) << mFolder;
                    const HostAlertView::FittedTexts texts = view.fittedTexts();
                    const Rururuvo::HostAlertRequest asked = n.notice.request(n.detail);
                    const std::pair<const HostAlertView::FittedText*, std::string> shown[] = {
                        {&texts.title, asked.title}, {&texts.message, asked.message}, {&texts.detail, asked.detail}};
                    const float width = Torvane::LabelFit::inner(parts.detail.size).x;
                    for (const auto& [text, written] : shown) {
                        EXPECT_GE(WordsOnScreen::capHeightOf(*font) * text->scale,
                                  WordsOnScreen::kSmallestCapHeight - 1e-3f)
                            << at << ": \"" << text->text << "\" is shrunk below a readable size";
                        expectLinesBreakWhereAllowed(*font, *text, written, width, at);
                    }
                    if (HasFailure()) {
                        EXPECT_TRUE(gl().savePNG(std::string("start_notice_") + GetParam().name + "_" + n.name + "_" +
                                                 named + "_" + std::to_string(length) + ".png"));
                        return;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, StartNoticeFitGLTest, WordsOnScreen::everyLanguage(),
                         WordsOnScreen::languageName);

} // namespace
