/*
 * Feeds small XML layouts to the widget loader and checks what the resulting widgets hold. The
 * fixture sets a known screen size, puts the layout text into an in-memory file handler, loads it
 * into one manager and fetches the widgets by id, so a test reads as layout, then lookup, then
 * expected fields. Screen metrics, log level, dictionary and texture cache are static state shared
 * with other tests, which is why the fixture saves or resets them around each test. Textures and
 * dictionary entries that a test needs must be in place before it calls load.
 */
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Text/TextManager.h"
#include "../Graphics/FontTestSupport.h"
#include "../Graphics/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace {

using Torvane::Color;
using Torvane::ScreenCoord;
using Torvane::Vector2;
using Torvane::Widget;

// Loads layouts served from memory into one manager and hands out its widgets.
class WidgetLayoutKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before any layout is loaded, so textures or helper state left by an
        // earlier test cannot influence what this one reads.
        Torvane::TextureManager::reset();
        Torvane::WidgetHelper::reset();
        mSavedScreen = ScreenCoord::sScreenSize;
        mSavedConvert = ScreenCoord::sRealScreenConvert;
        // Screen fractions resolve against 320 by 480, so 0.1 of the width is 32 and 0.5 of the
        // height is 240.
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        // Pixels per millimetre differ between the axes on purpose of the checks: 5 mm becomes 32
        // across but 20 down, so a reader that mixed up x and y would show.
        ScreenCoord::sRealScreenConvert = Vector2(6.4f, 4.0f);
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // Several layouts hold values that the readers refuse and log; raising the threshold to
        // fatal keeps those expected messages out of the test output.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override
    {
        // These statics outlive the fixture, so leaving the test values in place would change the
        // coordinates seen by whatever test runs next in the process.
        ScreenCoord::sScreenSize = mSavedScreen;
        ScreenCoord::sRealScreenConvert = mSavedConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        Torvane::TextureManager::reset();
        Torvane::TextManager::reset();
    }

    // Loads a layout of these entries (texture path "/T/"), with an optional
    // base layout of other entries below it.
    void load(const std::string& entries, const std::string& baseEntries = "")
    {
        // The root element is left open here because the base layout attribute may still have to
        // be appended before the closing bracket.
        std::string root = "<Widgets texturePath='/T/'";
        if (!baseEntries.empty()) {
            // The base layout has its own texture path, /B/, which tells its textures apart from
            // those named by the main layout under /T/.
            files.add("/Data/SN_KindsBase.xml", "<Widgets texturePath='/B/'>" + baseEntries + "</Widgets>");
            root += " baseLayoutFile='/Data/SN_KindsBase.xml'";
        }
        // The main layout goes in under one fixed path, and it must be registered before the
        // loader is asked for that path.
        files.add("/Data/SN_Kinds.xml", root + ">" + entries + "</Widgets>");
        Torvane::WidgetHelper::loadWidgetsXML("/Data/SN_Kinds.xml", &manager, Torvane::SharedPtr<Torvane::Callback>());
    }

    // The cast is a static one, so Kind has to match the type attribute the layout gave this id;
    // nothing checks it at run time. Asking for plain Widget is fine for any kind when just the
    // base fields matter.
    template <typename Kind>
    Kind* widget(int id)
    {
        Widget* found = manager.getWidget(id);
        EXPECT_NE(found, nullptr) << "widget " << id;
        return static_cast<Kind*>(found);
    }

    // Walks the direct children of the manager's root by their sibling links; a widget nested
    // below another one would not be counted.
    int widgetCount() const
    {
        int count = 0;
        for (Torvane::PCSNode* node = manager.getRoot()->getFirstChild(); node; node = node->getNextSibling())
            ++count;
        return count;
    }

    // Textures that "load": the manager serves them from its cache.
    void provideTexture(const std::string& name)
    {
        // Writes straight into the manager's cache map, so the name must be the full path with the
        // /T/ prefix, as the loader builds it, and not the bare name from the layout.
        Torvane::TextureManager::getManager()->mTextures[name] = TestSupport::fakeTexture(7);
    }

    // Turns a null pointer into a readable word, so a missing texture shows up as a failed
    // comparison of names.
    static std::string textureName(const Torvane::SharedPtr<Torvane::Texture>& texture)
    {
        return texture ? texture->getFileName() : std::string("(none)");
    }

    TestSupport::MemoryFileHandler files;
    // Declared after the file handler, and therefore destroyed before it. The size repeats the one
    // SetUp gives the screen, because members are built before SetUp runs.
    Torvane::WidgetManager manager{nullptr, Vector2(320.0f, 480.0f)};
    Vector2 mSavedScreen;
    Vector2 mSavedConvert;
    int32_t mSavedSeverity = 0;
};

