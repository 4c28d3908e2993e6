/*
 * Builds the carousel from the loaded layout. The layout's template widgets supply positions,
 * sizes and layers and are then hidden, and each pack row gets its own group of widgets, dressed
 * as open, locked or special. Widget ids are the pack ID plus a fixed offset, which is how the
 * dressing methods find what the main loop created. Once all groups exist, the names are brought
 * to one scale and the page to show is selected, using the target and pack states prepared on
 * entry.
 */
#include "Screens/Choosers/Screen_WorldSelect.h"

#include "Database/DatabaseIterator.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "PlayerData/ProgressValue.h"
#include "Text/TextManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Utilities/Logger.h"

#include <algorithm>

namespace Rururuvo {

using Torvane::Vector2;
using Torvane::Widget;
using Torvane::Widget_Label;
using Torvane::Widget_PushButton;

namespace {

const char* const kChannel = "Screen_WorldSelect";
const int kTemplateIds[] = {1, 101, 601, 701, 201, 301, 401, 501};

Torvane::SharedPtr<Torvane::Texture> texture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, Torvane::SharedPtr<Torvane::Callback>(),
                                                             Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// The light plate of the teaser's picture, inside its rim and round
// corners, as shares of the picture's width and height.
const float kTeaserPlateLeft = 7.0f / 128.0f;
const float kTeaserPlateTop = 97.0f / 128.0f;
const float kTeaserPlateRight = 95.0f / 128.0f;
const float kTeaserPlateBottom = 122.0f / 128.0f;

// Grows from 1 at a 320-point screen to 2 at 768 points and wider.
float widthFactor()
{
    // The factor is 1/448, the span from 320 to 768 points: a 544-point screen gives 224/448, so
    // 1.5 in all.
    const float extra = (Torvane::ScreenCoord::sScreenSize.x - 320.0f) * 0.0022321429f;
    return extra > 0.0f ? 1.0f + std::min(extra, 1.0f) : 1.0f;
}

// Brings a font to the common line height: a font with half that height gets scale 2. A missing
// font or one without height gives 1, which also avoids a division by zero.
float fontScale(const char* font)
{
    Torvane::BitmapFont* bitmap = Torvane::FontManager::getInstancePtr()->getFont(font);
    if (!bitmap || bitmap->getLineHeight() <= 0.0f)
        return 1.0f;
    return RururuvoConstants::DESIRED_TEXT_LINE_HEIGHT / bitmap->getLineHeight();
}

// The text wrapped inside the box, its scale lowered from `scale` as far as
// the box needs; the scale used comes back in `scale`.
std::string fitted(const char* font, const std::string& text, float& scale, const Vector2& box)
{
    // Without the font the text comes back unwrapped and the caller's scale is left as it was.
    Torvane::BitmapFont* bitmap = Torvane::FontManager::getInstancePtr()->getFont(font);
    if (!bitmap)
        return text;
    return Torvane::LabelFit::fit(*bitmap, scale, text, scale, box);
}

// The water face of a locked pack: three tiles across, drifting sideways.
void waterFace(Widget_Label* label, const Torvane::Color& colour)
{
    label->setTile(Vector2(3.0f, 1.0f));
    label->setTileOffset(Vector2(0.0f, -0.05f));
    label->setTileAnimation(Vector2(0.01f, 0.0f));
    label->mBGColor = colour;
}

struct Template {
    Widget* widget = nullptr;
    Vector2 position;
    Vector2 size;
    int layer = 0;
};

struct Templates {
    Template button, name, frame, icon, starIcon, starText, lockTop, lockBody;
};

// A missing widget leaves a null pointer and default values, so the templates can be read before
// _buildCarousel has checked that they exist.
Template readTemplate(Torvane::WidgetManager* widgets, int id)
{
    Template result;
    result.widget = widgets->getWidget(id);
    if (result.widget) {
        result.position = result.widget->getWorldPosition();
        result.size = result.widget->getSize();
        result.layer = result.widget->getLayer();
    }
    return result;
}

// Gives an empty texture when the template is missing or not a label.
Torvane::SharedPtr<Torvane::Texture> backgroundOf(const Template& t)
{
    auto* label = dynamic_cast<Widget_Label*>(t.widget);
    return label ? label->mBGTexture : Torvane::SharedPtr<Torvane::Texture>();
}

Torvane::Color textColourOf(const Template& t)
{
    auto* label = dynamic_cast<Widget_Label*>(t.widget);
    return label ? label->mTextColor : Torvane::Color(255, 255, 255, 255);
}

Templates readTemplates(Torvane::WidgetManager* widgets)
{
    Templates t;
    t.button = readTemplate(widgets, 1);
    t.name = readTemplate(widgets, 101);
    t.frame = readTemplate(widgets, 601);
    t.icon = readTemplate(widgets, 701);
    t.starIcon = readTemplate(widgets, 201);
    t.starText = readTemplate(widgets, 301);
    t.lockTop = readTemplate(widgets, 401);
    t.lockBody = readTemplate(widgets, 501);
    return t;
}

} // namespace

// params points to the loader's success flag, and null counts as failure. _closeLayout runs in
// either case, even when no carousel was built.
void Screen_WorldSelect::_finishedLoadingWidgets(void* params)
{
    const bool loaded = params && *static_cast<bool*>(params);
    if (loaded) {
        _buildCarousel();
        _finishHeader();
    }
    _closeLayout();
}

bool Screen_WorldSelect::_buildCarousel()
{
    auto* carousel = dynamic_cast<Torvane::Widget_ScrollableSet*>(mWidgetMgr->getWidget(1005));
    const Templates t = readTemplates(mWidgetMgr);
    // All templates and the carousel are checked before anything is changed, so a false return
    // leaves no half-built pages.
    for (int id : kTemplateIds) {
        if (!mWidgetMgr->getWidget(id)) {
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                    "/Data/SN_WorldSelect-Lite.xml has no template %d; no carousel\n", id);
            return false;
        }
    }
    if (!carousel) {
        Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_ERROR,
                                "/Data/SN_WorldSelect-Lite.xml has no carousel 1005\n");
        return false;
    }

    const float W = Torvane::ScreenCoord::sScreenSize.x;
    carousel->setDistanceBetween(W * 0.665f);
    mButtonBaseSize = t.button.size;
    mIconBaseSize = t.frame.size;
    mBadgeBaseSize = t.icon.size;
    // Hidden but kept, because _specialDress and _lockedDress read the templates again for their
    // pages.
    for (int id : kTemplateIds)
        mWidgetMgr->getWidget(id)->mVisible = false;

    // Must keep the filter and order of _readPackList: mMoveToPack and mTolvekTeaserRow are row
    // numbers from that query and are compared with the rows counted here.
    Torvane::DatabaseIterator rows("ID, PackName, Unlocked, PackType, PackIcon, LockColor, DisplayPackName",
                                   "LevelPackInfo", "ID >= 0 AND Hidden == 0 AND Storyline==?", "ID ASC",
                                   Torvane::DatabaseValues{GameSettings::currentStoryline});
    for (int row = 0; rows.next(); ++row) {
        const int id = rows.getIntAtIndex(0);
        const std::string packName = rows.getStringAtIndex(1);
        const bool unlocked = ProgressValue::read(ProgressValue::PV_FLAG, rows, 2) != 0;
        const int packType = rows.getIntAtIndex(3);
        const std::string icon = "/Textures/" + rows.getStringAtIndex(4) + ".png";
        const Torvane::Color lockColor = rows.getColorAtIndex(5);
        std::string displayKey = rows.getStringAtIndex(6);
        // A pack without a display key is shown under the text for its own name.
        if (displayKey.empty())
            displayKey = packName;

        auto* group = new Torvane::Widget_Group(id + 1901, Vector2(0.0f, 0.0f), t.button.size);
        auto* button = new Widget_PushButton(id, t.button.position, t.button.size, texture(icon), false);
        button->setLayer(t.button.layer);
        auto* name = new Widget_Label(id + 101, t.name.position, t.name.size, Torvane::SharedPtr<Torvane::Texture>(),
                                      Torvane::TextManager::getString(displayKey), "outlined", 0.0f,
                                      Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
        name->setLayer(t.name.layer);
        name->mTextColor = textColourOf(t.name);
        auto* frame = new Widget_Label(id + 601, t.frame.position, t.frame.size, backgroundOf(t.frame));
        frame->setLayer(t.frame.layer);
        // The group, button, name and frame go to the manager before the page is dressed, since
        // the dressing methods look the group and the frame up by id.
        mWidgetMgr->addWidget(group, 0);
        for (auto [widget, priority] : {std::pair<Widget*, int>{button, 1}, {name, 2}, {frame, 2}}) {
            mWidgetMgr->addWidget(widget, priority);
            group->addWidget(widget);
        }

        const bool regular = _isRegularPack(id) && mTolvekTeaserID != id && mMerchID != id;
        const bool hasLevels = GameSettings::packContainsLevels(packName);
        // A regular pack is open exactly when the entry found it open and it has levels.
        const bool playable = regular ? _packOpen(id - mFirstPackID)
                                      : (hasLevels || packType == RururuvoConstants::PT_PAGE) && unlocked;
        // The pack just unlocked is dressed as locked although it is open, so that the reveal has
        // a lock and a water face to work on.
        const bool revealed = row == mMoveToPack && mPackJustUnlocked;

        if (id == mCalendarPromoID) {
            frame->mVisible = false;
            button->setBaseSize(t.frame.size);
            if (mCalendarPromoPackID != -1 && mCalendarPromoSprite) {
                const Vector2 current = mCalendarPromoSprite->getCurrentSize();
                // Scales the sprite to the frame: a sprite 100 wide in a frame 150 wide gets 1.5.
                // A size of zero is left alone, as it would divide by zero.
                if (current.x > 0.0f && current.y > 0.0f)
                    mCalendarPromoSprite->setLocalScale(
                        Vector2(t.frame.size.x / current.x, t.frame.size.y / current.y));
                mCalendarPromoSprite->setLayer(t.frame.layer + 1);
            }
            if (playable) {
                texture("/Textures/world_calendar_promo_0.png");
                button->mNormalTexture = texture("/Textures/world_calendar_promo_3.png");
                button->mHighlightTexture = button->mNormalTexture;
                button->setBaseSize(Vector2(t.frame.size.x * 1.3f, t.frame.size.y * 1.1233333f));
                mCalendarPackPlayable = true;
            }
        } else if (!playable || revealed) {
            _lockedDress(id, row, packType, hasLevels, lockColor, icon, button);
        } else if (id == mTolvekTeaserID || id == mMerchID) {
            _specialDress(id, button, name);
        }

        if (id == mCalendarPromoID)
            name->setText("");
        if (GameSettings::promotionSuffix == "VESTRA_2012" && packName == "LP_DAYS_OF_SUMMER") {
            const Vector2 at(t.button.position.x + 0.025f * t.button.size.x,
                             t.button.position.y + 0.42553192f * t.button.size.y);
            const Vector2 size(1.5f * t.button.size.x, 0.37820515f * t.button.size.x);
            // The banner has two parts, with the front one a layer above the pack's name. Both
            // carry id 1124, so a lookup by that id cannot tell them apart.
            auto* back = new Widget_Label(1124, at, size, texture("/Textures/vestra_world_banner_back.png"));
            back->setLayer(2);
            auto* front = new Widget_Label(1124, at, size, texture("/Textures/vestra_world_banner_front.png"));
            front->setLayer(name->getLayer() + 1);
            for (Widget_Label* banner : {back, front}) {
                mWidgetMgr->addWidget(banner, 3);
                group->addWidget(banner);
            }
        }
        // These pages show no name, so the label is emptied and hidden.
        if (packName == "FULL_VERSION" || packName == "MORE_OMBREL") {
            name->setText("");
            name->mVisible = false;
            if (packName == "MORE_OMBREL")
                mMoreOmbrelRow = row;
        }
        // Groups are added once per row in query order, which makes the carousel index equal to
        // the row.
        carousel->addGroup(group);
    }

    // Has to wait for the loop to end, because the smallest scale is known only when the name
    // labels exist.
    _equaliseNameScales();
    if (auto* slider = dynamic_cast<Torvane::Widget_Slider*>(mWidgetMgr->getWidget(1200))) {
        carousel->linkSlider(slider);
        slider->mVisible = false;
    }
    // Comes last, as it moves the carousel to a page that must already have been added.
    _selectPage();
    return true;
}

