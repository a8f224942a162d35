// The dwarf's saved record: its exact bytes, the layouts of older files as hand-built streams,
// the fix-ups of writing and reading, and records that are cut short or claim too much.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CreatureRecordVersions.h"
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/combat/Affecter.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
constexpr uint64_t kShorn = 0x0000000500000007ull;
constexpr uint64_t kCarriedCreature = 0x0000000600000008ull;
constexpr uint64_t kTemple = 0x0000000A0000000Bull;

// The values a fixture holds where the tests vary them.
struct Shape
{
    int version = SaveVersion::kCurrent;
    int32_t moveMode = 2;
    int32_t equipCount = 8;
    int32_t statCount = 7;
    int32_t job = 0;
    std::string carried = "stone";
    std::string ammo = "arrow";
    std::string hairGroup = "hair";
};

class WorkerRecordTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/><resource name="bread"/>
            <resource name="pick" class="pick"/><resource name="helm" class="helmet"/>
            <resource name="bow" class="weapon" properties="missile"/><resource name="arrow" properties="arrow"/>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.Create(10, 10);
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
            </params><appearance_groups><hair skins="a,b,c"/><beard skins="x,y"/></appearance_groups>
            </creature></creatures>)");
        XmlLoader::ReleaseInstance();
        objects = std::make_unique<GameObjectManager>();
        job = AIManager::Instance()->AddExtinguishTask(CellPos{2, 3});
        ASSERT_NE(job, nullptr);
    }
    void TearDown() override
    {
        AIManager::ReleaseInstance();
        objects.reset();
        DynamicLighting::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    std::unique_ptr<Worker> NewDwarf()
    {
        auto dwarf = std::make_unique<Worker>();
        dwarf->LoadParams();
        dwarf->SetAppearanceChoice(0, 0);
        dwarf->SetAppearanceChoice(1, 0);
        return dwarf;
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }

    // The creature record that ends a dwarf record, appended to the dwarf's own part: in the
    // current layout the one a fresh dwarf writes (its frame offsets count from the record's
    // start); in older files a hand-made one (the box by position and size before corners).
    std::vector<uint8_t> WithTail(worldtest::Bytes& b, int version)
    {
        if (version >= SaveVersion::kCurrent)
        {
            MemoryByteStream out(b.v);
            out.Seek(0, 2);
            NewDwarf()->Battle::SaveState(out);
            return out.Bytes();
        }
        // The combat record of a file of that version: no given-up or fled-from objects, no
        // target, no candidates, the end value, then the attackable record (the identity, the
        // owner and the removed byte).
        if (version >= SaveVersion::kWorkerCombatRecord && version < SaveVersion::kCombatRecordMissing)
        {
            const auto id = [&](uint64_t x) { version >= SaveVersion::kObjectId64 ? b.U64(x) : b.I32(0); };
            b.I32(0).I32(0);
            id(0);
            b.I32(0).I32(0x7FFFFFFF);
            id(0);
            if (version >= SaveVersion::kIdentityFlag)
                b.U8(0);
            if (version >= SaveVersion::kEnemyOwnerRemoved)
                b.I32(-1).U8(0);
        }
        // The creature's base record of a file of that version: the kind, the movement fields,
        // the rotation (an int32 before floats), the held byte, the marker, an empty path, the
        // group lists, the idle bytes and the visited cells; no object record before 507.
        b.Str("worker").I32(0).F32(90).F32(150).F32(0).F32(0).I32(0).I32(0).I32(0).I32(5).I32(9);
        b.F32(0).F32(0).F32(0).F32(0).I32(0).U8(1).U8(0).I32(0).I32(0).I32(0).U8(0).I32(0).U8(0);
        b.F32(0).F32(0).U8(0).F32(40).F32(40).F32(8).I32(0).F32(0).U8(0);
        for (int i = 0; i < 10; ++i)
            b.I32(0);
        b.U8(1).U8(0).I32(0).I32(0).U8(0).F32(0).F32(0).I32(0).I32(0).F32(0).I32(2).U8(1);
        if (version < SaveVersion::kCreatureFloatRotation)
            b.I32(0);
        else
            b.F32(0);
        b.U8(1).U8(1).U8(1).U8(0).U8(0).U8(1);
        if (version >= SaveVersion::kCreatureHeldByte)
            b.U8(0);
        b.I32(2147483647).U8(0).I32(0).I32(0).I32(0).I32(0).U8(1).I32(0).I32(2147483647);
        if (version >= SaveVersion::kCreatureLegacyGroups)
            b.I32(0).I32(0).I32(0);
        if (version >= SaveVersion::kCreatureIdleBytes)
            b.U8(0).U8(0).U8(0);
        if (version >= SaveVersion::kCreatureVisitedCells)
            b.I32(0);
        return b.v;
    }

    // A dwarf record laid out by hand as a file of the version writes it.
    std::vector<uint8_t> Record(const Shape& s)
    {
        const int v = s.version;
        worldtest::Bytes b;
        auto id = [&](uint64_t x) { v >= 414 ? b.U64(x) : b.I32(static_cast<int32_t>(x)); };
        if (v >= 401)
            b.I32(12345);
        if (v >= 406)
            b.I32(61);
        b.I32(2).Str(s.carried).Str("bread");
        b.I32(1).Str("stone");
        b.I32(1);
        if (v >= 425)
            b.Str(s.ammo);
        else if (v >= 414)
            b.U64(HashNoCaseSdbm(s.ammo));
        else
            b.I32(static_cast<int32_t>(HashNoCaseSdbm(s.ammo)));
        b.I32(s.equipCount);
        for (int32_t i = 0; i < s.equipCount; ++i)
        {
            b.Str(i == 3 ? "pick" : i == 5 ? "bow" : "");
            if (v >= 297)
                b.Str(i == 3 ? "stone" : "");
        }
        b.F32(1.5f).I32(s.job).F32(100.0f).I32(4).I32(5);
        b.F32(0.1f).F32(0.2f).F32(0.3f).U8(1).F32(4.0f).F32(5.0f).F32(6.0f).I32(71).I32(72);
        if (v >= 123)
            b.F32(2.5f);
        if (v >= 126)
            b.I32(6).I32(7);
        b.Str("bow").I32(1).Str("bread").I32(-1).Str("Digger");
        if (v >= 178)
            b.I32(9);
        b.I32(1).Str("stone");
        if (v < 101)
            b.F32(33.0f).F32(44.0f).F32(55.0f).I32(0);
        b.U8(0).I32(s.moveMode).I32(13).I32(-1).I32(-1).I32(-1).U8(1).U8(0);
        if (v >= 426)
            b.Str("helm");
        else
            b.I32(Res("helm"));
        // One beer affecter: by name with its amount, elapsed time and duration; in this project's
        // earlier files by its name hash with the time left and the amount; in the oldest files by
        // the case-insensitive sdbm hash of its name, in 8 bytes and then in 4.
        b.I32(1);
        if (v >= SaveVersion::kAffecterRecord ||
            (v >= SaveVersion::kNamesNotHashes && v < SaveVersion::kAffecterLeastForm))
            b.Str("beer").F32(1.5f).F32(0.0f).F32(5.0f);
        else if (v >= SaveVersion::kAffecterLeastForm)
            b.I32(static_cast<int32_t>(HashName("beer"))).F32(5.0f).F32(1.5f);
        else if (v >= SaveVersion::kObjectId64)
            b.I32(static_cast<int32_t>(HashNoCaseSdbm("beer"))).I32(0).F32(1.5f).F32(0.0f).F32(5.0f);
        else
            b.I32(static_cast<int32_t>(HashNoCaseSdbm("beer"))).F32(1.5f).F32(0.0f).F32(5.0f);
        if (v < 318)
        {
            if (v < 198 || (v >= 230 && v < 260))
                b.I32(0).I32(1).I32(2).I32(3).I32(0).I32(4).I32(5).I32(6);
            else
                b.I32(0x010203).I32(0x040506);
            if (v >= 83)
                b.Str("old").Str("colours");
        }
        b.I32(0);
        b.F32(1.25f).F32(120.0f).F32(180.0f).F32(3.0f).I32(-1);
        if (v >= 142)
            b.U8(1).U8(0);
        if (v >= 144)
            b.U8(1);
        if (v >= 183)
            b.F32(8.0f);
        if (v >= 184)
            b.F32(640.0f);
        if (v >= 192)
            id(kShorn);
        if (v >= 195)
            id(kCarriedCreature);
        if (v >= 267)
            b.I32(2).I32(81).I32(10);
        if (v >= 402)
            b.I32(82);
        if (v >= 275)
        {
            b.I32(s.statCount);
            for (int32_t i = 0; i < s.statCount; ++i)
                b.I32(100 + i);
        }
        if (v >= 279)
            b.I32(2).Str(s.hairGroup).I32(2).Str("beard").I32(1);
        if (v >= 416)
        {
            b.I32(1);
            id(kTemple);
        }
        if (v < 165)
            b.I32(0);
        return WithTail(b, v);
    }

    bool Load(Worker& dwarf, const std::vector<uint8_t>& bytes, int version)
    {
        FileUtils::LoadVersionScope scope(version);
        MemoryByteStream in(bytes);
        return dwarf.LoadState(in);
    }
    static std::vector<uint8_t> Save(Worker& dwarf)
    {
        MemoryByteStream out;
        dwarf.SaveState(out);
        return out.Bytes();
    }
    // Bytes past the time of saving, which differs between two writes.
    static std::vector<uint8_t> AfterTime(const std::vector<uint8_t>& bytes)
    {
        return std::vector<uint8_t>(bytes.begin() + 4, bytes.end());
    }

    std::unique_ptr<GameObjectManager> objects;
    CharTask* job = nullptr;
};

