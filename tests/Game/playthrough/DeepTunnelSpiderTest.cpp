// The spiders of a colony's deep tunnels, met in the world a new colony starts in: the colony
// breaks a block at the edge of a cave well below the horizon (as a dwarf's dig that reached it
// would), which arms the spiders' spawning; nobody comes by, and once the dug cell has been left
// alone for ten minutes of play a spider appears in it, which goes on to spin its web in the
// cave. The run saves; the second run, a new process on the same user folder, loads the slot as
// the menu's "Continue" does and finds the spider and its web again.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Spider.h"
#include "Source/Game/races/SpiderWebs.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace deeptunnelspider
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
constexpr int kQuietFrames = 40;
// Frames a second of play lasts.
constexpr int kFramesPerSecond = 20;
// The spider is waited for this long at most after the dig, in seconds of play: the ten
// minutes the cell must be left alone and a margin.
constexpr int kSpawnWaitSeconds = 640;
// The spider's web is waited for this long at most once it is there.
constexpr int kWebWaitSeconds = 120;

std::string CellText(const vec2i& cell) { return std::to_string(cell.x) + "," + std::to_string(cell.y); }

// The cells of "web" blocks within the distance of the cell.
int WebsNear(const World& world, const vec2i& at, int32_t distance)
{
    const int32_t web = world.FindBlockTypeIndex(HashString(Spider::kWebBlock));
    int found = 0;
    for (int32_t y = at.y - distance; y <= at.y + distance; ++y)
        for (int32_t x = at.x - distance; x <= at.x + distance; ++x)
            found += web >= 0 && world.IsInside(x, y) && world.GetFrontBlockIndex(x, y) == web ? 1 : 0;
    return found;
}

// A cave's wall cell below the spiders' arming depth: a breakable front block whose cell opens on
// the cave's open background, dry around, as far from the dwarves' start as such cells lie.
std::optional<vec2i> CaveWallCell(World& world)
{
    const float depth = static_cast<float>(world.GetHorizonRow()) +
                        static_cast<float>(world.GetHeight()) * SpiderWebs::GetSpawnDeep() / 100.0f;
    const int32_t top = static_cast<int32_t>(std::ceil(depth)) + 2;
    const vec2i home = AIManager::Instance()->GetWorkers().front()->GetCell();
    std::optional<vec2i> best;
    int64_t bestDistance = -1;
    for (int32_t y = top; y < world.GetHeight() - 2; ++y)
        for (int32_t x = 2; x < world.GetWidth() - 2; ++x)
        {
            const BlockType* front = world.GetFrontBlock(x, y);
            if (!front || front->HasProperty(Prop_no_break) || !GroundShaping::IsOpenSky(world, vec2i(x, y)))
                continue;
            bool dry = true;
            for (int32_t dy = -2; dy <= 2 && dry; ++dy)
                for (int32_t dx = -2; dx <= 2 && dry; ++dx)
                    dry = Water::GetWaterLevel(world, CellPos{x + dx, y + dy}) == 0;
            // A cave cell beside it, open and empty: the spider has room there.
            const bool room = world.GetFrontBlockIndex(x, y - 1) < 0 || world.GetFrontBlockIndex(x - 1, y) < 0 ||
                              world.GetFrontBlockIndex(x + 1, y) < 0;
            if (!dry || !room)
                continue;
            const int64_t dx = x - home.x, dy = y - home.y;
            if (dx * dx + dy * dy > bestDistance)
                best = vec2i(x, y), bestDistance = dx * dx + dy * dy;
        }
    return best;
}

class SpiderApp : public playsupport::SeededApp
{
public:
    explicit SpiderApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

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
            const std::vector<Spider*> spiders = playsupport::RegisteredCreatures<Spider>();
            lines.push_back("spiders " + std::to_string(spiders.size()));
            if (!spiders.empty())
                lines.push_back(std::string("webs near the spider ") +
                                (WebsNear(*CurrentWorld, spiders.front()->GetCell(), 6) > 0 ? "some" : "none"));
            End("loaded");
            return;
        }
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            const std::optional<vec2i> cell = CaveWallCell(world);
            if (!cell)
            {
                End("no cave wall below the arming depth");
                return;
            }
            m_dug = *cell;
            lines.push_back(playsupport::RegisteredCreatures<Spider>().empty() ? "no spider yet" : "a spider already");
            // Broken as the colony's: the dig is recorded as the last broken cell.
            world.CrashBlock(m_dug.x, m_dug.y, -1, 0, 0, true, false);
            m_dugAt = GroundShaping::WorldClockNow();
            lines.push_back(world.GetFrontBlockIndex(m_dug.x, m_dug.y) < 0 ? "dug" : "not dug");
            return;
        }
        const int seconds = (m_frames - kQuietFrames) / kFramesPerSecond;
        if (m_frames == kQuietFrames + kFramesPerSecond)
            lines.push_back(SpiderWebs::IsArmed() ? "armed" : "not armed");
        const std::vector<Spider*> spiders = playsupport::RegisteredCreatures<Spider>();
        if (m_spawnedAt < 0)
        {
            if (!spiders.empty())
            {
                m_spawnedAt = seconds;
                // The world clock the spawning reads, from the dig on.
                const float waited = GroundShaping::WorldClockNow() - m_dugAt;
                lines.push_back(waited >= SpiderWebs::GetUnattendedTime()
                                    ? "a spider after the unattended time"
                                    : "a spider after " + std::to_string(waited) + " s");
                const vec2i at = spiders.front()->GetCell();
                lines.push_back(at == m_dug ? "at the dug cell" : "at " + CellText(at) + ", dug " + CellText(m_dug));
            }
            else if (seconds > kSpawnWaitSeconds)
                End("no spider");
            return;
        }
        if (WebsNear(world, spiders.empty() ? m_dug : spiders.front()->GetCell(), 6) == 0)
        {
            if (seconds > m_spawnedAt + kWebWaitSeconds)
                End("no web");
            return;
        }
        lines.push_back("spiders " + std::to_string(spiders.size()));
        lines.push_back("a web spun");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_reloaded = false;
    int m_frames = 0;
    int m_spawnedAt = -1;
    vec2i m_dug{0, 0};
    float m_dugAt = 0.0f;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("spider" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<SpiderApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(DeepTunnelSpider, ADeepDugCellLeftAloneForTenMinutesGetsASpiderThatSpinsItsWebAndARestartKeepsIt)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"no spider yet", "dug", "armed", "a spider after the unattended time",
                                               "at the dug cell", "spiders 1", "a web spun", "saved"}));
    if (first.empty() || first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"spiders 1", "webs near the spider some", "loaded"}));
}
} // namespace deeptunnelspider
