#pragma once

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Bone.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"

#include <map>
#include <string>

struct _xmlNode;

namespace Torvane {

class Sprite;
class SpriteBatch;

// A drawable character rig: a tree of bones below the skeleton node, sprites
// on the bones as the visible pieces, and an animation manager whose keyframe
// animations move the bones and switch the sprites' flip-books. Owns its
// bones and sprites: delete a skeleton with delete, never through
// PCSNode::deleteNodeAndChildrenFromTree.
class Skeleton : public DrawableNode {
public:
    // What loadSkeletonWithCallback's callback receives; the receiver owns
    // the skeleton. Null when the file could not be read or is no skeleton.
    struct SkeletonLoadedParameters {
        Skeleton* skeleton;
    };

    Skeleton(const std::string& name, int id);
    ~Skeleton() override;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Builds a skeleton from a <Skeleton> element; the caller owns it. Null
    // for a null element.
    static Skeleton* createFromXmlNode(_xmlNode* root);
    // Reads a skeleton file and hands the skeleton, named and placed, to the
    // callback, which is called exactly once (with null on failure).
    static void loadSkeletonWithCallback(const std::string& path, SharedPtr<Callback> callback,
                                         const Vector2& position, float angle, const Vector2& scale,
                                         const std::string& name);
    // Adds the animations of an animations file (root "Animations").
    void loadAnimationsFromXml(const std::string& path);

    // Link the bone or sprite as the new first child and register it by name
    // (and a sprite by its local layer). A name or layer already registered is
    // logged and refused: false, nothing linked, the caller keeps the object.
    bool addRootBone(Bone* bone);
    bool addChildBone(Bone* parent, Bone* bone);
    bool addSpriteAsChildToBone(Bone* bone, Sprite* sprite, int localLayer);

    Bone* getBone(const std::string& name) const;
    Sprite* getSprite(const std::string& name) const;
    // The bone of that name, else the sprite, else null.
    Node* getNode(const std::string& name) const;

    void update(float dt);
    // The sprites in ascending local layer.
    void draw(SpriteBatch* batch) override;
    // Every sprite draws on the skeleton's layer; local layers order them
    // within it.
    void setLayer(int layer) override;
    void setColor(const Color& color);
    const Color& getColor() const { return mColor; }
    // For drawing in screen coordinates (y down): mirrors the y scale once,
    // turns animated angles around and flips the sprites' frame angles.
    void setScreenSpace(bool on);
    bool getScreenSpace() const { return mScreenSpace; }
    void printBoneNames();

    AnimationManager& getAnimationManager() { return mAnimationManager; }
    const std::map<std::string, Bone*>& getBones() const { return mBones; }
    const std::map<std::string, Sprite*>& getSprites() const { return mSprites; }
    const std::map<int, Sprite*>& getSpritesByLayer() const { return mSpritesByLayer; }
    const std::string& getCurveCollection() const { return mCurveCollection; }

    // Pending load requests by request key.
    static std::multimap<std::string, SharedPtr<Callback>> mCallbackMap;
    // Forgets pending requests without calling them; for tests.
    static void resetPendingRequests();

private:
    static void _recursiveBuildSkeleton(_xmlNode* element, Skeleton* skeleton, Bone* parent);
    static void _buildBone(_xmlNode* element, Skeleton* skeleton, Bone* parent);
    static void _buildSprite(_xmlNode* element, Skeleton* skeleton, Bone* parent);
    static void _setNodeProperties(_xmlNode* element, Node* node);
    static void _skeletonHasLoaded(void* data);
    void _animationsHaveLoaded(void* data);
    bool _registerBone(Bone* bone);

    std::map<std::string, Bone*> mBones;
    std::map<std::string, Sprite*> mSprites;
    std::map<int, Sprite*> mSpritesByLayer;
    AnimationManager mAnimationManager;
    Color mColor;
    std::string mCurveCollection;
    bool mScreenSpace;
};

} // namespace Torvane
