// The digging machine: its parameters and record, direction commands and the action menu, the
// supplies it takes, the dig time by strength, the rail and bridge checks, failures and the mana
// task.
#include "Source/Game/buildings/DigMachineEntity.h"
#include "Source/Game/buildings/IDigMachineHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "core/FileUtils.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using roomtest::RoomTest;
using testsupport::Bytes;

// Records what the machines ask of the game.
class FakeHost : public IDigMachineHost
{
public:
    float GetMana() const override { return mana; }
    // Payments are counted apart from the balance, so a test can tell two payments of 2 from one
    // payment of 4.
    void AddMana(float delta) override
    {
        mana += delta;
        ++payments;
    }
    void ShowFloatingText(const vec2f& position, const std::string& image, const std::string& text) override
    {
        (void)position;
        texts.push_back(image + " " + text);
    }
    // Enough mana that tests about other things do not run into the failure for lack of it.
    float mana = 10.0f;
    int payments = 0;
    std::vector<std::string> texts;
};

// Puts real machines on small painted maps and stands in for the game with the fake host. The
// tests call the single steps, such as collecting blocks, digging, laying rails and paying mana,
// directly, so one rule can be checked without running the whole behaviour tree.
class DigMachineTest : public RoomTest
{
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        Resources(R"(<resource name="rails"/><resource name="bridges"/><resource name="stone"/>)");
        // Both blocks have the same extract value of 4 and differ only in no_break, so a different
        // outcome for them comes from that property.
        Blocks(std::string(roomtest::kRoomBlocks) + R"(<block name="hard" extract="4"/>
            <block name="unbreakable" extract="4" properties="no_break"/>)");
        LoadResourcesAndBlocks();
        // Block ids exist only after loading, so the map letters H and U are bound here and not
        // earlier.
        legendFront['H'] = static_cast<int16_t>(Block("hard").id);
        legendFront['U'] = static_cast<int16_t>(Block("unbreakable").id);
        previous = IDigMachineHost::Get();
        IDigMachineHost::Set(&host);
    }
    void TearDown() override
    {
        // The host is a member of this fixture; putting the earlier one back keeps the global
        // pointer from outliving it.
        IDigMachineHost::Set(previous);
        // The machines' lights made the lights' registry.
        DynamicLighting::ReleaseInstance();
        RoomTest::TearDown();
    }
    // Start comes last because it works from the template and the cell. The fixture holds the
    // template, since the machine is given a bare pointer.
    Ref<DigMachineEntity> MakeMachine(const std::map<std::string, std::string>& params, const CellPos& cell)
    {
        Ref<Item> item(new Item());
        for (const auto& [key, value] : params)
            item->params[HashString(key)] = String(value);
        items.push_back(item);
        Ref<DigMachineEntity> machine(new DigMachineEntity());
        machine->SetItem(item.Get());
        machine->SetCellXY(cell.x, cell.y);
        machine->Start();
        return machine;
    }
    // Gives the machine room for 10 rails and 5 bridges but puts none aboard; a test that needs
    // stock sets the numbers itself.
    std::map<std::string, std::string> Stocked() const
    {
        return {{"rail_res", "rails"},    {"bridge_res", "bridges"}, {"rail_capacity", "10"},
                {"bridge_capacity", "5"}, {"dig_ratio", "0.5"},      {"mana", "2"},
                {"mana_interval", "5"},   {"move_velocity", "30"},   {"start_velocity", "10"}};
    }

    FakeHost host;
    IDigMachineHost* previous = nullptr;
    std::vector<Ref<Item>> items;
};

