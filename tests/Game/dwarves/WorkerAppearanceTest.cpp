// The dwarf's look: the combined skin of its skeleton from its appearance groups, its hat, its
// load and its equipment (by the equipment skin table and by "dskin"), and one dwarf taking over
// another's identity and look; the creature's group lists on the dwarf's skeletons, and other
// players' dwarves drawn in the light of their cells.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "framework/engDraw.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// One region attachment per skin, each in a slot of its own, so that the combined skin's entries
// name the skins it was made of.
const char* const kDwarfJson = R"({
  "bones": [{"name": "root"}],
  "slots": [
    {"name": "body", "bone": "root"}, {"name": "hair", "bone": "root"}, {"name": "beard", "bone": "root"},
    {"name": "hat", "bone": "root"}, {"name": "clothes", "bone": "root"}, {"name": "under", "bone": "root"},
    {"name": "pack", "bone": "root"}, {"name": "bag", "bone": "root"}
  ],
  "skins": [
    {"name": "default", "attachments": []},
    {"name": "body_a", "attachments": [{"slot": "body", "name": "body_a", "width": 4, "height": 4}]},
    {"name": "monk_fire", "attachments": [{"slot": "body", "name": "monk_fire", "width": 4, "height": 4}]},
    {"name": "hair_a", "attachments": [{"slot": "hair", "name": "hair_a", "width": 4, "height": 4}]},
    {"name": "beard_a", "attachments": [{"slot": "beard", "name": "beard_a", "width": 4, "height": 4}]},
    {"name": "helmet_d", "attachments": [{"slot": "hat", "name": "helmet_d", "width": 4, "height": 4}]},
    {"name": "pack_d", "attachments": [{"slot": "pack", "name": "pack_d", "width": 4, "height": 4}]},
    {"name": "bag_d", "attachments": [{"slot": "bag", "name": "bag_d", "width": 4, "height": 4}]},
    {"name": "shirt_d_female", "attachments": [{"slot": "under", "name": "shirt_f", "width": 4, "height": 4}]},
    {"name": "shirt_d_male", "attachments": [{"slot": "under", "name": "shirt_m", "width": 4, "height": 4}]},
    {"name": "cloth_male", "attachments": [{"slot": "clothes", "name": "cloth_m", "width": 4, "height": 4}]},
    {"name": "cloth_female", "attachments": [{"slot": "clothes", "name": "cloth_f", "width": 4, "height": 4}]}
  ],
  "animations": [{"name": "idle", "bones": []}]
})";

