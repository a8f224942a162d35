// The totem: comfort words and moods, its room and hint, its cells and attackable answers, and its
// record with the files from before it carried health.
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

// The fixture offers two kinds of totem: Paint makes one for each T on a map and keeps it in
// totems, while MakeTotem builds one by hand from a property text, without a place on the map.
class TotemEntityTest : public RoomTest
{
protected:
    // A totem of a template with the given properties.
    Ref<TotemEntity> MakeTotem(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        items.push_back(item);
        Ref<TotemEntity> totem(new TotemEntity());
        totem->SetItem(item.Get());
        return totem;
    }
    // Keeps the templates alive until the test ends, since the local reference in MakeTotem is
    // gone when it returns.
    std::vector<Ref<Item>> items;
};

TEST(TotemComfortTest, ComfortGivesTheWordAndTheMood)
{
    struct Case
    {
        float comfort;
        const char* word;
        int32_t mood;
    };
    // The values sit close to each limit. The word changes at 20, where 20 already belongs to
    // ComfortMod, but 35, 50 and 70 still belong to the lower word: 35.0 is ComfortMod and 35.5 is
    // ComfortAvg. ComfortNone and ComfortPoor share mood 0, so there are six words for five moods.
    const Case cases[] = {
        {0.0f, "ComfortNone", 0},  {5.0f, "ComfortPoor", 0}, {19.9f, "ComfortPoor", 0}, {20.0f, "ComfortMod", 1},
        {35.0f, "ComfortMod", 1},  {35.5f, "ComfortAvg", 2}, {50.0f, "ComfortAvg", 2},  {50.5f, "ComfortGood", 3},
        {70.0f, "ComfortGood", 3}, {70.5f, "ComfortEx", 4},  {100.0f, "ComfortEx", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.comfort);
        EXPECT_STREQ(TotemEntity::ComfortWordKey(c.comfort), c.word);
        EXPECT_EQ(TotemEntity::MoodLevelFor(c.comfort), c.mood);
    }
}

TEST_F(TotemEntityTest, HealthComesFromTheTemplate)
{
    EXPECT_FLOAT_EQ(MakeTotem("healt=80")->GetMaxHealth(), 80.0f);
    EXPECT_FLOAT_EQ(MakeTotem("healt=80")->GetHealth(), 80.0f);
    // Without the property the totem falls back to 50.
    EXPECT_FLOAT_EQ(MakeTotem("")->GetHealth(), 50.0f);
}

TEST_F(TotemEntityTest, TheTotemTakesItsCellAndTheOneAbove)
{
    Paint({"www", "www", "www"});
    Ref<TotemEntity> totem = MakeTotem("");
    totem->SetCellXY(At(1, 1).x, At(1, 1).y);
    // The area is one cell wide and two high, reaching upwards from the totem's own cell. The
    // cells below and beside it are not part of it.
    EXPECT_TRUE(totem->ContainsCell(vec2i(At(1, 1).x, At(1, 1).y)));
    EXPECT_TRUE(totem->ContainsCell(vec2i(At(1, 0).x, At(1, 0).y)));
    EXPECT_FALSE(totem->ContainsCell(vec2i(At(1, 2).x, At(1, 2).y)));
    EXPECT_FALSE(totem->ContainsCell(vec2i(At(0, 1).x, At(0, 1).y)));
}

TEST_F(TotemEntityTest, TheAttackableAnswers)
{
    Ref<TotemEntity> totem = MakeTotem("");
    EXPECT_EQ(totem->GetType(), 0x1000);
    EXPECT_EQ(totem->GetHostility(), 2);
    EXPECT_EQ(totem->GetClan(), 4) << "alone";
    EXPECT_EQ(totem->GetTargetSize(), vec2i(60, 120));
    EXPECT_TRUE(totem->IsType(0x1000)) << "the building category";
    EXPECT_FALSE(totem->IsType(0x8000));
    totem->SetFlag(1);
    // Flag 1 changes the type code, but the building category remains: 0x1810 still contains the
    // bit 0x1000, so IsType accepts both.
    EXPECT_EQ(totem->GetType(), 0x1810) << "another player's totem";
    EXPECT_TRUE(totem->IsType(0x1810));
    EXPECT_TRUE(totem->IsType(0x1000));
}

TEST_F(TotemEntityTest, ATotemSearchesForItsRoomAndLetsGoOfAGoneRoom)
{
    Paint({
        "#######",
        "#wwwww#",
        "#wwTww#",
        "#wwwww#",
        "#######",
    });
    TotemEntity* totem = totems[0].Get();
    // An update of zero seconds is enough to start the search, as the first check does not wait
    // for its second to pass.
    totem->Update(0.0f);
    ASSERT_EQ(houses->GetJobs().size(), 1u) << "the first update and the first check ask for one search";
    EXPECT_EQ(houses->GetJobs()[0]->GetStart(), At(3, 2));
    RunSearches();
    House* room = houses->FindRoomAt(At(3, 2));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(totem->GetRoom(), room) << "the finished search binds the totem";
    // The comfort shown is the room's rating times 100, refreshed by the check after a full
    // second.
    totem->Update(1.0f);
    EXPECT_FLOAT_EQ(totem->GetShownComfort(), room->rating * 100.0f);
    EXPECT_EQ(host.cellTexts.count({At(3, 2).x, At(3, 2).y}), 1u);
    EXPECT_EQ(totem->GetMoodLevel(), -1) << "moods need the skeleton";

    // The registry drops a removed room and lets go of the totem; the totem searches again.
    room->removed = true;
    houses->Update(0.0f);
    EXPECT_EQ(totem->GetRoom(), nullptr);
    // Two halves make up the one-second interval: the first must not start a search, the second
    // must.
    totem->Update(0.5f);
    EXPECT_TRUE(houses->GetJobs().empty()) << "the totem checks once a second";
    totem->Update(0.5f);
    EXPECT_EQ(houses->GetJobs().size(), 1u);
    // Removes the waiting job, so the stray room below is the only one the totem could be bound
    // to.
    houses->Clear();

    // A room that is bound but not registered is dropped at the next check.
    Ref<House> stray(new House());
    totem->SetRoom(stray.Get());
    totem->Update(1.0f);
    EXPECT_EQ(totem->GetRoom(), nullptr);
}

