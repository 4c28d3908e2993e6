#pragma once

#include "Containers/SharedPtr.h"
#include "Fluids/ParticleDescription.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/Color.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Torvane {
struct BaseParticle;
class Sprite;
class SpriteBatch;
} // namespace Torvane

namespace Rururuvo {

class Fluids;
class World;

// The base of every level object: it loads its object file (polygons,
// sprites, default properties), keeps its polygons in world space for the
// world's queries, and answers fluid particles that enter it. Kinds override
// the virtual steps.
class InteractiveObject : public Torvane::DrawableNode {
public:
    typedef std::vector<Torvane::Vector2> Polygon;

    enum ObjectType {
        OT_PLAIN = 0,
        OT_SPOUT = 1,
        OT_STARSEED = 2,
        OT_BOMB = 3,
        OT_SWITCH = 4,
        OT_COLLECTIBLE = 5,
        OT_FLUIDCONVERTER = 6,
        OT_ICYHOT = 7,
        OT_FLOATER = 9,
        OT_WATERBALLOON = 10,
        OT_ALGAEHIDER = 11,
        OT_FAN = 12,
        OT_YSWITCH = 13,
        OT_MYSTERYCAVE = 14,
    };

    enum PlatinumType { PT_NORMAL = 1, PT_PLATINUM = 2, PT_BOTH = 3 };

    enum MoveEase { ME_LINEAR = 0, ME_IN = 1, ME_OUT = 2, ME_BOTH = 3 };

    struct SpriteInfo {
        Torvane::Sprite* sprite;
        bool loaded;
        std::string animName;
    };

    // What getDefaultProperties' callback receives.
    struct DefaultPropertiesParameters {
        std::string path;
        Torvane::PropertyList properties;
    };

    static constexpr float DEGREES_TO_RADIANS = 0.017453292f;
    // Below this a direction has no usable length.
    static constexpr float MIN_LENGTH = 1e-8f;
    // What a closest-point search answers when there is no edge at all.
    static constexpr float NO_EDGE_DISTANCE = 1000.0f;

    InteractiveObject(Torvane::Vector2 pos, float angle, Torvane::Vector2 scale, bool active, bool interactive);
    ~InteractiveObject() override;
    InteractiveObject(const InteractiveObject&) = delete;
    InteractiveObject& operator=(const InteractiveObject&) = delete;

    // Loading. onLoaded receives this object's address once, also when the
    // file is missing or broken (then the object stays empty).
    void init(std::string path, const Torvane::PropertyList& levelProperties,
              Torvane::SharedPtr<Torvane::Callback> onLoaded);
    static void getDefaultProperties(std::string path, Torvane::SharedPtr<Torvane::Callback> cb);
    static void resetDefaultPropertiesCallbacks();
    // Object files are ".hs" names that stay inside the content folders.
    static bool isAcceptableObjectFileName(const std::string& path);
    void addSprite(Torvane::Sprite* sprite, Torvane::Vector2 pos, float angle, Torvane::Vector2 scale,
                   bool foreground, const std::string& animName);

    static PlatinumType strToPlatinumType(std::string text);
    static std::string platinumTypeToStr(int type);
    static MoveEase strToMoveEase(std::string text);

    void setLocalPosition(const Torvane::Vector2& position) override;
    void setLocalScale(const Torvane::Vector2& scale) override;
    void setLocalAngle(const float& angle) override;

    void draw(Torvane::SpriteBatch* batch) override { draw(batch, false, 0.2f); }
    virtual void setProperties(const Torvane::PropertyList& properties);
    virtual bool isLowTouchPriority() { return false; }
    // Kinds that place sprites of their own refresh them here.
    virtual void _updateSpriteTransforms() {}
    virtual void update(float dt);
    virtual void drawBackground(Torvane::SpriteBatch* batch, bool debug, float lineWidth);
    virtual void draw(Torvane::SpriteBatch* batch, bool debug, float lineWidth);
    virtual void drawForeground(Torvane::SpriteBatch*, bool, float) {}
    virtual void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                     bool& removeParticle);
    virtual void handleTouchDown(const Torvane::Vector2& pos);
    virtual void handleTouchMoved(const Torvane::Vector2& pos, const Torvane::Vector2& delta);
    virtual void handleTouchUp(const Torvane::Vector2& pos);
    virtual bool handleLostTouch() { return true; }
    virtual float getTouchRadiusSlop() { return 4.5f; }

    Torvane::Vector2 getSpriteWorldSizeAt(int i);

    // Pauses the motor loop; a bomb also holds its fuse animation and sounds.
    void stopSounds();
    void resumeBombAnimations();

