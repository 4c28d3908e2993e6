/*
 * Shows a modal dialogue, animates it in and out, and broadcasts the chosen answer once it has
 * closed. Loading runs as a chain: enter asks for the easing curve, its callback loads the layout,
 * and _finishedLoadingWidgets fills and arranges the widgets, records their resting places and
 * starts the opening fade. From then on update counts mFadeTimer down and _applyFade turns it into
 * colours and positions. A button or the back key stores mResult and starts the same timer again
 * with mClosing set; when it runs out, the screen is popped and the answer goes out.
 */
#include "Screens/System/Screen_Dialogue.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "Graphics/GUI/LabelFit.h"

#include <algorithm>
#include <cmath>

namespace Rururuvo {

namespace {

const char* const kChannel = "Screen_Dialogue";
const char* const kCurvePath = "/Curves/ease_in_out.xml";

// The question whose "yes" leaves the invisible dialogue on the stack until
// its receiver changes the screens.
const int kRewardLevelQuestion = 24;

// The numbers match the widget ids of the layouts, and their order matters. _applyFade walks from
// W_PANEL to W_ACCENT_MEGA and the three-button arrangement walks from W_YES to W_CLOSE, so a new
// id placed inside either range is faded or moved with it. The templates at 20 and above lie
// outside both.
enum WidgetIds : int {
    W_PANEL = 0,
    W_PANEL_PIECE = 1,
    W_HEADER = 2,
    W_BODY = 3,
    W_PICTURE_LEFT = 4,
    W_PICTURE = 5,
    W_PICTURE_RIGHT = 6,
    W_ACCENT_MYSTERY = 7,
    W_ACCENT_DUCKLING = 8,
    W_ACCENT_MEGA = 9,
    W_YES = 10,
    W_NO = 11,
    W_MIDDLE = 12,
    W_SHARE = 13,
    W_CLOSE = 14,
    W_TEMPLATE_DUCKLING = 20,
    W_TEMPLATE_MYSTERY = 21,
    W_TEMPLATE_MEGA = 22,
};

const float kRadiansToDegrees = 57.29578f;

// Pictures come from our own content only: an absolute name under the
// textures folder, never one that climbs out of it.
bool isContentTextureName(const std::string& name)
{
    // The 10 is the length of "/Textures/". "/Textures/duck.png" passes, while
    // "/Textures/../duck.png" fails on the two dots. Backslashes are refused because some
    // platforms treat them as separators, and an embedded null because a C string would end there
    // and name another file than the one checked.
    return name.compare(0, 10, "/Textures/") == 0 && name.find("..") == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

// A widget id of -1 stands for no template or accent. The negative fade timer keeps update from
// animating anything until the layout has been loaded and arranged.
Screen_Dialogue::Screen_Dialogue()
    : VLScreen(ST_Dialogue), mHeaderColor(0, 0, 0, 255), mDialogueType(DT_MESSAGE), mResult(NO_RESULT), mID(-1),
      mFadeTimer(-1.0f), mClosing(false), mHasImage(false), mImageLeftWidget(-1), mImageWidget(-1),
      mImageRightWidget(-1), mImageAccentWidget(-1), mAllowTwitter(true), mTolvekUI(false), mMysteryUI(false),
      mTextScale(1.0f), mNumberOfLevels(0)
{
}

Screen_Dialogue::~Screen_Dialogue() {}

// Keys that are absent leave their members unchanged. NoTwitter, TolvekUI and MysteryUI count by
// their presence alone; their values are not looked at.
void Screen_Dialogue::loadPropertyList(const Torvane::PropertyList& properties)
{
    if (const Torvane::Property* value = properties.getValueForKey("DialogueType"))
        mDialogueType = value->asInt();
    if (const Torvane::Property* value = properties.getValueForKey("Header")) {
        if (mTexts.empty())
            mTexts.resize(1);
        mTexts[0] = value->asString();
    }
    if (const Torvane::Property* value = properties.getValueForKey("Body")) {
        // Slot 0 is the header and slot 1 the body, so a body without a header still needs both
        // slots, the first one empty.
        if (mTexts.size() < 2)
            mTexts.resize(2);
        mTexts[1] = value->asString();
    }
    if (const Torvane::Property* value = properties.getValueForKey("Image"))
        _readPicture(value->asString(), mImageWidget, &mImageAccentWidget, mImageTex);
    if (const Torvane::Property* value = properties.getValueForKey("ImageLeft"))
        _readPicture(value->asString(), mImageLeftWidget, nullptr, mImageLeftTex);
    if (const Torvane::Property* value = properties.getValueForKey("ImageRight"))
        _readPicture(value->asString(), mImageRightWidget, nullptr, mImageRightTex);
    if (const Torvane::Property* value = properties.getValueForKey("ID"))
        mID = value->asInt();
    if (properties.keyExists("NoTwitter"))
        mAllowTwitter = false;
    if (const Torvane::Property* value = properties.getValueForKey("YesText"))
        mYesText = value->asString();
    if (const Torvane::Property* value = properties.getValueForKey("NoText"))
        mNoText = value->asString();
    if (const Torvane::Property* value = properties.getValueForKey("LaterText"))
        mLaterText = value->asString();
    if (properties.keyExists("TolvekUI"))
        mTolvekUI = true;
    if (properties.keyExists("MysteryUI"))
        mMysteryUI = true;
    if (const Torvane::Property* value = properties.getValueForKey("TextScale"))
        mTextScale = value->asFloat();
    if (const Torvane::Property* value = properties.getValueForKey("NumberOfLevels"))
        mNumberOfLevels = value->asInt();
}

// A picture value is either one of three fixed names, which select a template widget of the
// layout, or the path of a texture. Only the centre picture passes an accentWidget; the side
// pictures pass null and get no accent.
void Screen_Dialogue::_readPicture(const std::string& value, int& templateWidget, int* accentWidget,
                                   Torvane::SharedPtr<Torvane::Texture>& texture)
{
    mHasImage = true;
    struct Named {
        const char* name;
        int templateWidget;
        int accentWidget;
    };
    static const Named named[] = {
        {"MEGA", W_TEMPLATE_MEGA, W_ACCENT_MEGA},
        {"DUCKLING", W_TEMPLATE_DUCKLING, W_ACCENT_DUCKLING},
        {"MYSTERY", W_TEMPLATE_MYSTERY, W_ACCENT_MYSTERY},
    };
    for (const Named& picture : named) {
        if (value == picture.name) {
            templateWidget = picture.templateWidget;
            if (accentWidget)
                *accentWidget = picture.accentWidget;
            return;
        }
    }
    if (!isContentTextureName(value)) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "picture '%s' is not a texture of the content tree; not shown\n", value.c_str());
        return;
    }
    texture = Torvane::TextureManager::getManager()->getTexture(
        value, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// The layout waits for the curve: _buildUI runs from the curve's callback, so the first fade does
// not start before that answer has come.
void Screen_Dialogue::enter()
{
    Torvane::CurveManager::getManager()->getCurve(
        &mCurve, kCurvePath,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Dialogue>(this, &Screen_Dialogue::_curveLoadCallback)));
}

void Screen_Dialogue::exit() {}

void Screen_Dialogue::_curveLoadCallback(void* data)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(data);
    if (loaded->path == kCurvePath)
        _buildUI();
}

void Screen_Dialogue::_buildUI()
{
    std::string path = "/Data/SN_Dialogue.xml";
    // The Tolvek layout is tested first and wins: storyline 3 with TolvekUI set still loads it,
    // and the mystery layout is considered only when neither Tolvek condition holds.
    if (GameSettings::currentStoryline == 1 || mTolvekUI)
        path = "/Data/SN_Dialogue_Tolvek.xml";
    else if (GameSettings::currentStoryline == 3 || mMysteryUI)
        path = "/Data/SN_Dialogue_Mystery.xml";
    Torvane::WidgetHelper::loadWidgetsXML(
        path, mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Dialogue>(this, &Screen_Dialogue::_finishedLoadingWidgets)));
}