// Fixture that follows a look from its sources to the skeleton: resource properties, the equipment
// table and the appearance groups name skins, these are merged into one skin, and the tests read
// back the attachment names of that skin. The skeleton file and the creature file are written for
// each test, and the dwarves share one loaded skeleton resource.
class WorkerAppearanceTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The coat has no dskin and gets its look through its skin type, "cloth", in the equipment
        // table; the others name their skin directly. With dskin_gender_depend the shirt's shirt_d
        // becomes shirt_d_male or shirt_d_female.
        Resources(R"(
            <resource name="helmet" class="helmet" properties="dskin=helmet_d"/>
            <resource name="open_helmet" class="helmet" properties="dskin=helmet_d,hair_enable,hide_beard"/>
            <resource name="coat" class="armor"><skin type="cloth" file="gfx/equip/coat"/></resource>
            <resource name="shirt" class="armor" properties="base_cloth,dskin=shirt_d,dskin_gender_depend"/>
            <resource name="bag" class="item" properties="capacity=2,dskin=bag_d"/>
            <resource name="stone"/>
            <resource name="resource_pack" properties="resource_pack,dskin=pack_d"/>)");
        Blocks("");
        LoadResourcesAndBlocks();
        world.Create(8, 8);
        world.InitServices();
        dir.Write("spine/dwarf/dwarf.json", kDwarfJson);
        dir.Write(
            "data/creatures.xml",
            R"(<creatures><creature name="worker"><monk><fire_skin value="monk_fire"/></monk></creature></creatures>)");
        // Dropped once creatures.xml is in place, so that the loader is created anew with this
        // test's file on disk. The monk test takes its fire skin from there.
        XmlLoader::ReleaseInstance();
        animator = std::make_unique<SpineAnimator>();
        // The first line is the header. The row is found by the coat's skin type and offers one
        // skin for a male and one for a female.
        animator->ReadEquipSkins("skin;male;female\ncloth;cloth_male;cloth_female\n");
        engXml document;
        ASSERT_TRUE(document.Parse(R"(<dwarf path="spine/dwarf" json="dwarf.json"/>)"));
        resource = Ref<SpineAnimation>(new SpineAnimation());
        resource->LoadFromXml(document.GetRoot().Element());
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        // Dwarves go first, as their skeletons were made from the resource and their look depends
        // on the animator, both of which are released below.
        dwarves.clear();
        AIManager::ReleaseInstance();
        resource = Ref<SpineAnimation>();
        animator.reset();
        Config::ReleaseInstance();
        // These tables are shared between workers and outlive the dwarves, so they are reset for
        // the next test.
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    Worker& Dwarf(int32_t gender)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        // No floor is laid in this world, so gravity is switched off to keep the dwarf in its
        // cell.
        dwarf.SetGravity(false);
        dwarf.LoadParams();
        dwarf.SetCell(2, 2);
        dwarf.SetGender(gender);
        engXml groups;
        // The order of the elements sets the group numbers the tests use: 0 is the body, 1 the
        // hair and 2 the beard. Each group offers a single skin, so 0 is the one valid choice.
        EXPECT_TRUE(groups.Parse(R"(<worker><appearance_groups><body skins="body_a"/><hair skins="hair_a"/>
                                    <beard skins="beard_a"/></appearance_groups></worker>)"));
        dwarf.LoadAppearanceGroups(groups.GetRoot().Element());
        // Each dwarf gets an entity of its own over the shared resource, so that slot settings
        // changed on one dwarf do not show on another.
        dwarf.AddSkeleton(Ref<SpineAnimationEntity>(new SpineAnimationEntity(resource.Get())), "dwarf");
        return dwarf;
    }
    // The attachment names of the skin the dwarf's skeleton wears.
    static std::set<std::string> Worn(Worker& dwarf)
    {
        // The names are those of the attachments, not of the skins: for most skins the two are the
        // same, but shirt_d_male yields "shirt_m" and cloth_female "cloth_f". A skeleton without a
        // skin gives an empty set, and the order of merging is not compared.
        std::set<std::string> names;
        const Skel::Skeleton* skeleton = dwarf.GetSkeletons().front()->GetSkeleton();
        if (skeleton && skeleton->GetSkin())
            for (const Skel::Skin::Entry& entry : skeleton->GetSkin()->GetEntries())
                names.insert(entry.name);
        return names;
    }
    static std::set<std::string> Names(std::initializer_list<const char*> list)
    {
        return std::set<std::string>(list.begin(), list.end());
    }

    // Not handed to the dwarves, yet its table decides what the coat looks like, so it has to
    // exist as long as looks are being built.
    std::unique_ptr<SpineAnimator> animator;
    Ref<SpineAnimation> resource;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};
} // namespace

TEST_F(WorkerAppearanceTest, TheHatHidesHairAndBeardAsTheHeadItemAllows)
{
    struct Case
    {
        const char* name;
        int32_t gender;
        const char* head;
        // Whether the hat is kept on regardless of the usual rule. It makes the difference for a
        // female: unforced she shows hair_a and no helmet, forced she shows helmet_d and the hair
        // is gone.
        bool forced;
        bool asleep;
        std::set<std::string> worn;
    };
    const Case cases[] = {
        {"a male shows his helmet over his beard", 0, "helmet", false, false, Names({"body_a", "beard_a", "helmet_d"})},
        {"a female shows hers only while the hat is forced", 1, "helmet", false, false,
         Names({"body_a", "hair_a", "beard_a"})},
        {"forced (fighting)", 1, "helmet", true, false, Names({"body_a", "beard_a", "helmet_d"})},
        {"an open helmet keeps the hair and hides the beard", 0, "open_helmet", false, false,
         Names({"body_a", "hair_a", "helmet_d"})},
        {"a sleeping dwarf shows no hat", 0, "helmet", false, true, Names({"body_a", "hair_a", "beard_a"})},
        {"no head item", 0, nullptr, false, false, Names({"body_a", "hair_a", "beard_a"})},
    };
    for (const Case& c : cases)
    {
        Worker& dwarf = Dwarf(c.gender);
        if (c.head)
            dwarf.SetSlotItem(0, Res(c.head));
        if (c.asleep)
            dwarf.SetState(AI::kStateSleeping);
        dwarf.SetHatForced(c.forced);
        // The skin is rebuilt after the slot, the state and the forced flag are set, because it
        // depends on all three.
        dwarf.RefreshAttachments();
        EXPECT_EQ(Worn(dwarf), c.worn) << c.name;
    }
    // The preview shows the hat whatever the state.
    Worker& sleeper = Dwarf(1);
    // This dwarf has two reasons to hide the hat: she is a female without a forced hat, and she is
    // asleep. The preview flag has to override both.
    sleeper.SetSlotItem(0, Res("helmet"));
    sleeper.SetState(AI::kStateSleeping);
    // The combined skin is returned, so its entries are read from it directly and not through what
    // the skeleton wears.
    std::shared_ptr<Skel::Skin> preview = sleeper.ApplyAppearance(sleeper.GetSkeletons().front().Get(), true);
    ASSERT_TRUE(preview);
    std::set<std::string> names;
    for (const Skel::Skin::Entry& entry : preview->GetEntries())
        names.insert(entry.name);
    EXPECT_EQ(names, Names({"body_a", "beard_a", "helmet_d"}));
}

