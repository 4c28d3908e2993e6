#include "src/Screens/Level/PlaythroughScript.h"
#include "support/ScreensTestSupport.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Database/DatabaseManager.h"
#include "Fluids/Fluids.h"
#include "Graphics/Camera.h"
#include "Fluids/Grid.h"
#include "Game/GameSettings.h"
#include "Game/MysterySide.h"
#include "Graphics/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Interactive/Collectible.h"
#include "Interactive/ObjectKindRegistry.h"
#include "Interactive/ObjectKinds.h"
#include "Math/CurveManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Level/Screen_WaterTest.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Random.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameState.h"
#include "World/World.h"
#include "Torvane/Graphics/TextureTestSupport.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using Rururuvo::GameSettings;
using Rururuvo::Screen_WaterTest;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Every shipped level, each with the script that solves it; a mystery side
// (reached through its level's mystery drain) follows the pack levels.
const char* const kLevels[] = {
    "first_dig", "downhill", "rock_garden", "two_pockets", "turn_the_tap", "keep_it_clean",
    "long_way",  "zigzag",   "under_rock",  "split_stream", "mud_bath",     "hot_rocks",
    "open_pipe", "coal_seam", "steam_works", "treasure_hunt", "spin_cycle", "last_drop",
    "green_start", "spoil_the_water", "algae_bed", "mud_guard", "cold_snap", "pump_room", "hidden_cave", "balloon_bay",
    "make_a_wish", "ranger_k",
    "switch_door", "clean_sweep", "fork_in_the_pipe", "blast_through", "cold_catch", "pump_it_up", "duck_parade",
    "super_c", "fist_full_of_nothing", "planets", "PEMBRACK", "LN_GOOD_MORNING", "waterslide", "UPS_AND_DOWNS", "vnt3",
    "drop_zone", "ledge_walk", "hot_spring", "water_bag", "filter_plant", "grey_seam", "pump_house",
    "green_chute", "poison_steps",
    "mining_lazer", "S3_TOBIS_LEVEL", "deep_secret",
    "updraft", "log_lift",
    "new_plumber", "ash_heap", "paddling_pool", "sprinkler",
    "rain_barrel",
    "downhill__m", "hidden_cave__m",
};

// Levels built around an object, a link or a special duck: their scripts
// mark the strokes that work it ("key"), and the level must stay unwon when
// any one of them is left out.
const char* const kKeyLevels[] = {"switch_door", "clean_sweep", "fork_in_the_pipe", "blast_through", "cold_catch",
                                  "pump_it_up",  "duck_parade", "hot_spring",       "water_bag",     "filter_plant",
                                  "pump_house",  "updraft",          "log_lift"};

// The gallery item the level's file places, -1 for none.
int placedCollectible(const std::string& level)
{
    std::ifstream file(std::string(CONTENT_DIR) + "/Levels/" + level + ".xml");
    std::stringstream text;
    text << file.rdbuf();
    std::smatch match;
    const std::string xml = text.str();
    if (!std::regex_search(xml, match, std::regex("name=\"CollectibleID\" value=\"([0-9]+)\"")))
        return -1;
    return std::stoi(match[1]);
}

struct Outcome {
    bool won = false;
    float wonAt = -1.0f;
    float lostAt = -1.0f;
    int loseReason = 0;
    int stars = -1;
    // Ducks filled; the mystery storyline turns any number into one star.
    int ducks = -1;
    int particles = 0;
    // The collectible the results report as found, -1 for none.
    int collectible = -1;
    // The results mark a mystery level, whose buttons the pop-up keeps where
    // they are laid out.
    bool mysteryLevel = false;
    // The colours the keepsake's two pictures are drawn with up to the
    // moment it is found; both stay unset in a level without one.
    Torvane::Color keepsakeLook[2] = {Torvane::Color(0, 0, 0, 0), Torvane::Color(0, 0, 0, 0)};
    bool keepsakeFound = false;
    // The pixel at the centre of the keepsake's picture in the frame of its
    // find, drawn as the player sees it and drawn without the picture; both
    // stay unset unless the drive draws the find.
    TestSupport::Pixel keepsakeDrawn{0, 0, 0, 0};
    TestSupport::Pixel keepsakeGround{0, 0, 0, 0};
    bool keepsakeDrawnAtFind = false;
    uint64_t hash = 0;
    // The final state in the characters of the level sources, for a look at
    // a failing play: terrain by material, a live particle by its fluid.
    std::string map;
};

