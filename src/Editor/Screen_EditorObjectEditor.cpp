/*
 * Edits the collision-style polygons of one object file and writes it back to the user store.
 * loadPropertyList accepts the path, builds mObject and reads the same file a second time;
 * _gotObjectFile then keeps the parts that are not edited here. _save joins the live shapes and
 * properties with those kept parts into a new document, and _saveAndUpload asks the host to upload
 * it once it is written. Drawing runs in two layers, the object with its shapes and points first
 * and the widgets second. Without an accepted object mObject stays null, and both drawing and
 * saving check for that.
 */
#include "Editor/Screen_EditorObjectEditor.h"

#include "Editor/EditorCameraProjection.h"
#include "Editor/EditorFileWriter.h"
#include "Effects/Blending.h"
#include "Game/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Host/HostMessageIds.h"
#include "IO/FileManager.h"
#include "IO/XML/XML.h"
#include "Interactive/InteractiveObject.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/HostMessage.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/Callback.h"
#include "Utilities/Color.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <memory>

namespace Rururuvo {

namespace {

using Torvane::Logger;
using Torvane::Vector2;

const char* const kLayout = "/Data/SN_EditorObjectEditor.xml";
// Used for reading and for writing, so that a saved object file is accepted again by
// _gotObjectFile.
const char* const kRootName = "InteractiveObject";
const char* const kObjectFolder = "/Objects/";
// 1048576 bytes, the limit for reading the object file's text in loadPropertyList.
const unsigned long kMaxObjectFileBytes = 1024ul * 1024ul;
const Torvane::Color kShade(0, 0, 0, 64);
const Torvane::Color kSelectedColour(255, 0, 0, 255);
const Torvane::Color kOtherColour(128, 128, 128, 255);
const float kOutlineWidth = 0.1f;
const float kGuideThickness = 0.05f;
const float kPickedRadius = 0.3f;
const float kPointRadius = 0.2f;

// libxml2 works with unsigned characters that hold UTF-8. The cast changes only the type, so the
// text must already be in that encoding.
const xmlChar* x(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

bool isNamed(const xmlNode* node, const char* name)
{
    // The type is tested as well as the name, because text and comment nodes also stand among the
    // children. A null node gives false.
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, x(name)) == 0;
}

// An object file the editor may write below the user store: a ".hs" name
// inside the objects folder with no component that climbs out.
bool isWritableObjectPath(const std::string& path)
{
    const std::string folder(kObjectFolder);
    // The name must be longer than the folder, so "/Objects/" alone is refused. For
    // "/Objects/box.hs" the containment check sees "Objects/box.hs", without the leading slash, as
    // a name relative to the store.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           InteractiveObject::isAcceptableObjectFileName(path) && EditorFileWriter::isContainedName(path.substr(1));
}

} // namespace

// A selected shape of -1 means none. The gesture totals start at their neutral values, 0 for a
// turn and 1 for a scale.
Screen_EditorObjectEditor::Screen_EditorObjectEditor()
    : VLScreen(ST_EditorObjectEditor), Torvane::MessageReceiver(Torvane::MC_APPLICATION), mObject(nullptr),
      mSelectedShape(-1), mCameraPos(0.0f, 0.0f), mCameraSize(0.0f, 0.0f), mSnap(false), mRotationLock(false),
      mGestureMode(GM_NONE), mPivot(0.0f, 0.0f), mMoveOffset(0.0f, 0.0f), mRotationTotal(0.0f), mScaleTotal(1.0f),
      mKeptElements(nullptr)
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_EditorObjectEditor::~Screen_EditorObjectEditor()
{
    // Harmless after exit, which has already deleted the object and set the pointer to null. The
    // kept elements, by contrast, live until here.
    delete mObject;
    if (mKeptElements)
        xmlFreeDoc(mKeptElements);
}

bool Screen_EditorObjectEditor::messageRx(const Torvane::Message&)
{
    // No message is consumed, although the screen is registered as a receiver.
    return false;
}

// Takes the file to edit from the "Object" property. If the property is missing or the path is
// refused, mObject stays null and the screen has nothing to edit or save.
void Screen_EditorObjectEditor::loadPropertyList(const Torvane::PropertyList& properties)
{
    const Torvane::Property* object = properties.getValueForKey("Object");
    if (!object)
        return;
    const std::string path = object->asString();
    Logger::printf("DOVEL", Logger::SEVERITY_DEBUG, "ObjectEditor got object: %s\n", path.c_str());
    // The path becomes a file of the user store when the object is saved.
    if (!isWritableObjectPath(path)) {
        Logger::printf("DOVEL", Logger::SEVERITY_ERROR, "ObjectEditor: %s is not an object file it may edit\n",
                       path.c_str());
        return;
    }
    // Set before the read is requested, because _gotObjectFile passes it to the parser, and
    // together with mObject, so an existing object implies a path that was accepted.
    mObjectPath = path;
    mObject = new InteractiveObject(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), true, false);
    mObject->init(path, Torvane::PropertyList(), Torvane::SharedPtr<Torvane::Callback>());
    // The first shape is selected at once; an object without shapes leaves the selection at -1.
    mSelectedShape = mObject->mShapes.empty() ? -1 : 0;
    // The file is read once more, besides the object's own init, to get at the XML that a save has
    // to give back unchanged.
    Torvane::PropertyList request;
    Torvane::FileManager::setMaxFileSize(request, kMaxObjectFileBytes);
    Torvane::FileManager::getInstancePtr()->readFile(
        path,
        Torvane::SharedPtr<Torvane::Callback>(new Torvane::MemberCallback<Screen_EditorObjectEditor>(
            this, &Screen_EditorObjectEditor::_gotObjectFile)),
        request, Torvane::FileManager::PP_PLATFORM_TAGS_FIRST);
}

