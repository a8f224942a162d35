// The main warehouse: its arrivals through the portal with a revival, the daily damage rule, the
// health notices at their thresholds, the damage stages, its fall and its record in the forms of
// older files; the shipped warehouse's skeleton and a peer's state during an arrival.
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/SimpleVariant.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;

// Records what the warehouse asks of its arrivals instead of making dwarves. The switches
// `makeNone` and `revive` choose the answers, so a test can drive the failing and the reviving
// paths without a world.
struct FakeArrivals final : MainWarehouseEntity::IArrivals
{
    Worker* MakeDwarf(const std::string& kind, const CellPos& cell) override
    {
        // The request is noted before the answer is chosen, so an arrival that yields no dwarf
        // still adds an entry to `made`.
        made.push_back({kind, cell});
        return makeNone ? nullptr : dwarf.get();
    }
    bool Revive(Worker& d) override
    {
        revivedInto.push_back(&d);
        return revive;
    }
    void Present(Worker& d, const vec2f* point, float seconds) override
    {
        presented.push_back(&d);
        // A null point is stored as (-1, -1), which differs from the starting (0, 0). A test can
        // therefore tell a dwarf presented without a point from one never presented.
        presentedAt = point ? *point : vec2f(-1.0f, -1.0f);
        fade = seconds;
    }
    struct Made
    {
        std::string kind;
        CellPos cell;
    };
    // One dwarf serves every request and stays owned here; callers get a bare pointer. Arrivals
    // therefore have to be told apart by the entries in `made`, not by the dwarf's address.
    std::unique_ptr<Worker> dwarf{new Worker()};
    bool makeNone = false;
    bool revive = false;
    std::vector<Made> made;
    std::vector<Worker*> revivedInto;
    std::vector<Worker*> presented;
    vec2f presentedAt{0.0f, 0.0f};
    float fade = 0.0f;
};

// Keeps each notice in the order it was posted, so tests can check both that a notice came and
// that none came.
struct FakeNotices final : MainWarehouseEntity::INotices
{
    void PostNewDwarf(Worker& dwarf) override { newDwarves.push_back(&dwarf); }
    void PostHealth(const std::string& text) override { health.push_back(text); }
    void ShowCharacterPanel() override { ++panels; }
    void ShowMultiplayerTutorial() override { ++tutorials; }
    std::vector<Worker*> newDwarves;
    std::vector<std::string> health;
    int panels = 0;
    int tutorials = 0;
};

// The arrivals and notices are reached through static pointers shared by all warehouses, so the
// fixture swaps in its own recorders for the length of a test. Warehouses made here have no
// skeleton: nothing plays the portal's events, and the tests call `SpawnArrival` themselves.
class MainWarehouseEntityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old pointers must be read before the two setters below replace them, or `TearDown`
        // would have nothing to put back.
        m_arrivals = MainWarehouseEntity::GetArrivals();
        m_notices = MainWarehouseEntity::GetNotices();
        MainWarehouseEntity::SetArrivals(&arrivals);
        MainWarehouseEntity::SetNotices(&notices);
    }
    void TearDown() override
    {
        // The program's own arrivals and notices come back after the test.
        MainWarehouseEntity::SetArrivals(m_arrivals);
        MainWarehouseEntity::SetNotices(m_notices);
    }
    // Builds a warehouse from property text alone, such as "healt=100" for a health of 100. Empty
    // text leaves the warehouse with its defaults.
    Ref<MainWarehouseEntity> Make(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        // `SetItem` takes a bare pointer, so the fixture holds its own reference to keep the item
        // alive for the whole test, even after the warehouse is gone.
        items.push_back(item);
        Ref<MainWarehouseEntity> warehouse(new MainWarehouseEntity());
        warehouse->SetItem(item.Get());
        return warehouse;
    }

    FakeArrivals arrivals;
    FakeNotices notices;
    std::vector<Ref<Item>> items;

private:
    MainWarehouseEntity::IArrivals* m_arrivals = nullptr;
    MainWarehouseEntity::INotices* m_notices = nullptr;
};

