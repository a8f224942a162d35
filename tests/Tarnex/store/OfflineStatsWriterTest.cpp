// The offline store's statistics saves written off the caller's thread: the answers come at the
// next pump, which waits for the write, and carry the write's result, the newest record of a burst is the one kept, and
// nothing handed over is lost, nor a thread left, when the backend goes.
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/StoreStatsFile.h"
#include "core/CoreServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::u16string s_writerUserFolder;
std::u16string WriterUserFolder() { return s_writerUserFolder; }

// The lines logged, each with whether it came from the thread that runs the test.
struct LoggedLine
{
    std::string text;
    bool onTestThread = false;
};
std::mutex s_writerLogMutex;
std::vector<LoggedLine> s_writerLog;
std::thread::id s_testThread;
void RecordWriterLog(int, std::string_view text)
{
    std::lock_guard<std::mutex> lock(s_writerLogMutex);
    s_writerLog.push_back({std::string(text), std::this_thread::get_id() == s_testThread});
}

// The statistics' answers in the order they came, with what the user's file held at each.
struct StoredAnswer
{
    int32_t result = 0;
    int32_t fileValue = -1;
};

class OfflineStatsWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_writerUserFolder = std::u16string(std::filesystem::path(m_home.Path()).u16string()) + u"/";
        CoreServices::SetUserFolder(&WriterUserFolder);
        s_testThread = std::this_thread::get_id();
        s_writerLog.clear();
        m_previousLog = CoreServices::GetLog();
        CoreServices::SetLog(&RecordWriterLog);
        Store::Init();
        m_self = Store::GetCurrentUser();
        m_path = Store::Offline()->StatsPath(m_self);
        Store::RegisterCallback<Store::UserStatsStored>([this](const Store::UserStatsStored& answer) {
            m_stored.push_back({answer.result, FileValue()});
            m_order.push_back("stored");
        });
        Store::RegisterCallback<Store::UserAchievementStored>(
            [this](const Store::UserAchievementStored& answer) { m_order.push_back(answer.name); });
    }
    void TearDown() override
    {
        Store::Shutdown();
        CoreServices::SetLog(m_previousLog);
        CoreServices::SetUserFolder(nullptr);
    }

    // The "count" statistic of the user's file (-1 without a readable file).
    int32_t FileValue() const
    {
        Store::UserStatsRecord record;
        if (Store::LoadUserStatsFile(m_path, record) != Store::StatsLoad::Loaded)
            return -1;
        const auto found = record.intStats.find("count");
        return found == record.intStats.end() ? -1 : found->second;
    }
    // Pumps the store until the statistics' answers number count, for at most ten seconds.
    void PumpUntilStored(size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_stored.size() < count && std::chrono::steady_clock::now() < end)
        {
            Store::RunCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void StoreCount(int32_t value)
    {
        ASSERT_TRUE(Store::Backend()->SetStat(m_self, "count", value));
        ASSERT_TRUE(Store::Backend()->StoreStats(m_self));
    }

    testsupport::TempDir m_home;
    CoreServices::LogFn m_previousLog = nullptr;
    Store::UserId m_self = 0;
    std::string m_path;
    std::vector<StoredAnswer> m_stored;
    std::vector<std::string> m_order;
};

// The threads of the process.
size_t ProcessThreads()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}
} // namespace

TEST_F(OfflineStatsWriterTest, TheAnswersComeAfterTheWriteWithItsResult)
{
    struct Case
    {
        const char* what;
        // Makes a file where the store's folder should be.
        bool spoilFolder;
        const char* achievement;
        int32_t result;
        int32_t fileValue;
    };
    const Case cases[] = {
        {"a folder that takes the file", false, "ACH_A", Store::kResultOk, 7},
        {"a file where the folder should be", true, "ACH_B", Store::kResultFail, -1},
    };
    std::string folder = Store::Offline()->GetFolder();
    folder.pop_back();
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(folder);
        if (c.spoilFolder)
            std::ofstream(folder) << "x";
        m_stored.clear();
        m_order.clear();
        {
            std::lock_guard<std::mutex> lock(s_writerLogMutex);
            s_writerLog.clear();
        }
        ASSERT_TRUE(Store::Backend()->SetAchievement(m_self, c.achievement));
        StoreCount(7);
        PumpUntilStored(1);
        ASSERT_EQ(m_stored.size(), 1u) << c.what;
        EXPECT_EQ(m_stored[0].result, c.result) << c.what;
        EXPECT_EQ(m_stored[0].fileValue, c.fileValue) << c.what << ": the file when the store answered";
        EXPECT_EQ(m_order, (std::vector<std::string>{"stored", c.achievement}))
            << c.what << ": the unlock's answer follows the statistics' answer at the same pump";
        std::lock_guard<std::mutex> lock(s_writerLogMutex);
        size_t warnings = 0;
        for (const LoggedLine& line : s_writerLog)
            if (line.text == "Store: the statistics could not be written to '" + m_path + "'")
            {
                ++warnings;
                EXPECT_TRUE(line.onTestThread) << "logged from the pump";
            }
        EXPECT_EQ(warnings, c.spoilFolder ? 1u : 0u) << c.what;
    }
}

