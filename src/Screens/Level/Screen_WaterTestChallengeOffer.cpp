/*
 * Builds the yes/no dialogue that offers a challenge and pushes it over the level. A Tolvek
 * challenge id of zero or more selects the plain offer, and a negative one selects the mystery
 * offer with its three pictures. The finished property list carries a dialogue ID, by which the
 * level screen recognises the answer.
 */
#include "Screens/Level/Screen_WaterTest.h"

#include "Game/GameSettings.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Text/TextManager.h"

namespace Rururuvo {

namespace {

// The answer's "ID": the level screen starts the challenge on a yes.
const int kChallengeOfferDialogue = 12;

// Looks the key up here, so the dialogue receives finished text and not a key.
Torvane::Property text(const std::string& key)
{
    return Torvane::Property(Torvane::TextManager::getString(key));
}

} // namespace

void Screen_WaterTest::_showChallengeDialog()
{
    Torvane::ScreenManager::pushScreen(ST_Dialogue, challengeOffer(mTolvekChallengeId, mMysteryChallengeId));
    Torvane::ScreenManager::commitScreenChanges();
}

Torvane::PropertyList Screen_WaterTest::challengeOffer(int tolvekChallengeId, int mysteryChallengeId)
{
    const bool mystery = tolvekChallengeId < 0;
    bool available = false;
    const std::string description =
        GameSettings::getChallengeDescription(mystery ? mysteryChallengeId : tolvekChallengeId, available);

    Torvane::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", Torvane::Property(1));
    dialogue.setValueForKey("Header", text(mystery ? "MYSTERY_PREVIEW_POPUP_HEADING" : "CHALLENGE_AVAILABLE"));
    if (mystery) {
        // The centre picture names the kind of duck the challenge features.
        const char* left = "MYSTERY";
        const char* centre = "DUCKLING";
        const char* right = "MEGA";
        // The kind of duck is found by comparing the description with known body texts; any other
        // description keeps the duckling in the centre. In each case the three pictures are all
        // different.
        if (description == Torvane::TextManager::getString("MYSTERY_PREVIEW_POPUP_BODY")) {
            left = "DUCKLING";
            centre = "MYSTERY";
            right = "MEGA";
        } else if (description == Torvane::TextManager::getString("MEGA_PREVIEW_POPUP_BODY")) {
            left = "DUCKLING";
            centre = "MEGA";
            right = "MYSTERY";
        }
        dialogue.setValueForKey("ImageLeft", Torvane::Property(left));
        dialogue.setValueForKey("Image", Torvane::Property(centre));
        dialogue.setValueForKey("ImageRight", Torvane::Property(right));
    }
    dialogue.setValueForKey("Body", Torvane::Property(description));
    dialogue.setValueForKey("NoText", text("LITE_UPSELL_MAYBELATER"));
    dialogue.setValueForKey(mystery ? "MysteryUI" : "TolvekUI", Torvane::Property(1));
    // messageRx compares the answer with its own constant of the same name, so the two values must
    // stay equal.
    dialogue.setValueForKey("ID", Torvane::Property(kChallengeOfferDialogue));
    dialogue.setValueForKey("YesText", text("TRY_NOW"));
    return dialogue;
}

} // namespace Rururuvo
