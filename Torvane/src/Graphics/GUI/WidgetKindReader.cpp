/*
 * Transfers the attributes of one layout element to a widget that already exists. apply picks the
 * reader for the widget's kind, which casts to the concrete class and sets its fields, and then
 * runs readBase for the settings shared by all kinds. Many attributes are guarded by has, so an
 * absent one leaves the widget's present value alone; others are written regardless, with whatever
 * the attribute reader yields for a missing name. The order of reads matters where a later
 * attribute overrides an earlier one or where text is fitted to paddings set before it.
 */
#include "Graphics/GUI/WidgetKindReader.h"

#include "Graphics/GUI/WidgetAttributeReader.h"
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
#include "Math/ScreenCoord.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace Torvane {

namespace {

const float kDegreesToRadians = 0.017453292f;
// Layers index the sprite batch and the manager's layer count (layer + 1).
const int kLayerLimit = 1000;
// Swatches are allocated rows x columns.
const int kGridLimit = 256;
// Icon-list counts and paddings are multiplied together as ints.
const int kCountLimit = 10000;

// Truncation toward zero, kept inside the int range whatever the float.
int truncatedInt(float value)
{
    // Converting NaN, an infinity or an out-of-range float to int is undefined in C++, hence the
    // test and the clamp. 2.9 gives 2 and -2.9 gives -2, while 5e9 gives 1000000000, which fits a
    // 32-bit int.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f));
}

// "<all>" sets four sides; else "<all>L" asks for all four per-side values.
// Missing sides read as 0 after the message.
void readSides(const WidgetAttributeReader& reader, const std::string& all, float sides[4])
{
    // The order left, right, top, bottom is also the argument order of the setPadding calls that
    // receive the array.
    static const char* const kSuffixes[4] = {"L", "R", "T", "B"};
    if (reader.has(all.c_str())) {
        // The common value wins: with it present, per-side attributes are not looked at.
        std::fill(sides, sides + 4, reader.parseFloat(all.c_str()));
        return;
    }
    std::fill(sides, sides + 4, 0.0f);
    // The left side is the switch for per-side reading; without it all four stay 0.
    if (!reader.has((all + "L").c_str()))
        return;
    for (int i = 0; i < 4; ++i) {
        const std::string name = all + kSuffixes[i];
        if (!reader.has(name.c_str())) {
            reader.complain(name.c_str(),
                            "is missing: to use separate padding for each side, you must assign padding to every side");
            // One message is enough, so the check stops at the first missing side. The sides that
            // are present are still used below.
            break;
        }
    }
    for (int i = 0; i < 4; ++i)
        sides[i] = reader.parseFloat((all + kSuffixes[i]).c_str());
}

// "<mm>" in millimetres, else "<screen>" with the optional aspect.
Vector2 readSubSize(const WidgetAttributeReader& reader, const char* mm, const char* screen, const char* aspectName)
{
    Vector2 size = reader.parseRealWorldToScreen(mm);
    // A zero size stands for "no millimetre size given", so an explicit 0 in millimetres also
    // falls through to the screen value.
    if (size == Vector2::Zero) {
        size = reader.parseScreenCoordToScreen(screen);
        float aspect = 1.0f;
        // The aspect is width divided by height and replaces the height: a width of 100 with
        // aspect 2 gives a height of 50. It is not applied to a millimetre size.
        if (reader.parseAspectRatio(aspectName, aspect))
            size.y = size.x / aspect;
    }
    return size;
}

// Attributes whose empty value counts as absent.
bool readNonEmpty(const WidgetAttributeReader& reader, const char* name, std::string& value)
{
    value = reader.parseString(name);
    return !value.empty();
}

} // namespace

