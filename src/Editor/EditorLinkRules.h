#pragma once

#include "World/World.h"

#include <string>
#include <vector>

namespace Rururuvo {

// The bookkeeping of links between level objects: a drain's connections,
// a Y-switch's connections in its three outlet bands (top below
// FirstLeftSpout, left below FirstRightSpout, right after), ports, and which
// pairs the link and port buttons may act on.
namespace EditorLinkRules {

using Connection = World::WorldSpoutConnection;
using Connections = std::vector<Connection>;

// The two band counters of a Y-switch's connection list.
struct Bands {
    int firstLeft = 0;
    int firstRight = 0;
};

enum Band { BAND_TOP = 0, BAND_LEFT = 1, BAND_RIGHT = 2 };

// What a selection holds, for the buttons' visibility.
struct SelectionRoles {
    bool drain = false;
    bool pouringSpout = false;
    bool converter = false;
    bool balloon = false;
    bool vacuumFan = false;
    int switches = 0;
    int ySwitches = 0;
};

bool linkButtonShown(int selected, const SelectionRoles& roles);
bool portButtonShown(int selected, const SelectionRoles& roles);

// Spout types a drain may feed: open, touch and Y-switch.
bool receivesFromDrain(int spoutType);

// Index of the first connection to name, or -1.
int find(const Connections& connections, const std::string& name);

// Every connection gets an equal share.
void spreadProbabilities(Connections& connections);

// Hand-made files may carry counters that do not fit the list: they are
// kept within 0 <= firstLeft <= firstRight <= count.
Bands clampBands(Bands bands, int count);

Band bandOf(int index, const Bands& bands);

// A drain's link to name: removed when present, else added with the whole
// flow; the shares are spread again either way.
void toggleDrainConnection(Connections& connections, const std::string& name);

// One press of the link button for a Y-switch and a receiver: no link, top,
// left, right, no link again. Every other connection keeps its band.
void shiftYSwitchConnection(Connections& connections, Bands& bands, const std::string& name);

// Drops the first connection to name from a Y-switch's list and moves the
// counters so the rest keep their bands; the shares stay as they are.
void removeYSwitchConnection(Connections& connections, Bands& bands, const std::string& name);

// The port of the first connection to name: top, left, right, top.
void cyclePort(Connections& connections, const std::string& name);

} // namespace EditorLinkRules

} // namespace Rururuvo
