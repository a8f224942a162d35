// The animal trap: what it catches and what walks over it, its opening delay, holding and
// reopening, wearing out, the creature kept idle in the cage, the caught id from the host and its
// record in the forms of older files.
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/AnimalTrapEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/ObjectServices.h"
#include "Source/Game/render/Render.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Puts a trap and registered creatures into cells of a small world, advances the trap with Run and
// checks its state, caught id and catch count. The trap finds its animal among EnemyManager's
// active creatures, so a creature has to be registered there to be caught or to stay caught.
// Update takes the trap from open to closing and from closed to opening; the tests complete those
// two moves themselves with SetState. The fixture owns the creatures, traps and items until the
// test ends.
class AnimalTrapTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="hare"><params><healt value="5"/><can_catch value="true"/></params></creature>
            <creature name="bear"><params><healt value="50"/></params></creature>)");
        EnemyManager::Instance();
        // The entities' cells are the world's.
        Config::Instance()->blocksize = world.GetCellSize();
    }
    void TearDown() override
    {
        for (creaturetest::RecordingCreature* creature : creatures)
        {
            // Unregistering comes before the delete, or the manager would keep a pointer to a
            // freed creature. Some tests have already removed theirs, so this can be a second
            // removal.
            EnemyManager::Instance()->RemoveActive(creature);
            delete creature;
        }
        traps.clear();
        EnemyManager::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    AnimalTrapEntity* Trap(const char* properties = "animal_trap", const vec2i& cell = vec2i(4, 2))
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        // The fixture keeps its own reference, so the raw pointer given to SetItem stays valid for
        // the whole test. The returned trap is likewise held by traps and must not be deleted by
        // the caller.
        items.push_back(item);
        Ref<AnimalTrapEntity> trap(new AnimalTrapEntity());
        trap->SetItem(item.Get());
        trap->SetCellXY(cell.x, cell.y);
        traps.push_back(trap);
        return trap.Get();
    }
    // A registered creature of the kind in the cell, dx units right of the cell's centre.
    creaturetest::RecordingCreature* Animal(const char* kind, const vec2i& cell, float dx = 0.0f)
    {
        creaturetest::RecordingCreature* creature = Make(kind, cell);
        creature->SetPosition(vec2f(creature->GetPosition().x + dx, creature->GetPosition().y));
        EnemyManager::Instance()->AddActive(creature);
        creatures.push_back(creature);
        return creature;
    }
    static uint64_t IdOf(const Creature* creature) { return creature->GetIdentity()->GetIdentifier(); }
    // Frames of dt until the seconds have passed.
    static void Run(AnimalTrapEntity* trap, float seconds, float dt = 0.5f)
    {
        // Whole frames only: 5.5 seconds at 0.5 are 11 updates, and a time that is no multiple of
        // dt is overshot by part of a frame.
        for (float t = 0.0f; t < seconds; t += dt)
            trap->Update(dt);
    }

    std::vector<Ref<Item>> items;
    std::vector<Ref<AnimalTrapEntity>> traps;
    // Raw pointers owned by the fixture; TearDown deletes them.
    std::vector<creaturetest::RecordingCreature*> creatures;
};

TEST_F(AnimalTrapTest, CatchesOnlyACatchableFreeAnimalOnItsSpot)
{
    struct Case
    {
        const char* what;
        const char* kind;
        bool farm;
        vec2i cell;
        float dx;
        bool caught;
    };
    const Case cases[] = {
        {"a catchable animal on the trap", "hare", false, vec2i(4, 2), 0.0f, true},
        {"just inside the reach", "hare", false, vec2i(4, 2), 9.5f, true},
        {"10 units off is too far", "hare", false, vec2i(4, 2), 10.0f, false},
        {"a creature that cannot be caught", "bear", false, vec2i(4, 2), 0.0f, false},
        {"an animal of a farm", "hare", true, vec2i(4, 2), 0.0f, false},
        {"another cell", "hare", false, vec2i(5, 2), 0.0f, false},
    };
    for (const Case& c : cases)
    {
        AnimalTrapEntity* trap = Trap();
        creaturetest::RecordingCreature* animal = Animal(c.kind, c.cell, c.dx);
        animal->SetCaughtByFarm(c.farm);
        // The animal is in place from the first frame, yet the trap must still be open, as the
        // catch delay has only begun. The reach is exclusive: 9.5 units catch and 10 do not.
        trap->Update(0.1f);
        ASSERT_TRUE(trap->IsState(AnimalTrapEntity::kOpen)) << c.what;
        // A new trap waits like an opened one.
        Run(trap, AnimalTrapEntity::kCatchDelay + 0.5f);
        EXPECT_EQ(trap->IsState(AnimalTrapEntity::kClosing), c.caught) << c.what;
        EXPECT_EQ(trap->GetCaughtId(), c.caught ? IdOf(animal) : 0u) << c.what;
        EXPECT_EQ(trap->GetCatches(), c.caught ? 1 : 0) << c.what;
        // An animal left registered on the spot could be caught by the next case's trap and spoil
        // its result.
        EnemyManager::Instance()->RemoveActive(animal);
    }
}

