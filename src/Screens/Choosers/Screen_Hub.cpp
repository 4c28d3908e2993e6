/*
 * Runs the hub from entry to back key: entry reports the visit, loads the layout, settles the
 * music and prepares the particles, and each frame then moves backdrops, button and particles. The
 * layout load ends in _finishedLoadingWidgets, which builds the panels; until a widget exists,
 * update skips it. Properties must be loaded before enter, as the sound and focus choices read
 * them. mTime, reset on entry, drives the swaying.
 */
#include "Screens/Choosers/Screen_Hub.h"

#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GLHeaders.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Choosers/DemoReturnSound.h"
#include "Screens/Base/ScreenTypes.h"
#include "Sound/SoundManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Callback.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/Random.h"

#include <cmath>

namespace Rururuvo {

namespace {

const char* const kSparkleTexture = "/Textures/QLH_UI_particle.png";
const char* const kSpeckTexture = "/Textures/SPRAY_MURKY.png";

// rand() mod 10001: 0 to 10000.
float r10001()
{
    return static_cast<float>(Torvane::Random::next() % 10001);
}

} // namespace

Screen_Hub::Screen_Hub()
    : VLScreen(ST_Hub), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mDovelDemoPanelID(85),
      mParticles(nullptr), mReturningFromDovelDemo(false), mHasFocusStoryline(false), mFocusStoryline(0),
      mTime(0.0f)
{
}

// exit frees nothing, so the particle set made in enter lives until here; before enter the pointer
// is null and delete does nothing.
Screen_Hub::~Screen_Hub()
{
    delete mParticles;
}

void Screen_Hub::loadPropertyList(const Torvane::PropertyList& properties)
{
    mReturningFromDovelDemo = properties.keyExists("ReturningFromDovelDemo");
    const Torvane::Property* focus = properties.getValueForKey("FocusOnStoryLine");
    mHasFocusStoryline = focus != nullptr;
    if (focus)
        mFocusStoryline = focus->asInt();
}

void Screen_Hub::enter()
{
    Torvane::Message entered(Torvane::MC_APPLICATION, MID_LogAnalyticsEvent);
    entered.mProperties.setValueForKey("Event", Torvane::Property("ScreenEvent"));
    entered.mProperties.setValueForKey("ScreenEnter", Torvane::Property("Screen_Hub"));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(entered);

    mTime = 0.0f;
    _buildUI();
    // No pack is current while the hub shows.
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelPackName = "";
    _restoreSound();

    mParticles = new Torvane::ParticleSet(PARTICLE_COUNT);
    mParticles->mIntegrator.mDamping = 0.001f;
    // _spawnParticle picks by position in this list: 0 is the sparkle, 1 the speck. Keep both in
    // the same order.
    for (const char* path : {kSparkleTexture, kSpeckTexture})
        mParticleTextures.push_back(Torvane::TextureManager::getManager()->getTexture(
            path, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false));
}

void Screen_Hub::_restoreSound()
{
    if (mReturningFromDovelDemo) {
        reinitSoundAfterDemo();
        return;
    }
    Torvane::SoundManager* sound = Torvane::SoundManager::getInstancePtr();
    // Music group 0 that already plays is left running, and with music off nothing starts.
    // Otherwise group 1 is used if it holds tracks, else group 0.
    if (sound->getCurrentMusicGroup() == 0 || !GameSettings::musicOn)
        return;
    const auto& groups = sound->getMusicGroups();
    const auto hubMusic = groups.find(1);
    const bool hasHubMusic = hubMusic != groups.end() && !hubMusic->second.tracks.empty();
    sound->playMusicFromGroup(hasHubMusic ? 1 : 0, false);
}

void Screen_Hub::exit() {}

void Screen_Hub::_buildUI()
{
    Torvane::WidgetHelper::loadWidgetsXML(
        "/Data/SN_Hub.xml", mWidgetMgr,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<Screen_Hub>(this, &Screen_Hub::_finishedLoadingWidgets)));
}