// Covers attributes shared by the kinds, using canvases as plain carriers. Orientation words are
// accepted in mixed or lower case, and an unknown word such as 'sideways' gives portrait.
TEST_F(WidgetLayoutKindsTest, BaseAttributes)
{
    load("<Widget type='WT_CANVAS' id='1' size='0 0 40 20' pos='0 0 100 100' orientation='Landscape_Up' "
         "visible='false' enabled='false' layer='-2'/>"
         "<Widget type='WT_CANVAS' id='2' orientation='sideways' layer='5'/>"
         "<Widget type='WT_CANVAS' id='3' layer='2000000000'/>"
         "<Widget type='WT_CANVAS' id='4' orientation='portrait_down'/>");
    Widget* first = widget<Widget>(1);
    EXPECT_EQ(first->mOrientation, Torvane::WO_LANDSCAPE_UP);
    // The widget is 40 by 20 around its centre (100, 100). Turned to landscape it reaches 10 to
    // each side and 20 up and down, so the minimum is (90, 80); without the swap it would be (80,
    // 90).
    EXPECT_EQ(first->mAABB.Min, Vector2(90.0f, 80.0f)) << "the box is recomputed with width and height swapped";
    EXPECT_FALSE(first->mVisible);
    EXPECT_FALSE(first->mEnabled);
    EXPECT_EQ(first->getLayer(), 1) << "a negative layer gives 1";
    EXPECT_EQ(widget<Widget>(2)->mOrientation, Torvane::WO_PORTRAIT);
    EXPECT_EQ(widget<Widget>(2)->getLayer(), 5);
    EXPECT_EQ(widget<Widget>(3)->getLayer(), 0) << "a layer beyond any screen's is refused";
    EXPECT_EQ(widget<Widget>(4)->mOrientation, Torvane::WO_PORTRAIT_DOWN);
    // The highest accepted layer is 5 and layers count from 0, hence 6. The refused layer of the
    // third widget must not enlarge this number.
    EXPECT_EQ(manager.mLayerCount, 6);
}

TEST_F(WidgetLayoutKindsTest, PushButtonTextColoursPaddingsAndOffsets)
{
    // The text attribute is a key looked up in the current language, so the entry has to exist
    // before the layout is loaded. TearDown clears the dictionary again.
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["PLAY"] = "Play!";
    load("<Widget type='WT_PUSH_BUTTON' id='1' size='0 0 200 50' text='PLAY'/>"
         "<Widget type='WT_PUSH_BUTTON' id='2' size='0 0 200 50' text='PLAY' textNT='Go' "
         "hilightColorRGB='1 2 3' texNormalName='n.png' texHilightName='h.png' reactOnDown='yes' angleDegrees='90'/>"
         "<Widget type='WT_PUSH_BUTTON' id='3' hilightColorRGB='1 2 3' textHilightColorRGB='4 5 6' "
         "disabledColorRGB='7 8 9' disabledTextColorRGB='10 11 12' textColorRGB='13 14 15' text=''/>"
         "<Widget type='WT_PUSH_BUTTON' id='4' size='0 0 200 50' textOffsetRelative='0.5 0.1' "
         "textHilightOffset='3 4' textHilightOffsetRelative='9 9'/>");
    EXPECT_EQ(widget<Torvane::Widget_PushButton>(1)->mText, "Play!");
    auto* second = widget<Torvane::Widget_PushButton>(2);
    EXPECT_EQ(second->mText, "Go") << "textNT wins over text";
    EXPECT_EQ(second->mHighlightColor, Color(1, 2, 3, 255));
    EXPECT_EQ(second->mTextHighlightColor, Color(1, 2, 3, 255)) << "hilightColorRGB alone colours the text too";
    // No such image is provided, yet the check works: a texture whose file is absent still carries
    // the path it was asked for.
    EXPECT_EQ(textureName(second->mNormalTexture), "/T/n.png");
    EXPECT_EQ(textureName(second->mHighlightTexture), "/T/h.png");
    EXPECT_TRUE(second->mReactOnDown);
    // Layouts give angles in degrees and the widget keeps radians, so 90 becomes half of pi.
    EXPECT_NEAR(second->getLocalAngle(), 1.5707963f, 1e-5f);
    auto* third = widget<Torvane::Widget_PushButton>(3);
    // With both highlight colours given, the text takes its own one; the fallback to
    // hilightColorRGB seen on the second button applies when textHilightColorRGB is left out.
    EXPECT_EQ(third->mTextHighlightColor, Color(4, 5, 6, 255));
    EXPECT_EQ(third->mDisabledColor, Color(7, 8, 9, 255));
    EXPECT_EQ(third->mDisabledTextColor, Color(10, 11, 12, 255));
    EXPECT_EQ(third->mTextColor, Color(13, 14, 15, 255));
    EXPECT_EQ(third->mText, "") << "an empty text keeps the button's text";
    auto* fourth = widget<Torvane::Widget_PushButton>(4);
    // Relative offsets are fractions of the button's size: 0.5 of 200 is 100 and 0.1 of 50 is 5.
    EXPECT_EQ(fourth->mTextOffset, Vector2(100.0f, 5.0f));
    EXPECT_EQ(fourth->mTextHighlightOffset, Vector2(3.0f, 4.0f)) << "the absolute offset wins";

    struct Case {
        const char* attributes;
        float h;
        float v;
    };
    // Relative paddings scale with the matching side, so 0.1 on a 200 by 50 button gives 20 and 5.
    // An absolute padding beats a relative one, and an axis-specific value beats the one meant for
    // both axes: '5' with H '7' gives 7 and 5. The axes are settled separately, so the last case
    // takes 1 across and half of 50 down.
    const Case cases[] = {
        {"edgePadding='5' edgePaddingH='7'", 7, 5},
        {"edgePaddingRelative='0.1' edgePadding='3'", 3, 3},
        {"edgePaddingRelative='0.1'", 20, 5},
        {"edgePaddingRelativeH='0.5' edgePaddingV='2'", 100, 2},
        {"edgePaddingH='1' edgePaddingRelativeH='0.5' edgePaddingRelativeV='0.5'", 1, 25},
    };
    // The cases share one manager with the four buttons above, so their ids start clear of 1 to 4
    // and each case gets a button of its own.
    int id = 10;
    for (const Case& c : cases) {
        load(std::string("<Widget type='WT_PUSH_BUTTON' size='0 0 200 50' id='") + std::to_string(id) + "' " +
             c.attributes + "/>");
        // The id moves on here, after it has been used both in the layout text and in this lookup.
        auto* button = widget<Torvane::Widget_PushButton>(id++);
        EXPECT_EQ(button->mEdgePaddingH, c.h) << c.attributes;
        EXPECT_EQ(button->mEdgePaddingV, c.v) << c.attributes;
    }
}