TEST_F(AnimalTrapTest, HoldsItsAnimalAndReopensWithADelay)
{
    AnimalTrapEntity* trap = Trap();
    creaturetest::RecordingCreature* hare = Animal("hare", vec2i(4, 2));
    Run(trap, 5.5f);
    ASSERT_EQ(trap->GetCaughtId(), IdOf(hare));
    trap->SetState(AnimalTrapEntity::kClosed);
    Run(trap, 3.0f);
    EXPECT_TRUE(trap->IsClosed()) << "the living animal stays caught";

    // The caged animal is kept idle by its own update.
    hare->Stop();
    // The trap is not updated between Stop and the check, so the idle state can only come from the
    // creature's own update.
    hare->Update(0.1f);
    EXPECT_EQ(hare->GetState(), AI::kStateTimedIdle);

    hare->Die();
    // The hare is still registered, so it is its death and not a failed lookup that opens the
    // trap.
    trap->Update(0.1f);
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kOpening)) << "a dead animal frees the trap";
    trap->SetState(AnimalTrapEntity::kOpen);
    // Reaching kOpen clears the caught id and starts the catch delay again, which keeps the trap
    // from snapping shut at once.
    EXPECT_EQ(trap->GetCaughtId(), 0u);
    EXPECT_FLOAT_EQ(trap->GetCatchDelay(), AnimalTrapEntity::kCatchDelay);

    // During the five seconds after opening nothing is caught.
    creaturetest::RecordingCreature* second = Animal("hare", vec2i(4, 2));
    // 4.5 seconds leave half a second of the delay; the next run brings the total to 5.5 and the
    // catch happens. The dead hare in the same cell is passed over.
    Run(trap, 4.5f);
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kOpen));
    Run(trap, 1.0f);
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kClosing));
    EXPECT_EQ(trap->GetCaughtId(), IdOf(second));

    // An id that names no registered creature counts as gone; the player's use reopens it too.
    trap->SetState(AnimalTrapEntity::kClosed);
    // The second hare is alive but can no longer be found by its id.
    EnemyManager::Instance()->RemoveActive(second);
    trap->Update(0.1f);
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kOpening));
    trap->SetState(AnimalTrapEntity::kClosed);
    trap->Reopen();
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kOpening));
    trap->SetState(AnimalTrapEntity::kOpen);
    trap->Reopen();
    EXPECT_TRUE(trap->IsState(AnimalTrapEntity::kOpen)) << "an open trap stays open";
}

TEST_F(AnimalTrapTest, WearsOutWhenItOpensAfterItsLastCatch)
{
    struct Case
    {
        const char* properties;
        int32_t catches;
    };
    // Without a count property the trap lasts for 3 catches; count=2 overrides that.
    for (const Case c : {Case{"animal_trap", 3}, Case{"animal_trap,count=2", 2}})
    {
        AnimalTrapEntity* trap = Trap(c.properties);
        for (int32_t i = 1; i <= c.catches; ++i)
        {
            creaturetest::RecordingCreature* hare = Animal("hare", vec2i(4, 2));
            Run(trap, 6.0f);
            ASSERT_EQ(trap->GetCatches(), i) << c.properties;
            trap->SetState(AnimalTrapEntity::kClosed);
            hare->Die();
            trap->Update(0.1f);
            // Wear is decided on entering kOpen, not at the catch. With 3 catches allowed, the
            // openings after the first and second leave the trap unmarked and the third marks it
            // for removal.
            trap->SetState(AnimalTrapEntity::kOpen);
            EXPECT_EQ(trap->IsRemoveMarked(), i == c.catches) << c.properties << " after catch " << i;
        }
        EXPECT_FLOAT_EQ(trap->GetRemovalDelay(), AnimalTrapEntity::kRemovalTime);
        const int32_t catches = trap->GetCatches();
        Animal("hare", vec2i(4, 2));
        Run(trap, 6.0f);
        EXPECT_EQ(trap->GetCatches(), catches) << "a worn-out trap catches nothing";
    }
}

