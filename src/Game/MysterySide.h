#pragma once

#include <string>

namespace Rururuvo::MysterySide {

// A level whose mystery drain is filled continues on its mystery side: an
// image beside the level's own, named after it with a suffix before the
// extension, played under a level name of its own and booked to the row of
// the level it belongs to. Every caller names sides through these.

// The level name a mystery side is played under.
const std::string& levelName();
// The mark before the extension: "/Levels/downhill__m.png".
const std::string& suffix();

// The side of a level image ("/Levels/x.png" gives "/Levels/x__m.png"); a
// path too short to hold a name and an extension is returned unchanged.
std::string sideImage(const std::string& levelImage);
// Whether a level file or image, extension or not, is a mystery side.
bool isSide(const std::string& levelFile);
// The level a side belongs to, extension dropped ("/Levels/x__m.png" gives
// "/Levels/x"); empty for a file that is not a side.
std::string baseLevel(const std::string& sideFile);

} // namespace Rururuvo::MysterySide