TEST_F(WorkerRecordTest, ABusyDwarfLoadsFromTheCurrentLayoutAndSavesTheSameBytes)
{
    const std::vector<uint8_t> record = Record(Shape{});
    auto dwarf = NewDwarf();
    ASSERT_TRUE(Load(*dwarf, record, SaveVersion::kCurrent));

    EXPECT_EQ(dwarf->GetCarried(), (std::vector<int32_t>{Res("stone"), Res("bread")}));
    EXPECT_EQ(dwarf->GetResourcesToFetch(), (std::vector<int32_t>{Res("stone")}));
    EXPECT_EQ(dwarf->GetChosenAmmunition(), (std::vector<int32_t>{Res("arrow")}));
    EXPECT_EQ(dwarf->GetSlotItem(3), Res("pick"));
    EXPECT_EQ(dwarf->GetSlotDefault(3), Res("stone"));
    EXPECT_EQ(dwarf->GetSlotItem(5), Res("bow"));
    EXPECT_EQ(dwarf->GetSlotItem(0), -1);
    EXPECT_EQ(VoduvResource::Get(Res("pick"))->newMark, 0) << "an equipped item is no longer new";
    EXPECT_EQ(VoduvResource::Get(Res("helm"))->newMark, 1);
    EXPECT_FLOAT_EQ(dwarf->GetWorkTime(), 1.5f);
    EXPECT_EQ(dwarf->GetTask(), job);
    EXPECT_FLOAT_EQ(dwarf->GetAge(), 100.0f);
    EXPECT_EQ(dwarf->GetPendingBedCell(), (CellPos{4, 5}));
    EXPECT_EQ(dwarf->GetEdgeCell(), (CellPos{6, 7}));
    EXPECT_EQ(dwarf->GetHeldWeapon(), Res("bow"));
    EXPECT_EQ(dwarf->GetMealHistory(), (std::vector<int32_t>{Res("bread")}));
    EXPECT_EQ(dwarf->GetTitle(), String("Digger"));
    EXPECT_EQ(dwarf->GetGathered(), (std::vector<int32_t>{Res("stone")}));
    EXPECT_EQ(dwarf->GetMoveMode(), 2);
    EXPECT_FALSE(dwarf->MayTakeJobs());
    EXPECT_EQ(dwarf->GetHeadgear(), Res("helm"));
    ASSERT_EQ(dwarf->GetAffecters().size(), 1u);
    EXPECT_FLOAT_EQ(dwarf->GetAffecters()[0]->GetDuration(), 5.0f);
    EXPECT_EQ(dwarf->GetEdgeAnchor(), vec2f(120.0f, 180.0f));
    EXPECT_EQ(dwarf->GetWallSide(), -1);
    EXPECT_TRUE(dwarf->IsSheltering());
    EXPECT_TRUE(dwarf->IsAnsweringHorn());
    EXPECT_FLOAT_EQ(dwarf->GetWalkedPixels(), 640.0f);
    EXPECT_EQ(dwarf->GetSoulState(), 2);
    EXPECT_EQ(dwarf->GetDeathNumber(), 10);
    EXPECT_EQ(dwarf->GetStatistics()[6], 106);
    EXPECT_EQ(dwarf->GetAppearanceGroups()[0].chosen, 2);
    EXPECT_EQ(dwarf->GetAppearanceGroups()[1].chosen, 1);
    EXPECT_EQ(dwarf->GetMonkKind(), 1);
    EXPECT_EQ(dwarf->GetTempleLink(), kTemple);

    // Every field goes back where it came from; only the time of saving is new.
    EXPECT_EQ(AfterTime(Save(*dwarf)), AfterTime(record));
}