TEST_F(DigMachineTest, ParametersAndTheDrawOffset)
{
    Paint({"....", "####"});
    struct Case
    {
        const char* offset;
        vec2f expected;
    };
    // A single number is used for both axes, so 12 gives (12, 12); an empty text means no offset.
    const Case cases[] = {{"", vec2f(0.0f, 0.0f)}, {"12", vec2f(12.0f, 12.0f)}, {"3,-4", vec2f(3.0f, -4.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        std::map<std::string, std::string> params = Stocked();
        params["draw_offset"] = c.offset;
        Ref<DigMachineEntity> machine = MakeMachine(params, At(1, 0));
        EXPECT_EQ(machine->GetDrawOffset(), c.expected);
        EXPECT_EQ(machine->GetRailCapacity(), 10);
        EXPECT_EQ(machine->GetRailResource(), world.FindResourceIndex(HashString("rails")));
        ASSERT_NE(machine->GetInfoPanel(), nullptr);
        // The order matters as well as the names: the stock lines stand before mana and monster.
        EXPECT_EQ(machine->GetInfoPanel()->GetLineNames(),
                  (std::vector<std::string>{"rail", "bridge", "mana", "monster"}));
    }
    // Without capacities the panel has no stock lines.
    Ref<DigMachineEntity> bare = MakeMachine({}, At(1, 0));
    EXPECT_EQ(bare->GetInfoPanel()->GetLineNames(), (std::vector<std::string>{"mana", "monster"}));
}

TEST_F(DigMachineTest, DirectionsStatesAndTheActionMenu)
{
    Paint({"....", "####"});
    Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 0));
    const auto keys = [&]() {
        std::vector<std::string> out;
        for (const DigMachineEntity::MenuEntry& entry : machine->GetMenu())
            out.push_back(entry.key);
        return out;
    };
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kStop);
    EXPECT_EQ(keys(), (std::vector<std::string>{"DigToLeft", "DigToRight"}));
    // An entry is chosen by its key, and one the menu does not offer at the moment is refused, as
    // the last Stop in this test shows.
    ASSERT_TRUE(machine->ChooseMenuEntry("DigToLeft"));
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kMove);
    EXPECT_EQ(machine->GetDirection(), -1);
    EXPECT_TRUE(machine->IsState(HashString("turning_on")));
    // While the machine drives left, Stop takes the place of the direction it is already going.
    EXPECT_EQ(keys(), (std::vector<std::string>{"Stop", "DigToRight"}));
    // The same direction again: still driving.
    machine->SetDirection(-1);
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kMove);
    // Reversing: a stop first, and the tree turns it once it rests.
    machine->SetDirection(1);
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kStop);
    EXPECT_EQ(machine->GetDirection(), -1);
    // The wish to turn is left in a variable of the behaviour tree, which is why the direction is
    // still -1 after the call.
    EXPECT_TRUE(machine->GetTree()->Variable("need_change_way").AsBool(false));
    EXPECT_TRUE(machine->IsState(HashString("turning_off")));
    // In failure both directions are offered, and Stop.
    machine->SetMachineState(DigMachineEntity::kFailure);
    EXPECT_EQ(keys(), (std::vector<std::string>{"Stop", "DigToLeft", "DigToRight"}));
    ASSERT_TRUE(machine->ChooseMenuEntry("Stop"));
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kStop);
    EXPECT_FALSE(machine->ChooseMenuEntry("Stop")) << "no Stop while stopped";
    // A peer's state outside 0 to 3, or of another kind, is ignored. (The local changes are sent
    // first: a received value never overrides one that is not sent yet.)
    machine->SendDirtyParams();
    const uint32_t sync = HashName("NET_PARAM_SYNC_STATE");
    // 7 is of the right kind but out of range, and the float below has a usable value but the
    // wrong kind. The accepted 2 at the end proves that the parameter itself was getting through.
    machine->ReceiveParam(sync, NetParamValue{NetParamValue::kInt, 7, 0});
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kStop);
    machine->ReceiveParam(sync, NetParamValue::Float(2.0f));
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kStop);
    machine->ReceiveParam(sync, NetParamValue{NetParamValue::kInt, 2, 0});
    EXPECT_EQ(machine->GetMachineState(), DigMachineEntity::kDig);
}

