#pragma once

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Game/GameSettings.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Interactive/ObjectKinds.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/PushCommand.h"
#include "Screens/Base/ScreenLoader.h"
#include "Screens/Menus/Screen_MainMenu.h"
#include "Screens/Notifications/NotificationSingleton.h"
#include "Sound/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Clock.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"

namespace TestSupport {

// After a whole game has run in this process: every process-wide service it
// filled goes back to how a new process finds it, so the next run starts cold.
inline void resetGameProcessState()
{
    Rururuvo::ScreenLoader::reset();
    Rururuvo::Screen_MainMenu::resetStatics();
    Rururuvo::NotificationSingleton::reset();
    Torvane::CharacterManager::reset();
    Torvane::PushCommand::Reset();
    Torvane::DeepLink::Reset();
    Torvane::SoundManager::teardown();
    Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
    Torvane::DatabaseManager::reset();
    Torvane::FontManager::getInstancePtr()->removeAllFonts();
    Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
    Torvane::WidgetHelper::reset();
    Torvane::CurveManager::reset();
    Torvane::TextureManager::reset();
    Torvane::TextManager::reset();
    Torvane::FileManager::reset();
    Rururuvo::GameSettings::resetState();
    // The fluids' pictures the boot loaded, made by the texture manager just reset.
    for (RururuvoConstants::FluidDescription& fluid : RururuvoConstants::FluidDescriptions) {
        fluid.colorTexture = Torvane::SharedPtr<Torvane::Texture>();
        fluid.overlayTexture = Torvane::SharedPtr<Torvane::Texture>();
        fluid.alphaTexture = Torvane::SharedPtr<Torvane::Texture>();
    }
    // What the game's start set up for the device and its tuning: the tuning
    // values still bound to the variables of objects that are gone, the
    // random source seeded from the time of day, the screen's size.
    Torvane::ValueTweaker::reset();
    Rururuvo::ObjectKinds::reset();
    Torvane::PlatformManager::reset();
    Torvane::Random::seed(1);
    Torvane::Clock::reset();
    Torvane::ScreenCoord::sScreenSize = Torvane::Vector2();
    Torvane::ScreenCoord::sDesignRes = Torvane::Vector2();
    Torvane::ScreenCoord::sResConvert = Torvane::Vector2();
    Torvane::ScreenCoord::sRealScreenSize = Torvane::Vector2();
    Torvane::ScreenCoord::sRealScreenConvert = Torvane::Vector2();
}

} // namespace TestSupport