// An override that names just type and id is not neutral: for several kinds, attributes it leaves
// out return to the loader's defaults instead of keeping the values of the base layout. Which
// fields reset and which survive differs by kind, and this test pins that down.
TEST_F(WidgetLayoutKindsTest, AbsentAttributesResetTheKindsDefaultsOnAnOverride)
{
    // The first argument is the overriding layout and the second the base. The ids match pairwise,
    // so each base widget is met again by a bare entry.
    load("<Widget type='WT_TIMED_BUTTON' id='1'/>"
         "<Widget type='WT_SPINNER' id='2'/>"
         "<Widget type='WT_COLOR_PICKER' id='3'/>"
         "<Widget type='WT_CANVAS' id='4'/>"
         "<Widget type='WT_MOVING_TEXT_BOX' id='5'/>",
         "<Widget type='WT_TIMED_BUTTON' id='1' maxTime='5' texActiveName='a.png' texInactiveName='i.png'/>"
         "<Widget type='WT_SPINNER' id='2' texName='s.png'/>"
         "<Widget type='WT_COLOR_PICKER' id='3' size='0 0 100 60' columnCount='5' rowCount='3' fireOnUp='true'/>"
         "<Widget type='WT_CANVAS' id='4' tapDuration='0.7' tapDistance='9'/>"
         "<Widget type='WT_MOVING_TEXT_BOX' id='5' textColorRGB='9 9 9' speed='44' font='other'/>");
    auto* timed = widget<Torvane::Widget_TimedButton>(1);
    EXPECT_EQ(timed->mMaxTime, 0.0f);
    EXPECT_FALSE(timed->mActiveTexture);
    EXPECT_FALSE(timed->mInactiveTexture);
    EXPECT_FALSE(widget<Torvane::Widget_Spinner>(2)->mTexture);
    auto* picker = widget<Torvane::Widget_ColorPicker>(3);
    // An absent column count reads as -1, which replaces the 5 of the base and leaves the picker
    // without swatches, although the base had asked for 15.
    EXPECT_EQ(picker->mColumns, -1);
    EXPECT_TRUE(picker->mSwatchColors.empty());
    EXPECT_FALSE(picker->mFireOnUp);
    auto* canvas = widget<Torvane::Widget_Canvas>(4);
    EXPECT_EQ(canvas->mTapDuration, 0.7f) << "canvas settings are kept";
    EXPECT_EQ(canvas->mTapDistance, 9.0f);
    auto* box = widget<Torvane::Widget_MovingTextBox>(5);
    // The missing text colour becomes black here, while the speed of the same widget survives; the
    // two are not treated alike.
    EXPECT_EQ(box->mTextColor, Color(0, 0, 0, 255));
    EXPECT_EQ(box->mFontName, "normal");
    EXPECT_EQ(box->mSpeed, 44.0f) << "the speed is kept";
    EXPECT_EQ(widgetCount(), 5) << "overrides add no widgets";
}

