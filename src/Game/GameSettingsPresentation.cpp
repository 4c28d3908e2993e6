/*
 * Chooses the fonts for the current text language, loads the water and steam textures, builds
 * suffixed asset names and switches music and sound effects. Font loading starts in loadGameFonts,
 * which compares the loaded face with the wanted one and hands over to loadLanguageFonts only when
 * they differ. That step checks the files, replaces the shared font manager's fonts and then
 * registers images for special code points. reloadGameFonts adds a rebuild of the download notice,
 * which must follow the font change. The sound switches change volume, flag, playback and stored
 * setting together.
 */
#include "Game/GameSettings.h"

#include "Database/DatabaseManager.h"
#include "PlayerData/PlayerDatabaseWrites.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Graphics/GUI/LabelFit.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/Notifications/Notification.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/PropertyList.h"
#include "Widgets/LineBreaks.h"

#include <string>

using Torvane::FileManager;
using Torvane::SharedPtr;
using Torvane::Texture;
using Torvane::Vector2;

namespace Rururuvo {

namespace {

// Both names serve as keys in the font manager and as the font column of the glyph tables, so a
// glyph entry reaches its font only if the strings match.
const char* const kNormal = "normal";
const char* const kOutlined = "outlined";

struct LanguageFonts {
    // Compared with getFaceName() of the loaded normal font, so it has to match the name that font
    // reports. A different spelling would make every loadGameFonts call load the fonts again.
    const char* face;
    const char* normalFile;
    const char* outlinedFile;
    // Set for Japanese, Korean and both Chinese tables; it switches the normal and the outlined
    // font to character wrapping.
    bool wrapAtCharacter;
    // Adds the image for 0xA9 to the normal font. Of the tables that wrap at characters, only the
    // Japanese one leaves it off.
    bool copyrightGlyph;
    // Picks kSmallGlyphs over kLargeGlyphs. The sets whose file names carry 21 or 26 use the small
    // images; those with 34 or 42 use the large ones.
    bool smallGlyphs;
};

const LanguageFonts kJapaneseFonts = {"DFHSGothic Std W7", "/Fonts/DFHS-GothicW7-21.fnt",
                                      "/Fonts/DFHS-GothicW7-26-outline.fnt", true, false, true};
const LanguageFonts kKoreanFonts = {"FBGreen", "/Fonts/FBGreen-34.fnt", "/Fonts/FBGreen-34-outline.fnt", true, true,
                                    false};
const LanguageFonts kSimplifiedChineseFonts = {"DFPShaoNvW5-GB", "/Fonts/DFPShaoNv-26.fnt",
                                               "/Fonts/DFPShaoNv-26-outline.fnt", true, true, true};
const LanguageFonts kTraditionalChineseFonts = {"DFPGirlW7-B5", "/Fonts/DFPGirl-26.fnt",
                                                "/Fonts/DFPGirl-26-outline.fnt", true, true, true};
const LanguageFonts kRussianFonts = {"Dom Casual BT", "/Fonts/DomCasual-42.fnt", "/Fonts/DomCasual-42-outline.fnt",
                                     false, false, false};
const LanguageFonts kDefaultFonts = {"Bleeker", "/Fonts/Bleeker-42.fnt", "/Fonts/Bleeker-42-outline.fnt", false,
                                     false, false};

// Languages without a case of their own, such as English and French, share kDefaultFonts. The
// returned reference stays valid because every table is a namespace constant.
const LanguageFonts& fontsFor(Torvane::Language language)
{
    switch (language) {
    case Torvane::LANGUAGE_JAPANESE:
        return kJapaneseFonts;
    case Torvane::LANGUAGE_KOREAN:
        return kKoreanFonts;
    case Torvane::LANGUAGE_CHINESE_SIMPLIFIED:
        return kSimplifiedChineseFonts;
    case Torvane::LANGUAGE_CHINESE_TRADITIONAL:
        return kTraditionalChineseFonts;
    case Torvane::LANGUAGE_RUSSIAN:
        return kRussianFonts;
    default:
        return kDefaultFonts;
    }
}

// An image drawn in place of a code point. The source rectangle starts at the
// image's top-left corner.
struct ImageGlyph {
    unsigned code;
    // An entry reaches one font only, so a code point wanted in both needs two rows, as 0x272F and
    // 0x272E have.
    const char* font;
    const char* image;
    // The source size is the area cut from the image and the size below it is what gets drawn, so
    // the two may differ. The large 0x2699 entry cuts 60 by 60 and draws 42 by 42.
    float sourceWidth, sourceHeight;
    float width, height;
    float offsetX, offsetY;
    // Distance to the next character, independent of the drawn width: the small 0x2699 image is 60
    // wide but advances 39, its empty border overlapping the neighbours.
    float advance;
};

const ImageGlyph kCopyrightGlyph = {0xA9, kNormal, "/Fonts/circle-c.png", 29, 28, 29, 28, 0, 0, 30};

// Holds the same code points and fonts as kLargeGlyphs. A symbol added to one table needs a row in
// the other, or it will be missing in the languages that use that other table.
const ImageGlyph kSmallGlyphs[] = {
    {0x2606, kNormal, "/Fonts/duck-22.png", 27, 22, 27, 22, 0, 0, 27},
    {0x2620, kNormal, "/Fonts/tolvek_duck-22.png", 27, 22, 27, 22, 0, 0, 27},
    {0x225B, kNormal, "/Fonts/mystery_duck-22.png", 18, 22, 18, 22, 0, 0, 18},
    {0x272F, kNormal, "/Fonts/twitter_char_white-22.png", 40, 29, 40, 29, 0, -4, 40},
    {0x272F, kOutlined, "/Fonts/twitter_char_white_outlined-22.png", 40, 29, 40, 29, 0, -4, 40},
    {0x272E, kNormal, "/Fonts/facebook_char-22.png", 29, 29, 29, 29, 0, -3, 29},
    {0x272E, kOutlined, "/Fonts/facebook_char-22.png", 29, 29, 29, 29, 0, -3, 29},
    {0x24, kNormal, "/Fonts/currency_dollar-22.png", 14, 20, 14, 20, 0, 5, 14},
    {0x20AC, kNormal, "/Fonts/currency_euro-22.png", 19, 22, 19, 22, -1, 4, 17},
    {0xA5, kNormal, "/Fonts/currency_yen-22.png", 16, 20, 16, 20, -1, 4, 17},
    {0xA3, kNormal, "/Fonts/currency_pound-22.png", 14, 20, 14, 20, 0, 5, 15},
    {0x2699, kOutlined, "/Fonts/gear-34.png", 60, 60, 60, 60, -4, -4, 39},
    {0x24B9, kOutlined, "/Fonts/more_ombrel-34.png", 60, 60, 60, 60, -4, -4, 39},
    {0x2708, kOutlined, "/Fonts/globe-34.png", 42, 42, 42, 42, 0, -2, 39},
    {0x2680, kNormal, "/Fonts/collectible-22.png", 15, 22, 15, 22, 0, 0, 27},
    {0x2668, kNormal, "/Fonts/food-22.png", 18, 22, 18, 22, 0, 0, 27},
};

const ImageGlyph kLargeGlyphs[] = {
    {0x2606, kNormal, "/Fonts/duck-34.png", 39, 34, 39, 39, 0, 0, 39},
    {0x2620, kNormal, "/Fonts/tolvek_duck-34.png", 39, 34, 39, 39, 0, 0, 39},
    {0x225B, kNormal, "/Fonts/mystery_duck-34.png", 28, 34, 28, 39, 0, 0, 28},
    {0x272F, kNormal, "/Fonts/twitter_char_white.png", 50, 36, 50, 36, -8, -1, 50},
    {0x272F, kOutlined, "/Fonts/twitter_char_white_outlined.png", 50, 36, 50, 36, -8, -1, 50},
    {0x272E, kNormal, "/Fonts/facebook_char.png", 36, 36, 36, 36, -8, -2, 36},
    {0x272E, kOutlined, "/Fonts/facebook_char.png", 36, 36, 36, 36, -8, -2, 36},
    {0x24, kNormal, "/Fonts/currency_dollar-34.png", 18, 26, 18, 26, 0, 7, 17},
    {0x20AC, kNormal, "/Fonts/currency_euro-34.png", 22, 27, 22, 27, -2, 6, 19},
    {0xA5, kNormal, "/Fonts/currency_yen-34.png", 22, 27, 22, 27, -2, 6, 19},
    {0xA3, kNormal, "/Fonts/currency_pound-34.png", 19, 27, 19, 27, -1, 7, 17},
    {0x2699, kOutlined, "/Fonts/gear-34.png", 60, 60, 42, 42, 0, 0, 39},
    {0x24B9, kOutlined, "/Fonts/more_ombrel-34.png", 60, 60, 42, 42, 0, 0, 39},
    {0x2708, kOutlined, "/Fonts/globe-34.png", 42, 42, 42, 42, 0, 0, 39},
    {0x2680, kNormal, "/Fonts/collectible-34.png", 24, 34, 34, 39, 0, 0, 39},
    {0x2668, kNormal, "/Fonts/food-34.png", 28, 34, 28, 39, 0, 0, 39},
};

SharedPtr<Texture> fetchTexture(const std::string& path)
{
    return Torvane::TextureManager::getManager()->getTexture(path, SharedPtr<Torvane::Callback>(),
                                                             FileManager::PP_PLATFORM_TAGS_FIRST, false);
}

// Adds the image to the single font the entry names. If that font did not load, the glyph is
// skipped and its texture is never requested.
void registerGlyph(const ImageGlyph& glyph)
{
    Torvane::BitmapFont* font = Torvane::FontManager::getInstancePtr()->getFont(glyph.font);
    if (!font)
        return;
    font->addGlyphKey(glyph.code, Torvane::Rect(0, 0, glyph.sourceWidth, glyph.sourceHeight),
                      Vector2(glyph.width, glyph.height), Vector2(glyph.offsetX, glyph.offsetY), glyph.advance,
                      fetchTexture(glyph.image));
}

// Content reads answer before fileExists returns.
class ExistenceCheck {
public:
    // Turns the callback interface into a plain return value: _answer fills mExists while
    // fileExists is still running. The callback holds a raw pointer to this object, so the object
    // has to outlive the answer.
    bool exists(const std::string& path)
    {
        // Cleared on each call because one object checks several files in turn; otherwise a
        // missing second file could inherit the first one's answer.
        mExists = false;
        SharedPtr<Torvane::MemberCallback<ExistenceCheck>> member(
            new Torvane::MemberCallback<ExistenceCheck>(this, &ExistenceCheck::_answer));
        FileManager::getInstancePtr()->fileExists(path, Torvane::static_pointer_cast<Torvane::Callback>(member),
                                                  Torvane::PropertyList(), FileManager::PP_PLATFORM_TAGS_FIRST);
        return mExists;
    }

private:
    void _answer(void* data)
    {
        // A null answer counts as a missing file.
        mExists = data && static_cast<FileManager::FileExistsCallbackParameters*>(data)->exists;
    }

