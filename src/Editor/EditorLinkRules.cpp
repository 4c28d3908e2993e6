/*
 * Keeps the links between editor objects on a plain list of connections and, for a Y-switch, two
 * counters. A connection does not hold its band: the band follows from its index and the counters,
 * so a Y-switch change moves the entry and the counters together. Both functions that change a
 * Y-switch clamp the counters first and then look the name up, so the list and its counters have
 * to travel as one pair between calls.
 */
#include "Editor/EditorLinkRules.h"

#include "Interactive/Spout.h"

#include <algorithm>

namespace Rururuvo {

namespace EditorLinkRules {

bool linkButtonShown(int selected, const SelectionRoles& r)
{
    if (selected != 2)
        return false;
    // One switch goes with whatever else is selected, two switches alone do not, and two
    // Y-switches may be linked to each other.
    return (r.drain && r.pouringSpout) || r.switches == 1 || (r.converter && (r.drain || r.pouringSpout)) ||
           (r.pouringSpout && r.balloon) || (r.drain && r.vacuumFan) ||
           (r.ySwitches == 1 && (r.drain || r.pouringSpout || r.converter)) || r.ySwitches == 2;
}

bool portButtonShown(int selected, const SelectionRoles& roles)
{
    return linkButtonShown(selected, roles) && roles.ySwitches >= 1;
}

bool receivesFromDrain(int spoutType)
{
    return spoutType == Spout::SPOUT_OPEN || spoutType == Spout::SPOUT_TOUCH || spoutType == Spout::SPOUT_YSWITCH;
}

int find(const Connections& connections, const std::string& name)
{
    for (size_t i = 0; i < connections.size(); ++i)
        if (connections[i].mSpoutName == name)
            return static_cast<int>(i);
    return -1;
}

void spreadProbabilities(Connections& connections)
{
    if (connections.empty())
        return;
    const float share = 1.0f / static_cast<float>(connections.size());
    for (Connection& connection : connections)
        connection.mProbability = share;
}

Bands clampBands(Bands bands, int count)
{
    // firstLeft is settled first because it is the lower limit for firstRight: 5 and 1 with 3
    // connections become 3 and 3.
    bands.firstLeft = std::clamp(bands.firstLeft, 0, count);
    bands.firstRight = std::clamp(bands.firstRight, bands.firstLeft, count);
    return bands;
}

Band bandOf(int index, const Bands& bands)
{
    if (index < bands.firstLeft)
        return BAND_TOP;
    if (index < bands.firstRight)
        return BAND_LEFT;
    return BAND_RIGHT;
}

void toggleDrainConnection(Connections& connections, const std::string& name)
{
    const int index = find(connections, name);
    if (index >= 0)
        connections.erase(connections.begin() + index);
    else
        connections.push_back(Connection{name, 1.0f, YSP_TOP});
    spreadProbabilities(connections);
}

void shiftYSwitchConnection(Connections& connections, Bands& bands, const std::string& name)
{
    bands = clampBands(bands, static_cast<int>(connections.size()));
    const int index = find(connections, name);
    if (index < 0) {
        // A new link starts in the top band. At the front it pushes the others up by one index, so
        // both counters grow to keep them in their bands.
        connections.insert(connections.begin(), Connection{name, 1.0f, YSP_TOP});
        ++bands.firstLeft;
        ++bands.firstRight;
        spreadProbabilities(connections);
        return;
    }
    const Connection moved = connections[static_cast<size_t>(index)];
    switch (bandOf(index, bands)) {
    case BAND_TOP:
        connections.erase(connections.begin() + index);
        --bands.firstLeft;
        // From top to the first place of left: A, B, C with counters 2 and 3 become B, A, C with 1
        // and 3 when A moves.
        connections.insert(connections.begin() + bands.firstLeft, moved);
        break;
    case BAND_LEFT:
        connections.erase(connections.begin() + index);
        --bands.firstRight;
        connections.push_back(moved);
        break;
    case BAND_RIGHT:
        connections.erase(connections.begin() + index);
        // Shares change only when a link is added or dropped, not when it moves between bands.
        spreadProbabilities(connections);
        break;
    }
}

void removeYSwitchConnection(Connections& connections, Bands& bands, const std::string& name)
{
    bands = clampBands(bands, static_cast<int>(connections.size()));
    const int index = find(connections, name);
    if (index < 0)
        return;
    connections.erase(connections.begin() + index);
    // Both tests use the index from before the erase: a top entry lowers both counters, a left one
    // only firstRight, a right one neither.
    if (index < bands.firstLeft)
        --bands.firstLeft;
    if (index < bands.firstRight)
        --bands.firstRight;
}

void cyclePort(Connections& connections, const std::string& name)
{
    const int index = find(connections, name);
    if (index < 0)
        return;
    int& port = connections[static_cast<size_t>(index)].mPort;
    // A port value other than these three stays as it is.
    if (port == YSP_TOP)
        port = YSP_LEFT;
    else if (port == YSP_LEFT)
        port = YSP_RIGHT;
    else if (port == YSP_RIGHT)
        port = YSP_TOP;
}

} // namespace EditorLinkRules

} // namespace Rururuvo
