#pragma once

#include <string>

namespace Torvane {
class WidgetManager;
}

namespace Rururuvo {

// The user-data key that marks an existence check as a localised picture's.
extern const char* const kLocalisedTextureKey;

// The picture's variant in the player's language: "A.png" gives "A-fr.png"
// in French and "A-es-sp.png" in Castilian Spanish. Empty in English, whose
// pictures are the laid-out ones.
std::string localisedImagePath(const std::string& path);

// The language code the advert pictures of other titles are named by:
// Castilian Spanish shares the Spanish pictures ("es-sp" gives "es").
std::string advertLanguageCode();

// A picture variant named with "_": "A.png" gives "A_fr.png". Empty in
// English and Dutch, which show the laid-out picture.
std::string advertImagePath(const std::string& path);

// The answer to a localised picture's existence check: when the file exists,
// it becomes the background of the label with that id.
void showFoundLocalisedImage(void* fileExistsResult, Torvane::WidgetManager& widgets, int labelId);

} // namespace Rururuvo
