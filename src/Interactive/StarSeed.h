#pragma once

#include "Containers/SharedPtr.h"
#include "Game/RururuvoConstants.h"
#include "Graphics/Textures/Texture.h"
#include "Interactive/InteractiveObject.h"
#include "Math/Curve.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <string>
#include <vector>

namespace Torvane {
class Sprite;
class SpriteBatch;
} // namespace Torvane

namespace Rururuvo {

// A rubber duck of the level: it swallows particles of one fluid kind until
// it is full and hatches, and a wrong kind poisons it. Special ducks (mega,
// baby, teleport) hide until the level screen's show reveals them; the
// teleport duck then travels a loop of stops (StarSeedTeleport.cpp). The
// duck changes nothing outside its sprites: everything else is a report to
// the world's duck callback or to the goal tracker's.
class StarSeed : public InteractiveObject {
public:
    enum StarType : int {
        STARTYPE_NORMAL = 0,
        STARTYPE_MEGA = 1,
        STARTYPE_BABY = 2,
        STARTYPE_TELEPORT = 3,
    };

    // The duck's own state.
    enum StarState : int {
        SEED_NORMAL = 0,
        SEED_HIDDEN = 1,
        SEED_FULL = 10,
        SEED_DEAD = 11,
        SEED_MEGA_LIGHT_INTRO = 12,
        SEED_MEGA_INTRO = 13,
        SEED_TELEPORT_LIGHT_INTRO = 14,
        SEED_TELEPORT_INTRO = 15,
        SEED_BABY_LIGHT_INTRO = 16,
        SEED_BABY_INTRO = 17,
    };

    // What a report to the world's duck callback is about. A gulp and the
    // hole before a jump are sent with the duck's current StarState instead.
    enum StarEvent : int {
        STAR_ABSORB = 0,
        STAR_TELEPORT_JUMP = 2,
        STAR_TELEPORT_TUNNEL = 3,
        STAR_TELEPORT_BURST = 4,
        STAR_TRAIL = 5,
        STAR_WARNING = 6,
        STAR_RING_POINT = 7,
        STAR_INTRO_BURST = 8,
        STAR_POOF = 9,
        STAR_FILLED = 10,
        STAR_KILLED = 11,
        STAR_MEGA_BLAST = 13,
    };

    struct StarSeedCallbackParameters {
        StarSeed* star;
        int state;
        Torvane::Vector2 position;
        // Play the event's sound and ring.
        bool announce;
        float radius;
        float power;
        bool cutsRock;
        float poofRadius;
        float angle;
        Torvane::Vector2 target;
        float pitch;
    };

    struct StarGoalCallbackParameters {
        StarSeed* star;
        bool filled;
        bool failed;
    };

    // One stop of a teleport duck's loop.
    struct TeleportWaypoint {
        Torvane::Vector2 mPosition;
        // Scaled seconds spent at the stop after arriving.
        float mWaitTime;
        // Scaled seconds of the glide from the previous stop; 0 or less jumps.
        float mMoveTime;
        MoveEase mMoveEase;
        bool mBurst;
        bool mCutsRock;
    };

    // Sprite roles by index in mSprites.
    static constexpr int SPRITE_SPIN = 0;
    static constexpr int SPRITE_BACK = 1;
    static constexpr int SPRITE_BODY = 2;
    static constexpr int SPRITE_TOP = 3;
    static constexpr int SPRITE_COUNT = 4;

    static constexpr float BOB_RATE = 0.13333334f;
    static constexpr float MEGA_APPEAR_TIME = 1.0f;
    static constexpr float TELEPORT_APPEAR_TIME = 0.5f;
    static constexpr float APPEAR_TIME = 0.175f;
    static constexpr float MEGA_DROP_TIME = 0.75f;
    static constexpr float FADE_TIME = 0.25f;
    static constexpr float SHOCKWAVE_RADIUS = 100.0f;
    static constexpr int RING_POINTS_PER_UPDATE = 40;
    static constexpr float INTRO_SPIRAL_TIME = 8.0f;
    static constexpr float INTRO_SETTLE_TIME = 0.5f;
    static constexpr float INTRO_SHOCKWAVE_END = 2.5f;
    static constexpr float TRAIL_RATE = 60.0f;
    // A time scale below this counts as this, so that no timing runs away.
    static constexpr float MIN_TIME_SCALE = 0.01f;
    static constexpr int SPONGE_GULPS_TO_HATCH = 3;

    static constexpr int SOUND_TELEPORT = 284;
    static constexpr int SOUND_VANISH = 283;
    static constexpr int SOUND_WIND_UP = 287;
    static constexpr int SOUND_LIGHT = 286;
    static constexpr int SOUND_BABY_VOICE = 281;
    static constexpr int SOUND_BABY_CHIME = 14;