TEST_F(MainWarehouseEntityTest, OneArrivalAtATimeComesOutOfThePortal)
{
    {
        // The inner block ends this reference before the last check, which needs the warehouse
        // destroyed while the test still runs.
        Ref<MainWarehouseEntity> warehouse = Make("");
        warehouse->SetCellXY(6, 3);
        EXPECT_EQ(MainWarehouseEntity::GetMain(), nullptr) << "claimed by its update";
        EXPECT_FALSE(warehouse->HasArrived());
        EXPECT_TRUE(warehouse->RequestArrival("worker"));
        EXPECT_TRUE(warehouse->HasArrived());
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kArrival)) << "the first request makes it appear";
        EXPECT_FALSE(warehouse->RequestArrival("worker_female")) << "one is pending";
        EXPECT_EQ(warehouse->GetPendingKind(), "worker");
        // A step of no time is enough for the warehouse to claim its place as the main one; the
        // request and the state change before it do not claim it.
        warehouse->Update(0.0f);
        EXPECT_EQ(MainWarehouseEntity::GetMain(), warehouse.Get());
        EXPECT_TRUE(arrivals.made.empty()) << "without a skeleton no portal event lets the dwarf out";
        EXPECT_TRUE(warehouse->IsBusy());
        // The skeleton's "event_spawn".
        warehouse->SpawnArrival();
        ASSERT_EQ(arrivals.made.size(), 1u);
        EXPECT_EQ(arrivals.made[0].kind, "worker");
        EXPECT_EQ(arrivals.made[0].cell, (CellPos{6, 3}));
        EXPECT_EQ(arrivals.presented, std::vector<Worker*>{arrivals.dwarf.get()});
        EXPECT_FLOAT_EQ(arrivals.fade, MainWarehouseEntity::kDwarfFade);
        EXPECT_EQ(arrivals.presentedAt, vec2f(-1.0f, -1.0f)) << "without a skeleton it stays at the cell";
        EXPECT_EQ(notices.newDwarves, std::vector<Worker*>{arrivals.dwarf.get()});
        EXPECT_FALSE(warehouse->IsBusy());
        // The first call used up the pending request, so this one finds nothing to let out. A
        // repeated spawn event therefore cannot double a dwarf.
        warehouse->SpawnArrival();
        EXPECT_EQ(arrivals.made.size(), 1u) << "nothing pending";
        // An arrived warehouse opens its portal for the next one.
        EXPECT_TRUE(warehouse->RequestArrival("worker_female"));
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kPortaling));
    }
    EXPECT_EQ(MainWarehouseEntity::GetMain(), nullptr) << "a destroyed warehouse is no main one";
}

TEST_F(MainWarehouseEntityTest, ARevivalOrAFailedDwarfAndTheArrivedMessage)
{
    // Covers three endings: a dwarf that takes over a revival, a request that yields no dwarf, and
    // a warehouse told that it has arrived without any request.
    Ref<MainWarehouseEntity> warehouse = Make("");
    arrivals.revive = true;
    ASSERT_TRUE(warehouse->RequestArrival("worker"));
    warehouse->SpawnArrival();
    EXPECT_EQ(arrivals.revivedInto, std::vector<Worker*>{arrivals.dwarf.get()});

    // A kind nobody can make clears the request and tells nobody.
    arrivals.makeNone = true;
    notices.newDwarves.clear();
    warehouse->SetState(MainWarehouseEntity::kIdle);
    // The request is accepted because the kind is not checked at this point. The failure shows
    // only in `SpawnArrival`, where the recorder answers null because of `makeNone`, whatever the
    // name.
    ASSERT_TRUE(warehouse->RequestArrival("no_such_dwarf"));
    warehouse->SpawnArrival();
    EXPECT_FALSE(warehouse->IsBusy());
    EXPECT_TRUE(notices.newDwarves.empty());

    // A new warehouse is needed, since the first one has already arrived through its requests and
    // would pass the check without the message.
    Ref<MainWarehouseEntity> fresh = Make("");
    fresh->OnMessage(String("arrived"), SimpleVariant(true));
    EXPECT_TRUE(fresh->HasArrived());
}

TEST_F(MainWarehouseEntityTest, EveryArrivalTakesOneOffTheDwarvesOnTheirWay)
{
    AIManager* jobs = AIManager::Instance();
    // Each row gives the count before, whether a dwarf can be made, whether an arrival was
    // requested, and the count after. The count drops by one when a pending arrival ends, even
    // without a dwarf: 2 becomes 1. It stops at zero: 0 stays 0.
    const struct
    {
        const char* what;
        int32_t onTheWay;
        bool made;
        bool requested;
        int32_t after;
    } cases[] = {
        {"a dwarf comes out", 2, true, true, 1},   {"the last of the party comes out", 1, true, true, 0},
        {"none left to count", 0, true, true, 0},  {"a kind nobody can make still ends its arrival", 2, false, true, 1},
        {"no arrival pending", 2, true, false, 2},
    };
    for (const auto& c : cases)
    {
        arrivals.makeNone = !c.made;
        jobs->SetWorkersOnTheWay(AIManager::kMatchDwarvesOnTheWay, c.onTheWay);
        // A second count under another key is set to 1 in every round, so that a decrement which
        // hit the wrong key, or both keys, would show.
        jobs->SetWorkersOnTheWay(2, 1);
        Ref<MainWarehouseEntity> warehouse = Make("");
        if (c.requested)
        {
            ASSERT_TRUE(warehouse->RequestArrival("worker")) << c.what;
        }
        warehouse->SpawnArrival();
        EXPECT_EQ(jobs->GetWorkersOnTheWay(AIManager::kMatchDwarvesOnTheWay), c.after) << c.what;
        EXPECT_EQ(jobs->GetWorkersOnTheWay(2), 1) << c.what << ": the called dwarf is not the party's";
    }
    // The job system made its own object and attackable managers.
    AIManager::ReleaseInstance();
    // Deleting a null pointer does nothing, so this line also holds when no object manager was
    // created.
    delete GameObjectManager::InstanceIfExists();
    EnemyManager::ReleaseInstance();
}

