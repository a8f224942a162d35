// The new-year tree: its lamps lit and darkened by the skeleton's events, the colours they draw,
// the slots each lamp tints, the lights at the lamps' bones, and dark lamps after a load.
#include "Source/Game/buildings/NewYearTreeEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// "glow" (1 s) fires lamp1_on at 0.05 s, lamp2_on at 0.2 s, lamp3_on twice at 0.3 and 0.35 s,
// lamp1_off at 0.6 s and an unrelated "sparkle" at 0.7 s. "still" fires nothing.
const char* const kTreeJson = R"({
  "bones": [
    {"name": "root"},
    {"name": "lamp1", "parent": "root", "x": -10, "y": 20},
    {"name": "lamp2", "parent": "root", "x": 12, "y": 40},
    {"name": "lamp3", "parent": "root", "x": 0, "y": 60},
    {"name": "lamp4", "parent": "root", "x": 5, "y": 80}
  ],
  "slots": [
    {"name": "lamp", "bone": "lamp1"}, {"name": "light", "bone": "lamp1"}, {"name": "lamp1", "bone": "lamp1"},
    {"name": "lamp2", "bone": "lamp2"}, {"name": "light2", "bone": "lamp2"},
    {"name": "lamp3", "bone": "lamp3"}, {"name": "light3", "bone": "lamp3"},
    {"name": "lamp4", "bone": "lamp4"}, {"name": "light4", "bone": "lamp4"}
  ],
  "events": [{"name": "lamp1_on"}, {"name": "lamp1_off"}, {"name": "lamp2_on"}, {"name": "lamp3_on"},
             {"name": "sparkle"}],
  "animations": [
    {"name": "glow", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}],
     "events": [{"time": 0.05, "name": "lamp1_on"}, {"time": 0.2, "name": "lamp2_on"},
                {"time": 0.3, "name": "lamp3_on"}, {"time": 0.35, "name": "lamp3_on"},
                {"time": 0.6, "name": "lamp1_off"}, {"time": 0.7, "name": "sparkle"}]},
    {"name": "still", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}
  ]
})";

// The frame length decides which events each Step crosses when "glow" starts at 0: lamp1_on in
// frame 1 (to 0.125 s), lamp2_on in frame 2 (to 0.25 s), both lamp3_on in frame 3 (to 0.375 s),
// none in frame 4, lamp1_off in frame 5 (to 0.625 s) and "sparkle" in frame 6 (to 0.75 s). A
// different length would move the events to other steps.
constexpr float kTreeFrame = 0.125f;

// Places trees that share one skeleton and play it frame by frame, then reads back the lamps and
// the slot colours. The random generator is shared state too, so tests that depend on a draw seed
// it themselves.
class NewYearTreeTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Dropping the animator before the files are written, and asking for it again after them,
        // gives the test an instance made with tree.json in place.
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/tree/tree.json", kTreeJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><tree path="spine/tree" json="tree.json"/></animations>)");
        Resources(R"(<resource name="stone"/>)");
        SpineAnimator::Instance();
        // Both templates use the same skeleton and differ only in the animation: "glow" fires lamp
        // events and "still" fires none.
        dir.Write("data/items.xml", R"(<items>
            <item name="tree" spine="tree" spine_ani="glow" properties="new_year_tree"/>
            <item name="quiet_tree" spine="tree" spine_ani="still" properties="new_year_tree"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 40);
    }
    void TearDown() override
    {
        // The trees go before the animator and the lighting, because they hold a skeleton from the
        // one and lamps that shine in the other.
        world.ClearContents();
        SpineAnimator::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    NewYearTreeEntity* Place(const char* name)
    {
        return dynamic_cast<NewYearTreeEntity*>(
            world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{10, 20}, nullptr, -1));
    }
    // The load starts a skeleton at a random point of its animation; the tests count the events
    // from the animation's beginning, so they start it over after the first frame.
    static void FromTheStart(NewYearTreeEntity* tree, const char* animation)
    {
        // The skeleton must already exist, so a Step has to come before this call.
        tree->GetSkeleton()->GetInstance()->SetAnimationByName(String(animation), true);
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The animation moves first and the entities follow, so an event crossed in this frame
            // switches its lamp before Step returns.
            SpineAnimator::Instance()->Update(kTreeFrame);
            const auto& entities = world.GetItemEntities();
            for (size_t e = 0; e < entities.size(); ++e)
                entities[e]->Update(kTreeFrame);
        }
    }
    // Reads the tint the tree has put on a named slot. A missing slot is recorded as a failure and
    // answered with black, so the negative index is never used. The check is an EXPECT because a
    // gtest ASSERT cannot stand in a function that returns a value.
    static Color3i Slot(NewYearTreeEntity& tree, const char* name)
    {
        SpineAnimationEntity* instance = tree.GetSkeleton()->GetInstance();
        const int32_t index = instance->FindSlotIndex(HashString(name));
        EXPECT_GE(index, 0) << name;
        if (index < 0)
            return Color3i(0, 0, 0);
        const auto& setting = instance->GetSlotSettings()[static_cast<size_t>(index)];
        return Color3i(setting.r, setting.g, setting.b);
    }
    // Gives one flag per lamp in index order, so lamp1 of the events is element 0. A lamp that has
    // not been made yet counts as dark.
    static std::vector<bool> Lit(const NewYearTreeEntity& tree)
    {
        std::vector<bool> lit;
        for (int32_t i = 0; i < NewYearTreeEntity::kLamps; ++i)
            lit.push_back(tree.GetLamp(i) && tree.GetLamp(i)->IsActive());
        return lit;
    }
};

