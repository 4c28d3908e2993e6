#pragma once

#include "Database/DatabaseManager.h"
#include "Graphics/CameraController.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "World/GameState.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace WaterTestHud {

// A level screen that never loaded a level: a bare world (no terrain) and
// the heads-up widgets the frame steps touch, added by hand. The steps are
// driven one at a time with a fixed dt, as the frame would call them. Base is
// the plain test or the headless GL one.
template <class Base>
class WaterTestHudBase : public Base {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override
    {
        Base::SetUp();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::FileManager::reset();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::SoundManager::teardown();
        Torvane::Random::seed(5);
        Rururuvo::GameSettings::resetState();
        // The shipped curves (bounce fade, brick bounce) shape the animations.
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        screen = std::make_unique<Rururuvo::Screen_WaterTest>();
        screen->mWorld = new Rururuvo::World(0.8f, 80);
        screen->mCameraController->initCamera(screen->mCamera);
    }

    void TearDown() override
    {
        screen.reset();
        Torvane::SoundManager::teardown();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::FileManager::reset();
        Rururuvo::GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    Torvane::Widget_Label* addLabel(int id, Torvane::Vector2 at = Torvane::Vector2(0.0f, 0.0f),
                                    Torvane::Vector2 size = Torvane::Vector2(10.0f, 10.0f))
    {
        auto* label = new Torvane::Widget_Label(id, at, size);
        screen->mWidgetMgr->addWidget(label, 0);
        return label;
    }

    Torvane::Widget_Label* label(int id) { return dynamic_cast<Torvane::Widget_Label*>(screen->mWidgetMgr->getWidget(id)); }
    bool shown(int id) { return screen->mWidgetMgr->getWidget(id)->mVisible; }

    static Torvane::SharedPtr<Torvane::Texture> texture(const std::string& name)
    {
        return Torvane::SharedPtr<Torvane::Texture>(new Torvane::Texture(name, Torvane::TextureType(0)));
    }

    std::unique_ptr<Rururuvo::Screen_WaterTest> screen;
};

using WaterTestHudTest = WaterTestHudBase<::testing::Test>;

} // namespace WaterTestHud