TEST_F(TotemEntityTest, TheHintNamesTheComfortOfTheRoom)
{
    Paint({"wTw"});
    TotemEntity* totem = totems[0].Get();
    Ref<House> room(new House());
    // A rating of 0.35 is shown as 35. The room is in no registry, so the test calls UpdateHint
    // directly; a full update could drop the room at its check.
    room->rating = 0.35f;
    totem->SetRoom(room.Get());
    totem->UpdateHint();
    EXPECT_FLOAT_EQ(totem->GetShownComfort(), 35.0f);
    const auto at = std::make_pair(At(1, 0).x, At(1, 0).y);
    ASSERT_EQ(host.cellTexts.count(at), 1u);
    EXPECT_FALSE(host.cellTexts[at].empty());
    // The same comfort again shows nothing new; without the HUD's hints nothing is shown.
    host.cellTexts.clear();
    totem->UpdateHint();
    EXPECT_TRUE(host.cellTexts.empty());
    // With the hints off, the shown comfort still moves on to 50 and only the text is left out.
    host.hints = false;
    room->rating = 0.5f;
    totem->UpdateHint();
    EXPECT_TRUE(host.cellTexts.empty());
    EXPECT_FLOAT_EQ(totem->GetShownComfort(), 50.0f);
    // The totem takes its text away when it goes.
    host.hints = true;
    // The rating has to change once more, because an unchanged comfort would write no text that
    // the totem could take away.
    room->rating = 0.6f;
    totem->UpdateHint();
    totems.clear();
    // Taking the text away means setting an empty one, so the cell still has its entry in the
    // host.
    ASSERT_EQ(host.cellTexts.count(at), 1u);
    EXPECT_TRUE(host.cellTexts[at].empty());
}

TEST_F(TotemEntityTest, TheRecordRoundTripsAndOldFilesKeepTheTemplatesHealth)
{
    Paint({"www"});
    Ref<TotemEntity> totem = MakeTotem("healt=80");
    totem->SetCellXY(At(1, 0).x, At(1, 0).y);
    totem->SetHealth(33.0f);
    testsupport::MemoryByteStream first;
    totem->SaveState(first);
    // Guards the range below, which takes the first eight bytes: the health and then the maximum
    // health, both as 32-bit floats.
    ASSERT_GE(first.Bytes().size(), 8u);
    EXPECT_EQ(Bytes().F32(33.0f).F32(80.0f).v, std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 8));

    Ref<TotemEntity> loaded = MakeTotem("healt=80");
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 33.0f);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    // A file of version 265: the placed entity's record alone, in its old form (block index,
    // no owner colour, a 32-bit id, position, size and flags in the entity part).
    const Bytes placed = testsupport::OldPlacedEntityRecord();
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        float health;
    };
    // The older layout has no health, so the template's 80 stays. The newer one puts 12 and 90
    // before the same placed record. The id 77 and the x of 100 come out right only when reading
    // that record starts at the correct byte.
    const Case cases[] = {
        {SaveVersion::kTotemHealth - 1, placed.v, 80.0f},
        {SaveVersion::kTotemHealth, Bytes().F32(12.0f).F32(90.0f).Append(placed.v).v, 12.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const FileUtils::LoadVersionScope scope(c.version);
        Ref<TotemEntity> old = MakeTotem("healt=80");
        testsupport::MemoryByteStream stream(c.bytes);
        ASSERT_TRUE(old->LoadState(stream));
        EXPECT_FLOAT_EQ(old->GetHealth(), c.health);
        EXPECT_EQ(old->GetIdentifier(), 77u);
        EXPECT_FLOAT_EQ(old->GetTransform()->GetPosition().x, 100.0f);
    }
    // A record cut short is refused.
    {
        const FileUtils::LoadVersionScope scope(SaveVersion::kTotemHealth);
        // The stream has the health but ends before the maximum, so the load must report failure.
        testsupport::MemoryByteStream cut(Bytes().F32(12.0f).v);
        EXPECT_FALSE(MakeTotem("")->LoadState(cut));
    }
}

TEST_F(TotemEntityTest, AnAttackedTotemCrashesOnceAtNoHealth)
{
    Ref<TotemEntity> totem = MakeTotem("healt=10");
    totem->ApplyDamage(nullptr, 4.0f, 0);
    EXPECT_FLOAT_EQ(totem->GetHealth(), 6.0f);
    EXPECT_FALSE(totem->HasCrashed());
    // The first hit leaves 6 of 10. The second takes 7, more than is left, so the totem crashes
    // and is marked for removal.
    totem->ApplyDamage(nullptr, 7.0f, 0);
    EXPECT_TRUE(totem->HasCrashed());
    EXPECT_TRUE(totem->IsRemoveMarked());
    EXPECT_FALSE(totem->IsAlive());
}
} // namespace