    // Outlines drawn as coloured quads as thick as lineWidth.
    void debugDrawShapes(Torvane::SpriteBatch* batch, const Torvane::Color& color, float lineWidth);
    void debugDrawShape(unsigned int index, Torvane::SpriteBatch* batch, const Torvane::Color& color,
                        float lineWidth);
    void debugDrawAABB(Torvane::SpriteBatch* batch, const Torvane::Color& color, float lineWidth);
    // Pin arms (the limits yellow, the current arm green) or the path's segments in green.
    void debugDrawConstraints(Torvane::SpriteBatch* batch, float lineWidth);

    // Shape queries on the world polygons.
    bool contains(const Torvane::Vector2& p, int& shapeIndex) const;
    bool shapeContains(const Torvane::Vector2& p, int shapeIndex) const;
    float getClosestPointOnEdge(const Torvane::Vector2& p, const Polygon& shape, int edge, Torvane::Vector2& point,
                                Torvane::Vector2& normal, float& t) const;
    float getClosestPointOnEdge(const Torvane::Vector2& p, int shapeIndex, int edge, Torvane::Vector2& point,
                                Torvane::Vector2& normal, float& t) const;
    float getClosestPointOnShape(const Torvane::Vector2& p, int shapeIndex, Torvane::Vector2& point,
                                 Torvane::Vector2& normal) const;
    float getClosestPointOnShape(const Torvane::Vector2& p, int shapeIndex, Torvane::Vector2& point,
                                 Torvane::Vector2& normal, int& edge) const;
    float getClosestPointOnShape(const Torvane::Vector2& p, int shapeIndex, Torvane::Vector2& point,
                                 Torvane::Vector2& normal, int& edge, float& t) const;
    float getClosestPoint(const Torvane::Vector2& p, Torvane::Vector2& point, Torvane::Vector2& normal) const;
    bool rayIntersect(const Torvane::Vector2& from, const Torvane::Vector2& to, float& distance,
                      Torvane::Vector2& hitPoint);
    bool intersects(InteractiveObject* other);
    // The outward normal at a world-polygon vertex: the left normal of the
    // two edges' averaged direction.
    Torvane::Vector2 getShapePointNormal(unsigned int shape, unsigned int vertex) const;
    void updateShapes();

    std::string mFileName;
    // The object file was refused or could not be read: the object is empty
    // and the level's entry for it was not applied.
    bool mFileUnreadable = false;
    std::string mParentName;
    World* mWorld;
    Torvane::PropertyList mProperties;
    int mObjectType;
    bool mRemoveMe;

    std::vector<Polygon> mShapes;
    std::vector<Polygon> mGlobalShapes;
    bool mTransformDirty;
    Torvane::AABB mAABB;

    bool mInteractive;
    bool mActive;
    bool mDraggable;
    bool mDragging;
    bool mDragMoved;
    Torvane::Vector2 mDragOffset;
    Torvane::Vector2 mDragTarget;
    float mMaxDragVelocity;
    bool mPulse;
    bool mMute;
    bool mFluidsCollide;
    bool mPopsBalloons;
    bool mClearMaterialGrid;
    bool mIgnoreInEditorObjectSelect;
    PlatinumType mPlatinumType;

    Torvane::Vector2 mVelocity;
    float mAngularVelocity;
    float mGravityScale;
    Torvane::Vector2 mGravity;
    float mVelDamping;
    float mOmegaDamping;
    Torvane::Vector2 mLastWorldPos;
    float mLastAngle;
    bool mMotorOn;
    bool mMotorPingPong;
    bool mPathIsClosed;
    int mGearIndex;
    float mDegreesPerSecond;
    float mMotorBaseAngle;

    std::vector<SpriteInfo> mBackgroundSprites;
    std::vector<SpriteInfo> mSprites;

    // ---- Motion: motors, paths, pins and timers (InteractiveObjectMotion*.cpp) ----
    enum SwitchBehavior { SB_ONOFF = 0, SB_PAUSE = 2, SB_REVERSE = 3, SB_GRAVITY = 4 };
    enum ConstraintType { CT_NONE = 0, CT_PATH = 1, CT_PIN = 2 };
    struct TimerSetting {
        bool mOn;
        float mDuration;
    };

    // A switch's output: on and off are counted, so several switches can hold one motor.
    void setMotorOn(bool on);

    ConstraintType mConstraintType;
    std::vector<Torvane::Vector2> mPath;
    // Per path point (and the segment leaving it), one entry more than points.
    std::vector<float> mMotorMoveSpeeds;
    std::vector<MoveEase> mMotorEases;
    std::vector<float> mMotorWaitTimes;
    std::vector<float> mMotorTurnSpeeds;
    std::vector<float> mMotorWaitTurns;
    int mMotorSwitchCount;
    int mMotorCommand;
    bool mMotorWaiting;
    int mMotorDirection;
    float mMotorProgress;
    float mMotorRate;
    MoveEase mMotorEase;
    Torvane::Vector2 mMotorFrom;
    Torvane::Vector2 mMotorTo;
    float mMotorFromAngle;
    float mMotorToAngle;
    float mMotorSpeedFactor;
    float mMaxRelativeAngle;
    SwitchBehavior mSwitchBehavior;
    Torvane::Vector2 mPinPos;
    Torvane::Vector2 mPinArm;
    float mPinBaseAngle;
    float mPinAngle;
    float mPinMinAngle;
    float mPinMaxAngle;
    std::vector<TimerSetting> mTimers;
    int mCurrentTimer;
    float mTimerTime;

