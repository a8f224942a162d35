// The working device: on and off by the in-use flag with its switch-off timer, the effect
// entries, the record of files from before the health pair, "dust" on destruction and the
// lookup by cell.
#include "Source/Game/buildings/DeviceEntity.h"
#include "Source/Game/items/Item.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/OldPlacedEntityRecord.h"

#include <gtest/gtest.h>

namespace
{
using roomtest::RoomTest;
using testsupport::Bytes;

// The in-use flag of a cell links a device with whoever works at it: a worker sets the flag, and
// Update reads it, switches the look and clears it when the timer runs out. The tests play the
// worker through SetInUse and pass time by calling Update with chosen steps. Most devices here
// only know their template and cell and are not placed in the world, which is enough for timing,
// records and dust. The lookup by cell needs a properly placed device, so its test goes through
// the world.
class DeviceEntityTest : public RoomTest
{
protected:
    // The extra reference in items keeps the template alive when a caller passes on only the bare
    // pointer, as MakeDevice does with the temporary result.
    Ref<Item> MakeItem(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        items.push_back(item);
        return item;
    }
    Ref<DeviceEntity> MakeDevice(const char* properties, const CellPos& cell)
    {
        Ref<DeviceEntity> device(new DeviceEntity());
        device->SetItem(MakeItem(properties).Get());
        device->SetCellXY(cell.x, cell.y);
        return device;
    }
    bool InUse(const CellPos& cell) const { return world.TestCellFlags(cell.x, cell.y, DeviceEntity::kInUseFlag); }
    void SetInUse(const CellPos& cell) { world.SetCellFlags(cell.x, cell.y, DeviceEntity::kInUseFlag); }