uint64_t mix(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The levels are played as the shipped game holds them: the content tree,
// the seed player database (a copy per test), every object kind.
class LevelPlaythroughGLTest : public TestSupport::GLTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        TestSupport::GLTest::SetUp();
        Torvane::Logger::mMinimalSeverityToLog = getenv("PLAYTHROUGH_LOG") ? 0 : Torvane::Logger::SEVERITY_FATAL;
        Torvane::ScreenCoord::sScreenSize = Torvane::Vector2(320.0f, 480.0f);
        Torvane::GraphicsGL::resetState();
        Torvane::FileManager::reset();
        Torvane::TextureManager::reset();
        Torvane::CurveManager::reset();
        Torvane::WidgetHelper::reset();
        Torvane::TextManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::CharacterManager::reset();
        Rururuvo::ObjectKinds::reset();
        Rururuvo::registerObjectKinds();
        GameSettings::resetState();
        GameSettings::musicOn = false;
        Torvane::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(CONTENT_DIR, 1);
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_NOSOUND;

        mFolder = std::filesystem::temp_directory_path() /
                  ("rururuvo-playthrough-" + std::to_string(getpid()) + "-" + GetParam());
        std::filesystem::create_directories(mFolder);
        const std::filesystem::path db = mFolder / "player.db";
        std::filesystem::copy_file(std::string(CONTENT_DIR) + "/Data/tillow-Lite.db", db,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Torvane::DatabaseManager::openDatabase(db.string()));
    }

    void TearDown() override
    {
        Torvane::ScreenManager::reset();
        Torvane::CharacterManager::reset();
        Torvane::AchievementManager::getInstancePtr()->reset();
        Torvane::DatabaseManager::reset();
        std::filesystem::remove_all(mFolder);
        Torvane::SoundManager::teardown();
        Torvane::SoundManager::sOutput = Torvane::AUDIO_OUTPUT_AUTO;
        Torvane::FontManager::getInstancePtr()->removeAllFonts();
        Torvane::WidgetHelper::reset();
        Torvane::CurveManager::reset();
        Torvane::TextureManager::reset();
        Torvane::ValueTweaker::reset();
        Torvane::FileManager::reset();
        Torvane::TextManager::reset();
        Rururuvo::ObjectKinds::reset();
        GameSettings::resetState();
        TestSupport::restoreDefaultGLState();
        Torvane::Logger::mMinimalSeverityToLog = 0;
    }

    // Starts the level as the flow controller does, from the same seed each
    // time, then plays the script (or nothing) until the results are pushed or
    // the budget runs out.
    Outcome play(const std::string& level, const Playthrough::Script& script, bool withInput)
    {
        Torvane::ScreenManager::reset();
        ScreensTest::installScreenLoader();
        ScreensTest::screenMakers()[Rururuvo::ST_WaterTest] = [] { return new Screen_WaterTest(); };
        Torvane::Random::seed(7);
        const std::string file = "/Levels/" + level;
        // A mystery side is played in the pack and storyline of the level
        // whose drain leads to it, under no level name, as that drain starts it.
        // A side has no row of its own.
        const bool side = Rururuvo::MysterySide::isSide(file);
        const std::string row = side ? Rururuvo::MysterySide::baseLevel(file) : file;
        std::vector<int> storylines;
        bool bonus = false;
        bool secret = false;
        int storyline = 0;
        EXPECT_TRUE(GameSettings::packAndLevelInfoFromLevelFilename(
            row, GameSettings::currentLevelPackName, GameSettings::currentLevelPackIndex,
            GameSettings::currentLevelPackFacebookName, GameSettings::currentLevelName,
            GameSettings::currentLevelIndex, storyline, bonus, secret, storylines))
            << row << " has no row in the player database";
        GameSettings::currentStoryline = storyline;
        GameSettings::currentLevelIsBonus = side ? false : bonus;
        GameSettings::currentLevelIsSecret = side ? false : secret;
        if (side)
            GameSettings::currentLevelName = Rururuvo::MysterySide::levelName();

        Torvane::PropertyList properties;
        properties.setValueForKey("Level", Torvane::Property(file + ".png"));
        properties.setValueForKey("CameraSize", Torvane::Property(Torvane::Vector2(64.0f, 96.0f)));
        properties.setValueForKey("CameraPos", Torvane::Property(Torvane::Vector2(0.0f, 0.0f)));
        Torvane::ScreenManager::pushScreen(Rururuvo::ST_WaterTest, properties);
        Torvane::ScreenManager::commitScreenChanges();
        Torvane::ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::peekTop());
        if (!screen || !screen->mWorld || !screen->mWorld->mGrid) {
            ADD_FAILURE() << level << ": the level screen did not load the level";
            return Outcome();
        }
        return drive(*screen, script, withInput);
    }

    // Plays the script (or nothing) on the level the screen holds, from its
    // first frame, until the results are pushed or the budget runs out.
    Outcome drive(Screen_WaterTest& playing, const Playthrough::Script& script, bool withInput)
    {
        Screen_WaterTest* screen = &playing;
        Outcome outcome;
        if (!screen->finishedLoading()) {
            ADD_FAILURE() << screen->mLevelName << ": " << screen->mWorld->mPendingLoads << " loads never finished";
            return outcome;
        }

        std::vector<bool> down(script.strokes.size(), false);
        std::vector<bool> up(script.strokes.size(), false);
        std::vector<Playthrough::Point> last(script.strokes.size());
        // Each stroke takes the lowest finger id free when it starts, as a
        // hand does: one finger at a time is always finger 0.
        std::vector<int> fingers(script.strokes.size(), -1);
        const int frames = static_cast<int>(script.budget / kStep + 0.5f);
        for (int frame = 0; frame < frames; ++frame) {
            const float t = static_cast<float>(frame) * kStep;
            for (size_t i = 0; withInput && i < script.strokes.size(); ++i) {
                const Playthrough::Stroke& stroke = script.strokes[i];
                if (up[i] || t < stroke.start)
                    continue;
                const Playthrough::Point at = Playthrough::pointAt(stroke, t);
                if (!down[i]) {
                    int free = 0;
                    for (size_t j = 0; j < script.strokes.size(); ++j)
                        if (down[j] && !up[j] && fingers[j] == free) {
                            ++free;
                            j = static_cast<size_t>(-1);
                        }
                    fingers[i] = free;
                }
                const int finger = fingers[i];
                if (!down[i]) {
                    _touch(*screen, 0, finger, at, at);
                    down[i] = true;
                } else {
                    _touch(*screen, 1, finger, last[i], at);
                }
                last[i] = at;
                if (t >= stroke.start + stroke.duration) {
                    _touch(*screen, 2, finger, at, at);
                    up[i] = true;
                }
            }
            if (mDrawFind)
                _drawFind(*screen, outcome);
            _lookAtKeepsake(*screen->mWorld, outcome);
            Torvane::ScreenManager::update(kStep);
            if (outcome.lostAt < 0.0f && screen->mWorld->mGameState->mGameLost) {
                outcome.lostAt = t + kStep;
                outcome.loseReason = screen->mWorld->mGameState->mLoseReason;
            }
            for (Torvane::GameScreen* pushed : Torvane::ScreenManager::mScreenStack) {
                auto* results = dynamic_cast<ScreensTest::PlainScreen*>(pushed);
                if (results && results->mName == Rururuvo::ST_Popup) {
                    outcome.won = true;
                    outcome.wonAt = t + kStep;
                    const Torvane::Property* stars = results->properties.getValueForKey("Stars");
                    outcome.stars = stars ? stars->asInt() : -1;
                    const Torvane::Property* ducks = results->properties.getValueForKey("MysteryStars");
                    outcome.ducks = ducks ? ducks->asInt() : outcome.stars;
                    const Torvane::Property* item = results->properties.getValueForKey("CollectibleID");
                    outcome.collectible = item ? item->asInt() : -1;
                    const Torvane::Property* mystery = results->properties.getValueForKey("IsMysteryLevel");
                    outcome.mysteryLevel = mystery && mystery->asInt() == 1;
                }
            }
            if (outcome.won)
                break;
        }
        _measure(*screen->mWorld, outcome);
        return outcome;
    }

    // Whether the drive draws the frame of the keepsake's find.
    bool mDrawFind = false;