TEST_F(WidgetLayoutKindsTest, TimedButtonSpinnerAndColourPicker)
{
    load("<Widget type='WT_TIMED_BUTTON' id='1' maxTime='2.5' texActiveName='a.png' texInactiveName=''/>"
         "<Widget type='WT_SPINNER' id='2' texName='s.png'/>"
         "<Widget type='WT_COLOR_PICKER' id='3' size='0 0 100 60' columnCount='5' rowCount='3' edgeAmount='0.5' "
         "edgePadding='2.9' texBGName='bg.png' texSwatchName='sw.png' texSwatchHilightName='hl.png' fireOnUp='YES'/>"
         "<Widget type='WT_COLOR_PICKER' id='4' size='0 0 100 60' columnCount='100000' rowCount='100000'/>");
    auto* timed = widget<Torvane::Widget_TimedButton>(1);
    EXPECT_EQ(timed->mMaxTime, 2.5f);
    EXPECT_EQ(textureName(timed->mActiveTexture), "/T/a.png");
    EXPECT_FALSE(timed->mInactiveTexture);
    EXPECT_EQ(textureName(widget<Torvane::Widget_Spinner>(2)->mTexture), "/T/s.png");
    auto* picker = widget<Torvane::Widget_ColorPicker>(3);
    // One colour is held for each cell of the grid: 5 columns by 3 rows.
    EXPECT_EQ(picker->mSwatchColors.size(), 15u);
    // The padding is read as a whole number, and reading stops at the decimal point, so 2.9 gives
    // 2 without rounding up.
    EXPECT_EQ(picker->mEdgePadding, 2);
    EXPECT_EQ(picker->mEdgeAmount, 0.5f);
    // The padding of 2 comes off both ends of each axis before the division: 100 becomes 96 for 5
    // columns and 60 becomes 56 for 3 rows.
    EXPECT_EQ(picker->mSwatchSize, Vector2(96.0f / 5.0f, 56.0f / 3.0f));
    EXPECT_EQ(textureName(picker->mBGTexture), "/T/bg.png");
    EXPECT_EQ(textureName(picker->mSwatchTexture), "/T/sw.png");
    EXPECT_EQ(textureName(picker->mSwatchHilightTexture), "/T/hl.png");
    EXPECT_TRUE(picker->mFireOnUp);
    // The grid asked for here would have ten thousand million cells, more than a 32-bit int can
    // count.
    EXPECT_TRUE(widget<Torvane::Widget_ColorPicker>(4)->mSwatchColors.empty())
        << "a grid too large to allocate is refused";
}