void WidgetKindReader::apply(const WidgetAttributeReader& reader, Widget* widget, Widget* parent)
{
    // The static_casts in the readers rely on mWidgetType naming the real class of the object.
    // Kinds without a case have no attributes of their own here and get only the base ones.
    switch (widget->mWidgetType) {
    case WT_PUSH_BUTTON:
        _readPushButton(reader, widget);
        break;
    case WT_TIMED_BUTTON:
        _readTimedButton(reader, widget);
        break;
    case WT_SPINNER:
        _readSpinner(reader, widget);
        break;
    case WT_COLOR_PICKER:
        _readColorPicker(reader, widget);
        break;
    case WT_ICON_LIST:
        // The only reader that needs the parent, because it works out the widget's position again
        // from the icon size.
        _readIconList(reader, widget, parent);
        break;
    case WT_CANVAS:
        _readCanvas(reader, widget);
        break;
    case WT_TOGGLE:
        _readToggle(reader, widget);
        break;
    case WT_SLIDER:
        _readSlider(reader, widget);
        break;
    case WT_LABEL:
        _readLabel(reader, widget);
        break;
    case WT_PROGRESS_BAR:
        _readProgressBar(reader, widget);
        break;
    case WT_MOVING_TEXT_BOX:
        _readMovingTextBox(reader, widget);
        break;
    case WT_SLIDEWHEEL:
        _readSlideWheel(reader, widget);
        break;
    default:
        break;
    }
    // Runs last for every kind, so the shared settings are applied to a widget whose own
    // attributes are already in place.
    readBase(reader, widget);
}

void WidgetKindReader::readBase(const WidgetAttributeReader& reader, Widget* widget)
{
    if (reader.has("visible"))
        widget->mVisible = reader.parseBool("visible");
    if (reader.has("enabled"))
        widget->setEnabled(reader.parseBool("enabled"));
    if (reader.has("blocksTouches"))
        widget->mBlocksTouches = reader.parseBool("blocksTouches");
    if (reader.has("orientation")) {
        // Compared in lower case; any unknown word means portrait.
        const std::string orientation = StringHelper::toLower(reader.parseString("orientation"));
        if (orientation == "portrait_down")
            widget->mOrientation = WO_PORTRAIT_DOWN;
        else if (orientation == "landscape_up")
            widget->mOrientation = WO_LANDSCAPE_UP;
        else if (orientation == "landscape_down")
            widget->mOrientation = WO_LANDSCAPE_DOWN;
        else
            widget->mOrientation = WO_PORTRAIT;
        // The bounding box depends on the orientation, which was written straight to the field, so
        // it has to be recomputed here.
        widget->_updateAABB();
    }
    if (reader.has("layer")) {
        const int layer = reader.parseInt("layer", kLayerLimit);
        // A negative layer becomes 1, while 0 is kept as given.
        widget->setLayer(layer < 0 ? 1 : layer);
    }
}

void WidgetKindReader::_readPushButton(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* button = static_cast<Widget_PushButton*>(widget);
    if (reader.has("texNormalName")) {
        // The field is set directly, so the tiling has to be applied again by hand; the same goes
        // for the highlight texture.
        button->mNormalTexture = reader.parseTexture("texNormalName");
        button->_applyTile();
    }
    if (reader.has("texHilightName")) {
        button->mHighlightTexture = reader.parseTexture("texHilightName");
        button->_applyTile();
    }
    // The paddings come before the words: a word fitted to the default
    // padding would keep the line breaks that narrower box needed.
    const Vector2 size = button->getSize();
    // Paddings go from general to specific, and the later line wins. With edgePadding 8 and
    // edgePaddingH 12 the result is 12 horizontally and 8 vertically. At each level an absolute
    // value beats a relative one, and a relative one is a share of the button size: 0.1 on a 200
    // by 50 button gives 20 and 5.
    if (reader.has("edgePadding")) {
        button->mEdgePaddingH = button->mEdgePaddingV = reader.parseFloat("edgePadding");
    } else if (reader.has("edgePaddingRelative")) {
        const float relative = reader.parseFloat("edgePaddingRelative");
        button->mEdgePaddingH = relative * size.x;
        button->mEdgePaddingV = relative * size.y;
    }
    if (reader.has("edgePaddingH"))
        button->mEdgePaddingH = reader.parseFloat("edgePaddingH");
    else if (reader.has("edgePaddingRelativeH"))
        button->mEdgePaddingH = reader.parseFloat("edgePaddingRelativeH") * size.x;
    if (reader.has("edgePaddingV"))
        button->mEdgePaddingV = reader.parseFloat("edgePaddingV");
    else if (reader.has("edgePaddingRelativeV"))
        button->mEdgePaddingV = reader.parseFloat("edgePaddingRelativeV") * size.y;
    std::string text;
    if (readNonEmpty(reader, "font", text))
        button->setFont(text);
    if (readNonEmpty(reader, "text", text)) {
        // This string is passed through TextManager, whereas textNT below is shown as written and
        // replaces it if both are given. mText is a plain field, so the font has to be refitted
        // after each change.
        button->mText = TextManager::getString(text);
        button->_resizeFont();
    }
    if (readNonEmpty(reader, "textNT", text)) {
        button->mText = text;
        button->_resizeFont();
    }
    if (reader.has("reactOnDown"))
        button->mReactOnDown = reader.parseBool("reactOnDown");
    if (reader.has("angleDegrees"))
        button->setRotation(reader.parseFloat("angleDegrees"));
    if (reader.has("hilightColorRGB")) {
        button->mHighlightColor = reader.parseColor("hilightColorRGB");
        // The highlight colour also serves the text unless textHilightColorRGB, read further down,
        // says otherwise. Swapping the two reads would lose the separate text colour.
        button->mTextHighlightColor = button->mHighlightColor;
    }
    if (reader.has("textColorRGB"))
        button->mTextColor = reader.parseColor("textColorRGB");
    if (reader.has("textHilightColorRGB"))
        button->mTextHighlightColor = reader.parseColor("textHilightColorRGB");
    if (reader.has("disabledColorRGB"))
        button->mDisabledColor = reader.parseColor("disabledColorRGB");
    if (reader.has("disabledTextColorRGB"))
        button->mDisabledTextColor = reader.parseColor("disabledTextColorRGB");
    if (reader.has("textOffset"))
        button->mTextOffset = reader.parsePair("textOffset");
    else if (reader.has("textOffsetRelative"))
        button->mTextOffset = reader.parsePair("textOffsetRelative") * size;
    if (reader.has("textHilightOffset"))
        button->mTextHighlightOffset = reader.parsePair("textHilightOffset");
    else if (reader.has("textHilightOffsetRelative"))
        button->mTextHighlightOffset = reader.parsePair("textHilightOffsetRelative") * size;
}