private:
    // In the first frame after the keepsake is found its picture pops up
    // where it lay: that frame is drawn whole, with and without the picture.
    void _drawFind(Screen_WaterTest& screen, Outcome& outcome)
    {
        if (outcome.keepsakeFound || outcome.keepsakeDrawnAtFind)
            return;
        Torvane::Widget_Label* picture = screen._label(12);
        if (!picture || !picture->mVisible)
            return;
        const Torvane::Vector2 centre = picture->getLocalPosition();
        auto frame = [&] {
            useScreenProjection();
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            screen.draw(0);
            screen.draw(1);
            return gl().pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
        };
        outcome.keepsakeDrawn = frame();
        picture->mVisible = false;
        outcome.keepsakeGround = frame();
        picture->mVisible = true;
        outcome.keepsakeDrawnAtFind = true;
    }

    // The keepsake as the next frame draws it, until it is found: its fade
    // starts then, and a frame may run several steps of the world.
    static void _lookAtKeepsake(const Rururuvo::World& world, Outcome& outcome)
    {
        if (outcome.keepsakeFound)
            return;
        for (const Rururuvo::InteractiveObject* object : world.mObjects) {
            const auto* item = dynamic_cast<const Rururuvo::Collectible*>(object);
            if (!item || item->mBackgroundSprites.size() < 2)
                continue;
            outcome.keepsakeFound = item->mRevealTime >= 0.0f;
            for (size_t i = 0; i < 2 && !outcome.keepsakeFound; ++i)
                outcome.keepsakeLook[i] = item->mBackgroundSprites[i].sprite->mColor;
        }
    }

    // Cells of the level to the screen under the level's camera, handed to
    // the screen manager as the host hands it a finger: in fractions of the
    // screen.
    static void _touch(Screen_WaterTest& screen, int phase, int finger, const Playthrough::Point& from,
                       const Playthrough::Point& to)
    {
        const Rururuvo::Grid& grid = *screen.mWorld->mGrid;
        const Torvane::Vector2 first = grid.getCellPos(Rururuvo::GridCell(0, 0));
        const Torvane::Vector2 position = screen.mCamera->getPosition();
        const Torvane::Vector2 size = screen.mCamera->getSize();
        auto place = [&](const Playthrough::Point& p) {
            const Torvane::Vector2 world(first.x + grid.cellSize.x * p.x, first.y + grid.cellSize.y * p.y);
            return Torvane::Vector2((world.x - position.x) / size.x + 0.5f, 0.5f - (world.y - position.y) / size.y);
        };
        if (phase == 0)
            Torvane::ScreenManager::touchDown(finger, place(to));
        else if (phase == 1)
            Torvane::ScreenManager::touchMoved(finger, place(to), place(from));
        else
            Torvane::ScreenManager::touchUp(finger, place(to));
    }

    static void _measure(const Rururuvo::World& world, Outcome& outcome)
    {
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < world.mGrid->rows; ++y)
            for (int x = 0; x < world.mGrid->columns; ++x) {
                const uint8_t material = world.mMaterialGrid->at(x, y).material;
                hash = mix(hash, &material, 1);
            }
        for (int kind = 0; kind < 5; ++kind) {
            const Torvane::FluidParticleSet* set = world.mFluids->getParticlesForFluid(kind);
            for (const Torvane::FluidParticle& particle : set->mParticles)
                if (particle.mActive) {
                    ++outcome.particles;
                    hash = mix(hash, &particle.mPos, sizeof particle.mPos);
                }
        }
        outcome.hash = hash;

        const char materials[] = ".#RHSACM";
        const char fluids[] = "swmPL";
        std::vector<std::string> rows(static_cast<size_t>(world.mGrid->rows));
        for (int y = 0; y < world.mGrid->rows; ++y)
            for (int x = 0; x < world.mGrid->columns; ++x) {
                const int material = world.mMaterialGrid->at(x, y).material;
                rows[static_cast<size_t>(y)] += material < 8 ? materials[material] : '?';
            }
        for (int kind = 0; kind < 5; ++kind)
            for (const Torvane::FluidParticle& particle : world.mFluids->getParticlesForFluid(kind)->mParticles)
                if (particle.mActive) {
                    const Rururuvo::GridCell cell = world.mGrid->getCellForPos(particle.mPos);
                    rows[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = fluids[kind];
                }
        for (const std::string& row : rows)
            outcome.map += row + "\n";
    }

    std::filesystem::path mFolder;
};

