#pragma once

#include <cstdint>

namespace Rururuvo {

// The game's screen ids: screens name each other only by these numbers, and
// the screen loader turns them into screen objects. 0, 24, 33, 35 and every
// number above 38 name no screen.
enum ScreenTypes : uint32_t {
    ST_WaterTest = 1,
    ST_LevelSelect = 2,
    ST_MainMenu = 3,
    ST_WorldSelect = 4,
    ST_MenuOverlay = 5,
    ST_Settings = 6,
    ST_Popup = 7,
    ST_Editor = 8,
    ST_EditorObjectSelect = 9,
    ST_EditorObjectEditor = 10,
    ST_ComicStrip = 11,
    ST_Dialogue = 12,
    ST_Collectibles = 13,
    ST_PuppetShow = 14,
    ST_Credits = 15,
    ST_AnimationTest = 16,
    ST_Achievements = 17,
    ST_AchievementsTest = 18,
    ST_Upsell = 19,
    ST_GraphicsContextRestore = 20,
    ST_PerformanceTest = 21,
    ST_FullScreenAlert = 22,
    ST_Challenges = 23,
    ST_SettingsProfile = 25,
    ST_SettingsReset = 26,
    ST_FoodPyramid = 27,
    ST_Hub = 28,
    ST_MysteryShow = 29,
    ST_DovelDemo = 30,
    ST_GameTransition = 31,
    ST_Languages = 32,
    ST_Processing = 34,
    ST_KorrinUpsell = 36,
    ST_UpsellTillowmere2 = 37,
    ST_AgeGate = 38,
};

} // namespace Rururuvo