void WidgetKindReader::_readTimedButton(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* button = static_cast<Widget_TimedButton*>(widget);
    // No has tests here: the three settings are written on every call, so an absent attribute also
    // replaces what the widget held.
    button->setActiveTexture(reader.parseTexture("texActiveName"));
    button->setInactiveTexture(reader.parseTexture("texInactiveName"));
    button->mMaxTime = reader.parseFloat("maxTime");
}

void WidgetKindReader::_readSpinner(const WidgetAttributeReader& reader, Widget* widget)
{
    static_cast<Widget_Spinner*>(widget)->setTexture(reader.parseTexture("texName"));
}

void WidgetKindReader::_readColorPicker(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* picker = static_cast<Widget_ColorPicker*>(widget);
    picker->mColumns = reader.parseInt("columnCount", kGridLimit);
    // The swatches depend on columns, rows, edge amount and padding, all set as plain fields, so
    // they are set up again after each change. A new field that affects the grid needs the same
    // call after it.
    picker->_setupColorSwatches();
    picker->mRows = reader.parseInt("rowCount", kGridLimit);
    picker->_setupColorSwatches();
    picker->mEdgeAmount = reader.parseFloat("edgeAmount");
    picker->_setupColorSwatches();
    picker->mEdgePadding = truncatedInt(reader.parseFloat("edgePadding"));
    picker->_setupColorSwatches();
    picker->setBGTexture(reader.parseTexture("texBGName"));
    picker->setSwatchTexture(reader.parseTexture("texSwatchName"));
    picker->setSwatchHilightTexture(reader.parseTexture("texSwatchHilightName"));
    picker->mFireOnUp = reader.parseBool("fireOnUp");
}