TEST_F(WorkerAppearanceTest, ClothesComeFromTheSkinTableForTheGenderOverTheBaseClothes)
{
    for (int32_t gender : {0, 1})
    {
        Worker& dwarf = Dwarf(gender);
        // The shirt is the default of slot 2 and the coat is the item worn in that same slot. Both
        // must show, so the default is drawn as a layer of its own and not merely used when the
        // slot is empty.
        dwarf.SetSlotDefault(2, Res("shirt"));
        dwarf.SetSlotItem(2, Res("coat"));
        dwarf.RefreshAttachments();
        const std::set<std::string> worn = Worn(dwarf);
        EXPECT_TRUE(worn.count(gender == 1 ? "cloth_f" : "cloth_m")) << gender;
        EXPECT_FALSE(worn.count(gender == 1 ? "cloth_m" : "cloth_f")) << gender;
        EXPECT_TRUE(worn.count(gender == 1 ? "shirt_f" : "shirt_m")) << "the base clothes are drawn under the coat";
    }
    // A table row that is missing adds nothing and is no fault.
    animator->ReadEquipSkins("skin;male;female\n");
    // The table now has a header and no rows, so the second read must have replaced the first. The
    // coat's type finds nothing, and the rest of the look is still put together.
    Worker& plain = Dwarf(0);
    plain.SetSlotItem(2, Res("coat"));
    plain.RefreshAttachments();
    EXPECT_EQ(Worn(plain), Names({"body_a", "hair_a", "beard_a"}));
}

TEST_F(WorkerAppearanceTest, AnOverloadedDwarfShowsAPackInsteadOfItsBag)
{
    Worker& dwarf = Dwarf(0);
    dwarf.SetSlotItem(6, Res("bag"));
    dwarf.RefreshAttachments();
    EXPECT_TRUE(Worn(dwarf).count("bag_d"));
    // Read after the bag is on, since the bag's own capacity=2 may count towards it. One stone
    // more than this is the smallest overload.
    const int32_t capacity = dwarf.GetCarryCapacity();
    dwarf.GetCarried().assign(static_cast<size_t>(capacity + 1), Res("stone"));
    dwarf.RefreshAttachments();
    EXPECT_TRUE(Worn(dwarf).count("pack_d"));
    EXPECT_FALSE(Worn(dwarf).count("bag_d"));
}

TEST_F(WorkerAppearanceTest, EquippingRefreshesTheLookAndAnOutOfRangeChoiceBecomesTheFirst)
{
    // Equip, unlike SetSlotItem, takes the item from the stock, so one helmet has to be there.
    VoduvResource::Get(Res("helmet"))->SetStockCount(1);
    Worker& dwarf = Dwarf(0);
    // The body group has one skin, so 7 lies outside it. The rebuild that Equip triggers corrects
    // the choice to 0, and body_a appears instead of a missing body.
    dwarf.SetAppearanceChoice(0, 7);
    ASSERT_TRUE(dwarf.Equip(Res("helmet"), 0));
    EXPECT_EQ(Worn(dwarf), Names({"body_a", "beard_a", "helmet_d"}));
    EXPECT_EQ(dwarf.GetAppearanceGroups()[0].chosen, 0);
    // An item of -1 empties the slot, and the look follows without a separate refresh: the helmet
    // goes and the hair comes back.
    dwarf.Equip(-1, 0);
    EXPECT_EQ(Worn(dwarf), Names({"body_a", "hair_a", "beard_a"}));
}