// Gives null both for an id the layout lacks and for a widget of another type, so callers check
// the result before using it.
Torvane::Widget_PushButton* Screen_Dialogue::_button(int id)
{
    return dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(id));
}

Torvane::Widget_Label* Screen_Dialogue::_label(int id)
{
    return dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(id));
}

void Screen_Dialogue::_showButton(int id, const std::string& text)
{
    Torvane::Widget_PushButton* button = _button(id);
    if (!button)
        return;
    button->mVisible = true;
    button->mText = text;
    // Done after the text is assigned, since the font size has to suit the new text and not the
    // one from the layout.
    button->_resizeFont();
}

// Shows a picture from a loaded texture or from a template label, whose background texture is
// borrowed. `texture` is a reference to the screen's member, so a template's texture stays there
// afterwards and the accent test in _showTypeButtons can see it. With neither source the picture
// widget stays as the layout made it.
void Screen_Dialogue::_showPicture(int widgetId, int templateWidget, Torvane::SharedPtr<Torvane::Texture>& texture)
{
    if (!texture && templateWidget < 1)
        return;
    if (templateWidget >= 1) {
        Torvane::Widget_Label* source = _label(templateWidget);
        if (source)
            texture = source->mBGTexture;
    }
    Torvane::Widget_Label* picture = _label(widgetId);
    if (!picture || !texture)
        return;
    picture->mVisible = true;
    picture->setBGTexture(texture);
}

