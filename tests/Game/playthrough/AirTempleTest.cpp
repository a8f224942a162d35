// The gargoyles of an air temple, met in a world of the stony peaks level: the generator raises an
// air temple on the stony dirt of a mountain above the horizon, with its gargoyles bound to it as
// guardians. A dwarf put beside it (the cells around seen, as one who climbed there) makes the
// temple call out more of them, which fly at him. The run saves; the second run, a new process on
// the same user folder, loads the slot as the menu's "Continue" does and finds them again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace airtemple
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr int kQuietFrames = 40;
// The called guardians are waited for this many frames at most (a minute of play).
constexpr int kWatchFrames = 1200;
// The fight is watched this many frames after the call (half a minute of play).
constexpr int kFightFrames = 600;
// A cell's width in pixels: a gargoyle farther than this from where it came out has flown.
constexpr float kCellPixels = 40.0f;

TempleEntity* AirTemple()
{
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* temple = dynamic_cast<TempleEntity*>(object);
            temple && !temple->IsDestroyed() && temple->GetElement() == TempleEntity::kAir)
            return temple;
    return nullptr;
}

// The living gargoyles, and how many of them guard a post near the cell.
std::string Gargoyles(const vec2i& at)
{
    const std::vector<Gargoyley*> found = playsupport::RegisteredCreatures<Gargoyley>();
    int guarding = 0;
    for (const Gargoyley* gargoyle : found)
    {
        const vec2i post = gargoyle->GetGuardCell();
        guarding += !gargoyle->IsWild() && std::abs(post.x - at.x) <= 3 && std::abs(post.y - at.y) <= 3 ? 1 : 0;
    }
    return "gargoyles " + std::to_string(found.size()) + " guarding " + std::to_string(guarding);
}

class AirTempleApp : public playsupport::SeededApp
{
public:
    explicit AirTempleApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (m_phase == 2)
        {
            if (!m_reloaded)
            {
                m_reloaded = true;
                if (!game.LoadSlot(true, -1))
                    End("not loaded");
                return;
            }
            if (playsupport::AnswerStartMenu(game) || AIManager::Instance()->CountLivingWorkers() == 0)
                return;
            if (++m_frames < 10)
                return;
            const TempleEntity* temple = AirTemple();
            lines.push_back(temple ? "an air temple" : "no air temple");
            lines.push_back(Gargoyles(temple ? temple->GetCellPos() : vec2i(-100, -100)));
            End("loaded");
            return;
        }
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/stony_peaks.xml", "greenvale");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        TempleEntity* temple = AirTemple();
        if (!temple)
        {
            End("no air temple");
            return;
        }
        const vec2i at = temple->GetCellPos();
        if (m_frames == kQuietFrames)
        {
            lines.push_back(at.y < CurrentWorld->GetHorizonRow() ? "above the horizon" : "below the horizon");
            lines.push_back(Gargoyles(at));
            RevealCellsInRadius(CellPos{at.x, at.y}, 6, *CurrentWorld);
            AIManager::Instance()->GetWorkers().front()->SetCell(at.x + 2, at.y);
            return;
        }
        if (!temple->AreGuardiansPrepared() || !temple->GetPendingGuardians().empty())
        {
            if (m_frames > kQuietFrames + kWatchFrames)
                End(temple->AreGuardiansPrepared() ? "guardians still waiting" : "guardians not called");
            return;
        }
        Worker* dwarf = AIManager::Instance()->GetWorkers().front();
        const std::vector<Gargoyley*> gargoyles = playsupport::RegisteredCreatures<Gargoyley>();
        if (m_calledAt == 0)
        {
            m_calledAt = m_frames;
            m_health = dwarf->GetHealth();
            lines.push_back("guardians called");
            lines.push_back(Gargoyles(at));
            for (const Gargoyley* gargoyle : gargoyles)
                m_starts.push_back(gargoyle->GetExactPosition());
            return;
        }
        for (size_t i = 0; i < gargoyles.size() && i < m_starts.size(); ++i)
        {
            const vec2f d = gargoyles[i]->GetExactPosition() - m_starts[i];
            m_flown = std::max(m_flown, std::sqrt(d.x * d.x + d.y * d.y));
            m_petrified = m_petrified || gargoyles[i]->IsPetrified();
        }
        m_hurt = m_hurt || dwarf->GetHealth() < m_health || dwarf->IsDead();
        if (m_frames < m_calledAt + kFightFrames)
            return;
        // Bound to the temple, its guardians never turn to stone in daylight.
        lines.push_back(std::string(m_flown > kCellPixels ? "flew" : "stayed") +
                        (m_petrified ? ", one turned to stone" : ", none turned to stone"));
        lines.push_back(m_hurt ? "the dwarf was hurt" : "the dwarf was left alone");
        lines.push_back(Gargoyles(at));
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_calledAt = 0;
    float m_health = 0.0f;
    float m_flown = 0.0f;
    bool m_petrified = false;
    bool m_hurt = false;
    std::vector<vec2f> m_starts;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("airtemple" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<AirTempleApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(AirTemple, AStonyPeakHoldsAnAirTempleWhoseGargoylesGuardItFlyAtADwarfAndARestartKeepsThem)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], "above the horizon");
    // The temple's first guardians are there before anyone comes near.
    EXPECT_EQ(first[1].find("gargoyles "), 0u);
    EXPECT_EQ(first[1].find(" guarding 0"), std::string::npos) << first[1];
    EXPECT_EQ(first[2], "guardians called");
    EXPECT_NE(first[3], first[1]) << "the call brings more";
    EXPECT_EQ(first[4], "flew, none turned to stone");
    EXPECT_EQ(first[5], "the dwarf was hurt");
    EXPECT_EQ(first[7], "saved");
    if (first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"an air temple", first[6], "loaded"}));
}
} // namespace airtemple