TEST_F(WorkerAppearanceTest, CopyFromLeavesOnlyTheBaseClothesAndReturnsNothingToTheStock)
{
    Worker& original = Dwarf(1);
    original.SetNameIndex(4);
    original.SetDwarfName("Orla");
    original.SetSlotDefault(2, Res("shirt"));
    // The shirt is both the default and the worn item of slot 2, which makes it base clothing. The
    // helmet and the bag have no such default, and that is what decides which of them the copy
    // keeps.
    original.SetSlotItem(2, Res("shirt"));
    original.SetSlotItem(0, Res("helmet"));
    original.SetSlotItem(6, Res("bag"));
    original.GetStatistics()[3] = 12;
    original.SetAppearanceChoice(1, 0);
    Worker& copy = Dwarf(0);
    // A null source leaves the copy as it was; its gender would be the first thing to change.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetGender(), 0);

    copy.CopyFrom(&original);
    EXPECT_EQ(copy.GetGender(), 1);
    EXPECT_EQ(copy.GetDwarfName(), "Orla");
    EXPECT_EQ(copy.GetStatistics()[3], 12);
    EXPECT_EQ(copy.GetSlotItem(2), Res("shirt")) << "base clothes stay";
    EXPECT_EQ(copy.GetSlotDefault(2), Res("shirt"));
    EXPECT_EQ(copy.GetSlotItem(0), -1);
    EXPECT_EQ(copy.GetSlotItem(6), -1);
    // The items were put on with SetSlotItem and never came from the stock, so both counts start
    // at 0. If the copy handed back what it drops, they would rise to 1 and items would appear
    // from nowhere.
    EXPECT_EQ(VoduvResource::Get(Res("helmet"))->GetStockCount(), 0);
    EXPECT_EQ(VoduvResource::Get(Res("bag"))->GetStockCount(), 0);
    EXPECT_EQ(original.GetSlotItem(0), Res("helmet")) << "the original keeps its own";
    // The copy began as a male, so the female shirt shows that its skin was rebuilt with the new
    // gender.
    EXPECT_TRUE(Worn(copy).count("shirt_f"));
}

TEST_F(WorkerAppearanceTest, AnAppearanceRecordLeavesAGroupWhoseIndexIsNoneOrOutOfRange)
{
    Worker& owner = Dwarf(0);
    std::array<uint8_t, Worker::kAppearanceRecordSize> record{};
    // Filled from a real dwarf, so that the rest of the record is valid and the group bytes
    // changed below are what the test is about.
    owner.FillAppearanceRecord(0, 0, record);
    // The group bytes start at 88: none, beyond the list, the first skin.
    record[88] = 0xFF;
    record[89] = 5;
    record[90] = 0;
    Worker& copy = Dwarf(0);
    // The beard group starts at -1, so that ending at 0 proves the record was applied. Groups 0
    // and 1 already stand at 0 and must stay there despite 0xFF and 5.
    copy.SetAppearanceChoice(2, -1);
    ASSERT_TRUE(copy.ApplyAppearanceRecord(record.data(), record.size()));
    EXPECT_EQ(copy.GetAppearanceGroups()[0].chosen, 0) << "none leaves the group";
    EXPECT_EQ(copy.GetAppearanceGroups()[1].chosen, 0) << "out of range leaves the group";
    EXPECT_EQ(copy.GetAppearanceGroups()[2].chosen, 0);
    EXPECT_EQ(Worn(copy), Names({"body_a", "hair_a", "beard_a"})) << "the look follows the record";
}