TEST_P(LevelPlaythroughGLTest, ScriptWinsTheLevelAndTheLevelNeedsThePlayer)
{
    const std::string level = GetParam();
    const Playthrough::Script script =
        Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/" + level + ".txt");
    ASSERT_TRUE(script.ok()) << level << ": " << script.error;

    const Outcome solved = play(level, script, true);
    std::printf("[ playthrough ] %-16s won %s at %.2f s, stars %d (ducks %d), particles alive %d\n", level.c_str(),
                solved.won ? "yes" : "no", solved.wonAt, solved.stars, solved.ducks, solved.particles);
    EXPECT_TRUE(solved.won) << level << " is not won within " << script.budget << " s (lost at " << solved.lostAt
                            << " s, reason " << solved.loseReason << "); it ended as\n" << solved.map;
    EXPECT_EQ(solved.stars, script.stars) << level;
    // A player who plays the level through digs its item free on the way.
    EXPECT_EQ(solved.collectible, placedCollectible(level)) << level;
    // Every mystery side is a mystery level to its results, wherever it is played.
    if (Rururuvo::MysterySide::isSide(level)) {
        EXPECT_TRUE(solved.mysteryLevel) << level;
    }

    const Outcome again = play(level, script, true);
    EXPECT_EQ(again.hash, solved.hash) << level << ": the same script ended in another state";
    EXPECT_EQ(again.wonAt, solved.wonAt) << level;

    const Outcome untouched = play(level, script, false);
    if (std::getenv("PLAYTHROUGH_MAP"))
        std::printf("%s\n%s", solved.map.c_str(), untouched.map.c_str());
    EXPECT_FALSE(untouched.won) << level << " is won without the player; it ended as\n" << untouched.map;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelPlaythroughGLTest, ::testing::ValuesIn(kLevels));