TEST_F(MainWarehouseEntityTest, HitsBeyondAHundredADayCountAFifthUntilTheNextDay)
{
    // The rule looks at the damage already taken that day, before the new hit is added. The second
    // hit finds 60, so it counts in full although it brings the total to 120. The third finds 120,
    // so 30 shrinks to 6: health goes from 880 to 874, and the day's total grows by the reduced 6
    // to 126.
    Ref<MainWarehouseEntity> warehouse = Make("healt=1000");
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), 1000.0f);
    warehouse->SetState(MainWarehouseEntity::kIdle);
    warehouse->ApplyDamage(nullptr, 60.0f, 0);
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kCut)) << "a hit while idle";
    warehouse->ApplyDamage(nullptr, 60.0f, 0);
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), 880.0f) << "both count fully: 60 was not above 100";
    warehouse->ApplyDamage(nullptr, 30.0f, 0);
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), 874.0f) << "past 100 a hit counts a fifth";
    EXPECT_FLOAT_EQ(warehouse->GetDamageToday(), 126.0f);
    // The warehouse listens for this global event itself; no method of it is called. Only the
    // day's total is cleared, and the lost health stays lost: 874 less a full 30 gives 844.
    SendGlobalEvent(HashString("DayHasCome"));
    EXPECT_FLOAT_EQ(warehouse->GetDamageToday(), 0.0f);
    warehouse->ApplyDamage(nullptr, 30.0f, 0);
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), 844.0f) << "a new day counts fully again";
}

namespace
{
// The hook is given a plain function, which has no access to the test's locals, so the record sits
// at namespace scope. It outlives a single hit and has to be cleared before each case.
std::vector<IEnemyBase*> s_lossAttackers;
void RecordLoss(IEnemyBase* attacker) { s_lossAttackers.push_back(attacker); }
} // namespace

TEST_F(MainWarehouseEntityTest, EveryDamagingHitWithAnAttackerIsReportedAsAWaveLoss)
{
    // The hook is shared by the whole program, so the function set before is kept here and put
    // back at the end.
    const WaveLossHook::CountFn previous = WaveLossHook::Get();
    WaveLossHook::Set(&RecordLoss);
    // A warehouse can itself stand as an attacker. Only its address matters here: the check
    // compares it with the pointer the hook received.
    Ref<MainWarehouseEntity> attacker = Make("healt=10");
    Ref<MainWarehouseEntity> warehouse = Make("healt=100");
    struct Case
    {
        bool withAttacker;
        float amount;
        size_t reported;
    };
    // In order on one warehouse: a hit of no damage or without an attacker is no loss; the hit
    // that fells it is one; a fallen warehouse ignores the next hit and reports nothing.
    for (const Case& c :
         {Case{true, 5.0f, 1}, Case{true, 0.0f, 0}, Case{false, 5.0f, 0}, Case{true, 200.0f, 1}, Case{true, 5.0f, 0}})
    {
        s_lossAttackers.clear();
        // The health runs through the cases: 100 to 95, unchanged by the hit of 0, then 90, then
        // -110. The hit of 200 counts in full because only 10 had been taken that day. The last
        // hit finds the health used up and changes nothing, so the order of the cases matters.
        warehouse->ApplyDamage(c.withAttacker ? attacker.Get() : nullptr, c.amount, 0);
        ASSERT_EQ(s_lossAttackers.size(), c.reported) << c.withAttacker << " " << c.amount;
        if (c.reported == 1)
        {
            EXPECT_EQ(s_lossAttackers[0], attacker.Get());
        }
    }
    EXPECT_LE(warehouse->GetHealth(), 0.0f);
    WaveLossHook::Set(previous);
}