TEST_F(WidgetLayoutKindsTest, IconListSizesPlaceAndIcons)
{
    // Unlike in the tests that compare texture names, whether a texture loads matters here,
    // because it decides where the list of icons ends.
    provideTexture("/T/a.png");
    provideTexture("/T/c.png");
    load("<Widget type='WT_GROUP' id='1' pos='0 0 100 100' size='0 0 40 40'/>"
         "<Widget type='WT_ICON_LIST' id='2' size='0 0 300 300' iconSize='0.1 0 0 0' forceIconAspect='2' "
         "iconsPerRow='3' listHeight='0.5' edgePadding='2' iconPadding='4' parent='1' parentLineUpX='true' "
         "icon0='a.png' icon2='c.png'/>"
         "<Widget type='WT_ICON_LIST' id='3' iconSizeMM='5 5' forceIconAspect='4' listHeightMM='10' "
         "listHeight='0.9' justifyWidget='0 0' icon0='c.png' icon1='missing.png' icon2='a.png'/>"
         "<Widget type='WT_ICON_LIST' id='4' iconsPerRow='100000' iconPadding='100000' edgePadding='-99999999999'/>");
    auto* list = widget<Torvane::Widget_IconList>(2);
    // The width is 0.1 of 320, which is 32. The height given is 0, and the forced aspect of 2
    // replaces it with 32 / 2 = 16.
    EXPECT_EQ(list->mIconSize, Vector2(32.0f, 16.0f));
    EXPECT_EQ(list->mIconsPerRow, 3);
    // The list's width follows from its content and not from the size attribute: three icons of
    // 32, edge padding on both sides and a gap of 4 between neighbours give 96 + 4 + 8 = 108. The
    // height is 0.5 of 480.
    EXPECT_EQ(list->mBaseSize, Vector2(32.0f * 3 + 2 * 2 + 2 * 4, 240.0f));
    // Lining up beside the parent moves x by half the sum of both widths, so 100 + 36 = 136. With
    // the layout's size of 300 the result would have been 270.
    EXPECT_EQ(list->getLocalPosition(), Vector2(100.0f + (40.0f + 32.0f) / 2, 100.0f))
        << "placed again with the icon size";
    // icon0 and icon2 both have textures, but with no icon1 between them the search ends after the
    // first.
    ASSERT_EQ(list->mIcons.size(), 1u) << "the icons stop at the first gap";
    EXPECT_EQ(list->mIcons[0].id, 0);

    auto* mm = widget<Torvane::Widget_IconList>(3);
    // 5 mm gives 32 across and 20 down with the fixture's scale; the aspect of 4 would have made
    // the height 8.
    EXPECT_EQ(mm->mIconSize, Vector2(32.0f, 20.0f)) << "forceIconAspect only applies to the screen size";
    // 10 mm down the screen is 40; the competing 0.9 of the height would have been 432.
    EXPECT_EQ(mm->mBaseSize.y, 40.0f) << "listHeightMM wins over listHeight";
    // Justifying to '0 0' puts the widget's centre half its size away from the screen corner, and
    // the size used is again that of one icon, 32 by 20.
    EXPECT_EQ(mm->getLocalPosition(), Vector2(16.0f, 10.0f));
    // icon1 is named but not in the cache, so the list ends there and the loadable icon2 after it
    // is not reached.
    ASSERT_EQ(mm->mIcons.size(), 1u) << "a texture that cannot be loaded ends the list";

    // The counts are far outside what the list takes, and the edge padding does not even fit an
    // int; the fields must come out usable instead of holding these numbers.
    auto* hostile = widget<Torvane::Widget_IconList>(4);
    EXPECT_EQ(hostile->mIconsPerRow, 1) << "refused counts fall back to the list's own rule";
    EXPECT_EQ(hostile->mEdgePadding, 0);
}

