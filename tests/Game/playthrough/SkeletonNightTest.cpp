// A skeletons' night in play: on a generated world of the first level the night falls; skeletons
// rise from the world's bone blocks nearest the start and one walks towards the colony. Then the day
// breaks: a skeleton near the surface (at most two rows below the horizon, under no third-layer
// block, not fighting) goes home, walks to the cell it rose at and sinks into the ground there,
// leaving the world. What the daybreak leaves standing is only what the rule keeps: a skeleton
// deeper down, under a third-layer block or in a fight.
#include "Source/Game/races/SkeletonCreature.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace skeletonnight
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4178;
// Frames of day play before the night is called.
constexpr int kDayFrames = 20;
// The dusk lasts half of the rise-and-fall time (30 s) and the spawn pass comes 20 s into the
// night: the skeletons must have risen within this many frames of the call.
constexpr int kRiseFrames = 1400;
// Cells nearer the colony's home cell a risen skeleton must come than the cell it rose at, and the
// frames it is given for that once the first has risen.
constexpr double kTowardsColony = 3.0;
constexpr int kWalkFrames = 1200;
// Frames the daybreak is watched at most: the countdown (up to 3 s), the walk home and the
// sinking (2.5 s).
constexpr int kHomeFrames = 1200;
// A skeleton's activity while it fights.
constexpr int32_t kActivityFighting = 25;

// What the run saw of one risen skeleton.
struct Risen
{
    vec2i rose;
    // Whether it rose while the night phase ran (a replacement for a stuck skeleton may rise at
    // any hour).
    bool inTheNight = false;
    double nearest = 0.0;
    bool wentHome = false;
    bool sinking = false;
};

double DistanceToHome(const vec2i& cell)
{
    const CellPos& home = CurrentWorld->GetHomeCell();
    return std::hypot(static_cast<double>(cell.x - home.x), static_cast<double>(cell.y - home.y));
}

