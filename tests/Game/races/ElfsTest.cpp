// The elves: the specialisations compared exactly and the witch count, the archers' retreat band,
// the guard's leash and its target limit, the messages, the record's older layouts and the species
// data of message 50, and the witch spawner in a biome session.
#include "Source/Game/races/Elfs.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace creaturetest;
using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Gives each test an open world, a small set of elf kinds and clean species-wide state. The witch
// count and the spawn timer are static and outlive a single elf, so they are reset before and
// after each test; otherwise one test's witches would count in the next. Elf and Colonist return
// raw pointers, and tests that loop over cases delete them before the next case starts.
class ElfsTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // 40 columns by 20 rows of open cells with no floor. Tests that need footing, a ladder or
        // a step paint their own rows over this.
        Paint(std::vector<std::string>(20, std::string(40, '.')));
        CurrentWorld = &world;
        // The kinds differ just where a test needs it: elf_spearman names no specialization,
        // elf_odd spells one with a capital, and elf_near has a radius of 4 where the others with
        // a radius have 10. "plain" has no elf AI and serves as the dwarf, the slave and the
        // ordinary monster.
        Creatures(R"(
            <creature name="elf_archer"><params><ai value="elf"/><healt value="40"/><height value="30"/>
                <width value="30"/><radius value="10"/><specialization value="archer"/></params></creature>
            <creature name="elf_spearman"><params><ai value="elf"/><healt value="40"/><radius value="10"/></params></creature>
            <creature name="elf_witch"><params><ai value="elf"/><healt value="40"/><specialization value="witch"/>
                <walk_speed value="60"/></params></creature>
            <creature name="elf_near"><params><ai value="elf"/><healt value="40"/><radius value="4"/>
                <specialization value="archer"/></params></creature>
            <creature name="elf_odd"><params><ai value="elf"/><specialization value="Witch"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        EnemyManager::Instance();
        Elfs::ResetSpecies();
        // A fixed seed makes the random draws repeat from run to run.
        Random::Seed(5);
    }
    // The spawner test registers a Session that lives on its own stack and is already destroyed
    // when this runs, so the source pointer is dropped before anything else. The base tear-down
    // comes last, in the reverse of SetUp.
    void TearDown() override
    {
        // What the witch spawner's test sets up goes even when the test stops early.
        GameSession::SetSource(nullptr);
        LevelConfig::ReleaseInstance();
        PlanetTypes::ReleaseInstance();
        Elfs::ResetSpecies();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Makes an elf of a kind named in the loaded definitions and puts it on the cell. The kind
    // must be defined first, because LoadParams reads the specialization, health and radius from
    // there.
    Elfs* Elf(const vec2i& cell, const char* kind = "elf_archer")
    {
        auto* elf = new Elfs(String(kind), &world);
        elf->LoadParams();
        elf->SetCell(cell.x, cell.y);
        // New objects wait as pending; flushing here puts the elf into the object tree at once, so
        // a search made right after this call can meet it.
        m_objects->FlushPending();
        return elf;
    }
    // A colony creature of the type on the cell, in the object tree.
    RecordingCreature* Colonist(const vec2i& cell, int32_t type = 1)
    {
        auto* other = new RecordingCreature(String("plain"), &world);
        other->LoadParams();
        // Type 1 on the colony's side is what the tests use as a dwarf. Both values are set after
        // LoadParams, so nothing loaded from the definition can replace them.
        other->SetTypeCode(type);
        other->SetSide(IEnemyBase::kClanColony);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return other;
    }
};
} // namespace

TEST_F(ElfsTest, SpecialisationsAreComparedExactlyAndEachWitchCountsUntilItGoes)
{
    // The match is case-sensitive and an unmatched text falls back to the spearman instead of
    // failing. A definition with "Witch" therefore yields a spearman without any error.
    const struct
    {
        const char* text;
        int32_t expected;
    } cases[] = {{"archer", Elfs::kArcher},  {"spearman", Elfs::kSpearman}, {"witch", Elfs::kWitch},
                 {"Witch", Elfs::kSpearman}, {"ARCHER", Elfs::kSpearman},   {"", Elfs::kSpearman}};
    for (const auto& c : cases)
        EXPECT_EQ(Elfs::SpecializationOf(c.text), c.expected) << c.text;

    Elfs* archer = Elf(vec2i(3, 3));
    EXPECT_TRUE(archer->IsRanged());
    EXPECT_EQ(Elf(vec2i(4, 3), "elf_spearman")->GetSpecialization(), Elfs::kSpearman) << "the default";
    // The same fallback by way of a definition: "Witch" loads as a spearman, so the witch count
    // checked next is still 0.
    EXPECT_EQ(Elf(vec2i(5, 3), "elf_odd")->GetSpecialization(), Elfs::kSpearman);
    EXPECT_EQ(Elfs::GetWitchCount(), 0);
    Elfs* first = Elf(vec2i(6, 3), "elf_witch");
    Elfs* second = Elf(vec2i(7, 3), "elf_witch");
    // Loading the parameters again must not count the same witch twice: the count stays 2 where a
    // plain increment in LoadParams would give 3.
    second->LoadParams();
    EXPECT_EQ(Elfs::GetWitchCount(), 2) << "a witch counts once";
    delete first;
    EXPECT_EQ(Elfs::GetWitchCount(), 1);
    // The count is 1 here and the reset clears it while that witch still lives. Deleting her
    // afterwards would take it to -1 if the decrement had no floor.
    Elfs::ResetSpecies();
    delete second;
    EXPECT_EQ(Elfs::GetWitchCount(), 0) << "never below 0";
    // An elf attacks neither itself nor another elf.
    EXPECT_FALSE(archer->CanAttack(archer));
    EXPECT_FALSE(archer->CanAttack(Elf(vec2i(8, 3))));
}