TEST_F(AnimalTrapTest, FindsTheTrapAtACellAndTakesTheHostsCaughtId)
{
    AnimalTrapEntity* first = Trap("animal_trap", vec2i(3, 2));
    // Of two traps in one cell, the search must return the one placed first.
    Trap("animal_trap", vec2i(3, 2));
    EXPECT_EQ(FindAnimalTrapAtCell(vec2i(3, 2)), first);
    EXPECT_EQ(FindAnimalTrapAtCell(vec2i(4, 2)), nullptr);
    EXPECT_EQ(FindAnimalTrapAtCell(vec2i(-1, 2)), nullptr) << "outside the grid";

    const uint64_t id = 0x123456789ABCDEF0ull;
    NetParamValue value;
    value.kind = NetParamValue::kIntPair;
    // The 64-bit id travels as two 32-bit halves: a holds 0x9ABCDEF0 and b holds 0x12345678. As a
    // signed number a is negative, so the receiver must join the halves unsigned; sign extension
    // would overwrite the upper half with ones.
    value.a = static_cast<int32_t>(static_cast<uint32_t>(id));
    value.b = static_cast<int32_t>(static_cast<uint32_t>(id >> 32));
    first->ReceiveParam(HashName("NET_PARAM_CATCHED_UID"), value);
    EXPECT_EQ(first->GetCaughtId(), id);

    // A replica follows the host and never catches by itself.
    first->SetFlag(1);
    // A free hare on the trap's own cell for 6 seconds would be caught by a trap that is not a
    // replica.
    Animal("hare", vec2i(3, 2));
    Run(first, 6.0f);
    EXPECT_EQ(first->GetCatches(), 0);
}

// The placed entity's record as files before 414 hold it (a 32-bit id), with the owner colour and
// the identity flag from 300 on.
std::vector<uint8_t> OldPlacedRecord(int version)
{
    testsupport::Bytes b;
    b.U8(0).F32(-1.0f).I32(-1).U8(0);
    // The later fields sit in the middle of the record, so each must be written exactly when the
    // version has it, or everything behind it shifts. The 77 further on is the identifier that the
    // load test expects.
    if (version >= SaveVersion::kItemEntityOwnerColour)
        b.I32(-1);
    b.I32(0x7FFFFFFF).I32(77);
    if (version >= SaveVersion::kIdentityFlag)
        b.U8(0);
    b.U8(0).F32(100.0f).F32(60.0f).U8(1).F32(60.0f).F32(60.0f).U8(1).I32(0);
    return b.v;
}

