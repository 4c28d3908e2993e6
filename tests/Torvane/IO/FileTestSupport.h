/*
 * Shared support for tests that read files through the file manager: callbacks that record their
 * answers, and a fixture that gives each test new singletons. The recorder builds one callback for
 * reads and one for existence checks, and both append to a single list, so answers stand in the
 * order they arrived. The fixture can also pretend to be another device, after which the file
 * manager renews its platform tags.
 */
#pragma once

#include "Containers/SharedPtr.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FileTestSupport {

using Torvane::FileManager;

inline std::string contentDir(const std::string& sub)
{
    return std::string(TEST_FIXTURES_DIR) + "/content/" + sub;
}

// What one callback saw; the read buffer is copied and freed as a receiver must.
struct Answer {
    std::string path;
    bool found = false;
    // Equal to found after a read; an existence answer leaves it false, since no buffer comes with
    // one.
    bool bufferSet = false;
    std::string contents;
    std::string fullPath;
    std::string handlerName;
    const Torvane::PropertyList* userData = nullptr;
};

class Recorder {
public:
    // The callback holds a plain pointer to this recorder, so the recorder must outlive every
    // request that was given the callback.
    Torvane::SharedPtr<Torvane::Callback> readCallback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<Recorder>>(
            new Torvane::MemberCallback<Recorder>(this, &Recorder::_onRead)));
    }
    Torvane::SharedPtr<Torvane::Callback> existsCallback()
    {
        return Torvane::static_pointer_cast<Torvane::Callback>(Torvane::SharedPtr<Torvane::MemberCallback<Recorder>>(
            new Torvane::MemberCallback<Recorder>(this, &Recorder::_onExists)));
    }

    std::vector<Answer> answers;

private:
    void _onRead(void* data)
    {
        auto* result = static_cast<FileManager::ReadFileCallbackParameters*>(data);
        Answer answer;
        answer.path = result->path;
        answer.found = result->buffer != nullptr;
        answer.bufferSet = result->buffer != nullptr;
        // Found is judged by the pointer alone: an empty file needs a non-null buffer to count as
        // found, and a null buffer must come with length 0.
        if (result->buffer)
            answer.contents.assign(result->buffer, result->length);
        else
            EXPECT_EQ(result->length, 0u);
        answer.fullPath = result->fullPath;
        answer.handlerName = result->handlerName;
        answer.userData = result->userData;
        // The bytes are already copied, and delete[] accepts the null pointer of a file that was
        // not found.
        delete[] result->buffer;
        answers.push_back(answer);
    }

    void _onExists(void* data)
    {
        auto* result = static_cast<FileManager::FileExistsCallbackParameters*>(data);
        Answer answer;
        answer.path = result->path;
        answer.found = result->exists;
        answer.fullPath = result->fullPath;
        answer.handlerName = result->handlerName;
        answer.userData = result->userData;
        answers.push_back(answer);
    }
};

// Every test starts from new singletons and a quiet log.
class FileManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_ERROR;
        Torvane::PlatformManager::reset();
        FileManager::reset();
    }
    void TearDown() override
    {
        FileManager::reset();
        Torvane::PlatformManager::reset();
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    static void setDevice(uint32_t display, uint32_t family)
    {
        Torvane::PlatformManager* platform = Torvane::PlatformManager::getInstancePtr();
        platform->mDisplayClass = display;
        platform->mDeviceFamily = family;
        // The flags are the OR of all four classes and do not follow the fields by themselves.
        // With display 4096, family 8192, performance 1 and memory 64 they become 12353.
        platform->mPlatformFlags = display | family | platform->mPerformanceClass | platform->mMemoryClass;
        FileManager::getInstancePtr()->updatePlatformTags();
    }

    static FileManager* files() { return FileManager::getInstancePtr(); }

    int32_t mSavedSeverity = 0;
};

} // namespace FileTestSupport