TEST_F(OfflineStatsWriterTest, TheNextPumpWaitsForAHeldWriteAndAFailedWriteKeepsTheGoodFile)
{
    StoreCount(1);
    Store::RunCallbacks();
    ASSERT_EQ(m_stored.size(), 1u) << "a store is answered at the next pump";
    ASSERT_EQ(m_stored[0].result, Store::kResultOk);
    // A pipe in place of the new file holds the writer in its open until the pipe has a reader,
    // and then refuses to be forced to the disk: the save fails.
    const std::string temp = m_path + ".tmp";
    ASSERT_EQ(::mkfifo(temp.c_str(), 0644), 0);
    ASSERT_TRUE(Store::Backend()->SetAchievement(m_self, "ACH_HELD"));
    StoreCount(2);
    EXPECT_EQ(m_stored.size(), 1u) << "the store itself answers nothing";
    std::atomic<bool> released{false};
    int reader = -1;
    std::thread opener([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    Store::RunCallbacks();
    const bool waited = released;
    opener.join();
    ASSERT_GE(reader, 0);
    ::close(reader);
    EXPECT_TRUE(waited) << "the pump returned before the held write ended";
    ASSERT_EQ(m_stored.size(), 2u) << "the held store is answered at that pump";
    EXPECT_EQ(m_stored[1].result, Store::kResultFail);
    EXPECT_EQ(m_stored[1].fileValue, 1) << "the good file stays";
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(m_order, (std::vector<std::string>{"stored", "stored", "ACH_HELD"}));
}

TEST_F(OfflineStatsWriterTest, ABurstOfStoresWritesTheNewestRecordLast)
{
    constexpr int32_t kStores = 200;
    for (int32_t value = 1; value <= kStores; ++value)
        StoreCount(value);
    PumpUntilStored(kStores);
    ASSERT_EQ(m_stored.size(), static_cast<size_t>(kStores)) << "every store is answered";
    int32_t seen = 0;
    for (const StoredAnswer& answer : m_stored)
    {
        EXPECT_EQ(answer.result, Store::kResultOk);
        EXPECT_GE(answer.fileValue, seen) << "an older record was written after a newer one";
        seen = answer.fileValue;
    }
    EXPECT_EQ(FileValue(), kStores);
}

TEST_F(OfflineStatsWriterTest, StoresWaitingWhenTheBackendGoesAreWritten)
{
    struct Case
    {
        const char* what;
        std::function<void()> end;
    };
    const std::string folder = Store::Offline()->GetFolder();
    const Case cases[] = {
        {"the store's shutdown", []() { Store::Shutdown(); }},
        {"a backend made in its place",
         [folder]() { Store::Init(std::make_unique<Store::OfflineStoreBackend>(folder)); }},
        {"a backend handed back and dropped", []() { Store::ReplaceBackend(nullptr).reset(); }},
    };
    int32_t value = 0;
    for (const Case& c : cases)
    {
        Store::Shutdown();
        Store::Init();
        for (int i = 0; i < 20; ++i)
            StoreCount(++value);
        c.end();
        EXPECT_EQ(FileValue(), value) << c.what;
    }
}

TEST_F(OfflineStatsWriterTest, NoThreadIsLeftAfterTheBackendGoes)
{
    Store::Shutdown();
    const size_t before = ProcessThreads();
    Store::Init();
    StoreCount(1);
    EXPECT_EQ(ProcessThreads(), before + 1) << "the writer runs";
    Store::Shutdown();
    EXPECT_EQ(FileValue(), 1);
    // A joined thread leaves the process's list a moment after the join returns.
    for (int wait = 0; wait < 1000 && ProcessThreads() != before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ProcessThreads(), before);
}
