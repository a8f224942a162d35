// A zombie night of the Halloween season in play, and a restart keeps its prize record: on a
// custom world of the greenvale planet, on a day of the season (the date source set), a colony past
// the prize's level sees the night fall; the night turns into a zombie night, the zombies rise, and a
// dwarf's kill of one fills the meter (the kills before it given, as a night of fighting would).
// At dawn the full meter pays its prize parcels, each announced in the event log, and counts the
// rewarded night. The run saves; the second run, a new process on the same user folder, continues
// the save as the main menu's "Continue" does and finds the rewarded night and the parcels.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PackageEvent.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/saves/GameSaveHeader.h"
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
namespace halloweennight
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
// A colony level past the prize's.
constexpr int32_t kColonyLevel = 8;
constexpr int kQuietFrames = 40;
// Frames for the night to fall and a zombie to rise, and for the dawn to pay.
constexpr int kNightFrames = 2400;
constexpr int kDawnFrames = 100;
// A night that is no zombie night after this many frames (the prize set looks every 5 s) gives
// way to the next, up to this many nights.
constexpr int kNightTry = 240;
constexpr int kNights = 8;
constexpr int kLoadedFrames = 3;
// The killed zombie's icon flies to the meter for 1.3 s before the kill counts; the run looks after
// this many frames.
constexpr int kMeterFrames = 40;

// The last day of October, a Saturday: inside the season.
SeasonDate HalloweenDay() { return SeasonDate{10, 31, 6}; }

int Parcels() { return static_cast<int>(CurrentWorld->FindEntitiesByTemplate(HashString("parcel_halloween")).size()); }

// Whether the event log announces every prize parcel of the world, each by a package entry that
// holds it.
bool ParcelsAnnounced()
{
    const EventsManager* log = EventsManager::InstanceIfExists();
    if (!log)
        return false;
    for (const auto& parcel : CurrentWorld->FindEntitiesByTemplate(HashString("parcel_halloween")))
    {
        bool listed = false;
        for (const Ref<InfoEvent>& event : log->GetEvents())
            if (const auto* package = dynamic_cast<const PackageEvent*>(event.Get()))
                listed = listed || (package->IsValid() && package->GetParcel() == parcel);
        if (!listed)
            return false;
    }
    return true;
}

std::string PrizeLine(const PrizeManager& prizes)
{
    return "rewarded nights " + std::to_string(prizes.GetRewardedNights()) + " kill target " +
           std::to_string(prizes.GetKillTarget());
}

class HalloweenApp : public playsupport::SeededApp
{
public:
    explicit HalloweenApp(int phase) : SeededApp(kSeed), m_phase(phase)
    {
        SetAnswersStartMenu(phase != 2);
        SetSeasonDateSource(&HalloweenDay);
    }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        PrizeManager& prizes = *PrizeManager::Instance();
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
            lines.push_back(PrizeLine(prizes));
            lines.push_back("parcels " + std::to_string(Parcels()));
            End("loaded");
            return;
        }
        if (!m_started)
        {
            // As the custom game's set-up starts a world of the planet: its level brings the
            // monster waves, whose countdown the zombie night waits on.
            playsupport::StartCustomLevel(game, "levels/greenvale.xml", "greenvale");
            m_started = true;
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames < kQuietFrames)
            return;
        if (m_frames == kQuietFrames)
        {
            CharLevels::Instance()->SetLevel(kColonyLevel);
            // As the level-up past the level's wave level does: the next wave counts down.
            MonstersWaves::Instance()->ScheduleNextWave();
            lines.push_back(IsHalloweenSeason() ? "the season" : "out of season");
            lines.push_back(PrizeLine(prizes));
            m_parcels = Parcels();
            return;
        }
        if (!m_dusk)
        {
            // A zombie night comes only while the next wave is further off than the night's wave
            // time: the night falls once the colony's level has the waves counting down.
            const MonstersWaves* waves = MonstersWaves::InstanceIfExists();
            if (waves && waves->GetTimer() > PrizeManager::kNightWaveTime)
            {
                m_dusk = true;
                m_duskFrame = m_frames;
                world.JumpToDusk();
            }
            else if (m_frames > kQuietFrames + kNightFrames)
                End("no wave countdown");
            return;
        }
        if (!m_killed)
        {
            if (prizes.IsZombieNight())
            {
                const std::vector<Zombie*> zombies = playsupport::RegisteredCreatures<Zombie>();
                if (zombies.empty() || zombies.front()->IsDead())
                    return;
                if (!m_noted)
                {
                    m_noted = true;
                    lines.push_back(IsHalloweenPrizeActive() ? "a zombie night, the prize runs" : "a zombie night");
                }
                // The night's kills so far, then a dwarf's blow ends a zombie.
                prizes.SetZombieKills(prizes.GetKillTarget() - 1);
                Worker* dwarf = AIManager::Instance()->GetWorkers().front();
                zombies.front()->ApplyDamage(dwarf, zombies.front()->GetMaxHealth() * 10.0f, 0);
                m_killed = true;
                m_killFrame = m_frames;
            }
            else if (m_frames > m_duskFrame + kNightFrames)
                End("no zombie night");
            else if (m_frames == m_duskFrame + kNightTry && m_nights < kNights)
            {
                // Not every night of the season is a zombie night: the next one is tried.
                ++m_nights;
                world.JumpToDawn();
            }
            else if (m_frames == m_duskFrame + kNightTry + kNightTry / 2 && m_nights <= kNights)
            {
                m_duskFrame = m_frames;
                world.JumpToDusk();
            }
            return;
        }
        if (m_frames == m_killFrame + kMeterFrames)
        {
            lines.push_back(prizes.IsMeterFull() ? "the meter is full" : "the meter is not full");
            world.JumpToDawn();
            return;
        }
        if (m_frames < m_killFrame + kMeterFrames + kDawnFrames)
            return;
        lines.push_back(prizes.IsZombieNight() ? "still a zombie night" : "the night is over");
        lines.push_back(PrizeLine(prizes));
        lines.push_back(Parcels() > m_parcels ? "prize parcels fell" : "no prize parcel");
        lines.push_back(ParcelsAnnounced() ? "each parcel in the event log" : "a parcel not announced");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    int m_phase;
    bool m_started = false;
    bool m_reloaded = false;
    bool m_dusk = false;
    bool m_noted = false;
    bool m_killed = false;
    int m_frames = 0;
    int m_killFrame = 0;
    int m_duskFrame = 0;
    int m_nights = 0;
    int m_parcels = 0;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("halloween" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<HalloweenApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(HalloweenNight, AZombieNightsFullMeterPaysItsParcelsAtDawnAndARestartKeepsTheRewardedNight)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    EXPECT_EQ(first, (std::vector<std::string>{"the season", "rewarded nights 0 kill target 20",
                                               "a zombie night, the prize runs", "the meter is full",
                                               "the night is over", "rewarded nights 1 kill target 21",
                                               "prize parcels fell", "each parcel in the event log", "saved"}));
    if (first.empty() || first.back() != "saved")
        return;
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], "rewarded nights 1 kill target 21");
    EXPECT_NE(second[1], "parcels 0") << "the prize parcels lie where they fell";
    EXPECT_EQ(second[2], "loaded");
}
} // namespace halloweennight