class NightApp : public playsupport::SeededApp
{
public:
    NightApp() : SeededApp(kSeed) {}

private:
    void Play(Game&) override
    {
        World& world = *CurrentWorld;
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kDayFrames)
            return;
        if (m_frames == kDayFrames)
        {
            // The first n bone blocks nearest the start, n the living dwarves: where the night's
            // pass raises its skeletons.
            m_bones = SkeletonCreature::SortedBoneCells();
            m_bones.resize(std::min(m_bones.size(), static_cast<size_t>(Monster::CountLivingDwarves())));
            lines.push_back(m_bones.empty() ? "no bone block" : "bone blocks");
            // Skeletons the world held before the night are not the watch's: it follows those that
            // rise.
            for (const SkeletonCreature* skeleton : playsupport::RegisteredCreatures<SkeletonCreature>())
                m_before.insert(skeleton);
            world.JumpToDusk();
            return;
        }
        Watch();
        if (!m_dawn)
        {
            const auto ofTheNight = [](const auto& risen) { return risen.second.inTheNight; };
            if (std::none_of(m_risen.begin(), m_risen.end(), ofTheNight))
            {
                if (m_frames > kDayFrames + kRiseFrames)
                    End("no skeleton rose in the night");
                return;
            }
            if (m_firstRisen == 0)
            {
                m_firstRisen = m_frames;
                lines.push_back("skeletons rose in the night");
                lines.push_back(RoseAtTheBones() ? "at the bone blocks nearest the start" : "away from the bones");
            }
            const bool walked = std::any_of(m_risen.begin(), m_risen.end(), [](const auto& risen) {
                return risen.second.inTheNight &&
                       DistanceToHome(risen.second.rose) - risen.second.nearest >= kTowardsColony;
            });
            if (!walked && m_frames < m_firstRisen + kWalkFrames)
                return;
            lines.push_back(walked ? "a skeleton walked towards the colony" : "no skeleton walked towards the colony");
            // The watch keeps the skeletons risen so far; one that rises later is not its own.
            for (const auto& risen : m_risen)
                m_watched.insert(risen.first);
            world.JumpToDawn();
            m_dawn = true;
            m_dawnFrame = m_frames;
            return;
        }
        if (!m_watched.empty() && m_frames < m_dawnFrame + kHomeFrames)
            return;
        Conclude();
    }

    // Notes each skeleton that rose, how near it came to the colony and whether it went home and
    // sank; a skeleton gone from the registry is dropped.
    void Watch()
    {
        const std::vector<SkeletonCreature*> living = playsupport::RegisteredCreatures<SkeletonCreature>();
        for (auto it = m_risen.begin(); it != m_risen.end();)
        {
            if (std::find(living.begin(), living.end(), it->first) != living.end())
            {
                ++it;
                continue;
            }
            if (m_watched.erase(it->first) > 0)
                m_gone.push_back(it->second);
            it = m_risen.erase(it);
        }
        for (const SkeletonCreature* skeleton : living)
        {
            if (m_before.count(skeleton))
                continue;
            const vec2i cell = skeleton->GetCell();
            auto [risen, fresh] = m_risen.emplace(skeleton, Risen{});
            if (fresh)
            {
                risen->second.rose = skeleton->GetHomeCell();
                risen->second.inTheNight = CurrentWorld->GetDayPhase() == SkeletonCreature::kPhaseNight;
                risen->second.nearest = DistanceToHome(cell);
            }
            risen->second.nearest = std::min(risen->second.nearest, DistanceToHome(cell));
            if (skeleton->GetActivity() == SkeletonCreature::kActivityGoingHome)
                risen->second.wentHome = true;
            // Sinking: its block collision and falling off while it goes home.
            if (risen->second.wentHome && !skeleton->Collides() && !skeleton->HasGravity())
                risen->second.sinking = true;
        }
    }

    // Whether every skeleton rose at one of the bone blocks the night's pass raises them at.
    bool RoseAtTheBones() const
    {
        return std::all_of(m_risen.begin(), m_risen.end(), [this](const auto& risen) {
            return std::find(m_bones.begin(), m_bones.end(), risen.second.rose) != m_bones.end();
        });
    }

    void Conclude()
    {
        const World& world = *CurrentWorld;
        lines.push_back(world.GetDayPhase() == SkeletonCreature::kPhaseDay ||
                                world.GetDayPhase() == SkeletonCreature::kPhaseDawnEnd
                            ? "the day broke"
                            : "still night");
        const bool anyHome = std::any_of(m_gone.begin(), m_gone.end(), [](const Risen& risen) {
            return risen.inTheNight && risen.wentHome && risen.sinking;
        });
        const bool sankEach = std::all_of(m_gone.begin(), m_gone.end(),
                                          [](const Risen& risen) { return !risen.wentHome || risen.sinking; });
        lines.push_back(anyHome ? "one of the night went home and sank" : "none of the night went home and sank");
        lines.push_back(sankEach ? "each that went home sank" : "one went home and left without sinking");
        // Each watched skeleton still standing: only one the rule keeps out of the daylight walk.
        int32_t free = 0;
        for (const SkeletonCreature* skeleton : m_watched)
        {
            const vec2i cell = skeleton->GetCell();
            const bool deep = cell.y - 2 > world.GetHorizonRow();
            const bool covered = world.GetThirdBlockIndex(cell.x, cell.y) != -1;
            const bool fighting = skeleton->GetActivity() == kActivityFighting;
            if (!deep && !covered && !fighting)
                ++free;
        }
        lines.push_back("left near the surface and free " + std::to_string(free));
        End("ended");
    }

    int m_frames = 0;
    int m_firstRisen = 0;
    int m_dawnFrame = 0;
    bool m_dawn = false;
    std::vector<vec2i> m_bones;
    std::set<const SkeletonCreature*> m_before;
    std::map<const SkeletonCreature*, Risen> m_risen;
    // The skeletons the daybreak found, while they stay in the world, and what was seen of those
    // gone since.
    std::set<const SkeletonCreature*> m_watched;
    std::vector<Risen> m_gone;
};

std::vector<std::string> RunNight(const fs::path& home)
{
    const fs::path file = home / "skeletons.txt";
    const pid_t pid = playsupport::StartApp(home, file, [] { return std::make_unique<NightApp>(); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(SkeletonNight, SkeletonsRiseFromTheBonesAtNightWalkTowardsTheColonyAndThoseNearTheSurfaceSinkAtDawn)
{
    testsupport::TempDir home;
    const std::vector<std::string> run = RunNight(home.Path());
    SCOPED_TRACE("run:" + Joined(run));
    EXPECT_EQ(run, (std::vector<std::string>{
                       "bone blocks", "skeletons rose in the night", "at the bone blocks nearest the start",
                       "a skeleton walked towards the colony", "the day broke", "one of the night went home and sank",
                       "each that went home sank", "left near the surface and free 0", "ended"}));
}
} // namespace skeletonnight