TEST_F(ElfsTest, AnArcherRetreatsWhenTooNearOrUnseenAndShootsOtherwise)
{
    // Distances are squared cells: 1 is the cell beside the archer, 2 a diagonal neighbour, 16
    // four cells away. So the band ends between 1 and 2, and a diagonal neighbour is still shot
    // at. Without sight the distance does not matter: 5 alone would mean shooting, but unseen it
    // means a retreat.
    const struct
    {
        int64_t distanceSq;
        bool sight;
        bool retreat;
    } cases[] = {{1, true, true}, {0, true, true}, {2, true, false}, {16, true, false}, {5, false, true}};
    for (const auto& c : cases)
        EXPECT_EQ(Elfs::MustRetreat(c.distanceSq, c.sight), c.retreat) << c.distanceSq;
}

TEST_F(ElfsTest, AnArcherBesideItsTargetQueuesARetreatUnlessItHoldsItsCell)
{
    // Both cases place the dwarf one cell to the right, a squared distance of 1, which calls for a
    // retreat. The free archer queues two tasks and waits for a path; the holding one queues none
    // and goes straight to attacking.
    const struct
    {
        const char* what;
        bool holding;
        size_t tasks;
        int32_t state;
    } cases[] = {{"free: the retreat and the shooting stance", false, 2, AI::kStateWaitingForPath},
                 {"holding: it shoots where it stands", true, 0, AI::kStateAttacking}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Elfs* archer = Elf(vec2i(10, 10), "elf_near");
        // The hold must arrive before Engage, since Engage is where the archer decides between
        // retreating and shooting.
        if (c.holding)
            archer->OnMessage(String("hold"), SimpleVariant());
        RecordingCreature* dwarf = Colonist(vec2i(11, 10));
        archer->SetAttackTarget(dwarf);
        archer->Engage();
        EXPECT_EQ(archer->GetActivity(), AI::kActivityAttack);
        EXPECT_EQ(archer->GetQueue().size(), c.tasks);
        EXPECT_EQ(archer->GetState(), c.state);
        delete dwarf;
        delete archer;
    }
}