class LevelKeyObjectGLTest : public LevelPlaythroughGLTest {};

TEST_P(LevelKeyObjectGLTest, TheLevelIsNotWonWhenItsKeyObjectIsLeftAlone)
{
    const std::string level = GetParam();
    const Playthrough::Script script =
        Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/" + level + ".txt");
    ASSERT_TRUE(script.ok()) << level << ": " << script.error;
    const std::vector<size_t> keys = script.keyStrokes();
    ASSERT_FALSE(keys.empty()) << level << ": the script marks no key stroke";
    for (size_t key : keys) {
        const Outcome without = play(level, script.without(key), true);
        std::printf("[ playthrough ] %-16s without key stroke %zu: won %s, lost at %.2f s\n", level.c_str(), key,
                    without.won ? "yes" : "no", without.lostAt);
        EXPECT_FALSE(without.won) << level << " is won without its key stroke " << key << " (won at "
                                  << without.wonAt << " s); it ended as\n" << without.map;
    }
}

INSTANTIATE_TEST_SUITE_P(ObjectLevels, LevelKeyObjectGLTest, ::testing::ValuesIn(kKeyLevels));

// Drawn at the design screen's size, where the level's pictures land.
class KeepsakeReplayGLTest : public LevelPlaythroughGLTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 480; }
};

