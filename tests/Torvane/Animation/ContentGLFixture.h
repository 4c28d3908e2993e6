#pragma once

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace AnimationTestSupport {

// Fresh file, texture and curve managers over the content tree, drawn with
// the screen projection (y down) on the 64 x 64 target; loader chatter below
// warnings kept out of the output.
class ContentGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
        mSavedScreen = Torvane::ScreenCoord::sScreenSize;
        useScreenProjection();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::FileManager::reset();
        Torvane::Skeleton::resetPendingRequests();
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    }

    void TearDown() override
    {
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::FileManager::reset();
        Torvane::ScreenCoord::sScreenSize = mSavedScreen;
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
        TestSupport::restoreDefaultGLState();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

private:
    Torvane::Vector2 mSavedScreen;
    int32_t mSavedSeverity = 0;
};

} // namespace AnimationTestSupport