void Screen_WorldSelect::_specialDress(int id, Widget_PushButton* button, Widget_Label* name)
{
    const Templates t = readTemplates(mWidgetMgr);
    const float W = Torvane::ScreenCoord::sScreenSize.x;
    const bool teaser = id == mTolvekTeaserID;
    const Vector2 factor = teaser ? Vector2(1.2061539f, 1.2061539f) : Vector2(1.2892308f, 1.0892308f);
    const Vector2 size(t.frame.size.x * factor.x, t.frame.size.y * factor.y);
    button->setBaseSize(size);
    // Positions are centres and y grows downwards. The picture is larger than the frame, so the
    // centre rises by a quarter of the extra height: a frame 100 high grows to about 120.6 for the
    // teaser and moves up by about 5.15.
    Vector2 at(t.frame.position.x, t.frame.position.y + 0.25f * (t.frame.size.y - size.y));
    if (teaser) {
        at.x += 0.5f * 0.063541666f * W + 0.025f * t.frame.size.x;
        at.y += 0.25f * (-0.0984375f * W);
    }
    button->setLocalPosition(at);

    if (Widget* frame = mWidgetMgr->getWidget(id + 601))
        frame->mVisible = false;
    name->setFont("normal");
    name->mTextColor = Torvane::Color(2, 70, 105, 255);
    name->setLayer(t.frame.layer + 10);
    Vector2 nameAt(t.frame.position.x, t.frame.position.y + t.frame.size.y * (teaser ? 0.4f : 0.2857143f));
    if (teaser)
        nameAt.x -= 0.025f * name->getSize().x;
    name->setLocalPosition(nameAt);
    name->setBaseSize(Vector2(name->mBaseSize.x * 0.8f, name->mBaseSize.y));
    float scale = fontScale("normal") * 0.75f * widthFactor();
    Vector2 box;
    if (teaser) {
        // The teaser's words stand centred on its picture's light plate,
        // clear of the dark rim: the name's line alone puts a second line
        // of words on the rim.
        const Vector2 topLeft(at.x + size.x * (kTeaserPlateLeft - 0.5f), at.y + size.y * (kTeaserPlateTop - 0.5f));
        const Vector2 bottomRight(at.x + size.x * (kTeaserPlateRight - 0.5f),
                                  at.y + size.y * (kTeaserPlateBottom - 0.5f));
        // The text is centred on nameAt.x, so the nearer plate edge limits both sides. With 60 for
        // half the name, 50 to the left edge and 70 to the right, the half width is 50 and the box
        // 100 wide.
        const float halfWidth =
            std::min({0.5f * name->getSize().x, nameAt.x - topLeft.x, bottomRight.x - nameAt.x});
        box = Vector2(2.0f * std::max(halfWidth, 0.0f), bottomRight.y - topLeft.y);
        name->setLocalPosition(Vector2(nameAt.x, 0.5f * (topLeft.y + bottomRight.y)));
        const Vector2 worldScale = name->getWorldScale();
        // The box is in world units while the base size is taken before scaling, so a box 100 wide
        // at world scale 2 needs a base of 50.
        if (worldScale.x > 0.0f && worldScale.y > 0.0f)
            name->setBaseSize(Vector2(box.x / worldScale.x, box.y / worldScale.y));
    } else {
        // The words stay on the plate: as wide as the name and no taller than
        // the plate's lower part below the name's centre line allows.
        const float below = at.y + 0.5f * size.y - nameAt.y;
        // Text centred on the line reaches equally far up and down, hence the doubling; a fifth is
        // kept free. With 20 below the line, the height is at most 32.
        box = Vector2(name->getSize().x, std::min(name->getSize().y, 2.0f * std::max(below, 0.0f) * 0.8f));
    }
    // fitted may lower scale, so it has to run before the scale is stored, and the text's corner
    // is placed last, from the final text and scale.
    name->setText(fitted("normal", name->mText, scale, box));
    name->mBaseTextScale = scale;
    name->mTextScale = scale;
    name->_setTextTopLeft();

    if (!teaser)
        return;
    // The badge and the slider mark appear only while PlayerData holds NewTolvekContent with the
    // value 1.
    Torvane::DatabaseIterator fresh("ID", "PlayerData", "EventName=? AND EventValue=1", "",
                                    Torvane::DatabaseValues{"NewTolvekContent"});
    if (!fresh.next())
        return;
    mTolvekBadgeShown = true;
    if (auto* slider = dynamic_cast<Torvane::Widget_Slider*>(mWidgetMgr->getWidget(1200))) {
        // The slider's steps follow the carousel pages, so this takes the row and not the pack's
        // ID.
        slider->mHighlightedStep = mTolvekTeaserRow;
        slider->mHighlightTime = 0.0f;
        slider->mHighlightColor = Torvane::Color::Red;
    }
    // The badge's side is two sevenths of the frame's width, and it sits four ninths of that side
    // up and left: a frame 140 wide gives a side of 40 and a shift of about 17.8.
    const float side = 0.2857143f * t.frame.size.x;
    auto* badge = new Widget_Label(1123,
                                   Vector2(t.frame.position.x - 0.44444445f * side,
                                           t.frame.position.y - 0.44444445f * side),
                                   Vector2(side, side), texture("/Textures/tolvek_new_badge.png"));
    badge->setRotation(-20.0f);
    badge->setLayer(name->getLayer() + 1);
    mWidgetMgr->addWidget(badge, 1);
    // Joins the page's group, which _buildCarousel adds to the carousel after the dressing.
    if (auto* group = dynamic_cast<Torvane::Widget_Group*>(mWidgetMgr->getWidget(id + 1901)))
        group->addWidget(badge);
}

