// The dwarf's definition: its values and their defaults, the health thresholds, the excluded job
// categories, the dwarf animation table and the slots it fills, appearance groups and custom
// skins, the wishes of the job system, the player colours, the tables shared by all dwarves, the
// equipment-skeleton behaviours, and the shipped "worker" and "worker_female".
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Each test writes its own creature definitions, builds dwarves from them with Load, and compares
// what the dwarves report. The dwarves stay in the fixture until TearDown, so one test can hold
// several at once and compare them.
class WorkerParamsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // "pick" is the one resource written here, so an attach slot naming it resolves to an
        // index, while any other name has nothing to resolve to.
        Resources(R"(<resource name="pick"/>)");
        Blocks("");
        LoadResourcesAndBlocks();
        manager = std::make_unique<GameObjectManager>();
        // The shared tables belong to the class, not to a dwarf, and a filled one takes no more
        // entries. Without this reset the first dwarf of a test could find tables filled by an
        // earlier test.
        Worker::ResetSharedTables();
    }
    void TearDown() override
    {
        // The dwarves go first, while the object manager and the singletons still exist; the
        // manager follows, then the instances.
        dwarves.clear();
        manager.reset();
        AIManager::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    // Replaces the whole creatures file, so one call has to hold every creature a test loads,
    // including one that another names in "from".
    void Creatures(const std::string& inner)
    {
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        // Dropping the loader keeps a document read earlier from standing in for the file just
        // written.
        XmlLoader::ReleaseInstance();
    }
    // Builds a dwarf of the given kind and reads its definition. The reference stays good when
    // later calls grow the vector, because the vector holds pointers and the dwarf itself does not
    // move; it ends when the dwarves are cleared.
    Worker& Load(const char* kind)
    {
        dwarves.push_back(std::make_unique<Worker>(String(kind)));
        // Tells only about the latest call, so a test checks it before loading the next dwarf.
        // LoadParams gives null when no creature bears the name.
        loaded = dwarves.back()->LoadParams() != nullptr;
        return *dwarves.back();
    }

    // Declared before the dwarves, so even plain member destruction, which runs in reverse order,
    // removes the dwarves before the manager.
    std::unique_ptr<GameObjectManager> manager;
    std::vector<std::unique_ptr<Worker>> dwarves;
    bool loaded = false;
};
} // namespace

