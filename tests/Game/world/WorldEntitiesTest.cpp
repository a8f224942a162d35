// The world's placed and dropped entities: their records in the save stream and the state block
// (round trips, skipped, failed and mis-sized records, the oldest layout), the world copy, the
// moves of columns and content, the camera's start and the post-load pass.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;
using worldtest::Bytes;
using worldtest::WorldDataTest;

namespace
{
// A placed entity class that a template names, which hears the end of loading.
class TestSignEntity : public ItemEntity
{
public:
    void OnWorldLoaded() override { ++loadedCalls; }
    int loadedCalls = 0;
};
REGISTER_GAME_OBJECT(TestSignEntity)

// A placed entity class whose own state never reads, though its placed-entity part does.
class TestFussyEntity : public ItemEntity
{
public:
    bool LoadState(IByteStream& stream) override { return ItemEntity::LoadState(stream) && false; }
};
REGISTER_GAME_OBJECT(TestFussyEntity)

// A game object class that is not a placed entity.
class TestLooseObject : public GameObject
{
public:
    TestLooseObject() : GameObject(false, true) {}
};
REGISTER_GAME_OBJECT(TestLooseObject)

void PutWord(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}
int32_t GetWord(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(v);
}

class WorldEntitiesTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="wood"/><resource name="stone"/>)");
        Blocks(R"(<block name="dirt"/><block name="crate_block"/><block name="barrel_block" item="barrel"/>)");
        dir.Write("data/items.xml", R"(<items>
            <item name="crate" size="1,1"/>
            <item name="sign" gameobject="TestSignEntity"/>
            <item name="ghost" properties="remove_after_load"/>
            <item name="loose" gameobject="TestLooseObject"/>
            <item name="fussy" gameobject="TestFussyEntity"/>
            <item name="barrel"/>
        </items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    }
    Item* Template(const char* name) { return world.FindItem(HashString(name)); }
    ItemEntity* Place(const char* name, int32_t x, int32_t y, int32_t block = -1)
    {
        return world.CreateItemEntity(Template(name), CellPos{x, y}, nullptr, block);
    }
    std::vector<uint8_t> Save()
    {
        MemoryByteStream s;
        world.SaveWorld(s);
        return s.Bytes();
    }
    bool Load(const std::vector<uint8_t>& bytes, int version = SaveVersion::kCurrent)
    {
        MemoryByteStream s(bytes);
        FileUtils::LoadVersionScope scope(version);
        world.ClearContents();
        return world.LoadWorld(s, nullptr);
    }
    // Where each item record (its template name) starts in a saved stream, found by the names.
    static std::vector<size_t> RecordStarts(const std::vector<uint8_t>& bytes, const std::vector<std::string>& names)
    {
        std::vector<size_t> starts;
        size_t from = 0;
        for (const std::string& name : names)
        {
            Bytes key;
            key.Str(name);
            const auto at =
                std::search(bytes.begin() + static_cast<long>(from), bytes.end(), key.v.begin(), key.v.end());
            starts.push_back(static_cast<size_t>(at - bytes.begin()));
            from = starts.back() + key.v.size();
        }
        return starts;
    }
    std::vector<vec2i> Cells() const
    {
        std::vector<vec2i> cells;
        for (const Ref<ItemEntity>& e : world.GetItemEntities())
            cells.push_back(e->GetCellPos());
        return cells;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Ref<ItemEntity>& e : world.GetItemEntities())
            names.push_back(e->GetItemName().c_str());
        return names;
    }
};

TEST_F(WorldEntitiesTest, NewEntitiesTakeTheClassTheirTemplateNames)
{
    Ref<ItemEntity> plain = world.NewEntityForTemplate(Template("crate"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetItem(), Template("crate"));
    EXPECT_EQ(plain->GetWorld(), &world);
    EXPECT_EQ(plain->GetSizeRect().GetSize(), vec2f(60.0f, 60.0f));
    EXPECT_NE(dynamic_cast<TestSignEntity*>(world.NewEntityForTemplate(Template("sign")).Get()), nullptr);
    EXPECT_FALSE(world.NewEntityForTemplate(Template("loose")));
    EXPECT_FALSE(world.NewEntityForTemplate(nullptr));
    EXPECT_EQ(world.CreateItemEntity(nullptr, CellPos{1, 1}, nullptr, -1), nullptr);

    world.Create(6, 4);
    ItemEntity* placed = Place("crate", 3, 2, 1);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetCellPos(), vec2i(3, 2));
    EXPECT_EQ(placed->GetBlockIndex(), 1);
    EXPECT_EQ(world.FindItemEntityByGuid(placed->GetIdentifier()), placed);
    EXPECT_EQ(world.FindItemEntityByGuid(0), nullptr);
}

