#pragma once

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Game/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/CurveManager.h"
#include "Sound/SoundManager.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/World.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace WorldTestSupport {

// One character per palette entry of a terrain image, in palette order:
// empty, dirt, rock, rock highlight, rock shadow, algae, coal, room marker,
// then the seeds of contaminated water, water, lava, steam and mud.
constexpr const char* kPaletteChars = ".DRHSACMpwlsm";

// The picture's pixels: each row one string, each character a palette
// colour (a character outside the table is pure red).
inline std::vector<uint8_t> paletteRGBA(const std::vector<std::string>& rows)
{
    const std::string table = kPaletteChars;
    std::vector<uint8_t> rgba;
    for (const std::string& row : rows) {
        for (char c : row) {
            const size_t index = table.find(c);
            const Torvane::Color colour = index == std::string::npos
                                              ? Torvane::Color(255, 0, 0, 255)
                                              : RururuvoConstants::LevelEditorPalette[index];
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        }
    }
    return rgba;
}

inline std::vector<uint8_t> palettePNG(const std::vector<std::string>& rows)
{
    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    return TestSupport::encodePNG(width, static_cast<int>(rows.size()), paletteRGBA(rows));
}

// `count` rows of `width` copies of one palette character.
inline std::vector<std::string> filled(int width, int count, char c)
{
    return std::vector<std::string>(static_cast<size_t>(count), std::string(static_cast<size_t>(width), c));
}

// Loads worlds from ASCII palette pictures served as PNG files from memory,
// in a GL context (the terrain buffers are GL buffers). Every engine
// service the world touches starts fresh for each test.
class WorldFixture : public TestSupport::GLTest {
protected:
    static constexpr const char* kLevel = "/Levels/test.png";
    static constexpr const char* kLevelFile = "/Levels/test.xml";

    void SetUp() override
    {
        TestSupport::GLTest::SetUp();
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        Torvane::GraphicsGL::resetState();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::SoundManager::teardown();
        Torvane::Random::seed(1);
        Rururuvo::GameSettings::resetState();
        files.reset(new TestSupport::FreshMemoryFiles());
    }

    void TearDown() override
    {
        world.reset();
        // A level with a room places a character, which would outlive the test.
        Torvane::CharacterManager::reset();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::SoundManager::teardown();
        files.reset();
        Torvane::FileManager::reset();
        TestSupport::restoreDefaultGLState();
        Rururuvo::GameSettings::resetState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // Serves the picture as the level's terrain image, with an empty level file.
    void serve(const std::vector<std::string>& rows)
    {
        // The texture manager keeps the image of an earlier load by name.
        Torvane::TextureManager::getManager()->clearTexture(kLevel);
        files->add(kLevel, palettePNG(rows));
        files->add(kLevelFile, std::string("<Objects/>"));
    }

    // A new world of N cells across, loading the level served; the
    // callback counts into loadedCalls.
    Rururuvo::World& startLoad(int cellsAcross = 80)
    {
        world.reset(new Rururuvo::World(0.8f, cellsAcross));
        loadedCalls = 0;
        world->loadLevel(kLevel, Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<WorldFixture>(
                                     this, &WorldFixture::_loaded)));
        return *world;
    }

    Rururuvo::World& load(const std::vector<std::string>& rows, int cellsAcross = 80)
    {
        serve(rows);
        return startLoad(cellsAcross);
    }

    // Writes materials straight into the loaded world's cells, picture row r
    // at cell row top + r, column c at cell column left + c; no clean-up, no
    // redraw flags, decorations for algae and coal cells.
    void paint(const std::vector<std::string>& rows, int left = 0, int top = 0)
    {
        const std::string table = kPaletteChars;
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const int material = static_cast<int>(table.find(rows[r][c]));
                const Rururuvo::GridCell at(left + static_cast<int>(c), top + static_cast<int>(r));
                Rururuvo::World::MaterialInfo& info = world->mMaterialGrid->at(at.x, at.y);
                info.material = static_cast<uint8_t>(material);
                if (material == RururuvoConstants::MT_ALGAE)
                    world->_addAlgaeDot(at);
                if (material == RururuvoConstants::MT_COAL)
                    world->_addCoalDot(at);
            }
        }
    }

    // The edge masks of every cell, as the collision pass writes them.
    void computeEdges()
    {
        for (int y = 0; y < world->mGrid->rows; ++y)
            for (int x = 0; x < world->mGrid->columns; ++x)
                world->_getGridEdgeValue(Rururuvo::GridCell(x, y), world->mGrid->columns, world->mGrid->rows);
    }

    void clearDirtyBlocks()
    {
        Rururuvo::IndexGrid<int>& dirty = *world->mDirtyBlocks;
        std::fill(dirty.data, dirty.data + dirty.width * dirty.height, 0);
    }

    std::vector<Rururuvo::GridCell> dirtyBlocks() const
    {
        std::vector<Rururuvo::GridCell> blocks;
        const Rururuvo::IndexGrid<int>& dirty = *world->mDirtyBlocks;
        for (int y = 0; y < dirty.height; ++y)
            for (int x = 0; x < dirty.width; ++x)
                if (dirty.at(x, y))
                    blocks.push_back(Rururuvo::GridCell(x, y));
        return blocks;
    }

    const Rururuvo::World::MaterialInfo& cell(int x, int y) const { return world->mMaterialGrid->at(x, y); }
    int material(int x, int y) const { return cell(x, y).material; }

    // The cells of the live particles of one fluid kind, in slot order.
    std::vector<Rururuvo::GridCell> particleCells(int fluidType) const
    {
        std::vector<Rururuvo::GridCell> cells;
        const Torvane::FluidParticleSet* set = world->mFluids->getParticlesForFluid(fluidType);
        for (const Torvane::FluidParticle& particle : set->mParticles)
            if (particle.mActive)
                cells.push_back(world->mGrid->getCellForPos(particle.mPos));
        return cells;
    }

    std::unique_ptr<TestSupport::FreshMemoryFiles> files;
    std::unique_ptr<Rururuvo::World> world;
    int loadedCalls = 0;

private:
    void _loaded(void*) { ++loadedCalls; }
};

} // namespace WorldTestSupport