// Four dwarves in turn: one with nearly everything set, one whose element is empty, one flagged as
// a remote copy, and one with no element at all. The last two cases differ from "bare" in what
// reading does, not in the values written.
TEST_F(WorkerParamsTest, TheDefinitionsValuesAndTheirDefaults)
{
    Creatures(R"(<creature name="worker"><params><healt value="10"/><rest_healt value="50"/>
          <attack value="3"/><attack_healt value="0.5"/><call_help_radius value="7"/><title value="Grumble"/>
          <exclude_tasks value="dig, cook,sleep"/><water_die_time value="12"/><radius value="6"/>
          <magic_stuff_end_bone value="tip"/><gender value="female"/>
          <parachute><spine value="chute"><idle value="glide"/></spine></parachute></params>
        <monk><fire_effect bone="hand" effect="flame"/><earth_skin value="rock"/><water_armor value="2.5"/>
          <attack value="4"/></monk>
        <attach_spines><attach resource="pick" slot="arm"><spine attach="dwarf" value="pick" idle="hold"/>
          </attach><attach resource="nothing" slot="back"/></attach_spines></creature>
        <creature name="bare"/>)");
    Worker& dwarf = Load("worker");
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(dwarf.GetRestHealth(), 5.0f) << "50 % of 10";
    // Unlike the rest health, which is written as a percentage, this one is written as a fraction:
    // 0.5 of 10 is 5.
    EXPECT_FLOAT_EQ(dwarf.GetAttackHealth(), 5.0f);
    EXPECT_FLOAT_EQ(dwarf.GetFatalAttackHealth(), 7.5f) << "default 0.75";
    // Neither escape threshold is in the definition, so both are defaults scaled by the maximum
    // health: 0.25 of 10 is 2.5, and 0.15 of 10 is 1.5.
    EXPECT_FLOAT_EQ(dwarf.GetEscapeAloneHealth(), 2.5f);
    EXPECT_FLOAT_EQ(dwarf.GetEscapeMostHealth(), 1.5f);
    EXPECT_FLOAT_EQ(dwarf.GetBaseAttack(), 3.0f);
    EXPECT_EQ(dwarf.GetRetreatCount(), 3);
    EXPECT_FLOAT_EQ(dwarf.GetCallHelpRadius(), 7.0f);
    EXPECT_FLOAT_EQ(dwarf.GetFlySpeed(), 150.0f);
    EXPECT_FLOAT_EQ(dwarf.GetBaseArmor(), 0.1f);
    EXPECT_FLOAT_EQ(dwarf.GetBaseMaxHealth(), 10.0f);
    EXPECT_FLOAT_EQ(dwarf.GetSwimBreathTime(), 12.0f);
    EXPECT_EQ(dwarf.GetRange(), 6) << "the light reaches its radius";
    EXPECT_EQ(dwarf.GetTitle(), String("Grumble"));
    EXPECT_EQ(dwarf.GetStaffBone(), "tip");
    EXPECT_EQ(dwarf.GetFishingPoleBone(), "");
    EXPECT_EQ(dwarf.GetGender(), 1);
    EXPECT_TRUE(dwarf.GetParachute().IsActive()) << "every dwarf's parachute is switched on";
    EXPECT_EQ(dwarf.GetParachute().GetResource(), "chute");
    EXPECT_EQ(dwarf.GetParachute().GetIdleAnimation(), "glide");
    // The parachute element names a spine and an idle animation but no landing one, so a partly
    // filled element keeps the default for what it leaves out.
    EXPECT_EQ(dwarf.GetParachute().GetLandingAnimation(), "landing");
    EXPECT_EQ(dwarf.GetParam("rest_healt"), "50");
    // The list keeps one entry per name: dig is 0, cook is 6 in spite of the blank before it, and
    // sleep, which is no category, keeps its place as 0xFFFFFFFF instead of being dropped.
    EXPECT_EQ(dwarf.GetExcludedTaskCategories(), (std::vector<uint32_t>{0u, 6u, 0xFFFFFFFFu}))
        << "an unknown category matches none";
    EXPECT_EQ(dwarf.GetMonkEffectBone(), "hand");
    EXPECT_EQ(dwarf.GetMonkEffectName(), "flame");
    // The monk values are kept per element: the earth skin is found at index 2 and the water
    // armour at index 3. Index 0, which the definition does not set, shows the defaults, an empty
    // skin and an armour of 1.
    EXPECT_EQ(dwarf.GetMonkSkin(2), "rock");
    EXPECT_EQ(dwarf.GetMonkSkin(0), "");
    EXPECT_FLOAT_EQ(dwarf.GetMonkArmor(3), 2.5f);
    EXPECT_FLOAT_EQ(dwarf.GetMonkArmor(0), 1.0f);
    // Comes from the attack inside "monk", which is separate from the base attack of 3 inside
    // "params".
    EXPECT_FLOAT_EQ(dwarf.GetSpecialAttack(), 4.0f);
    EXPECT_FLOAT_EQ(dwarf.GetSuperAttackChance(), 0.1f);
    EXPECT_EQ(dwarf.GetHealthBarImage(), Worker::kHeartImage);
    EXPECT_NE(dwarf.GetHeartSprite(), nullptr) << "the hearts are made with its picture";
    ASSERT_EQ(dwarf.GetAttachSlots().size(), 2u);
    EXPECT_EQ(dwarf.GetAttachSlots()[0].resourceName, "pick");
    EXPECT_GE(dwarf.GetAttachSlots()[0].resource, 0);
    EXPECT_EQ(dwarf.GetAttachSlots()[0].spines[0].idle, "hold");
    // A slot whose resource is unknown still takes its place in the list, so code that walks the
    // slots has to expect -1.
    EXPECT_EQ(dwarf.GetAttachSlots()[1].resource, -1) << "no resource bears the name";

    // Without a "params" element: the defaults, and no rest health, attack or retreat read.
    Worker& bare = Load("bare");
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(bare.GetRestHealth(), 0.0f);
    EXPECT_EQ(bare.GetRetreatCount(), 3);
    EXPECT_EQ(bare.GetGender(), 0);
    EXPECT_TRUE(bare.GetParachute().IsActive());
    EXPECT_EQ(bare.GetParachute().GetResource(), "parashute");
    EXPECT_TRUE(bare.GetExcludedTaskCategories().empty());
    EXPECT_EQ(bare.GetEnemyGlow(), (XmlIntQuad{255, 0, 0, 255}));
    EXPECT_EQ(bare.GetFriendGlow(), (XmlIntQuad{0, 255, 0, 255}));
    // The highest slot in the dwarf table is 135, for "action_2", so slots 0 to 135 make 136
    // entries, whether or not the definition names an animation.
    EXPECT_EQ(dwarf.GetAnimations().size(), 136u);

    // A copy of another machine's dwarf (its identity's remote flag) shows green hearts.
    dwarves.push_back(std::make_unique<Worker>(String("bare")));
    // Built by hand instead of with Load, because the flag has to be on the identity before
    // LoadParams chooses the heart picture.
    Worker& copy = *dwarves.back();
    if (!copy.GetIdentity())
        copy.SetIdentity(new BaseIdentifierItem());
    copy.GetIdentity()->SetFlag(1);
    ASSERT_NE(copy.LoadParams(), nullptr);
    EXPECT_EQ(copy.GetHealthBarImage(), Worker::kRemoteHeartImage);

    // No definition at all: nothing read, the constructor's values stay.
    Worker& nobody = Load("nobody");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(nobody.GetRetreatCount(), 3);
    // The parachute is switched on while a definition is read, so it stays off here, whereas
    // "bare", with an empty element, has it on.
    EXPECT_FALSE(nobody.GetParachute().IsActive());
}