TEST_F(WorkerRecordTest, OlderLayoutsLoadAndSaveInTheNewestOne)
{
    struct Case
    {
        int version;
        const char* what;
    };
    const Case cases[] = {
        {100, "the fishing line, no hit countdown, colour words and strings, no soul or statistics"},
        {164, "no combat record: a word, then the creature record"},
        {296, "one name per equipment slot"},
        {317, "colour words and strings after the affecters"},
        {413, "ammunition and ids in 4 bytes"},
        {415, "no monk kind or temple link"},
        {424, "ammunition as an 8-byte hash"},
        {425, "ammunition by name, headgear as an index"},
        {426, "headgear by name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.version) + ": " + c.what);
        Shape shape;
        shape.version = c.version;
        auto dwarf = NewDwarf();
        ASSERT_TRUE(Load(*dwarf, Record(shape), c.version));
        const int v = c.version;
        EXPECT_EQ(dwarf->GetChosenAmmunition(), (std::vector<int32_t>{Res("arrow")}));
        EXPECT_EQ(dwarf->GetSlotItem(3), Res("pick"));
        EXPECT_EQ(dwarf->GetSlotDefault(3), v >= 297 ? Res("stone") : -1);
        EXPECT_EQ(dwarf->GetHeadgear(), Res("helm"));
        EXPECT_EQ(dwarf->GetGathered(), (std::vector<int32_t>{Res("stone")}));
        EXPECT_EQ(dwarf->GetMoveMode(), 2) << "the fields after the old fishing line stay in step";
        EXPECT_EQ(dwarf->GetEdgeCell(), v >= 126 ? (CellPos{6, 7}) : (CellPos{0, 0}));
        EXPECT_EQ(dwarf->GetWallSide(), -1);
        EXPECT_EQ(dwarf->GetSoulState(), v >= 267 ? 2 : 0);
        EXPECT_EQ(dwarf->GetStatistics()[0], v >= 275 ? 100 : 0);
        EXPECT_EQ(dwarf->GetAppearanceGroups()[0].chosen, v >= 279 ? 2 : 0);
        EXPECT_EQ(dwarf->GetMonkKind(), v >= 416 ? 1 : -1);
        EXPECT_EQ(dwarf->GetTempleLink(), v >= 416 ? kTemple : 0u);

        // Saved anew, the record reads back and saves again to the same bytes.
        const std::vector<uint8_t> first = Save(*dwarf);
        auto again = NewDwarf();
        ASSERT_TRUE(Load(*again, first, SaveVersion::kCurrent));
        EXPECT_EQ(AfterTime(Save(*again)), AfterTime(first));
    }
}

TEST_F(WorkerRecordTest, MovementModesOfRidesAndPortalsAndFishingWithoutAFishAreFixedUp)
{
    for (const int32_t mode : {0, 2, 3, 5, 7, 13, 17})
    {
        SCOPED_TRACE(mode);
        Shape shape;
        shape.moveMode = mode;
        auto dwarf = NewDwarf();
        ASSERT_TRUE(Load(*dwarf, Record(shape), SaveVersion::kCurrent));
        EXPECT_EQ(dwarf->GetMoveMode(), mode == 3 || mode == 7 || mode == 17 ? 0 : mode);
    }

    // Saved while waiting for a bite: the dwarf in the game is put back to its arrival at the
    // fishing place (the creature record that carries the state writes that).
    auto fisher = NewDwarf();
    fisher->SetState(Worker::kStateFishing);
    Save(*fisher);
    EXPECT_EQ(fisher->GetState(), AI::kStateArrived);
}

TEST_F(WorkerRecordTest, NamesJobsAndGroupsThatAreNotThereLeaveTheirFieldsEmpty)
{
    Shape shape;
    shape.carried = "mithril";
    shape.ammo = "moonstone";
    shape.hairGroup = "horns";
    shape.job = 5;
    auto dwarf = NewDwarf();
    ASSERT_TRUE(Load(*dwarf, Record(shape), SaveVersion::kCurrent));
    EXPECT_EQ(dwarf->GetCarried(), (std::vector<int32_t>{-1, Res("bread")})) << "kept as no resource";
    EXPECT_TRUE(dwarf->GetChosenAmmunition().empty()) << "an unknown ammunition is skipped";
    EXPECT_EQ(dwarf->GetTask(), nullptr);
    EXPECT_EQ(dwarf->GetAppearanceGroups()[0].chosen, 0) << "a group not in the file keeps its choice";
    EXPECT_EQ(dwarf->GetAppearanceGroups()[1].chosen, 1);

    shape = Shape{};
    shape.job = -1;
    auto idle = NewDwarf();
    ASSERT_TRUE(Load(*idle, Record(shape), SaveVersion::kCurrent));
    EXPECT_EQ(idle->GetTask(), nullptr);
}

TEST_F(WorkerRecordTest, AFreshDwarfWritesNoJobBedFoodLiftOrVehicle)
{
    auto dwarf = NewDwarf();
    const std::vector<uint8_t> bytes = Save(*dwarf);
    auto again = NewDwarf();
    ASSERT_TRUE(Load(*again, bytes, SaveVersion::kCurrent));
    EXPECT_EQ(again->GetTask(), nullptr);
    EXPECT_EQ(again->GetPendingBedCell(), (CellPos{0, 0}));
    EXPECT_EQ(again->GetFoodItem(), nullptr);
    EXPECT_EQ(again->GetMonkKind(), -1);
    EXPECT_EQ(AfterTime(Save(*again)), AfterTime(bytes));
}

TEST_F(WorkerRecordTest, SurplusEquipmentAndStatisticsAreReadAndPassedOver)
{
    Shape shape;
    shape.equipCount = 10;
    shape.statCount = 9;
    auto dwarf = NewDwarf();
    ASSERT_TRUE(Load(*dwarf, Record(shape), SaveVersion::kCurrent));
    EXPECT_EQ(dwarf->GetSlotItem(5), Res("bow"));
    EXPECT_EQ(dwarf->GetStatistics()[6], 106);
    EXPECT_EQ(dwarf->GetMonkKind(), 1) << "the fields after them are read in step";
    // The writer keeps writing eight and seven: the dwarf's own part is that of the plain record
    // (the creature record after it carries each dwarf's own identity).
    const std::vector<uint8_t> expected = Record(Shape{});
    MemoryByteStream tail;
    NewDwarf()->Battle::SaveState(tail);
    const size_t own = expected.size() - tail.Bytes().size();
    const std::vector<uint8_t> saved = Save(*dwarf);
    ASSERT_GE(saved.size(), own);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 4, saved.begin() + static_cast<std::ptrdiff_t>(own)),
              std::vector<uint8_t>(expected.begin() + 4, expected.begin() + static_cast<std::ptrdiff_t>(own)));
}

