// The slugs of the dark, met in the world a new colony starts in: a tunnel ten rows below the home,
// its first eight cells dug as the dwarves dig and lying in the dark, its last four marked for
// digging as a player clicks them. The dwarf sets off along it to dig, and a slug appears in a
// dark cell of the tunnel, on one of its faces. The run saves; the second run, a new process on
// the same user folder, loads that save and finds the slug again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Slug.h"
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
namespace darkslugs
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 2719;
// Frames of quiet play before the tunnel is dug.
constexpr int kQuietFrames = 40;
// The slug is waited for this many frames at most (three minutes of play).
constexpr int kWatchFrames = 3600;
// The tunnel: its length, the cells of it dug before the dwarf comes, its height and its depth
// below the home.
constexpr int32_t kTunnelLength = 12;
constexpr int32_t kTunnelDug = 8;
constexpr int32_t kTunnelHeight = 2;
constexpr int32_t kTunnelDepth = 10;

std::vector<Slug*> LivingSlugs()
{
    std::vector<Slug*> found;
    for (GameObject* object : GameObjectManager::Instance()->GetObjects())
        if (auto* slug = dynamic_cast<Slug*>(object); slug && !slug->IsDestroyed() && !slug->IsDead())
            found.push_back(slug);
    return found;
}

class SlugsApp : public playsupport::SeededApp
{
public:
    explicit SlugsApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_phase == 2)
        {
            // A few frames into the loaded game.
            if (m_frames < 10)
                return;
            lines.push_back("slugs " + std::to_string(LivingSlugs().size()));
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            const CellPos& home = world.GetHomeCell();
            m_tunnel = vec2i(home.x - 6, home.y + kTunnelDepth);
            for (int32_t dx = 0; dx < kTunnelDug; ++dx)
                for (int32_t dy = 0; dy < kTunnelHeight; ++dy)
                    world.SetFrontBlock(m_tunnel.x + dx, m_tunnel.y - dy, -1, false);
            RevealCellsInRadius(CellPos{m_tunnel.x + kTunnelLength / 2, m_tunnel.y}, 7, world);
            AIManager::Instance()->GetWorkers().front()->SetCell(m_tunnel.x, m_tunnel.y);
            return;
        }
        // The marks are clicked once the player's view takes clicks.
        if (!m_marked && m_frames % 20 == 0)
        {
            for (int32_t dx = kTunnelDug; dx < kTunnelLength; ++dx)
                for (int32_t dy = 0; dy < kTunnelHeight; ++dy)
                    ClickCell(CellPos{m_tunnel.x + dx, m_tunnel.y - dy});
            m_marked = AIManager::Instance()->FindTask(CellPos{m_tunnel.x + kTunnelDug, m_tunnel.y}, CharTask::kDig) !=
                       nullptr;
        }
        const std::vector<Slug*> slugs = LivingSlugs();
        if (slugs.empty())
        {
            if (m_frames > kQuietFrames + kWatchFrames)
                End(m_marked ? "no slug" : "no marks");
            return;
        }
        const Slug& slug = *slugs.front();
        const vec2i at = slug.GetCell();
        lines.push_back("a slug");
        lines.push_back(at.y <= m_tunnel.y && at.y > m_tunnel.y - kTunnelHeight && at.x >= m_tunnel.x &&
                                at.x < m_tunnel.x + kTunnelLength
                            ? "in the tunnel"
                            : "elsewhere");
        lines.push_back(GroundShaping::IsCompletelyDark(world, at) ? "in the dark" : "in the light");
        const int32_t surface = slug.GetSurfaceCode();
        lines.push_back(surface >= Slug::kCeiling && surface <= Slug::kWallRight ? "on a face" : "nowhere");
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
    vec2i m_tunnel;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("slugs" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<SlugsApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(DarkSlugs, ADwarfWhoSetsOffAlongADarkTunnelMeetsASlugOnItsFacesAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"a slug", "in the tunnel", "in the dark", "on a face", "saved"}));
    if (first.empty() || first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"slugs 1", "loaded"}));
}
} // namespace darkslugs