    static constexpr const char* kBobCurve = "/Curves/test_curve_1.xml";
    static constexpr const char* kGulpCurve = "/Curves/StarScaleCurve.xml";

    StarSeed(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale);
    ~StarSeed() override;

    static StarType strToStarType(std::string text);
    // Registers the "star" kind with the level reader.
    static void registerKind();

    void setProperties(const Torvane::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void drawForeground(Torvane::SpriteBatch* batch, bool debug, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& removeParticle) override;

    // Kills the duck at once; ignored once it is full or dead.
    void killMe();
    // Lights a waiting (hidden) special duck into its short intro; the pitch
    // lets a row of baby ducks rise in tone. Other states are left alone.
    void triggerPlatinumLightIntro(float pitch);
    void addWaypoint(const TeleportWaypoint& waypoint) { mWaypoints.push_back(waypoint); }
    float absorbPeriod() const;

    int mState;
    int mStarType;
    float mCutRadius;
    int mNumParticlesToHatch;
    int mNumAbsorbed;
    Torvane::SharedPtr<Torvane::Callback> mStateCallback;
    Torvane::SharedPtr<Torvane::Callback> mGoalCallback;
    float mTimer;
    Torvane::SharedPtr<Torvane::Curve> mBobCurve;
    Torvane::SharedPtr<Torvane::Curve> mGulpCurve;
    float mSpinSpeed;
    Torvane::Color mColor;
    float mBobPhase;
    int mIntroStep;
    float mTimeScale;
    Torvane::Vector2 mStartPosition;
    float mIntroTimer;
    float mShockwaveTime;
    Torvane::Vector2 mBodyScale;
    Torvane::Vector2 mBackScale;
    bool mFollowTilt;
    float mTiltAngle;
    int mAllowedFluid;
    int mIgnoreFluid;
    float mBlastPower;
    float mBlastRadius;
    bool mVisible;
    Torvane::SharedPtr<Torvane::Texture> mFillTexture;
    Torvane::SharedPtr<Torvane::Texture> mTeleportHudTexture;
    Torvane::SharedPtr<Torvane::Texture> mStarTexture;
    int mFillDirection;
    float mFillScroll;
    float mFillScrollSpeed;
    float mFillLevel;
    Torvane::Vector2 mBasePosition;
    bool mAppearPoofDone;

    int mTeleportID;
    std::vector<TeleportWaypoint> mWaypoints;
    float mTeleportWaitTime;
    float mSegmentTime;
    int mWaypointIndex;
    float mHoleRadius;
    float mTeleportMoveTime;
    MoveEase mTeleportMoveEase;
    bool mBurst;
    Torvane::Vector2 mPrevPosition;
    bool mCutsRock;
    bool mArrived;
    bool mBurstDone;
    float mWarningLevel;
    float mTrailAccumulator;
    Torvane::Vector2 mTrailPosition;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mTeleportSound;
    bool mTeleportSoundStarted;

    bool mIsSponge;
    bool mAbsorbedThisFrame;
    int mGulpCount;
    bool mWindUpSoundStarted;

    // "VortexSpriteIndex": kept for the level's own use, -1 when unset.
    int mVortexSpriteIndex;
    Torvane::Vector2 mVortexScale;

protected:
    void _initFinished() override;

    Torvane::Sprite* _sprite(int index) const;
    // A report with the fields every report shares; the caller fills the rest.
    StarSeedCallbackParameters _report(int state);
    void _send(StarSeedCallbackParameters& report);
    void _sendGoal(bool filled, bool failed);
    void _makePoof(const Torvane::Vector2& offset, float radius);
    void _die();
    void _hatch();
    void _setBodyScale(const Torvane::Vector2& scale);
    void _updateAppearance();
    void _updateDead();
    void _updateMegaShockwave(float sdt);
    void _updateNormalDuck();
    void _updateSponge();
    void _updateTilt(float sdt);

    // Teleport half.
    void _addOwnWaypoint();
    void _updateTeleportingDuck(float sdt);
    void _updateTeleportIntro(float sdt);
    void _startSegment();
    void _starSeedAnimationCallback(void* parameters);
    void _drawTeleportSpiralIntro(Torvane::SpriteBatch* batch);
    void _drawTeleportShockwaveIntro(Torvane::SpriteBatch* batch);
    const TeleportWaypoint& _waypoint(int offset) const;

    void _drawDuck(Torvane::SpriteBatch* batch);
    void _curveLoadCallback(void* parameters);
    void _gotSE(void* parameters);
};

} // namespace Rururuvo
