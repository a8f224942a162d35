// Fire and rain in a new colony on the shipped content: a column of three wooden walls built on
// the ground beside the home is lit in its middle; with the weather held dry the fire spreads to
// the walls above and below, burns them out (each burning only seconds more once all three burn)
// and goes out. Then a rain called to the home falls and
// the world's water grows where it lands.
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace fireandrain
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 5213;
// The fire has this many frames to spread and go out (the level burns a cell 180 s and spreads
// once a minute), the rain this many to fall.
constexpr int kFireFrames = 8000;
constexpr int kRainFrames = 1200;
// The seconds each fire burns on once all three walls burn.
constexpr float kBurnRest = 8.0f;

// The fifths of water in the whole grid.
int64_t WaterFifths(const World& world)
{
    int64_t total = 0;
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            if (const WorldCell* cell = world.GetCell(x, y))
                total += std::popcount(static_cast<unsigned>(cell->water & 0x1F));
    return total;
}

class FireAndRainApp : public playsupport::SeededApp
{
public:
    FireAndRainApp() : SeededApp(kSeed) {}

private:
    void Play(Game& game) override
    {
        (void)game;
        World* world = CurrentWorld;
        FireManager* fires = FireManager::InstanceIfExists();
        Weather* weather = Weather::InstanceIfExists();
        if (!world || !fires || !weather)
        {
            End("no world, fire manager or weather");
            return;
        }
        ++m_frames;
        if (m_phase == 0)
            Build(*world, *fires);
        else if (m_phase == 1)
            WatchFire(*world, *fires, *weather);
        else
            WatchRain(*world, *weather);
    }

    // Three wooden walls stacked on the first column right of the home whose ground row lies below
    // three open, dry and seen cells; the middle one lit.
    void Build(World& world, FireManager& fires)
    {
        const int32_t wood = world.FindBlockTypeIndex(HashString("wooden_wall"));
        const CellPos home = world.GetHomeCell();
        for (int32_t x = home.x + 3; x < home.x + 30 && x < world.GetWidth(); ++x)
        {
            int32_t ground = home.y - 6;
            while (ground < world.GetHeight() && world.GetCell(x, ground)->front < 0)
                ++ground;
            if (ground >= world.GetHeight() || ground < 4)
                continue;
            bool open = true;
            for (int32_t y = ground - 3; y < ground; ++y)
            {
                const WorldCell* cell = world.GetCell(x, y);
                open = open && cell->front < 0 && (cell->water & 0x1F) == 0 && !world.IsCellHidden(x, y);
            }
            if (!open)
                continue;
            for (int32_t y = ground - 3; y < ground; ++y)
            {
                world.PlaceBlock(x, y, wood, true);
                m_walls.push_back(vec2i(x, y));
            }
            break;
        }
        if (wood < 0 || m_walls.size() != 3)
        {
            End("no place for the walls");
            return;
        }
        fires.StartFire(m_walls[1], false);
        lines.push_back(std::string("lit ") + (fires.IsBurning(m_walls[1]) ? "burning" : "not burning"));
        m_phase = 1;
    }

    void WatchFire(World& world, FireManager& fires, Weather& weather)
    {
        // No shower while the fire burns: its water would put the fire out.
        weather.SetChangeTimer(1000.0f);
        int32_t burning = 0;
        for (size_t i = 0; i < m_walls.size(); ++i)
            if (fires.IsBurning(m_walls[i]))
            {
                ++burning;
                m_burnt[i] = true;
            }
        m_mostBurning = std::max(m_mostBurning, burning);
        // Once all three burn, the rest of their burning is cut short: the burn-out is the same, the
        // run shorter.
        if (burning == 3 && !m_cutShort)
        {
            m_cutShort = true;
            for (size_t i = 0; i < fires.GetFires().size(); ++i)
                fires.SetTimeLeft(static_cast<int32_t>(i), kBurnRest);
        }
        if (fires.GetBurningCount() == 0 || m_frames > kFireFrames)
        {
            lines.push_back("most burning at once " + std::to_string(m_mostBurning));
            int32_t burnt = 0;
            int32_t woodLeft = 0;
            const int32_t wood = world.FindBlockTypeIndex(HashString("wooden_wall"));
            for (size_t i = 0; i < m_walls.size(); ++i)
            {
                burnt += m_burnt[i] ? 1 : 0;
                woodLeft += world.GetCell(m_walls[i].x, m_walls[i].y)->front == wood ? 1 : 0;
            }
            lines.push_back("walls that burnt " + std::to_string(burnt));
            lines.push_back("wood left " + std::to_string(woodLeft));
            lines.push_back("fires left " + std::to_string(fires.GetBurningCount()));
            m_phase = 2;
            m_waterBefore = WaterFifths(world);
            const auto size = static_cast<float>(world.GetCellSize());
            const CellPos home = world.GetHomeCell();
            lines.push_back(std::string("rain called ") +
                            (weather.SummonRain(vec2f((static_cast<float>(home.x) + 0.5f) * size,
                                                      (static_cast<float>(home.y) + 0.5f) * size))
                                 ? "yes"
                                 : "no"));
            m_rainFrom = m_frames;
        }
    }

    void WatchRain(World& world, Weather& weather)
    {
        m_rained = m_rained || (Weather::IsRaining() && !weather.GetPrecipitations().empty());
        if (m_frames - m_rainFrom < kRainFrames)
            return;
        lines.push_back(std::string("rained ") + (m_rained ? "yes" : "no"));
        lines.push_back(std::string("water grew ") + (WaterFifths(world) > m_waterBefore ? "yes" : "no"));
        End("done");
    }

    int m_phase = 0;
    int m_frames = 0;
    std::vector<vec2i> m_walls;
    bool m_burnt[3] = {false, false, false};
    int32_t m_mostBurning = 0;
    int64_t m_waterBefore = 0;
    int m_rainFrom = 0;
    bool m_rained = false;
    bool m_cutShort = false;
};

TEST(FireAndRainPlaythrough, AFireInWoodSpreadsAndBurnsOutAndACalledRainAddsWater)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "fire.txt";
    const pid_t pid = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<FireAndRainApp>(); });
    ASSERT_EQ(playsupport::WaitChild(pid), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    SCOPED_TRACE("run:" + text);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "done");
    const std::vector<std::string> expected = {"lit burning", "most burning at once 3", "walls that burnt 3",
                                               "wood left 0", "fires left 0",           "rain called yes",
                                               "rained yes",  "water grew yes",         "done"};
    EXPECT_EQ(lines, expected);
}
} // namespace fireandrain