TEST_F(WorldEntitiesTest, ANewGridReadsTheItemTemplatesAgain)
{
    dir.Write("data/items.xml", R"(<items><item name="crate"/><item name="cask"/></items>)");
    EXPECT_EQ(Template("cask"), nullptr);
    world.Create(4, 4);
    EXPECT_NE(Template("cask"), nullptr);
    EXPECT_NE(Template("crate"), nullptr);
    EXPECT_EQ(Template("sign"), nullptr);
}

TEST_F(WorldEntitiesTest, PlacedEntitiesSurviveASaveAndLoadByteForByte)
{
    world.Create(8, 6);
    ItemEntity* crate = Place("crate", 2, 3, 1);
    Place("sign", 5, 1);
    crate->SetOwnerColour(4);
    const uint64_t id = crate->GetIdentifier();
    const std::vector<uint8_t> first = Save();

    // Each record: the template name, then the absolute end of the record.
    const std::vector<size_t> starts = RecordStarts(first, {"crate", "sign"});
    EXPECT_EQ(GetWord(first, starts[0] - 4), 2);
    EXPECT_EQ(static_cast<size_t>(GetWord(first, starts[0] + 10)), starts[1]);
    // The crate's own fields: not falling, no fall delay, its block's name, no removal order,
    // its owner colour, the marker.
    Bytes own;
    own.U8(0).F32(-1.0f).Str("crate_block").U8(0).I32(4).I32(0x7FFFFFFF);
    EXPECT_TRUE(std::equal(own.v.begin(), own.v.end(), first.begin() + static_cast<long>(starts[0] + 14)));

    ASSERT_TRUE(Load(first));
    EXPECT_EQ(Names(), (std::vector<std::string>{"crate", "sign"}));
    EXPECT_EQ(Cells(), (std::vector<vec2i>{{2, 3}, {5, 1}}));
    ItemEntity* loaded = world.FindItemEntityByGuid(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetBlockIndex(), 1);
    EXPECT_EQ(loaded->GetOwnerColour(), 4);
    EXPECT_NE(dynamic_cast<TestSignEntity*>(world.GetItemEntities()[1].Get()), nullptr);
    EXPECT_EQ(Save(), first);
}

TEST_F(WorldEntitiesTest, DamagedItemRecordsArePassedOverByTheirEnds)
{
    world.Create(8, 6);
    Place("crate", 1, 1);
    Place("sign", 2, 2);
    Place("crate", 3, 3);
    RegionMark mark;
    mark.group = 6;
    world.GetRegionMarks().push_back(mark);
    const std::vector<uint8_t> good = Save();
    const std::vector<size_t> starts = RecordStarts(good, {"crate", "sign", "crate"});
    // Each name's string is its length word, the name and its terminator.
    const std::vector<size_t> ends = {starts[0] + 10, starts[1] + 9, starts[2] + 10};
    const size_t endOfFirst = ends[0];

    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::vector<std::string> names;
        std::vector<vec2i> cells;
        int logged;
    };
    const std::vector<Case> cases = {
        {"a template this world does not have is skipped",
         [&](std::vector<uint8_t>& b) { b[starts[0] + 4] = 'X'; },
         {"sign", "crate"},
         {{2, 2}, {3, 3}},
         0},
        {"a state that fails is logged and its entity stays where it was made",
         [&](std::vector<uint8_t>& b) { PutWord(b, endOfFirst + 4 + 5, 5000); },
         {"crate", "sign", "crate"},
         {{0, 0}, {2, 2}, {3, 3}},
         1},
        {"a record longer than its state is logged and left at its end",
         [&](std::vector<uint8_t>& b) {
             const int32_t end = GetWord(b, ends[2]);
             b.insert(b.begin() + end, {7, 7, 7});
             PutWord(b, ends[2], end + 3);
         },
         {"crate", "sign", "crate"},
         {{1, 1}, {2, 2}, {3, 3}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        log.lines.clear();
        ASSERT_TRUE(Load(bytes));
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_EQ(static_cast<int>(log.lines.size()), c.logged);
        // What follows the records is read in step.
        ASSERT_EQ(world.GetRegionMarks().size(), 1u);
        EXPECT_EQ(world.GetRegionMarks()[0].group, 6);
    }
    // A state that fails names its template in the load's message.
    std::vector<uint8_t> bytes = good;
    PutWord(bytes, endOfFirst + 4 + 5, 5000);
    log.lines.clear();
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("World::LoadWorld: Can`t load state for item 'crate'"), std::string::npos);
}

