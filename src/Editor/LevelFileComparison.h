#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Rururuvo {

// Compares a level file as it was read with the level file a save writes of
// it, as the level reader sees them: elements, attributes and values, numbers
// by their value. What a save may change without changing the level does not
// count: white space, attribute and key order, how numbers are written, keys
// a save leaves out or adds with the value their absence means, a cell
// written as its position, switch targets in name order, Y-switch counters
// held to the connections they split, and a location the level does not
// take (an object that places itself, a room the terrain marks): a save
// writes where the level has it.
class LevelFileComparison {
public:
    // What the writer knew of one object it wrote, in file order.
    struct WrittenObject {
        // The object file's defaults: an absent key means its default.
        Torvane::PropertyList defaults;
        // Its FirstLeftSpout and FirstRightSpout split its connections.
        bool ySwitch = false;
        // Where the level has it at opening, given only for an object whose
        // place the loader decides; without it a moved location is a change.
        std::optional<Torvane::Vector2> position;
    };

    // Where the reader places something given by the cell "column,row";
    // false when the text is no cell.
    using CellPosition = std::function<bool(const std::string& cell, Torvane::Vector2& position)>;

    // room: where the level has its room at opening, when known.
    LevelFileComparison(std::vector<WrittenObject> objects, std::optional<Torvane::Vector2> room,
                        CellPosition cellPosition);

    // The first thing of the original a save would change or drop, or add
    // to it, as "where: what"; empty when both hold the same level.
    std::string firstDifference(const std::string& original, const std::string& written) const;

    // The same value to the reader: equal texts, or the same numbers with
    // the same separators (blanks or commas) between them.
    static bool sameValue(const std::string& a, const std::string& b);

private:
    const std::vector<WrittenObject> mObjects;
    const std::optional<Torvane::Vector2> mRoom;
    const CellPosition mCellPosition;
};

} // namespace Rururuvo