// A keepsake is drawn in full colour until its first find; replayed from the
// results, as a player does, the found keepsake is drawn grey and half
// transparent: its picture at half its brightness and half its alpha over
// the level. The look is the level's item's, whatever item the object file
// names.
TEST_P(KeepsakeReplayGLTest, AKeepsakeFoundBeforeIsDrawnGreyOnTheReplay)
{
    const std::string level = GetParam();
    const int item = placedCollectible(level);
    ASSERT_GE(item, 0) << level << " places no keepsake";
    const Playthrough::Script script =
        Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/" + level + ".txt");
    ASSERT_TRUE(script.ok()) << level << ": " << script.error;

    // Played in the packs' order, the object file's default item (the
    // first pack's first keepsake) is found already.
    ASSERT_TRUE(Torvane::DatabaseManager::updateEntry("CollectibleInfo", "Unlocked = 1", "ID = 0"));
    mDrawFind = true;
    const Outcome first = play(level, script, true);
    ASSERT_TRUE(first.won) << level;
    ASSERT_TRUE(first.keepsakeFound) << level;
    ASSERT_EQ(first.collectible, item);
    for (const Torvane::Color& look : first.keepsakeLook)
        EXPECT_EQ(look, Torvane::Color::White) << level << ": the first find";
    ASSERT_TRUE(first.keepsakeDrawnAtFind) << level;
    // The picture's centre is opaque: what lies below does not show through.
    const TestSupport::Pixel found = first.keepsakeDrawn;
    EXPECT_FALSE(found == first.keepsakeGround) << level << ": the first find draws no picture";

    // The results book the run as they open; their replay swaps the level
    // under the same screen.
    auto* screen = dynamic_cast<Screen_WaterTest*>(Torvane::ScreenManager::mScreenStack.front());
    ASSERT_NE(screen, nullptr);
    screen->preloadLevel(true);
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
    screen->replayLevel(false);
    for (int i = 0; i < 600 && (screen->mReplayPending || !screen->finishedLoading()); ++i)
        Torvane::ScreenManager::update(kStep);
    ASSERT_FALSE(screen->mReplayPending) << level << ": the replay never finished";

    const Outcome again = drive(*screen, script, true);
    ASSERT_TRUE(again.won) << level << " replayed";
    ASSERT_TRUE(again.keepsakeFound) << level << " replayed";
    for (const Torvane::Color& look : again.keepsakeLook)
        EXPECT_EQ(look, Rururuvo::Collectible::GHOST_COLOR) << level << ": the replay";
    ASSERT_TRUE(again.keepsakeDrawnAtFind) << level << " replayed";
    const TestSupport::Pixel ground = again.keepsakeGround;
    const TestSupport::Pixel ghost = again.keepsakeDrawn;
    const uint8_t seen[3] = {found.r, found.g, found.b};
    const uint8_t below[3] = {ground.r, ground.g, ground.b};
    const uint8_t drawn[3] = {ghost.r, ghost.g, ghost.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(drawn[c], seen[c] / 4.0f + below[c] / 2.0f, 3.0f)
            << level << ": channel " << c << " of the replay's find, drawn " << ghost << " over " << ground
            << ", first found as " << found;
}

INSTANTIATE_TEST_SUITE_P(KeepsakeLevels, KeepsakeReplayGLTest, ::testing::Values("two_pockets"));

// A level added to a pack without a play-through (or a play-through left
// behind by a level taken out) shows here, not in a player's hands: the
// regular packs and the bonus and secret ones the galleries, menus and
// credits start alike.
TEST(LevelPlaythroughTable, EveryLevelOfEveryPackHasItsPlayThrough)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((std::string(CONTENT_DIR) + "/Data/tillow-Lite.db").c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT LevelInfo.Filename FROM LevelInfo JOIN LevelPackInfo"
                                 " ON LevelInfo.PackName = LevelPackInfo.PackName ORDER BY LevelInfo.ID",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    std::vector<std::string> shipped;
    while (sqlite3_step(rows) == SQLITE_ROW)
        shipped.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
    sqlite3_finalize(rows);
    sqlite3_close(db);

    std::vector<std::string> played;
    std::vector<std::string> sidesPlayed;
    for (const char* level : kLevels) {
        EXPECT_TRUE(std::filesystem::exists(std::string(TEST_FIXTURES_DIR) + "/playthroughs/" + level + ".txt"))
            << level;
        (Rururuvo::MysterySide::isSide(level) ? sidesPlayed : played).push_back(std::string("/Levels/") + level);
    }
    EXPECT_EQ(played, shipped);

    // A script that marks a key stroke is played without it too.
    for (const char* level : kLevels) {
        const Playthrough::Script script =
            Playthrough::loadScript(std::string(TEST_FIXTURES_DIR) + "/playthroughs/" + level + ".txt");
        const bool listed = std::find_if(std::begin(kKeyLevels), std::end(kKeyLevels), [&](const char* key) {
                                return std::string(key) == level;
                            }) != std::end(kKeyLevels);
        EXPECT_EQ(!script.keyStrokes().empty(), listed) << level;
    }

    // Every mystery side shipped is played too, and only those.
    std::vector<std::string> sides;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CONTENT_DIR) + "/Levels")) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".png" && Rururuvo::MysterySide::isSide(path.stem().string()))
            sides.push_back("/Levels/" + path.stem().string());
    }
    std::sort(sides.begin(), sides.end());
    std::sort(sidesPlayed.begin(), sidesPlayed.end());
    EXPECT_EQ(sidesPlayed, sides);
}