TEST_F(WorkerAppearanceTest, BecomingActiveAgainEndsUnseenWorkAndPutsOnTheBaseClothes)
{
    struct Case
    {
        int32_t activity;
        int32_t state;
        int32_t activityAfter;
        int32_t stateAfter;
    };
    // Digging and shearing are ended, while fighting is kept. The state is judged apart from the
    // activity: a fighter found dancing is put back to standing, one found attacking goes on
    // attacking.
    const Case cases[] = {
        {Worker::kActivityDig, AI::kStateStanding, AI::kActivityNone, AI::kStateStanding},
        {Worker::kActivityShear, AI::kStateStanding, AI::kActivityNone, AI::kStateStanding},
        {Worker::kActivityFight, Worker::kStateDancing, Worker::kActivityFight, AI::kStateStanding},
        {Worker::kActivityFight, AI::kStateAttacking, Worker::kActivityFight, AI::kStateAttacking},
    };
    for (const Case& c : cases)
    {
        Worker& dwarf = Dwarf(0);
        // The shirt is given as the default alone and slot 2 is left without it, so finding it
        // worn afterwards shows that ResetBattle put it on.
        dwarf.SetSlotDefault(2, Res("shirt"));
        dwarf.SetActivity(c.activity);
        dwarf.SetState(c.state);
        dwarf.ResetBattle();
        EXPECT_EQ(dwarf.GetActivity(), c.activityAfter) << c.activity;
        EXPECT_EQ(dwarf.GetState(), c.stateAfter) << c.state;
        EXPECT_EQ(dwarf.GetSlotItem(2), Res("shirt"));
        EXPECT_TRUE(Worn(dwarf).count("shirt_m"));
        EXPECT_EQ(dwarf.GetMonkEffect(), -1) << "not a fire monk";
    }
}

TEST_F(WorkerAppearanceTest, AMonkWearsItsKindsSkinInsteadOfTheGroups)
{
    Worker& monk = Dwarf(0);
    // Kind 1 takes its skin from fire_skin in creatures.xml. That replaces the body, hair and
    // beard groups together, but the head item is still added on top.
    monk.SetMonkKind(1);
    monk.SetSlotItem(0, Res("helmet"));
    monk.RefreshAttachments();
    EXPECT_EQ(Worn(monk), Names({"monk_fire", "helmet_d"}));
}

namespace
{
// The groups of the creature's skeleton elements: the hat hidden by an out-of-range choice, the
// beard coloured.
void GiveSpineElements(Worker& dwarf, const char* colours)
{
    engXml elements;
    // A failed ASSERT in a helper leaves the helper and not the test, so the test would go on with
    // the failure recorded.
    ASSERT_TRUE(elements.Parse((std::string(R"(<worker><spine_elements><random name="hat" attach_count="1" slots="hat"/>
        <random_color name="beard" slots="beard" colors=")") +
                                colours + R"("/></spine_elements></worker>)")
                                   .c_str()));
    // This fills the dwarf's group lists without touching its skeleton. The settings reach a
    // skeleton through CopyFrom or ResetBattle, which the two tests below rely on.
    dwarf.LoadSpineElements(elements.GetRoot().Element());
}
const SpineAnimationEntity::SlotSetting& Setting(Worker& dwarf, const char* slot)
{
    SpineAnimationEntity& skeleton = *dwarf.GetSkeletons().front();
    // The skeleton has to be loaded before slots can be looked up by name. The slot must be one of
    // those in kDwarfJson, as the index is used unchecked; the reference points into the
    // skeleton's own settings.
    EXPECT_TRUE(skeleton.EnsureLoaded());
    return skeleton.GetSlotSettings()[static_cast<size_t>(skeleton.FindSlotIndex(HashString(slot)))];
}
} // namespace

TEST_F(WorkerAppearanceTest, TheCopiedGroupListsGoOnTheCopysSkeletons)
{
    Worker& original = Dwarf(0);
    GiveSpineElements(original, "40,50,60");
    // The list has attach_count="1", so 3 lies beyond it and stands for showing nothing in that
    // slot.
    original.GetAttachGroups()[0]->value = 3;
    Worker& copy = Dwarf(1);
    ASSERT_TRUE(Setting(copy, "hat").visible);
    copy.CopyFrom(&original);
    EXPECT_FALSE(Setting(copy, "hat").visible) << "a choice beyond the slot's list hides it";
    EXPECT_EQ(Setting(copy, "beard").r, 40);
    EXPECT_EQ(Setting(copy, "beard").b, 60);
    EXPECT_EQ(Setting(original, "beard").r, 255) << "the original's skeleton is not touched";
}

