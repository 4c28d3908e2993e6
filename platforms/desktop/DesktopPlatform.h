#pragma once

#include <string>

namespace Rururuvo::Desktop {

// Describes the desktop to the engine: a phone-family device with a standard
// display in the top memory and performance classes, so plain file names are
// used and every feature runs at full rate. Then takes the platform tags and
// makes contentDir the content tree's base folder (key 1). False when
// contentDir is not a folder; an empty one is logged and used.
bool configureEnginePlatform(const std::string& contentDir);

} // namespace Rururuvo::Desktop
