/*
 * Shows an alert as either a text panel or a full-screen picture with a title, and runs its
 * opening and closing animation. enter() starts a chain of callbacks: the curve load leads to
 * _buildUI(), and the layout load leads to _finishedLoadingWidgets(), which applies the stored
 * properties, records the resting pose and starts mFadeTimer. update() then poses the widgets from
 * that timer, and backKeyPressed() restarts it with mClosing set, so the same formulas run
 * backwards. Properties have to arrive before the layout finishes, since later values reach no
 * widget.
 */
#include "Screens/System/Screen_FullScreenAlert.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

namespace {

const char* const kCurvePath = "/Curves/ease_in_out.xml";
const char* const kLayoutPath = "/Data/SN_FullScreenAlert.xml";
const int W_BACKGROUND = 0;
const int W_PANEL = 100;
// Lies just above kLastFadingWidget, so update() slides the title in without fading it.
const int W_TITLE = 101;
const int W_CLOSE = 200;
// Widgets 0 to 100 are labels that fade with the panel.
const int kLastFadingWidget = 100;

std::string stringValue(const Torvane::PropertyList& properties, const char* key, const std::string& fallback)
{
    const Torvane::Property* value = properties.getValueForKey(key);
    return value ? value->asString() : fallback;
}

// Picture names come from the caller's keys: only plain names inside the
// textures folder are taken.
bool isPlainTextureName(const std::string& name)
{
    // A folder below the textures one is accepted, so "ui/a" passes, while "/a", "../a" and even
    // "a..b" are refused.
    return !name.empty() && name.find("..") == std::string::npos && name[0] != '/' &&
           name.find('\\') == std::string::npos;
}

// Joins the name to the folder unchecked, so callers test it with isPlainTextureName() first.
Torvane::SharedPtr<Torvane::Texture> texture(const std::string& name)
{
    return Torvane::TextureManager::getManager()->getTexture("/Textures/" + name,
                                                             Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

uint8_t channel(float value)
{
    // The fraction is cut off before the clamp: 127.5 gives 127, 300 gives 255 and -4 gives 0.
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

} // namespace

Screen_FullScreenAlert::Screen_FullScreenAlert()
    : VLScreen(ST_FullScreenAlert), mBackground(nullptr), mPanel(nullptr), mCloseButton(nullptr),
      mImageFullScreen(false), mImageAspectRatio(-1.0f), mFadeTimer(-1.0f), mClosing(false), mPanelAngle(0.0f),
      mPanelTextScale(1.0f), mBackRequested(false)
{
}

void Screen_FullScreenAlert::loadPropertyList(const Torvane::PropertyList& properties)
{
    // The current value is passed as the fallback, so a missing key leaves the member as it was.
    mText = stringValue(properties, "Text", mText);
    mText1 = stringValue(properties, "Text1", mText1);
    mText2 = stringValue(properties, "Text2", mText2);
    mImage = stringValue(properties, "Image", mImage);
    mBGImage = stringValue(properties, "BGImage", mBGImage);
    if (const Torvane::Property* full = properties.getValueForKey("ImageFullScreen"))
        mImageFullScreen = full->asInt() != 0;
    if (const Torvane::Property* aspect = properties.getValueForKey("ImageAspectRatio"))
        mImageAspectRatio = aspect->asFloat();
}

void Screen_FullScreenAlert::enter()
{
    Torvane::CurveManager::getManager()->getCurve(
        &mCurve, kCurvePath,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_FullScreenAlert>(this, &Screen_FullScreenAlert::_curveLoadCallback)));
}

void Screen_FullScreenAlert::_curveLoadCallback(void* data)
{
    const auto* loaded = static_cast<const Torvane::CurveManager::CurveLoadedParameters*>(data);
    if (loaded->path == kCurvePath)
        _buildUI();
}

void Screen_FullScreenAlert::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr,
                                          Torvane::SharedPtr<Torvane::Callback>(
                                              new Torvane::MemberCallback<Screen_FullScreenAlert>(
                                                  this, &Screen_FullScreenAlert::_finishedLoadingWidgets)));
}

float Screen_FullScreenAlert::_curve(float t) const
{
    // Without a curve the motion is linear and held to 0..1, so callers need no null check.
    return mCurve ? mCurve->evaluate(t) : std::clamp(t, 0.0f, 1.0f);
}