TEST_F(WidgetLayoutKindsTest, ToggleAndSlider)
{
    // The toggles separate three situations: attributes with values, attributes that are present
    // but empty, and attributes left out altogether.
    load("<Widget type='WT_TOGGLE' id='1' font='f' textOn='On' textOff='Off' texOnName='on.png' texOffName='' "
         "align='LEFTRIGHT' textColorRGB='1 2 3' textScale='0' startOn='true'/>"
         "<Widget type='WT_TOGGLE' id='2' align='' textScale='2.5'/>"
         "<Widget type='WT_TOGGLE' id='3'/>"
         "<Widget type='WT_SLIDER' id='4' size='0 0 200 20' texBGName='bg.png' texHandleName='h.png' "
         "texStepName='s.png' texLineName='l.png' minSlideVal='1' maxSlideVal='10' slideStep='0.5' "
         "handleSize='0 0 20 0' forceHandleAspect='1:2' stepSizeMM='1 2' stepSize='0 0 99 99' handleAngle='180'/>"
         "<Widget type='WT_SLIDER' id='5' handleSizeMM='0 0' handleSize='0 0 12 30' slideStep='0'/>"
         "<Widget type='WT_SLIDER' id='6' slideStep='-2'/>");
    auto* toggle = widget<Torvane::Widget_Toggle>(1);
    EXPECT_EQ(toggle->mFontName, "f");
    EXPECT_EQ(toggle->mTextOn, "On");
    EXPECT_EQ(toggle->mTextOff, "Off");
    EXPECT_EQ(textureName(toggle->mTextureOn), "/T/on.png");
    EXPECT_FALSE(toggle->mTextureOff);
    EXPECT_EQ(toggle->mCaptionLayout, Torvane::Widget_Toggle::CL_LEFT_RIGHT);
    EXPECT_EQ(toggle->mTextColor, Color(1, 2, 3, 255));
    EXPECT_EQ(toggle->mTextScale, 1.0f) << "a text scale of 0 gives 1";
    EXPECT_TRUE(toggle->mOn);
    // An empty align is not the same as a missing one: it selects the right stacked layout, while
    // the third toggle below keeps whatever its constructor chose.
    EXPECT_EQ(widget<Torvane::Widget_Toggle>(2)->mCaptionLayout, Torvane::Widget_Toggle::CL_RIGHT_STACKED);
    EXPECT_EQ(widget<Torvane::Widget_Toggle>(2)->mTextScale, 2.5f);
    // A toggle built without any layout supplies the expected defaults, so the test stays valid if
    // the constructor's values change.
    Torvane::Widget_Toggle untouched(0, Vector2(), Vector2());
    EXPECT_EQ(widget<Torvane::Widget_Toggle>(3)->mTextScale, untouched.mTextScale);
    EXPECT_EQ(widget<Torvane::Widget_Toggle>(3)->mCaptionLayout, untouched.mCaptionLayout);

    auto* slider = widget<Torvane::Widget_Slider>(4);
    EXPECT_EQ(textureName(slider->mBGTexture), "/T/bg.png");
    EXPECT_EQ(textureName(slider->mHandleTexture), "/T/h.png");
    EXPECT_EQ(textureName(slider->mStepTexture), "/T/s.png");
    EXPECT_EQ(textureName(slider->mLineTexture), "/T/l.png");
    EXPECT_TRUE(slider->mShowSteps);
    EXPECT_EQ(slider->mMinimum, 1.0f);
    EXPECT_EQ(slider->mMaximum, 10.0f);
    EXPECT_EQ(slider->mStep, 0.5f);
    // The handle is 20 wide with no height of its own, and the aspect 1:2 is 0.5, so the height is
    // 20 / 0.5 = 40.
    EXPECT_EQ(slider->mHandleSize, Vector2(20.0f, 40.0f));
    // 1 mm across is 6.4 and 2 mm down is 8; the stepSize of 99 by 99 is passed over.
    EXPECT_EQ(slider->mStepSize, Vector2(6.4f, 8.0f)) << "millimetres win over the screen size";
    EXPECT_NEAR(slider->mHandleAngle, 3.1415926f, 1e-5f);
    // A millimetre size of zero counts as not given, so the handle falls back to the screen size.
    EXPECT_EQ(widget<Torvane::Widget_Slider>(5)->mHandleSize, Vector2(12.0f, 30.0f));
    EXPECT_FALSE(widget<Torvane::Widget_Slider>(5)->mShowSteps);
    // A step the values are divided by must stay above 0.
    const float defaultStep = Torvane::Widget_Slider(0, Vector2(), Vector2()).mStep;
    for (int id : {5, 6}) {
        auto* refused = widget<Torvane::Widget_Slider>(id);
        EXPECT_EQ(refused->mStep, defaultStep) << id;
        // The value must stay a real number: a step of 0 in a division would turn it into infinity
        // or not-a-number.
        EXPECT_TRUE(std::isfinite(refused->getValue())) << id;
    }
}