void Screen_WorldSelect::_lockedDress(int id, int row, int packType, bool hasLevels, const Torvane::Color& lockColor,
                                      const std::string& icon, Widget_PushButton* button)
{
    const Templates t = readTemplates(mWidgetMgr);
    auto* group = dynamic_cast<Torvane::Widget_Group*>(mWidgetMgr->getWidget(id + 1901));
    auto* iconLabel = new Widget_Label(id + 701, t.button.position, t.icon.size, texture(icon));
    iconLabel->setLayer(t.icon.layer - 1);
    // Only a regular pack still short of stars shows a requirement; a page
    // outside the pack range, or a pack locked only for want of levels, none.
    const bool counted = _isRegularPack(id) && _starsNeeded(id - mFirstPackID) >= 1;
    // A pack needing 30 stars with 22 collected reads "X 8". The text gets id + 201 and the star
    // picture id + 301, the reverse of their templates, 301 and 201.
    auto* starText = new Widget_Label(id + 201, t.starText.position, t.starText.size,
                                      Torvane::SharedPtr<Torvane::Texture>(),
                                      counted ? "X " + std::to_string(_starsNeeded(id - mFirstPackID)) : "",
                                      "outlined", 0.0f, Widget_Label::VA_CENTER, Widget_Label::HA_LEFT);
    starText->setLayer(t.starIcon.layer);
    starText->mTextColor = textColourOf(t.starText);
    auto* starIcon = new Widget_Label(id + 301, t.starIcon.position, t.starIcon.size, backgroundOf(t.starIcon));
    starIcon->setLayer(t.starText.layer);
    if (!counted) {
        starText->mVisible = false;
        starIcon->mVisible = false;
    }
    auto* lockBody = new Widget_Label(id + 501, t.lockBody.position, t.lockBody.size,
                                      texture("/Textures/Lock_button_body.png"));
    lockBody->setLayer(t.lockBody.layer);
    auto* lockTop = new Widget_Label(id + 401, t.lockTop.position, t.lockTop.size,
                                     texture("/Textures/Lock_button_top.png"));
    lockTop->setLayer(t.lockTop.layer);

    // A levels page without level rows has nothing to count towards, so it shows words on a dark
    // plate and hides the stars even if some are still lacking.
    const bool comingSoon = packType == RururuvoConstants::PT_LEVELS_PAGE && !hasLevels;
    if (comingSoon) {
        button->mNormalTexture = texture("/Textures/dialogue_vinette_dark.png");
        button->mHighlightTexture = button->mNormalTexture;
        button->mColor = Torvane::Color(216, 216, 216, 216);
        button->mTextColor = Torvane::Color(255, 255, 255, 255);
        button->mEdgePaddingH = 0.4f * button->getSize().x;
        button->mEdgePaddingV = 0.15f * button->getSize().y;
        starText->mVisible = false;
        starIcon->mVisible = false;
        float scale = fontScale("normal") * widthFactor() * 0.95f;
        button->setFont("normal");
        // The words get 85% of the button's width and 70% of its height; fitted lowers scale if
        // they need more room, so the scale is stored afterwards.
        button->mText = fitted("normal", Torvane::TextManager::getString("COMING_SOON"), scale,
                               Vector2(0.85f * button->getSize().x, 0.7f * button->getSize().y));
        button->mTextScale = scale;
        button->setLayer(t.frame.layer - 1);
    }
    for (Widget_Label* label : {iconLabel, starText, starIcon, lockBody, lockTop}) {
        mWidgetMgr->addWidget(label, label == iconLabel ? 1 : 2);
        if (group)
            group->addWidget(label);
    }

    Widget_Label* water = nullptr;
    // The water face goes on in one of three ways. The pack being revealed gets a separate label
    // over the button, which keeps its own picture; a coming-soon page also needs one, because its
    // button carries the words; any other locked pack wears the water on the button itself.
    if (row == mMoveToPack && mPackJustUnlocked) {
        // Records the page and the lock's starting colours and sizes while the widgets are still
        // in their locked state.
        mRevealPackID = id;
        water = new Widget_Label(1122, t.button.position, t.button.size, texture("/Textures/lock_gray_water.png"));
        water->setLayer(t.button.layer + 1);
        mStarLabelColor = starText->mTextColor;
        mLockBodySize = lockBody->getSize();
        mLockTopSize = lockTop->getSize();
        mLockColor = lockColor;
        waterFace(water, lockColor);
        mWidgetMgr->addWidget(water, 1);
    } else if (comingSoon) {
        const Vector2 size(button->getSize().x * 0.96f, button->getSize().y * 0.96f);
        // This label has no id of its own, since several coming-soon pages may each have one; it
        // is reached through its group.
        water = new Widget_Label(-1, button->getLocalPosition(), size, texture("/Textures/lock_gray_water.png"));
        water->setLayer(t.button.layer + 1);
        waterFace(water, lockColor);
        mWidgetMgr->addWidget(water, 5);
    } else {
        button->mNormalTexture = texture("/Textures/lock_gray_water.png");
        button->mHighlightTexture = button->mNormalTexture;
        button->setTile(Vector2(3.0f, 1.0f));
        button->setTileOffset(Vector2(0.0f, -0.05f));
        button->setTileAnimation(Vector2(0.01f, 0.0f));
        button->mColor = lockColor;
        // Shrinks the button to 96%, the same share the coming-soon label uses: 200 becomes 192.
        button->setBaseSize(Vector2(button->mBaseSize.x * 0.96f, button->mBaseSize.y * 0.96f));
    }
    // water is still null when the button itself wears the face.
    if (water && group)
        group->addWidget(water);
}