// Sorts the children of the root. Sprites become lists of attributes, other unknown elements are
// copied whole, and a failed read leaves the earlier records as they were.
void Screen_EditorObjectEditor::_gotObjectFile(void* parameters)
{
    const auto* read = static_cast<Torvane::FileManager::ReadFileCallbackParameters*>(parameters);
    std::unique_ptr<char[]> buffer(read ? read->buffer : nullptr);
    if (!buffer)
        return;
    xmlDoc* doc = nullptr;
    xmlNode* root = Torvane::XML::loadDocMemory(buffer.get(), read->length, kRootName, doc, mObjectPath);
    if (!root)
        return;
    mSpriteRecords.clear();
    if (mKeptElements)
        xmlFreeDoc(mKeptElements);
    // The copies need a document of their own, since they must outlive the parsed one that is
    // freed at the end. The Kept element only serves to hold them.
    mKeptElements = xmlNewDoc(x("1.0"));
    xmlNode* kept = xmlNewNode(nullptr, x("Kept"));
    xmlDocSetRootElement(mKeptElements, kept);
    for (xmlNode* child = root->children; child; child = child->next) {
        // Shapes and DefaultProperties are left out because _save writes them from mObject;
        // keeping them too would put them into the file twice.
        if (child->type != XML_ELEMENT_NODE || isNamed(child, "Shapes") || isNamed(child, "DefaultProperties"))
            continue;
        if (!isNamed(child, "Sprites")) {
            // The last argument asks for a deep copy, with attributes and children.
            xmlAddChild(kept, xmlDocCopyNode(child, mKeptElements, 1));
            continue;
        }
        for (xmlNode* sprite = child->children; sprite; sprite = sprite->next) {
            if (!isNamed(sprite, "Sprite"))
                continue;
            Attributes record;
            for (xmlAttr* attribute = sprite->properties; attribute; attribute = attribute->next) {
                // libxml2 allocates this text, so it is released after being copied. It can be
                // null, which is recorded as an empty value.
                xmlChar* value = xmlNodeListGetString(doc, attribute->children, 1);
                record.emplace_back(reinterpret_cast<const char*>(attribute->name),
                                    value ? reinterpret_cast<const char*>(value) : "");
                xmlFree(value);
            }
            mSpriteRecords.push_back(record);
        }
    }
    xmlFreeDoc(doc);
}

void Screen_EditorObjectEditor::enter()
{
    const Vector2& screen = Torvane::ScreenCoord::sScreenSize;
    mCameraPos = Vector2(0.0f, 0.0f);
    // The width of the view is fixed and the height follows the screen: at 1920 by 1080 the ratio
    // is 1.778 and the height 0.5625 of the width. A screen width of zero would give a ratio of
    // zero to divide by, so the view is square then.
    mCameraSize = Vector2(VIEW_WIDTH, screen.x > 0.0f ? VIEW_WIDTH / (screen.x / screen.y) : VIEW_WIDTH);
    Torvane::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Torvane::SharedPtr<Torvane::Callback>());
}

void Screen_EditorObjectEditor::exit()
{
    // Setting the pointer to null keeps _drawWorld, _saveAndUpload and the destructor from using
    // the deleted object.
    delete mObject;
    mObject = nullptr;
}