TEST_F(WidgetLayoutKindsTest, LabelPaddingsTilesAndText)
{
    Torvane::TextManager::mDictionary[Torvane::TextManager::mCurrentLanguage]["TITLE"] = "The title";
    provideTexture("/T/bg.png");
    load("<Widget type='WT_LABEL' id='1' size='0 0 200 50' textPadding='0.1' paddingH='0.2'/>"
         "<Widget type='WT_LABEL' id='2' size='0 0 200 50' paddingL='0.05' paddingV='0.3' paddingT='0.9'/>"
         "<Widget type='WT_LABEL' id='3' size='0 0 200 50' text='TITLE' valign='BOTTOM' halign='left' "
         "texBGName='bg.png' numTiles='2 3' tileOffset='0.5 0.25' bgBlendColorRGBA='1 2 3 4' "
         "textColorRGB='5 6 7' textScale='0.5' angleDegrees='45'/>"
         "<Widget type='WT_LABEL' id='4' size='0 0 200 50' textNT='plain' text='TITLE' valign='middle' "
         "halign='' tileOffset='0.5 0.5' textScale='0'/>"
         "<Widget type='WT_LABEL' id='5' size='0 0 200 50' texBGName='bg.png' numTiles='2 0' "
         "tileForceAspect='2'/>");
    auto* padded = widget<Torvane::Widget_Label>(1);
    // textPadding alone would give 20 at the sides and 5 above and below. paddingH then replaces
    // the sides with 0.2 of 200 and leaves the vertical pair as it was.
    EXPECT_FLOAT_EQ(padded->mPaddingLeft, 40.0f);
    EXPECT_FLOAT_EQ(padded->mPaddingRight, 40.0f);
    EXPECT_FLOAT_EQ(padded->mPaddingTop, 5.0f);
    EXPECT_FLOAT_EQ(padded->mPaddingBottom, 5.0f);
    auto* sides = widget<Torvane::Widget_Label>(2);
    EXPECT_FLOAT_EQ(sides->mPaddingLeft, 10.0f);
    // A side that no attribute mentions gets no padding, even though its opposite side has 10.
    EXPECT_FLOAT_EQ(sides->mPaddingRight, 0.0f);
    // 0.3 of the height 50 is 15; paddingT would have given 45.
    EXPECT_FLOAT_EQ(sides->mPaddingTop, 15.0f) << "paddingV wins over paddingT";
    EXPECT_FLOAT_EQ(sides->mPaddingBottom, 15.0f);

    auto* styled = widget<Torvane::Widget_Label>(3);
    EXPECT_EQ(styled->mText, "The title");
    EXPECT_EQ(styled->mVAlign, Torvane::Widget_Label::VA_BOTTOM);
    EXPECT_EQ(styled->mHAlign, Torvane::Widget_Label::HA_LEFT);
    EXPECT_EQ(styled->mTileFactors, Vector2(2.0f, 3.0f));
    // The tile offset ends up as the position of the background's UV rectangle.
    EXPECT_EQ(styled->mBGUVRect.position, Vector2(0.5f, 0.25f));
    EXPECT_EQ(styled->mBGColor, Color(1, 2, 3, 4));
    EXPECT_EQ(styled->mTextColor, Color(5, 6, 7, 255));
    EXPECT_EQ(styled->mBaseTextScale, 0.5f);
    EXPECT_NEAR(styled->getLocalAngle(), 0.7853981f, 1e-5f);

    auto* plain = widget<Torvane::Widget_Label>(4);
    // Given the same size as the labels in the layout, so the comparisons show which values an
    // entry leaves untouched.
    Torvane::Widget_Label defaults(0, Vector2(), Vector2(200.0f, 50.0f));
    EXPECT_EQ(plain->mText, "plain");
    EXPECT_EQ(plain->mVAlign, Torvane::Widget_Label::VA_CENTER);
    EXPECT_EQ(plain->mHAlign, defaults.mHAlign) << "an empty halign keeps the label's";
    EXPECT_EQ(plain->mBaseTextScale, defaults.mBaseTextScale) << "a text scale of 0 keeps the label's";
    EXPECT_EQ(plain->mBGUVRect.position, defaults.mBGUVRect.position) << "tileOffset needs numTiles";

    // The second tile count is 0 and is worked out from the aspect: 2 tiles across 200 are 100
    // wide each, an aspect of 2 makes them 50 tall, and one of those fills the height of 50.
    EXPECT_EQ(widget<Torvane::Widget_Label>(5)->mTileFactors, Vector2(2.0f, 50.0f * 2.0f * 2.0f / 200.0f));
}

// A wheel from a layout must draw: its texture, warp and UV scale come from
// the file; what the file leaves out keeps the wheel's own defaults.
TEST_F(WidgetLayoutKindsTest, SlideWheelTextureWarpAndUVScale)
{
    provideTexture("/T/drum.png");
    load("<Widget type='WT_SLIDEWHEEL' id='1' size='0 0 40 200' texName='drum.png' warp_uv='false' "
         "uv_scale='1 0.25'/>"
         "<Widget type='WT_SLIDEWHEEL' id='2' size='0 0 40 200' texName='drum.png'/>"
         "<Widget type='WT_SLIDEWHEEL' id='3' size='0 0 40 200'/>");
    // Draws one widget into a fresh batch and adds up the draw actions recorded on its layers, so
    // the count belongs to that widget alone.
    const auto quads = [this](int id) {
        Torvane::SpriteBatch batch;
        batch.start(Torvane::SpriteBatch::BM_IMMEDIATE_LAYERED);
        widget<Widget>(id)->draw(&batch);
        size_t count = 0;
        for (const auto& layer : batch.getDrawActions())
            count += layer.second.size();
        return count;
    };
    auto* flat = widget<Torvane::Widget_SlideWheel>(1);
    // Compares the pointers, which proves the wheel holds the cached texture itself and not a
    // placeholder with the same name.
    EXPECT_EQ(flat->mTexture.get(), Torvane::TextureManager::getManager()->mTextures["/T/drum.png"].get());
    EXPECT_FALSE(flat->mWarp);
    EXPECT_EQ(flat->mUVScale, Vector2(1.0f, 0.25f));
    EXPECT_EQ(quads(1), 1u);

    auto* warped = widget<Torvane::Widget_SlideWheel>(2);
    EXPECT_TRUE(warped->mWarp);
    EXPECT_EQ(warped->mUVScale, Vector2(1.0f, 1.0f));
    // Warping splits the drum into strips with one quad each, while the flat wheel above needs a
    // single quad.
    EXPECT_EQ(quads(2), static_cast<size_t>(Torvane::Widget_SlideWheel::kWarpStrips));
    EXPECT_EQ(quads(3), 0u) << "no texture, nothing to draw";
}

