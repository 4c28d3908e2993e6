/*
 * Drives WidgetHelper::loadWidgetsXML with small XML layouts and checks the widgets built, the
 * answers given and the errors logged. A test stores texts in a file handler or on disk, calls
 * load(), and the Completions object notes each answer while the WidgetManager receives the
 * widgets. The fixture swaps global screen and logger settings for fixed ones in SetUp and puts
 * them back in TearDown, so the expected positions can be plain numbers. DeferredFiles replaces
 * immediate reads where a test needs several requests to be pending at once, and its flush() must
 * then be called before any answer is expected.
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
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "../Graphics/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using Torvane::FileManager;
using Torvane::SharedPtr;
using Torvane::ScreenCoord;
using Torvane::Vector2;
using Torvane::Widget;
using Torvane::WidgetHelper;
using Torvane::WidgetManager;

// Collects the completion callbacks of loads; `hook` runs inside each.
struct Completions {
    // One entry per answer, in order of arrival, so comparing the whole vector checks the number
    // of answers as well as their values.
    std::vector<bool> results;
    std::function<void()> hook;

    // Each call wraps this object's raw address in a new MemberCallback, so the Completions must
    // stay alive and in place until its pending loads have been answered.
    SharedPtr<Torvane::Callback> callback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(SharedPtr<Torvane::MemberCallback<Completions>>(
            new Torvane::MemberCallback<Completions>(this, &Completions::_done)));
    }

private:
    void _done(void* data)
    {
        // The result is stored before the hook runs. A hook that starts another load therefore
        // finds this answer already recorded, and the nested answer lands behind it.
        results.push_back(static_cast<Torvane::WidgetLoadResult*>(data)->ok);
        if (hook)
            hook();
    }
};

// Holds every read until the test lets it through, as a download-backed
// handler would.
class DeferredFiles : public FileManager::FileHandler {
public:
    // The file manager is given a raw pointer to this object, so the destructor has to take it out
    // again. Both calls look up the current singleton, which should stay the same one for the
    // lifetime of the handler.
    DeferredFiles() { FileManager::getInstancePtr()->addFileHandler(5, this); }
    ~DeferredFiles() override { FileManager::getInstancePtr()->removeFileHandler(this); }

    void add(const std::string& name, const std::string& text) { mFiles[name] = text; }

    // Existence queries are refused at once and not queued. A file held here can be reached by
    // reading it, not by asking first whether it exists.
    void fileExists(const std::string&, SharedPtr<Torvane::Callback> callback, const Torvane::PropertyList& userData,
                    FileManager::RequestId request, FileManager::PlatformPolicy) override
    {
        FileManager::getInstancePtr()->_existFail(request, this, callback, userData);
    }

    // Answers nothing by itself: the request is noted and queued, and the caller gets control back
    // with its load still pending until flush() runs.
    void readFile(const std::string& name, SharedPtr<Torvane::Callback> callback,
                  const Torvane::PropertyList& userData, FileManager::RequestId request,
                  FileManager::PlatformPolicy) override
    {
        mReads.push_back(name);
        mQueue.push_back(Pending{name, callback, userData, request});
    }

    std::string getName() const override { return "DEFERRED"; }

    // Answers the queued reads, and those they cause, until none is left.
    void flush()
    {
        while (!mQueue.empty()) {
            // The entry is copied and removed before it is answered, because the callback may call
            // readFile() again. That appends to mQueue and may move its storage, which would leave
            // a reference into it dangling.
            Pending pending = mQueue.front();
            mQueue.erase(mQueue.begin());
            FileManager* manager = FileManager::getInstancePtr();
            auto found = mFiles.find(pending.name);
            if (found == mFiles.end()) {
                // A name that was not added counts as a failed read, which is how a missing file
                // is simulated. The loop goes on, since later requests still need their answer.
                manager->_readFail(pending.request, this, pending.callback, pending.userData);
                continue;
            }
            manager->_readSuccess(pending.request, this);
            // The copy has exactly the length of the text and no terminating zero, so the receiver
            // has to rely on the size passed beside it.
            char* buffer = new char[found->second.size()];
            std::memcpy(buffer, found->second.data(), found->second.size());
            // The parameters point at the user data in the local `pending`, so that pointer is
            // valid just for the duration of the invoke below.
            FileManager::ReadFileCallbackParameters parameters{pending.name, buffer, found->second.size(),
                                                               pending.name, getName(), &pending.userData};
            pending.callback->invoke(&parameters);
        }
    }

    // Names in the order they were asked for. flush() leaves this list alone, so a test can still
    // compare it after the queue has been emptied.
    std::vector<std::string> mReads;

private:
    // Holds copies of the arguments of readFile(), since its name and user data arrive as
    // references that may no longer be valid when flush() answers.
    struct Pending {
        std::string name;
        SharedPtr<Torvane::Callback> callback;
        Torvane::PropertyList userData;
        FileManager::RequestId request;
    };
    std::map<std::string, std::string> mFiles;
    std::vector<Pending> mQueue;
};

// Gives each test its own in-memory files, manager and answer list. The loader and textures are
// reset before and after, because their state is static and would otherwise carry over from one
// test to the next.
class WidgetHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Torvane::TextureManager::reset();
        WidgetHelper::reset();
        mSavedScreen = ScreenCoord::sScreenSize;
        mSavedConvert = ScreenCoord::sRealScreenConvert;
        // With this size a fraction converts to a round number. A pos of '0.5 0.5 0 0' gives 0.5 *
        // 320 = 160 and 0.5 * 480 = 240, while the last two values are added as they stand.
        ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
        ScreenCoord::sRealScreenConvert = Vector2(6.4f, 6.4f);
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        // Many tests provoke errors on purpose, so logging is cut down to FATAL here.
        // errorsDuring() opens it up for the stretch a test wants to inspect.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
    }
    void TearDown() override
    {
        ScreenCoord::sScreenSize = mSavedScreen;
        ScreenCoord::sRealScreenConvert = mSavedConvert;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        Torvane::TextureManager::reset();
        WidgetHelper::reset();
    }

    // Loads into the fixture's manager unless another is given. A null target means "use the
    // default" here, so a load that really has no manager must call WidgetHelper directly.
    void load(const std::string& path, WidgetManager* target = nullptr)
    {
        WidgetHelper::loadWidgetsXML(path, target ? target : &manager, completions.callback());
    }

    // Widget ids in the order the manager received them.
    static std::vector<int> idsInOrderAdded(const WidgetManager& widgets)
    {
        std::vector<int> ids;
        // The manager's child list starts with the widget added last, so each id is put in front
        // to turn the order round. Children 3, 2, 1 become 1, 2, 3. Only direct children of the
        // root are visited.
        for (Torvane::PCSNode* node = widgets.getRoot()->getFirstChild(); node; node = node->getNextSibling())
            ids.insert(ids.begin(), static_cast<Widget*>(node)->getWidgetNameAsInt());
        return ids;
    }

    std::vector<int> ids() const { return idsInOrderAdded(manager); }

    template <typename Kind>
    Kind* widget(int id)
    {
        // The cast below is unchecked, so Kind must match the type the layout gives this id.
        // Widget itself fits whenever just base members are read.
        Widget* found = manager.getWidget(id);
        EXPECT_NE(found, nullptr) << "widget " << id;
        return static_cast<Kind*>(found);
    }

    // Logs at ERROR and above while `action` runs, as text.
    std::string errorsDuring(const std::function<void()>& action)
    {
        // The severity must be lowered before the action and goes back to FATAL afterwards, the
        // level set in SetUp, not to whatever it was on entry. Calls should therefore not be
        // nested.
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        ::testing::internal::CaptureStderr();
        action();
        const std::string text = ::testing::internal::GetCapturedStderr();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        return text;
    }

    TestSupport::MemoryFileHandler files;
    WidgetManager manager{nullptr, Vector2(320.0f, 480.0f)};
    Completions completions;
    Vector2 mSavedScreen;
    Vector2 mSavedConvert;
    int32_t mSavedSeverity = 0;
};

// The entries use single-quoted attributes, which XML allows and which need no escaping inside a
// C++ string. Root attributes are where a test names its baseLayoutFile.
std::string layout(const std::string& entries, const std::string& rootAttributes = "")
{
    return "<Widgets " + rootAttributes + ">" + entries + "</Widgets>";
}

std::string textureName(const SharedPtr<Torvane::Texture>& texture)
{
    // A missing texture yields a readable placeholder, so a failed comparison prints it instead of
    // dereferencing null.
    return texture ? texture->getFileName() : std::string("(none)");
}

TEST_F(WidgetHelperTest, FixtureLayoutBuildsEveryKindOnItsBaseLayout)
{
    FileManager::reset();
    // This test reads real files from the fixtures directory through the default handler, not the
    // texts kept in `files`.
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TEST_FIXTURES_DIR, 1);
    std::string log = errorsDuring([&] { load("/layouts/SN_Fixture.xml"); });
    // Done ahead of the ASSERT below, which leaves the test at once when it fails and would skip
    // any cleanup placed after it.
    FileManager::reset();

    ASSERT_EQ(completions.results, std::vector<bool>{true});
    std::vector<int> expected;
    for (int id = 1; id <= 19; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids(), expected) << "base widgets first, no widget for WT_MANIPULATOR or the refused override";
    EXPECT_NE(log.find("trying to override a widget using a different widget type"), std::string::npos) << log;

    // The table is in id order and read as kinds[id - 1], so id 8 finds WT_COLOR_PICKER at index
    // 7. It needs one entry for each id up to the 19 used as loop bound.
    const Torvane::WidgetType kinds[] = {
        Torvane::WT_LABEL,          Torvane::WT_PUSH_BUTTON,     Torvane::WT_TIMED_BUTTON,   Torvane::WT_PUSH_BUTTON,
        Torvane::WT_LABEL,          Torvane::WT_SPINNER,         Torvane::WT_CLASSIC_CONTROLS, Torvane::WT_COLOR_PICKER,
        Torvane::WT_ICON_LIST,      Torvane::WT_CANVAS,          Torvane::WT_TOGGLE,         Torvane::WT_SLIDER,
        Torvane::WT_PROGRESS_BAR,   Torvane::WT_MOVING_TEXT_BOX, Torvane::WT_SLIDEWHEEL,     Torvane::WT_SCROLLABLE_SET,
        Torvane::WT_SCROLLABLE_GROUP, Torvane::WT_GROUP,         Torvane::WT_FINGER_CATCHER,
    };
    for (int id = 1; id <= 19; ++id)
        EXPECT_EQ(widget<Widget>(id)->mWidgetType, kinds[id - 1]) << id;

    // The title of the base, restyled by the layout: new text and colour, old place and size.
    auto* title = widget<Torvane::Widget_Label>(1);
    EXPECT_EQ(title->mText, "Restyled");
    EXPECT_EQ(title->mTextColor, Torvane::Color(255, 0, 0, 255));
    EXPECT_EQ(title->getLocalPosition(), Vector2(160.0f, 48.0f));
    EXPECT_EQ(title->mBaseSize, Vector2(160.0f, 48.0f));
    EXPECT_EQ(title->getLayer(), 2);

    // Both buttons take the base file's prototype, textures named with the base's texture path.
    for (int id : {2, 4}) {
        auto* button = widget<Torvane::Widget_PushButton>(id);
        EXPECT_EQ(button->mBaseSize, Vector2(80.0f, 40.0f)) << id;
        EXPECT_EQ(button->mTextColor, Torvane::Color(10, 20, 30, 255)) << id;
        EXPECT_TRUE(button->mReactOnDown) << id;
        EXPECT_EQ(textureName(button->mNormalTexture), "/Textures/Base/button.png") << id;
    }
    EXPECT_EQ(widget<Widget>(2)->getLocalPosition(), Vector2(160.0f, 240.0f));
    EXPECT_EQ(widget<Torvane::Widget_PushButton>(2)->mText, "Play");
    EXPECT_EQ(widget<Widget>(4)->getLocalPosition(), Vector2(160.0f, 336.0f));
    EXPECT_EQ(widget<Torvane::Widget_PushButton>(4)->mText, "Quit");
    // getId() carries the priority of the entry. The id written in the XML is a different value,
    // read through getWidgetNameAsInt() as idsInOrderAdded() does.
    EXPECT_EQ(widget<Widget>(4)->getId(), 3) << "priority";

    auto* timed = widget<Torvane::Widget_TimedButton>(3);
    EXPECT_EQ(timed->mMaxTime, 5.0f) << "the refused override leaves the base widget as it was";
    EXPECT_EQ(timed->mBaseSize, Vector2(64.0f, 32.0f));
    EXPECT_EQ(textureName(timed->mActiveTexture), "/Textures/Base/active.png");

    // A prototype of the layout, placed under its parent.
    auto* under = widget<Torvane::Widget_Label>(5);
    EXPECT_EQ(under->mBaseSize, Vector2(40.0f, 20.0f));
    EXPECT_EQ(under->mTextColor, Torvane::Color(1, 2, 3, 255));
    EXPECT_EQ(under->mHAlign, Torvane::Widget_Label::HA_LEFT);
    // The 160 and 336 are the place of button 4 checked above. The label keeps that x and moves 35
    // down, which shows its pos is taken relative to the parent and not to the screen.
    EXPECT_EQ(under->getLocalPosition(), Vector2(160.0f, 336.0f + 30.0f + 5.0f));

    EXPECT_EQ(textureName(widget<Torvane::Widget_Spinner>(6)->mTexture), "/Textures/GUI/wheel.png");
    EXPECT_FALSE(widget<Widget>(7)->mVisible);
    EXPECT_EQ(widget<Widget>(7)->getLocalPosition(), Vector2(160.0f, 240.0f));
    EXPECT_EQ(widget<Torvane::Widget_ColorPicker>(8)->mSwatchColors.size(), 15u);
    EXPECT_TRUE(widget<Torvane::Widget_IconList>(9)->mIcons.empty()) << "missing icon textures end the list";
    EXPECT_TRUE(widget<Torvane::Widget_Toggle>(11)->mOn);
    EXPECT_EQ(widget<Torvane::Widget_Slider>(12)->mHandleSize, Vector2(20.0f, 40.0f));
    EXPECT_EQ(widget<Torvane::Widget_ProgressBar>(13)->mFillMode, Torvane::Widget_ProgressBar::FM_REPEAT);
    EXPECT_EQ(widget<Torvane::Widget_MovingTextBox>(14)->mSpeed, -30.0f);
    EXPECT_EQ(widget<Widget>(15)->mOrientation, Torvane::WO_LANDSCAPE_UP);
    auto* wheel = widget<Torvane::Widget_SlideWheel>(15);
    EXPECT_EQ(textureName(wheel->mTexture), "/Textures/GUI/drum.png");
    EXPECT_FALSE(wheel->mWarp);
    EXPECT_EQ(wheel->mUVScale, Vector2(1.0f, 0.25f));
    EXPECT_FALSE(widget<Widget>(17)->mEnabled);
    EXPECT_EQ(widget<Widget>(18)->getLayer(), 1);
    EXPECT_EQ(widget<Widget>(19)->getLocalPosition(), Vector2(270.0f, 455.0f));
}

// A names B as its base and B names C, so C is parsed first and creates widgets 1 and 2, then B
// adds 3 and A adds 4. An id that exists already is restyled in place, so label 1 keeps its first
// position in the order. It ends with the text and pos of A, the colour of B and the size of C.
TEST_F(WidgetHelperTest, ChainIsParsedFromTheDeepestBaseAndOverridesRestyle)
{
    files.add("/Data/C.xml", layout("<Widget type='WT_LABEL' id='1' textNT='c' pos='0 0 10 10' size='0 0 50 20'/>"
                                    "<Widget type='WT_CANVAS' id='2'/>"));
    files.add("/Data/B.xml", layout("<Widget type='WT_CANVAS' id='3'/>"
                                    "<Widget type='WT_LABEL' id='1' textNT='b' textColorRGB='1 1 1'/>",
                                    "baseLayoutFile='/Data/C.xml'"));
    files.add("/Data/A.xml", layout("<Widget type='WT_CANVAS' id='4'/>"
                                    "<Widget type='WT_LABEL' id='1' textNT='a' pos='0 0 30 40'/>",
                                    "baseLayoutFile='/Data/B.xml'"));
    load("/Data/A.xml");

    EXPECT_EQ(completions.results, std::vector<bool>{true});
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));
    auto* label = widget<Torvane::Widget_Label>(1);
    EXPECT_EQ(label->mText, "a");
    EXPECT_EQ(label->mTextColor, Torvane::Color(1, 1, 1, 255)) << "each file restyles in turn";
    EXPECT_EQ(label->getLocalPosition(), Vector2(30.0f, 40.0f));
    EXPECT_EQ(label->mBaseSize, Vector2(50.0f, 20.0f)) << "an override without a size keeps the size";
    // Finding the chain and building from it must share one read per file, although parsing runs
    // in the opposite order to reading.
    for (const char* name : {"/Data/A.xml", "/Data/B.xml", "/Data/C.xml"})
        EXPECT_EQ(files.readsOf(name), 1) << name;
}

TEST_F(WidgetHelperTest, PrototypesGiveTheirSettingsToNewWidgets)
{
    // The base supplies three prototypes: NONE, which serves canvases that name no prototype, box,
    // which the layout later restyles, and swap, which the layout redefines as another kind.
    files.add("/Data/Base.xml",
              layout("<WidgetPrototype name='NONE' type='WT_CANVAS' tapDistance='33'/>"
                     "<WidgetPrototype name='box' type='WT_LABEL' size='0.5 0.1 0 0' pos='0 0 10 10' "
                     "textColorRGB='9 8 7'/>"
                     "<WidgetPrototype name='swap' type='WT_LABEL' textColorRGB='1 1 1'/>"));
    // The two prototype entries stand after the widgets that use them, yet widget 1 must get
    // colour 5 5 5 and widget 8 the new swap. The prototypes of a file therefore have to be taken
    // in before its widgets are built.
    files.add("/Data/P.xml",
              layout("<Widget type='WT_LABEL' id='1' prototype='box' pos='0.5 0.5 0 0'/>"
                     "<Widget type='WT_LABEL' id='2' prototype='box'/>"
                     "<Widget type='WT_LABEL' id='3' prototype='box' sizeMM='10 10'/>"
                     "<Widget type='WT_LABEL' id='4' prototype='box' size='0 0 20 20' textColorRGB='1 2 3'/>"
                     "<Widget type='WT_CANVAS' id='5'/>"
                     "<Widget type='WT_LABEL' id='6'/>"
                     "<Widget type='WT_LABEL' id='7' prototype='nowhere'/>"
                     "<Widget type='WT_CANVAS' id='8' prototype='swap'/>"
                     "<WidgetPrototype name='swap' type='WT_CANVAS' tapDuration='4'/>"
                     "<WidgetPrototype name='box' type='WT_LABEL' textColorRGB='5 5 5'/>",
                     "baseLayoutFile='/Data/Base.xml'"));
    std::string log = errorsDuring([&] { load("/Data/P.xml"); });

    auto* centred = widget<Torvane::Widget_Label>(1);
    EXPECT_EQ(centred->mBaseSize, Vector2(160.0f, 48.0f)) << "the prototype's size";
    EXPECT_EQ(centred->getLocalPosition(), Vector2(160.0f, 240.0f)) << "centred by its own pos";
    EXPECT_EQ(centred->mTextColor, Torvane::Color(5, 5, 5, 255))
        << "the layout's restyle of the base prototype applies to its widgets";
    EXPECT_EQ(widget<Widget>(2)->getLocalPosition(), Vector2(10.0f, 10.0f)) << "without pos, the prototype's place";
    EXPECT_EQ(widget<Widget>(3)->mBaseSize, Vector2(160.0f, 48.0f)) << "sizeMM alone keeps the prototype's size";
    EXPECT_EQ(widget<Widget>(4)->mBaseSize, Vector2(20.0f, 20.0f));
    EXPECT_EQ(widget<Torvane::Widget_Label>(4)->mTextColor, Torvane::Color(1, 2, 3, 255));

    EXPECT_EQ(widget<Torvane::Widget_Canvas>(5)->mTapDistance, 33.0f) << "NONE serves entries without a prototype";
    // A label built directly supplies the expected default colour, so the checks hold even if that
    // default changes.
    Torvane::Widget_Label defaults(0, Vector2(), Vector2());
    EXPECT_EQ(widget<Torvane::Widget_Label>(6)->mTextColor, defaults.mTextColor);
    // Label 6 names no prototype and so meets NONE, which is a canvas. The first 6 in the text is
    // the widget id, while 10 and the last 6 are the numeric types of label and canvas, so
    // renumbering WidgetType changes this message.
    EXPECT_NE(log.find("widget and its prototype are different types: 6 is 10, prototype is 6"), std::string::npos)
        << log;
    EXPECT_EQ(widget<Torvane::Widget_Label>(7)->mTextColor, defaults.mTextColor);
    EXPECT_NE(log.find("nowhere"), std::string::npos) << log;
    EXPECT_EQ(widget<Torvane::Widget_Canvas>(8)->mTapDuration, 4.0f)
        << "a prototype redefined as another kind replaces the old one";
}

// The base size is half the screen width, 160, and the first restyle asks for a plain 20. The
// result must be 20 and not 180, so the new size replaces the fraction along with the offset. The
// second restyle gives just a colour and must leave the size and place of the first untouched.
TEST_F(WidgetHelperTest, ARestyledPrototypeTakesItsNewSizeAndPlace)
{
    files.add("/Data/Base.xml", layout("<WidgetPrototype name='box' type='WT_LABEL' size='0.5 0.1 0 0' "
                                       "pos='0 0 10 10' textColorRGB='9 8 7'/>"));
    files.add("/Data/P.xml", layout("<WidgetPrototype name='box' type='WT_LABEL' size='0 0 20 10' pos='0 0 5 5'/>"
                                    "<WidgetPrototype name='box' type='WT_LABEL' textColorRGB='1 1 1'/>"
                                    "<Widget type='WT_LABEL' id='1' prototype='box'/>",
                                    "baseLayoutFile='/Data/Base.xml'"));
    load("/Data/P.xml");
    auto* label = widget<Torvane::Widget_Label>(1);
    EXPECT_EQ(label->mBaseSize, Vector2(20.0f, 10.0f));
    EXPECT_EQ(label->getLocalPosition(), Vector2(5.0f, 5.0f));
    EXPECT_EQ(label->mTextColor, Torvane::Color(1, 1, 1, 255));
}

TEST_F(WidgetHelperTest, PrioritiesAndParents)
{
    // Entry order matters here. Widget 4 names parent 9 before that exists and falls back to its
    // own pos, while widget 5 comes after 9 and is placed by it.
    files.add("/Data/P.xml", layout("<Widget type='WT_CANVAS' id='1' priority='-3'/>"
                                    "<Widget type='WT_CANVAS' id='2'/>"
                                    "<Widget type='WT_CANVAS' id='3' priority='7'/>"
                                    "<Widget type='WT_CANVAS' id='4' parent='9' parentSizeOffsetX='true' "
                                    "pos='0 0 5 5'/>"
                                    "<Widget type='WT_CANVAS' id='9' pos='0 0 100 100' size='0 0 10 10'/>"
                                    "<Widget type='WT_CANVAS' id='5' parent='9' parentSizeOffsetX='true'/>"));
    std::string log = errorsDuring([&] { load("/Data/P.xml"); });
    // A negative priority ends up as 0, the same value as an entry without one, while 7 is kept.
    EXPECT_EQ(widget<Widget>(1)->getId(), 0);
    EXPECT_EQ(widget<Widget>(2)->getId(), 0);
    EXPECT_EQ(widget<Widget>(3)->getId(), 7);
    EXPECT_EQ(widget<Widget>(4)->getLocalPosition(), Vector2(5.0f, 5.0f)) << "a parent not yet loaded is ignored";
    EXPECT_NE(log.find("Parent with id [9] has not yet been loaded"), std::string::npos) << log;
    // The parent stands at 100, 100 and is 10 wide. The offset is asked for in x alone, so x
    // becomes 110 and y stays at 100.
    EXPECT_EQ(widget<Widget>(5)->getLocalPosition(), Vector2(110.0f, 100.0f));
}

TEST_F(WidgetHelperTest, EveryRequestIsAnsweredOnceWithWhetherTheLayoutLoaded)
{
    const std::string good = layout("<Widget type='WT_CANVAS' id='1'/>");
    // Holds bare pointers into the text of `good` and `withBase`, so those strings have to be
    // declared before the table and outlive it.
    struct Case {
        const char* name;
        const char* layoutText;  // null: no such file
        const char* baseText;    // null: no such file
        bool ok;
        std::vector<int> ids;
    };
    const std::string withBase = layout("<Widget type='WT_CANVAS' id='2'/>", "baseLayoutFile='/Data/Base.xml'");
    // The answer depends on the requested layout alone. A base that is missing, broken or of
    // another root still gives true, with the layout's own widget 2 built without it. With a
    // usable base the order is 1, 2, as the base comes first.
    const Case cases[] = {
        {"plain layout", good.c_str(), nullptr, true, {1}},
        {"missing layout", nullptr, nullptr, false, {}},
        {"not XML", "this is not xml", nullptr, false, {}},
        {"empty file", "", nullptr, false, {}},
        {"wrong root", "<Layout><Widget type='WT_CANVAS' id='1'/></Layout>", nullptr, false, {}},
        {"missing base", withBase.c_str(), nullptr, true, {2}},
        {"broken base", withBase.c_str(), "<Widgets><Widget", true, {2}},
        {"base of another kind", withBase.c_str(), "<Sprite/>", true, {2}},
        {"good base", withBase.c_str(), good.c_str(), true, {1, 2}},
    };
    for (const Case& c : cases) {
        // The cases share two paths, so leftovers must go first or a case meant to have no file
        // would find the one before it. It also means the loader has to read a path afresh for
        // each new load.
        files.remove("/Data/L.xml");
        files.remove("/Data/Base.xml");
        if (c.layoutText)
            files.add("/Data/L.xml", std::string(c.layoutText));
        if (c.baseText)
            files.add("/Data/Base.xml", std::string(c.baseText));
        // A fresh manager per case keeps widgets of earlier cases out of the id list.
        WidgetManager target(nullptr, Vector2(320.0f, 480.0f));
        completions.results.clear();
        load("/Data/L.xml", &target);
        // The expected vector has a single element, so a second answer fails the check just as a
        // wrong one does.
        EXPECT_EQ(completions.results, std::vector<bool>{c.ok}) << c.name;
        EXPECT_EQ(idsInOrderAdded(target), c.ids) << c.name;
    }
}

// A content update's layouts shadow the shipped ones: a downloaded file of
// the chain that is no layout is set aside with one ERROR, and the same load
// builds the screen from the shipped file.
TEST_F(WidgetHelperTest, ADownloadedFileThatIsNoLayoutIsSetAsideAndTheShippedOneBuiltInTheSameLoad)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    const fs::path root = fs::temp_directory_path() / ("layout-set-aside-" + std::to_string(getpid()));
    FileManager::reset();
    auto* standard = FileManager::getInstancePtr()->getDefaultHandler();
    // The two trees hold the same relative names. Each file of a chain is looked up separately, so
    // a downloaded layout can sit on a shipped base, as in the first case, which gives widget 2
    // from the shipped base and 3 from the download.
    standard->addDownloadedBasePath((root / "download").string(), 0);
    standard->addBasePath((root / "shipped").string(), 1);
    // The ids tell where a widget came from: 1 is the shipped layout, 2 the shipped base and 3 the
    // downloaded layout. An outcome of 2, 1 thus means the shipped layout replaced the downloaded
    // one.
    const std::string shippedTop =
        layout("<Widget type='WT_CANVAS' id='1'/>", "baseLayoutFile='/Data/G_Base.xml'");
    const std::string shippedBase = layout("<Widget type='WT_CANVAS' id='2'/>");
    const std::string goodTop = layout("<Widget type='WT_CANVAS' id='3'/>", "baseLayoutFile='/Data/G_Base.xml'");
    struct Case {
        const char* name;
        const char* top;   // the downloaded layout; null: none
        const char* base;  // the downloaded base; null: none
        bool shipped;      // the shipped files are there
        std::vector<std::string> setAside;
        bool ok;
        std::vector<int> ids;
        size_t errors;
    };
    const Case cases[] = {
        {"a good download", goodTop.c_str(), nullptr, true, {}, true, {2, 3}, 0},
        {"a layout cut short", "<Widgets><Widget", nullptr, true, {"/Data/G.xml"}, true, {2, 1}, 1},
        {"a layout of another root", "<Sprite/>", nullptr, true, {"/Data/G.xml"}, true, {2, 1}, 1},
        {"an empty layout", "", nullptr, true, {"/Data/G.xml"}, true, {2, 1}, 1},
        {"its base cut short", goodTop.c_str(), "<Widgets", true, {"/Data/G_Base.xml"}, true, {2, 3}, 1},
        {"both cut short", "<Widgets", "<Widgets", true, {"/Data/G.xml", "/Data/G_Base.xml"}, true, {2, 1}, 2},
        // The one more line says the layout is missing altogether.
        {"no shipped layout", "<Widgets", nullptr, false, {"/Data/G.xml"}, false, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears files set aside by the previous case too, which would otherwise satisfy the
        // existence check further down.
        fs::remove_all(root);
        fs::create_directories(root / "download" / "Data");
        fs::create_directories(root / "shipped" / "Data");
        if (c.shipped) {
            // The stream is a temporary, so it is flushed and closed at the end of the statement,
            // before the load reads the file.
            std::ofstream(root / "shipped" / "Data" / "G.xml") << shippedTop;
            std::ofstream(root / "shipped" / "Data" / "G_Base.xml") << shippedBase;
        }
        if (c.top)
            std::ofstream(root / "download" / "Data" / "G.xml") << c.top;
        if (c.base)
            std::ofstream(root / "download" / "Data" / "G_Base.xml") << c.base;
        WidgetManager target(nullptr, Vector2(320.0f, 480.0f));
        completions.results.clear();
        const std::string log = errorsDuring([&] { load("/Data/G.xml", &target); });

        EXPECT_EQ(completions.results, std::vector<bool>{c.ok}) << "answered once";
        EXPECT_EQ(idsInOrderAdded(target), c.ids);
        for (const std::string& name : {std::string("/Data/G.xml"), std::string("/Data/G_Base.xml")}) {
            const bool expected = std::find(c.setAside.begin(), c.setAside.end(), name) != c.setAside.end();
            // Joined as strings because the name begins with a slash: the path operator would
            // treat it as absolute and drop the root.
            const std::string downloaded = (root / "download").string() + name;
            // Checked in both directions, so a file that was readable, or was not downloaded at
            // all, must not leave a set-aside copy behind.
            EXPECT_EQ(fs::exists(downloaded + Torvane::FileManager::FH_StandardFileSystem::SET_ASIDE_SUFFIX), expected)
                << name;
            if (expected) {
                EXPECT_NE(log.find("downloaded file " + downloaded + " is unreadable"), std::string::npos) << log;
            }
        }
        size_t errors = 0;
        // Counts the ERROR lines by their label, stepping one character past each hit. A total is
        // needed because the searches above would not notice an extra message.
        for (size_t at = log.find("ERROR:"); at != std::string::npos; at = log.find("ERROR:", at + 1))
            ++errors;
        EXPECT_EQ(errors, c.errors) << log;
    }
    fs::remove_all(root);
    // TearDown does not reset the file manager, so the base paths added here have to be dropped by
    // the test itself.
    FileManager::reset();
}

// Refusing a cycle drops the link that closes it, not the load. For A to B to A, the second
// mention of A is refused, B is built as the deepest base and then A, giving 2, 1 and the answer
// true.
TEST_F(WidgetHelperTest, BaseLayoutCyclesAreRefused)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> bases;  // file -> its base
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"names itself", {{"/Data/A.xml", "/Data/A.xml"}}, {1}},
        {"names its base's base", {{"/Data/A.xml", "/Data/B.xml"}, {"/Data/B.xml", "/Data/A.xml"}}, {2, 1}},
        {"base names itself", {{"/Data/A.xml", "/Data/B.xml"}, {"/Data/B.xml", "/Data/B.xml"}}, {2, 1}},
    };
    int folder = 0;
    for (const Case& c : cases) {
        // Each case in a folder of its own: the handler records every read.
        const std::string prefix = "/Cycle" + std::to_string(folder++);
        int id = 1;
        // The map is walked in name order, so A gets id 1 and B gets id 2 regardless of which is
        // the base.
        for (const auto& file : c.bases)
            files.add(prefix + file.first, layout("<Widget type='WT_CANVAS' id='" + std::to_string(id++) + "'/>",
                                                  "baseLayoutFile='" + prefix + file.second + "'"));
        WidgetManager target(nullptr, Vector2(320.0f, 480.0f));
        completions.results.clear();
        const std::string log = errorsDuring([&] { load(prefix + "/Data/A.xml", &target); });
        EXPECT_EQ(completions.results, std::vector<bool>{true}) << c.name;
        EXPECT_EQ(idsInOrderAdded(target), c.ids) << c.name;
        for (const auto& file : c.bases)
            EXPECT_EQ(files.readsOf(prefix + file.first), 1) << c.name << " " << file.first;
        EXPECT_NE(log.find("cycle refused"), std::string::npos) << c.name << ": " << log;
    }
}

TEST_F(WidgetHelperTest, RequestsForALoadingPathShareOneRead)
{
    // Reads have to stay pending while more requests arrive. If the first were answered at once,
    // the later calls would start loads of their own and nothing would be shared.
    DeferredFiles deferred;
    deferred.add("/Data/D.xml", layout("<Widget type='WT_CANVAS' id='1'/>", "baseLayoutFile='/Data/DB.xml'"));
    deferred.add("/Data/DB.xml", layout("<Widget type='WT_CANVAS' id='2'/>"));
    WidgetManager second(nullptr, Vector2(320.0f, 480.0f));

    load("/Data/D.xml");
    load("/Data/D.xml");
    load("/Data/D.xml", &second);
    EXPECT_TRUE(completions.results.empty()) << "nothing is answered before the file arrives";
    // Answering D.xml makes the loader ask for DB.xml while flush() is still in its loop, so one
    // call completes the chain.
    deferred.flush();

    // Three requests get three answers, though the file is read once and the first manager
    // receives its widgets once.
    EXPECT_EQ(completions.results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(deferred.mReads, (std::vector<std::string>{"/Data/D.xml", "/Data/DB.xml"}));
    EXPECT_EQ(ids(), (std::vector<int>{2, 1})) << "one manager asked twice gets the widgets once";
    EXPECT_EQ(idsInOrderAdded(second), (std::vector<int>{2, 1}));

    completions.results.clear();
    // A failed read must reach both waiting requests, not just the one that triggered it.
    load("/Data/Missing.xml");
    load("/Data/Missing.xml");
    deferred.flush();
    EXPECT_EQ(completions.results, (std::vector<bool>{false, false}));
}

TEST_F(WidgetHelperTest, ACallbackMayLoadTheSameLayoutAgain)
{
    files.add("/Data/R.xml", layout("<Widget type='WT_CANVAS'/>"));
    int reloads = 0;
    // The counter limits the nested load to the first answer. Without it each answer would start
    // another load and the recursion would not end.
    completions.hook = [&] {
        if (reloads++ == 0)
            load("/Data/R.xml");
    };
    load("/Data/R.xml");
    EXPECT_EQ(completions.results, (std::vector<bool>{true, true}));
    // An entry without an id shows up as -1. Two of them prove that the nested request built its
    // own widgets, where joining the load being answered would have left the manager with one.
    EXPECT_EQ(ids(), (std::vector<int>{-1, -1}));
}

TEST_F(WidgetHelperTest, HostileEntriesAreLoggedWithTheFileAndSkipped)
{
    // Entries 1 to 3 lack a usable type and are skipped. The others have a valid type with
    // unusable values, such as ratios with a zero, a slider whose minimum equals its maximum, or
    // numbers beyond any integer. Those must cost the attribute and not the widget, so 4 to 9 are
    // still built.
    files.add("/Data/H.xml",
              layout("<Widget type='WT_WARP_DRIVE' id='1'/>"
                     "<Widget id='2'/>"
                     "<Widget type='WT_NUMBER_SPINNER' id='3'/>"
                     "<Widget type='WT_CANVAS' id='4' colour='red' font='x' tapDistance='1e38'/>"
                     "<Widget type='WT_LABEL' id='5' size='1e30 nan 99999999999 0' pos='inf -inf 0 0' "
                     "layer='99999999999' priority='99999999999999' textScale='1e300' numTiles='1e9 1e9' "
                     "tileForceAspect='1:0' paddingL='1e20' texBGName='../../../etc/passwd'/>"
                     "<Widget type='WT_PROGRESS_BAR' id='6' texName0='' texName1='fill.png' fillPaddingB='3' "
                     "fillPaddingL='x'/>"
                     "<Widget type='WT_ICON_LIST' id='7' forceIconAspect='0:0' iconsPerRow='-5' "
                     "listHeightMM='-1' listHeight='1e6'/>"
                     "<WidgetPrototype type='WT_LABEL'/>"
                     "<WidgetPrototype name='noType'/>"
                     "<Widget type='WT_LABEL' id='8' prototype=''/>"
                     "<Widget type='WT_SLIDER' id='9' minSlideVal='5' maxSlideVal='5' slideStep='0' "
                     "handleSize='0 0 10 10' forceHandleAspect='0'/>"
                     "<Nested><Widget type='WT_CANVAS' id='10'/></Nested>"
                     "text between entries"));
    const std::string log = errorsDuring([&] { load("/Data/H.xml"); });

    EXPECT_EQ(completions.results, std::vector<bool>{true});
    EXPECT_EQ(ids(), (std::vector<int>{4, 5, 6, 7, 8, 9})) << "nested elements are not entries";
    // The texts are searched for anywhere in the log, so neither their order nor the entry that
    // caused them is checked.
    for (const char* expected : {"/Data/H.xml", "unknown type \"WT_WARP_DRIVE\"", "unknown type \"WT_NUMBER_SPINNER\"",
                                 "without a type", "colour=\"red\" is not known", "font=\"x\" is not known",
                                 "tapDistance=\"1e38\" is out of range"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;

    // A rejected number leaves the value at 0 here and for the size, place, layer and priority of
    // widget 5. It is not cut down to the largest value allowed.
    EXPECT_EQ(widget<Torvane::Widget_Canvas>(4)->mTapDistance, 0.0f);
    auto* label = widget<Widget>(5);
    EXPECT_EQ(label->mBaseSize, Vector2(0.0f, 0.0f));
    EXPECT_EQ(label->getLocalPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(label->getLayer(), 0);
    EXPECT_EQ(label->getId(), 0);
    auto* list = widget<Torvane::Widget_IconList>(7);
    // The -5 icons per row is raised to 1, so a row holds at least one icon.
    EXPECT_EQ(list->mIconsPerRow, 1);
    EXPECT_EQ(list->mBaseSize.y, 0.0f);
}

TEST_F(WidgetHelperTest, ALoadWithoutAManagerStillAnswers)
{
    files.add("/Data/N.xml", layout("<WidgetPrototype name='p' type='WT_LABEL'/><Widget type='WT_CANVAS'/>"));
    // Calls the loader directly, as load() would put the fixture's manager in place of the null.
    // The answer is still true, since it reports whether the layout was loaded and not whether
    // widgets had somewhere to go.
    WidgetHelper::loadWidgetsXML("/Data/N.xml", nullptr, completions.callback());
    EXPECT_EQ(completions.results, std::vector<bool>{true});
}

} // namespace
