// The beholders of a night's wave: on a generated world of the first level, lifted to the colony
// level the wave table's beholder row comes at, the run calls the night and the next wave at dusk,
// as its countdown would, with the beholder row as the only one it deals (the shipped table brings
// the beholder by weight among others). A beholder comes out of the wave's portal, flies away from
// it towards the colony, takes a target and shoots its fireballs at it.
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/races/Beholder.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace beholderwave
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4227;
// Frames of day play before the wave is called.
constexpr int kDayFrames = 100;
// A beholder must come within this many frames of the call, and shoot within this many more.
constexpr int kWaveFrames = 2400;
constexpr int kShotFrames = 6000;
// Cells a beholder has flown from where it came out when it has left its portal.
constexpr int64_t kLeftPortalCells = 5;

class BeholderApp : public playsupport::SeededApp
{
public:
    BeholderApp() : SeededApp(kSeed) { SetAnswersStartMenu(true); }

private:
    void Play(Game&) override
    {
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        // The beholder row comes from the colony's fourth level.
        if (m_frames >= 20 && m_frames < 23)
            playsupport::RaiseColonyLevel();
        if (m_frames < kDayFrames)
            return;
        if (m_frames == kDayFrames)
        {
            MonstersWaves* waves = MonstersWaves::InstanceIfExists();
            if (!waves)
            {
                End("no waves");
                return;
            }
            std::vector<WaveRatio> beholders;
            for (const WaveRatio& ratio : waves->GetRatios())
                if (std::string(ratio.name.c_str()) == Beholder::kKind)
                    beholders.push_back(ratio);
            if (beholders.empty())
            {
                End("no beholder row");
                return;
            }
            waves->SetRatios(beholders);
            waves->ScheduleNextWave();
            waves->SetState(true, MonstersWaves::kPhaseCountdown, 0.5f);
            world.JumpToDusk();
            return;
        }
        const std::vector<Beholder*> beholders = playsupport::RegisteredCreatures<Beholder>();
        for (const Beholder* beholder : beholders)
        {
            if (!beholder->IsWaveMonster())
                continue;
            const vec2i at = beholder->GetCell();
            const auto [first, added] = m_firstCells.emplace(beholder, at);
            if (added && m_firstSeen == 0)
                m_firstSeen = m_frames;
            const int64_t dx = at.x - first->second.x;
            const int64_t dy = at.y - first->second.y;
            m_left = m_left || dx * dx + dy * dy >= kLeftPortalCells * kLeftPortalCells;
            m_targeted = m_targeted || beholder->GetAttackTarget() != nullptr;
            m_shot = m_shot || beholder->IsShooting();
        }
        if (m_firstSeen == 0)
        {
            if (m_frames > kDayFrames + kWaveFrames)
                End("no beholder came");
            return;
        }
        if (!(m_left && m_targeted && m_shot) && m_frames < m_firstSeen + kShotFrames)
            return;
        lines.push_back("a beholder came");
        lines.push_back(m_left ? "a beholder left its portal" : "the beholders stayed at their portal");
        lines.push_back(m_targeted ? "a beholder took a target" : "no beholder took a target");
        lines.push_back(m_shot ? "a beholder shot" : "no beholder shot");
        End("done");
    }

    int m_frames = 0;
    int m_firstSeen = 0;
    std::map<const Beholder*, vec2i> m_firstCells;
    bool m_left = false;
    bool m_targeted = false;
    bool m_shot = false;
};

std::vector<std::string> RunPlay(const fs::path& home)
{
    const fs::path file = home / "beholders.txt";
    const pid_t pid = playsupport::StartApp(home, file, [] { return std::make_unique<BeholderApp>(); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

TEST(BeholderWave, ANightsWaveBringsBeholdersThatFlyFromTheirPortalAndShootAtTheColony)
{
    testsupport::TempDir home;
    const std::vector<std::string> lines = RunPlay(home.Path());
    SCOPED_TRACE("the run:" + playsupport::Joined(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a beholder came", "a beholder left its portal",
                                               "a beholder took a target", "a beholder shot", "done"}));
}
} // namespace beholderwave