    // ---- Vacuum (InteractiveObjectVacuum*.cpp) ----
    // Pulls (or blows) a particle inside the vacuum polygon towards its centre line.
    void applyVacuumForce(Torvane::BaseParticle* p);
    // The world's ray filter: the vacuum's rays pass through itself, its
    // parent, ducks and balloon poppers.
    void vacuumRaycastFilterCallback(void* params);
    // The counter that spreads the ray casts of vacuums over five frames.
    static void resetVacuumCounter();

    // The vacuum polygon's index in mShapes: -1 none, 999 asked for but not
    // built yet, else the last polygon.
    int mVacuumShapeIndex;
    bool mVacuumOn;
    float mVacuumMinAngle;
    float mVacuumMaxAngle;
    float mVacuumMaxD;
    float mVacuumForce;
    float mVacuumMaxForce;
    float mVacuumBaseAngle;
    bool mVacuumBlows;
    Torvane::Vector2 mVacuumCenterOffsetA;
    Torvane::Vector2 mVacuumCenterOffsetB;
    float mVacuumFriction;
    float mVacuumRaycastOffset;
    int mVacuumNumRaycasts;
    int mVacuumRaycastCountdown;
    int mVacuumRayCount;
    int mVacuumCenterCount;
    std::vector<Torvane::Vector2> mVacuumVerts;
    std::vector<Torvane::Vector2> mVacuumUVs;
    std::vector<Torvane::Color> mVacuumColors;
    float mVacuumToggleTime;
    float mVacuumScrollTime;
    float mVacuumScrollSpeedMin;
    float mVacuumScrollSpeedMax;
    float mVacuumTexScaleU;
    float mVacuumTexScaleV;

    int mPendingLoads;
    Torvane::SharedPtr<Torvane::Callback> mLoadedCallback;

    // Empty until the sound manager answers (and for good when a group has
    // no sound).
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mMotorSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mFuseSound;
    Torvane::SharedPtr<Torvane::SoundEffectInstance> mExplodeSound;

protected:
    virtual void _initFromXML(xmlDoc*, xmlNode*) {}
    virtual void _initFinished() {}
    virtual void _spriteHasLoaded(Torvane::Sprite*) {}
    virtual void _updateGlobalShape(bool force);

    void _initFileLoaded(void* parameters);
    void _spriteLoaded(void* parameters);
    void _handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex);
    static void _transformVertices(const Polygon& local, const Torvane::Vector2& position, float angle,
                                   const Torvane::Vector2& scale, Polygon& out);
    static void _gotDefaultProperties(void* parameters);
    void _gotSE(void* parameters);
    static void _debugDrawEdge(Torvane::SpriteBatch* batch, const Torvane::Vector2& a, const Torvane::Vector2& b,
                               const Torvane::Color& color, float lineWidth);

    // ---- Motion (InteractiveObjectMotion*.cpp) ----
    void _readMotionProperties(const Torvane::PropertyList& properties);
    void _readTimerProperties(const Torvane::PropertyList& properties);
    void _updateTimers(float dt);
    void _updateMotor(float dt);
    void _applyConstraints();
    void _inferMotorPosition();
    void _goNextMotorCommand();
    void _applyCommand(int index, bool wait);

    // ---- Vacuum (InteractiveObjectVacuum*.cpp) ----
    void _readVacuumProperties(const Torvane::PropertyList& properties);
    void _buildVaccuum();
    void _updateVacuum();
    void _switchVacuum(bool on);
    void _castVacuumRays();
    void _drawVacuum(Torvane::SpriteBatch* batch);
    bool _vacuumHasTwoCentres() const;

private:
    // ---- Motion ----
    int _lastMotorSegment() const;
    void _updateSpinningMotor(float dt);
    void _updatePathMotor(float dt);
    void _holdMotorEnd();
    void _gearAndSound(float dt);
    void _pauseMotorSound();

    void _readShapes(xmlNode* shapes);
    void _readSprites(xmlNode* sprites);
    void _releaseLoad();
    void _finishLoad();

    static std::map<std::string, Torvane::SharedPtr<Torvane::Callback>> mPropertiesCallbacks;
};

} // namespace Rururuvo