// The table maps animation names to slot numbers above those of the creature layer. A name may be
// known to both layers, and then one entry in the definition fills two slots.
TEST_F(WorkerParamsTest, TheDwarfAnimationTableAndTheSlotsItFills)
{
    const auto& table = Worker::GetDwarfAnimationTable();
    ASSERT_EQ(table.size(), 97u) << "96 names, \"jetpack\" twice";
    EXPECT_EQ(table.front(), (std::pair<std::string, int32_t>{"walk_carry", 40}));
    EXPECT_EQ(Worker::DwarfAnimationSlot("action_up"), 89);
    EXPECT_EQ(Worker::DwarfAnimationSlot("jetpack"), 133);
    EXPECT_EQ(Worker::DwarfAnimationSlot("action_2"), 135);
    EXPECT_EQ(Worker::DwarfAnimationSlot("move"), -1) << "a name of the creature layer";

    // Frame animations by name; "action_up" fills the creature layer's slot and the dwarf's.
    dir.Write("data/animations.xml", R"(<animations><ani name="spin" frames="1" framerate="8"/></animations>)");
    // The frame animations have to be loaded before the dwarf, since its definition refers to
    // "spin" by name and a name not found leaves the slot empty.
    auto frames = std::make_unique<Animator>();
    frames->Load();
    Creatures(R"(<creature name="worker"><animations><ani name="action_up" ani="spin"/>
        <ani name="dig" ani="spin"/><ani name="unheard" ani="spin"/><ani name="move" ani="missing"/></animations>
        </creature>)");
    Worker& dwarf = Load("worker");
    ASSERT_NE(dwarf.GetAnimation(38), nullptr);
    // Slot 38 belongs to the creature layer and 89 to the dwarf table; both hold the same
    // animation object, not two equal ones.
    EXPECT_EQ(dwarf.GetAnimation(38), dwarf.GetAnimation(89));
    EXPECT_NE(dwarf.GetAnimation(105), nullptr) << "dig";
    EXPECT_EQ(dwarf.GetAnimation(1), nullptr) << "an animation that does not exist fills nothing";
    EXPECT_EQ(dwarf.GetAnimations().size(), 136u) << "an unknown name gets no slot";
    frames.reset();
    Animator::ReleaseInstance();
}