TEST_F(ElfsTest, AGuardKeepsADwarfTwentySecondsBeyondTwiceItsRadiusAndLetsAFleeingOneGoBeyondIt)
{
    // The guard stands at column 10 with a radius of 8, so the dwarves are 7, 9 and 17 cells away:
    // inside the radius, between it and twice it, and beyond 16. In the middle band only fleeing
    // loses the guard's interest, and at once; beyond 16 the time decides.
    const struct
    {
        const char* what;
        vec2i dwarf;
        bool fleeing;
        float seconds;
        bool kept;
    } cases[] = {
        {"inside the radius", {17, 10}, true, 30.0f, true},
        {"fleeing beyond the radius", {19, 10}, true, 0.1f, false},
        {"walking beyond the radius", {19, 10}, false, 30.0f, true},
        {"beyond twice the radius for 20 s", {27, 10}, false, 20.0f, true},
        {"beyond twice the radius for longer", {27, 10}, false, 20.5f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Elfs* guard = Elf(vec2i(10, 10), "elf_spearman");
        // The message takes the elf's present cell as the guard point and sets the standard
        // radius, so it has to come after the elf has been placed.
        guard->OnMessage(String("TempleGuardian"), SimpleVariant());
        EXPECT_EQ(guard->GetGuardPoint(), vec2i(10, 10));
        EXPECT_EQ(guard->GetGuardRadius(), Elfs::kGuardRadius);
        EXPECT_FLOAT_EQ(guard->GetLifeTime(), -1.0f);
        RecordingCreature* dwarf = Colonist(c.dwarf);
        if (c.fleeing)
            dwarf->SetActivity(AI::kActivityFleeing);
        guard->SetAttackTarget(dwarf);
        // The time is split over two calls to show that the leash timer adds up. 20.5 s arrives as
        // 10.25 and 10.25, neither enough alone, and the target is dropped; 10 and 10 make exactly
        // 20, which still keeps it, so the limit must be exceeded.
        guard->UpdateLeash(c.seconds * 0.5f);
        guard->UpdateLeash(c.seconds * 0.5f);
        EXPECT_EQ(guard->GetAttackTarget() != nullptr, c.kept);
        delete dwarf;
        delete guard;
    }
    // Hurt, the leash starts again.
    Elfs* guard = Elf(vec2i(10, 10), "elf_spearman");
    // Starts with 15 of the 20 seconds used up, so the 0 expected after the blow can only come
    // from the damage. The same blow makes the attacker the guard's target.
    guard->SetLeashTimer(15.0f);
    RecordingCreature* dwarf = Colonist(vec2i(11, 10));
    guard->ApplyDamage(dwarf, 1.0f, 0);
    EXPECT_FLOAT_EQ(guard->GetLeashTimer(), 0.0f);
    EXPECT_EQ(guard->GetAttackTarget(), static_cast<IEnemyBase*>(dwarf));
    delete dwarf;
    delete guard;
}

TEST_F(ElfsTest, AGuardChoosesOnlyDwarvesWithinItsGuardRadius)
{
    Elfs* guard = Elf(vec2i(10, 10));
    // Nine cells away: within this elf's radius of 10, but outside the guard radius of 8 that the
    // message sets below.
    RecordingCreature* far = Colonist(vec2i(19, 10));
    EXPECT_EQ(guard->FindTarget(), static_cast<IEnemyBase*>(far)) << "without a guard point, within sight";
    guard->OnMessage(String("TempleGuardian"), SimpleVariant());
    EXPECT_EQ(guard->FindTarget(), nullptr) << "81 is beyond the guard radius of 8";
    // Eight cells away, a squared distance of 64 equal to 8 squared, so the edge of the guard
    // radius still belongs to it.
    RecordingCreature* near = Colonist(vec2i(18, 10));
    EXPECT_EQ(guard->FindTarget(), static_cast<IEnemyBase*>(near));
    // The far dwarf is still in the world but is not counted, so the limit removes it from the
    // candidates rather than ranking it behind the near one.
    EXPECT_EQ(guard->GetCandidateCount(), 1);
    delete near;
    delete far;
    delete guard;
}

TEST_F(ElfsTest, MessagesHoldTheCellAndNameTheSlave)
{
    Elfs* elf = Elf(vec2i(6, 7), "elf_spearman");
    EXPECT_FALSE(elf->IsHoldingAtHoldCell());
    // The message carries no cell: the elf holds where it stands when the message arrives.
    elf->OnMessage(String("hold"), SimpleVariant());
    EXPECT_TRUE(elf->IsHeld());
    EXPECT_EQ(elf->GetHoldCell(), vec2i(6, 7));
    EXPECT_TRUE(elf->IsHoldingAtHoldCell());
    // The id needs 37 bits, so passing it through a 32-bit value anywhere would cut it to
    // 0x34567890 and fail the check.
    elf->OnMessage(String("slave"), SimpleVariant(static_cast<uint64_t>(0x1234567890ull)));
    EXPECT_EQ(elf->GetSlaveId(), 0x1234567890ull);
    delete elf;
}

TEST_F(ElfsTest, TheRecordReadsTheGuardPointFrom416AndTheGuardRadiusFrom418)
{
    // Builds the elf's own fields as a given version wrote them, in reading order: the hold flag
    // and cell, the slave's id, a byte and a second id, the home cell and the whip timer. Ids take
    // 8 bytes from kObjectId64 on and 4 before it. The guard point and later the guard radius are
    // appended at the end, so older records are simply shorter.
    const auto fields = [](int version) {
        Bytes b;
        b.U8(1).I32(4).I32(5);
        if (version >= SaveVersion::kObjectId64)
            b.U64(77);
        else
            b.I32(77);
        b.U8(0);
        if (version >= SaveVersion::kObjectId64)
            b.U64(0);
        else
            b.I32(0);
        b.I32(8).I32(9).F32(1.5f);
        if (version >= SaveVersion::kElfGuardPoint)
            b.I32(12).I32(13);
        if (version >= SaveVersion::kElfGuardRadius)
            b.I32(6);
        return b.v;
    };
    // Versions on both sides of each change: 415 and 416 for the guard point, 417 and 418 for the
    // radius. A field that the version lacks is expected as 0, so a record of 417 gives a guard
    // point with a radius of 0.
    const struct
    {
        int version;
        vec2i guard;
        int32_t radius;
    } cases[] = {{300, {0, 0}, 0}, {415, {0, 0}, 0}, {416, {12, 13}, 0}, {417, {12, 13}, 0}, {418, {12, 13}, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        Elfs* elf = Elf(vec2i(1, 1));
        const std::vector<uint8_t> bytes = fields(c.version);
        // LoadOwnFields receives nothing but the stream, so the version has to come from this
        // scope. It must stay alive through both reads below, the full one and the cut one.
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(elf->LoadOwnFields(in));
        // The reader must consume exactly the bytes of its version. One field too many or too few
        // would shift whatever follows it in a save.
        EXPECT_EQ(in.Tell(), static_cast<int>(bytes.size()));
        EXPECT_TRUE(elf->IsHeld());
        EXPECT_EQ(elf->GetHoldCell(), vec2i(4, 5));
        EXPECT_EQ(elf->GetSlaveId(), 77u);
        EXPECT_EQ(elf->GetHomeCell(), vec2i(8, 9));
        EXPECT_FLOAT_EQ(elf->GetWhipTimer(), 1.5f);
        EXPECT_EQ(elf->GetGuardPoint(), c.guard);
        EXPECT_EQ(elf->GetGuardRadius(), c.radius);
        // Without its last byte only the final field is incomplete; the hold flag of 1 could still
        // be read. The elf must stay unheld all the same, so the fields may be applied only after
        // the last read has succeeded.
        MemoryByteStream cut(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
        Elfs* other = Elf(vec2i(2, 2));
        EXPECT_FALSE(other->LoadOwnFields(cut));
        EXPECT_FALSE(other->IsHeld()) << "nothing changes on a failed read";
        delete other;
        delete elf;
    }

    // The whole record round-trips at the current version.
    Elfs* elf = Elf(vec2i(3, 4));
    elf->OnMessage(String("TempleGuardian"), SimpleVariant());
    elf->OnMessage(String("hold"), SimpleVariant());
    MemoryByteStream out;
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    elf->SaveState(out);
    Elfs* copy = Elf(vec2i(1, 1));
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(copy->LoadState(in));
    EXPECT_EQ(copy->GetGuardPoint(), vec2i(3, 4));
    EXPECT_EQ(copy->GetGuardRadius(), Elfs::kGuardRadius);
    // The copy was created on (1, 1), so this cell comes from the shared part of the record, not
    // from the elf's own fields.
    EXPECT_EQ(copy->GetCell(), vec2i(3, 4));
    // Saving the copy again and comparing the bytes also covers fields that have no check of their
    // own here.
    MemoryByteStream again;
    copy->SaveState(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    delete copy;
    delete elf;
}

TEST_F(ElfsTest, Message50CarriesTheHoldAndHomeCellsAndAShortBlockIsIgnored)
{
    Elfs* elf = Elf(vec2i(6, 7));
    elf->OnMessage(String("hold"), SimpleVariant());
    // No message sets the home cell, yet the block below is expected to carry (6, 7) for it after
    // this update of zero length.
    elf->Update(0.0f);
    uint8_t buffer[IEnemyBase::kNetStateBytes] = {};
    // One byte short of the block nothing is written and 0 is returned; a partial block is never
    // produced. The full block is four 32-bit numbers, 16 bytes: the hold cell, then the home
    // cell.
    EXPECT_EQ(elf->WriteNetState(buffer, Elfs::kSyncBytes - 1), 0u);
    ASSERT_EQ(elf->WriteNetState(buffer, sizeof buffer), Elfs::kSyncBytes);
    Bytes expected;
    expected.I32(6).I32(7).I32(6).I32(7);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + Elfs::kSyncBytes), expected.v);

    Elfs* copy = Elf(vec2i(1, 1));
    Bytes block;
    block.I32(3).I32(4).I32(5).I32(6);
    // With 15 of the 16 bytes the read is refused and the hold state and cell stay as they were.
    EXPECT_FALSE(copy->ReadNetState(block.v.data(), block.v.size() - 1));
    EXPECT_FALSE(copy->IsHeld());
    EXPECT_EQ(copy->GetHoldCell(), vec2i(0, 0));
    ASSERT_TRUE(copy->ReadNetState(block.v.data(), block.v.size()));
    EXPECT_TRUE(copy->IsHeld());
    EXPECT_EQ(copy->GetHoldCell(), vec2i(3, 4));
    EXPECT_EQ(copy->GetHomeCell(), vec2i(5, 6));
    Bytes none;
    // The block has no hold flag. Being held is derived from the hold cell, and (0, 0) stands for
    // no hold, while the home cell is read as usual.
    none.I32(0).I32(0).I32(1).I32(2);
    Elfs* free = Elf(vec2i(1, 2));
    ASSERT_TRUE(free->ReadNetState(none.v.data(), none.v.size()));
    EXPECT_FALSE(free->IsHeld()) << "no hold cell, no hold";
    delete free;
    delete copy;
    delete elf;
}

namespace
{
// A running game on a biome level, or on any other level.
class Session final : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return 0; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    // Public and changeable, so the test can switch the session's kind while the source stays
    // registered; the other answers are fixed.
    bool biome = true;
};
} // namespace

TEST_F(ElfsTest, WitchesComeToTheCrystalEveryMinuteOfABiomeSessionOnTheElvesPlanetTwoAtMost)
{
    dir.Write("data/templates.xml",
              R"(<templates><planets><planet name="greenvale" id="1"/><planet name="frostvale" id="5"/>
                 </planets></templates>)");
    // The loader and the planet table are dropped and built anew so that they take in the
    // templates file written just above.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    PlanetTypes::ReleaseInstance();
    PlanetTypes::Instance();
    // Writes a level with the given planet type and makes it the current one. The old LevelConfig
    // must be released first; the new one is not stored here because it becomes the instance that
    // LevelConfig::Instance returns and TearDown releases.
    const auto level = [this](const char* planet) {
        dir.Write("levels/elves.xml",
                  std::string("<level name=\"e\"><params><planetType value=\"") + planet + "\"/></params></level>");
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/elves.xml"));
    };
    Ref<Item> crystal(new Item());
    crystal->properties.ParseText(String("biome1_crystal"));
    auto* home = new ItemEntity();
    home->SetItem(crystal.Get());
    world.CreateItemEntity(crystal.Get(), CellPos{12, 10}, home, -1);
    Session session;
    GameSession::SetSource(&session);
    // Counts by kind and by cell, so a witch who appeared anywhere but at the crystal on (12, 10)
    // would not be counted.
    const auto witches = [] {
        int count = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            count += creature->GetCreatureName() == HashString(Elfs::kWitchKind) && creature->GetCell() == vec2i(12, 10)
                         ? 1
                         : 0;
        return count;
    };

    // Not a biome session, or another planet: the timer stands and no witch comes.
    level("frostvale");
    // The two conditions are tried one at a time: the right planet without a biome session, then a
    // biome session on the wrong planet. Each step of 100 s is longer than the 60 s period, so a
    // running timer would have shown itself.
    session.biome = false;
    Elfs::UpdateSpawning(100.0f);
    level("greenvale");
    session.biome = true;
    Elfs::UpdateSpawning(100.0f);
    EXPECT_FLOAT_EQ(Elfs::GetWitchTimer(), Elfs::kWitchPeriod);
    EXPECT_EQ(witches(), 0);

    // The elves' planet in a biome session: a witch at the crystal once the minute has run out.
    level("frostvale");
    // Checks the set-up itself: if the level did not resolve to the elves' planet, the spawner
    // would stay idle and the counts below would fail for the wrong reason.
    ASSERT_EQ(LevelConfig::Instance()->GetPlanetIndex(), Elfs::kElfPlanetIndex);
    // 59.5 s leave half a second on the timer. The next 0.5 s bring it to exactly 0, which is
    // enough for a witch, and the timer then starts again from the full period.
    Elfs::UpdateSpawning(59.5f);
    EXPECT_EQ(witches(), 0);
    Elfs::UpdateSpawning(0.5f);
    EXPECT_EQ(witches(), 1);
    EXPECT_FLOAT_EQ(Elfs::GetWitchTimer(), Elfs::kWitchPeriod);
    Elfs::UpdateSpawning(60.0f);
    EXPECT_EQ(witches(), 2);
    EXPECT_EQ(Elfs::GetWitchCount(), 2);
    // Two live: the timer stands still until one of them is gone.
    Elfs::UpdateSpawning(30.0f);
    EXPECT_FLOAT_EQ(Elfs::GetWitchTimer(), Elfs::kWitchPeriod);
    // Together with the 30 s before, this is more than two full periods, so a timer that ran on
    // with two witches alive would have brought a third.
    Elfs::UpdateSpawning(100.0f);
    EXPECT_EQ(witches(), 2);
}

TEST_F(ElfsTest, AnArcherAimsLevelUpOrDownByTheTargetsAngleAndRow)
{
    struct Case
    {
        const char* what;
        // From the elf to the target, with y growing downward, so a negative y lies above the elf.
        vec2f offset;
        bool rowAbove;
        int32_t aim;
    };
    // The angle is judged first: 45 degrees is still level, while 50 across and 200 up is about 76
    // degrees and steep. Only for a steep shot does the row choose between up and down, so the
    // same offset aims down when the target's row is not above. A zero offset has no angle and
    // counts as level.
    const Case cases[] = {
        {"level", {200.0f, 0.0f}, false, Elfs::kAnimBow},
        {"45 degrees up is still level", {100.0f, -100.0f}, true, Elfs::kAnimBow},
        {"steeply up", {50.0f, -200.0f}, true, Elfs::kAnimBowUp},
        {"steeply down", {-50.0f, 200.0f}, false, Elfs::kAnimBowDown},
        {"steep, the target's row not above", {50.0f, -200.0f}, false, Elfs::kAnimBowDown},
        {"on the elf", {0.0f, 0.0f}, false, Elfs::kAnimBow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Elfs::AimAnimation(c.offset, c.rowAbove), c.aim);
    }

    // Attacking, the archer switches to the aim and plays it looping; an aim still playing stays.
    Elfs* archer = Elf(vec2i(10, 10));
    std::vector<Ref<IAnimation>>& animations = archer->GetAnimations();
    // The definitions here bring no animations, so the list is made long enough for the elf's own
    // slots before they are indexed.
    animations.resize(Elfs::kAnimationSlots);
    for (int32_t slot : {Elfs::kAnimBow, Elfs::kAnimBowUp, Elfs::kAnimBowDown})
        animations[static_cast<size_t>(slot)] = Ref<IAnimation>(new FakeAnimation());
    // One column across and five rows up, a steep shot. The later target at (16, 10) is in the
    // archer's own row and calls for the level aim.
    RecordingCreature* above = Colonist(vec2i(11, 5));
    archer->SetAttackTarget(above);
    archer->SetStateRaw(Activities::kStateAttacking);
    archer->OnAnimationEvent(0.0f);
    EXPECT_EQ(archer->GetAnimationIndex(), Elfs::kAnimBowUp);
    auto* up = static_cast<FakeAnimation*>(animations[Elfs::kAnimBowUp].Get());
    EXPECT_TRUE(up->looping);
    RecordingCreature* level = Colonist(vec2i(16, 10));
    archer->SetAttackTarget(level);
    archer->OnAnimationEvent(0.0f);
    EXPECT_EQ(archer->GetAnimationIndex(), Elfs::kAnimBowUp) << "the aim plays on until it has finished";
    // The test ends the animation by hand; the next event then finds the aim finished and takes
    // the new target's angle into account.
    up->finished = true;
    archer->OnAnimationEvent(0.0f);
    EXPECT_EQ(archer->GetAnimationIndex(), Elfs::kAnimBow);
    // Out of the fight the aim goes.
    archer->SetStateRaw(Activities::kStateWalking);
    archer->OnAnimationEvent(0.0f);
    EXPECT_LT(archer->GetAnimationIndex(), Elfs::kAnimBow);
    delete level;
    delete above;
    delete archer;
}

namespace
{
// A slave that counts the strokes it receives.
class Slave : public RecordingCreature
{
public:
    using RecordingCreature::RecordingCreature;
    // Counts the damage messages and still passes each message to the base, so the slave reacts as
    // it would without the counter.
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        strokes += message == String("damage") ? 1 : 0;
        RecordingCreature::OnMessage(message, value);
    }
    int strokes = 0;
};
} // namespace