TEST_F(NewYearTreeTest, EventsSwitchTheirLampsTintTheirSlotsAndLightTheirBones)
{
    NewYearTreeEntity* tree = Place("tree");
    ASSERT_NE(tree, nullptr) << "the world makes a tree for a \"new_year_tree\" template";
    EXPECT_EQ(tree->GetLamp(0), nullptr) << "the lights come with the first update";
    // The first frame makes the skeleton and starts its animation.
    Step();
    ASSERT_NE(tree->GetLamp(3), nullptr);
    EXPECT_EQ(Lit(*tree), (std::vector<bool>(4, false)));
    FromTheStart(tree, "glow");
    // A fixed seed makes the drawn colour the same on every run. The checks below don't name that
    // colour; they compare the slots with whatever the lamp got.
    Random::Seed(11u);
    Step();
    EXPECT_EQ(Lit(*tree), (std::vector<bool>{true, false, false, false})) << "lamp1_on at 0.05 s";
    const Color3i first = tree->GetLamp(0)->GetColour();
    EXPECT_NE(first, NewYearTreeEntity::kDarkColour);
    EXPECT_EQ(Slot(*tree, "lamp"), first);
    EXPECT_EQ(Slot(*tree, "light"), first);
    // The skeleton has a slot named "lamp1" just for this check. Lamps 2 to 4 tint the slot with
    // their own number, and lamp 1 is the exception.
    EXPECT_EQ(Slot(*tree, "lamp1"), NewYearTreeEntity::kDarkColour) << "lamp 1 tints \"lamp\", not \"lamp1\"";

    Step();
    EXPECT_EQ(Lit(*tree), (std::vector<bool>{true, true, false, false})) << "lamp2_on lights lamp 2 only";
    const float size = static_cast<float>(world.GetCellSize());
    // The tree stands on cell 10,20, and a cell's centre lies half a cell further on both axes,
    // hence 10.5 and 20.5 times the cell size.
    const vec2f centre(10.5f * size, 20.5f * size);
    const vec2f bone = tree->GetSkeleton()->GetBonePosition("lamp2", 1, 1.0f);
    // A zero offset would let the next check pass with the light at the tree's centre, so the bone
    // has to be shown to lie elsewhere.
    EXPECT_NE(bone, vec2f(0.0f, 0.0f));
    EXPECT_EQ(tree->GetLamp(1)->GetPosition(0), centre + bone);
    EXPECT_EQ(Slot(*tree, "light2"), tree->GetLamp(1)->GetColour());

    // Two lamp3_on events in one frame draw two colours; the second stays.
    std::vector<int> draws;
    {
        // Predicts the colour by making the tree's draws ahead of it. The first draw is thrown
        // away, the second is kept, and the same seed is set again so that the tree repeats the
        // sequence. This holds as long as each event takes exactly one Int(4) and nothing else
        // draws during the frame.
        Random::Seed(99u);
        Random::Int(4);
        draws.push_back(Random::Int(4));
        Random::Seed(99u);
    }
    Step();
    EXPECT_EQ(Lit(*tree), (std::vector<bool>{true, true, true, false}));
    // draws holds one value, the second draw, so index 0 is the colour of the later lamp3_on.
    EXPECT_EQ(tree->GetLamp(2)->GetColour(), NewYearTreeEntity::LampColours()[static_cast<size_t>(draws[0])]);

    // Two frames run from 0.375 s to 0.625 s and cross lamp1_off at 0.6 s; the other two lamps
    // have no off event and stay lit.
    Step(2);
    EXPECT_EQ(Lit(*tree), (std::vector<bool>{false, true, true, false})) << "lamp1_off at 0.6 s";
    EXPECT_EQ(tree->GetLamp(0)->GetColour(), NewYearTreeEntity::kDarkColour);
    EXPECT_EQ(Slot(*tree, "lamp"), NewYearTreeEntity::kDarkColour);
    EXPECT_EQ(Slot(*tree, "light"), NewYearTreeEntity::kDarkColour);
    // This frame ends at 0.75 s and crosses "sparkle" at 0.7 s. The loop has not come round yet,
    // so lamp1_on cannot fire again.
    Step();
    EXPECT_EQ(Lit(*tree), (std::vector<bool>{false, true, true, false})) << "other events change nothing";
}