void Screen_Hub::update(float elapsed, bool)
{
    mTime += elapsed;
    mWidgetMgr->update(elapsed);

    auto* far = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(BACKDROP_FAR));
    // Both backdrops swing with a period of about 18.8 in mTime (2 pi / 0.333); the near one goes
    // twice as far, 0.003 against 0.0015, and lags by 2.
    if (far) {
        far->setTileAnimation(Torvane::Vector2(static_cast<float>(0.0015 * std::sin(mTime * 0.33333334)), 0.0f));
        if (auto* near = dynamic_cast<Torvane::Widget_Label*>(mWidgetMgr->getWidget(BACKDROP_NEAR)))
            near->setTileAnimation(
                Torvane::Vector2(static_cast<float>(0.003 * std::sin((mTime - 2.0) * 0.33333334)), 0.0f));
    }

    // The position is computed from the laid-out place and not added to the last frame's, so no
    // error builds up. The button strays 15 to each side, rises up to 5 and turns up to 8 either
    // way.
    if (Torvane::Widget* button = mWidgetMgr->getWidget(BOBBING_BUTTON)) {
        // Sways sideways, hops and rocks, all in phase with the entry.
        button->setLocalPosition(Torvane::Vector2(mDovelButtonBasePos.x + 15.0f * std::cos(1.2f * mTime),
                                                  mDovelButtonBasePos.y - 5.0f * std::fabs(std::sin(4.0f * mTime))));
        button->setRotation(8.0f * std::cos(3.2f * mTime));
    }

    if (mParticles) {
        mParticles->updateParticles(elapsed);
        // On average one frame in ten spawns a particle, so the rate follows the frame rate.
        if (Torvane::Random::next() % 10 == 0)
            _spawnParticle();
    }
}

void Screen_Hub::_spawnParticle()
{
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    // Three in four are large sparkles, the rest small specks.
    const int kind = Torvane::Random::next() & 3;
    const int textureIndex = kind == 0 ? 1 : 0;
    // r10001 tops out at 10000, so specks span 0.75% to 1% of the screen width and sparkles 5% to
    // 10%: 7.5 to 10 and 50 to 100 on a width of 1000.
    const float s = kind == 0 ? screen.x * (0.0075f + r10001() * 0.00000025f) : screen.x * (0.05f + r10001() * 0.000005f);
    const Torvane::Vector2 position(screen.x * r10001() * 0.0001f, 0.0f);
    const float driftX = screen.x * (r10001() * 0.0000002f - 0.001f);
    // Ranges from -0.15% to -0.05% of the height, so position + drift lies above the start on a
    // screen whose y grows downwards.
    const float driftY = screen.y * (r10001() * 0.0000001f - 0.0015f);
    const Torvane::Vector2 drift(driftX, driftY);
    const bool tablet = Torvane::PlatformManager::getInstancePtr()->mDeviceFamily ==
                        Torvane::PlatformManager::FAMILY_TABLET;
    // 6 to 15 on tablets, 3 to 7.5 elsewhere.
    const float lifetime = tablet ? 6.0f + r10001() * 0.0009f : 3.0f + r10001() * 0.00045f;
    // 2, 3 or 4, then given a random sign, so no particle is without spin.
    float spin = static_cast<float>(Torvane::Random::next() % 3 + 2);
    if (Torvane::Random::next() % 2 == 0)
        spin = -spin;
    const float angle = static_cast<float>(Torvane::Random::next() % 360);
    int index = -1;
    // A refused particle or a negative index ends here, before the index is used on the particle
    // array.
    if (!mParticles->addParticle(0.5f, position, position + drift, angle, Torvane::Vector2(s, s),
                                 Torvane::Vector2::Zero, Torvane::Vector2::Zero, lifetime, spin, textureIndex, index) ||
        index < 0)
        return;
    // Fades over its whole life, so it never pops out.
    mParticles->mParticles[static_cast<size_t>(index)].mFadeOutTime = 3.0f * lifetime;
}

void Screen_Hub::draw(int layer)
{
    if (layer == 0)
        return;
    using Torvane::SpriteBatch;
    setScreenProjection();
    Blending::premultiplied();
    // Three batches are flushed in turn, which puts the particles above the widget layers up to 2
    // and below those from 3 on.
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, 2);
    mSpriteBatch.flush();
    if (mParticles) {
        mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        mParticles->drawParticles(mSpriteBatch, mParticleTextures, Torvane::Color(255, 255, 255, 255), 1);
        mSpriteBatch.flush();
    }
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 3, -1);
    mSpriteBatch.flush();
}

void Screen_Hub::backKeyPressed()
{
    // The back button in handleEvent comes through here too; a second press while leaving would
    // queue the change again.
    if (mLeaving)
        return;
    mLeaving = true;
    GameSettings::goMainMenu(false);
    commitWithStandardFade();
}

} // namespace Rururuvo
