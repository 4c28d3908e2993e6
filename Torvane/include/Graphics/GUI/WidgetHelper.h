#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <map>
#include <string>
#include <vector>

namespace Torvane {

class WidgetManager;

// What a layout load's completion callback receives: whether the layout
// itself was read and parsed.
struct WidgetLoadResult {
    bool ok;
};

// Reads widget layout files into widget managers. A layout may name a base
// layout ("baseLayoutFile"), which may name its own; the chain is read
// first, then parsed from the deepest base up, so that a file can add
// widgets to, and restyle widgets of, the layouts below it.
class WidgetHelper {
public:
    // Bytes of one layout file: far above any screen's widgets.
    static constexpr unsigned long MAX_LAYOUT_BYTES = 1024ul * 1024ul;

    // One requester of a pending load.
    struct LoadPassThroughParams {
        WidgetManager* manager;
        SharedPtr<Callback> callback;
    };

    // Starts loading `path` into `manager`; every call gets exactly one
    // callback with a WidgetLoadResult (ok false when the layout is missing
    // or not a layout). A downloaded file of the chain that is not a layout
    // is set aside and the chain read again, so the shipped files are used
    // in the same load. A call for a path that is still loading joins that
    // load: the file is read once and each caller is answered. With the
    // standard file handler everything, callbacks included, is done when
    // this returns.
    static void loadWidgetsXML(const std::string& path, WidgetManager* manager, SharedPtr<Callback> callback);

    // Forgets pending loads without answering them; for tests.
    static void reset();

private:
    struct LayoutFile {
        // The name actually read (possibly platform-tagged).
        std::string path;
        bool found;
        std::string text;
        // Where it was found and by which handler, to set a damaged
        // downloaded file aside.
        std::string fullPath;
        std::string handlerName;
        // False once the text proved not to be a layout.
        bool usable = true;
    };

    struct PendingLoad {
        std::vector<LoadPassThroughParams> requesters;
        // The names asked for along the chain, the layout first; a base
        // already among them would make the chain endless.
        std::vector<std::string> requested;
        // In reading order, the layout first.
        std::vector<LayoutFile> files;
    };

    static void _readChainFile(const std::string& key, const std::string& name, int policy);
    static void _recurseFileReadCallback(void* data);
    static void _finishLoad(const std::string& key);

    static std::map<std::string, PendingLoad> mCallbackMap;
};

} // namespace Torvane
