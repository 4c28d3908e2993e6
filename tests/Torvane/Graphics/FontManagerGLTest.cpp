/*
 * Loads real font files through the font manager under a live GL context and checks glyph sizes,
 * page textures and what remains after a failed load. The base fixture points the file, texture
 * and font managers at the content tree and undoes that afterwards. The derived fixture adds a
 * temporary directory whose files take the place of the shipped ones. Its table test writes
 * altered descriptions there, loads them under one font name and checks the face, the vertices,
 * the page picture, the files on disk and the log. Each load needs an empty registry and fresh
 * textures, or an earlier result could pass for the new one.
 */
#include "FontTestSupport.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture2D.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Torvane::BitmapFont;
using Torvane::FontManager;

// The shipped fonts, loaded the way the game loads them: descriptions and
// pages from the content tree, pages under the "/Fonts/" folder.
class FontManagerGLTest : public TestSupport::GLTest {
protected:
    // The content path goes in after the FileManager reset, since it is registered on the handler
    // of the instance that is current at that point.
    void SetUp() override
    {
        GLTest::SetUp();
        Torvane::GraphicsGL::resetState();
        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        manager = FontManager::getInstancePtr();
        manager->mTextureFolder = "/Fonts/";
    }

    // The FontManager has no reset here, so its fonts and its texture folder are cleared by hand;
    // left in place, they would carry over into the next test in the process. The fonts go before
    // the texture and file managers are reset.
    void TearDown() override
    {
        manager->removeAllFonts();
        manager->mTextureFolder.clear();
        Torvane::TextureManager::reset();
        Torvane::FileManager::reset();
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it is in place
    // during both.
    TestSupport::QuietLogger mQuiet;
    FontManager* manager = nullptr;
};

TEST_F(FontManagerGLTest, ShippedFontsLoadWithTheirPagesAndCoverLatin1)
{
    struct Case {
        const char* name;
        const char* path;
        const char* face;
    };
    const Case cases[] = {
        {"normal", "/Fonts/DejaVuSans-42.fnt", "DejaVu Sans"},
        {"outlined", "/Fonts/DejaVuSans-Bold-42-outline.fnt", "DejaVu Sans Bold"},
    };
    for (const Case& c : cases) {
        manager->addFont(c.name, c.path);
        BitmapFont* font = manager->getFont(c.name);
        // The lines below dereference the font, so a missing one has to end the test here and not
        // merely be noted.
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->getFaceName(), c.face);
        EXPECT_GT(font->getLineHeight(), 40.0f) << c.name;
        ASSERT_EQ(font->getPageTextures().size(), font->getPageFiles().size()) << c.name;
        for (const auto& page : font->getPageTextures()) {
            ASSERT_NE(page.get(), nullptr) << c.name;
            EXPECT_NE(page->name_, Torvane::NO_TEXTURE) << c.name << ": page texture did not load";
        }
        // Code points 127 to 160 are left out: DEL, the C1 controls and the no-break space have no
        // ink to require. That leaves 33-126 and 161-255, which includes the soft hyphen at 173,
        // so the fonts must give that one a width too.
        for (unsigned code = 33; code <= 255; ++code) {
            if (code > 126 && code < 161)
                continue;
            EXPECT_GT(font->measureCharacter(code, 1.0f).x, 0.0f) << c.name << " U+" << std::hex << code;
        }
        // Punctuation beyond Latin-1 that running text needs: en and em dash, curly single and
        // double quotes, ellipsis and the euro sign.
        for (unsigned code : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x20ACu})
            EXPECT_GT(font->measureCharacter(code, 1.0f).x, 0.0f) << c.name << " U+" << std::hex << code;
        // Kerning was baked: the pair measures tighter than its letters apart.
        const float apart = font->measureString("A", 1.0f).x + font->measureString("V", 1.0f).x;
        EXPECT_LT(font->measureString("AV", 1.0f).x, apart) << c.name;
    }
}

TEST_F(FontManagerGLTest, RegistryReplacesAndRemovesFonts)
{
    EXPECT_EQ(manager->getFont("normal"), nullptr);
    manager->addFont("normal", "/Fonts/DejaVuSans-42.fnt");
    BitmapFont* first = manager->getFont("normal");
    ASSERT_NE(first, nullptr);

    // A description that is missing leaves the font it had: labels keep drawing.
    const float width = first->measureString("abc", 1.0f).x;
    // A width above zero gives the later comparison its meaning; with an empty font it would
    // compare 0 with 0 and pass.
    ASSERT_GT(width, 0.0f);
    manager->addFont("normal", "/Fonts/missing.fnt");
    // The same pointer is expected, not just an equal font, so callers that hold it across the
    // failed load can go on using it.
    EXPECT_EQ(manager->getFont("normal"), first);
    EXPECT_EQ(first->measureString("abc", 1.0f).x, width);
    EXPECT_FALSE(first->getPageTextures().empty());

    // A name never loaded before still registers a font; it measures nothing.
    manager->addFont("never loaded", "/Fonts/missing.fnt");
    ASSERT_NE(manager->getFont("never loaded"), nullptr);
    EXPECT_EQ(manager->getFont("never loaded")->measureString("abc", 1.0f).x, 0.0f);

    // The pointer taken above is not used after this line; from here on the fonts are looked up by
    // name only.
    manager->removeAllFonts();
    EXPECT_EQ(manager->getFont("normal"), nullptr);
    EXPECT_EQ(manager->getFont("never loaded"), nullptr);
}

