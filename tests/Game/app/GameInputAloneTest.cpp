// The world input on its own, without a running game: its pan samples, the modifier keys, and
// what its gestures do without a host or with a host that holds the world back.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/app/GameScreens.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "framework/engInput.h"

#include <gtest/gtest.h>

namespace
{
// Answers the questions that GameInput puts to its host from plain public fields, so a test can
// change one condition between two calls on the same input and see which one holds the world back.
// Out of the box it is in play, neither loading nor paused, and has no world until a test assigns
// one. The HUD, the emitter and the selected dwarf are null throughout, and a spell cast is
// refused. The tests drive GameInput directly, first with no host at all and then with this one.
class InputHost : public GameInput::IHost
{
public:
    bool IsLoading() const override { return loading; }
    bool IsPaused() const override { return paused; }
    int32_t GetScreenState() const override { return screenState; }
    World* GetWorld() const override { return world.Get(); }
    FastPanelDialog* GetHud() const override { return nullptr; }
    engParticleEmitterRef* GetUiEmitter() const override { return nullptr; }
    AnimationContainer& GetEffectsAnimation() override { return effects; }
    bool IsSingleTouch() const override { return false; }
    ActionMenu* GetActionMenu() const override { return menu.Get(); }
    void SetActionMenu(ActionMenu* set) override
    {
        menu = set;
        // Counts each call, one that sets null included, so a count of zero shows that a refused
        // click never got as far as the menu.
        ++menuChanges;
    }
    Worker* GetSelectedWorker() const override { return nullptr; }
    void ShowSignDialog(SignEntity*) override {}
    void UseGoblinHorn(ItemEntity*) override {}
    bool CastSpell(const CellPos&, const VoduvResource*) override { return false; }

    bool loading = false;
    bool paused = false;
    int32_t screenState = GameScreens::kScreenPlay;
    Ref<World> world;
    AnimationContainer effects;
    Ref<ActionMenu> menu;
    int menuChanges = 0;
};

class GameInputAlone : public ::testing::Test
{
protected:
    void TearDown() override
    {
        engInput* input = engInput::Instance();
        // The input object is a singleton that outlives the test. The modifier test ends with alt
        // at 1, which would otherwise carry over into the next test.
        input->ctrl = input->shift = input->alt = 0;
        AIManager::ReleaseInstance();
    }
};

TEST_F(GameInputAlone, TheFlingAveragesTheLastTenPanSamples)
{
    GameInput input;
    // With no samples the mean is zero instead of a division by zero.
    EXPECT_EQ(input.AveragePointerSample(), vec2f(0.0f, 0.0f));
    // Twelve samples: the first two (100, 0) go, the ten kept average (10, -4).
    input.AddPointerSample(vec2f(100.0f, 0.0f));
    input.AddPointerSample(vec2f(100.0f, 0.0f));
    // Five samples of 5 and five of 15 give x = 100 / 10 = 10. If all twelve were kept, x would be
    // 300 / 12 = 25.
    for (int i = 0; i < 10; ++i)
        input.AddPointerSample(vec2f(static_cast<float>(i % 2 == 0 ? 5 : 15), -4.0f));
    EXPECT_EQ(input.GetState().pointerSamples.size(), GameInput::kMaxPointerSamples);
    EXPECT_EQ(input.AveragePointerSample(), vec2f(10.0f, -4.0f));

    input.SetCameraDrag(true, vec2i(3, 4), 1.5f);
    EXPECT_TRUE(input.IsCameraDrag());
    EXPECT_EQ(input.GetState().panPosition, vec2i(3, 4));
    EXPECT_FLOAT_EQ(input.GetState().panTime, 1.5f);
}

TEST_F(GameInputAlone, ModifierKeysKeepTheirLastStateAndAltFlipsItsByteAtEachPress)
{
    // The expected bytes 0 and 1 follow ctrl, 2 and 3 shift, 4 and 5 alt. Byte 6 starts at 1 and
    // flips only when alt goes from up to down: to 0 in the third step, unchanged while alt is
    // held or let go, and back to 1 in the last.
    struct Step
    {
        uint8_t ctrl, shift, alt;
        std::array<uint8_t, 7> expected;
    };
    const Step steps[] = {
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 1}}, {1, 0, 0, {1, 1, 0, 0, 0, 0, 1}}, {1, 1, 1, {1, 1, 1, 1, 1, 1, 0}},
        {1, 1, 1, {1, 1, 1, 1, 1, 1, 0}}, {0, 0, 0, {0, 0, 0, 0, 0, 0, 0}}, {0, 0, 1, {0, 0, 0, 0, 1, 1, 1}},
    };
    GameInput input;
    engInput* keys = engInput::Instance();
    int index = 0;
    // One input goes through all the steps, so their order matters: each expected value builds on
    // the state the step before it left.
    for (const Step& step : steps)
    {
        keys->ctrl = step.ctrl;
        keys->shift = step.shift;
        keys->alt = step.alt;
        input.UpdateModifierKeys();
        EXPECT_EQ(input.GetState().modifierKeys, step.expected) << "step " << index;
        ++index;
    }
}