TEST_F(MainWarehouseEntityTest, TheFallEndsTheGameOnceAndNeverRemovesTheWarehouse)
{
    Ref<MainWarehouseEntity> warehouse = Make("healt=10");
    int endings = 0;
    // The container binds a member function to an object, so the count needs a small object of its
    // own. Its address also serves as the listener's owner, by which the listener is removed at
    // the end.
    struct Counter
    {
        int* count;
        void Count(bool) { ++*count; }
    } counter{&endings};
    AddGlobalEventListener(
        HashString("Hearthlink_ActivateEndGame"),
        GlobalEventListener{new Container<Counter, void(bool)>(&counter, &Counter::Count), &counter});
    // The question has an effect: it answers no, and it also sends the warehouse into its dying
    // state. Calling it merely to look would start the fall.
    EXPECT_FALSE(warehouse->CanBeCrashed()) << "a block destruction never removes it";
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kDie));
    EXPECT_FALSE(warehouse->OnCrash()) << "a dying warehouse ignores further crashes";
    // The crash left the health at 10, so this hit still counts and takes it to -40, even though
    // the warehouse is already dying. The health is not stopped at zero.
    warehouse->ApplyDamage(nullptr, 50.0f, 0);
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), -40.0f);
    warehouse->ApplyDamage(nullptr, 5.0f, 0);
    EXPECT_FLOAT_EQ(warehouse->GetHealth(), -40.0f) << "no damage once the health is used up";
    EXPECT_FALSE(warehouse->IsRemoveMarked());
    // Checked after both roads to the fall, the crash and the loss of all health, because together
    // they may end the game only once.
    EXPECT_EQ(endings, 1);
    // The listener points at a local object, so it must be gone before the test returns, or a
    // later event would call into a dead one.
    RemoveGlobalEventListeners(&counter);
}

