// The rats of an uncomfortable room, met in the world a new colony starts in: a pocket dug out of
// the dirt just below the home, three cells wide and two high, with a totem in it, becomes a bare
// and cramped room. The dwarf walking about the home sees its cells, which keeps their footsteps;
// once the room has stayed uncomfortable for as long as the rats wait (the room's timer is run
// down here instead of ten minutes of play), a nest appears on a trodden floor cell of the room
// with its rats; a rat the dwarf strikes calls the others, and they turn on him. The run saves;
// the second run, a new process on the same user folder, loads that save and finds the nest and
// its rats again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/races/RatNestEntity.h"
#include "Source/Game/races/RatSpawning.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace roomrats
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2718;
constexpr int kQuietFrames = 40;
// The nest is waited for this many frames at most (three minutes of play).
constexpr int kWatchFrames = 3600;

// The rats out in the world: those still held in unexplored rock elsewhere (a cellar's) are not
// the room's.
std::vector<Rat*> LivingRats()
{
    std::vector<Rat*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* rat = dynamic_cast<Rat*>(object);
            rat && !rat->IsDestroyed() && !rat->IsDead() && rat->IsActiveInHierarchy())
            found.push_back(rat);
    return found;
}

class RatsApp : public playsupport::SeededApp
{
public:
    explicit RatsApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_phase == 2)
        {
            if (m_frames < 10)
                return;
            lines.push_back("nests " + std::to_string(RatNestEntity::GetAll().size()));
            lines.push_back("rats " + std::to_string(LivingRats().size()));
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            const CellPos& home = world.GetHomeCell();
            m_room = vec2i(home.x - 1, home.y + 3);
            for (int32_t dx = 0; dx < 3; ++dx)
                for (int32_t dy = 0; dy < 2; ++dy)
                    world.SetFrontBlock(m_room.x + dx, m_room.y - dy, -1, false);
            RevealCellsInRadius(CellPos{m_room.x + 1, m_room.y}, 3, world);
            world.CreateItemEntity(world.FindItem(HashString("totem")), CellPos{m_room.x + 2, m_room.y}, nullptr, -1);
            return;
        }
        // Two cells beside the home are marked for digging, as a player clicks them: the dwarf
        // walks over the room to dig them.
        if (!m_marked && m_frames % 20 == 0)
        {
            const CellPos& home = world.GetHomeCell();
            for (int32_t dx = 3; dx <= 4; ++dx)
                ClickCell(CellPos{home.x - dx, home.y + 1});
            m_marked = AIManager::Instance()->FindTask(CellPos{home.x - 3, home.y + 1}, CharTask::kDig) != nullptr;
        }
        auto* rooms = dynamic_cast<Houses*>(IRoomRegistry::Of(&world));
        House* room = rooms ? rooms->FindRoomAt(CellPos{m_room.x, m_room.y}) : nullptr;
        if (room && !m_roomSeen)
        {
            m_roomSeen = true;
            lines.push_back("a room");
            lines.push_back(room->rating * 100.0f < RatSpawning::GetMinSpawnComfort() ? "uncomfortable"
                                                                                      : "comfortable");
        }
        // The room stays uncomfortable: its wait has run out.
        if (room && room->rating * 100.0f < RatSpawning::GetMinSpawnComfort() && room->ratTimer > 0.0f)
            room->ratTimer = 0.0f;
        const std::vector<RatNestEntity*>& nests = RatNestEntity::GetAll();
        if (nests.empty())
        {
            if (m_frames > kQuietFrames + kWatchFrames)
                End(m_roomSeen ? "no nest" : "no room");
            return;
        }
        const std::vector<Rat*> rats = LivingRats();
        if (m_struckAt == 0)
        {
            const vec2i at = nests.front()->GetCellPos();
            lines.push_back(rooms->FindRoomAt(CellPos{at.x, at.y}) == room ? "a nest in the room" : "a nest elsewhere");
            lines.push_back("rats " + std::to_string(rats.size()));
            if (rats.empty())
            {
                End("no rats");
                return;
            }
            // The dwarf strikes a rat, as its blow would.
            rats.front()->ApplyDamage(AIManager::Instance()->GetWorkers().front(), 1.0f, 0);
            m_struckAt = m_frames;
            return;
        }
        if (m_frames < m_struckAt + 20)
            return;
        int aggressive = 0;
        for (const Rat* rat : rats)
            aggressive += rat->IsAggressive() ? 1 : 0;
        lines.push_back(aggressive > 1 ? "the rats turn on the dwarf" : "the rats stay calm");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // A right press and release over the cell, the view centred on it first, as a player who
    // scrolled there would click: a dig order for a diggable cell.
    void ClickCell(const CellPos& cell) { playsupport::RightClickCell(*GetGame(), *CurrentWorld, cell); }

    int m_phase;
    int m_frames = 0;
    bool m_marked = false;
    bool m_roomSeen = false;
    int m_struckAt = 0;
    vec2i m_room;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("rats" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<RatsApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(RoomRats, AnUncomfortableRoomGetsANestWithItsRatsOnATroddenCellAndARestartKeepsThem)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"a room", "uncomfortable", "a nest in the room", "rats 5",
                                               "the rats turn on the dwarf", "saved"}));
    if (first.empty() || first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"nests 1", "rats 5", "loaded"}));
}
} // namespace roomrats