// A group with no skins chooses -1, and otherwise an index into its skins. A custom skin takes its
// base skin from the row of the table that matches its type, in the column for the dwarf's gender.
TEST_F(WorkerParamsTest, AppearanceGroupsAndCustomSkins)
{
    // In the "robe" row the second column serves the male dwarf and the third the female.
    dir.Write("data/equip_skins.csv", "kind;first;second\nrobe;robe_m;robe_f\n");
    dir.Write("data/SpineAnimations.xml", "<animations/>");
    auto animator = std::make_unique<SpineAnimator>();
    Creatures(R"(<creature name="worker"><appearance_groups><beard skins=""/><hair skins="red"/>
        <hat skins="a,b,c"/></appearance_groups>
        <skins><skin name="fancy" type="robe" file="gfx/fancy.png"/><skin name="odd" type="none"/></skins></creature>
        <creature name="worker_female" from="worker"><params><gender value="female"/></params></creature>)");
    Worker& male = Load("worker");
    const auto& groups = male.GetAppearanceGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, "beard");
    EXPECT_EQ(groups[0].chosen, -1) << "no skins";
    EXPECT_EQ(groups[1].chosen, 0) << "one skin";
    // With three skins the choice is not fixed, so only its range, 0 to 2, is checked.
    EXPECT_GE(groups[2].chosen, 0);
    EXPECT_LT(groups[2].chosen, 3);
    ASSERT_EQ(male.GetCustomSkins().size(), 2u);
    EXPECT_EQ(male.GetCustomSkins()[0].baseSkin, "robe_m");
    EXPECT_EQ(male.GetCustomSkins()[0].file, "gfx/fancy.png");
    EXPECT_EQ(male.GetCustomSkins()[1].baseSkin, "") << "no row of that type";
    // "worker_female" lists no skins of its own; it takes them from "worker" and changes only the
    // gender, which moves the lookup to robe_f.
    EXPECT_EQ(Load("worker_female").GetCustomSkins()[0].baseSkin, "robe_f");
    animator.reset();
    SpineAnimator::ReleaseInstance();
}

TEST_F(WorkerParamsTest, WishesOfTheJobSystemAndSharedTablesReadOnce)
{
    dir.Write("data/wishes.xml", R"(<wishes><wish name="idle_day1"/><wish name="idle_day2"/><wish name="idle_day4"/>
        <wish name="idle_common1"/><wish name="scared"/><wish name="low_energy"/></wishes>)");
    // The wishes have to be there before the dwarf is loaded, because LoadParams looks them up by
    // name and keeps what it finds.
    AIManager::Instance()->LoadWishes("data/wishes.xml");
    Creatures(R"(<creature name="worker"><ani_tools><slot value="hand"><tool ani="swing" alias="pick"/></slot>
        </ani_tools><ani_boots><hide_slots value="foot_l,foot_r"/></ani_boots></creature>
        <creature name="other"><ani_tools><slot value="belt"/></ani_tools><ani_items><slot value="back"/></ani_items>
        <ani_boots><hide_slots value="toe"/></ani_boots></creature>)");
    Worker& dwarf = Load("worker");
    // Numbered wishes are read from 1 up to the first gap, so idle_day4 is not reached once
    // idle_day3 is missing. The common wishes are then added to the day list and the night list
    // alike.
    ASSERT_EQ(dwarf.GetDayWishes().size(), 3u) << "idle_day1, idle_day2 (stops at 3), idle_common1";
    EXPECT_EQ(dwarf.GetDayWishes()[2]->name, "idle_common1");
    EXPECT_EQ(dwarf.GetNightWishes().size(), 1u) << "no idle_night1";
    ASSERT_NE(dwarf.GetNeedWish("scared"), nullptr);
    EXPECT_NE(dwarf.GetNeedWish("low_energy"), nullptr);
    EXPECT_EQ(dwarf.GetNeedWish("nobed"), nullptr);

    // Index 0 is the table filled from "ani_tools"; index 4, further down, is the one filled from
    // "ani_items".
    EXPECT_EQ(Worker::GetEquipmentAnimationSlots(0), (std::vector<std::string>{"hand"}));
    EXPECT_EQ(Worker::GetBootsHideSlots(), (std::vector<std::string>{"foot_l", "foot_r"}));
    // The second dwarf adds nothing to a filled table; an empty one it still fills.
    Load("other");
    EXPECT_EQ(Worker::GetEquipmentAnimationSlots(0), (std::vector<std::string>{"hand"}));
    EXPECT_EQ(Worker::GetBootsHideSlots(), (std::vector<std::string>{"foot_l", "foot_r"}));
    EXPECT_EQ(Worker::GetEquipmentAnimationSlots(4), (std::vector<std::string>{"back"}));
    // The wish lists grow with every read.
    dwarf.LoadParams();
    // Reading again does not clear the list first: the three wishes are appended to the three
    // already there.
    EXPECT_EQ(dwarf.GetDayWishes().size(), 6u);
}