TEST_F(MainWarehouseEntityTest, HealthNoticesComeAtTheirThresholds)
{
    // With a maximum of 100 the health figures are also percentages. A notice comes when a drop
    // passes a threshold: 80 to 74 passes 75, 60 to 49 passes 50. A drop from 23.5 to 21.5 stays
    // above 20 and posts nothing.
    struct Case
    {
        float from;
        float to;
        std::vector<std::string> posted;
    };
    const Case cases[] = {
        {80.0f, 74.0f, {"75%"}}, {23.5f, 19.5f, {"20%"}}, {23.5f, 21.5f, {}},
        {60.0f, 49.0f, {"50%"}}, {80.0f, 79.5f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        notices.health.clear();
        Ref<MainWarehouseEntity> warehouse = Make("healt=100");
        warehouse->SetHealth(c.from);
        // The first report tells the warehouse where the health starts. Whatever it posts is
        // thrown away below, so only the step from `from` to `to` is judged.
        warehouse->ReportHealth();
        notices.health.clear();
        warehouse->SetHealth(c.to);
        warehouse->ReportHealth();
        EXPECT_EQ(notices.health, c.posted);
    }
    // A maximum health of 0 gives no share to report.
    notices.health.clear();
    // The share is health divided by the maximum, which has no meaning for a maximum of 0. Both
    // the first report and one after a change have to stay silent.
    Ref<MainWarehouseEntity> broken = Make("");
    broken->SetMaxHealth(0.0f);
    broken->ReportHealth();
    broken->SetHealth(0.0f);
    broken->ReportHealth();
    EXPECT_TRUE(notices.health.empty());
}

TEST_F(MainWarehouseEntityTest, DamageStagesFollowTheHealth)
{
    // Each warehouse starts with no effects and gathers those of every stage it passes on the way
    // down. Stage 4 brings 1, stage 3 adds 3 for a total of 4, and stage 2 adds 3 more for 7.
    struct Case
    {
        float health;
        int32_t stage;
        size_t effects;
    };
    // Stage 2: smoke, fire, sparks; stage 3 the same; stage 4 smoke alone.
    const Case cases[] = {{100.0f, 5, 0}, {60.0f, 4, 1}, {30.0f, 3, 4}, {10.0f, 2, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.health);
        Ref<MainWarehouseEntity> warehouse = Make("healt=100");
        warehouse->SetHealth(c.health);
        warehouse->UpdateDamageSkin(true);
        EXPECT_EQ(warehouse->GetDamageStage(), c.stage);
        EXPECT_EQ(warehouse->GetEffects().size(), c.effects);
        warehouse->UpdateDamageSkin(true);
        EXPECT_EQ(warehouse->GetEffects().size(), c.effects) << "the same stage adds nothing";
    }
    Ref<MainWarehouseEntity> warehouse = Make("healt=100");
    warehouse->SetHealth(30.0f);
    // With false the stages passed over are left out: at 30 of 100 the warehouse gets the 3
    // effects of stage 3 without the one of stage 4, where true gave 4.
    warehouse->UpdateDamageSkin(false);
    EXPECT_EQ(warehouse->GetEffects().size(), 3u) << "only the new stage's effects";

    Ref<MainWarehouseEntity> broken = Make("");
    broken->SetMaxHealth(0.0f);
    broken->UpdateDamageSkin(true);
    EXPECT_EQ(broken->GetDamageStage(), 0) << "a maximum of 0 shows no stage";
}

// The placed entity's record in the old form of files 299 (its own fields, a 32-bit id, the
// entity's position, size and flags), and from 300 on (the owner colour and the identity's flag).
Bytes PlacedRecord(int version)
{
    Bytes b;
    b.U8(0).F32(-1.0f).I32(-1).U8(0);
    // The newer fields are inserted in the middle, not appended. A record built for one version
    // and read as another would shift all that follows, so the same version must be used for
    // building and for reading.
    if (version >= SaveVersion::kItemEntityOwnerColour)
        b.I32(-1);
    // The 77 is the identifier that the loading test looks for, which shows that the fields before
    // it were read at their right widths.
    b.I32(0x7FFFFFFF).I32(77);
    if (version >= SaveVersion::kIdentityFlag)
        b.U8(0);
    b.U8(0).F32(100.0f).F32(60.0f).U8(1).F32(60.0f).F32(60.0f).U8(1).I32(0);
    return b;
}

TEST_F(MainWarehouseEntityTest, TheRecordRoundTripsAndOldFilesLoad)
{
    Ref<MainWarehouseEntity> warehouse = Make("healt=80");
    // One request sets two of the saved flags: the warehouse counts as arrived and has an arrival
    // pending.
    warehouse->RequestArrival("worker");
    warehouse->SetHealth(33.0f);
    testsupport::MemoryByteStream first;
    warehouse->SaveState(first);
    // Stops the test before the indexing below if the record is too short to hold those bytes.
    ASSERT_GE(first.Bytes().size(), 3u);
    EXPECT_EQ(first.Bytes()[0], 1) << "arrived";
    EXPECT_EQ(first.Bytes()[2], 1) << "pending";

    Ref<MainWarehouseEntity> loaded = Make("healt=80");
    // Writing left the stream at its end, so it has to go back to the start before it can be read.
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_TRUE(loaded->HasArrived());
    EXPECT_FALSE(loaded->IsBusy()) << "no arrival is pending after a load";
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 33.0f);
    EXPECT_EQ(loaded->GetPendingState().Hash(), MainWarehouseEntity::kIdle.Hash());
    // Saved again before its first update, the record reads back to the same bytes but for the
    // pending byte a load clears: the loaded state ("arrival"), not the idle the load made pending.
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    std::vector<uint8_t> expected = first.Bytes();
    expected[2] = 0;
    EXPECT_EQ(again.Bytes(), expected);

    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        bool biome;
        float health;
    };
    // The versions are derived from the format's own constants. One less than a constant is the
    // last version without that change, so each case sits right at a border between two forms.
    const int v299 = SaveVersion::kWarehouseHealth - 1;
    const int v300 = SaveVersion::kWarehouseHealth;
    const int v303 = SaveVersion::kWarehouseStateRecord;
    const int v268 = SaveVersion::kWarehouseBiomeFlag - 1;
    // Where the record holds no health, the warehouse keeps the 80 its item gives. From the
    // version with the health on, the stored 12 wins, and the 80 after it is the maximum.
    const Case cases[] = {
        // Arrived, 4 dropped bytes, no biome flag, the placed record alone.
        {v268, Bytes().U8(1).I32(9).Append(PlacedRecord(v268).v).v, false, 80.0f},
        // Arrived, 4 dropped bytes, the biome flag, the placed record alone.
        {v299, Bytes().U8(1).I32(9).U8(1).Append(PlacedRecord(v299).v).v, true, 80.0f},
        // The same with the attackable building's health.
        {v300, Bytes().U8(1).I32(9).U8(1).F32(12.0f).F32(80.0f).Append(PlacedRecord(v300).v).v, true, 12.0f},
        // No dropped bytes; the pending byte and the state record.
        {v303, Bytes().U8(1).U8(1).U8(1).Str("cut").F32(12.0f).F32(80.0f).Append(PlacedRecord(v303).v).v, true, 12.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // The version is not part of these bytes; the loader takes it from this scope. It must
        // stay alive through the shortened loads below too, so that they are read in the same
        // form.
        const FileUtils::LoadVersionScope scope(c.version);
        Ref<MainWarehouseEntity> old = Make("healt=80");
        testsupport::MemoryByteStream stream(c.bytes);
        ASSERT_TRUE(old->LoadState(stream));
        EXPECT_TRUE(old->HasArrived());
        EXPECT_EQ(old->HasBiomeFlag(), c.biome);
        EXPECT_FALSE(old->IsBusy());
        EXPECT_FLOAT_EQ(old->GetHealth(), c.health);
        EXPECT_EQ(old->GetIdentifier(), 77u);
        // Ending exactly at the last byte shows that no field was skipped or read twice, which the
        // separate values alone might not reveal.
        EXPECT_EQ(stream.Position(), c.bytes.size());
        // A record cut anywhere is refused.
        for (size_t cut = 0; cut + 1 < c.bytes.size(); cut += 3)
        {
            // Lengths of 0, 3, 6 and so on are tried. Steps of three fall at changing places
            // inside the four-byte fields, so cuts both between and within fields occur. Each
            // attempt gets a new warehouse, so a half-finished load cannot affect the next.
            testsupport::MemoryByteStream shorter(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + cut));
            EXPECT_FALSE(Make("")->LoadState(shorter)) << cut;
        }
    }
}
} // namespace

