// The one-shot sounds of cells: played once per cell in view, kept as the cell's sound anchor,
// held back by the cooldown they share with the resource glows, and shared by name when a
// limited sound cannot start again.
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldFrameState.h"
#include "tests/Game/render/SoundTestSupport.h"

#include <gtest/gtest.h>

using soundtest::SoundTest;

namespace
{
constexpr const char* kCellSounds = R"(
    <sound name="clink" file="sounds/menu_theme.ogg" />
    <sound name="Solo" file="sounds/menu_theme.ogg" properties="count=1" />)";

// A world of 40 x 30 cells under the test view, which shows 25 x 15 cells of 40 units.
class CellSoundTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        cells.Create(40, 30);
        UseCatalogue(kCellSounds);
    }
    void TearDown() override
    {
        cells.ClearContents();
        SoundTest::TearDown();
    }
    WorldFrameState& Frame() { return cells.GetFrameState(); }
    // The cooldown has run out, as the world's update lets it.
    void CoolDown() { Frame().glowCooldown = 0.0f; }

    World cells;
};
} // namespace

TEST_F(CellSoundTest, OneSoundACellInViewAndTheCooldownIsShared)
{
    const auto& anchors = Frame().soundAnchors;
    cells.PlayCellSound(CellPos{2, 3}, String("clink"));
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(vec2i(anchors[0].x, anchors[0].y), vec2i(2, 3));
    ASSERT_TRUE(anchors[0].sound);
    EXPECT_EQ(anchors[0].sound->GetName(), "clink");
    EXPECT_FLOAT_EQ(Frame().glowCooldown, 0.5f);
    // In the same frame neither another cell's sound nor a resource glow starts.
    cells.PlayCellSound(CellPos{4, 3}, String("clink"));
    cells.RequestResourceGlow(vec2f(6.0f, 3.0f));
    EXPECT_EQ(anchors.size(), 1u);
    EXPECT_TRUE(Frame().resourceGlows.empty());

    CoolDown();
    // A cell that has its sound plays nothing new; a cell out of view plays nothing.
    cells.PlayCellSound(CellPos{2, 3}, String("clink"));
    cells.PlayCellSound(CellPos{30, 3}, String("clink"));
    EXPECT_EQ(anchors.size(), 1u);
    EXPECT_FLOAT_EQ(Frame().glowCooldown, 0.0f);
    cells.PlayCellSound(CellPos{4, 3}, String("clink"));
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_NE(anchors[1].sound.Get(), anchors[0].sound.Get());
}

TEST_F(CellSoundTest, ACellThatCannotStartItsSoundSharesOneOfTheSameName)
{
    const auto& anchors = Frame().soundAnchors;
    cells.PlayCellSound(CellPos{1, 1}, String("Solo"));
    ASSERT_EQ(anchors.size(), 1u);
    ASSERT_TRUE(anchors[0].sound);
    CoolDown();
    // The entry allows one instance: the next cell refers to the one playing, found by its name in
    // any letter case.
    cells.PlayCellSound(CellPos{5, 2}, String("solo"));
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(vec2i(anchors[1].x, anchors[1].y), vec2i(5, 2));
    EXPECT_EQ(anchors[1].sound.Get(), anchors[0].sound.Get());
    // A name nothing plays under adds nothing.
    CoolDown();
    cells.PlayCellSound(CellPos{6, 2}, String("none_such"));
    EXPECT_EQ(anchors.size(), 2u);
}