TEST_F(WorkerParamsTest, PlayerColoursAndTheRandomColourOfSinglePlay)
{
    EXPECT_EQ(Worker::PlayerColour(3), Color3i(255, 111, 0));
    EXPECT_EQ(Worker::PlayerColour(0), Color3i(255, 35, 35));
    EXPECT_EQ(Worker::PlayerColour(10), Color3i(255, 255, 255));
    // A number outside the table gives white, the same colour as number 10, so the result alone
    // does not tell the two apart.
    for (int32_t outside : {-1, 11, 1000})
        EXPECT_EQ(Worker::PlayerColour(outside), Color3i(255, 255, 255)) << outside;
    Creatures(R"(<creature name="worker"/>)");
    const std::vector<Color3i> random = {Color3i(215, 40, 30), Color3i(115, 220, 80), Color3i(45, 110, 220),
                                         Color3i(230, 140, 30), Color3i(220, 180, 20)};
    // Each load may pick a different colour. The loop asks that every pick be one of the five, not
    // that all five turn up.
    for (int i = 0; i < 5; ++i)
    {
        const Color3i colour = Load("worker").GetPlayerColour();
        EXPECT_NE(std::find(random.begin(), random.end(), colour), random.end());
    }
}

TEST_F(WorkerParamsTest, EachSkeletonOfTheDwarfGetsItsEquipmentBehaviour)
{
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
    // The smallest figure that serves here: one bone, no slots, an empty default skin, and the two
    // empty animations that the definition names.
    dir.Write(
        "spine/figure/figure.json",
        R"({"skeleton":{},"bones":[{"name":"root"}],"slots":[],"skins":[{"name":"default","attachments":{}}],"animations":{"idle":{},"walk":{}}})");
    auto animator = std::make_unique<SpineAnimator>();
    // The part before the backslash names the figure and the part after it the animation; a bar
    // separates alternatives for one slot, as in "run".
    Creatures(R"(<creature name="worker"><animations><ani name="stop" ani="figure\idle"/>
        <ani name="move" ani="figure\walk"/><ani name="run" ani="figure\idle|walk"/></animations></creature>)");
    Worker& dwarf = Load("worker");
    ASSERT_EQ(dwarf.GetSkeletons().size(), 1u) << "one skeleton for every animation of it";
    EXPECT_NE(dwarf.GetAnimation(AI::kAnimStop), nullptr);
    EXPECT_NE(dwarf.GetAnimation(AI::kAnimMove), nullptr);
    EXPECT_NE(dwarf.GetAnimation(25), nullptr) << "run: two alternatives";
    // The behaviour sits on the dwarf as a component and points back to both the dwarf and the
    // skeleton it serves.
    const auto* attaches = dwarf.GetComponent<SpineAttachesBehaviour>();
    ASSERT_NE(attaches, nullptr);
    EXPECT_EQ(attaches->GetDwarf(), &dwarf);
    EXPECT_EQ(attaches->GetSkeleton(), dwarf.GetSkeletons()[0].Get());
    // Cleared here and not left to TearDown, so that the skeletons are gone before the animator
    // is.
    dwarves.clear();
    animator.reset();
    SpineAnimator::ReleaseInstance();
}

TEST_F(WorkerParamsTest, TheShippedDwarvesReadAlike)
{
    // From here the definitions come from the shipped data instead of the test's own files, and
    // the loader is dropped so that nothing read before is used.
    EnterShippedContent();
    XmlLoader::ReleaseInstance();
    Worker& male = Load("worker");
    ASSERT_TRUE(loaded);
    Worker& female = Load("worker_female");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(male.GetGender(), 0);
    EXPECT_EQ(female.GetGender(), 1);
    for (Worker* dwarf : {&male, &female})
    {
        EXPECT_GT(dwarf->GetMaxHealth(), 0.0f);
        EXPECT_GT(dwarf->GetRestHealth(), 0.0f);
        EXPECT_GT(dwarf->GetWalkSpeed(), 0);
        EXPECT_EQ(dwarf->GetAnimations().size(), 136u);
    }
    // Apart from gender the two must agree in these values. Changing the health or walking speed
    // of one shipped dwarf alone fails here.
    EXPECT_FLOAT_EQ(male.GetMaxHealth(), female.GetMaxHealth());
    EXPECT_FLOAT_EQ(male.GetRestHealth(), female.GetRestHealth());
    EXPECT_EQ(male.GetParam("walk_speed"), female.GetParam("walk_speed"));
}