void Screen_Dialogue::_finishedLoadingWidgets(void* data)
{
    const auto* result = static_cast<const Torvane::WidgetLoadResult*>(data);
    if (!result->ok) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "dialogue layout did not load\n");
        return;
    }
    // Runs before the resting positions are recorded below, because it moves buttons about.
    // Recording earlier would make the slide in _applyFade carry them back to their places in the
    // layout.
    _showTypeButtons();

    if (!mTexts.empty()) {
        if (Torvane::Widget_Label* header = _label(W_HEADER)) {
            header->mVisible = true;
            header->setText(mTexts[0]);
        }
    }
    if (mTexts.size() >= 2)
        _layOutBody();

    if (Torvane::Widget* middle = mWidgetMgr->getWidget(W_MIDDLE))
        mMiddleButtonPos = middle->getLocalPosition();
    const bool share = mDialogueType == DT_SHARE;
    if (Torvane::Widget* left = mWidgetMgr->getWidget(share ? W_SHARE : W_YES))
        mLeftButtonPos = left->getLocalPosition();
    if (Torvane::Widget* right = mWidgetMgr->getWidget(share ? W_CLOSE : W_NO))
        mRightButtonPos = right->getLocalPosition();
    for (int id : {W_PANEL, W_PANEL_PIECE})
        if (Torvane::Widget* panel = mWidgetMgr->getWidget(id))
            panel->mVisible = true;
    if (Torvane::Widget* panel = mWidgetMgr->getWidget(W_PANEL))
        mPanelSize = panel->getSize();
    // Must be read before the first _applyFade, which overwrites the label's colour with a faded
    // one; later frames scale from this copy.
    if (Torvane::Widget_Label* header = _label(W_HEADER))
        mHeaderColor = header->mTextColor;
    // Starting the timer is the last step, as it lets update begin the opening animation, which
    // needs the positions, panel size and header colour gathered above.
    mFadeTimer = FADE_SECONDS;
    mClosing = false;
}

