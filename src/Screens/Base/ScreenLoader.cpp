/*
 * Builds the game's screens on request from the screen manager. install() creates one loader and
 * registers its screenFromName() as a callback. The manager then calls that with a request holding
 * an id, and createScreen() supplies the object that goes back in the same request. The only
 * shared state is sInstance, which doubles as the mark that the callback is registered. An id
 * without a case comes back as null, so whoever reads the request has to check for it.
 */
#include "Screens/Base/ScreenLoader.h"

#include "Containers/SharedPtr.h"
#include "Editor/Screen_AchievementsTest.h"
#include "Editor/Screen_AnimationTest.h"
#include "Editor/Screen_Editor.h"
#include "Editor/Screen_EditorObjectEditor.h"
#include "Editor/Screen_EditorObjectSelect.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Screens/System/Screen_Dialogue.h"
#include "Screens/System/Screen_FullScreenAlert.h"
#include "Screens/System/Screen_GameTransition.h"
#include "Screens/System/Screen_GraphicsContextRestore.h"
#include "Screens/Choosers/Screen_Hub.h"
#include "Screens/Choosers/Screen_LevelSelect.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Results/Screen_MenuOverlay.h"
#include "Screens/System/Screen_PerformanceTest.h"
#include "Screens/Results/Screen_Popup.h"
#include "Screens/Menus/Screen_AgeGate.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Screens/Choosers/Screen_WorldSelect.h"
#include "Screens/Menus/Screen_SettingsProfile.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Screens/Choosers/Screen_Upsell.h"
#include "Screens/Extras/Screen_Credits.h"
#include "Screens/Extras/Screen_DovelDemo.h"
#include "Screens/Extras/Screen_KorrinUpsell.h"
#include "Screens/Extras/Screen_Processing.h"
#include "Screens/Extras/Screen_UpsellTillowmere2.h"
#include "Screens/Galleries/Screen_Achievements.h"
#include "Screens/Galleries/Screen_Challenges.h"
#include "Screens/Galleries/Screen_Collectibles.h"
#include "Screens/Galleries/Screen_FoodPyramid.h"
#include "Screens/Stories/Screen_ComicStrip.h"
#include "Screens/Stories/Screen_MysteryShow.h"
#include "Screens/Stories/Screen_PuppetShow.h"
#include "Utilities/Callback.h"

namespace Rururuvo {

ScreenLoader* ScreenLoader::sInstance = nullptr;

// Each call makes a new object, so asking twice for one id gives two separate screens, and nothing
// here keeps the pointer. The constructors get no arguments, so whatever a screen needs to know
// has to reach it after this. For example, 38 (ST_AgeGate) gives a Screen_AgeGate, while 24 falls
// to the default and gives null. A new id needs a case here as well as its entry in ScreenTypes.
Torvane::GameScreen* ScreenLoader::createScreen(unsigned int screenId)
{
    switch (screenId) {
    case ST_WaterTest:
        return new Screen_WaterTest();
    case ST_MainMenu:
        return new Screen_MainMenu();
    case ST_LevelSelect:
        return new Screen_LevelSelect();
    case ST_WorldSelect:
        return new Screen_WorldSelect();
    case ST_Settings:
        return new Screen_Settings();
    case ST_Dialogue:
        return new Screen_Dialogue();
    case ST_FullScreenAlert:
        return new Screen_FullScreenAlert();
    case ST_GameTransition:
        return new Screen_GameTransition();
    case ST_GraphicsContextRestore:
        return new Screen_GraphicsContextRestore();
    case ST_PerformanceTest:
        return new Screen_PerformanceTest();
    case ST_SettingsProfile:
        return new Screen_SettingsProfile();
    case ST_SettingsReset:
        return new Screen_SettingsReset();
    case ST_Languages:
        return new Screen_Languages();
    case ST_AgeGate:
        return new Screen_AgeGate();
    case ST_Popup:
        return new Screen_Popup();
    case ST_MenuOverlay:
        return new Screen_MenuOverlay();
    case ST_Hub:
        return new Screen_Hub();
    case ST_Upsell:
        return new Screen_Upsell();
    case ST_Credits:
        return new Screen_Credits();
    case ST_Processing:
        return new Screen_Processing();
    case ST_KorrinUpsell:
        return new Screen_KorrinUpsell();
    case ST_UpsellTillowmere2:
        return new Screen_UpsellTillowmere2();
    case ST_DovelDemo:
        return new Screen_DovelDemo();
    case ST_Editor:
        return new Screen_Editor();
    case ST_EditorObjectSelect:
        return new Screen_EditorObjectSelect();
    case ST_EditorObjectEditor:
        return new Screen_EditorObjectEditor();
    case ST_Collectibles:
        return new Screen_Collectibles();
    case ST_Achievements:
        return new Screen_Achievements();
    case ST_Challenges:
        return new Screen_Challenges();
    case ST_FoodPyramid:
        return new Screen_FoodPyramid();
    case ST_PuppetShow:
        return new Screen_PuppetShow();
    case ST_ComicStrip:
        return new Screen_ComicStrip();
    case ST_MysteryShow:
        return new Screen_MysteryShow();
    case ST_AnimationTest:
        return new Screen_AnimationTest();
    case ST_AchievementsTest:
        return new Screen_AchievementsTest();
    default:
        return nullptr;
    }
}

// The answer travels back in the request itself, as the callback returns nothing. The cast is
// unchecked, so the pointer must really be to a ScreenLoadParams. Its screenName field is used as
// the numeric id.
void ScreenLoader::screenFromName(void* request)
{
    auto* load = static_cast<Torvane::ScreenManager::ScreenLoadParams*>(request);
    // While the screen's constructor runs, or if it throws, the request holds null rather than
    // whatever it came with.
    load->screen = nullptr;
    load->screen = createScreen(load->screenName);
}

void ScreenLoader::install()
{
    // A second pass would register a second callback and overwrite the only pointer to the first
    // loader.
    if (sInstance)
        return;
    // Has to be assigned before the callback is built, since the callback takes its target from
    // sInstance.
    sInstance = new ScreenLoader();
    Torvane::ScreenManager::addScreenLoader(
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<ScreenLoader>(sInstance, &ScreenLoader::screenFromName)),
        50);
}

// The registered callback was given the bare pointer, so the screen manager must have dropped it
// before another screen is asked for. Clearing sInstance lets install() create and register a
// loader again; without a loader the delete does nothing.
void ScreenLoader::reset()
{
    delete sInstance;
    sInstance = nullptr;
}

} // namespace Rururuvo
