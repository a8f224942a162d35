// The first quest task played as a player meets it: the real game headless on the shipped content
// (main.pak of the build folder) in a child process, a new world, a pit ordered beside the first
// dwarf down to the stone. Digging the first stone starts the task: it is active, its "task_new"
// entry stands in the HUD's event column; digging the asked stones finishes it, its window opens
// a moment later, and closing the window pays the award into the stock.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/HashString.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr uint32_t kSeed = 424242;
constexpr int kFramesPerSecond = static_cast<int>(1.0f / playsupport::kStep + 0.5f);
// Game seconds the colony may take to dig down to the stone and out the asked stones.
constexpr int kPlaySeconds = 900;
// The pit: its columns beside the first dwarf, its deepest row below it, and the stone cells it
// must hold (the first task asks for five).
constexpr int32_t kPitLeft = 2;
constexpr int32_t kPitWidth = 3;
constexpr int32_t kPitDepth = 30;
constexpr int kStoneCells = 8;
constexpr int32_t kTaskNewKind = 7;

class QuestPlayApp : public playsupport::SeededApp
{
public:
    QuestPlayApp() : SeededApp(kSeed) {}

private:
    void Play(Game& game) override
    {
        ++m_frames;
        if (!m_ordered)
            m_ordered = OrderPit();
        QuestsManager& quests = *QuestsManager::Instance();
        if (!m_sawActive && !quests.GetActive().empty())
        {
            m_sawActive = true;
            lines.push_back("active " + quests.GetActive().front()->GetName() + " titled " +
                            quests.GetActive().front()->GetDisplayTitle());
        }
        if (m_sawActive && !m_sawEntry && EntryShown(game))
        {
            m_sawEntry = true;
            lines.push_back("entry task_new shown");
        }
        if (!m_answered && game.GetScreenState() == GameScreens::kScreenTaskComplete)
        {
            if (Dialog* window = game.GetDialog(GameScreens::kSlotTaskComplete))
            {
                lines.push_back("window shown");
                m_coalBefore = Coal();
                window->SetResult(HashString("ok"));
                m_answered = true;
            }
        }
        else if (m_answered && !m_paid && game.GetScreenState() == GameScreens::kScreenPlay)
        {
            m_paid = true;
            lines.push_back("coal +" + std::to_string(Coal() - m_coalBefore));
            for (const Ref<QuestInstance>& task : quests.GetTasks())
                if (task->IsFinished())
                    lines.push_back("finished " + task->GetName());
            End("ended");
            return;
        }
        if (m_frames >= kPlaySeconds * kFramesPerSecond)
            End("timed out");
    }

    // The HUD's entry of new tasks is shown with the log holding an active "task_new" event.
    static bool EntryShown(Game& game)
    {
        const EventsManager* log = EventsManager::InstanceIfExists();
        FastPanelDialog* hud = game.GetHud();
        if (!log || !hud || !hud->GetLayout())
            return false;
        bool listed = false;
        for (const Ref<InfoEvent>& event : log->GetEvents())
            listed = listed || (event->GetKind() == kTaskNewKind && event->IsActive());
        const engLayoutObject* entry = hud->GetLayout()->FindObject("task_new");
        return listed && entry && entry->IsVisible();
    }

    static int32_t Coal()
    {
        const VoduvResource* coal = VoduvResource::Get(CurrentWorld->FindResourceIndex(HashString("coal")));
        return coal ? coal->GetStockCount() : 0;
    }

    // Orders a pit dug beside the first living dwarf, row by row down to the stone; true once
    // ordered (a dwarf lives).
    bool OrderPit()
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
        const int32_t stone = world.FindResourceIndex(HashString("stone"));
        const vec2i at = first->GetOccupiedCell();
        int ordered = 0;
        int stones = 0;
        for (int32_t dy = 0; dy <= kPitDepth && stones < kStoneCells; ++dy)
            for (int32_t dx = kPitLeft; dx < kPitLeft + kPitWidth; ++dx)
            {
                const CellPos cell{at.x + dx, at.y + dy};
                const BlockType* type = world.IsInside(cell) ? world.GetFrontBlock(cell.x, cell.y) : nullptr;
                if (!type || jobs.FindTask(cell, CharTask::kOrderMask) || !jobs.AddDigTask(cell))
                    continue;
                ++ordered;
                stones += type->firstDropResourceIndex == stone ? 1 : 0;
            }
        lines.push_back("ordered " + std::to_string(ordered) + " with " + std::to_string(stones) + " stones");
        return true;
    }

    int m_frames = 0;
    bool m_ordered = false;
    bool m_sawActive = false;
    bool m_sawEntry = false;
    bool m_answered = false;
    bool m_paid = false;
    int32_t m_coalBefore = 0;
};

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}
} // namespace

TEST(QuestPlaythrough, TheFirstTaskStartsOnTheFirstStoneFinishesWithItsWindowAndPaysItsAward)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "quest.txt";
    const pid_t child = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<QuestPlayApp>(); });
    ASSERT_EQ(playsupport::WaitChild(child), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ended") << all;
    EXPECT_TRUE(Has(lines, "active dig_stone titled Into the rock")) << all;
    EXPECT_TRUE(Has(lines, "entry task_new shown")) << all;
    EXPECT_TRUE(Has(lines, "window shown")) << all;
    EXPECT_TRUE(Has(lines, "finished dig_stone")) << all;
    EXPECT_TRUE(Has(lines, "coal +3")) << "the award's coal goes into the stock\n" << all;
}