TEST_F(WorldEntitiesTest, AnEntityWhoseOwnStateFailsStaysAtTheCellOfItsPlainReading)
{
    world.Create(8, 6);
    Place("fussy", 4, 2);
    Place("crate", 6, 5);
    const std::vector<uint8_t> bytes = Save();
    log.lines.clear();
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(Names(), (std::vector<std::string>{"fussy", "crate"}));
    EXPECT_EQ(Cells(), (std::vector<vec2i>{{4, 2}, {6, 5}}));
    EXPECT_NE(dynamic_cast<TestFussyEntity*>(world.GetItemEntities()[0].Get()), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("World::LoadWorld: Can`t load state for item 'fussy'"), std::string::npos);
}

TEST_F(WorldEntitiesTest, PlacedEntityRecordsReadEachGateAtItsBoundary)
{
    // A barrel at cell (2, 1) stored with the dirt block as its block. Each gate is written as
    // the numbers of the stored versions.
    world.Create(6, 4);
    Ref<ItemEntity> saved = world.NewEntityForTemplate(Template("barrel"));
    saved->SetCellXY(2, 1);
    MemoryByteStream tailStream;
    saved->Entity::SaveState(tailStream);
    const std::vector<uint8_t> tail = tailStream.Bytes();
    ASSERT_EQ(GetWord(tail, tail.size() - 4), static_cast<int32_t>(tail.size()));
    const auto record = [&](int v) {
        Bytes b;
        b.U8(0).F32(-1.0f);
        if (v >= 528)
            b.Str("dirt");
        else
            b.I32(0);
        b.U8(0);
        if (v >= 300)
            b.I32(3);
        if (v >= 67 && v < 154)
            b.I32(0x55); // a second identity, read and dropped
        b.I32(0x7FFFFFFF);
        if (v >= 501)
        {
            // The record ends with the empty identity frame of an object without an identity: the
            // absolute end alone.
            b.v.insert(b.v.end(), tail.begin(), tail.end());
            PutWord(b.v, b.v.size() - 4, static_cast<int32_t>(b.v.size()));
            return b.v;
        }
        b.I32(0x1234);
        if (v >= 300)
            b.U8(0);
        b.U8(0).F32(150.0f).F32(90.0f).U8(1).F32(60.0f).F32(60.0f).U8(1).I32(0);
        return b.v;
    };
    const int barrelBlock = Block("barrel_block").id;
    for (int v : {66, 67, 153, 154, 299, 300, 527, 528, 529, 532})
    {
        SCOPED_TRACE(v);
        const std::vector<uint8_t> bytes = record(v);
        Ref<ItemEntity> loaded = world.NewEntityForTemplate(Template("barrel"));
        FileUtils::LoadVersionScope scope(v);
        MemoryByteStream in(bytes);
        ASSERT_TRUE(loaded->LoadState(in));
        EXPECT_EQ(in.Position(), bytes.size());
        EXPECT_EQ(loaded->GetCellPos(), vec2i(2, 1));
        EXPECT_EQ(loaded->GetOwnerColour(), v >= 300 ? 3 : -1);
        // Before 529 a block that does not name the template gives way to the first that does.
        EXPECT_EQ(loaded->GetBlockIndex(), v >= 529 ? 0 : barrelBlock);
    }
}