TEST_F(ElfsTest, AWhipStrokeLandsWithTheWhipAnimationsEventAndEndsWithTheAnimation)
{
    // Eleven open rows above a row of rock, so row 10 is the one to stand in, for the elf and for
    // the slave beside it.
    std::vector<std::string> rows(11, std::string(40, '.'));
    rows.push_back(std::string(40, '#'));
    Paint(rows);
    Elfs* spearman = Elf(vec2i(5, 10), "elf_spearman");
    std::vector<Ref<IAnimation>>& animations = spearman->GetAnimations();
    animations.resize(Elfs::kAnimationSlots);
    auto* whip = new FakeAnimation();
    animations[Elfs::kAnimWhip] = Ref<IAnimation>(whip);
    auto* slave = new Slave(String("plain"), &world);
    slave->LoadParams();
    slave->SetCell(6, 10);
    m_objects->FlushPending();
    // Registered so that the spearman can reach the slave from the id in the message. The
    // registration is undone at the end, before the slave is deleted.
    EnemyManager::Instance()->Register(slave);
    spearman->OnMessage(String("slave"), SimpleVariant(slave->GetNetworkId()));
    ASSERT_EQ(spearman->GetSlaveId(), slave->GetNetworkId());

    spearman->Update(0.05f);
    ASSERT_TRUE(spearman->IsWhipping()) << "the slave stands beside it in its row";
    // The first update starts the whipping and this second one is where the whip animation is
    // checked, still without a stroke.
    spearman->Update(0.05f);
    EXPECT_EQ(spearman->GetAnimationIndex(), Elfs::kAnimWhip);
    EXPECT_FALSE(whip->looping) << "one stroke";
    EXPECT_EQ(slave->strokes, 0) << "nothing lands before the animation's event";
    // The stroke is tied to the animation's event, not to time: the update after it lands one
    // blow, and a further update without a new event lands none.
    whip->event = String("whip");
    spearman->Update(0.05f);
    EXPECT_EQ(slave->strokes, 1);
    spearman->Update(0.05f);
    EXPECT_EQ(slave->strokes, 1) << "one event, one stroke";
    whip->finished = true;
    spearman->Update(0.05f);
    EXPECT_FALSE(spearman->IsWhipping()) << "the stroke ends with its animation";
    EnemyManager::Instance()->Unregister(slave);
    delete slave;
    delete spearman;
}

