/*
 * Drives a file handler through the file manager while the test plays the remote side. A request
 * enters through the file manager, the handler at priority 25 passes it to a source that only
 * records it, and the test then answers by calling one of the handler's notify methods. What the
 * handler declines goes on to a memory handler at priority 50. Callbacks copy each result into one
 * list, so a test can check what was sent, what came back and which handler answered. The file
 * manager and the handler are shared instances, so the fixture resets both before and after each
 * test.
 */
#include "support/MemoryFiles.h"

#include "Editor/DropboxFileHandler.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Rururuvo::DropboxFileHandler;
using Rururuvo::DropboxResources;
using Torvane::FileManager;

namespace {

// A source that answers only when the test says so.
class HeldResources : public DropboxResources {
public:
    void fileManagerQueryExists(const std::string& path) override { sent.emplace_back("exists", path); }
    void fileManagerLoad(const std::string& path) override { sent.emplace_back("load", path); }
    // Counts sends of both kinds for one path. The path must be the one the source saw, base path
    // included, such as "Content/Levels/a.png".
    int sendsOf(const std::string& path) const
    {
        int count = 0;
        for (const auto& entry : sent)
            count += entry.second == path;
        return count;
    }
    // Pairs of request kind and path in sending order. Entries stay after their answer, so the
    // size is the total ever sent, not the number still out.
    std::vector<std::pair<std::string, std::string>> sent;
};

// Adapts a lambda to the callback interface. The data pointer arrives untyped, so the lambda must
// cast it to the parameter struct that belongs to the kind of request.
class RecordingCallback : public Torvane::Callback {
public:
    explicit RecordingCallback(std::function<void(void*)> record) : mRecord(std::move(record)) {}
    void invoke(void* data) override { mRecord(data); }

private:
    std::function<void(void*)> mRecord;
};

// One shape for both kinds of result. For a read, exists means that a buffer arrived, which tells
// an empty file from a missing one; for an existence query, bytes stays empty.
struct Answer {
    std::string path;
    std::string bytes;
    std::string handler;
    bool exists = false;
};

// The handler at priority 25 over a source the test answers, with the
// shipped files (a memory handler at 50) behind it.
class DropboxFileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedSeverity = Torvane::Logger::mMinimalSeverityToLog;
        Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_FATAL;
        FileManager::reset();
        handler = DropboxFileHandler::getInstancePtr();
        handler->reset();
        handler->init(&source);
        // The base path is put in front of each name: "/Levels/a.png" reaches the source as
        // "Content/Levels/a.png".
        handler->addBasePath("Content");
        // ".hs" is absent from this list, and the first test relies on that.
        for (const char* extension : {".png", ".xml", ".editordata", ".wav", ".ps"})
            handler->addAllowedExtension(extension);
        handler->addNameNeverServed("/Textures/NO_TEX.png");
        handler->addFolderNeverRead("/Curves/");
        // The lower number is asked first, so 25 comes before the shipped files at 50.
        FileManager::getInstancePtr()->addFileHandler(25, handler);
        shipped = std::make_unique<TestSupport::MemoryFiles>(50);

        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        mFolder = std::filesystem::temp_directory_path() / ("dropbox-handler-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
    }