void Screen_EditorObjectEditor::update(float elapsed, bool)
{
    mWidgetMgr->update(elapsed);
}

void Screen_EditorObjectEditor::backKeyPressed()
{
    // A second press while the screen is on its way out must not pop the screen beneath it as
    // well.
    if (mLeaving)
        return;
    mLeaving = true;
    Torvane::ScreenManager::popScreen(false, false);
    Torvane::ScreenManager::commitScreenChanges();
}

void Screen_EditorObjectEditor::handleEvent(int widgetId, const Torvane::Widget::WidgetActionRet& ret,
                                            Torvane::Widget* widget)
{
    switch (widgetId) {
    // The cast gives the canvas handler null if the widget is of another kind. The two floats
    // travel together as one point.
    case EW_CANVAS:
        _handleCanvasEvent(dynamic_cast<Torvane::Widget_Canvas*>(widget), ret.valInt1,
                           Vector2(ret.valFloat1, ret.valFloat2));
        break;
    case EW_BACK:
        backKeyPressed();
        break;
    case EW_ADD_SHAPE:
        _addShape();
        break;
    case EW_DELETE_SHAPE:
        _deleteShape();
        break;
    case EW_NEXT_SHAPE:
        _nextShape();
        break;
    case EW_INSERT_POINT:
        _insertPoint();
        break;
    case EW_DELETE_POINTS:
        _deletePoints();
        break;
    case EW_PICK_ALL:
        _pickAllOrNone();
        break;
    case EW_SNAP:
        _toggleSnap();
        break;
    case EW_ROTATION_LOCK:
        _toggleRotationLock();
        break;
    case EW_SAVE:
        _saveAndUpload();
        break;
    default:
        break;
    }
}

void Screen_EditorObjectEditor::_setButtonImage(int id, const char* texture)
{
    // An id that is missing from the layout, or that belongs to another kind of widget, is
    // ignored, so the toggles still work without their button.
    auto* button = dynamic_cast<Torvane::Widget_PushButton*>(mWidgetMgr->getWidget(id));
    if (!button)
        return;
    button->mNormalTexture = Torvane::TextureManager::getManager()->getTexture(
        texture, Torvane::SharedPtr<Torvane::Callback>(), Torvane::FileManager::PP_PLATFORM_TAGS_FIRST, false);
    button->_applyTile();
}

void Screen_EditorObjectEditor::_toggleSnap()
{
    // Flipped first, so that the image chosen next shows the new state. The rotation lock does the
    // same.
    mSnap = !mSnap;
    _setButtonImage(EW_SNAP, mSnap ? "/Textures/editor_snap_on.png" : "/Textures/editor_snap_off.png");
}

void Screen_EditorObjectEditor::_toggleRotationLock()
{
    mRotationLock = !mRotationLock;
    _setButtonImage(EW_ROTATION_LOCK,
                    mRotationLock ? "/Textures/editor_rotationlock_on.png" : "/Textures/editor_rotationlock_off.png");
}

void Screen_EditorObjectEditor::_saveAndUpload()
{
    // Without an object there is nothing to write over the file.
    if (!mObject)
        return;
    const std::string path = Torvane::StringHelper::appendPath(GameSettings::UserStoreBasePath, mObjectPath);
    // The writer takes a name relative to the store, hence the dropped slash. The upload is
    // requested only after a successful save, because its source is the file just written.
    if (!_save(mObjectPath.substr(1)))
        return;
    Torvane::PropertyList upload;
    upload.setValueForKey("src", Torvane::Property(path));
    upload.setValueForKey("dest", Torvane::Property(Torvane::StringHelper::appendPath("Content/", mObjectPath)));
    sendToHost(MID_UploadDropboxFile, upload);
}

