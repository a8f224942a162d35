// One seed gives one game: the real game runs twice from the same seed with frames of the same
// fixed length, each run in a process of its own (the second with its heap shuffled first, so that
// an order by address shows), orders digging beside its first dwarf and a second batch later, and
// writes a fingerprint of the game every game second; the two runs must match line by line.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace sameseed
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 424242;
// Game seconds played once loading has ended, a fingerprint written every one of them.
constexpr int kPlaySeconds = 120;
constexpr int kFramesPerSecond = 20;
// The second batch of orders, this many game seconds in.
constexpr int kSecondBatchSecond = 60;
constexpr int kCellsPerBatch = 6;

// The script of one run: once loading has ended it orders a batch of cells dug beside the first
// dwarf to arrive, a second batch later, and notes a fingerprint every game second.
class SameSeedApp : public playsupport::SeededApp
{
public:
    SameSeedApp() : SeededApp(kSeed) {}

private:
    void Play(Game&) override
    {
        ++m_frames;
        const AIManager& jobs = *AIManager::Instance();
        if (!m_firstBatch && jobs.CountLivingWorkers() > 0)
            m_firstBatch = OrderBatch();
        if (!m_secondBatch && m_frames >= kSecondBatchSecond * kFramesPerSecond)
            m_secondBatch = OrderBatch();
        if (m_frames % kFramesPerSecond == 0)
            lines.push_back("t=" + std::to_string(m_frames / kFramesPerSecond) + "|" + playsupport::Fingerprint());
        if (m_frames >= kPlaySeconds * kFramesPerSecond)
            End("ended");
    }

    // Up to kCellsPerBatch cells with a front block, beside and below the first living dwarf,
    // ordered dug; true when the batch was given (a dwarf exists).
    bool OrderBatch()
    {
        World& world = *CurrentWorld;
        AIManager& jobs = *AIManager::Instance();
        const Worker* first = nullptr;
        for (const Worker* worker : jobs.GetWorkers())
            if (worker->IsAlive())
            {
                first = worker;
                break;
            }
        if (!first)
            return false;
        const vec2i at = first->GetOccupiedCell();
        int ordered = 0;
        for (int32_t dy = 1; dy <= 4 && ordered < kCellsPerBatch; ++dy)
            for (int32_t dx = -3; dx <= 3 && ordered < kCellsPerBatch; ++dx)
            {
                const CellPos cell{at.x + dx, at.y + dy - 1};
                if (world.IsInside(cell) && world.GetFrontBlockIndex(cell.x, cell.y) >= 0 &&
                    !jobs.FindTask(cell, CharTask::kOrderMask) && jobs.AddDigTask(cell))
                    ++ordered;
            }
        lines.push_back("ordered " + std::to_string(ordered) + " at frame " + std::to_string(m_frames));
        return true;
    }

    bool m_firstBatch = false;
    bool m_secondBatch = false;
    int m_frames = 0;
};

// The fields of two fingerprint lines that differ, each shown from both runs.
std::string Differences(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, '|');)
            fields.push_back(field);
        return fields;
    };
    const std::vector<std::string> fa = split(a);
    const std::vector<std::string> fb = split(b);
    std::string text;
    for (size_t i = 0; i < std::max(fa.size(), fb.size()); ++i)
    {
        const std::string x = i < fa.size() ? fa[i] : "";
        const std::string y = i < fb.size() ? fb[i] : "";
        if (x != y)
            text += "\n first:  " + x + "\n second: " + y;
    }
    return text;
}

TEST(SameSeed, TwoRunsFromOneSeedWithTheSameFramesPlayTheSameGame)
{
    testsupport::TempDir first;
    testsupport::TempDir second;
    const auto make = [] { return std::make_unique<SameSeedApp>(); };
    const fs::path fileOne = fs::path(first.Path()) / "fingerprints.txt";
    const fs::path fileTwo = fs::path(second.Path()) / "fingerprints.txt";
    // The two runs go side by side; each has its own user folder.
    const pid_t a = playsupport::StartApp(first.Path(), fileOne, make);
    const pid_t b = playsupport::StartApp(second.Path(), fileTwo, make, true);
    ASSERT_EQ(playsupport::WaitChild(a), 0);
    ASSERT_EQ(playsupport::WaitChild(b), 0);
    const std::vector<std::string> one = playsupport::ReadLines(fileOne);
    const std::vector<std::string> two = playsupport::ReadLines(fileTwo);
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.back(), "ended");
    EXPECT_GE(one.size(), static_cast<size_t>(kPlaySeconds));
    // The run played: both batches were ordered, and the job list changed between the first
    // fingerprint after the orders and the last one (cells were dug).
    const auto batches = std::count_if(one.begin(), one.end(), [](const std::string& line) {
        return line.starts_with("ordered ") && !line.starts_with("ordered 0 ");
    });
    EXPECT_EQ(batches, 2);
    const auto jobsOf = [](const std::string& line) {
        const size_t from = line.find("|jobs=");
        return from == std::string::npos ? std::string() : line.substr(from, line.find('|', from + 1) - from);
    };
    const auto firstOrdered =
        std::find_if(one.begin(), one.end(), [](const std::string& line) { return line.starts_with("ordered "); });
    ASSERT_NE(firstOrdered, one.end());
    ASSERT_NE(firstOrdered + 1, one.end());
    EXPECT_NE(jobsOf(*(firstOrdered + 1)), jobsOf(one[one.size() - 2])) << "the dwarves worked on the orders";
    for (size_t i = 0; i < std::min(one.size(), two.size()); ++i)
        ASSERT_EQ(one[i], two[i]) << "the runs part at line " << i << Differences(one[i], two[i]);
    EXPECT_EQ(one.size(), two.size());
}
} // namespace sameseed