// Shows the buttons and pictures that belong to the dialogue type and rearranges the layout where
// the type needs more room. A type without a case here shows no buttons.
void Screen_Dialogue::_showTypeButtons()
{
    using Torvane::TextManager;
    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    switch (mDialogueType) {
    case DT_MESSAGE:
    case DT_SHARE:
        _showButton(W_MIDDLE, TextManager::getString("OK"));
        if (mDialogueType == DT_SHARE) {
            Torvane::Widget* shareButton = mWidgetMgr->getWidget(W_SHARE);
            Torvane::Widget* close = mWidgetMgr->getWidget(W_CLOSE);
            if (close)
                close->mVisible = true;
            if (mAllowTwitter) {
                if (shareButton)
                    shareButton->mVisible = true;
            } else if (shareButton && close) {
                close->setLocalPosition(shareButton->getWorldPosition());
            }
            Torvane::Widget* middle = mWidgetMgr->getWidget(W_MIDDLE);
            if (middle && close) {
                // Centres the row of buttons on the spot where the middle button stood alone. With
                // the middle button at x = 100 and close at 220, both 40 wide, the row spans 80 to
                // 240 around 160, so the shift is 100 - 160 = -60 and the row ends up spanning 20
                // to 180.
                const float left = middle->getLocalPosition().x - middle->getSize().x * 0.5f;
                const float right = close->getLocalPosition().x + close->getSize().x * 0.5f;
                const Torvane::Vector2 shift(middle->getLocalPosition().x - (left + right) * 0.5f, 0.0f);
                for (int id : {W_MIDDLE, W_SHARE, W_CLOSE})
                    if (Torvane::Widget* button = mWidgetMgr->getWidget(id))
                        button->applyPositionOffset(shift);
            }
        }
        if (mImageTex) {
            _showPicture(W_PICTURE, -1, mImageTex);
            if (Torvane::Widget_Label* body = _label(W_BODY)) {
                // Makes room for the picture: on a screen 320 wide the body moves 32 pixels to the
                // right, and a body 280 wide shrinks to 203.
                body->applyPositionOffset(Torvane::Vector2(0.1f * screen.x, 0.0f));
                const Torvane::Vector2 size = body->getSize();
                body->setBaseSize(Torvane::Vector2(0.725f * size.x, size.y));
            }
        }
        break;
    case DT_YES_NO:
        _showPicture(W_PICTURE, mImageWidget, mImageTex);
        // Tested after _showPicture, which may just have filled mImageTex from a template. The
        // accent is shown only along with a centre picture.
        if (mImageAccentWidget >= 0 && (mImageTex || mImageWidget >= 1))
            if (Torvane::Widget* accent = mWidgetMgr->getWidget(mImageAccentWidget))
                accent->mVisible = true;
        _showPicture(W_PICTURE_LEFT, mImageLeftWidget, mImageLeftTex);
        _showPicture(W_PICTURE_RIGHT, mImageRightWidget, mImageRightTex);
        _showButton(W_YES, mYesText.empty() ? TextManager::getString("YES") : mYesText);
        _showButton(W_NO, mNoText.empty() ? TextManager::getString("NO") : mNoText);
        break;
    case DT_YES_NO_LATER: {
        _showButton(W_YES, mYesText.empty() ? TextManager::getString("YES") : mYesText);
        _showButton(W_NO, mNoText.empty() ? TextManager::getString("NO") : mNoText);
        _showButton(W_MIDDLE, mLaterText.empty() ? TextManager::getString("RATE_LATER") : mLaterText);
        Torvane::Widget* yes = mWidgetMgr->getWidget(W_YES);
        if (!yes)
            break;
        const float height = yes->getSize().y;
        // Yes and no move up by slightly more than their own height to leave a row for the third
        // button. A height of 40 and a y of 300 give 300 - 42 = 258.
        const float raisedY = yes->getLocalPosition().y - 1.05f * height;
        for (int id : {W_YES, W_NO})
            if (Torvane::Widget* button = mWidgetMgr->getWidget(id))
                button->setLocalPosition(Torvane::Vector2(button->getLocalPosition().x, raisedY));
        for (int id = W_YES; id <= W_CLOSE; ++id)
            if (Torvane::Widget* button = mWidgetMgr->getWidget(id))
                button->applyPositionOffset(Torvane::Vector2(0.0f, -0.005f * screen.y));
        if (Torvane::Widget_Label* body = _label(W_BODY)) {
            // The body gives up the height that the raised buttons take. Positions mark centres,
            // so moving up by half of the lost height keeps the top edge in place: for buttons 40
            // high the body loses 42 and moves up 21.
            body->applyPositionOffset(Torvane::Vector2(0.0f, -0.525f * height));
            body->setBaseSize(Torvane::Vector2(body->mBaseSize.x, body->mBaseSize.y - 1.05f * height));
        }
        break;
    }
    case DT_GO_TO_SETTINGS:
        // The settings choice sits on the no button, so it reaches the receiver as
        // MID_ChooseDialogueNo.
        _showButton(W_YES, TextManager::getString("OK"));
        _showButton(W_NO, TextManager::getString("SETTINGS"));
        break;
    default:
        break;
    }
}