// Progress bars take textures by number: texName0 is the background, texName1 the fill, and a
// further one has no field here.
TEST_F(WidgetLayoutKindsTest, ProgressBarAndMovingTextBox)
{
    load("<Widget type='WT_PROGRESS_BAR' id='1' size='0 0 100 10' texName0='bg.png' texName1='fill.png' "
         "texName2='unused.png' fillPadding='0.1' fillMode='repeat' repeatStep='0.25'/>"
         "<Widget type='WT_PROGRESS_BAR' id='2' size='0 0 100 10' fillMode='Repeat' fillPaddingL='0.1' "
         "fillPaddingT='0.2'/>"
         "<Widget type='WT_PROGRESS_BAR' id='3' size='0 0 100 10' fillMode='stretch' texName1='fill.png' "
         "fillPaddingL='0.1' fillPaddingR='0.2' fillPaddingT='0.3' fillPaddingB='0.4'/>"
         "<Widget type='WT_MOVING_TEXT_BOX' id='4' size='0 0 100 20' font='other' textMoveDirection='DOWN' "
         "speed='0.5' textPaddingL='1' textPaddingR='2' textPaddingT='3' textPaddingB='4' "
         "bgBlendColorRGB='1 2 3' textScale='2'/>"
         "<Widget type='WT_MOVING_TEXT_BOX' id='5' speed='-30' textPadding='6' textMoveDirection='sideways'/>");
    auto* bar = widget<Torvane::Widget_ProgressBar>(1);
    EXPECT_EQ(textureName(bar->mBGTexture), "/T/bg.png");
    EXPECT_EQ(textureName(bar->mFillTexture), "/T/fill.png");
    // The padding of 0.1 counts on both sides of each axis, so 1 - 0.2 = 0.8 of the bar is left
    // for the fill.
    EXPECT_NEAR(bar->mFillScale.x, 0.8f, 1e-6f);
    EXPECT_NEAR(bar->mFillScale.y, 0.8f, 1e-6f);
    EXPECT_EQ(bar->mFillMode, Torvane::Widget_ProgressBar::FM_REPEAT);
    EXPECT_EQ(bar->mRepeatStep, 0.25f);
    auto* partial = widget<Torvane::Widget_ProgressBar>(2);
    // A word that is not recognised exactly gives the crop mode.
    EXPECT_EQ(partial->mFillMode, Torvane::Widget_ProgressBar::FM_CROP) << "fill modes are case-sensitive";
    EXPECT_NEAR(partial->mFillScale.x, 0.9f, 1e-6f) << "missing sides read as 0 after the message";
    EXPECT_NEAR(partial->mFillScale.y, 0.8f, 1e-6f);
    EXPECT_EQ(partial->mRepeatStep, 0.1f);
    auto* sides = widget<Torvane::Widget_ProgressBar>(3);
    EXPECT_EQ(sides->mFillMode, Torvane::Widget_ProgressBar::FM_STRETCH);
    EXPECT_FALSE(sides->mBGTexture) << "texName1 without texName0 names nothing";
    // Each axis loses the sum of its two sides: 1 - 0.1 - 0.2 = 0.7 across and 1 - 0.3 - 0.4 = 0.3
    // down.
    EXPECT_NEAR(sides->mFillScale.x, 0.7f, 1e-6f);
    EXPECT_NEAR(sides->mFillScale.y, 0.3f, 1e-6f);

    auto* box = widget<Torvane::Widget_MovingTextBox>(4);
    Torvane::Widget_MovingTextBox defaults(0, Vector2(), Vector2());
    EXPECT_EQ(box->mFontName, "other");
    EXPECT_EQ(box->mDirection, Torvane::Widget_MovingTextBox::TMD_DOWN);
    EXPECT_EQ(box->mSpeed, defaults.mSpeed) << "a speed below 1 in magnitude is ignored";
    EXPECT_EQ(box->mPaddingLeft, 1.0f);
    EXPECT_EQ(box->mPaddingBottom, 4.0f);
    EXPECT_EQ(box->mBGColor, Color(1, 2, 3, 255));
    EXPECT_EQ(box->mTextScale, 2.0f);
    auto* second = widget<Torvane::Widget_MovingTextBox>(5);
    // The limit looks at the magnitude, so a negative speed passes and keeps its sign.
    EXPECT_EQ(second->mSpeed, -30.0f);
    EXPECT_EQ(second->mPaddingTop, 6.0f);
    // An unknown direction falls back to left instead of failing the load.
    EXPECT_EQ(second->mDirection, Torvane::Widget_MovingTextBox::TMD_LEFT);
}

} // namespace