void WidgetKindReader::_readIconList(const WidgetAttributeReader& reader, Widget* widget, Widget* parent)
{
    auto* list = static_cast<Widget_IconList*>(widget);
    const Vector2 iconSize = readSubSize(reader, "iconSizeMM", "iconSize", "forceIconAspect");
    const int iconsPerRow = reader.parseInt("iconsPerRow", kCountLimit);
    const int heightMM = reader.parseInt("listHeightMM", kCountLimit);
    // The millimetre height is used whenever it is not negative, 0 included. Otherwise listHeight
    // is a share of the screen height: 0.5 on a screen 768 high gives 384.
    const float listHeight = heightMM >= 0 ? heightMM * ScreenCoord::sRealScreenConvert.y
                                           : reader.parseFloat("listHeight") * ScreenCoord::sScreenSize.y;
    // The position is worked out with the icon size rather than the list size, so iconSize has to
    // be read before this.
    list->setLocalPosition(reader.parsePositionToScreen(parent, iconSize));
    const int edgePadding = reader.parseInt("edgePadding", kCountLimit);
    const int iconPadding = reader.parseInt("iconPadding", kCountLimit);
    list->setIconListSizes(iconSize, iconsPerRow, truncatedInt(listHeight), edgePadding, iconPadding);
    list->setBGTexture(reader.parseTexture("texBGName"));
    list->setScrollBarTexture(reader.parseTexture("texScrollBarName"));
    list->setIconHilightTexture(reader.parseTexture("texIconHilightName"));
    // Icons are numbered from 0 without gaps: with icon0, icon1 and icon3 the list ends after two.
    // The loop has no other limit, and the index is passed on along with the icon.
    for (int i = 0;; ++i) {
        const SharedPtr<Texture> icon = reader.parseTexture(("icon" + StringHelper::intToStr(i)).c_str());
        // A texture the manager could not load ends the list like a missing name.
        if (!icon || icon->name_ == NO_TEXTURE)
            break;
        list->addIcon(icon, i);
    }
}

void WidgetKindReader::_readCanvas(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* canvas = static_cast<Widget_Canvas*>(widget);
    // Both limits keep the canvas's own values unless the layout names them.
    if (reader.has("tapDuration"))
        canvas->mTapDuration = reader.parseFloat("tapDuration");
    if (reader.has("tapDistance"))
        canvas->mTapDistance = reader.parseFloat("tapDistance");
}

void WidgetKindReader::_readToggle(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* toggle = static_cast<Widget_Toggle*>(widget);
    if (reader.has("font"))
        toggle->setFont(reader.parseString("font"));
    // Captions are taken as written, without the TextManager lookup that the text of buttons and
    // labels goes through.
    if (reader.has("textOn"))
        toggle->mTextOn = reader.parseString("textOn");
    if (reader.has("textOff"))
        toggle->mTextOff = reader.parseString("textOff");
    if (reader.has("texOnName"))
        toggle->setTextureOn(reader.parseTexture("texOnName"));
    if (reader.has("texOffName"))
        toggle->setTextureOff(reader.parseTexture("texOffName"));
    if (reader.has("align")) {
        // Only "leftright", in any letter case, selects the side-by-side layout; any other word
        // gives the stacked one.
        const bool leftRight = StringHelper::toLower(reader.parseString("align")) == "leftright";
        toggle->mCaptionLayout = leftRight ? Widget_Toggle::CL_LEFT_RIGHT : Widget_Toggle::CL_RIGHT_STACKED;
    }
    if (reader.has("textColorRGB"))
        toggle->mTextColor = reader.parseColor("textColorRGB");
    if (reader.has("textScale")) {
        const float scale = reader.parseFloat("textScale");
        // A scale of 0 would leave no visible text, so it is read as 1.
        toggle->mTextScale = scale == 0.0f ? 1.0f : scale;
    }
    if (reader.has("startOn"))
        toggle->mOn = reader.parseBool("startOn");
}

void WidgetKindReader::_readSlider(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* slider = static_cast<Widget_Slider*>(widget);
    if (reader.has("texBGName"))
        slider->mBGTexture = reader.parseTexture("texBGName");
    if (reader.has("texHandleName"))
        slider->mHandleTexture = reader.parseTexture("texHandleName");
    if (reader.has("texStepName")) {
        slider->mStepTexture = reader.parseTexture("texStepName");
        // Naming a step texture is also what turns the step marks on.
        slider->mShowSteps = true;
    }
    if (reader.has("texLineName"))
        slider->mLineTexture = reader.parseTexture("texLineName");
    if (reader.has("minSlideVal"))
        slider->mMinimum = reader.parseFloat("minSlideVal");
    if (reader.has("maxSlideVal"))
        slider->mMaximum = reader.parseFloat("maxSlideVal");
    if (reader.has("slideStep")) {
        // Values are divided by the step: 0 or less would make them NaN.
        const float step = reader.parseFloat("slideStep");
        // NaN fails this comparison as well and is refused together with 0 and negative steps,
        // leaving the previous step in force.
        if (step > 0.0f)
            slider->mStep = step;
        else
            reader.complain("slideStep", "is not above 0, ignored");
    }
    // Either attribute is enough to set the size; readSubSize then prefers the millimetre one.
    // Without this test a layout that names neither would overwrite the handle's present size.
    if (reader.has("handleSizeMM") || reader.has("handleSize"))
        slider->setHandleSize(readSubSize(reader, "handleSizeMM", "handleSize", "forceHandleAspect"));
    if (reader.has("stepSizeMM") || reader.has("stepSize"))
        slider->setStepSize(readSubSize(reader, "stepSizeMM", "stepSize", "forceStepAspect"));
    // The layout gives degrees and the field holds radians: 90 becomes about 1.571.
    if (reader.has("handleAngle"))
        slider->mHandleAngle = reader.parseFloat("handleAngle") * kDegreesToRadians;
}

