// The view a new colony opens on: the start menu moves the camera over the sky behind it, and play
// begins on the colony's home.
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include "Source/Game/world/World.h"

#include <cmath>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
class StartViewApp : public playsupport::SeededApp
{
public:
    StartViewApp() : SeededApp(20261218u) {}

protected:
    // Notes, half a second into play and five seconds in, whether the home's cell lies in
    // the view.
    void Play(Game&) override
    {
        if (m_frame == 10 || m_frame == 100)
        {
            const World* world = CurrentWorld;
            const vec2f centre = world->GetScreenCenterWorld();
            const vec2f& view = world->GetViewSize();
            const float cell = static_cast<float>(world->GetCellSize());
            const CellPos home = world->GetHomeCell();
            const bool seen = std::fabs(static_cast<float>(home.x) * cell - centre.x) < view.x * 0.5f &&
                              std::fabs(static_cast<float>(home.y) * cell - centre.y) < view.y * 0.5f;
            lines.push_back("frame " + std::to_string(m_frame) + (seen ? " home in view" : " home out of view"));
        }
        if (++m_frame > 100)
            End("ended");
    }

private:
    int m_frame = 0;
};
} // namespace

TEST(StartView, PlayBeginsWithTheHomeInView)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "view.txt";
    const pid_t child = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<StartViewApp>(); });
    ASSERT_EQ(playsupport::WaitChild(child), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    const std::vector<std::string> expected = {"frame 10 home in view", "frame 100 home in view", "ended"};
    EXPECT_EQ(lines, expected);
}