namespace
{
// Air above a floor of rock at row 19.
std::vector<std::string> AirAboveRock()
{
    std::vector<std::string> rows(20, std::string(40, '.'));
    rows[19] = std::string(40, '#');
    return rows;
}
} // namespace

TEST_F(ElfsTest, AWitchFliesStraightThroughTheAirToHerGoalAndHoversThereWhileAnArcherFalls)
{
    Paint(AirAboveRock());
    Elfs* witch = Elf(vec2i(5, 5), "elf_witch");
    Elfs* archer = Elf(vec2i(30, 5), "elf_archer");
    // Fifteen columns to the right and one row up, through open air with nothing to stand on. The
    // task, its path and the container are handed over; nothing in the test deletes them.
    witch->Add(new AI_TaskGoto(witch, new FlyPath(witch, new PathContainer()), vec2i(20, 4),
                               Activities::kActivityWalkTo, PathContainer::kOnGoal));
    // Rows grow downward, so the lowest point is the largest y. Both start at the opposite end of
    // the world, so the first update replaces them.
    int32_t lowest = 0;
    int32_t highest = 19;
    // 600 updates of 0.05 s, half a minute of game time, which leaves time to arrive and then to
    // show that she stays there.
    for (int i = 0; i < 600; ++i)
    {
        // No game loop runs here to renew the budget for path searches, so the test renews it
        // before each update.
        PathSearchBudget::Reset();
        witch->Update(0.05f);
        archer->Update(0.05f);
        lowest = std::max(lowest, witch->GetCell().y);
        highest = std::min(highest, witch->GetCell().y);
    }
    EXPECT_LE(std::abs(witch->GetCell().x - 20), 1) << witch->GetCell().x;
    EXPECT_EQ(witch->GetCell().y, 4);
    EXPECT_LE(lowest, 5) << "she never sank on the way";
    EXPECT_GE(highest, 4) << "nor rose above her goal";
    EXPECT_EQ(witch->GetVelocity(), vec2f(0.0f, 0.0f)) << "she stopped at the goal";
    EXPECT_TRUE(witch->IsInAir());
    EXPECT_FALSE(witch->IsHovering()) << "hovering is standing on a footing";
    EXPECT_EQ(archer->GetCell().y, 18) << "an archer in the air falls to the rock";
    // Killed, she falls too.
    witch->Die();
    // One second is enough to see her sink below row 4; the test does not wait for her to reach
    // the rock.
    for (int i = 0; i < 20; ++i)
        witch->Update(0.05f);
    EXPECT_GT(witch->GetCell().y, 4);
    EXPECT_FALSE(witch->IsHovering());
    delete archer;
    delete witch;
}