TEST_F(WorkerRecordTest, ARecordCutShortOrClaimingTooMuchIsRefused)
{
    testsupport::CoreLogCapture log;
    const std::vector<uint8_t> record = Record(Shape{});
    for (size_t cut = 0; cut < record.size(); ++cut)
    {
        auto dwarf = NewDwarf();
        EXPECT_FALSE(Load(*dwarf, std::vector<uint8_t>(record.begin(), record.begin() + cut), SaveVersion::kCurrent))
            << "cut at " << cut;
    }
    // Counts far beyond what remains are refused before anything is reserved.
    for (const int32_t count : {0x7fffffff, 1000000})
    {
        worldtest::Bytes b;
        b.I32(0).I32(0).I32(count);
        auto dwarf = NewDwarf();
        EXPECT_FALSE(Load(*dwarf, b.v, SaveVersion::kCurrent));
        EXPECT_TRUE(dwarf->GetCarried().empty());
    }
}
} // namespace

namespace
{
TEST_F(WorkerRecordTest, TheJobManagersRecordCarriesTheColonysDwarves)
{
    AIManager* jobs = AIManager::Instance();
    Worker* male = jobs->SpawnWorker(CellPos{2, 2}, false);
    male->GetCarried().push_back(Res("stone"));
    MemoryByteStream out;
    ASSERT_TRUE(jobs->SaveState(out));
    const std::vector<uint8_t> saved = out.Bytes();
    AIManager::ReleaseInstance();
    job = nullptr;

    MemoryByteStream in(saved);
    ASSERT_TRUE(WorldFileSections::ReadJobManager(in));
    ASSERT_EQ(AIManager::Instance()->GetWorkers().size(), 1u);
    Worker* loaded = AIManager::Instance()->GetWorkers()[0];
    EXPECT_EQ(loaded->GetCreatureName(), HashString("worker"));
    EXPECT_EQ(loaded->GetCarried(), (std::vector<int32_t>{Res("stone")}));

    // A dwarf entry cut short fails the section.
    MemoryByteStream cut(std::vector<uint8_t>(saved.begin(), saved.begin() + 60));
    EXPECT_FALSE(WorldFileSections::ReadJobManager(cut));
}
} // namespace
