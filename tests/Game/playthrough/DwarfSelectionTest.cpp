// Selecting a dwarf in play, as a player does: a left click on a dwarf of a new colony (on its head,
// in the cell above its feet), through the game's pointer input, makes it the dwarf the HUD shows, and its name plate is set to show over it
// from the next drawn frame on; a click beside it on open air takes the selection back.
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/UIDwarfActionBehaviour.h"
#include "tests/Game/playthrough/PlaySupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs = std::filesystem;

namespace
{
// The first living dwarf of the colony standing on ground and seen, or none.
Worker* StandingDwarf()
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return nullptr;
    for (Worker* dwarf : jobs->GetWorkers())
        if (dwarf && dwarf->IsAlive() && dwarf->IsOnGround() && dwarf->GetColor() && dwarf->GetColor()->a == 255)
            return dwarf;
    return nullptr;
}

// Whether each name plate of the dwarf is set to show its name.
std::string PlateOf(const Worker& dwarf)
{
    const auto plates = dwarf.GetComponents<UIDwarfActionBehaviour>();
    if (plates.empty())
        return "no plate";
    for (const UIDwarfActionBehaviour* plate : plates)
        if (!plate->IsVisible() || !plate->IsShowingText())
            return "plate hidden";
    return "plate shown";
}

class SelectionApp : public playsupport::SeededApp
{
public:
    SelectionApp() : SeededApp(20261230u) {}

protected:
    void Play(Game& game) override
    {
        ++m_frame;
        FastPanelDialog* hud = game.GetHud();
        World* world = CurrentWorld;
        if (!hud || !world)
            return End("no HUD");
        if (!m_clicked)
        {
            Worker* dwarf = m_frame > 120 ? StandingDwarf() : nullptr;
            if (!dwarf)
            {
                if (m_frame > 3000)
                    End("no dwarf to click");
                return;
            }
            m_dwarf = dwarf;
            lines.push_back(hud->GetSubPanel() ? "a dwarf shown before" : "none shown");
            lines.push_back(PlateOf(*dwarf));
            // The view centred on the dwarf, the press and release on its head, just inside the
            // cell above the one it stands in.
            world->CenterCameraAt(dwarf->GetPosition());
            world->UpdateView();
            const float cell = static_cast<float>(world->GetCellSize());
            const vec2f body = dwarf->GetExactPosition();
            const vec2f head(body.x, std::floor(body.y / cell) * cell - 2.0f);
            lines.push_back(body.y - head.y < 50.0f ? "its head in the cell above" : "a tall cell");
            const vec2f at = world->WorldToScreen(head);
            GameInput& input = game.Input();
            input.OnTouch(Tarnex::kPointerMove, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
            input.OnTouch(Tarnex::kPointerLeftDown, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
            input.OnTouch(Tarnex::kPointerLeftUp, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
            m_clicked = m_frame;
            return;
        }
        // Two frames later: the HUD shows the clicked dwarf and its plate took the selection in
        // the frame drawn between.
        if (m_frame == m_clicked + 2)
        {
            lines.push_back(hud->GetSubPanel() == m_dwarf ? "the clicked dwarf shown" : "another or none shown");
            lines.push_back(PlateOf(*m_dwarf));
            // A click on open air above the dwarf, beside it.
            const float cell = static_cast<float>(world->GetCellSize());
            const vec2f above = m_dwarf->GetPosition() + vec2f(0.0f, -3.0f * cell);
            const vec2f at = world->WorldToScreen(above);
            GameInput& input = game.Input();
            input.OnTouch(Tarnex::kPointerMove, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
            input.OnTouch(Tarnex::kPointerLeftDown, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
            input.OnTouch(Tarnex::kPointerLeftUp, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
            return;
        }
        if (m_frame == m_clicked + 4)
        {
            lines.push_back(hud->GetSubPanel() ? "still shown" : "none shown");
            lines.push_back(PlateOf(*m_dwarf));
            End("ended");
        }
    }

private:
    int m_frame = 0;
    int m_clicked = 0;
    Worker* m_dwarf = nullptr;
};
} // namespace

TEST(DwarfSelection, ALeftClickOnADwarfShowsItInTheHudWithItsNamePlateAndAClickBesideTakesItBack)
{
    testsupport::TempDir home;
    const fs::path file = fs::path(home.Path()) / "selection.txt";
    const pid_t child = playsupport::StartApp(home.Path(), file, [] { return std::make_unique<SelectionApp>(); });
    ASSERT_EQ(playsupport::WaitChild(child), 0);
    const std::vector<std::string> lines = playsupport::ReadLines(file);
    const std::vector<std::string> expected = {"none shown",
                                               "plate hidden",
                                               "its head in the cell above",
                                               "the clicked dwarf shown",
                                               "plate shown",
                                               "none shown",
                                               "plate hidden",
                                               "ended"};
    EXPECT_EQ(lines, expected) << playsupport::Joined(lines);
}