TEST_F(DigMachineTest, HeadlightsSmokeAndTheWarningLightFollowTheStates)
{
    Paint({"........", "########"});
    // The fixture has no object manager, so this test makes one before the machine and deletes it
    // after the machine is gone.
    auto* objects = new GameObjectManager();
    std::map<std::string, std::string> params = Stocked();
    params["smoke_effect"] = "exhaust";
    params["light_on_event"] = "blink_on";
    params["light_off_event"] = "blink_off";
    Ref<DigMachineEntity> machine = MakeMachine(params, At(3, 0));
    GameObject* holder = machine->GetLightHolder();
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->GetTransform()->GetChildren().size(), 3u);
    EXPECT_FALSE(holder->IsActiveSelf()) << "dark while standing";
    EXPECT_EQ(machine->GetSmoke(), nullptr);
    EXPECT_FALSE(machine->GetWarningLight()->IsActive());
    EXPECT_TRUE(machine->GetOwnLight()->IsActive());

    // Driving to the left: the smoke comes, the headlights shine ahead, level with the machine,
    // and the image is mirrored.
    machine->SetRails(10);
    // With the stock full, the update below cannot turn the drive into a failure for missing rails
    // or bridges.
    machine->SetBridges(5);
    machine->SetDirection(-1);
    // Remembered so that the later checks can tell the same smoke object from a new one made on a
    // change of state.
    GameObject* smoke = machine->GetSmoke();
    ASSERT_NE(smoke, nullptr);
    EffectPlayBehaviour* effect = nullptr;
    for (GameBehaviour* behaviour : smoke->GetBehaviours())
        if (auto* found = dynamic_cast<EffectPlayBehaviour*>(behaviour))
            effect = found;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetParams().Get(HashString("effect")), String("exhaust"));
    // The smoke follows SetDirection at once, but the headlights and the mirrored image are
    // checked after an update.
    machine->Update(0.01f);
    ASSERT_EQ(machine->GetMachineState(), DigMachineEntity::kMove);
    EXPECT_EQ(machine->GetSmoke(), smoke);
    EXPECT_TRUE(holder->IsActiveSelf());
    EXPECT_TRUE(machine->IsImageMirrored());
    const vec2f at = machine->GetTransform()->GetPosition();
    const vec2f first = holder->GetTransform()->GetChildren()[0]->GetPosition();
    // The light lies 60 units ahead, and for a machine facing left ahead means a smaller x.
    EXPECT_FLOAT_EQ(first.x, at.x - 60.0f);
    EXPECT_FLOAT_EQ(first.y, at.y);
    // Digging keeps the one smoke child.
    machine->SetMachineState(DigMachineEntity::kDig);
    EXPECT_EQ(machine->GetSmoke(), smoke);

    // A failure: no smoke, no headlights; the warning light blinks with the animation's events.
    machine->SetMachineState(DigMachineEntity::kFailure);
    EXPECT_EQ(machine->GetSmoke(), nullptr);
    machine->FireAnimationEvent("blink_on");
    machine->Update(0.01f);
    EXPECT_FALSE(holder->IsActiveSelf());
    EXPECT_TRUE(machine->GetWarningLight()->IsActive());
    machine->Update(0.01f);
    EXPECT_TRUE(machine->GetWarningLight()->IsActive()) << "on until the off event";
    machine->FireAnimationEvent("blink_off");
    machine->Update(0.01f);
    EXPECT_FALSE(machine->GetWarningLight()->IsActive());
    machine->FireAnimationEvent("blink_on");
    machine->Update(0.01f);
    // The light was switched on again just before, and no off event follows; leaving the failure
    // state must be enough to put it out.
    machine->SetMachineState(DigMachineEntity::kStop);
    machine->Update(0.01f);
    EXPECT_FALSE(machine->GetWarningLight()->IsActive()) << "off outside the warning";

    // The machine leaves the scene before its last reference goes.
    objects->RemoveObject(machine.Get());
    machine = nullptr;
    delete objects;
}

// A machine's skeleton: two wheels, an auger and its skins.
const char* const kMachineJson = R"({
  "bones": [{"name": "root"}, {"name": "wheel_a", "parent": "root"}, {"name": "wheel_b", "parent": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"}, {"name": "auger", "bone": "root"},
            {"name": "wheel", "bone": "wheel_a"}],
  "skins": [
    {"name": "default", "attachments": [{"slot": "body", "name": "body", "width": 20, "height": 10}]},
    {"name": "rusty", "attachments": [{"slot": "body", "name": "body_rusty", "width": 20, "height": 10}]},
    {"name": "auger_long", "attachments": [{"slot": "auger", "name": "auger_long", "width": 8, "height": 8}]},
    {"name": "wheels_big", "attachments": [{"slot": "wheel", "name": "wheels_big", "width": 8, "height": 8}]}
  ],
  "animations": [
    {"name": "off", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "turning_on", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 9, "angle": 0}]}]}
  ]
})";