    bool mExists = false;
};

// The download notice's layout holds text in the language's font, so it is
// rebuilt on every call, also when the fonts were already right.
void refreshDownloadNotice()
{
    auto& presenters = NotificationSingleton::getInstancePtr()->mNotifications;
    auto notice = presenters.find("hd_assets");
    // Having no notice registered is a normal case, so it is logged at debug level only.
    if (notice == presenters.end()) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_DEBUG, "no download notice to refresh\n");
        return;
    }
    Notification* presenter = notice->second;
    presenter->buildUI("/Data/Notifications/HD_Assets_notification.xml");
    // Looked up after buildUI so that mLabel refers to the new layout. The cast yields null when
    // widget 1 is absent or is not a label, and the text is then left alone.
    presenter->mLabel = dynamic_cast<Torvane::Widget_Label*>(presenter->mWidgetMgr.getWidget(1));
    if (presenter->mLabel)
        presenter->mLabel->setText(Torvane::TextManager::getString("HD_ASSETS"));
}

void loadLanguageFonts(Torvane::FontManager* fonts, const LanguageFonts& wanted)
{
    // Dropping the fonts first would leave every label blank.
    ExistenceCheck check;
    // Both files must be there. On failure the old face stays loaded, so the next loadGameFonts
    // call sees the mismatch again and retries.
    if (!check.exists(wanted.normalFile) || !check.exists(wanted.outlinedFile)) {
        Torvane::Logger::printf("QLH", Torvane::Logger::SEVERITY_ERROR,
                                "Fonts %s and %s not both present; keeping the loaded fonts\n", wanted.normalFile,
                                wanted.outlinedFile);
        return;
    }

    fonts->removeAllFonts();
    fonts->addFont(kNormal, wanted.normalFile);
    fonts->addFont(kOutlined, wanted.outlinedFile);
    // Fetched only after the old fonts are gone and the new ones added. Wrap mode, glyphs and
    // blend mode belong to the font objects, so each reload has to apply them again.
    Torvane::BitmapFont* normal = fonts->getFont(kNormal);
    Torvane::BitmapFont* outlined = fonts->getFont(kOutlined);
    if (wanted.wrapAtCharacter) {
        if (normal)
            normal->mWrapMode = Torvane::BitmapFont::WRAP_AT_CHARACTER;
        if (outlined)
            outlined->mWrapMode = Torvane::BitmapFont::WRAP_AT_CHARACTER;
    }
    // Labels that break their own lines break them where a reader expects.
    Torvane::LabelFit::setLineBreaker(&LineBreaks::wrap);
    if (wanted.copyrightGlyph)
        registerGlyph(kCopyrightGlyph);
    if (wanted.smallGlyphs) {
        for (const ImageGlyph& glyph : kSmallGlyphs)
            registerGlyph(glyph);
    } else {
        for (const ImageGlyph& glyph : kLargeGlyphs)
            registerGlyph(glyph);
    }
    // Only the outlined font blends additively; the normal one keeps its own mode.
    if (outlined)
        outlined->mBlendMode = Torvane::VCBM_ADDITIVE;
    // Comes last so that notifications pick up fonts that already have their glyphs and modes. The
    // early return above skips it, since no font changed there.
    NotificationSingleton::getInstancePtr()->reloadFont();
}

} // namespace

