#pragma once

// Header-only and free of GoogleTest, so fuzz targets can serve their input
// through the file manager with it too.

#include "Containers/SharedPtr.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// Serves files held in memory and records every name it is asked to read.
// It answers reads at once; while deferred is set it holds them until the
// test calls deliver(), so a test can look at requests in flight.
class MemoryFiles : public Torvane::FileManager::FileHandler {
public:
    using FileManager = Torvane::FileManager;

    bool deferred = false;

    // Outside the file manager's chain: the owner adds it at the priority it needs.
    MemoryFiles() = default;
    // In the chain at this priority while it lives.
    explicit MemoryFiles(int priority) { FileManager::getInstancePtr()->addFileHandler(priority, this); }
    ~MemoryFiles() override { FileManager::getInstancePtr()->removeFileHandler(this); }

    // The chain holds this object's address.
    MemoryFiles(const MemoryFiles&) = delete;
    MemoryFiles& operator=(const MemoryFiles&) = delete;

    void add(const std::string& name, const std::string& bytes) { mFiles[name] = bytes; }
    void add(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        mFiles[name] = std::string(bytes.begin(), bytes.end());
    }
    void remove(const std::string& name) { mFiles.erase(name); }

    const std::vector<std::string>& reads() const { return mReads; }
    int readsOf(const std::string& name) const
    {
        int count = 0;
        for (const std::string& read : mReads)
            count += read == name;
        return count;
    }

    size_t openRequests() const { return mOpen.size(); }
    const Torvane::PropertyList& openUserData(size_t i) const { return mOpen[i].userData; }

    void fileExists(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                    const Torvane::PropertyList& userData, FileManager::RequestId request,
                    FileManager::PlatformPolicy) override
    {
        FileManager* manager = FileManager::getInstancePtr();
        if (!mFiles.count(name)) {
            manager->_existFail(request, this, callback, userData);
            return;
        }
        manager->_existSuccess(request, this);
        FileManager::FileExistsCallbackParameters parameters{name, true, name, getName(), &userData};
        if (callback)
            callback->invoke(&parameters);
    }

    void readFile(const std::string& name, Torvane::SharedPtr<Torvane::Callback> callback,
                  const Torvane::PropertyList& userData, FileManager::RequestId request,
                  FileManager::PlatformPolicy) override
    {
        mReads.push_back(name);
        if (!mFiles.count(name)) {
            FileManager::getInstancePtr()->_readFail(request, this, callback, userData);
            return;
        }
        mOpen.push_back(Open{name, request, callback, userData});
        if (!deferred)
            deliver();
    }

    // Answers every held read with the file as it stands now.
    void deliver()
    {
        FileManager* manager = FileManager::getInstancePtr();
        std::vector<Open> open;
        open.swap(mOpen);
        for (Open& o : open) {
            const auto found = mFiles.find(o.name);
            if (found == mFiles.end()) {
                manager->_readFail(o.request, this, o.callback, o.userData);
                continue;
            }
            manager->_readSuccess(o.request, this);
            if (!o.callback)
                continue;
            char* buffer = new char[found->second.size()];
            std::memcpy(buffer, found->second.data(), found->second.size());
            FileManager::ReadFileCallbackParameters parameters{o.name, buffer, found->second.size(), o.name, getName(),
                                                               &o.userData};
            o.callback->invoke(&parameters);
        }
    }

    std::string getName() const override { return "MEMORY"; }

private:
    struct Open {
        std::string name;
        FileManager::RequestId request;
        Torvane::SharedPtr<Torvane::Callback> callback;
        Torvane::PropertyList userData;
    };

    std::map<std::string, std::string> mFiles;
    std::vector<std::string> mReads;
    std::vector<Open> mOpen;
};

// Memory files ahead of the standard handler of a freshly reset file
// manager, so no base folder or handler an earlier test added answers first.
class FreshMemoryFiles : public MemoryFiles {
public:
    FreshMemoryFiles()
    {
        FileManager::reset();
        FileManager::getInstancePtr()->addFileHandler(10, this);
    }
};

} // namespace TestSupport
