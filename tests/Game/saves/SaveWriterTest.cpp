// The save writer: files written on a worker in the order added with their backups, the next save
// and a quit waiting for the last, a failed write kept for the next frame with the old file
// intact and logged as an error, a backup that a load fell back to kept through the next save,
// and the same results from an engine that writes on the calling thread; on the engine's own file
// layer, the system's reasons in the log.
#include "Source/Game/saves/SaveWriter.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
class SaveWriterTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        engine.detachedReplaces = GetParam();
        engSetEngine(&engine);
    }
    void TearDown() override
    {
        SaveWriter::ReleaseInstance();
        engSetEngine(nullptr);
    }
    // One save of the given files and texts.
    void Save(SaveWriter& writer, std::initializer_list<std::pair<std::string, std::string>> files)
    {
        for (const auto& [name, text] : files)
            writer.Add(dir / name).WriteBytes(text.data(), static_cast<int>(text.size()));
        writer.Start();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    testsupport::TempDir dir;
    FakeFileEngine engine;
};
} // namespace

TEST_P(SaveWriterTest, WritesTheFilesInOrderAndKeepsTheOldOnesAsBackups)
{
    SaveWriter* writer = SaveWriter::Instance();
    std::vector<std::string> order;
    engine.beforeDetached = [&order] { order.push_back("file"); };
    Save(*writer, {{"info", "header 1"}, {"game1.sav", "world 1"}});
    writer->Wait();
    EXPECT_EQ(dir.Read("info"), "header 1");
    EXPECT_EQ(dir.Read("game1.sav"), "world 1");
    EXPECT_FALSE(Exists("game1.sav.bak"));
    EXPECT_EQ(order.size(), GetParam() ? 2u : 0u);

    Save(*writer, {{"info", "header 2"}, {"game1.sav", "world 2"}});
    // The next save's first file waits for this one.
    writer->Add(dir / "profile").WriteBytes("p", 1);
    EXPECT_EQ(dir.Read("game1.sav"), "world 2");
    EXPECT_EQ(dir.Read("game1.sav.bak"), "world 1");
    EXPECT_EQ(dir.Read("info.bak"), "header 1");
    EXPECT_FALSE(Exists("game1.sav.tmp"));
    writer->Start();
    writer->Wait();
    EXPECT_EQ(dir.Read("profile"), "p");
    EXPECT_TRUE(writer->TakeFailures().empty());
}

TEST_P(SaveWriterTest, AFailedWriteIsKeptForTheNextFrameAndTheOldFileStays)
{
    SaveWriter* writer = SaveWriter::Instance();
    Save(*writer, {{"game1.sav", "good"}});
    writer->Wait();
    engine.failDetachedWrites = GetParam();
    engine.failReplaces = !GetParam();
    testsupport::CoreLogCapture log;
    Save(*writer, {{"game1.sav", "new"}, {"other", "x"}});
    writer->Wait();
    EXPECT_EQ(dir.Read("game1.sav"), "good");
    EXPECT_FALSE(Exists("game1.sav.tmp"));
    const std::vector<SaveWriter::Failure> failures = writer->TakeFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, dir / "game1.sav");
    EXPECT_FALSE(failures[0].reason.empty());
    EXPECT_TRUE(writer->TakeFailures().empty()) << "each failure is told once";
    // Each file with its reason, as an error: the running game's log keeps no warnings.
    ASSERT_EQ(log.lines.size(), 2u);
    for (size_t i = 0; i < failures.size(); ++i)
    {
        EXPECT_EQ(log.levels[i], CoreServices::kError);
        EXPECT_EQ(log.lines[i],
                  "Cannot save '" + failures[i].path + "' (" + failures[i].reason + "); the file is kept as it was");
    }
}

TEST_P(SaveWriterTest, ABackupThatWasLoadedIsKeptUntilTheFileIsSaved)
{
    dir.Write("game1.sav", "cut");
    dir.Write("game1.sav.bak", "good old");
    SaveWriter* writer = SaveWriter::Instance();
    writer->KeepBackupOf(dir / "game1.sav");
    Save(*writer, {{"game1.sav", "next"}});
    writer->Wait();
    EXPECT_EQ(dir.Read("game1.sav"), "next");
    EXPECT_EQ(dir.Read("game1.sav.bak"), "good old") << "the cut file never becomes the backup";
    // Saved once, the file is good again: the save after keeps it as the backup.
    Save(*writer, {{"game1.sav", "later"}});
    writer->Wait();
    EXPECT_EQ(dir.Read("game1.sav.bak"), "next");
}

TEST_P(SaveWriterTest, TheEndWaitsForASaveBeingWritten)
{
    std::atomic<bool> written{false};
    engine.beforeDetached = [&written] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        written = true;
    };
    Save(*SaveWriter::Instance(), {{"game1.sav", "last"}});
    EXPECT_EQ(SaveWriter::Instance()->IsBusy(), GetParam()) << "the worker holds its file for 50 ms";
    SaveWriter::ReleaseInstance();
    EXPECT_EQ(dir.Read("game1.sav"), "last");
}

INSTANTIATE_TEST_SUITE_P(OnAWorkerAndOnTheCallingThread, SaveWriterTest, ::testing::Bool());

// On the engine's own file layer: a file that cannot be written and an old file that cannot be
// kept as the backup are errors in the log, each naming the file and the system's reason.
TEST(SaveWriterOnDisk, AFailedFileAndABackupNotKeptAreLoggedWithTheirReasons)
{
    testsupport::TempDir dir;
    FileLayerEngine engine;
    engSetEngine(&engine);
    dir.Write("game1.sav", "old");
    // A folder with something in it holds the backup's name; a file holds the header's folder's.
    dir.Write("game1.sav.bak/kept.txt", "k");
    dir.Write("slot", "not a folder");
    testsupport::CoreLogCapture log;
    SaveWriter* writer = SaveWriter::Instance();
    writer->Add(dir / "game1.sav").WriteBytes("new", 3);
    writer->Add(dir / "slot/info").WriteBytes("h", 1);
    writer->Start();
    writer->Wait();
    const std::vector<SaveWriter::Failure> failures = writer->TakeFailures();
    SaveWriter::ReleaseInstance();
    engSetEngine(nullptr);

    EXPECT_EQ(dir.Read("game1.sav"), "new") << "the file is saved all the same";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, dir / "slot/info");
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.Count(CoreServices::kError), 2);
    EXPECT_EQ(log.lines[0], "Saved '" + dir / "game1.sav" + "', but its old file is not kept as '" + dir / "game1.sav" +
                                ".bak' (rename: Is a directory)");
    EXPECT_EQ(log.lines[1],
              "Cannot save '" + dir / "slot/info" + "' (" + failures[0].reason + "); the file is kept as it was");
    EXPECT_FALSE(failures[0].reason.empty());
}
