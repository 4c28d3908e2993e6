/*
 * Makes and breaks links between the selected objects and changes their ports. rolesOf first sorts
 * the selection into the parts of a link; one method uses the result to show or hide the two
 * buttons, the others to act, so both judge the same selection in the same way. Links by name go
 * into the entry of the object they start from, while converter, balloon and fan links are
 * pointers on the objects themselves.
 */
#include "Editor/Screen_Editor.h"

#include "Editor/EditorLinkRules.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "Interactive/YSwitch.h"

namespace Rururuvo {

namespace {

const int kLinkWidget = 11;
const int kPortWidget = 20;

bool isSpoutOrYSwitch(const InteractiveObject* object)
{
    return object->mObjectType == InteractiveObject::OT_SPOUT || object->mObjectType == InteractiveObject::OT_YSWITCH;
}

// Gives -1 for objects that are no spout, since the cast would not be valid for them.
int spoutTypeOf(const InteractiveObject* object)
{
    return isSpoutOrYSwitch(object) ? static_cast<const Spout*>(object)->mSpoutType : -1;
}

// Who plays which part in a link: of each kind the last selected counts,
// except the Y-switches, where the one selected first into an empty
// selection leads.
struct Roles {
    // Null or a count of zero means that no selected object plays the part.
    Spout* drain = nullptr;
    Spout* pouringSpout = nullptr;
    InteractiveObject* switchObject = nullptr;
    FluidConverter* converter = nullptr;
    WaterBalloon* balloon = nullptr;
    Fan* vacuumFan = nullptr;
    YSwitch* firstYSwitch = nullptr;
    YSwitch* secondYSwitch = nullptr;
    int switches = 0;
    int ySwitches = 0;
};

// Needs two passes: whether the leading Y-switch is among the selected is known only after the
// first, and the second depends on it.
Roles rolesOf(const std::vector<InteractiveObject*>& selection, InteractiveObject* leadingYSwitch)
{
    Roles roles;
    // The leader may have been deselected since it was noted. It is just compared by address here
    // and takes a part if it was found in the selection.
    bool leaderSelected = false;
    for (InteractiveObject* object : selection) {
        switch (object->mObjectType) {
        case InteractiveObject::OT_SPOUT: {
            const int type = spoutTypeOf(object);
            // Spouts of other types leave both parts as they are.
            if (type == Spout::SPOUT_DRAIN || type == Spout::SPOUT_RELAY)
                roles.drain = static_cast<Spout*>(object);
            else if (type == Spout::SPOUT_OPEN || type == Spout::SPOUT_TOUCH)
                roles.pouringSpout = static_cast<Spout*>(object);
            break;
        }
        case InteractiveObject::OT_SWITCH:
            roles.switchObject = object;
            ++roles.switches;
            break;
        case InteractiveObject::OT_FLUIDCONVERTER:
            roles.converter = static_cast<FluidConverter*>(object);
            break;
        case InteractiveObject::OT_WATERBALLOON:
            roles.balloon = static_cast<WaterBalloon*>(object);
            break;
        case InteractiveObject::OT_FAN: {
            auto* fan = static_cast<Fan*>(object);
            // A fan of another type selected later clears the part again, because the last fan
            // counts even if it is no vacuum.
            roles.vacuumFan = fan->mFanType == Fan::FAN_VACUUM ? fan : nullptr;
            break;
        }
        case InteractiveObject::OT_YSWITCH:
            ++roles.ySwitches;
            leaderSelected = leaderSelected || object == leadingYSwitch;
            break;
        default:
            break;
        }
    }
    for (InteractiveObject* object : selection) {
        if (object->mObjectType != InteractiveObject::OT_YSWITCH)
            continue;
        // With Y1 and Y2 selected in that order and Y2 leading, the first turn makes Y2 the first
        // switch and Y1 the second. Without a selected leader, Y1 is first and Y2 second.
        if (!roles.firstYSwitch)
            roles.firstYSwitch = static_cast<YSwitch*>(leaderSelected ? leadingYSwitch : object);
        if (object != roles.firstYSwitch && !roles.secondYSwitch)
            roles.secondYSwitch = static_cast<YSwitch*>(object);
    }
    return roles;
}

// A spout holds one converter at a time: the same one is taken off, a different one replaces it.
void toggleConverter(Spout* spout, FluidConverter* converter)
{
    spout->mConnectedConverter = spout->mConnectedConverter == converter ? nullptr : converter;
}

} // namespace

// Runs after each selection change, so the buttons fit what a press would act on.
void Screen_Editor::_showHideLinkButton()
{
    const Roles roles = rolesOf(mSelectionOrder, mFirstYSwitch);
    EditorLinkRules::SelectionRoles shown;
    shown.drain = roles.drain != nullptr;
    shown.pouringSpout = roles.pouringSpout != nullptr;
    shown.converter = roles.converter != nullptr;
    shown.balloon = roles.balloon != nullptr;
    shown.vacuumFan = roles.vacuumFan != nullptr;
    shown.switches = roles.switches;
    shown.ySwitches = roles.ySwitches;
    const int selected = static_cast<int>(mSelection.size());
    _showWidget(kLinkWidget, EditorLinkRules::linkButtonShown(selected, shown));
    _showWidget(kPortWidget, EditorLinkRules::portButtonShown(selected, shown));
}

// Toggles the links that the selection allows. The drain's links come first and do not end the
// method: one case of the chain below may act in the same press.
void Screen_Editor::_toggleLink()
{
    const Roles roles = rolesOf(mSelectionOrder, mFirstYSwitch);
    if (roles.drain) {
        for (InteractiveObject* other : mSelectionOrder) {
            if (other == roles.drain)
                continue;
            if (isSpoutOrYSwitch(other) && EditorLinkRules::receivesFromDrain(spoutTypeOf(other))) {
                // The drain is the sender, so the connection goes into its entry under the
                // receiver's name.
                if (ObjectData* entry = _entryOf(roles.drain))
                    EditorLinkRules::toggleDrainConnection(entry->connections, other->getName());
            } else if (other->mObjectType == InteractiveObject::OT_FLUIDCONVERTER) {
                toggleConverter(roles.drain, roles.converter);
            } else if (other == roles.vacuumFan) {
                // Connecting null releases the fan; a fan on another drain is moved to this one.
                roles.vacuumFan->connectDrain(roles.vacuumFan->mDrain == roles.drain ? nullptr : roles.drain);
            }
        }
    }
    if (roles.switchObject) {
        if (ObjectData* entry = _entryOf(roles.switchObject)) {
            for (InteractiveObject* other : mSelectionOrder) {
                if (other == roles.switchObject)
                    continue;
                const std::string name = other->getName();
                // erase returns the number removed, so 0 means the name was not linked yet. Each
                // object is toggled by itself: with A linked and A and B selected, B alone is
                // linked afterwards.
                if (!entry->connectedObjects.erase(name))
                    entry->connectedObjects.insert(name);
            }
        }
    } else if (roles.converter) {
        // The drain is left out because it was toggled against the converter above, and a second
        // toggle would undo the first.
        for (InteractiveObject* other : mSelectionOrder)
            if (other != roles.drain && isSpoutOrYSwitch(other))
                toggleConverter(static_cast<Spout*>(other), roles.converter);
    } else if (roles.pouringSpout) {
        // An attached balloon is let go whichever spout holds it; attaching to the selected one
        // takes a free balloon.
        if (roles.balloon)
            roles.balloon->attachToSpout(roles.balloon->mAttachedSpout ? nullptr : roles.pouringSpout);
        if (roles.firstYSwitch)
            _shiftYSwitchConnection(roles.firstYSwitch, roles.pouringSpout);
    } else if (roles.firstYSwitch && roles.secondYSwitch) {
        _shiftYSwitchConnection(roles.firstYSwitch, roles.secondYSwitch);
    }
}

// The port belongs to a connection, so the direction matters: from the first Y-switch to the
// second, or from the drain into the Y-switch.
void Screen_Editor::_togglePort()
{
    const Roles roles = rolesOf(mSelectionOrder, mFirstYSwitch);
    if (roles.firstYSwitch && roles.secondYSwitch)
        _shiftYSwitchPort(roles.firstYSwitch, roles.secondYSwitch);
    else if (roles.firstYSwitch && roles.drain)
        _shiftYSwitchPort(roles.drain, roles.firstYSwitch);
}

// Between two Y-switches the link back is removed first, so that they do not feed each other.
void Screen_Editor::_shiftYSwitchConnection(YSwitch* from, InteractiveObject* to)
{
    if (to->mObjectType == InteractiveObject::OT_YSWITCH) {
        auto* back = static_cast<YSwitch*>(to);
        if (ObjectData* entry = _entryOf(back)) {
            // The bands are limits into the connection list. The rules change list and limits
            // together on a copy, which must be written back to the switch, or the limits would no
            // longer fit the list.
            EditorLinkRules::Bands bands{back->mFirstLeftSpout, back->mFirstRightSpout};
            EditorLinkRules::removeYSwitchConnection(entry->connections, bands, from->getName());
            back->mFirstLeftSpout = bands.firstLeft;
            back->mFirstRightSpout = bands.firstRight;
        }
    }
    ObjectData* entry = _entryOf(from);
    if (!entry)
        return;
    // The same copy and write-back for the sending switch, whose list gains, moves or loses the
    // receiver's name.
    EditorLinkRules::Bands bands{from->mFirstLeftSpout, from->mFirstRightSpout};
    EditorLinkRules::shiftYSwitchConnection(entry->connections, bands, to->getName());
    from->mFirstLeftSpout = bands.firstLeft;
    from->mFirstRightSpout = bands.firstRight;
}

// Takes a Spout as sender so that drains and Y-switches can both be passed. A sender without an
// entry has no connection to change.
void Screen_Editor::_shiftYSwitchPort(Spout* from, YSwitch* to)
{
    if (ObjectData* entry = _entryOf(from))
        EditorLinkRules::cyclePort(entry->connections, to->getName());
}

} // namespace Rururuvo