    void TearDown() override
    {
        FileManager::getInstancePtr()->removeFileHandler(handler);
        // The handler was given the address of source and outlives this fixture, so it is reset
        // while source still exists.
        handler->reset();
        shipped.reset();
        FileManager::reset();
        std::filesystem::remove_all(mFolder);
        Torvane::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    Torvane::SharedPtr<Torvane::Callback> recordRead()
    {
        return Torvane::SharedPtr<Torvane::Callback>(new RecordingCallback([this](void* data) {
            auto* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
            // The buffer comes with a length, which is used here instead of relying on a closing
            // zero.
            answers.push_back({read->path, read->buffer ? std::string(read->buffer, read->length) : "",
                               read->handlerName, read->buffer != nullptr});
            // The callback owns the buffer and must free it, after the copy above.
            delete[] read->buffer;
        }));
    }

    Torvane::SharedPtr<Torvane::Callback> recordExists()
    {
        return Torvane::SharedPtr<Torvane::Callback>(new RecordingCallback([this](void* data) {
            auto* exists = static_cast<FileManager::FileExistsCallbackParameters*>(data);
            answers.push_back({exists->path, "", exists->handlerName, exists->exists});
        }));
    }

    // The answer may arrive inside this call, when the next handler serves the name at once, or
    // only later, when the test notifies the handler.
    void read(const std::string& name)
    {
        FileManager::getInstancePtr()->readFile(name, recordRead(), Torvane::PropertyList(),
                                                FileManager::PP_EXACT_NAME);
    }

    void exists(const std::string& name)
    {
        FileManager::getInstancePtr()->fileExists(name, recordExists(), Torvane::PropertyList(),
                                                  FileManager::PP_EXACT_NAME);
    }

    // A successful read is reported as the path of a local file, not as bytes, so the bytes need a
    // real file. The temporary stream closes at the end of its statement, so the file is complete
    // before its path is returned.
    std::string localFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = (mFolder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    DropboxFileHandler* handler = nullptr;
    HeldResources source;
    std::unique_ptr<TestSupport::MemoryFiles> shipped;
    std::vector<Answer> answers;

private:
    std::filesystem::path mFolder;
    int32_t mSavedSeverity = 0;
};

// The three names stay away from the source for different reasons: one is listed by name, one has
// an extension that is not allowed, one lies below a folder closed to reads.
TEST_F(DropboxFileHandlerTest, NamesItNeverServesGoStraightToTheShippedFiles)
{
    shipped->add("/Textures/NO_TEX.png", "shipped");
    shipped->add("/Objects/x.hs", "shipped");
    shipped->add("/Curves/x.xml", "shipped");
    read("/Textures/NO_TEX.png");
    read("/Objects/x.hs");
    exists("/Objects/x.hs");
    read("/Curves/x.xml");
    EXPECT_TRUE(source.sent.empty());
    ASSERT_EQ(answers.size(), 4u);
    for (const Answer& answer : answers) {
        EXPECT_TRUE(answer.exists) << answer.path;
        EXPECT_NE(answer.handler, DropboxFileHandler::NAME) << answer.path;
    }

    // Only reads below the curves folder are kept from the source.
    exists("/Curves/x.xml");
    ASSERT_EQ(source.sent.size(), 1u);
    EXPECT_EQ(source.sent[0], (std::pair<std::string, std::string>{"exists", "Content/Curves/x.xml"}));
    handler->notifyFileExists("Content/Curves/x.xml", true);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[4].handler, DropboxFileHandler::NAME);
    EXPECT_TRUE(answers[4].exists);
}

// The second read joins the one already out: one send, then two answers from a single
// notification, and nothing left outstanding.
TEST_F(DropboxFileHandlerTest, AReadOfANameAlreadySentIsAnsweredWithIt)
{
    read("/Levels/a.png");
    read("/Levels/a.png");
    EXPECT_EQ(source.sendsOf("Content/Levels/a.png"), 1);
    handler->notifyFileReadSuccess("Content/Levels/a.png", localFile("a.png", "developer"));
    ASSERT_EQ(answers.size(), 2u);
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.path, "/Levels/a.png");
        EXPECT_EQ(answer.bytes, "developer");
        EXPECT_EQ(answer.handler, DropboxFileHandler::NAME);
    }
    EXPECT_EQ(handler->outstandingCount(), 0u);
}