void WidgetKindReader::_readLabel(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* label = static_cast<Widget_Label*>(widget);
    std::string text;
    if (readNonEmpty(reader, "font", text))
        label->setFont(text);
    // The looked-up text comes first and the literal textNT second, so the literal one stays if a
    // layout has both.
    if (readNonEmpty(reader, "text", text))
        label->setText(TextManager::getString(text));
    if (readNonEmpty(reader, "textNT", text))
        label->setText(text);
    if (reader.has("texBGName"))
        label->setBGTexture(reader.parseTexture("texBGName"));
    if (readNonEmpty(reader, "valign", text)) {
        const std::string align = StringHelper::toLower(text);
        // Unknown words centre the label on this axis. The alignment is a plain field, so the text
        // origin has to be computed again afterwards; the horizontal case below works the same
        // way.
        label->mVAlign = align == "top" ? Widget_Label::VA_TOP
                         : align == "bottom" ? Widget_Label::VA_BOTTOM
                                             : Widget_Label::VA_CENTER;
        label->_setTextTopLeft();
    }
    if (readNonEmpty(reader, "halign", text)) {
        const std::string align = StringHelper::toLower(text);
        label->mHAlign = align == "left" ? Widget_Label::HA_LEFT
                         : align == "right" ? Widget_Label::HA_RIGHT
                                            : Widget_Label::HA_CENTER;
        label->_setTextTopLeft();
    }

    static const char* const kPaddings[] = {"textPadding", "paddingL", "paddingR", "paddingT",
                                            "paddingB",    "paddingV", "paddingH"};
    // The padding is replaced as a whole, so it is touched only if at least one of these names is
    // present. Otherwise the label would lose its own padding.
    if (std::any_of(std::begin(kPaddings), std::end(kPaddings), [&](const char* name) { return reader.has(name); })) {
        const float padding = reader.parseFloat("textPadding");
        // Each side takes its own value or else textPadding, and the V and H pairs override both.
        // With textPadding 4, paddingL 10 and paddingV 2 the result is left 10, right 4, top 2 and
        // bottom 2.
        float left = reader.has("paddingL") ? reader.parseFloat("paddingL") : padding;
        float right = reader.has("paddingR") ? reader.parseFloat("paddingR") : padding;
        float top = reader.has("paddingT") ? reader.parseFloat("paddingT") : padding;
        float bottom = reader.has("paddingB") ? reader.parseFloat("paddingB") : padding;
        if (reader.has("paddingV"))
            top = bottom = reader.parseFloat("paddingV");
        if (reader.has("paddingH"))
            left = right = reader.parseFloat("paddingH");
        label->setPadding(left, right, top, bottom);
    }

    if (reader.has("angleDegrees"))
        label->setRotation(reader.parseFloat("angleDegrees"));
    if (reader.has("bgBlendColorRGBA"))
        label->mBGColor = reader.parseColorRGBA("bgBlendColorRGBA");
    if (reader.has("numTiles")) {
        const Vector2 tiles = reader.parsePair("numTiles");
        // The two-argument setTile is used only when the layout gives a valid aspect, so the
        // initial 1 is not passed on by itself.
        float aspect = 1.0f;
        if (reader.parseAspectRatio("tileForceAspect", aspect))
            label->setTile(tiles, aspect);
        else
            label->setTile(tiles);
        // An offset counts only together with numTiles; alone it is ignored.
        if (reader.has("tileOffset"))
            label->setTileOffset(reader.parsePair("tileOffset"));
    }
    if (reader.has("textColorRGB"))
        label->mTextColor = reader.parseColor("textColorRGB");
    const float scale = reader.parseFloat("textScale");
    // A scale of 0 means "leave it", unlike in the toggle, where it becomes 1. Both scale fields
    // get the same value, and the text origin is then recomputed for the new size.
    if (scale != 0.0f) {
        label->mBaseTextScale = label->mTextScale = scale;
        label->_setTextTopLeft();
    }
}

