// Every writer of the player folder makes its temporary as SaveTemporary
// names it, so that the start's one rule finds what a kill left of it. The
// names are seen as the kernel reports them created, while the save runs.

#include "Host/CloudStore.h"

#include "IO/FileHelper.h"
#include "IO/SaveTemporary.h"
#include "IO/XML/PropertyListValue.h"
#include "IO/XML/PropertyListWriter.h"
#include "XKVAssetManager.h"
#include "XKVBacklogManager.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Torvane::SaveTemporary;

// The names created in folder while save ran.
std::vector<std::string> namesCreatedBy(const fs::path& folder, const std::function<bool()>& save)
{
    // Non-blocking, so that the read below fails once the queue is empty and ends the loop; a
    // blocking read would wait for an event that never comes.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // The watch has to stand before the save runs, or its files go unseen. It asks for creations
    // only: a rename onto the final name is a move event and adds nothing to the list.
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    EXPECT_TRUE(save());
    std::vector<std::string> names;
    // Aligned because the bytes are read in place as event structures.
    alignas(inotify_event) char buffer[16384];
    // The kernel queues each event inside the call that causes it.
    for (ssize_t length; (length = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0)
                names.push_back(event->name);
            // An event's len counts the null bytes that pad its name, so header plus len lands
            // exactly on the next event.
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return names;
}

TEST(SaveTemporaryNames, EveryWriterOfThePlayerFolderNamesItsTemporaryTheOneWay)
{
    char pattern[] = "/tmp/save-temporary-names-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so pattern must be a writable array and is read
    // only after this call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    std::string reason;
    bool existed = false;
    Torvane::PropertyListValue list = Torvane::PropertyListValue::makeDictionary();
    list.set("key", std::string("value"));
    XKVAssetManager assets(folder.string(), "names-test", "ge", "HQ", "1.0");
    Rururuvo::CloudStore cloud(folder.string());

    const struct {
        const char* writer;
        const char* saved;
        std::function<bool()> save;
    } writers[] = {
        {"replacing a file", "kept-results.json",
         [&] { return Torvane::FileHelper::replaceFileContents((folder / "kept-results.json").string(), "x", reason); }},
        {"creating a file", "tillow-Lite.db",
         [&] {
             return Torvane::FileHelper::createFileContents((folder / "tillow-Lite.db").string(), "x", existed, reason);
         }},
        {"a property list", "analytics_install.plist",
         [&] { return Torvane::PropertyListWriter::writeFile((folder / "analytics_install.plist").string(), list); }},
        {"an asset catalog", "localZoltCatalog.plist",
         [&] { return assets.saveLocalAssetCatalogStateToFileAtPath((folder / "localZoltCatalog.plist").string()); }},
        {"the analytics backlog", "1704153600.backlog",
         [&] {
             // Even an empty queue has to leave a file behind, since the loop below looks for it.
             return XKVBacklogManager::sharedBacklogManager().saveQueue({}, (folder / "1704153600.backlog").string());
         }},
        {"the cloud store", "Progress.value",
         [&] {
             // The key decides the file's name: "Progress" is saved as "Progress.value", the name
             // this entry expects.
             cloud.setString("x", "Progress");
             return cloud.synchronize();
         }},
    };
    for (const auto& writer : writers) {
        // A new watch for each writer keeps the files of earlier ones, still in the same folder,
        // out of its list.
        const std::vector<std::string> created = namesCreatedBy(folder, writer.save);
        size_t temporaries = 0;
        for (const std::string& name : created) {
            // The final name may show up as created too, and is no temporary.
            if (name == writer.saved)
                continue;
            ++temporaries;
            EXPECT_TRUE(SaveTemporary::isTemporaryName(name)) << writer.writer << ": " << name;
        }
        // Zero would mean a writer that filled its final file directly, two a further scratch
        // file.
        EXPECT_EQ(temporaries, 1u) << writer.writer;
        EXPECT_TRUE(fs::is_regular_file(folder / writer.saved)) << writer.writer;
    }
    XKVBacklogManager::reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
