#include "GUITestSupport.h"

#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GUITest::CallLog;
using GUITest::RecordingHandler;
using TestSupport::Pixel;
using Torvane::Color;
using Torvane::GraphicsGL;
using Torvane::SharedPtr;
using Torvane::SpriteBatch;
using Torvane::Texture;
using Torvane::Vector2;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

// A screen of buttons and labels drawn with the shipped fonts, the way a game
// screen draws its widget manager: screen projection, alpha blending.
class GUIScreenGLTest : public TestSupport::GLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 240; }

    void SetUp() override
    {
        GLTest::SetUp();
        useScreenProjection();

        Torvane::FileManager::reset();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::TextureManager::reset();
        fonts = Torvane::FontManager::getInstancePtr();
        fonts->mTextureFolder = "/Fonts/";
        fonts->addFont("normal", "/Fonts/DejaVuSans-42.fnt");
        fonts->addFont("outlined", "/Fonts/DejaVuSans-Bold-42-outline.fnt");
        ASSERT_NE(fonts->getFont("normal"), nullptr);
    }

    void TearDown() override
    {
        manager.clearAndDestroyAllWidgets();
        fonts->removeAllFonts();
        fonts->mTextureFolder.clear();
        Torvane::TextureManager::reset();
        Torvane::FileManager::reset();
        glDeleteTextures(1, &mWhite);
        GraphicsGL::clearTextureBindings();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    SharedPtr<Texture> white()
    {
        const uint8_t rgba[] = {255, 255, 255, 255};
        glGenTextures(1, &mWhite);
        GraphicsGL::clearTextureBindings();
        GraphicsGL::bindTexture(mWhite);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        SharedPtr<Texture> texture(new Texture("white", Torvane::TT_TEXTURE_2D));
        texture->name_ = mWhite;
        texture->width_ = 1;
        texture->height_ = 1;
        texture->maxUV_ = Vector2(1, 1);
        return texture;
    }

    void drawFrame()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start();
        manager.drawAll(batch);
        batch.flush();
    }

    // Pixels in a rectangle whose colour is close to the given one.
    int count(int x0, int y0, int x1, int y1, Pixel wanted, int tolerance = 8)
    {
        int found = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Pixel p = gl().pixel(x, y);
                if (std::abs(p.r - wanted.r) <= tolerance && std::abs(p.g - wanted.g) <= tolerance &&
                    std::abs(p.b - wanted.b) <= tolerance && std::abs(p.a - wanted.a) <= tolerance)
                    ++found;
            }
        }
        return found;
    }

    GUITest::QuietLog quiet;
    CallLog log;
    RecordingHandler handler{log};
    Torvane::WidgetManager manager{&handler, Vector2(320, 240)};
    Torvane::FontManager* fonts = nullptr;
    GLuint mWhite = 0;
};

TEST_F(GUIScreenGLTest, ButtonsAndLabelsDrawWithTheirTextFittedAndColoured)
{
    const SharedPtr<Texture> tex = white();
    const Pixel blue{40, 80, 200, 255};
    const Pixel grey{127, 127, 127, 255};
    const Pixel green{30, 140, 60, 255};

    Widget_PushButton* play = new Widget_PushButton(1, Vector2(90, 50), Vector2(160, 60), tex, false, "Play",
                                                    "normal");
    play->mColor = Color(40, 80, 200);
    play->mTextColor = Color::White;
    manager.addWidget(play, 0);

    Widget_PushButton* quit = new Widget_PushButton(2, Vector2(90, 130), Vector2(160, 60), tex, false,
                                                    "A much longer caption", "normal");
    quit->setEnabled(false);
    quit->mDisabledTextColor = Color::Black;
    manager.addWidget(quit, 0);

    Widget_Label* score = new Widget_Label(3, Vector2(250, 50), Vector2(120, 40), SharedPtr<Texture>(), "Score 42",
                                           "outlined", 0.1f, Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
    score->mBGColor = Color(30, 140, 60);
    score->mTextColor = Color::White;
    manager.addWidget(score, 0);

    Widget_Label* caption = new Widget_Label(4, Vector2(250, 200), Vector2(120, 30));
    caption->mHAlign = Widget_Label::HA_LEFT;
    caption->setText("left");
    caption->mTextColor = Color(255, 220, 0);
    manager.addWidget(caption, 0);

    EXPECT_LT(quit->mTextScale, play->mTextScale) << "the long caption is shrunk to fit";

    drawFrame();
    gl().savePNG("gui_screen.png");

    // Button bodies: corners clear of the text show the quad colour.
    EXPECT_EQ(gl().pixel(15, 25), blue);
    EXPECT_EQ(gl().pixel(15, 105), grey);
    EXPECT_EQ(gl().pixel(195, 35), green);
    EXPECT_EQ(gl().pixel(5, 5), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(gl().pixel(300, 120), (Pixel{0, 0, 0, 0}));

    // Text: white glyph pixels inside the play button and the score label,
    // black ones on the disabled button, yellow ones left-aligned in the caption.
    EXPECT_GT(count(40, 30, 140, 70, {255, 255, 255, 255}), 60);
    EXPECT_GT(count(20, 110, 160, 150, {0, 0, 0, 255}), 60);
    EXPECT_GT(count(200, 35, 300, 65, {255, 255, 255, 255}), 30);
    EXPECT_GT(count(190, 185, 230, 215, {255, 220, 0, 255}), 20);
    EXPECT_EQ(count(260, 185, 310, 215, {255, 220, 0, 255}), 0) << "left aligned";

    // A finger on the play button highlights it.
    manager.touchDown(0, Vector2(90, 50));
    manager.update(0.016f);
    drawFrame();
    gl().savePNG("gui_screen_pressed.png");
    EXPECT_EQ(gl().pixel(15, 25), (Pixel{127, 127, 127, 255}));
    EXPECT_GT(count(40, 30, 140, 70, {127, 127, 127, 255}, 0), 2000);
}

// Fonts are reloaded by name (a change of language reloads them all) while
// widgets keep the font they were given: they must go on drawing.
TEST_F(GUIScreenGLTest, LabelKeepsDrawingWhenItsFontIsLoadedAgain)
{
    Widget_Label* label = new Widget_Label(1, Vector2(160, 120), Vector2(200, 60), SharedPtr<Texture>(), "Hello",
                                           "normal", 0.1f, Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
    label->mTextColor = Color::White;
    manager.addWidget(label, 0);
    const Torvane::BitmapFont* given = fonts->getFont("normal");

    const auto textPixels = [this] {
        drawFrame();
        return count(60, 90, 260, 150, {255, 255, 255, 255}, 40);
    };
    const int before = textPixels();
    EXPECT_GT(before, 100);

    fonts->addFont("normal", "/Fonts/DejaVuSans-Bold-42-outline.fnt");
    EXPECT_EQ(fonts->getFont("normal"), given);
    EXPECT_GT(textPixels(), 100);

    // Everything forgotten and loaded again, as after a change of language.
    // The label keeps drawing with the font it had until one loads again.
    fonts->removeAllFonts();
    EXPECT_EQ(fonts->getFont("normal"), nullptr);
    EXPECT_GT(textPixels(), 100);
    fonts->addFont("normal", "/Fonts/DejaVuSans-42.fnt");
    EXPECT_EQ(fonts->getFont("normal"), given);
    EXPECT_EQ(textPixels(), before);
    // A description that cannot be read leaves it as it was.
    fonts->addFont("normal", "/Fonts/missing.fnt");
    EXPECT_EQ(textPixels(), before);
}

} // namespace