TEST_F(DigMachineTest, TheWheelsTurnWithTheSpeedAndTheSkinsCombine)
{
    Paint({"........", "########"});
    dir.Write("spine/machine/machine.json", kMachineJson);
    dir.Write("data/SpineAnimations.xml",
              R"(<animations><machine path="spine/machine" json="machine.json"/></animations>)");
    // Any animator made earlier would not know the files written above, so it is dropped and made
    // anew to read them.
    SpineAnimator::ReleaseInstance();
    SpineAnimator::Instance();
    Ref<Item> item(new Item());
    for (const auto& [key, value] : Stocked())
        item->params[HashString(key)] = String(value);
    // The names are split at commas, with or without a space after them. The last one is not in
    // the skeleton and is left out, so two bones are counted.
    item->params[HashString("wheel_bones")] = String("wheel_a, wheel_b,no_such_bone");
    item->params[HashString("wheel_radius_coeff")] = String("0.5");
    item->params[HashString("auger_skin")] = String("auger_long");
    item->params[HashString("wheel_skin")] = String("wheels_big");
    // The name of the entry in the animations file, which leads to the folder and the skeleton
    // file.
    item->spine = String("machine");
    item->spineAni = String("off");
    item->spineSkin = String("rusty");
    items.push_back(item);
    {
        // The machine lives in an inner block so that its skeleton is released before the animator
        // that supplied it.
        Ref<DigMachineEntity> machine(new DigMachineEntity());
        machine->SetItem(item.Get());
        machine->SetCellXY(3, 0);
        machine->Start();
        EXPECT_EQ(machine->GetWheelBoneCount(), 2u) << "the bones the skeleton has";
        ASSERT_NE(machine->GetSkeleton(), nullptr);
        SpineAnimationEntity* skeleton = machine->GetSkeleton()->GetInstance();
        ASSERT_NE(skeleton, nullptr);
        // Three skins are worn together, each filling its own slot: rusty replaces the body of the
        // default skin, and the auger and wheel slots, empty by default, are filled by the other
        // two.
        EXPECT_EQ(skeleton->GetSlotAttachmentNames("body"), std::vector<std::string>{"body_rusty"});
        EXPECT_EQ(skeleton->GetSlotAttachmentNames("auger"), std::vector<std::string>{"auger_long"});
        EXPECT_EQ(skeleton->GetSlotAttachmentNames("wheel"), std::vector<std::string>{"wheels_big"});

        // Starting up: the "start" event sets the speeds; the wheels turn by the wheel speed.
        machine->SetRails(10);
        machine->SetBridges(5);
        machine->SetDirection(1);
        machine->FireAnimationEvent("start");
        // The turning_on animation lasts 9 seconds and holds the root at angle 0, so half a second
        // stays well inside it and does not add any rotation of its own.
        machine->Update(0.5f);
        // 10 units a second times the coefficient 0.5 and the start's 1.3, for half a second.
        EXPECT_NEAR(skeleton->FindBone("wheel_a")->rotation, 10.0f * 0.5f * 1.3f * 0.5f, 1e-4f);
        // The product is 3.25 for both wheels, as they share one radius coefficient.
        EXPECT_NEAR(skeleton->FindBone("wheel_b")->rotation, 10.0f * 0.5f * 1.3f * 0.5f, 1e-4f);
        // The root is the parent of both wheels; it must stay still, or the whole machine would
        // turn with them.
        EXPECT_FLOAT_EQ(skeleton->FindBone("root")->rotation, 0.0f);
    }
    SpineAnimator::ReleaseInstance();
}

TEST_F(DigMachineTest, RefillsTakeWhatFitsOfTheirOwnResources)
{
    Paint({"....", "####"});
    Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 0));
    const int32_t rails = world.FindResourceIndex(HashString("rails"));
    const int32_t bridges = world.FindResourceIndex(HashString("bridges"));
    const int32_t stone = world.FindResourceIndex(HashString("stone"));
    machine->SetRails(7);
    // The result is the number of units taken: 7 of 10 are aboard, so 3 of the 5 offered fit and
    // the other 2 stay with the caller.
    EXPECT_EQ(machine->Refill(rails, 5), 3);
    EXPECT_EQ(machine->GetRails(), 10);
    EXPECT_EQ(machine->Refill(rails, 5), 0) << "full";
    EXPECT_EQ(machine->Refill(bridges, 2), 2);
    EXPECT_EQ(machine->GetBridges(), 2);
    EXPECT_EQ(machine->Refill(stone, 5), 0);
    // A negative amount must not take rails out of the machine, so the stock is checked again
    // afterwards.
    EXPECT_EQ(machine->Refill(rails, -3), 0);
    EXPECT_EQ(machine->GetRails(), 10);
}