TEST_F(NewYearTreeTest, EveryDrawnColourIsOneOfTheFour)
{
    NewYearTreeEntity* tree = Place("tree");
    ASSERT_NE(tree, nullptr);
    // The lamps are made by the first update, and GetLamp(3) is used below without a null check.
    Step();
    for (int i = 0; i < 64; ++i)
    {
        // The event is handed to the tree directly, since no animation in the skeleton fires
        // anything for lamp 4. Each call lights the lamp again with a new draw, and its slot must
        // follow every time.
        tree->OnLampEvent("lamp4_on");
        const Color3i colour = tree->GetLamp(3)->GetColour();
        const auto& colours = NewYearTreeEntity::LampColours();
        EXPECT_NE(std::find(colours.begin(), colours.end(), colour), colours.end());
        EXPECT_EQ(Slot(*tree, "lamp4"), colour);
    }
    tree->OnLampEvent("lamp4_off");
    EXPECT_FALSE(tree->GetLamp(3)->IsActive());
}

TEST_F(NewYearTreeTest, WithoutLampEventsAndAfterALoadTheLampsStayDark)
{
    NewYearTreeEntity* quiet = Place("quiet_tree");
    ASSERT_NE(quiet, nullptr);
    // Twenty frames are 2.5 s, two and a half rounds of "still", so the animation's wrap to its
    // beginning is covered as well.
    Step(20);
    EXPECT_EQ(Lit(*quiet), (std::vector<bool>(4, false)));

    NewYearTreeEntity* tree = Place("tree");
    Step();
    FromTheStart(tree, "glow");
    // Three frames reach 0.375 s, past the on events of lamps 1 to 3 and short of lamp1_off, so
    // the tree is saved while three lamps are lit.
    Step(3);
    ASSERT_EQ(Lit(*tree), (std::vector<bool>{true, true, true, false}));
    MemoryByteStream out;
    tree->SaveState(out);
    // The fresh tree is made from the template but not placed in the world, so the Ref keeps it
    // alive and Step would not update it.
    Ref<ItemEntity> fresh = world.NewEntityForTemplate(world.FindItem(HashString("tree")));
    auto* loaded = dynamic_cast<NewYearTreeEntity*>(fresh.Get());
    ASSERT_NE(loaded, nullptr);
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_EQ(in.Position(), out.Bytes().size()) << "only the placed entity's record";
    // Gives the loaded tree its first update without letting any time pass, and the animator is
    // not advanced either, so no event of "glow" can light a lamp before the check.
    loaded->Update(0.0f);
    EXPECT_EQ(Lit(*loaded), (std::vector<bool>(4, false)));
}
} // namespace