TEST_F(ElfsTest, InTheAirAWitchIdlesAndAttacksWithHerAirAnimationsAndEntersAnyCell)
{
    Paint(AirAboveRock());
    struct Case
    {
        const char* what;
        const char* kind;
        vec2i cell;
        int32_t asked;
        int32_t shown;
    };
    // The change of animation needs all three: a witch, in the air, and one of the two animations
    // that have an air version. The last three cases each take one of these away.
    const Case cases[] = {
        {"a witch idling in the air", "elf_witch", {5, 5}, AI::kAnimStop, Elfs::kAnimAirIdle},
        {"a witch attacking in the air", "elf_witch", {5, 5}, Elfs::kAnimGroundAttack, Elfs::kAnimAirAttack},
        {"another animation of a witch in the air", "elf_witch", {5, 5}, AI::kAnimMove, AI::kAnimMove},
        {"a witch on the rock", "elf_witch", {5, 18}, AI::kAnimStop, AI::kAnimStop},
        {"an archer in the air", "elf_archer", {5, 5}, AI::kAnimStop, AI::kAnimStop},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Elfs* elf = Elf(c.cell, c.kind);
        std::vector<Ref<IAnimation>>& animations = elf->GetAnimations();
        animations.resize(Elfs::kAnimationSlots);
        for (int32_t slot :
             {AI::kAnimMove, AI::kAnimStop, Elfs::kAnimGroundAttack, Elfs::kAnimAirIdle, Elfs::kAnimAirAttack})
            animations[static_cast<size_t>(slot)] = Ref<IAnimation>(new FakeAnimation());
        elf->SetAnimation(c.asked);
        EXPECT_EQ(elf->GetAnimationIndex(), c.shown);
        delete elf;
    }

    // A witch may be anywhere in the air; near the target she attacks she needs a footing.
    Elfs* witch = Elf(vec2i(5, 5), "elf_witch");
    Elfs* archer = Elf(vec2i(30, 5), "elf_archer");
    EXPECT_TRUE(witch->CanEnterCell(12, 3, false, true));
    EXPECT_FALSE(archer->CanEnterCell(12, 3, false, true));
    EXPECT_TRUE(archer->CanEnterCell(12, 18, false, true));
    RecordingCreature* dwarf = Colonist(vec2i(12, 18));
    witch->SetAttackTarget(dwarf);
    // With a target and the attack activity set, the stricter rule applies near the dwarf on (12,
    // 18): (12, 17) has no footing and is refused, (13, 18) stands on the rock, and (12, 15),
    // three cells away, is free again. Passing false as the last argument switches the rule off.
    witch->SetActivity(Activities::kActivityAttack);
    EXPECT_FALSE(witch->CanEnterCell(12, 17, false, true)) << "beside the target, in the air";
    EXPECT_TRUE(witch->CanEnterCell(13, 18, false, true)) << "beside the target, on the rock";
    EXPECT_TRUE(witch->CanEnterCell(12, 17, false, false)) << "without the check";
    EXPECT_TRUE(witch->CanEnterCell(12, 15, false, true)) << "farther from the target";
    EXPECT_TRUE(witch->CanClimbAt(0, 18)) << "a witch holds on anywhere";
    EXPECT_FALSE(archer->CanClimbAt(0, 18)) << "the others never take to a wall";
    delete dwarf;
    delete archer;
    delete witch;
}

