#pragma once

#include <memory>
#include <string>

namespace Rururuvo {

class HostLinks;
class HostServices;
class StoreSheet;

// The store pages of the maker's other titles (messages 40 and 41): shown in
// the store sheet with the processing screen covering the wait, or opened as
// web addresses when the sheet cannot be used or the caller asks to skip it.
class StorePages {
public:
    // The paid edition and the Korrin game, as named in the host's links.
    static const char* const FULL_VERSION;
    static const char* const KORRIN;

    StorePages(HostServices& services, StoreSheet& sheet, const HostLinks& links);
    ~StorePages();
    StorePages(const StorePages&) = delete;
    StorePages& operator=(const StorePages&) = delete;

    void buyFullVersion(bool skip);
    void buyFullVersionKorrin(bool skip);
    // Message 155: the player backed out of the processing screen.
    void cancelStoreSheet() { mCancelledSKStore = true; }

    bool showingSKStore() const { return mShowingSKStore; }
    bool cancelledSKStore() const { return mCancelledSKStore; }

private:
    void _buy(const std::string& title, bool skip);
    void _sheetLoaded(const std::string& title, bool loaded);
    void _sheetClosed();
    void _pauseProcessingScreen();
    // Pops the processing screen and looks once whether it is gone; a stack
    // held by a transition lets it go at its next flush.
    void _removeProcessingScreen();
    void _openWebStore(const std::string& title);

    HostServices& mServices;
    StoreSheet& mSheet;
    const HostLinks& mLinks;
    bool mShowingSKStore = false;
    bool mCancelledSKStore = false;
    std::shared_ptr<StorePages*> mAlive;
};

} // namespace Rururuvo