namespace
{
// The running game's main warehouse: its template and skeleton as the game ships them.
class ShippedWarehouseTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base sets up the data directory and the world that the lines below write to and
        // fill.
        WorldDataTest::SetUp();
        // The environment variable must be set and name the source tree, since the skeleton and
        // the item template are read from there.
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        dir.Write("gfx/spine/home/home.json", ReadText(content / "gfx/spine/home/home.json"));
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><home path="gfx/spine/home" json="home.json"/></animations>)");
        // The shipped template of the warehouse alone.
        const std::string items = ReadText(content / "data/items.xml");
        const size_t start = items.find("<item name=\"home\"");
        const size_t end = items.find("</item>", start);
        // Both positions are checked before the cut, because `substr` throws when its start lies
        // past the end of the text.
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        // The 7 is the length of the closing tag, so the piece runs from the start of the opening
        // tag to the end of the closing one.
        dir.Write("data/items.xml", "<items>" + items.substr(start, end + 7 - start) + "</items>");
        Resources(R"(<resource name="portal_biome_single"/>)");
        // An animator left from earlier is dropped and a new one made only after this test's
        // animation list and skeleton have been written.
        SpineAnimator::ReleaseInstance();
        SpineAnimator::Instance();
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(40, 20);
        m_arrivals = MainWarehouseEntity::GetArrivals();
        MainWarehouseEntity::SetArrivals(&arrivals);
        m_notices = MainWarehouseEntity::GetNotices();
        MainWarehouseEntity::SetNotices(&notices);
    }
    void TearDown() override
    {
        MainWarehouseEntity::SetArrivals(m_arrivals);
        MainWarehouseEntity::SetNotices(m_notices);
        // The world gives up its contents, the warehouse among them, before the animator that
        // drives the skeletons is released.
        world.ClearContents();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    static std::string ReadText(const std::filesystem::path& path)
    {
        // Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives
        // an empty text, which for the item list then fails the checks in `SetUp`.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    MainWarehouseEntity* Place()
    {
        // The cast gives null when the world made nothing or made an entity of another type, so
        // each test checks the pointer before using it.
        return dynamic_cast<MainWarehouseEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("home")), CellPos{10, 15}, nullptr, -1));
    }
    // Frames of a tenth of a second of the skeletons and the warehouse.
    void Step(MainWarehouseEntity& warehouse, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The skeletons move first, so the warehouse's own update in the same frame works with
            // the animation's new position. Ten frames make one second.
            SpineAnimator::Instance()->Update(0.1f);
            warehouse.Update(0.1f);
        }
    }
    // Follows the chain without checks, so it may be used only once the warehouse has a skeleton.
    static const Skel::SkeletonData& Data(const MainWarehouseEntity& warehouse)
    {
        return *warehouse.GetSkeleton()->GetInstance()->GetSkeleton()->GetData();
    }

    FakeArrivals arrivals;
    FakeNotices notices;

private:
    MainWarehouseEntity::IArrivals* m_arrivals = nullptr;
    MainWarehouseEntity::INotices* m_notices = nullptr;
};
} // namespace

TEST_F(ShippedWarehouseTest, ItsSkeletonHasTheStatesEventsBonesAndSkinsTheWarehouseUses)
{
    MainWarehouseEntity* warehouse = Place();
    ASSERT_NE(warehouse, nullptr);
    // One frame passes before the skeleton is asked for, and its presence is then checked because
    // `Data` relies on it.
    Step(*warehouse, 1);
    ASSERT_NE(warehouse->GetSkeleton(), nullptr);
    const Skel::SkeletonData& data = Data(*warehouse);
    for (const Item::State& state : warehouse->GetItem()->states)
    {
        // A state's name is not the animation's name: the item maps one to the other through a
        // parameter, and it is the mapped name that the skeleton must know.
        const String ani = warehouse->GetItem()->GetParam(state.name);
        EXPECT_NE(data.FindAnimation(std::string_view(ani.c_str())), nullptr) << ani.c_str();
    }
    for (const char* event : {"event_portal", "event_spawn", "expl1", "expl2", "expl3", "smoke"})
        EXPECT_NE(data.FindEvent(event), nullptr) << event;
    for (const char* bone : {"portal", "head", "expl1", "expl2", "expl3", "left_shoulder", "top", "gate"})
        EXPECT_NE(data.FindBone(bone), nullptr) << bone;
    for (const char* skin : {"biom", "normal", "normal1", "normal2", "normal3", "normal4"})
        EXPECT_NE(data.FindSkin(skin), nullptr) << skin;
}