TEST_F(DigMachineTest, TheRecordKeepsTheStockAndALoadedMachineStandsFacingRight)
{
    Paint({"....", "####"});
    Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 0));
    machine->SetRails(4);
    machine->SetBridges(2);
    // Sets the machine driving left before the save, so the stopped state and the direction 1
    // after loading show that neither comes back from the record.
    machine->SetDirection(-1);
    testsupport::MemoryByteStream first;
    machine->SaveState(first);
    // The record opens with the rails and then the bridges, four bytes each with the low byte
    // first. Changing this order would break the reading of saved machines.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 8), Bytes().I32(4).I32(2).v);
    Ref<DigMachineEntity> loaded = MakeMachine(Stocked(), At(2, 0));
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetRails(), 4);
    EXPECT_EQ(loaded->GetBridges(), 2);
    EXPECT_EQ(loaded->GetMachineState(), DigMachineEntity::kStop);
    EXPECT_EQ(loaded->GetDirection(), 1);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    // Ends after the rails, so the bridges cannot be read and the load must fail.
    testsupport::MemoryByteStream cut(Bytes().I32(4).v);
    EXPECT_FALSE(MakeMachine(Stocked(), At(2, 0))->LoadState(cut));
}

TEST_F(DigMachineTest, ABlockIsDugInItsStrengthTimesTheRatio)
{
    struct Case
    {
        const char* ratio;
        float seconds;
    };
    // The block's extract value of 4 times the ratio 0.5 makes 2 seconds. An empty ratio counts as
    // 0, and the block then falls in the first step.
    const Case cases[] = {{"0.5", 2.0f}, {"", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ratio);
        Paint({"......", "......", "..H...", "######"});
        std::map<std::string, std::string> params = Stocked();
        params["dig_ratio"] = c.ratio;
        Ref<DigMachineEntity> machine = MakeMachine(params, At(1, 2));
        ASSERT_TRUE(machine->CollectDigBlocks());
        // The checks sit inside a condition, so without this mark a list that lacks the block
        // ahead would pass unnoticed.
        bool found = false;
        for (const DigMachineEntity::DigRecord& record : machine->GetDigList())
            if (record.x == At(2, 2).x && record.y == At(2, 2).y)
            {
                found = true;
                EXPECT_FLOAT_EQ(record.strength, c.seconds);
                EXPECT_TRUE(record.diggable);
            }
        ASSERT_TRUE(found) << "the block ahead is listed";
        machine->PrepareBlocks();
        float time = 0.0f;
        Behaviour::NodeStatus status = Behaviour::kRunning;
        // The limit of 100 steps, 25 seconds, turns a dig that never ends into a failed check
        // instead of a hanging test.
        for (int i = 0; i < 100 && status == Behaviour::kRunning; ++i)
        {
            status = machine->DigStep(0.25f);
            time += 0.25f;
        }
        EXPECT_EQ(status, Behaviour::kSuccess);
        EXPECT_EQ(world.GetCell(At(2, 2).x, At(2, 2).y)->front, -1) << "the block is gone";
        // Time moves in steps of 0.25, so even a dig of 0 seconds takes one step. For 2 seconds
        // the two bounds together allow exactly eight steps.
        EXPECT_LE(time, std::max(c.seconds, 0.25f) + 0.01f);
        EXPECT_GE(time, c.seconds - 0.01f);
    }
}

TEST_F(DigMachineTest, AnUnbreakableBlockAheadIsAFailure)
{
    Paint({"......", "......", "..U...", "######"});
    Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 2));
    // Collecting succeeds even though the block cannot be dug; it is CheckFailure, asked
    // afterwards, that turns the block into a failure.
    ASSERT_TRUE(machine->CollectDigBlocks());
    EXPECT_TRUE(machine->CheckFailure());
    EXPECT_FALSE(world.GetBlinks().empty()) << "the block ahead blinks";
}