void Screen_FullScreenAlert::_finishedLoadingWidgets(void* data)
{
    // The opening is not started on failure, but the back key can still close the screen because
    // it sets the timer itself and update() checks each widget for null.
    if (!static_cast<const Torvane::WidgetLoadResult*>(data)->ok) {
        Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR, "%s: alert layout did not load\n",
                                kLayoutPath);
        return;
    }
    mBackground = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_BACKGROUND));
    mPanel = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(W_PANEL));
    mCloseButton = mWidgetMgr->getWidget(W_CLOSE);
    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;

    for (const std::string* name : {&mImage, &mBGImage})
        if (!name->empty() && !isPlainTextureName(*name))
            Torvane::Logger::printf("Screens", Torvane::Logger::SEVERITY_ERROR,
                                    "%s: picture \"%s\" is not a name inside /Textures/, ignored\n", kLayoutPath,
                                    name->c_str());
    // Image goes on the panel and wins over BGImage, which goes on the background. Even a refused
    // Image name keeps BGImage from being used.
    if (!mImage.empty()) {
        if (mPanel && isPlainTextureName(mImage))
            mPanel->setBGTexture(texture(mImage));
    } else if (!mBGImage.empty() && mBackground && isPlainTextureName(mBGImage)) {
        mBackground->setBGTexture(texture(mBGImage));
    }

    if (mImageFullScreen && mPanel) {
        // An aspect ratio of -1 means none was given. On a 320 x 480 screen the size is 323.2 x
        // 484.8, and a ratio of 0.75 changes the width to 363.6.
        Torvane::Vector2 size = screen * 1.01f;
        if (mImageAspectRatio != -1.0f)
            size.x = size.y * mImageAspectRatio;
        mPanel->setBaseSize(size);
        mPanel->setLocalPosition(screen * 0.5f);
        mPanel->setLocalAngle(0.0f);
        mPanel->setTextEdgePaddingPercentSize(0.16f, 0.16f, 0.2f, 0.1f);
        mPanel->setFont("normal");
        mPanel->mTextColor = Torvane::Color(36, 17, 31, 255);
        mPanel->mHAlign = Torvane::Widget_Label::HA_LEFT;
        if (mCloseButton)
            mCloseButton->setLocalPosition(
                Torvane::Vector2(screen.x * 0.7f, mCloseButton->getLocalPosition().y));
    }

    if (mPanel) {
        // Angle and colour are recorded after the full-screen changes, so those count as the
        // resting pose. update() overwrites both on the widget while fading, so reading them back
        // later could pick up a half-faded value.
        mPanelAngle = mPanel->getLocalAngle();
        mTextColor = mPanel->mTextColor;
    }
    if (mCloseButton)
        mCloseButtonPos = mCloseButton->getWorldPosition();
    // Set before the return below, so the widgets that did load still animate when the panel or
    // font is missing.
    mFadeTimer = FADE_SECONDS;

    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont("normal");
    if (!mPanel || !font)
        return;
    // The text grows with screen width, from a line height of 21 at 320 or less up to 42 at 768 or
    // more. At 544 growth is 0.5 and m is 1.5, so the target is 31.5, and a font with a line
    // height of 42 gets a scale of 0.75.
    const float growth = (screen.x - 320.0f) * 0.002232143f;
    const float m = growth > 0.0f ? 1.0f + std::min(growth, 1.0f) : 1.0f;
    const float scale = font->getLineHeight() > 0.0f ? m * 21.0f / font->getLineHeight() : 1.0f;
    const Torvane::Vector2 worldScale = mPanel->getWorldScale();
    const Torvane::Vector2 panelSize(mPanel->mBaseSize.x * worldScale.x, mPanel->mBaseSize.y * worldScale.y);
    const float paddingLeft = mPanel->mPaddingLeft;
    const float paddingRight = mPanel->mPaddingRight;

    if (mImageFullScreen) {
        // Here Text1 and Text2 form the body, limited to 30% of the panel height, and Text becomes
        // the title. The scale left in fitted is also stored as the resting scale that update()
        // multiplies.
        float fitted = scale;
        const std::string text = Torvane::LabelFit::fit(
            *font, fitted, mText1 + "\n \n" + mText2, scale,
            Torvane::Vector2(panelSize.x - paddingLeft - paddingRight, panelSize.y * 0.3f));
        mPanel->mBaseTextScale = fitted;
        mPanel->setText(text);
        mPanelTextScale = fitted;
        auto* title = new Torvane::Widget_Label(
            W_TITLE, Torvane::Vector2(screen.x * 0.5f, screen.y * 0.07f),
            Torvane::Vector2(screen.x * 0.9f, screen.y * 0.1f), Torvane::SharedPtr<Torvane::Texture>(), mText,
            "outlined", 0.0f, Torvane::Widget_Label::VA_CENTER, Torvane::Widget_Label::HA_CENTER);
        title->mTextColor = Torvane::Color(26, 77, 43, 255);
        if (mCloseButton)
            title->setLayer(mCloseButton->getLayer());
        mWidgetMgr->addWidget(title, 0);
        mTitlePos = title->getWorldPosition();
        return;
    }
    const Torvane::Language language = Torvane::TextManager::mCurrentLanguage;
    const bool chinese = static_cast<int>(language) == 11 || static_cast<int>(language) == 12;
    // Chinese text is set at 80% scale and gives up only 90% of the padding: a panel 400 wide with
    // 20 on each side wraps at 364 instead of 360. The width uses the paddings read earlier, not
    // the ones set after the text.
    const float panelScale = chinese ? scale * 0.8f : scale;
    const float width = chinese ? panelSize.x - 0.9f * (paddingLeft + paddingRight)
                                : panelSize.x - paddingLeft - paddingRight;
    mPanel->mBaseTextScale = panelScale;
    mPanel->setText(Torvane::LabelFit::wrap(*font, mText, panelScale, width));
    if (chinese)
        mPanel->setTextEdgePaddingPercentSize(0.2f, 0.2f, 0.55f, 0.2f);
    mPanelTextScale = panelScale;
}

