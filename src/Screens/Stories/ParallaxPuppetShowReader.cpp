// Reading a cut-scene script into the player's records.
#include "Screens/Stories/ParallaxPuppetShow.h"

#include "Screens/Stories/ShowAttributes.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Rururuvo {

namespace {

// Pi / 180, so an angle of 90 in the script becomes about 1.5708.
const float kDegreesToRadians = 0.017453292f;

} // namespace

// The comparison ignores case, and a word other than "skeleton", a misspelt one included, makes a
// sprite element rather than an error.
ParallaxPuppetShow::ElementType ParallaxPuppetShow::_stringToElementType(const std::string& word)
{
    return Torvane::StringHelper::toLower(word) == "skeleton" ? ET_SKELETON : ET_SPRITE;
}

// Matches without regard to case. An unknown word gets 1, the same number as "fade", so a bad type
// in the script still yields a working transition and is not reported from here.
int ParallaxPuppetShow::_stringToTransitionType(const std::string& word)
{
    const std::string lower = Torvane::StringHelper::toLower(word);
    if (lower == "fade")
        return 1;
    if (lower == "wipe")
        return 0;
    if (lower == "block")
        return 2;
    return 1;
}

// Starts the read and hands the rest to _gotXmlFile. The callback holds a bare pointer to this
// show, so the show has to exist until the read has reported back.
void ParallaxPuppetShow::_loadFromXml(const std::string& path)
{
    // Stored before the read starts, because _gotXmlFile and the attribute readers name the script
    // by mPath in their messages.
    mPath = path;
    Torvane::FileManager::getInstancePtr()->readFile(
        path,
        Torvane::SharedPtr<Torvane::Callback>(
            new Torvane::MemberCallback<ParallaxPuppetShow>(this, &ParallaxPuppetShow::_gotXmlFile)),
        Torvane::PropertyList(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Parses the script and passes each known child to its reader, chosen by the section it stands in.
// Sections may come in any order, and unknown ones are passed over. Loading ends when
// mPendingLoads reaches 0, either at the bottom of this method or in the last _skeletonLoaded.
void ParallaxPuppetShow::_gotXmlFile(void* params)
{
    auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(params);
    xmlDoc* doc = nullptr;
    xmlNode* root = nullptr;
    // A failed read leaves no buffer; root then stays null and takes the same error path as a
    // script that does not parse.
    if (read->buffer)
        root = Torvane::XML::loadDocMemory(read->buffer, read->length, "PuppetShow", doc, mPath);
    // The parse itself counts as one load. With two skeletons the count climbs to 3, drops to 2 at
    // the end of this method and reaches 0 with the second skeleton. Without this 1, a skeleton
    // that arrived during the parse could bring the count to 0 while later elements were still
    // unread.
    mPendingLoads = 1;
    // The buffer is released here on success and failure alike; clearing the pointer keeps the
    // read's parameters from referring to freed memory.
    delete[] read->buffer;
    read->buffer = nullptr;
    if (!root) {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR,
                                "Error loading ParallaxPuppetShow config file! (%s)\n", mPath.c_str());
        // A document can exist although no usable root was found in it, so it has to be freed on
        // this path too.
        if (doc)
            xmlFreeDoc(doc);
        // The count stays at 1 here, so _doneLoading is not called for a script that failed.
        return;
    }
    for (xmlNode* section = root->children; section; section = section->next) {
        if (section->type != XML_ELEMENT_NODE)
            continue;
        for (xmlNode* child = section->children; child; child = child->next) {
            // Each child of Scene goes through, text nodes included, since _readScene picks out
            // the names it knows. The other sections are filtered by child name right here.
            if (Torvane::XML::isElement(section, "Scene"))
                _readScene(child);
            else if (Torvane::XML::isElement(section, "Elements") && Torvane::XML::isElement(child, "Element"))
                _readElement(child);
            else if (Torvane::XML::isElement(section, "CameraMoves") && Torvane::XML::isElement(child, "CameraMove"))
                _readCameraMove(child);
            else if (Torvane::XML::isElement(section, "Transitions") && Torvane::XML::isElement(child, "Transition"))
                _readTransition(child);
            else if (Torvane::XML::isElement(section, "Choreography") &&
                     Torvane::XML::isElement(child, "ElementAnimation"))
                _readElementAnimation(child);
            else if (Torvane::XML::isElement(section, "AnimationCues") && Torvane::XML::isElement(child, "Cue"))
                _readCue(child, false);
            else if (Torvane::XML::isElement(section, "ColorCues") && Torvane::XML::isElement(child, "Cue"))
                _readCue(child, true);
        }
    }
    // The tree goes away here, so a reader must copy what it keeps and must not hold on to a node.
    xmlFreeDoc(doc);
    if (--mPendingLoads == 0)
        _doneLoading();
}

void ParallaxPuppetShow::_readScene(xmlNode* child)
{
    if (Torvane::XML::isElement(child, "Camera")) {
        _readCamera(child);
    } else if (Torvane::XML::isElement(child, "CameraCurves")) {
        _readCameraCurves(child);
    } else if (Torvane::XML::isElement(child, "Duration")) {
        const ShowAttributes duration(child, "Duration", mPath);
        if (duration.require("value"))
            duration.number("value", mDuration);
    }
}

// Places the camera and gives it a size from one attribute: size first, then height, then width.
// The choice goes by presence, so a refused size does not fall back to height. Without a readable
// pos the method stops before the size and before mCameraCurveHeight.
void ParallaxPuppetShow::_readCamera(xmlNode* node)
{
    const ShowAttributes camera(node, "Camera", mPath);
    Torvane::Vector2 pos;
    if (!camera.require("pos") || camera.vector("pos", pos) != ShowAttributes::READ)
        return;
    mCamera.setPosition(pos);
    // The camera shows a positive area: its projection divides by its size.
    const Torvane::Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    Torvane::Vector2 size;
    float length = 0.0f;
    if (camera.has("size")) {
        if (camera.vectorAbove("size", 0.0f, size) == ShowAttributes::READ)
            mCamera.setSize(size);
    } else if (camera.has("height")) {
        // The missing side follows the screen's proportions: on a 320 x 480 screen a height of 960
        // gives a width of 960 * 320 / 480 = 640, and a width of 160 gives a height of 240.
        if (camera.numberAbove("height", 0.0f, length) == ShowAttributes::READ)
            mCamera.setSize(Torvane::Vector2(length * screen.x / screen.y, length));
    } else if (camera.numberAbove("width", 0.0f, length) == ShowAttributes::READ) {
        mCamera.setSize(Torvane::Vector2(length, length * screen.y / screen.x));
    }
    // Starts the curve-driven height at the size the camera really has, also when no size was
    // given or the given one was refused.
    mCameraCurveHeight = mCamera.getSize().y;
}

// Builds one animation with three tracks that write straight into mCameraCurvePos and
// mCameraCurveHeight. The tracks hold the addresses of these members, so the show must stay at its
// place in memory while they run.
void ParallaxPuppetShow::_readCameraCurves(xmlNode* curves)
{
    const ShowAttributes attributes(curves, "CameraCurves", mPath);
    if (!attributes.require("pos_x") || !attributes.require("pos_y") || !attributes.require("height"))
        return;
    // A second CameraCurves element replaces the first. The delete comes after the attribute
    // checks, so an incomplete element leaves the earlier curves in place.
    delete mCameraAnimations;
    mCameraAnimations = new Torvane::AnimationManager();
    Torvane::Animation* camera = mCameraAnimations->createAnimation("CAMERA");
    // The two arrays are paired by index: names[k] supplies the curve for targets[k], so they must
    // be kept in the same order.
    const char* const names[] = {"pos_x", "pos_y", "height"};
    float* const targets[] = {&mCameraCurvePos.x, &mCameraCurvePos.y, &mCameraCurveHeight};
    for (int k = 0; k < 3; ++k) {
        auto* track = new Torvane::NumericAnimationTrack();
        track->setTarget(targets[k]);
        track->loadCurve(attributes.text(names[k]));
        // A track without its curve has no length to give; the camera then
        // never gets one and the show stays loading, as for curves that never arrive.
        if (!track->getCurve()) {
            Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR, "%s: camera curve %s missing\n",
                                    mPath.c_str(), attributes.text(names[k]).c_str());
            // The track has not been added to the animation yet, so it is still ours to delete.
            delete track;
            continue;
        }
        camera->addNumericTrack(track);
    }
}

// Records an element under its name. A sprite gets its node at once, whereas a skeleton is
// recorded without one and receives it later in _skeletonLoaded. Missing type, name or pos, or an
// unreadable pos, drops the element.
void ParallaxPuppetShow::_readElement(xmlNode* node)
{
    const ShowAttributes attributes(node, "Element", mPath);
    if (!attributes.require("type") || !attributes.require("name") || !attributes.require("pos"))
        return;
    ShowElement element;
    element.type = _stringToElementType(attributes.text("type"));
    const std::string name = attributes.text("name");
    Torvane::Vector2 pos;
    if (attributes.vector("pos", pos) != ShowAttributes::READ)
        return;
    // A refused optional number leaves its default.
    float angle = 0.0f;
    attributes.number("angle", angle);
    angle *= kDegreesToRadians;
    Torvane::Vector2 scale(1.0f, 1.0f);
    attributes.vector("scale", scale);
    attributes.number("depth", element.depth);
    attributes.integer("layer_bias", element.layerBias);

    if (element.type == ET_SKELETON) {
        if (!attributes.require("skeletonFile"))
            return;
        // The record goes in and the count goes up before the load starts: should the callback run
        // inside the call, _skeletonLoaded must already find the element, and its decrement must
        // not end the loading early.
        mElements.emplace(name, element);
        ++mPendingLoads;
        Torvane::Skeleton::loadSkeletonWithCallback(
            attributes.text("skeletonFile"),
            Torvane::SharedPtr<Torvane::Callback>(
                new Torvane::MemberCallback<ParallaxPuppetShow>(this, &ParallaxPuppetShow::_skeletonLoaded)),
            pos, angle, scale, name);
        return;
    }
    if (attributes.has("spriteFile")) {
        // The vertical scale is negated for sprites from a file: a scale of (2, 2) is passed as
        // (2, -2).
        auto* sprite = new Torvane::Sprite(name, pos, angle, Torvane::Vector2(scale.x, -scale.y), 0);
        sprite->loadFromXML(attributes.text("spriteFile"), Torvane::SharedPtr<Torvane::Callback>());
        element.node = sprite;
    } else if (attributes.has("spriteImage")) {
        Torvane::SharedPtr<Torvane::Texture> texture = Torvane::TextureManager::getManager()->getTexture(
            attributes.text("spriteImage"), Torvane::SharedPtr<Torvane::Callback>(),
            Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
        Torvane::Vector2 size;
        // Without a readable size the picture's own is used with its height negated, so a 256 x
        // 128 texture gives (256, -128). A size from the script is taken as written, sign
        // included.
        if (attributes.vector("size", size) != ShowAttributes::READ && texture)
            size = Torvane::Vector2(static_cast<float>(texture->width_), -static_cast<float>(texture->height_));
        auto* sprite = new Torvane::Sprite(name, texture, pos, size, angle, "IDLE", 0);
        sprite->setLocalScale(scale);
        element.node = sprite;
    }
    mElements.emplace(name, element);
}

// Hands the skeleton to the element of the same name, which must not have a node yet. A skeleton
// that finds no such element is deleted here, as nothing else would hold it.
void ParallaxPuppetShow::_skeletonLoaded(void* params)
{
    Torvane::Skeleton* skeleton = static_cast<Torvane::Skeleton::SkeletonLoadedParameters*>(params)->skeleton;
    if (skeleton) {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_DEBUG, "got skeleton: %s\n",
                                skeleton->getName());
        ShowElement* element = _findElement(skeleton->getName());
        if (element && !element->node)
            element->node = skeleton;
        else
            delete skeleton; // no element is waiting for it
    } else {
        Torvane::Logger::printf("PuppetShow", Torvane::Logger::SEVERITY_ERROR, "%s: a skeleton did not load\n",
                                mPath.c_str());
    }
    // Counted down for failures as well, so one skeleton that does not load cannot keep the show
    // from finishing; its element simply stays without a node.
    if (--mPendingLoads == 0)
        _doneLoading();
}

// Reads a move and files it under its start time. Time, startPos and duration must all be
// readable; the end position and both widths are optional.
void ParallaxPuppetShow::_readCameraMove(xmlNode* node)
{
    const ShowAttributes attributes(node, "CameraMove", mPath);
    if (!attributes.require("time") || !attributes.require("startPos") || !attributes.require("duration"))
        return;
    float time = 0.0f;
    CameraMove move;
    if (attributes.number("time", time) != ShowAttributes::READ ||
        attributes.vector("startPos", move.startPos) != ShowAttributes::READ ||
        attributes.number("duration", move.duration) != ShowAttributes::READ)
        return;
    // A move without endPos ends where it starts, so it can change the width alone or just hold
    // still.
    move.endPos = move.startPos;
    attributes.vector("endPos", move.endPos);
    // A width is -1 (keep the camera's) or a positive width to show.
    for (auto [name, width] : {std::pair<const char*, float*>{"startWidth", &move.startWidth},
                               std::pair<const char*, float*>{"endWidth", &move.endWidth}}) {
        float read = -1.0f;
        if (attributes.number(name, read) != ShowAttributes::READ)
            continue;
        // Zero and negatives other than -1, such as -2, are refused and leave the default of
        // CameraMove; the move itself is still kept.
        if (read == -1.0f || read > 0.0f)
            *width = read;
        else
            attributes.refuse(name, "is neither -1 nor a width");
    }
    mCameraMoves.emplace(time, move);
}

// An unreadable time or duration drops the transition, but an unknown type does not, since
// _stringToTransitionType has an answer for every word.
void ParallaxPuppetShow::_readTransition(xmlNode* node)
{
    const ShowAttributes attributes(node, "Transition", mPath);
    if (!attributes.require("time") || !attributes.require("type") || !attributes.require("duration"))
        return;
    float time = 0.0f;
    TransitionData transition;
    if (attributes.number("time", time) != ShowAttributes::READ ||
        attributes.number("duration", transition.duration) != ShowAttributes::READ)
        return;
    transition.type = _stringToTransitionType(attributes.text("type"));
    // The whole node is read as a property list, which lets a script pass further settings without
    // a change here.
    Torvane::XML::parsePropertyList(node, transition.properties);
    mTransitions.emplace(time, transition);
}

// Serves both cue sections: the flag decides whether color or name is the third required attribute
// and which of the two collections receives the cue.
void ParallaxPuppetShow::_readCue(xmlNode* node, bool colour)
{
    const ShowAttributes attributes(node, "Cue", mPath);
    if (!attributes.require("time") || !attributes.require("element") ||
        !attributes.require(colour ? "color" : "name"))
        return;
    float time = 0.0f;
    if (attributes.number("time", time) != ShowAttributes::READ)
        return;
    if (colour) {
        const Torvane::Color color = Torvane::Color::parseColorFromString(attributes.text("color"));
        mColorCues.emplace(time, ColorCue{attributes.text("element"), color});
    } else {
        mAnimationCues.emplace(time, AnimationCue{attributes.text("element"), attributes.text("name")});
    }
}

} // namespace Rururuvo