TEST_F(DigMachineTest, NoManaIsAFailureWithItsAlert)
{
    Paint({"......", "######"});
    Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 0));
    host.mana = 3.0f;
    // With 3 mana left and a price of 2 the machine can still pay, so this first check shows that
    // nothing else on this map counts as a failure.
    EXPECT_FALSE(machine->CheckFailure());
    host.mana = 0.0f;
    EXPECT_TRUE(machine->CheckFailure());
    EXPECT_TRUE(machine->GetInfoPanel()->HasAlert("mana"));
}

TEST_F(DigMachineTest, RailsAndBridgesAreLaidOrRaiseTheirAlerts)
{
    struct Case
    {
        const char* description;
        std::vector<std::string> rows;
        int32_t rails;
        int32_t bridges;
        bool clear;
        int32_t railsAfter;
        int32_t bridgesAfter;
        std::vector<std::string> alerts;
    };
    // Laying uses one rail per call, and one bridge as well where the ground is missing: 3 and 2
    // become 2 and 2 on flat ground, 2 and 1 over the gap. In the last case the rail is spent, 3
    // to 2, before the missing bridge stops the machine.
    const Case cases[] = {
        {"flat ground, stocked", {"......", "######"}, 3, 2, true, 2, 2, {}},
        {"flat ground, no rails", {"......", "######"}, 0, 5, false, 0, 5, {"rail"}},
        {"a gap ahead", {"......", "###.##"}, 3, 2, true, 2, 1, {}},
        {"a gap and no bridges", {"......", "###.##"}, 3, 0, false, 2, 0, {"bridge"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Painting again also clears away what the previous case laid on the map.
        Paint(c.rows);
        Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 0));
        machine->SetRails(c.rails);
        machine->SetBridges(c.bridges);
        EXPECT_EQ(machine->LayRailAndBridge(), c.clear);
        EXPECT_EQ(machine->GetRails(), c.railsAfter);
        EXPECT_EQ(machine->GetBridges(), c.bridgesAfter);
        EXPECT_EQ(machine->GetInfoPanel()->GetAlerts(), c.alerts);
    }
}

TEST_F(DigMachineTest, FullStockAfterAFailureLetsTheMachineDriveOn)
{
    Paint({"......", "######"});
    Ref<DigMachineEntity> machine = MakeMachine(Stocked(), At(1, 0));
    machine->SetRails(0);
    machine->SetMachineState(DigMachineEntity::kMove);
    // The machine has to run out while laying first; this is what makes CanMove wait for a full
    // stock.
    EXPECT_FALSE(machine->LayRailAndBridge());
    EXPECT_FALSE(machine->CanMove());
    machine->SetRails(9);
    // Nine of ten are not enough, although a single rail would do for the next cell. The bridges
    // are at 0 throughout and do not hold the machine back, since the rails were what ran out.
    EXPECT_FALSE(machine->CanMove());
    machine->SetRails(10);
    EXPECT_TRUE(machine->CanMove());
}

TEST_F(DigMachineTest, TheManaTaskPaysEachIntervalWhileDriving)
{
    Paint({"......", "######"});
    std::map<std::string, std::string> params = Stocked();
    Ref<DigMachineEntity> machine = MakeMachine(params, At(1, 0));
    machine->SetMachineState(DigMachineEntity::kMove);
    // 120 steps of 0.1 are 12 seconds, which lies well clear of both the payment at 10 and the
    // next one due at 15, so rounding in the sum cannot change the count. The task is advanced
    // alone, without Update, so the machine stays in its driving state.
    for (int i = 0; i < 120; ++i)
        machine->AdvanceManaTask(0.1f);
    EXPECT_EQ(host.payments, 2) << "at 5 and 10 seconds";
    // Two payments of 2 take the host from 10 to 6.
    EXPECT_FLOAT_EQ(host.mana, 6.0f);
    EXPECT_EQ(host.texts, (std::vector<std::string>{"gfx/ui/icons/mana_blue - 1", "gfx/ui/icons/mana_blue - 1"}));
    // Standing, nothing is paid.
    machine->SetMachineState(DigMachineEntity::kStop);
    // Another 12 seconds would bring further payments if the task still charged a standing
    // machine.
    for (int i = 0; i < 120; ++i)
        machine->AdvanceManaTask(0.1f);
    EXPECT_EQ(host.payments, 2);
}
} // namespace