void Screen_FullScreenAlert::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet&, Torvane::Widget*)
{
    if (widgetId == W_CLOSE)
        backKeyPressed();
}

void Screen_FullScreenAlert::backKeyPressed()
{
    // The close button and the back key both end up here. Without this latch a second press would
    // refill the timer and start the closing animation again.
    if (mBackRequested)
        return;
    mBackRequested = true;
    mClosing = true;
    mFadeTimer = FADE_SECONDS;
}

void Screen_FullScreenAlert::update(float elapsed, bool isTop)
{
    if (!isTop)
        return;
    mWidgetMgr->update(elapsed);
    if (mFadeTimer <= 0.0f)
        return;
    mFadeTimer -= elapsed;
    if (mFadeTimer < 0.0f) {
        mFadeTimer = 0.0f;
        if (mClosing) {
            Torvane::ScreenManager::popScreen(false, false);
            Torvane::ScreenManager::commitScreenChanges();
        }
    }
    // t runs from 0 to 0.5 when opening and back to 0 when closing. The factor 2 stretches it to
    // 0..1 and therefore has to change together with FADE_SECONDS. With 0.375 left, the curve is
    // read at 0.25 while opening and at 0.75 while closing.
    const float t = mClosing ? mFadeTimer : FADE_SECONDS - mFadeTimer;
    const float c = _curve(2.0f * t);
    // Only the colours use the clamped value; movement keeps c, so a curve that overshoots can
    // still carry widgets past their resting place.
    const float a = std::clamp(c, 0.0f, 1.0f);
    const uint8_t alpha = channel(a * 255.0f);
    // Colour is scaled along with alpha, so a red of 36 becomes 18 at half fade. The loop gives
    // this one colour, taken from the panel, to each label it finds.
    const Torvane::Color faded(channel(mTextColor.r * a), channel(mTextColor.g * a), channel(mTextColor.b * a),
                               channel(mTextColor.a * a));
    for (int id = 0; id <= kLastFadingWidget; ++id) {
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(id))) {
            label->mBGColor = Torvane::Color(alpha, alpha, alpha, alpha);
            label->mTextColor = faded;
        }
    }
    const Torvane::Vector2 screen = Torvane::ScreenCoord::sScreenSize;
    if (mPanel) {
        // The curve is applied a second time for size. Panel and text share the factor 0.5 + 0.5 *
        // grown, so they grow from half to full size in step, while the angle turns from 0.3 below
        // its resting value.
        const float grown = _curve(c);
        mPanel->setLocalAngle(c * 0.3f - 0.3f + mPanelAngle);
        mPanel->mTextScale = (mPanelTextScale + mPanelTextScale * grown) * 0.5f;
        mPanel->_setTextTopLeft();
        mPanel->setLocalScale(Torvane::Vector2(0.5f + 0.5f * grown, 0.5f + 0.5f * grown));
    }
    if (mCloseButton) {
        // The button keeps its height and comes in from the right: at width 320 with a resting x
        // of 224, it starts at 480 and is at 352 when c is 0.5.
        const Torvane::Vector2 start(screen.x * 1.5f, mCloseButtonPos.y);
        mCloseButton->setLocalPosition(start + (mCloseButtonPos - start) * c);
    }
    if (Torvane::Widget* title = mWidgetMgr->getWidget(W_TITLE)) {
        const Torvane::Vector2 start(mTitlePos.x, -0.2f * screen.y);
        title->setLocalPosition(start + (mTitlePos - start) * c);
    }
}

void Screen_FullScreenAlert::draw(int layer)
{
    if (layer == 0)
        return;
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    setScreenProjection();
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, -1);
    mSpriteBatch.flush();
}

} // namespace Rururuvo