void Screen_Dialogue::_layOutBody()
{
    Torvane::Widget_Label* body = _label(W_BODY);
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    // The line height is a divisor below, so a font that reports 0 has to be turned away here.
    if (!body || !font || font->getLineHeight() <= 0.0f) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR, "no body label or no font \"normal\"\n");
        return;
    }
    body->mVisible = true;
    const float width = Torvane::ScreenCoord::sScreenSize.x;
    // Text grows with the screen: the factor is 0 up to a width of 320, 0.5 at 544 and 1 from 768
    // on. The starting line height is therefore 21 pixels on the narrowest screens and 42 on the
    // widest; a font with a line height of 30 starts at scale 0.7 or 1.4.
    const float widthFactor = std::clamp((width - 320.0f) / 448.0f, 0.0f, 1.0f);
    const float startScale = 21.0f / font->getLineHeight() * (1.0f + widthFactor);

    float scale = startScale;
    std::string text = mTexts[1];
    if (mDialogueType == DT_MESSAGE && !mHasImage) {
        const Torvane::Vector2 size = body->getSize();
        const Torvane::Vector2 box(size.x - body->mPaddingLeft - body->mPaddingRight,
                                   size.y - body->mPaddingTop - body->mPaddingBottom);
        text = Torvane::LabelFit::fit(*font, scale, text, startScale, box);
        // The level count goes in after the fitting, so the line breaks were chosen for the text
        // with its placeholder.
        if (mNumberOfLevels >= 1) {
            Torvane::PropertyList values;
            values.setValueForKey("d", Torvane::Property(mNumberOfLevels));
            text = Torvane::StringHelper::formatString(text, values);
        }
    } else {
        // A picture leaves less room, so the text starts at 0.7 of the usual scale, or 0.9 in
        // Russian, before the caller's TextScale is applied.
        if (mHasImage)
            scale *= Torvane::TextManager::mCurrentLanguage == Torvane::LANGUAGE_RUSSIAN ? 0.9f : 0.7f;
        scale *= mTextScale;
        // Looks at the first newline only: "Hello\n" loses it, while "One\nTwo\n" keeps both.
        const size_t newline = text.find('\n');
        if (newline != std::string::npos && newline + 1 == text.size())
            text.erase(newline);
        text = Torvane::LabelFit::fit(*font, scale, text, scale, body->getSize());
        // The fitted text is stored back, and _broadcastAnswer later builds the share message from
        // it, line breaks included.
        mTexts[1] = text;
    }
    body->setText(text);
    body->mTextScale = scale;
    body->_setTextTopLeft();
}