// The order matters: the notice is laid out with whichever font is loaded at that moment.
void GameSettings::reloadGameFonts()
{
    loadGameFonts();
    refreshDownloadNotice();
}

// The loaded face name is the only record of which set is active. Going from English to French
// asks for "Bleeker" both times and loads nothing, while going to Russian asks for "Dom Casual BT"
// and reloads.
void GameSettings::loadGameFonts()
{
    Torvane::FontManager* fonts = Torvane::FontManager::getInstancePtr();
    fonts->mTextureFolder = "/Fonts/";
    const LanguageFonts& wanted = fontsFor(Torvane::TextManager::mCurrentLanguage);
    Torvane::BitmapFont* loaded = fonts->getFont(kNormal);
    // No normal font at all, as on the first call, also leads to a load.
    if (!loaded || loaded->getFaceName() != wanted.face)
        loadLanguageFonts(fonts, wanted);
}

// Fills the colour, overlay and alpha slots of the shared FluidDescriptions table. Several fluids
// hold the same texture object: water, mud, contaminated water and lava all use waterColour as
// their base.
void GameSettings::loadFluidTextures()
{
    using namespace RururuvoConstants;
    // The comparison is strict, so a memory class of exactly 128 still gets the gpu1 image. Only
    // the base colour depends on this; the overlays are the same for every class.
    const bool fullColour = Torvane::PlatformManager::getInstancePtr()->mMemoryClass > 128;
    SharedPtr<Texture> waterColour =
        fetchTexture(fullColour ? "/Textures/water_color.png" : "/Textures/water_color_gpu1.png");
    SharedPtr<Texture> steamColour = fetchTexture("/Textures/steam_color.png");
    SharedPtr<Texture> contaminatedOverlay = fetchTexture("/Textures/water_color.png");
    SharedPtr<Texture> lavaOverlay = fetchTexture("/Textures/water_color_ooze.png");
    SharedPtr<Texture> steamMurk = fetchTexture("/Textures/steam_murk.png");
    SharedPtr<Texture> mudOverlay = fetchTexture("/Textures/water_color_ooze.png");
    SharedPtr<Texture> waterAlpha = fetchTexture("/Textures/water_alpha.png");
    SharedPtr<Texture> steamAlpha = fetchTexture("/Textures/steam_alpha.png");

    FluidDescriptions[FT_STEAM].colorTexture = steamColour;
    FluidDescriptions[FT_STEAM].overlayTexture = steamMurk;
    FluidDescriptions[FT_STEAM].alphaTexture = steamAlpha;
    FluidDescriptions[FT_WATER].colorTexture = waterColour;
    FluidDescriptions[FT_WATER].overlayTexture = waterColour;
    FluidDescriptions[FT_MUD].colorTexture = waterColour;
    FluidDescriptions[FT_MUD].overlayTexture = mudOverlay;
    FluidDescriptions[FT_CONTAMINATED_WATER].colorTexture = waterColour;
    FluidDescriptions[FT_CONTAMINATED_WATER].overlayTexture = contaminatedOverlay;
    FluidDescriptions[FT_LAVA].colorTexture = waterColour;
    FluidDescriptions[FT_LAVA].overlayTexture = lavaOverlay;
    // Walks the enum by value, so every kind from FT_WATER to FT_LAVA gets the water alpha.
    // FT_STEAM has to stay outside that range, or its own alpha set above would be overwritten.
    for (int kind = FT_WATER; kind <= FT_LAVA; ++kind)
        FluidDescriptions[kind].alphaTexture = waterAlpha;
}