// Seven reads go in: five are sent and the two for a.png wait in the queue.
TEST_F(DropboxFileHandlerTest, AtMostFiveAreOutAndTheRestWaitInTheQueue)
{
    for (int i = 0; i < 5; ++i)
        read("/Levels/busy" + std::to_string(i) + ".png");
    read("/Levels/a.png");
    read("/Levels/a.png");
    EXPECT_EQ(source.sent.size(), 5u);
    EXPECT_EQ(handler->queuedCount(), 2u);
    handler->_pumpQueue();
    EXPECT_EQ(source.sent.size(), 5u) << "the timer sends nothing while five are out";

    // Both waited in the queue, so each is sent on its own.
    handler->notifyFileReadFail("Content/Levels/busy0.png");
    // The freed place is refilled from the queue within the notification itself, without a call to
    // _pumpQueue.
    EXPECT_EQ(source.sendsOf("Content/Levels/a.png"), 1);
    handler->notifyFileReadFail("Content/Levels/busy1.png");
    EXPECT_EQ(source.sendsOf("Content/Levels/a.png"), 2);
    const std::string file = localFile("a.png", "developer");
    handler->notifyFileReadSuccess("Content/Levels/a.png", file);
    // busy0 and busy1 end as not found because no shipped file has their names. The single success
    // then answers both sends of a.png, while busy2 to busy4 stay open.
    EXPECT_EQ(answers.size(), 4u) << "two not found, two read";
    EXPECT_EQ(answers.back().bytes, "developer");
}

// A failure notice and a success notice whose file cannot be opened must end the same way: the
// request moves on to the next handler.
TEST_F(DropboxFileHandlerTest, AMissingOrUnreadableFileIsLeftToTheNextHandler)
{
    shipped->add("/Levels/a.png", "shipped");
    const struct {
        const char* name;
        std::function<void(DropboxFileHandler*)> answer;
    } cases[] = {
        {"missing", [](DropboxFileHandler* h) { h->notifyFileReadFail("Content/Levels/a.png"); }},
        {"unopenable", [](DropboxFileHandler* h) { h->notifyFileReadSuccess("Content/Levels/a.png", "/nonexistent/a"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        read("/Levels/a.png");
        c.answer(handler);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].bytes, "shipped");
        EXPECT_NE(answers[0].handler, DropboxFileHandler::NAME);
    }
    answers.clear();
    exists("/Levels/a.png");
    // A "no" from the source is not the final answer, since the next handler may still have the
    // file.
    handler->notifyFileExists("Content/Levels/a.png", false);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].exists);
    EXPECT_NE(answers[0].handler, DropboxFileHandler::NAME);
}

TEST_F(DropboxFileHandlerTest, EveryBasePathIsTriedInTurn)
{
    handler->addBasePath("Extra");
    read("/Levels/a.png");
    handler->notifyFileReadFail("Content/Levels/a.png");
    // The failure under the first base path triggers the send for the second within the
    // notification, before the caller hears anything.
    ASSERT_EQ(source.sent.size(), 2u);
    EXPECT_EQ(source.sent[1].second, "Extra/Levels/a.png");
    handler->notifyFileReadSuccess("Extra/Levels/a.png", localFile("a.png", "extra"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, "extra");
}

TEST_F(DropboxFileHandlerTest, ARequestWithoutCallbackIsStillAnswered)
{
    FileManager::getInstancePtr()->readFile("/Levels/a.png", Torvane::SharedPtr<Torvane::Callback>(),
                                            Torvane::PropertyList(), FileManager::PP_EXACT_NAME);
    FileManager::getInstancePtr()->fileExists("/Levels/b.png", Torvane::SharedPtr<Torvane::Callback>(),
                                              Torvane::PropertyList(), FileManager::PP_EXACT_NAME);
    handler->notifyFileReadSuccess("Content/Levels/a.png", localFile("a.png", "bytes"));
    handler->notifyFileExists("Content/Levels/b.png", true);
    // There is no callback to observe, so the counts show that both requests were finished.
    EXPECT_EQ(handler->outstandingCount(), 0u);
    EXPECT_EQ(handler->queuedCount(), 0u);
}

TEST_F(DropboxFileHandlerTest, WithoutASourceEverythingGoesOn)
{
    // Replaces the source that SetUp installed.
    handler->init(nullptr);
    shipped->add("/Levels/a.png", "shipped");
    read("/Levels/a.png");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].bytes, "shipped");
    EXPECT_TRUE(source.sent.empty());
}

} // namespace