void Screen_Dialogue::update(float elapsed, bool isTop)
{
    // A covered dialogue stands still, its fade included, and goes on where it stopped once it is
    // on top again.
    if (!isTop)
        return;
    mWidgetMgr->update(elapsed);

    if (GameSettings::currentLevelIsMyst && mImageAccentWidget >= 0) {
        Torvane::Widget* accent = mWidgetMgr->getWidget(mImageAccentWidget);
        // The angle is read in radians and set in degrees. It grows by one degree per update
        // whatever the elapsed time, so the speed of the turn follows the frame rate.
        if (accent && accent->mVisible)
            accent->setRotation(accent->getWorldAngle() * kRadiansToDegrees + 1.0f);
    }

    if (mFadeTimer <= 0.0f)
        return;
    mFadeTimer -= elapsed;
    if (mFadeTimer <= 0.0f) {
        // Set to exactly 0 so that the _applyFade below draws the true end state, and so that the
        // early return above stops later frames from sending the answer again.
        mFadeTimer = 0.0f;
        if (mClosing) {
            // For the reward question only a "no" pops the dialogue here. Otherwise the pop is
            // committed before the answer is broadcast, so a receiver that pushes screens of its
            // own finds the dialogue already taken off.
            if (!(mID == kRewardLevelQuestion && mResult != MID_ChooseDialogueNo)) {
                Torvane::ScreenManager::popScreen(false, false);
                Torvane::ScreenManager::commitScreenChanges();
            }
            _broadcastAnswer();
        }
    }
    _applyFade();
}

float Screen_Dialogue::_fadeValue(float t) const
{
    // Without the easing curve the fade still runs, linearly.
    return mCurve ? mCurve->evaluate(t) : std::clamp(t, 0.0f, 1.0f);
}

// Derives the whole look from the timer. While opening, progress runs from 0 up to FADE_SECONDS;
// while closing it is the remaining time and runs back to 0, so one set of formulas serves both
// directions.
void Screen_Dialogue::_applyFade()
{
    const float progress = mClosing ? mFadeTimer : FADE_SECONDS - mFadeTimer;
    // Progress of 0.25 seconds gives t = 0.5, and without a curve v = 0.5 and alpha 127. v itself
    // may leave the range 0 to 1 if the curve does, which lets positions overshoot; a is clamped
    // because colour bytes would wrap.
    const float v = _fadeValue(2.0f * progress);
    const float a = std::clamp(v, 0.0f, 1.0f);
    const auto alpha = static_cast<uint8_t>(std::clamp(a * 255.0f, 0.0f, 255.0f));
    const Torvane::Color faded(alpha, alpha, alpha, alpha);

    for (int id = W_PANEL; id <= W_ACCENT_MEGA; ++id) {
        Torvane::Widget_Label* label = _label(id);
        if (!label)
            continue;
        label->mTextColor = faded;
        // Header and body keep their own background colour; only their text fades.
        if (id != W_HEADER && id != W_BODY)
            label->mBGColor = faded;
    }
    // Replaces the plain fade that the loop gave the header, so that its layout colour is kept.
    // Scaling all four channels suits premultiplied blending: (0, 0, 0, 255) at a = 0.5 becomes
    // (0, 0, 0, 127).
    if (Torvane::Widget_Label* header = _label(W_HEADER))
        header->mTextColor =
            Torvane::Color(static_cast<uint8_t>(mHeaderColor.r * a), static_cast<uint8_t>(mHeaderColor.g * a),
                           static_cast<uint8_t>(mHeaderColor.b * a), static_cast<uint8_t>(mHeaderColor.a * a));

    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    auto slide = [v](Torvane::Widget* widget, const Torvane::Vector2& start, const Torvane::Vector2& end) {
        if (widget)
            widget->setLocalPosition(start + (end - start) * v);
    };
    const bool share = mDialogueType == DT_SHARE;
    // Buttons travel between a point off the screen at v = 0 and their resting place at v = 1: the
    // middle one from below, the others from left and right. On a screen 320 wide a left button
    // resting at x = 100 starts at -160 and is at -30 when v = 0.5.
    slide(mWidgetMgr->getWidget(W_MIDDLE), Torvane::Vector2(mMiddleButtonPos.x, 1.5f * screen.y), mMiddleButtonPos);
    slide(mWidgetMgr->getWidget(share ? W_SHARE : W_YES), Torvane::Vector2(-0.5f * screen.x, mLeftButtonPos.y),
          mLeftButtonPos);
    slide(mWidgetMgr->getWidget(share ? W_CLOSE : W_NO), Torvane::Vector2(1.5f * screen.x, mRightButtonPos.y),
          mRightButtonPos);

    if (Torvane::Widget* panel = mWidgetMgr->getWidget(W_PANEL)) {
        // The easing is applied a second time, to v, so the panel's growth differs from the fade.
        // Its size runs from half to full: c = 0.5 gives three quarters.
        const float c = _fadeValue(v);
        panel->setBaseSize(mPanelSize * 0.5f + mPanelSize * (0.5f * c));
    }
}

