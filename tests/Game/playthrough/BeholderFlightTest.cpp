// A beholder's flight in play, and its end: the run starts a custom world of the frozen planet on
// the shipped content (the world whose caves hold sleeping beholders), opens the cells around the
// first beholder as a dwarf's exploring would, and follows it awake for a while: it keeps to the
// air on its running flight behaviour (a cave beholder of an unnamed cave has no room cells to
// patrol to, so it hovers where it woke). Then it is struck down: on every frame its dying body is
// seen its flight is halted, and the body goes. The run saves; a second run continues that save
// as the main menu's "Continue" does and finds one beholder fewer, the others still asleep.
#include "Source/Game/ai/FlyPathBehaviour.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/Beholder.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace beholderflight
{
namespace fs = std::filesystem;

// The frozen world of the creatures' play-through.
constexpr uint32_t kSeed = 5180;
constexpr int kFramesBeforeLook = 20;
// Frames of the woken beholder's flight, and those after the blow.
constexpr int kFlightFrames = 900;
constexpr int kFallFrames = 240;
constexpr int kLoadedFrames = 3;

std::vector<Beholder*> Beholders()
{
    std::vector<Beholder*> found;
    for (Creature* creature : MonstersManager::Instance()->GetCreatures())
        if (auto* beholder = dynamic_cast<Beholder*>(creature); beholder && !beholder->IsDead())
            found.push_back(beholder);
    std::sort(found.begin(), found.end(), [](const Beholder* a, const Beholder* b) {
        const vec2i ca = a->GetCell();
        const vec2i cb = b->GetCell();
        return ca.x != cb.x ? ca.x < cb.x : ca.y < cb.y;
    });
    return found;
}

FlyPathBehaviour* Flight(Beholder& beholder)
{
    for (GameBehaviour* behaviour : beholder.GetBehaviours())
        if (auto* flight = dynamic_cast<FlyPathBehaviour*>(behaviour))
            return flight;
    return nullptr;
}

class FlightApp : public playsupport::SeededApp
{
public:
    explicit FlightApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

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
            if (playsupport::AnswerStartMenu(game))
                return;
            if (++m_frames < kLoadedFrames)
                return;
            int asleep = 0;
            const std::vector<Beholder*> beholders = Beholders();
            for (const Beholder* beholder : beholders)
                asleep += beholder->IsDormant() ? 1 : 0;
            lines.push_back("beholders " + std::to_string(beholders.size()) + " asleep " + std::to_string(asleep));
            End("loaded");
            return;
        }
        if (!m_started)
        {
            playsupport::StartCustomLevel(game, "levels/frostvale.xml", "frostvale");
            m_started = true;
            return;
        }
        ++m_frames;
        if (m_frames < kFramesBeforeLook)
            return;
        if (m_frames == kFramesBeforeLook)
        {
            const std::vector<Beholder*> beholders = Beholders();
            if (beholders.empty())
            {
                End("no beholder");
                return;
            }
            lines.push_back("beholders " + std::to_string(beholders.size()));
            m_watched = beholders.front();
            m_start = m_watched->GetExactPosition();
            const vec2i cell = m_watched->GetCell();
            RevealCellsInRadius(CellPos{cell.x, cell.y}, 2, *CurrentWorld);
            return;
        }
        const std::vector<Creature*>& all = MonstersManager::Instance()->GetCreatures();
        const bool present = std::find(all.begin(), all.end(), m_watched) != all.end();
        if (m_frames < kFramesBeforeLook + kFlightFrames)
        {
            if (!present)
            {
                End("the beholder is gone while alive");
                return;
            }
            FlyPathBehaviour* flight = Flight(*m_watched);
            const vec2f at = m_watched->GetExactPosition();
            m_lowest = std::max(m_lowest, at.y - m_start.y);
            m_everHalted = m_everHalted || !flight || flight->IsHalted();
            m_everAsleep = m_everAsleep || m_watched->IsDormant();
            return;
        }
        if (m_frames == kFramesBeforeLook + kFlightFrames)
        {
            lines.push_back(m_everAsleep ? "asleep while watched" : "awake");
            lines.push_back(m_everHalted ? "its flight halted while alive" : "its flight ran");
            lines.push_back(m_lowest > 10.0f ? "it sank" : "it kept its height");
            m_watched->ApplyDamage(nullptr, m_watched->GetMaxHealth() * 10.0f, 0);
            return;
        }
        // After the blow: each frame its body is still there, its flight must be halted.
        if (present && m_frames < kFramesBeforeLook + kFlightFrames + kFallFrames)
        {
            FlyPathBehaviour* flight = Flight(*m_watched);
            m_seenDying = true;
            m_everFlewOn =
                m_everFlewOn || (flight && !flight->IsHalted()) || !(m_watched->IsDying() || m_watched->IsDead());
            return;
        }
        lines.push_back(m_seenDying ? "seen dying" : "gone at once");
        lines.push_back(m_everFlewOn ? "its flight ran on" : "its flight halted");
        lines.push_back(present ? "its body lies" : "its body is gone");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    Beholder* m_watched = nullptr;
    vec2f m_start;
    float m_lowest = 0.0f;
    bool m_everHalted = false;
    bool m_everAsleep = false;
    bool m_seenDying = false;
    bool m_everFlewOn = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("beholderflight" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<FlightApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(BeholderFlight, AWokenBeholderHoversOnItsFlightAndAStruckDownOneFliesNoMoreAndIsGoneAfterARestart)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 8u);
    ASSERT_TRUE(first[0].starts_with("beholders "));
    const int beholders = std::stoi(first[0].substr(10));
    ASSERT_GE(beholders, 1);
    EXPECT_EQ(first[1], "awake");
    EXPECT_EQ(first[2], "its flight ran");
    EXPECT_EQ(first[3], "it kept its height") << "a living beholder never falls";
    EXPECT_EQ(first[4], "seen dying") << "its body stays for its death";
    EXPECT_EQ(first[5], "its flight halted") << "on every frame of its death";
    EXPECT_EQ(first[6], "its body is gone");
    EXPECT_EQ(first[7], "saved");

    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 2u);
    const std::string left = std::to_string(beholders - 1);
    EXPECT_EQ(second[0], "beholders " + left + " asleep " + left) << "the dead one stays dead, the others asleep";
    EXPECT_EQ(second[1], "loaded");
}
} // namespace beholderflight