// With the suffix "ice", "pond" becomes "pond_ice"; with no suffix the name comes back unchanged,
// without a trailing underscore.
std::string GameSettings::appendTheme(std::string name)
{
    return themeSuffix.empty() ? name : name + "_" + themeSuffix;
}

std::string GameSettings::appendDuckSuffix(std::string name)
{
    return duckSuffix.empty() ? name : name + "_" + duckSuffix;
}

// The volume is raised before playback starts, so the music is audible from its first moment. The
// choice is stored as 1 or 0 under "MusicOn".
void GameSettings::setMusicOn(bool on)
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (on) {
        sound->setMusicVolume(1.0f);
        musicOn = true;
        sound->playMusicFromGroup(1, false);
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {1, "MusicOn"});
    } else {
        sound->setMusicVolume(0.0f);
        musicOn = false;
        if (sound->isMusicPlaying())
            sound->stopMusic();
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {0, "MusicOn"});
    }
}

// Switching on plays a sound from group 10 after the volume is restored, so the player hears the
// change. Switching off stops nothing and only mutes the volume. The setting is stored as
// "AudioOn", although the flag is soundOn.
void GameSettings::setSFXOn(bool on)
{
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    if (on) {
        sound->setSoundVolume(1.0f);
        soundOn = true;
        sound->playSoundFromGroup(10, 1.0f, 1.0f);
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {1, "AudioOn"});
    } else {
        sound->setSoundVolume(0.0f);
        soundOn = false;
        PlayerDatabaseWrites::store(PlayerDatabaseWrites::PW_SETTING, {0, "AudioOn"});
    }
}

} // namespace Rururuvo