TEST_F(ShippedWarehouseTest, TheFirstDwarfComesAtTheArrivalsSpawnEventAndTheNextThroughThePortal)
{
    MainWarehouseEntity* warehouse = Place();
    ASSERT_NE(warehouse, nullptr);
    ASSERT_TRUE(warehouse->RequestArrival("worker"));
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kArrival));
    // These steps bracket the spawn event: no dwarf after 0.5 seconds, one after 1.1, and the
    // arrival over after 1.6. A change in the animation's timing can break this test without any
    // change in the code.
    Step(*warehouse, 5);
    EXPECT_TRUE(arrivals.made.empty()) << "the spawn event comes later in the arrival";
    Step(*warehouse, 6);
    ASSERT_EQ(arrivals.made.size(), 1u);
    EXPECT_EQ(arrivals.presentedAt, warehouse->GetPortalPoint()) << "at the portal bone";
    // Without this the check above would prove little: if the portal's point were the warehouse's
    // own position, a missing bone would go unnoticed.
    EXPECT_NE(warehouse->GetPortalPoint(), warehouse->GetTransform()->GetPosition());
    Step(*warehouse, 5);
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle)) << "the arrival's next state";

    ASSERT_TRUE(warehouse->RequestArrival("worker"));
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kPortaling));
    Step(*warehouse, 20);
    EXPECT_EQ(arrivals.made.size(), 2u);
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle));
}

// A joined game's machines share one home: a peer's state that comes while this machine's dwarf is
// on its way through the portal leaves the portal open until the dwarf is out; the fall and the
// states that come afterwards are taken.
TEST_F(ShippedWarehouseTest, APeersStateWaitsUntilTheLocalArrivalsDwarfIsOut)
{
    MainWarehouseEntity* warehouse = Place();
    ASSERT_NE(warehouse, nullptr);
    const uint32_t idle = MainWarehouseEntity::kIdle.Hash();
    ASSERT_TRUE(warehouse->RequestArrival("worker"));
    Step(*warehouse, 2);
    // A refused state is answered with false and the warehouse stays as it was. Entering idle here
    // would cut the arrival off before its spawn event, and the dwarf would never come out.
    EXPECT_FALSE(warehouse->ApplyStateHash(idle)) << "the first arrival's fade-in";
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kArrival));
    Step(*warehouse, 9);
    ASSERT_EQ(arrivals.made.size(), 1u) << "the arrival's spawn event still played";
    EXPECT_FALSE(warehouse->IsBusy());
    Step(*warehouse, 5);
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle));

    // Both rounds end in idle, also the one that received the cut state. This warehouse is not a
    // copy, so a state refused during its arrival is dropped and not entered later.
    for (const HashString& received : {MainWarehouseEntity::kIdle, MainWarehouseEntity::kCut})
    {
        ASSERT_TRUE(warehouse->RequestArrival("worker_female")) << received.Text().c_str();
        Step(*warehouse, 1);
        EXPECT_FALSE(warehouse->ApplyStateHash(received.Hash())) << received.Text().c_str();
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kPortaling)) << received.Text().c_str();
        Step(*warehouse, 20);
        EXPECT_FALSE(warehouse->IsBusy()) << received.Text().c_str();
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle)) << received.Text().c_str();
    }
    // One dwarf came from the first arrival and one from each of the two rounds, so no refused
    // state cost a dwarf.
    ASSERT_EQ(arrivals.made.size(), 3u);
    EXPECT_EQ(arrivals.made.back().kind, "worker_female");

    // With no arrival of its own pending the peer's state is taken; the fall always is.
    EXPECT_TRUE(warehouse->ApplyStateHash(MainWarehouseEntity::kCut.Hash()));
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kCut));
    // A new arrival is pending again when the fall comes, which shows that the fall goes ahead of
    // an arrival where other states have to wait.
    ASSERT_TRUE(warehouse->RequestArrival("worker"));
    EXPECT_TRUE(warehouse->ApplyStateHash(MainWarehouseEntity::kDie.Hash()));
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kDie));
}

// The joiner's home is a copy of the host's, whose state the host decides: the host's state held
// back during the joiner's own arrival is entered once the portal has let the dwarf out, so the
// portal opens again for the next one.
TEST_F(ShippedWarehouseTest, ACopyEntersThePeersHeldStateAfterItsOwnArrival)
{
    MainWarehouseEntity* warehouse = Place();
    ASSERT_NE(warehouse, nullptr);
    // This flag is what makes the warehouse a copy of another machine's home in these tests. It is
    // set before the first frame and before any state is applied.
    warehouse->SetFlag(1);
    Step(*warehouse, 1);
    // Taking a peer's state marks the copy as arrived without a request of its own. Its first
    // request therefore opens the portal instead of playing the first arrival.
    ASSERT_TRUE(warehouse->ApplyStateHash(MainWarehouseEntity::kIdle.Hash()));
    ASSERT_TRUE(warehouse->HasArrived()) << "a copy of another machine's home";
    // The second round is the real test of the portal: it can open again only if the first round
    // truly left the portaling state.
    for (int arrival = 1; arrival <= 2; ++arrival)
    {
        ASSERT_TRUE(warehouse->RequestArrival("worker")) << arrival;
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kPortaling));
        Step(*warehouse, 1);
        EXPECT_FALSE(warehouse->ApplyStateHash(MainWarehouseEntity::kIdle.Hash()));
        Step(*warehouse, 20);
        EXPECT_EQ(arrivals.made.size(), static_cast<size_t>(arrival));
        EXPECT_FALSE(warehouse->IsBusy());
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle)) << arrival;
    }
}