TEST_F(ElfsTest, AnElfGoesUpInTheSearchOnlyWhereTheStepLetsItOrAJumpFindsAnEnterableSide)
{
    // The ground at row 11, a ladder at column 3 and a one-block step at column 10.
    legendFront['l'] = Index("ladder");
    std::vector<std::string> rows(12, std::string(20, '.'));
    rows[11] = std::string(20, '#');
    rows[10][10] = '#';
    rows[9][3] = 'l';
    rows[8][3] = 'l';
    Paint(rows);
    Elfs* witch = Elf(vec2i(15, 3), "elf_witch");
    Elfs* archer = Elf(vec2i(1, 10), "elf_archer");
    struct Case
    {
        const char* what;
        Elfs* elf;
        vec2i node;
        vec2i up;
        bool standable;
        bool freeVertical;
        bool hasParent;
        vec2i parent;
        bool goes;
    };
    // The answer depends on the search node, not on where the elf stands. From (9, 10) a jump to
    // (9, 9) works because the top of the step at (10, 9) can be entered beside it; from (15, 10)
    // neither side has footing. A node that is not standable may still jump if its parent lies
    // beside it in the same row, as (8, 10) does.
    const Case cases[] = {
        {"a witch in the open air", witch, {15, 5}, {15, 4}, false, false, false, {0, 0}, true},
        {"a step that passes straight up", archer, {15, 5}, {15, 4}, false, true, false, {0, 0}, true},
        {"from an open step onto a ladder", archer, {3, 10}, {3, 9}, true, false, false, {0, 0}, true},
        {"a jump from the ground beside the step", archer, {9, 10}, {9, 9}, true, false, false, {0, 0}, true},
        {"a jump after a step in from the side", archer, {9, 10}, {9, 9}, false, false, true, {8, 10}, true},
        {"a jump with no enterable side", archer, {15, 10}, {15, 9}, true, false, false, {0, 0}, false},
        {"a step that gives no footing or hold", archer, {15, 5}, {15, 4}, false, false, false, {0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AI::SearchNode node;
        node.node = c.node;
        node.standable = c.standable;
        node.freeVertical = c.freeVertical;
        // Null means that no step led to this node. Otherwise the pointer refers to the case's own
        // cell, which outlives the node.
        node.parent = c.hasParent ? &c.parent : nullptr;
        EXPECT_EQ(c.elf->CanMoveUp(c.up, node), c.goes);
    }
    delete archer;
    delete witch;
}

// Elves of every kind live on when no dwarf has lived for the despawn delay, where a plain monster
// is dismissed.
TEST_F(ElfsTest, ElvesLiveOnWhenNoDwarfIsLeft)
{
    // A floor in row 4 lets the creatures stand on (3, 3), so a fall plays no part in whether they
    // survive.
    std::vector<std::string> rows(20, std::string(40, '.'));
    rows[4] = std::string(40, '#');
    Paint(rows);
    Creatures(R"(
        <creature name="elf_archer"><params><ai value="elf"/><healt value="40"/><height value="30"/>
            <width value="30"/><specialization value="archer"/></params></creature>
        <creature name="elf_spearman"><params><ai value="elf"/><healt value="40"/><height value="30"/>
            <width value="30"/></params></creature>
        <creature name="elf_witch"><params><ai value="elf"/><healt value="40"/><height value="30"/>
            <width value="30"/><specialization value="witch"/></params></creature>
        <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
    // Reports no living dwarves for the whole test. The source is static, so it is cleared again
    // at the end.
    Monster::SetLivingDwarvesSource([] { return 0; });
    const struct
    {
        const char* kind;
        bool survives;
    } cases[] = {{"elf_archer", true}, {"elf_spearman", true}, {"elf_witch", true}, {"plain", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Monster* creature = nullptr;
        if (c.survives)
            creature = Elf(vec2i(3, 3), c.kind);
        else
        {
            creature = new Monster(String("plain"), &world);
            creature->LoadParams();
            creature->SetCell(3, 3);
            m_objects->FlushPending();
        }
        // 140 updates of 0.05 s make 7 s; the plain monster's death shows that this outlasts the
        // delay. The qualified call runs Monster's own update even for an elf, so the elf's own
        // Update cannot be what keeps it alive.
        for (int i = 0; i < 140; ++i)
            creature->Monster::Update(0.05f);
        EXPECT_EQ(creature->GetState() != AI::kStateDead, c.survives);
        delete creature;
    }
    Monster::SetLivingDwarvesSource(nullptr);
}