namespace fs = std::filesystem;

std::string shippedFile(const std::string& name)
{
    // The name carries its own leading slash, so it is simply appended. Binary mode keeps the
    // bytes as they are on disk. A file that cannot be opened yields an empty string, which the
    // caller catches by searching the text for its page entry.
    std::ifstream in(std::string(CONTENT_DIR) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with every match of the pattern replaced.
std::string edited(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    // The replacement may use $1 to put back what the first group matched. A pattern that matches
    // nothing returns the text unchanged, and the check below reports it; otherwise a case would
    // quietly load the unaltered shipped font.
    const std::string result = std::regex_replace(text, std::regex(pattern), replacement);
    EXPECT_NE(result, text) << pattern;
    return result;
}

std::vector<std::string> errorLines(const std::string& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : TestSupport::badLines(log))
        if (line.find("ERROR:") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Counts what drawing the text adds to a fresh batch. The count is read while the batch is still
// open.
uint32_t verticesOf(BitmapFont* font, const std::string& text)
{
    Torvane::SpriteBatch batch;
    batch.start();
    batch.drawString(font, text, Torvane::Vector2(0, 0), 0.0f, 1.0f, Torvane::Color::White,
                     Torvane::SpriteBatch::JUSTIFY_LEFT);
    return batch.getVertexCount();
}

// A content update brings files that shadow the shipped font "normal"
// (DejaVu Sans and its one page): a font that cannot draw its text is set
// aside with one ERROR, and the shipped font is what this very load gives.
class DownloadedFontGLTest : public FontManagerGLTest {
protected:
    // The base class must go first: it resets the FileManager, and the downloaded path has to be
    // added to the handler that remains after that. The process id in the directory name keeps
    // test processes that run side by side apart, and remove_all clears what an earlier process
    // with the same id left behind.
    void SetUp() override
    {
        FontManagerGLTest::SetUp();
        mRoot = fs::temp_directory_path() / ("downloaded-font-" + std::to_string(getpid()));
        fs::remove_all(mRoot);
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addDownloadedBasePath(mRoot.string(), 0);
    }

    // The managers are torn down while the directory still exists; it is deleted last.
    void TearDown() override
    {
        FontManagerGLTest::TearDown();
        fs::remove_all(mRoot);
    }

    // The leading slash has to go, because joining a path with an absolute one drops the left
    // side: mRoot / "/Fonts/a.fnt" would be "/Fonts/a.fnt", outside the temporary directory. The
    // name must not be empty, or substr throws.
    fs::path downloaded(const std::string& name) const { return mRoot / name.substr(1); }

    void write(const std::string& name, const std::string& bytes) const
    {
        // An ofstream does not create missing directories. The temporary stream closes at the end
        // of its statement, so the file is complete when this method returns.
        fs::create_directories(downloaded(name).parent_path());
        std::ofstream(downloaded(name), std::ios::binary) << bytes;
    }

    fs::path mRoot;
};

TEST_F(DownloadedFontGLTest, AFontThatCannotDrawItsTextIsSetAsideAndTheShippedOneDrawsInTheSameLoad)
{
    const std::string fnt = "/Fonts/DejaVuSans-42.fnt";
    const std::string page = "/Fonts/DejaVuSans-42_0.png";
    const std::string shipped = shippedFile(fnt);
    ASSERT_NE(shipped.find("file=\"DejaVuSans-42_0.png\""), std::string::npos);
    // "A" lies at x 48, width 29, on a 512 x 512 page.
    const std::string glyphA = "(<char id=\"65\" )x=\"48\"";
    // Only the face name differs from the shipped description, so getFaceName tells which of the
    // two files was loaded.
    const std::string anotherFace = edited(shipped, "face=\"DejaVu Sans\"", "face=\"Update Sans\"");
    struct Case {
        const char* name;
        // Maps the name of a file to its bytes. The same map drives the writing before the load
        // and the checks on disk after it.
        std::map<std::string, std::string> files;
        // The file set aside, or none.
        std::string setAside;
        const char* face;
    };
    // The single-glyph rows alter "A", id 65, which the drawn text contains. On the 512 wide page
    // x=600 starts past the edge, while x=500 with width 29 ends at 529 and so crosses it. In the
    // patterns [^>]* keeps a match inside one tag.
    const Case cases[] = {
        {"a good downloaded font", {{fnt, anotherFace}}, "", "Update Sans"},
        {"its page file missing", {{fnt, edited(shipped, "DejaVuSans-42_0\\.png", "gone_0.png")}}, fnt, "DejaVu Sans"},
        {"a page without a file name", {{fnt, edited(shipped, "file=\"DejaVuSans-42_0\\.png\"", "file=\"\"")}}, fnt,
         "DejaVu Sans"},
        {"every glyph on page 99", {{fnt, edited(shipped, "page=\"0\"", "page=\"99\"")}}, fnt, "DejaVu Sans"},
        {"one glyph on page -1", {{fnt, edited(shipped, "(<char id=\"65\" [^>]*)page=\"0\"", "$1page=\"-1\"")}}, fnt,
         "DejaVu Sans"},
        {"a glyph wholly outside its page", {{fnt, edited(shipped, glyphA, "$1x=\"600\"")}}, fnt, "DejaVu Sans"},
        {"a glyph partly outside its page", {{fnt, edited(shipped, glyphA, "$1x=\"500\"")}}, fnt, "DejaVu Sans"},
        {"a glyph left of its page", {{fnt, edited(shipped, glyphA, "$1x=\"-1\"")}}, fnt, "DejaVu Sans"},
        {"a glyph of negative width", {{fnt, edited(shipped, "(<char id=\"65\" [^>]*)width=\"29\"", "$1width=\"-29\"")}},
         fnt, "DejaVu Sans"},
        {"a glyph of no number", {{fnt, edited(shipped, glyphA, "$1x=\"nan\"")}}, fnt, "DejaVu Sans"},
        // Every glyph would sample the picture where it does not lie.
        {"a page size other than its picture's", {{fnt, edited(shipped, "scaleW=\"512\"", "scaleW=\"1024\"")}},
         fnt, "DejaVu Sans"},
        {"a page size smaller than its picture's", {{fnt, edited(shipped, "scaleH=\"512\"", "scaleH=\"500\"")}},
         fnt, "DejaVu Sans"},
        {"a zero page size", {{fnt, edited(shipped, "scaleH=\"512\"", "scaleH=\"0\"")}}, fnt, "DejaVu Sans"},
        {"a zero draw scale", {{fnt, edited(shipped, "scaleH=\"512\"", "scaleH=\"512\" drawScale=\"0\"")}}, fnt,
         "DejaVu Sans"},
        {"cut short", {{fnt, shipped.substr(0, shipped.size() / 2)}}, fnt, "DejaVu Sans"},
        // The picture is set aside and the shipped page read: the font stays.
        {"its page picture damaged", {{fnt, anotherFace}, {page, "not a picture"}}, page, "Update Sans"},
    };
    const std::string text = "AVA Wa";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the set-aside copies of the previous case, which would upset the checks on
        // disk.
        fs::remove_all(mRoot);
        for (const auto& file : c.files)
            write(file.first, file.second);
        // A failed load keeps the font already registered under the name. Without emptying the
        // registry, the font of the previous case could pass for the shipped one.
        Torvane::TextureManager::reset();
        manager->removeAllFonts();

        // The log lies beside the directory, not in it, so it needs its own removal below.
        const fs::path logFile = mRoot.string() + ".log";
        TestSupport::StderrCapture capture(logFile);
        const int32_t saved = Torvane::Logger::mMinimalSeverityToLog;
        // Errors must get through for the log to be checked. The old level returns right after the
        // load, before an assertion can leave the function.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        manager->addFont("normal", fnt);
        Torvane::Logger::mMinimalSeverityToLog = saved;
        const std::string log = capture.release();
        fs::remove(logFile);

        BitmapFont* font = manager->getFont("normal");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getFaceName(), c.face);
        // Six vertices, two triangles, for each character: 36 for the six here, the space
        // included.
        EXPECT_EQ(verticesOf(font, text), 6u * text.size()) << "every glyph drawn";
        ASSERT_EQ(font->getPageTextures().size(), 1u);
        // The cast gives null for a page that is null as well as for one of another type, so the
        // assertion below covers both.
        const auto* picture = dynamic_cast<const Torvane::Texture2D*>(font->getPageTextures()[0].get());
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->isPlaceholder());
        EXPECT_EQ(picture->contentSize_, Torvane::Vector2(512, 512));

        const std::vector<std::string> errors = errorLines(log);
        for (const auto& file : c.files) {
            // With no file to set aside the name is empty and equals no key, so the files are all
            // expected to stay where they were written.
            const bool asideExpected = file.first == c.setAside;
            EXPECT_EQ(fs::exists(downloaded(file.first).string() +
                                 Torvane::FileManager::FH_StandardFileSystem::SET_ASIDE_SUFFIX),
                      asideExpected)
                << file.first;
            // Together with the check above this asks for a rename: the file is either under its
            // own name or under the suffixed one, not both.
            EXPECT_EQ(fs::exists(downloaded(file.first)), !asideExpected) << file.first;
        }
        if (c.setAside.empty()) {
            EXPECT_TRUE(errors.empty()) << log;
        } else {
            ASSERT_EQ(errors.size(), 1u) << "one line for the file:\n" << log;
            EXPECT_NE(errors[0].find("downloaded file " + downloaded(c.setAside).string() + " is unreadable"),
                      std::string::npos)
                << errors[0];
        }
    }
}

} // namespace
