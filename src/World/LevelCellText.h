#pragma once

#include "Fluids/GridCell.h"

#include <string>

namespace Rururuvo {

// A cell of a level file, "column,row": two plain decimal whole numbers,
// blanks allowed around each; false for any other text.
bool parseLevelCell(const std::string& text, GridCell& cell);

} // namespace Rururuvo