TEST_F(GameInputAlone, WithoutAHostTheGesturesDoNothing)
{
    GameInput input;
    for (int32_t kind : {Tarnex::kPointerLeftDown, Tarnex::kPointerDrag, Tarnex::kPointerLeftUp,
                         Tarnex::kPointerRightDown, Tarnex::kPointerRightUp, Tarnex::kPointerMove})
        input.OnTouch(kind, 40, 50);
    // The events above carried (40, 50), so a position still at the origin shows they were dropped
    // before the pointer was recorded.
    EXPECT_EQ(input.GetState().pointerPosition, vec2i(0, 0));
    EXPECT_EQ(input.ToggleCellOrder(CellPos{1, 1}, true), nullptr);
    EXPECT_FALSE(input.OnWorldClick(10.0f, 10.0f, true));
    EXPECT_EQ(input.PlaceSign(CellPos{1, 1}, u"text"), nullptr);
    input.ToggleSelectedCell(CellPos{1, 1}, 0);
    EXPECT_TRUE(input.GetState().selectedCells.empty());
    // A build drag without a world to build in offers nothing and lets its cells go.
    std::vector<SelectedCell> cells{SelectedCell{1, 1, 0}};
    // The list is passed by reference and emptied by the call, so a caller must not count on its
    // cells afterwards.
    input.PlaceDragBuild(cells, 0, CellPos{1, 1});
    EXPECT_TRUE(cells.empty());
}

TEST_F(GameInputAlone, AHostThatHoldsTheWorldBackTakesNoClickAndNoOrder)
{
    InputHost host;
    host.world = new World();
    host.world->Create(8, 8);
    GameInput input;
    input.SetHost(&host);
    // Loading: the pointer is not even followed.
    host.loading = true;
    input.OnTouch(Tarnex::kPointerMove, 40, 50);
    EXPECT_EQ(input.GetState().pointerPosition, vec2i(0, 0));
    host.loading = false;
    // Paused, or while passing a portal: no click.
    host.paused = true;
    EXPECT_FALSE(input.OnWorldClick(10.0f, 10.0f, true));
    host.paused = false;
    host.screenState = GameScreens::kScreenPortalPassing;
    EXPECT_FALSE(input.OnWorldClick(10.0f, 10.0f, true));
    // Neither the paused click nor the one in the portal passage touched the menu.
    EXPECT_EQ(host.menuChanges, 0);
    // Out of play no order is toggled and no cell selected.
    host.screenState = GameScreens::kScreenInventory;
    // The mode is set first so that the refusals below come from the screen state and not from a
    // mode nobody chose.
    input.SetSelectionMode(GameInput::kDragWall);
    EXPECT_EQ(input.ToggleCellOrder(CellPos{2, 2}, true), nullptr);
    input.ToggleSelectedCell(CellPos{2, 2}, 0);
    EXPECT_TRUE(input.GetState().selectedCells.empty());
    // In play a click on an empty cell closes the action menu and is taken.
    host.screenState = GameScreens::kScreenPlay;
    // The menu is put straight into the field, past SetActionMenu, so this does not add to the
    // count of changes.
    host.menu = new ActionMenu(vec2i(0, 0), ActionMenu::kTargetCell);
    EXPECT_TRUE(input.OnWorldClick(10.0f, 10.0f, true));
    EXPECT_EQ(host.menu.Get(), nullptr);
}
} // namespace
