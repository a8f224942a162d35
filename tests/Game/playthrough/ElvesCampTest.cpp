// The elves at home in their camp, started as the custom game starts a world of the frozen planet
// on the shipped content: for a minute of play every elf of the camp lives on within reach of the
// elves' crystal, and the witches fly about it through the air without ever falling to the ground.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace elvescamp
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 5180;
// A minute of play.
constexpr int kPlayFrames = 1200;
// How far from the crystal (squared cells) an elf of the camp may wander.
constexpr int64_t kHomeReachSq = 40 * 40;

int64_t CellsSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

class ElvesApp : public playsupport::SeededApp
{
public:
    ElvesApp() : SeededApp(kSeed) { SetAnswersStartMenu(true); }

private:
    void Play(Game& game) override
    {
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/frostvale.xml", "frostvale");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        const ItemEntity* crystal = world ? world->FindItemEntity(Prop_biome1_crystal) : nullptr;
        const std::vector<Elfs*> elves = playsupport::RegisteredCreatures<Elfs>();
        if (m_frames == 0)
        {
            lines.push_back(crystal ? "the crystal stands" : "no crystal");
            m_first = elves.size();
            for (const Elfs* elf : elves)
                if (elf->GetSpecialization() == Elfs::kWitch)
                    m_start[elf] = elf->GetCell();
            lines.push_back(m_start.empty() ? "no witch" : "witches at home");
        }
        ++m_frames;
        for (const Elfs* elf : elves)
        {
            if (elf->IsDead())
                continue;
            if (crystal && CellsSq(elf->GetCell(), crystal->GetCellPos()) > kHomeReachSq)
                m_strayed = true;
            if (elf->GetSpecialization() != Elfs::kWitch || !m_start.contains(elf))
                continue;
            // A witch that left her first cell through the air flew.
            if (elf->GetCell() != m_start[elf] && elf->IsInAir())
                m_flew = true;
            if (elf->GetState() == AI::kStateFalling)
                m_fell = true;
        }
        if (m_frames < kPlayFrames)
            return;
        size_t alive = 0;
        for (const Elfs* elf : elves)
            alive += elf->IsDead() ? 0 : 1;
        lines.push_back(alive == m_first ? "every elf lives" : "elves died");
        lines.push_back(m_strayed ? "an elf strayed from the crystal" : "every elf kept near the crystal");
        lines.push_back(m_flew ? "a witch flew" : "no witch flew");
        lines.push_back(m_fell ? "a witch fell" : "no witch fell");
        End("played");
    }

    bool m_started = false;
    int m_frames = 0;
    size_t m_first = 0;
    std::map<const Elfs*, vec2i> m_start;
    bool m_strayed = false;
    bool m_flew = false;
    bool m_fell = false;
};

TEST(ElvesCamp, ForAMinuteTheElvesKeepNearTheirCrystalAndTheWitchesFlyAboutItWithoutFalling)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "elvescamp.txt";
    const pid_t pid = playsupport::StartApp(fs::path(home.Path()), file, [] { return std::make_unique<ElvesApp>(); });
    ASSERT_EQ(playsupport::WaitChild(pid), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    SCOPED_TRACE("run:" + playsupport::Joined(lines));
    const std::vector<std::string> expected = {
        "the crystal stands", "witches at home", "every elf lives", "every elf kept near the crystal",
        "a witch flew",       "no witch fell",   "played"};
    EXPECT_EQ(lines, expected);
}
} // namespace elvescamp