TEST_F(AnimalTrapTest, RecordRoundTripsAndReadsOlderForms)
{
    AnimalTrapEntity* trap = Trap();
    Animal("hare", vec2i(4, 2));
    Run(trap, 5.5f);
    ASSERT_NE(trap->GetCaughtId(), 0u);
    testsupport::MemoryByteStream first;
    trap->SaveState(first);
    // The record opens with the catch count in 4 bytes and the caught id in 8, before the placed
    // entity's part.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 12),
              testsupport::Bytes().I32(1).U64(trap->GetCaughtId()).v);
    first.Rewind();
    AnimalTrapEntity* loaded = Trap();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(first.Position(), first.Bytes().size());
    EXPECT_EQ(loaded->GetCaughtId(), trap->GetCaughtId());
    EXPECT_EQ(loaded->GetCatches(), 1);
    // Loading does not enter the saved state but leaves it pending. Saving again before any update
    // must still write it, as the byte comparison below requires.
    EXPECT_EQ(loaded->GetPendingState().Hash(), AnimalTrapEntity::kClosing.Hash());
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        int32_t catches;
        uint64_t caught;
    };
    // The two oldest forms begin with five bytes, the 9s, that appear in none of the checked
    // values. The first then has only the id, so catches read as 0; the second has count and id.
    // The third drops the five bytes and ends with eight more after the placed record.
    const Case cases[] = {
        {"before catches were counted", SaveVersion::kTrapCatches - 1,
         testsupport::Bytes().I32(9).U8(9).I32(55).Append(OldPlacedRecord(SaveVersion::kTrapCatches - 1)).v, 0, 55},
        {"before the state record", SaveVersion::kTrapStateRecord - 1,
         testsupport::Bytes().I32(9).U8(9).I32(2).I32(56).Append(OldPlacedRecord(SaveVersion::kTrapStateRecord - 1)).v,
         2, 56},
        {"with the state record and a 32-bit id", SaveVersion::kObjectId64 - 1,
         testsupport::Bytes().I32(1).I32(57).Append(OldPlacedRecord(SaveVersion::kObjectId64 - 1)).U64(0).v, 1, 57},
    };
    for (const Case& c : cases)
    {
        // The load version holds as long as this object lives, so it must be in place before
        // LoadState, also for the shortened copies.
        const FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(c.bytes);
        AnimalTrapEntity* old = Trap();
        ASSERT_TRUE(old->LoadState(in)) << c.what;
        EXPECT_EQ(in.Position(), c.bytes.size()) << c.what;
        EXPECT_EQ(old->GetCatches(), c.catches) << c.what;
        EXPECT_EQ(old->GetCaughtId(), c.caught) << c.what;
        EXPECT_EQ(old->GetIdentifier(), 77u) << c.what;
        // Each cut short fails.
        for (size_t cut = 0; cut < c.bytes.size(); cut += 5)
        {
            // Cuts run from the empty record upwards in steps of 5, each into a new trap, so
            // nothing read by an earlier attempt can help a later one.
            testsupport::MemoryByteStream shorter(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + cut));
            EXPECT_FALSE(Trap()->LoadState(shorter)) << c.what << " cut at " << cut;
        }
    }

    // An old trap without a state that holds an animal starts closed.
    const FileUtils::LoadVersionScope scope(SaveVersion::kTrapStateRecord - 1);
    const std::vector<uint8_t> bytes =
        testsupport::Bytes().I32(0).U8(0).I32(1).I32(58).Append(OldPlacedRecord(SaveVersion::kTrapStateRecord - 1)).v;
    testsupport::MemoryByteStream in(bytes);
    // The animal stands in (6, 2), away from the trap in (4, 2), so the id 58 alone links them.
    // Without a registered creature of that id the update would treat the animal as gone and start
    // opening.
    Animal("hare", vec2i(6, 2))->GetIdentity()->SetIdentifier(58);
    AnimalTrapEntity* old = Trap();
    ASSERT_TRUE(old->LoadState(in));
    old->Update(0.1f);
    EXPECT_TRUE(old->IsClosed());
}

// The cage is queued in two parts: its back in the trap's own layer and its front over the
// creatures, so that a caught animal is drawn inside it.
TEST_F(AnimalTrapTest, TheCageIsQueuedBehindAndInFrontOfItsAnimal)
{
    AnimalTrapEntity* trap = Trap();
    world.GetCell(4, 2)->flags &= static_cast<uint16_t>(~CellFlags::kHidden);
    // The visibility hook is static, so it is set back to nullptr at the end, and the renderer is
    // released with its queued items.
    ObjectServices::SetRectVisible([](const BBox&) { return true; });
    Render* render = Render::Instance();
    ASSERT_TRUE(trap->Draw(vec2f(0.0f, 0.0f)));
    EXPECT_EQ(render->GetItems(trap->GetDrawLayer()).size(), 1u);
    EXPECT_EQ(render->GetItems(AnimalTrapEntity::kFrontLayer).size(), 1u);
    Render::ReleaseInstance();
    ObjectServices::SetRectVisible(nullptr);
}
} // namespace