TEST_F(WorldEntitiesTest, RecordsWithoutEndOffsetsLoadOrEndTheLoad)
{
    // A 2 x 1 world of version 427 with one crate record in the oldest entity layout.
    const auto stream = [](const std::string& name) {
        Bytes b;
        b.I32(0).I32(0).I32(1).I32(0).I32(0).I32(0); // bounds, variables, no block names
        b.I32(2).I32(1);
        for (int i = 0; i < 2; ++i) // cells without the third layer
            b.I16(-1).I16(-1).I16(0).U8(0).U8(0).U8(0).F32(0.0f).U8(0).I16(0).I16(0);
        b.I32(0).I32(0); // no background records (2 x 1 / 4), areas, parallax
        b.I32(1).I32(1); // horizon, one entity
        b.Str(name).U8(1).F32(2.0f).I32(7).U8(1).I32(3).I32(0x7FFFFFFF);
        b.U64(0x1234).U8(0).U8(0);                                         // identity, third flag
        b.F32(150.0f).F32(90.0f).U8(1).F32(60.0f).F32(60.0f).U8(1).I32(0); // position, size
        b.I32(0).I32(0).I32(0);                                            // marks, stamps, pending
        return b.v;
    };
    ASSERT_TRUE(Load(stream("crate"), 427));
    ASSERT_EQ(world.GetItemEntities().size(), 1u);
    const ItemEntity& crate = *world.GetItemEntities()[0];
    EXPECT_EQ(crate.GetCellPos(), vec2i(2, 1));
    EXPECT_EQ(crate.GetIdentifier(), 0x1234u);
    EXPECT_EQ(crate.GetOwnerColour(), 3);
    // Older files name a block index that no block of this template has: it stays.
    EXPECT_EQ(crate.GetBlockIndex(), 7);
    EXPECT_FALSE(Load(stream("unknown"), 427));
}

