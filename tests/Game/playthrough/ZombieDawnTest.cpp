// The zombies of the night and the morning sun: on a generated world of the first level, lifted to
// the colony's second level, the first run calls the night; zombies rise on the surface, and the run
// saves in the night with them out. The second run, a new process on the same user folder, continues
// that save as the main menu's "Continue" does, finds zombies again, brings the dawn on and sees a
// zombie in the daylight catch fire and none stay out in the sun.
#include "Source/Game/races/Zombie.h"
#include "Source/Game/world/World.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the folder's tests are compiled as one unit.
namespace zombiedawn
{
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 4177;
// Frames of day play before the night is called.
constexpr int kDayFrames = 200;
// The zombies must rise within this many frames of the dusk, and are watched this many more.
constexpr int kRiseFrames = 4000;
constexpr int kWatchFrames = 200;
// The second run looks after this many frames, then gives the day this many to burn them.
constexpr int kLoadedFrames = 3;
constexpr int kDayBurnFrames = 1600;

class DawnApp : public playsupport::SeededApp
{
public:
    explicit DawnApp(int phase) : SeededApp(kSeed), m_phase(phase) { SetAnswersStartMenu(phase != 2); }

private:
    void Play(Game& game) override
    {
        World& world = *CurrentWorld;
        if (m_phase == 2)
        {
            PlayLoaded(game, world);
            return;
        }
        if (AIManager::Instance()->CountLivingWorkers() == 0)
            return;
        ++m_frames;
        if (m_frames == 20)
        {
            playsupport::RaiseColonyLevel();
        }
        if (m_frames < kDayFrames)
            return;
        if (m_frames == kDayFrames)
        {
            world.JumpToDusk();
            return;
        }
        const std::vector<Zombie*> zombies = playsupport::RegisteredCreatures<Zombie>();
        if (zombies.empty())
        {
            if (m_frames > kDayFrames + kRiseFrames)
                End("no zombie rose");
            return;
        }
        if (m_firstSeen == 0)
            m_firstSeen = m_frames;
        if (m_frames < m_firstSeen + kWatchFrames)
            return;
        lines.push_back(world.GetDayPhase() != 0 && world.GetDayPhase() != Zombie::kPhaseDawnEnd ? "night" : "day");
        lines.push_back("zombies rose");
        const bool saved = game.SaveGame();
        game.WaitForSaves();
        End(saved ? "saved" : "not saved");
    }

    void PlayLoaded(Game& game, World& world)
    {
        // The menu's "Continue" loads the slot again (the world behind the menu lost its
        // monsters), and so does the run's player.
        if (!m_reloaded)
        {
            m_reloaded = true;
            if (!game.LoadSlot(true, -1))
                End("not loaded");
            return;
        }
        if (playsupport::AnswerStartMenu(game))
            return;
        ++m_frames;
        if (m_frames < kLoadedFrames)
            return;
        if (m_frames == kLoadedFrames)
        {
            lines.push_back(playsupport::RegisteredCreatures<Zombie>().empty() ? "no zombie after the restart"
                                                                               : "zombies after the restart");
            world.JumpToDawn();
            return;
        }
        int32_t inTheSun = 0;
        for (Zombie* zombie : playsupport::RegisteredCreatures<Zombie>())
        {
            if (zombie->IsBurning())
                m_burnt = true;
            else if (zombie->IsInDaylight())
                ++inTheSun;
        }
        if ((!m_burnt || inTheSun > 0) && m_frames < kLoadedFrames + kDayBurnFrames)
            return;
        lines.push_back(m_burnt ? "a zombie burnt in the sun" : "no zombie burnt");
        lines.push_back("zombies out in the sun " + std::to_string(inTheSun));
        End("loaded");
    }

    int m_phase;
    int m_frames = 0;
    int m_firstSeen = 0;
    bool m_reloaded = false;
    bool m_burnt = false;
};

std::vector<std::string> RunPhase(int phase, const fs::path& home)
{
    const fs::path file = home / ("dawn" + std::to_string(phase) + ".txt");
    const pid_t pid = playsupport::StartApp(home, file, [phase] { return std::make_unique<DawnApp>(phase); });
    if (playsupport::WaitChild(pid) != 0)
        return {"the run failed"};
    return playsupport::ReadLines(file);
}

using playsupport::Joined;

TEST(ZombieDawn, ZombiesOfTheNightOutlastARestartAndBurnInTheMorningSun)
{
    testsupport::TempDir home;
    const std::vector<std::string> first = RunPhase(1, home.Path());
    SCOPED_TRACE("first run:" + Joined(first));
    ASSERT_EQ(first, (std::vector<std::string>{"night", "zombies rose", "saved"}));
    const std::vector<std::string> second = RunPhase(2, home.Path());
    SCOPED_TRACE("second run:" + Joined(second));
    EXPECT_EQ(second, (std::vector<std::string>{"zombies after the restart", "a zombie burnt in the sun",
                                                "zombies out in the sun 0", "loaded"}));
}
} // namespace zombiedawn
