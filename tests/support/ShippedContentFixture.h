#pragma once

#include "support/HeadlessGL.h"

#include "Game/GameSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

// The shipped content tree as the screens' GL tests read it: texture
// settings, the English text table and the game's fonts, and checks that what
// a screen shows comes from that tree.
namespace ShippedContent {

// Serves CONTENT_DIR and loads what every screen needs from it. A content
// base path, when given, is set before the fonts load.
inline void load(const char* contentBasePath = nullptr)
{
    Torvane::FileManager::reset();
    Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
    Torvane::TextureManager::reset();
    Torvane::TextureManager::getManager()->loadTextureSettings("/Data/textureSettings.xml");
    Torvane::CurveManager::reset();
    Torvane::WidgetHelper::reset();
    Torvane::TextManager::reset();
    Torvane::TextManager::loadScriptFromTSV("/Script/VL.txt", {Torvane::LANGUAGE_ENGLISH_NTSC});
    Rururuvo::GameSettings::resetState();
    if (contentBasePath)
        Rururuvo::GameSettings::ContentBasePath = contentBasePath;
    Rururuvo::GameSettings::reloadGameFonts();
}

// Undoes load.
inline void unload()
{
    Torvane::FontManager::getInstancePtr()->removeAllFonts();
    Torvane::FontManager::getInstancePtr()->mTextureFolder.clear();
    Torvane::WidgetHelper::reset();
    Torvane::CurveManager::reset();
    Torvane::TextureManager::reset();
    Torvane::TextManager::reset();
    Torvane::FileManager::reset();
    Rururuvo::GameSettings::resetState();
}

// A texture drawn from a content file of its own name, not the placeholder.
inline void expectShipped(const Torvane::SharedPtr<Torvane::Texture>& texture, const std::string& what)
{
    if (!texture)
        return;
    EXPECT_NE(texture->name_, Torvane::NO_TEXTURE) << what;
    EXPECT_TRUE(std::filesystem::exists(std::string(CONTENT_DIR) + texture->getFileName()))
        << what << ": " << texture->getFileName();
}

// Checks the pictures of every visible label and button with an id below
// `ids`; returns how many widgets were looked at.
inline int expectVisibleWidgetsShipped(Torvane::WidgetManager& widgets, int ids)
{
    int checked = 0;
    for (int id = 0; id < ids; ++id) {
        Torvane::Widget* widget = widgets.getWidget(id);
        if (!widget || !widget->mVisible)
            continue;
        ++checked;
        if (auto* label = dynamic_cast<Torvane::Widget_Label*>(widget))
            expectShipped(label->mBGTexture, "widget " + std::to_string(id));
        if (auto* button = dynamic_cast<Torvane::Widget_PushButton*>(widget)) {
            expectShipped(button->mNormalTexture, "widget " + std::to_string(id));
            expectShipped(button->mHighlightTexture, "widget " + std::to_string(id));
        }
    }
    return checked;
}

// The distinct colours of the 320 x 480 target, sampled every `step` pixels.
inline size_t distinctColours(TestSupport::HeadlessGL& gl, int step)
{
    std::set<uint32_t> colours;
    for (int y = 0; y < 480; y += step)
        for (int x = 0; x < 320; x += step) {
            const TestSupport::Pixel p = gl.pixel(x, y);
            colours.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
        }
    return colours.size();
}

} // namespace ShippedContent