void WidgetKindReader::_readProgressBar(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* bar = static_cast<Widget_ProgressBar*>(widget);
    // One attribute carries a list of names: the first is the background, the second the fill, and
    // further ones are ignored. A texture that comes back null leaves the bar's present one in
    // place.
    const std::vector<std::string> names = reader.getTextureNames("texName");
    if (!names.empty()) {
        const SharedPtr<Texture> background = reader.getTexture(names[0]);
        if (background)
            bar->setBGTexture(background);
    }
    if (names.size() > 1) {
        const SharedPtr<Texture> fill = reader.getTexture(names[1]);
        if (fill)
            bar->setFillTexture(fill);
    }
    float sides[4];
    readSides(reader, "fillPadding", sides);
    bar->setPadding(sides[0], sides[1], sides[2], sides[3]);
    const std::string mode = reader.parseString("fillMode");
    // The mode is compared without lowering its case, so "stretch" and "repeat" match only in that
    // spelling; an absent mode or any other word means crop.
    bar->mFillMode = mode == "stretch"  ? Widget_ProgressBar::FM_STRETCH
                     : mode == "repeat" ? Widget_ProgressBar::FM_REPEAT
                                        : Widget_ProgressBar::FM_CROP;
    // Padding, mode and step are written on every call, so leaving repeatStep out sets 0.1 rather
    // than keeping an earlier value.
    bar->mRepeatStep = reader.has("repeatStep") ? reader.parseFloat("repeatStep") : 0.1f;
}

void WidgetKindReader::_readMovingTextBox(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* box = static_cast<Widget_MovingTextBox*>(widget);
    box->setBGTexture(reader.parseTexture("texBGName"));
    const std::string font = reader.parseString("font");
    // An absent font selects "normal", so the box gets a defined font on each call.
    box->setFont(font.empty() ? "normal" : font);
    const std::string direction = StringHelper::toLower(reader.parseString("textMoveDirection"));
    // Left is the direction for a missing or unknown word.
    box->mDirection = direction == "right"  ? Widget_MovingTextBox::TMD_RIGHT
                      : direction == "up"   ? Widget_MovingTextBox::TMD_UP
                      : direction == "down" ? Widget_MovingTextBox::TMD_DOWN
                                            : Widget_MovingTextBox::TMD_LEFT;
    float sides[4];
    readSides(reader, "textPadding", sides);
    box->setPadding(sides[0], sides[1], sides[2], sides[3]);
    if (reader.has("speed")) {
        const float speed = reader.parseFloat("speed");
        // Speeds that truncate to 0 are ignored and the box keeps its own: 0.5 is dropped, while
        // 1.5 and -1.5 are stored unrounded. NaN fails the test too.
        if (std::fabs(std::trunc(speed)) >= 1.0f)
            box->mSpeed = speed;
    }
    // Without the attribute the colour is reset to this default, whereas the background colour and
    // the scale below are left alone.
    box->mTextColor = reader.has("textColorRGB") ? reader.parseColor("textColorRGB") : Color(0, 0, 0, 255);
    if (reader.has("bgBlendColorRGB"))
        box->mBGColor = reader.parseColor("bgBlendColorRGB");
    const float scale = reader.parseFloat("textScale");
    if (scale != 0.0f)
        box->mTextScale = scale;
}

void WidgetKindReader::_readSlideWheel(const WidgetAttributeReader& reader, Widget* widget)
{
    auto* wheel = static_cast<Widget_SlideWheel*>(widget);
    // All three settings are optional and plain fields; a missing one keeps the wheel's value.
    if (reader.has("texName"))
        wheel->mTexture = reader.parseTexture("texName");
    if (reader.has("warp_uv"))
        wheel->mWarp = reader.parseBool("warp_uv");
    if (reader.has("uv_scale"))
        wheel->mUVScale = reader.parsePair("uv_scale");
}

} // namespace Torvane