// Gives the regular packs and the coming-soon page the smallest text scale found among them, so
// that 0.9, 0.7 and 0.8 all become 0.7. Pages outside that set keep the scale they were given.
void Screen_WorldSelect::_equaliseNameScales()
{
    std::vector<Widget_Label*> names;
    float smallest = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        if (!_isRegularPack(i) && i != mComingSoonID)
            continue;
        auto* label = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(i + 101));
        if (!label) {
            Torvane::Logger::printf(kChannel, Torvane::Logger::SEVERITY_DEBUG, "name label %d - doesn't exist??\n",
                                    i + 101);
            continue;
        }
        // The first label sets the value outright; starting the minimum from 0 would shrink the
        // names to nothing.
        smallest = names.empty() ? label->mTextScale : std::min(smallest, label->mTextScale);
        names.push_back(label);
    }
    // The base scale changes along with the current one, and the text's corner is placed again
    // because it was worked out for the old scale.
    for (Widget_Label* label : names) {
        label->mBaseTextScale = smallest;
        label->mTextScale = smallest;
        label->_setTextTopLeft();
    }
}

// Expects carousel 1005 to exist, which _buildCarousel has checked. Without a target it jumps to
// the current pack and leaves the reveal timer and step alone; with one it travels there and sets
// both.
void Screen_WorldSelect::_selectPage()
{
    auto* carousel = dynamic_cast<Torvane::Widget_ScrollableSet*>(mWidgetMgr->getWidget(1005));
    // Turns the current pack's index into a row: index 2 behind one special page is row 3.
    const int current = mSpecialRowsBeforeFirstPack + GameSettings::currentLevelPackIndex;
    if (mMoveToPack == -1) {
        carousel->setIndex(current);
    } else {
        if (mMoveToPack == current)
            carousel->setIndex(current);
        else
            carousel->dollyFromTo(current, mMoveToPack, 1.5f);
        mRevealTimer = 2.25f;
        // Back from row to pack index. A result outside the list means the target is a special
        // page, which has no lock state and starts at step 5.
        const int k = mMoveToPack - mSpecialRowsBeforeFirstPack;
        if (k >= 0 && k < static_cast<int>(mPackNames.size())) {
            if (mPackJustUnlocked) {
                // The vector was filled before the unlock and still says closed, so _packOpen
                // would refuse the new pack.
                mPackUnlocked[static_cast<size_t>(k)] = true;
                mRevealStep = 1;
                if (mMoveToPack == GameSettings::currentLevelPackIndex)
                    mRevealTimer = 0.0001f;
            } else {
                mRevealStep = _packOpen(k) ? 5 : 4;
            }
        } else {
            mRevealStep = 5;
        }
        const bool extras = mWidgetMgr->getWidget(1100) != nullptr;
        // These widgets are disabled for the move. 1100 and 1101 are treated as a pair: without
        // 1100 neither is touched.
        for (int id : {1004, 1006, 0, 1100, 1101}) {
            if (id >= 1100 && !extras)
                continue;
            if (Widget* widget = mWidgetMgr->getWidget(id))
                widget->setEnabled(false);
        }
    }
    // Stands last so that its timer and step replace the ones chosen above for the same target.
    if (mShowTolvekReveal) {
        mRevealTimer = 2.025f;
        mRevealStep = 4;
    }
}

} // namespace Rururuvo
