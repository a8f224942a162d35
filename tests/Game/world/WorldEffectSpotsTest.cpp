// The effect spots on their own, against a small view instead of a world: effects start for the
// active spots in view, stop when their cells leave it or the spots are switched off or removed.
#include "Source/Game/world/WorldEffectSpots.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A screen of 400 x 300 pixels at zoom 1 over cells of 40 units.
class SpotView : public IRenderWorld
{
public:
    View GetRenderView() const override
    {
        View view;
        view.cameraOffset = cameraOffset;
        view.screenSize = {400, 300};
        view.viewSize = {400.0f, 300.0f};
        view.cellSize = 40;
        return view;
    }
    Color3i GetRenderLight(const vec2f&) override { return Color3i(255, 255, 255); }
    vec2f RenderScreenToWorld(const vec2f& screen) const override { return screen; }
    vec2i RenderScreenToCell(const vec2f&) const override { return {0, 0}; }

    vec2f cameraOffset{0.0f, 0.0f};
};

// The data folder and picture engine of the world tests, with a catalogue that knows the spell
// light and the first tree area.
class WorldEffectSpotsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The test makes its own registry; one an earlier test left would start effects too soon.
        Effecter::ReleaseInstance();
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText text;
        text.systems[0].number = 10;
        for (const char* name : {"spell_light", "area_voduv_tree2"})
            dir.Write(std::string("gfx/particles/") + name + ".xml", text.Text());
    }
    void TearDown() override
    {
        Effecter::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    SpotView view;
    Frustum frustum{&view};
    engParticleManager catalogue;
};

TEST_F(WorldEffectSpotsTest, EffectsRunOnlyForActiveSpotsInView)
{
    WorldEffectSpots spots;
    EXPECT_EQ(spots.Add(CellPos{2, 3}, 0), 0u);
    EXPECT_EQ(spots.Add(CellPos{12, 1}, 7), 1u) << "its centre, 500 units across, lies beyond the margin";
    EXPECT_EQ(spots.Add(CellPos{1, 1}, 7), 2u);
    spots.SetActive(2, false);
    spots.SetActive(9, false);
    // Without an effect registry nothing starts.
    spots.Show(frustum, 40);
    EXPECT_EQ(spots[0].effect, -1);

    Effecter* effects = new Effecter();
    effects->SetCatalogue(&catalogue);
    spots.Show(frustum, 40);
    ASSERT_GE(spots[0].effect, 0);
    EXPECT_EQ(spots[1].effect, -1);
    EXPECT_EQ(spots[2].effect, -1) << "a spot that is off starts nothing";
    const Effecter::Record* tree = effects->GetRecord(spots[0].effect);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->nameHash, HashString("area_voduv_tree2").Hash());
    EXPECT_EQ(tree->layer, 97);
    EXPECT_TRUE(tree->looping);
    EXPECT_EQ(tree->position, vec2f(100.0f, 140.0f)) << "the cell centre";

    // The view moves 400 units right: the first cell leaves it, the second comes in.
    const int32_t first = spots[0].effect;
    view.cameraOffset = vec2f(-400.0f, 0.0f);
    spots.Show(frustum, 40);
    EXPECT_EQ(spots[0].effect, -1);
    EXPECT_TRUE(effects->IsStopping(first));
    ASSERT_GE(spots[1].effect, 0);
    EXPECT_EQ(effects->GetRecord(spots[1].effect)->nameHash, HashString("spell_light").Hash());
    EXPECT_EQ(effects->GetRecord(spots[1].effect)->position, vec2f(500.0f, 60.0f));

    // Removing the spots stops what runs.
    const int32_t light = spots[1].effect;
    spots.RemoveAll();
    EXPECT_TRUE(spots.empty());
    EXPECT_TRUE(effects->IsStopping(light));
}
} // namespace
