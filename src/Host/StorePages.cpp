/*
 * Takes the player to another title's store page, by store sheet or by web address. For the sheet,
 * _buy pushes the processing screen and starts the load, _sheetLoaded presents the sheet if the
 * player is still waiting, and _sheetClosed takes the processing screen away again. Two flags
 * carry state between these calls: that a sheet is up, and that the player backed out. The
 * callbacks arrive later, so each looks again at which screen is on top before it pops anything.
 */
#include "Host/StorePages.h"

#include "Host/HostLinks.h"
#include "Host/HostMessageIds.h"
#include "Host/HostServices.h"
#include "Host/StoreSheet.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Base/ScreenTypes.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/Message.h"

using Torvane::Logger;
using Torvane::ScreenManager;

namespace Rururuvo {

namespace {

const char* const kChannel = "QLH";
// Every layer.
const unsigned int kDrawAllLayers = 15;

bool processingScreenOnTop()
{
    const Torvane::GameScreen* top = ScreenManager::peekTop();
    return top && top->mName == ST_Processing;
}

} // namespace

// The words the processing screen knows the titles by.
const char* const StorePages::FULL_VERSION = "Dovel";
const char* const StorePages::KORRIN = "Korrin";

// Callbacks hold mAlive weakly, so once this object is destroyed their lock fails and they do
// nothing. Keeping a strong copy elsewhere would break that.
StorePages::StorePages(HostServices& services, StoreSheet& sheet, const HostLinks& links)
    : mServices(services), mSheet(sheet), mLinks(links), mAlive(std::make_shared<StorePages*>(this))
{
}

StorePages::~StorePages() = default;

void StorePages::buyFullVersion(bool skip)
{
    _buy(FULL_VERSION, skip);
}

void StorePages::buyFullVersionKorrin(bool skip)
{
    _buy(KORRIN, skip);
}

void StorePages::_buy(const std::string& title, bool skip)
{
    // This way no processing screen is pushed, so there is none to remove afterwards.
    if (!mSheet.isAvailable() || skip) {
        _openWebStore(title);
        return;
    }
    Torvane::PropertyList processing;
    processing.setValueForKey("product", Torvane::Property(title));
    ScreenManager::pushScreen(ST_Processing, processing);
    ScreenManager::commitScreenChanges();
    // Cleared before each load starts, so that backing out of an earlier purchase does not
    // suppress this sheet.
    mCancelledSKStore = false;

    std::weak_ptr<StorePages*> alive = mAlive;
    mSheet.load(title, [alive, title](bool loaded) {
        if (auto self = alive.lock())
            (*self)->_sheetLoaded(title, loaded);
    });
}

void StorePages::_sheetLoaded(const std::string& title, bool loaded)
{
    if (!loaded) {
        Logger::printf(kChannel, Logger::SEVERITY_ERROR, "Error loading\n");
        if (processingScreenOnTop())
            _removeProcessingScreen();
        else
            _openWebStore(title);
        return;
    }
    // The player left the processing screen, or backed out of it, while the
    // sheet loaded: a late sheet is not shown.
    if (!processingScreenOnTop() || mShowingSKStore || mCancelledSKStore)
        return;
    // Raised before the sheet is shown: another load that finishes while it is up then stops at
    // the check above.
    mShowingSKStore = true;
    std::weak_ptr<StorePages*> alive = mAlive;
    mSheet.present([alive] {
        if (auto self = alive.lock())
            (*self)->_sheetClosed();
    });
    // The closing callback never runs inside present, so the pause goes out before that callback
    // can remove the processing screen.
    _pauseProcessingScreen();
}

void StorePages::_sheetClosed()
{
    // Lowered whichever screen is on top; left raised, it would keep every later sheet from being
    // shown.
    mShowingSKStore = false;
    if (processingScreenOnTop())
        _removeProcessingScreen();
}

void StorePages::_pauseProcessingScreen()
{
    if (!processingScreenOnTop())
        return;
    Torvane::Message pause(Torvane::MC_APPLICATION, MID_PauseProcessing);
    pause.mProperties.setValueForKey("Paused", Torvane::Property(1));
    Torvane::BroadcastManager::getInstancePtr()->messageTx(pause);
}

void StorePages::_removeProcessingScreen()
{
    ScreenManager::popScreen(false, false);
    ScreenManager::commitScreenChanges();
    // An update with no elapsed time and one draw run the screen stack right away instead of at
    // the next frame, so the check below sees their effect.
    ScreenManager::update(0.0f);
    ScreenManager::draw(kDrawAllLayers);
    Logger::printf(kChannel, Logger::SEVERITY_DEBUG,
                   processingScreenOnTop() ? "Screen change not complete\n" : "Screen change complete\n");
}

void StorePages::_openWebStore(const std::string& title)
{
    const std::string address = mLinks.addressFor(title);
    // A title without a usable web address is only logged; nothing opens and the processing screen
    // is not involved.
    if (!HostLinks::isWebAddress(address)) {
        Logger::printf(kChannel, Logger::SEVERITY_INFO, "Host: no web store address for %s\n", title.c_str());
        return;
    }
    mServices.openAddress(address);
}

} // namespace Rururuvo
