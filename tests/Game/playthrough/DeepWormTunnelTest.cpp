// A digging worm tunnelling deep under the colony, and a restart keeps it: the first run starts a
// world of a planet as the custom game starts it (the deep planet, or greenvale) or plays the first
// campaign level the game starts on, gives the colony
// the worms' level and breaks one block of a pocket of soft earth deep in the rock, far from the
// start, as a dwarf's digging would. The home's worm spawner places a worm
// in that cell at its next look; the worm eats its way through the pocket's unexplored earth, counts
// what it dug, puts the earth back behind its tail and slimes it. The run saves; the second run, a
// new process on the same user folder, continues the save as the main menu's "Continue" does and
// finds the same worm with what it had dug.
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/DigWorm.h"
#include "Source/Game/races/DigWormSpawner.h"
#include "Source/Game/races/WormSlimeRenderer.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace deepworm
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 5180;
// Frames of play before the colony reaches the worms' level.
constexpr int kQuietFrames = 20;
// The worm must come within this many frames (the spawner looks every 30 s).
constexpr int kWormFrames = 1400;
// Frames the worm is given to tunnel once it came.
constexpr int kTunnelFrames = 1200;
// The second run looks after this many frames.
constexpr int kLoadedFrames = 3;
// The pocket's cell is the one with the most earth cells around it in its 7 by 7 box, at least this
// many, so that the worm has room to tunnel.
constexpr int32_t kAround = 3;
constexpr int kEarthAround = 12;

const char* const kEarth = "dirt1";

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

std::vector<DigWorm*> LiveWorms()
{
    std::vector<DigWorm*> found;
    for (DigWorm* worm : DigWorm::GetLiveWorms())
        if (!worm->IsDestroyed())
            found.push_back(worm);
    return found;
}

bool IsEarth(const World& world, int32_t x, int32_t y)
{
    const BlockType* block = world.GetFrontBlock(x, y);
    return block && block->name == HashString(kEarth);
}

// The slimed cells of the world.
int SlimedCells(const World& world, const WormSlimeRenderer* slime)
{
    int count = 0;
    if (slime)
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                count += slime->HasSlime(vec2i(x, y)) ? 1 : 0;
    return count;
}

std::string WormLine(const DigWorm& worm)
{
    return "worm from " + CellText(worm.GetHomeCell()) + " dug " + std::to_string(worm.GetDugCount()) + " segments " +
           std::to_string(worm.GetSegments().size());
}