void Screen_Dialogue::_broadcastAnswer()
{
    // The close button stores no result, so a dialogue left that way goes without telling anyone.
    if (mResult == NO_RESULT)
        return;
    // The result is itself the message id, and the dialogue's ID goes along so that receivers can
    // tell which question was answered.
    Torvane::Message answer(Torvane::MC_APPLICATION, mResult);
    answer.mProperties.setValueForKey("ID", Torvane::Property(mID));
    if (mResult == MID_ShowTweetSheet) {
        const std::string header = mTexts.empty() ? std::string() : mTexts[0];
        const std::string body = mTexts.size() < 2 ? std::string() : mTexts[1];
        // Header "Hi" and body "There" give "Hi-There #Rururuvo"; a text that was not supplied
        // counts as empty.
        answer.mProperties.setValueForKey("message", Torvane::Property(header + "-" + body + " #Rururuvo"));
    }
    Torvane::BroadcastManager::getInstancePtr()->messageTx(answer);
}

// Starts a full-length fade whatever was left of the opening one. The stored result is not sent
// until update sees this timer run out.
void Screen_Dialogue::_startClosing()
{
    mClosing = true;
    mFadeTimer = FADE_SECONDS;
}

void Screen_Dialogue::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    switch (widgetId) {
    case W_YES:
        mResult = MID_ChooseDialogueYes;
        break;
    case W_NO:
        mResult = MID_ChooseDialogueNo;
        break;
    case W_MIDDLE:
        // The middle button answers "later" whatever its label, including the "OK" of a message.
        mResult = MID_ChooseDialogueLater;
        break;
    case W_SHARE:
        mResult = MID_ShowTweetSheet;
        break;
    case W_CLOSE:
        break;
    // Events from other widgets must return here, or a touch on the panel or a picture would close
    // the dialogue.
    default:
        return;
    }
    _startClosing();
}

void Screen_Dialogue::backKeyPressed()
{
    if (mLeaving)
        return;
    // Latched so that repeated presses do not restart the closing fade. Each type listed below
    // closes with a fixed answer; the remaining types stay open.
    mLeaving = true;
    switch (mDialogueType) {
    case DT_MESSAGE:
        mResult = MID_ChooseDialogueYes;
        break;
    case DT_YES_NO:
        mResult = MID_ChooseDialogueNo;
        break;
    case DT_YES_NO_LATER:
        mResult = MID_ChooseDialogueLater;
        break;
    default:
        return;
    }
    _startClosing();
}

void Screen_Dialogue::draw(int layer)
{
    // The widgets are drawn in a single layer; without this test each further layer pass would
    // blend them over themselves again.
    if (layer != 1)
        return;
    setScreenProjection();
    Blending::premultiplied();
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
