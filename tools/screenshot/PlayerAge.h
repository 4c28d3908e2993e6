#pragma once

#include <string>

namespace Rururuvo::Screenshot {

// Installs the shipped player database in the user folder when it has none
// and records the player's age there, as the age gate does, so that a shot
// of a fresh folder shows the screen asked for rather than the age gate.
bool storePlayerAge(const std::string& dataDir, const std::string& contentDir, int age, std::string& error);

} // namespace Rururuvo::Screenshot