class DeepWormApp : public playsupport::SeededApp
{
public:
    // A null planet plays the world the game starts on: the first campaign level.
    DeepWormApp(int phase, const char* planet) : SeededApp(kSeed), m_phase(phase), m_planet(planet ? planet : "")
    {
        SetAnswersStartMenu(phase != 2);
    }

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
            const std::vector<DigWorm*> worms = LiveWorms();
            lines.push_back("worms " + std::to_string(worms.size()));
            for (const DigWorm* worm : worms)
                lines.push_back(WormLine(*worm));
            End("loaded");
            return;
        }
        if (!m_started)
        {
            if (!m_planet.empty())
                StartWorld(game, m_planet);
            m_started = true;
            return;
        }
        World& world = *CurrentWorld;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            const DigWormSpawner* spawner = GameObjectManager::Instance()->FindObjectOfType<DigWormSpawner>();
            lines.push_back(spawner ? "spawner on the home" : "no spawner");
            if (!spawner)
            {
                End("no spawner");
                return;
            }
            CharLevels::Instance()->SetLevel(spawner->GetRequiredLevel());
            if (!FindPocket(world, *spawner))
            {
                End("no pocket of earth");
                return;
            }
            lines.push_back("earth pocket found");
            // As a dwarf's dig: the colony's break, recorded in the dig history.
            world.CrashBlock(m_pocket.x, m_pocket.y, -1, 0, 0, true, false);
            return;
        }
        const std::vector<DigWorm*> worms = LiveWorms();
        if (m_came < 0)
        {
            if (!worms.empty() && !worms.front()->GetSegments().empty())
            {
                m_came = m_frames;
                lines.push_back(worms.front()->GetHomeCell() == m_pocket
                                    ? "the worm came in the pocket"
                                    : "the worm came at " + CellText(worms.front()->GetHomeCell()));
            }
            else if (m_frames > kQuietFrames + kWormFrames)
                End("no worm came");
            return;
        }
        if (worms.empty())
        {
            End("the worm left: " + m_lastSeen);
            return;
        }
        const DigWorm& worm = *worms.front();
        m_lastSeen = WormLine(worm);
        if (m_frames < m_came + kTunnelFrames)
            return;
        lines.push_back(WormLine(worm));
        lines.push_back("earth held " + std::to_string(worm.GetDugDirt().size()));
        lines.push_back("slimed cells " + std::to_string(SlimedCells(world, worm.GetSlimeRenderer())));
        lines.push_back(worm.IsLeaving() ? "leaving" : "tunnelling");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    // As the custom game's set-up starts a world of the planet.
    static void StartWorld(Game& game, const std::string& planet)
    {
        playsupport::StartCustomLevel(game, ("levels/" + planet + ".xml").c_str(), planet.c_str(), true);
    }

    // An unexplored earth cell where the spawner may place a worm (its depth, its distance from the
    // start), in the middle of the largest pocket (the first of equals).
    bool FindPocket(const World& world, const DigWormSpawner& spawner)
    {
        const CellPos& start = world.GetStartCell();
        const int64_t far = static_cast<int64_t>(spawner.GetWarehouseDistance() + 5);
        const int32_t top = world.GetHorizonRow() + spawner.GetDepth() + 2;
        const int32_t bottom = static_cast<int32_t>(0.8f * static_cast<float>(world.GetHeight())) - 3;
        int best = 0;
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = 3; x < world.GetWidth() - 3; ++x)
            {
                const int64_t dx = x - start.x, dy = y - start.y;
                if (dx * dx + dy * dy < far * far || !IsEarth(world, x, y) || !world.IsCellHidden(x, y))
                    continue;
                int around = 0;
                for (int32_t j = -kAround; j <= kAround; ++j)
                    for (int32_t i = -kAround; i <= kAround; ++i)
                        around += (i != 0 || j != 0) && IsEarth(world, x + i, y + j) ? 1 : 0;
                if (around >= kEarthAround && around > best)
                {
                    best = around;
                    m_pocket = vec2i(x, y);
                }
            }
        return best > 0;
    }

    int m_phase;
    std::string m_planet;
    bool m_started = false;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_came = -1;
    vec2i m_pocket;
    std::string m_lastSeen;
};

std::vector<std::string> RunPhase(int phase, const char* planet, const fs::path& home)
{
    const fs::path file = home / ("deepworm" + std::to_string(phase) + ".txt");
    const pid_t pid =
        playsupport::StartApp(home, file, [phase, planet] { return std::make_unique<DeepWormApp>(phase, planet); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

int NumberAfter(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

// Both runs of one world; the checks hold for every world a worm tunnels in.
void ExpectAWormTunnelsAndIsKept(const char* planet)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, planet, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first.size(), 8u);
    ASSERT_EQ(first.back(), "saved");
    EXPECT_EQ(first[0], "spawner on the home");
    EXPECT_EQ(first[1], "earth pocket found");
    EXPECT_EQ(first[2], "the worm came in the pocket");
    EXPECT_GE(NumberAfter(first[3], " dug "), 3) << "it ate its way through the earth";
    EXPECT_GE(NumberAfter(first[5], "slimed cells "), 1) << "the earth put back behind its tail, slimed";
    EXPECT_EQ(first[6], "tunnelling");

    const std::vector<std::string> second = RunPhase(2, planet, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], "worms 1");
    EXPECT_EQ(second[1], first[3]) << "the same worm with what it had dug";
    EXPECT_EQ(second[2], "loaded");
}

TEST(DeepWormTunnel, AWormComesIntoAPocketOfEarthTunnelsThroughItSlimesItsTrackAndARestartKeepsIt)
{
    ExpectAWormTunnelsAndIsKept("stonedeep");
}

// Greenvale's rock below the horizon is stone throughout, which no worm enters: its pockets of soft
// earth are where worms tunnel under the colony.
TEST(DeepWormTunnel, AWormTunnelsAPocketOfEarthUnderTheColonyOfAGreenvaleWorld)
{
    ExpectAWormTunnelsAndIsKept("greenvale");
}

// The campaign's levels hold such pockets too: a worm tunnels under the colony of the first level.
TEST(DeepWormTunnel, AWormTunnelsAPocketOfEarthUnderTheColonyOfTheFirstCampaignLevel)
{
    ExpectAWormTunnelsAndIsKept(nullptr);
}
} // namespace deepworm