TEST_F(WorldEntitiesTest, DroppedEntitiesGoThroughTheStateBlock)
{
    world.Create(4, 4);
    Ref<DynamicEntity> wood = new DynamicEntity(0, -1);
    wood->SetAmount(3);
    wood->SetContents({1, 0});
    wood->SetLifeTime(12.5f);
    wood->SetCell(2, 1);
    world.AddDroppedEntity(wood.Get());
    Ref<DynamicEntity> thrown = new DynamicEntity(1, -1);
    thrown->SetAnimationPlaying(true);
    world.AddDroppedEntity(thrown.Get());
    MemoryByteStream out;
    world.SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();

    MemoryByteStream in(bytes);
    ASSERT_TRUE(world.LoadState(in));
    // The one in the middle of its throw is not kept.
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    const DynamicEntity& loaded = *world.GetDroppedEntities()[0];
    EXPECT_EQ(loaded.GetResource(), 0);
    EXPECT_EQ(loaded.GetAmount(), 3);
    EXPECT_EQ(loaded.GetContents(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(loaded.GetLifeTime(), 12.5f);
    EXPECT_EQ(loaded.GetTransform()->GetCell(), vec2i(2, 1));
    EXPECT_EQ(loaded.GetIdentifier(), wood->GetIdentifier());
    MemoryByteStream again;
    world.SaveState(again);
    EXPECT_EQ(again.Bytes(), bytes);

    // A dropped record cut short fails the whole block and leaves an empty world.
    // Eight running values, the falling blocks' and the dropped entities' counts, part of a record.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 8 * 4 + 4 + 4 + 30);
    MemoryByteStream short_(cut);
    EXPECT_FALSE(world.LoadState(short_));
    EXPECT_EQ(world.GetWidth(), 0);
    EXPECT_TRUE(world.GetDroppedEntities().empty());
}

TEST_F(WorldEntitiesTest, ACopyHasTheSameBlocksCellsAndEntities)
{
    world.Create(5, 3);
    WorldCell& cell = *world.GetCell(1, 2);
    cell.front = 1;
    cell.back = 0;
    cell.third = 1;
    cell.flags = 0x0108;
    cell.water = 0x1F;
    cell.variants = 0x21;
    cell.visitTime = 4.0f;
    Place("sign", 4, 1);
    Place("crate", 2, 0);

    World copy;
    copy.CopyFrom(world);
    EXPECT_EQ(copy.GetWidth(), 5);
    EXPECT_EQ(copy.GetHeight(), 3);
    ASSERT_EQ(copy.GetBlockTypes().size(), world.GetBlockTypes().size());
    EXPECT_EQ(copy.GetBlockType(1), world.GetBlockType(1));
    const WorldCell& copied = *copy.GetCell(1, 2);
    EXPECT_EQ(copied.front, 1);
    EXPECT_EQ(copied.back, 0);
    EXPECT_EQ(copied.flags, 0x0108);
    EXPECT_EQ(copied.water, 0x1F);
    EXPECT_EQ(copied.variants, 0x21);
    // The third layer and the other fields keep a new cell's values.
    EXPECT_EQ(copied.third, -1);
    EXPECT_EQ(copied.visitTime, 0.0f);
    ASSERT_EQ(copy.GetItemEntities().size(), 2u);
    EXPECT_EQ(copy.GetItemEntities()[0]->GetItem(), Template("sign"));
    EXPECT_EQ(copy.GetItemEntities()[0]->GetCellPos(), vec2i(4, 1));
    EXPECT_EQ(copy.GetItemEntities()[1]->GetCellPos(), vec2i(2, 0));
    EXPECT_NE(copy.GetItemEntities()[0]->GetIdentifier(), world.GetItemEntities()[0]->GetIdentifier());
}

TEST_F(WorldEntitiesTest, EntitiesMoveWithInsertedColumnsAndCentredContent)
{
    world.Create(10, 4);
    world.GetCell(9, 0)->front = 1;
    Place("crate", 4, 1);
    Place("crate", 0, 2);
    world.InsertColumn(1);
    EXPECT_EQ(Cells(), (std::vector<vec2i>{{5, 1}, {0, 2}}));
    world.InsertColumn(0);
    EXPECT_EQ(Cells(), (std::vector<vec2i>{{6, 1}, {1, 2}}));
    EXPECT_EQ(world.GetFrontBlockIndex(9, 0), -1); // the last column's block is lost

    world.Create(10, 10);
    world.GetCell(0, 0)->front = 1;
    world.GetCell(1, 1)->front = 1;
    Place("crate", 1, 0);
    world.CenterContent();
    // Offsets 10 / 2 - 2 / 2 - 0 = 4 on both axes.
    EXPECT_EQ(world.GetFrontBlockIndex(4, 4), 1);
    EXPECT_EQ(Cells().back(), vec2i(5, 4));
}

TEST_F(WorldEntitiesTest, TheCameraStartsOnTheStartEntityOrTheMiddleOfTheBounds)
{
    Scale::Instance()->SetIndex(0);
    ASSERT_EQ(Scale::GetZoom(), 1.0f);
    world.SetScreenSize(800, 600);
    struct Case
    {
        int32_t size;
        bool fog;
        vec2f camera;
    };
    for (const Case& c : {Case{100, false, {220, 120}}, Case{100, true, {0, 0}}, Case{10, true, {400, 200}}})
    {
        SCOPED_TRACE(c.size);
        world.Create(c.size, c.size);
        world.GetCell(0, 0)->front = 0;
        world.GetCell(9, 9)->front = 0;
        world.ComputeUsedBounds();
        world.SetFogOfWar(c.fog);
        world.CenterCameraOnStart();
        EXPECT_EQ(world.GetCameraOffset(), c.camera);
    }
    // The start entity's cell, unclamped.
    world.Create(100, 100);
    world.SetFogOfWar(true);
    world.SetStartObjectId(Place("sign", 30, 2)->GetIdentifier());
    world.CenterCameraOnStart();
    EXPECT_EQ(world.GetCameraOffset(), vec2f(400.0f - 30 * 40.0f, 300.0f - 2 * 40.0f));
}

TEST_F(WorldEntitiesTest, AfterLoadMarksTemporaryEntitiesAndTellsTheOthers)
{
    world.Create(4, 4);
    ItemEntity* ghost = Place("ghost", 1, 1);
    auto* sign = dynamic_cast<TestSignEntity*>(Place("sign", 2, 2));
    ASSERT_NE(sign, nullptr);
    world.AfterLoad();
    EXPECT_TRUE(ghost->IsRemoveMarked());
    EXPECT_FALSE(sign->IsRemoveMarked());
    EXPECT_EQ(sign->loadedCalls, 1);
}
} // namespace

// With QM_WORLD_SEEDS set to a folder, writes the world stream fuzz target's seeds with placed and
// dropped entities, made by the game's own save code.
TEST_F(WorldEntitiesTest, WritesSeedFilesWhenAsked)
{
    const char* folder = std::getenv("QM_WORLD_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_WORLD_SEEDS not set";
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& body) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        Bytes version;
        version.I32(SaveVersion::kCurrent);
        out.write(reinterpret_cast<const char*>(version.v.data()), 4);
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    };
    world.Create(4, 3);
    world.GetCell(1, 2)->front = 1;
    Place("crate", 1, 1, 1);
    Place("crate", 2, 1);
    write("area_entities", Save());
    Ref<DynamicEntity> wood = new DynamicEntity(0, -1);
    wood->SetContents({1});
    world.AddDroppedEntity(wood.Get());
    MemoryByteStream state;
    world.SaveState(state);
    write("state_dropped", state.Bytes());
}