TEST_F(WorkerAppearanceTest, BecomingActiveAgainPutsTheGroupListsOnUnlessAMonk)
{
    for (const int32_t monk : {Worker::kMonkNone, 1})
    {
        Worker& dwarf = Dwarf(0);
        GiveSpineElements(dwarf, "1,2,3");
        dwarf.SetMonkKind(monk);
        dwarf.ResetBattle();
        // From "1,2,3" the green part is 2. On a monk the lists stay off, so the beard keeps its
        // white 255 and the hat slot stays visible.
        EXPECT_EQ(Setting(dwarf, "beard").g, monk == Worker::kMonkNone ? 2 : 255) << monk;
        EXPECT_EQ(Setting(dwarf, "hat").visible, monk != Worker::kMonkNone) << monk;
    }
}

namespace
{
// A dwarf that notes the drawing colour and its tint flag each time it is drawn.
class DrawnWorker : public Worker
{
public:
    using Worker::Worker;
    // Replaces the real drawing with a record of what the pass had set up at that moment, which
    // can no longer be read once the pass has reset it.
    void Draw(const vec2f& offset) override
    {
        (void)offset;
        colours.push_back(engDraw::Instance()->GetColor());
        tinted.push_back(IsDrawTinted());
    }
    std::vector<Color4i> colours;
    std::vector<bool> tinted;
};

// A source whose network mode can be changed while it is registered; its other answers are fixed,
// so the light does not vary through them.
class NetworkSession : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    int32_t mode = GameSession::kNetworkSecondLayer;
};
} // namespace

TEST_F(WorkerAppearanceTest, OtherPlayersDwarvesAreDrawnInTheLightOfTheirCells)
{
    // Flags are cleared over the whole 8 by 8 world so that the light depends on known cells. Then
    // just the cell under the second dwarf, (5, 2), is hidden.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            world.GetCell(x, y)->flags = 0;
    world.GetCell(5, 2)->flags |= CellFlags::kHidden;
    world.SetHorizonRow(10);
    world.SetScreenSize(600, 400);
    world.SetCameraOffset(0.0f, 0.0f);
    world.UpdateView();
    // Not kept in a variable: the object is reached as the singleton and freed by ReleaseInstance
    // at the end.
    new Frustum(&world);
    NetworkSession session;
    // The session is a local registered by its address, so it must be unregistered before the test
    // returns.
    GameSession::SetSource(&session);

    DrawnWorker lit(String("worker"), &world);
    lit.SetCell(2, 2);
    DrawnWorker hidden(String("worker"), &world);
    hidden.SetCell(5, 2);
    // The empty entry between the two dwarves checks that the pass steps over gaps in the list and
    // goes on to the next one.
    const std::vector<Worker*> remote{&lit, nullptr, &hidden};
    const Color3i light = world.GetLightAt(lit.GetPosition(), 0, -1);
    // Guards the comparison below: in a cell that is practically black, matching colours would
    // prove little.
    ASSERT_TRUE(light.r > 1 || light.g > 1 || light.b > 1) << "the test needs a lit cell";

    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    Worker::DrawRemotePass(remote, lit.GetDrawLayer());
    ASSERT_EQ(lit.colours.size(), 1u);
    EXPECT_EQ(lit.colours[0].r, light.r);
    EXPECT_EQ(lit.colours[0].g, light.g);
    EXPECT_EQ(lit.colours[0].b, light.b);
    EXPECT_EQ(lit.colours[0].a, 255);
    EXPECT_TRUE(lit.tinted[0]);
    // The flag was true while Draw ran and is false again now, so a later ordinary draw is not
    // taken for a tinted one.
    EXPECT_FALSE(lit.IsDrawTinted()) << "the flag holds only for the pass";
    EXPECT_TRUE(hidden.colours.empty()) << "a hidden dwarf shows only its mini icon";
    EXPECT_EQ(engDraw::Instance()->GetColor().r, 255) << "the pass leaves the colour white";

    // Other layers, the details layer and a game played alone draw none.
    Worker::DrawRemotePass(remote, lit.GetDrawLayer() + 1);
    Worker::DrawRemotePass(remote, 78);
    // The same registered source now reports a game played alone, so the layer that drew before
    // must draw nothing.
    session.mode = GameSession::kNetworkAlone;
    Worker::DrawRemotePass(remote, lit.GetDrawLayer());
    // Still the single entry from the first pass, so none of the three later calls drew the dwarf.
    EXPECT_EQ(lit.colours.size(), 1u);

    GameSession::SetSource(nullptr);
    Frustum::ReleaseInstance();
}