namespace
{
// A game of the second network layer, for the state messages the home sends.
struct NetworkGameSource final : GameSession::ISource
{
    // Only the network mode matters here. There are no peers, yet the messages sent can still be
    // read from the helper's list.
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// The state hashes of the state messages (51) sent since the mark.
std::vector<uint32_t> StatesSentSince(size_t mark)
{
    // The mark is the length of the sent list taken before the action under test, so messages of
    // the setup and of earlier rounds are left out.
    std::vector<uint32_t> states;
    const std::vector<NetworkHelper::SentMessage>& sent = NetworkHelper::GetSentMessages();
    for (size_t i = mark; i < sent.size(); ++i)
    {
        uint64_t id = 0;
        uint32_t state = 0;
        // Messages of other kinds are not recognised by the reader and are passed over. The
        // identifier is read but not compared, so a state sent by any entity would be listed.
        if (StateEntity::ReadStateMessage(sent[i].bytes.data(), sent[i].bytes.size(), id, state))
            states.push_back(state);
    }
    return states;
}
} // namespace

// The host's answer to a copy's own portal may never come (it travels unreliably): the copy still
// closes its portal once the dwarf is out, going on to the state the host's home goes on to, and
// tells nobody; the portal opens again for the next arrival, and a later answer changes nothing.
TEST_F(ShippedWarehouseTest, ACopyClosesItsOwnArrivalsPortalWithoutTheHostsAnswer)
{
    NetworkGameSource network;
    // The session is given the address of a local object, which is why the test sets the source
    // back to null before it ends.
    GameSession::SetSource(&network);
    MainWarehouseEntity* warehouse = Place();
    ASSERT_NE(warehouse, nullptr);
    warehouse->SetFlag(1);
    Step(*warehouse, 1);
    ASSERT_TRUE(warehouse->ApplyStateHash(MainWarehouseEntity::kIdle.Hash()));
    for (int arrival = 1; arrival <= 2; ++arrival)
    {
        const size_t mark = NetworkHelper::GetSentMessages().size();
        ASSERT_TRUE(warehouse->RequestArrival("worker")) << arrival;
        Step(*warehouse, 25);
        EXPECT_EQ(arrivals.made.size(), static_cast<size_t>(arrival));
        EXPECT_FALSE(warehouse->IsBusy()) << arrival;
        EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle)) << arrival;
        // Exactly one message is expected. The copy's own return to idle would appear as a second
        // entry if it were sent.
        EXPECT_EQ(StatesSentSince(mark), std::vector<uint32_t>{MainWarehouseEntity::kPortaling.Hash()})
            << "only the portal's opening is told";
    }
    EXPECT_TRUE(warehouse->ApplyStateHash(MainWarehouseEntity::kIdle.Hash())) << "the host's late answer";
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kIdle));

    // A portal the host opened is the host's to close: the copy shows it until the host's next state.
    ASSERT_TRUE(warehouse->ApplyStateHash(MainWarehouseEntity::kPortaling.Hash()));
    // The same 2.5 seconds were enough for the copy to close its own portal above, so staying open
    // here comes from who opened it and not from too short a wait.
    Step(*warehouse, 25);
    EXPECT_TRUE(warehouse->IsState(MainWarehouseEntity::kPortaling));
    // The count is still that of the two own arrivals: a portal opened by the host's state lets no
    // dwarf out on this machine, where no request is pending.
    EXPECT_EQ(arrivals.made.size(), 2u);
    GameSession::SetSource(nullptr);
}

// The shipped warehouse names no biome skin, which would take the damage stage's place at its first
// second.
TEST_F(ShippedWarehouseTest, AWarehouseLoadedAtThirtyPercentShowsTheSkinOfStageThree)
{
    MainWarehouseEntity* warehouse = Place();
    ASSERT_NE(warehouse, nullptr);
    // Set as a share of the maximum, so the test holds whatever health the shipped template gives.
    warehouse->SetHealth(0.3f * warehouse->GetMaxHealth());
    // Runs for 1.5 seconds, past the first second, at which a biome skin would have replaced the
    // one of the damage stage.
    Step(*warehouse, 15);
    ASSERT_NE(warehouse->GetSkeleton(), nullptr);
    EXPECT_EQ(warehouse->GetDamageStage(), 3);
    // The skin is read from the skeleton itself, because the stage number alone would not show
    // that the matching skin was put on.
    const Skel::Skeleton* skeleton = warehouse->GetSkeleton()->GetInstance()->GetSkeleton();
    ASSERT_NE(skeleton->GetSkin(), nullptr);
    EXPECT_EQ(skeleton->GetSkin()->GetName(), "normal3");
}