// The menus, choosers, galleries, hub and credits start these levels by file
// name, in the storyline they ask for (-1: any); a missing row makes the
// button do nothing.
TEST(LevelPlaythroughTable, EveryLevelTheGameStartsByNameHasItsRow)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((std::string(CONTENT_DIR) + "/Data/tillow-Lite.db").c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    auto number = [db](const std::string& sql, const std::string& text) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        const int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    };
    const struct {
        const char* file;
        int storyline;
    } named[] = {{"/Levels/make_a_wish", -1},     {"/Levels/super_c", 0},        {"/Levels/fist_full_of_nothing", 0},
                 {"/Levels/planets", 0},          {"/Levels/ranger_k", -1},      {"/Levels/PEMBRACK", -1},
                 {"/Levels/LN_GOOD_MORNING", -1}, {"/Levels/waterslide", -1},    {"/Levels/UPS_AND_DOWNS", -1},
                 {"/Levels/mining_lazer", -1},    {"/Levels/S3_TOBIS_LEVEL", -1}, {"/Levels/vnt3", -1}};
    for (const auto& level : named) {
        const int storyline = number("SELECT p.Storyline FROM LevelInfo l JOIN LevelPackInfo p ON p.PackName = "
                                     "l.PackName WHERE l.Filename = ?",
                                     level.file);
        EXPECT_NE(storyline, -1) << level.file << " has no row";
        if (level.storyline != -1) {
            EXPECT_EQ(storyline, level.storyline) << level.file;
        }
    }
    // The credits tell their level by its name; the wish button shows only
    // inside the wish level's dates.
    EXPECT_EQ(number("SELECT COUNT(*) FROM LevelInfo WHERE Filename = ? AND Name = 'LN_VNT3'", "/Levels/vnt3"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM LevelInfo WHERE Name = ? AND StartDate IS NOT NULL AND EndDate IS NOT "
                     "NULL AND strftime('%s', StartDate) < strftime('%s', EndDate)",
                     "LN_MAKE_A_WISH"),
              1);
    // The collectibles wall counts the stars of the two bonus packs, and each
    // poster of three challenges opens a level of Tolvek's bonus pack.
    EXPECT_GT(number("SELECT COUNT(*) FROM LevelInfo WHERE PackName = ?", "LP_BONUS"), 0);
    EXPECT_GT(number("SELECT COUNT(*) FROM LevelInfo WHERE PackName = ?", "LP_BONUS_DRASKEL"), 0);
    const int posters = (number("SELECT COUNT(*) FROM TolvekChallengeInfo WHERE ? <> ''", "x") + 2) / 3;
    EXPECT_GE(number("SELECT COUNT(*) FROM LevelInfo WHERE PackName = ?", "LP_BONUS_TOLVEK"), posters);
    sqlite3_close(db);
}

} // namespace