    std::vector<Ref<Item>> items;
};

TEST_F(DeviceEntityTest, TheDeviceWorksUntilTenSecondsAfterItSwitchedOn)
{
    Paint({"www"});
    const CellPos at = At(1, 0);
    Ref<DeviceEntity> device = MakeDevice("device", at);
    // A flag left from before is cleared by the first update: a placed device starts idle.
    SetInUse(at);
    device->Update(0.1f);
    EXPECT_FALSE(InUse(at));
    EXPECT_EQ(device->GetWorkingState(), DeviceEntity::kStateIdle);
    EXPECT_FLOAT_EQ(device->GetSwitchOffTimer(), -1.0f) << "the timer runs only after switching on";

    // A dwarf works 2 seconds and leaves: the flag stays until the device clears it.
    SetInUse(at);
    device->Update(0.1f);
    EXPECT_EQ(device->GetWorkingState(), DeviceEntity::kStateWorking);
    // The count begins with the 0.1 of the update that switched the device on. Steps of 0.25 bring
    // it to 9.85, still below ten seconds, and the next step makes 10.1 and passes the limit.
    float elapsed = 0.1f;
    while (elapsed < 9.85f)
    {
        device->Update(0.25f);
        elapsed += 0.25f;
        ASSERT_EQ(device->GetWorkingState(), DeviceEntity::kStateWorking) << elapsed;
    }
    EXPECT_TRUE(InUse(at));
    device->Update(0.25f);
    EXPECT_FALSE(InUse(at)) << "cleared 10 seconds after switching on";
    EXPECT_EQ(device->GetWorkingState(), DeviceEntity::kStateWorking) << "the flag is read before it is cleared";
    // This update is the first to find the flag cleared, so the working look lasts one update
    // longer than the flag.
    device->Update(0.1f);
    EXPECT_EQ(device->GetWorkingState(), DeviceEntity::kStateIdle);
}

TEST_F(DeviceEntityTest, ADwarfThatKeepsWorkingKeepsTheDeviceOn)
{
    Paint({"www"});
    const CellPos at = At(1, 0);
    Ref<DeviceEntity> device = MakeDevice("device", at);
    device->Update(0.1f);
    // Frames of 0.2 seconds make 20 seconds in all. Frame 49 ends right at 10.0, where rounding
    // could go either way, so the check on the flag begins with frame 50 at 10.2.
    for (int frame = 0; frame < 100; ++frame)
    {
        // The flag is set again before each update. As Update reads it before clearing it, the
        // device goes on working although its timer has long run out.
        SetInUse(at);
        device->Update(0.2f);
        ASSERT_EQ(device->GetWorkingState(), DeviceEntity::kStateWorking) << frame;
        // Past the first 10 seconds the device clears the flag on every frame.
        if (frame >= 50)
        {
            ASSERT_FALSE(InUse(at)) << frame;
        }
    }
}

TEST(DeviceEffectsTest, EntriesNeedThreeFieldsAndOnMarksTheWorkingLook)
{
    struct Case
    {
        const char* text;
        std::vector<std::tuple<std::string, std::string, bool>> entries;
    };
    // Entries are split at commas and fields at backslashes. An entry with two or four fields is
    // dropped without harming its neighbours, and only the exact lower-case word on sets the mark,
    // so ON gives false.
    const Case cases[] = {
        {"", {}},
        {"bone1\\fire\\on", {{"bone1", "fire", true}}},
        {"bone1\\fire\\off,bone2\\smoke\\idle", {{"bone1", "fire", false}, {"bone2", "smoke", false}}},
        {"bone1\\fire,bone2\\smoke\\on", {{"bone2", "smoke", true}}},
        {"a\\b\\on\\extra,c\\d\\ON", {{"c", "d", false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<DeviceEntity::EffectEntry> entries = DeviceEntity::ParseEffects(c.text);
        // The sizes are asserted first because the loop below indexes both lists with the same i.
        ASSERT_EQ(entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].bone, std::get<0>(c.entries[i]));
            EXPECT_EQ(entries[i].effect, std::get<1>(c.entries[i]));
            EXPECT_EQ(entries[i].on, std::get<2>(c.entries[i]));
        }
    }
}

TEST_F(DeviceEntityTest, TheAttackableAnswersAndTheTemplatesHealth)
{
    Paint({"www"});
    // The template's health is read under the key healt, spelled just so; without the key a device
    // has 50.
    Ref<DeviceEntity> device = MakeDevice("device,healt=120", At(1, 0));
    EXPECT_EQ(device->GetType(), 0x1038);
    EXPECT_TRUE(device->IsType(0x1038));
    EXPECT_EQ(device->GetTargetSize(), vec2i(80, 60));
    EXPECT_FLOAT_EQ(device->GetHealth(), 120.0f);
    EXPECT_FLOAT_EQ(MakeDevice("device", At(0, 0))->GetMaxHealth(), 50.0f);
}

TEST_F(DeviceEntityTest, TheRecordRoundTripsAndOlderFilesKeepTheTemplatesHealth)
{
    Paint({"www"});
    Ref<DeviceEntity> device = MakeDevice("device,healt=80", At(1, 0));
    // Differs from the template's 80, so a loaded 33 can only have come from the record.
    device->SetHealth(33.0f);
    testsupport::MemoryByteStream first;
    device->SaveState(first);
    Ref<DeviceEntity> loaded = MakeDevice("device,healt=80", At(0, 0));
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 33.0f);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // A file of version 265: the placed entity's record alone, in its old form.
    const Bytes placed = testsupport::OldPlacedEntityRecord();
    {
        // The older version applies until the end of this block; the cut record below is read
        // under a version of its own.
        const FileUtils::LoadVersionScope scope(265);
        Ref<DeviceEntity> old = MakeDevice("device,healt=80", At(0, 0));
        testsupport::MemoryByteStream stream(placed.v);
        ASSERT_TRUE(old->LoadState(stream));
        EXPECT_EQ(old->GetIdentifier(), 77u);
        EXPECT_FLOAT_EQ(old->GetHealth(), 80.0f) << "no health pair before it was saved";
    }
    // A cut health pair is refused.
    const FileUtils::LoadVersionScope scope(SaveVersion::kDeviceHealth);
    // Holds a single float, four bytes, where the pair needs two.
    testsupport::MemoryByteStream cut(Bytes().F32(12.0f).v);
    EXPECT_FALSE(MakeDevice("device", At(0, 0))->LoadState(cut));
}

TEST_F(DeviceEntityTest, ADestroyedDeviceLeavesItsDustExceptOnANetworkCopy)
{
    Paint({"www"});
    struct Case
    {
        const char* dust;
        bool copy;
        float health;
        const char* block;
    };
    // Dust appears only in the first case. The others fail one condition each: a network copy, no
    // name, a name that is no block, and health left at 5.
    const Case cases[] = {
        {"rock", false, 0.0f, "rock"},     {"rock", true, 0.0f, nullptr},  {"", false, 0.0f, nullptr},
        {"nothing", false, 0.0f, nullptr}, {"rock", false, 5.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.dust) + (c.copy ? " copy" : "") + " " + std::to_string(c.health));
        const CellPos at = At(1, 0);
        // The cases share one cell, and the rock of the first would still lie there and spoil the
        // cases that expect -1.
        world.GetCell(at.x, at.y)->front = -1;
        Ref<DeviceEntity> device = MakeDevice("device", at);
        // Set after the template was attached, so the name has to be looked up when the device is
        // destroyed.
        device->GetItem()->params[HashString("dust")] = String(c.dust);
        device->SetFlag(c.copy ? 1 : 0);
        device->SetHealth(c.health);
        // The answer is true with or without dust; the cell's front block tells the cases apart.
        EXPECT_TRUE(device->OnCrash());
        const int32_t front = world.GetCell(at.x, at.y)->front;
        if (c.block)
            EXPECT_EQ(front, Block(c.block).id);
        else
            EXPECT_EQ(front, -1);
    }
}

TEST_F(DeviceEntityTest, FindAtGivesThePlacedDeviceOfTheCell)
{
    Paint({"www"});
    Ref<Item> item = MakeItem("device");
    Ref<DeviceEntity> device(new DeviceEntity());
    device->SetItem(item.Get());
    // Placing the device through the world is what lets FindAt see it; giving it a cell, as
    // MakeDevice does, is not placing it. The world uses the entity passed in and returns that
    // same one.
    ASSERT_EQ(world.CreateItemEntity(item.Get(), At(1, 0), device.Get(), -1), device.Get());
    EXPECT_EQ(DeviceEntity::FindAt(vec2i(At(1, 0).x, At(1, 0).y)), device.Get());
    EXPECT_EQ(DeviceEntity::FindAt(vec2i(At(0, 0).x, At(0, 0).y)), nullptr);
}
} // namespace