// Builds the whole document anew in a fixed order: shapes, sprites, default properties, then the
// kept elements. It uses mObject without a check, so the caller must make sure there is one.
bool Screen_EditorObjectEditor::_save(const std::string& relative)
{
    xmlDoc* doc = xmlNewDoc(x("1.0"));
    xmlNode* root = xmlNewNode(nullptr, x(kRootName));
    xmlDocSetRootElement(doc, root);
    xmlNode* shapes = xmlNewChild(root, nullptr, x("Shapes"), nullptr);
    for (const InteractiveObject::Polygon& shape : mObject->mShapes) {
        xmlNode* element = xmlNewChild(shapes, nullptr, x("Shape"), nullptr);
        for (const Vector2& point : shape)
            xmlNewProp(xmlNewChild(element, nullptr, x("Point"), nullptr), x("pos"),
                       x(EditorFileWriter::locationText(point).c_str()));
    }
    // With no sprite records the Sprites element is left out altogether instead of being written
    // empty.
    if (!mSpriteRecords.empty()) {
        xmlNode* sprites = xmlNewChild(root, nullptr, x("Sprites"), nullptr);
        for (const Attributes& record : mSpriteRecords) {
            xmlNode* sprite = xmlNewChild(sprites, nullptr, x("Sprite"), nullptr);
            // The records hold plain text with entities already resolved; libxml2 escapes
            // characters such as an ampersand again when it writes the attribute.
            for (const auto& attribute : record)
                xmlNewProp(sprite, x(attribute.first.c_str()), x(attribute.second.c_str()));
        }
    }
    Torvane::XML::newPropertyList(root, mObject->mProperties, "DefaultProperties");
    // Copies are added, not the kept nodes themselves, so the next save finds them still in place.
    if (mKeptElements)
        for (xmlNode* kept = xmlDocGetRootElement(mKeptElements)->children; kept; kept = kept->next)
            xmlAddChild(root, xmlDocCopyNode(kept, doc, 1));
    // The writer checks the name against the store once more before it
    // makes any folder.
    return EditorFileWriter::saveDocument(doc, GameSettings::UserStoreBasePath, relative);
}

void Screen_EditorObjectEditor::draw(int layer)
{
    // Each layer is a batch of its own, flushed before returning, because the world and the
    // widgets set different projections. Layers other than 0 and 1 draw nothing of their own.
    mSpriteBatch.start(Torvane::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
        _drawWorld();
    else if (layer == 1)
        _drawWidgets();
    mSpriteBatch.flush();
}

void Screen_EditorObjectEditor::_drawWorld()
{
    setCameraProjection(mCameraPos, mCameraSize);
    Blending::premultiplied();
    // The shade covers exactly the camera's view and is drawn even when there is no object.
    mSpriteBatch.drawQuadColored(mCameraPos, 0.0f, mCameraSize, kShade);
    if (!mObject)
        return;
    mObject->drawBackground(&mSpriteBatch, false, 0.2f);
    mObject->draw(&mSpriteBatch);
    // The index is checked against the current number of shapes, as it may be -1 or no longer fit.
    const bool shapeSelected =
        mSelectedShape >= 0 && mSelectedShape < static_cast<int>(mObject->mShapes.size());
    // Guide lines through the picked points appear only while a gesture is under way. Indices that
    // don't fit the shape are skipped.
    if (shapeSelected && mGestureMode != GM_NONE) {
        const InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
        for (int index : mSelectedPoints) {
            if (index < 0 || index >= static_cast<int>(shape.size()))
                continue;
            const Vector2 point = mObject->transformPoint(shape[static_cast<size_t>(index)]);
            // Twice the camera's width, centred on the point, so the line crosses the entire view
            // wherever in it the point lies. In a view 20 wide that runs from -10 to 10, a point
            // at -10 gets a line from -30 to 10, where a single width would stop at 0.
            mSpriteBatch.drawQuadColored(point, 0.0f, Vector2(2.0f * mCameraSize.x, kGuideThickness), kOtherColour);
            mSpriteBatch.drawQuadColored(point, 0.0f, Vector2(kGuideThickness, 2.0f * mCameraSize.y), kOtherColour);
        }
    }
    for (size_t i = 0; i < mObject->mShapes.size(); ++i)
        mObject->debugDrawShape(static_cast<unsigned>(i), &mSpriteBatch,
                                static_cast<int>(i) == mSelectedShape ? kSelectedColour : kOtherColour,
                                kOutlineWidth);
    if (!shapeSelected)
        return;
    const InteractiveObject::Polygon& shape = mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    // The points are stored in the object's own space, so they are transformed before drawing.
    // They come after the outlines to lie on top, and picked ones are larger and red.
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool picked = mSelectedPoints.count(static_cast<int>(i)) != 0;
        mSpriteBatch.drawCircleColored(mObject->transformPoint(shape[i]), picked ? kPickedRadius : kPointRadius,
                                       picked ? kSelectedColour : kOtherColour);
    }
}

void Screen_EditorObjectEditor::_drawWidgets()
{
    // Replaces the camera projection of the world layer, so that the widgets don't move with the
    // camera.
    setScreenProjection();
    Blending::premultiplied();
    mWidgetMgr->drawAll(mSpriteBatch);
}

} // namespace Rururuvo
