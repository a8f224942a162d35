// The block stage: ids, shaped blocks and their part slots, children of plain blocks, imported
// children, drop lists, resource links, the property filter and mod blocks.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using worldtest::WorldDataTest;

namespace
{
// Loads resource and block definitions from short XML texts and checks the table of block types
// that results. A test writes its texts, loads the resources and then the blocks, and looks types
// up by name or index. Nested blocks become table entries of their own behind their parent, and
// the parent keeps their ids in slots or lists them as children. Resources have to come first
// because drops, titles and build links are resolved against them while blocks load. Loading
// blocks again replaces the table, so several tests load more than once.
class BlockLoadingTest : public WorldDataTest
{
protected:
    // Returns the names in table order, so comparing the list checks which types exist, how many
    // there are and which id each one got.
    std::vector<std::string> TableNames() const
    {
        std::vector<std::string> names;
        for (const std::shared_ptr<BlockType>& type : world.GetBlockTypes())
            names.push_back(std::string(type->name.Text()));
        return names;
    }
};

// The order matters: DropListsWithCountsAndChances uses the positions coal 0, stone 1 and gold 2
// as plain numbers. Adding a resource at the front would break its cases.
const char* const kDropResources = R"(<resource name="coal" application="mining"/>
    <resource name="stone" application="block"/><resource name="gold"/>)";
} // namespace

// A part is named by putting its own name directly before the column's, so top in stone_column
// becomes topstone_column. The ids run dirt 0, stone_column 1, its parts 2 to 5 and sand 6.
TEST_F(BlockLoadingTest, AColumnGetsItsThreePartsNamedAfterIt)
{
    Resources(kDropResources);
    Blocks(R"(<block name="dirt"/>
        <block name="stone_column" resource="stone" draw_layer="front" corner_group="3">
            <collumn>
                <block name="top" draw_layer="back"/><block name="pillar"/><block name="bottom" resource="coal"/>
                <block name="cap"/>
            </collumn>
        </block>
        <block name="sand"/>)");
    LoadResourcesAndBlocks();
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"dirt", "stone_column", "topstone_column", "pillarstone_column",
                                                      "bottomstone_column", "capstone_column", "sand"}));
    // Lookups by id index straight into the table, so a gap or a changed order would make ids
    // point at the wrong type.
    for (size_t i = 0; i < world.GetBlockTypes().size(); ++i)
        EXPECT_EQ(world.GetBlockTypes()[i]->id, static_cast<int32_t>(i)) << "the id is the table index";

    BlockType& column = Block("stone_column");
    EXPECT_EQ(column.shapeKind, BlockType::kShapeColumn);
    EXPECT_EQ(column.parentId, -1);
    EXPECT_EQ(column.top, Block("topstone_column").id);
    EXPECT_EQ(column.pillar, Block("pillarstone_column").id);
    EXPECT_EQ(column.bottom, Block("bottomstone_column").id);
    // A slot that has no part holds -1; middle slots are not filled for a column.
    EXPECT_EQ(column.middleLeft, -1);
    EXPECT_EQ(column.children.size(), 4u) << "a part of another name is only a child";
    BlockType& top = Block("topstone_column");
    EXPECT_EQ(top.parentId, column.id);
    EXPECT_EQ(top.GetBase(), &column);
    EXPECT_TRUE(top.HasValidParent());
    EXPECT_FALSE(column.HasValidParent());
    EXPECT_EQ(GetBlockParentId(top.id), column.id);
    // An id without a table entry comes back unchanged, so the result is not proof that the block
    // exists.
    EXPECT_EQ(GetBlockParentId(999), 999);
    EXPECT_EQ(top.drawLayer, BlockType::kDrawBack) << "parts of a shape keep their own draw layer";
    // The part's id is 2, so its group is 102. The column's own group 3 is not passed on to its
    // parts.
    EXPECT_EQ(top.cornerGroup, top.id + 100);
    // A part without drops takes the column's; one with its own keeps them.
    ASSERT_EQ(top.drops.size(), 1u);
    EXPECT_EQ(top.drops[0].resource, ResourceIndex("stone"));
    ASSERT_EQ(Block("bottomstone_column").drops.size(), 1u);
    // The single drop is coal, so the column's stone is replaced and not added to.
    EXPECT_EQ(Block("bottomstone_column").drops[0].resource, ResourceIndex("coal"));
}

// Trunks may repeat within one column, so they get a running number that counts trunks alone: the
// top between the first and second trunk does not use one up.
TEST_F(BlockLoadingTest, RowsAndWallsFillTheirSlotsAndTrunksAreNumbered)
{
    Resources("");
    Blocks(R"(<block name="oak"><collumn>
            <block name="trunk"/><block name="top"/><block name="trunk"/><block name="trunk"/>
        </collumn></block>
        <block name="fence"><row><block name="middle_left"/><block name="bottom"/></row></block>
        <block name="rampart"><wall>
            <block name="middle_left"/><block name="middle_right"/><block name="pillar"/>
        </wall><childs><block name="ignored"/></childs></block>)");
    LoadResourcesAndBlocks();
    BlockType& oak = Block("oak");
    EXPECT_EQ(oak.trunkIds,
              (std::vector<int32_t>{Block("trunkoak_0").id, Block("trunkoak_1").id, Block("trunkoak_2").id}));
    EXPECT_EQ(oak.top, Block("topoak").id);

    BlockType& fence = Block("fence");
    EXPECT_EQ(fence.shapeKind, BlockType::kShapeRow);
    // The part still becomes a type and a child of the fence; only the slot stays empty.
    EXPECT_EQ(fence.middleLeft, -1) << "middle slots belong to walls";
    EXPECT_EQ(fence.bottom, Block("bottomfence").id);
    EXPECT_EQ(fence.children.size(), 2u);

    BlockType& rampart = Block("rampart");
    EXPECT_EQ(rampart.shapeKind, BlockType::kShapeWall);
    EXPECT_EQ(rampart.middleLeft, Block("middle_leftrampart").id);
    EXPECT_EQ(rampart.middleRight, Block("middle_rightrampart").id);
    EXPECT_EQ(rampart.pillar, Block("pillarrampart").id);
    EXPECT_EQ(world.FindBlockTypeByName(HashString("rampart_ignored")), nullptr) << "a shape wins over childs";
}

// Here the parent's name comes first with an underscore, as in gate_left, unlike the parts of a
// shape. The parent's corner group 12 and front layer also beat the 40 and back that the child
// asks for, while a resource of the child's own is kept.
TEST_F(BlockLoadingTest, ChildrenOfAPlainBlockTakeItsNameCornerGroupAndDrawLayer)
{
    Resources(kDropResources);
    Blocks(R"(<block name="gate" corner_group="12" draw_layer="front" resource="stone">
        <childs><block name="left" draw_layer="back" corner_group="40"/><block name="right" resource="coal"/></childs>
    </block>)");
    LoadResourcesAndBlocks();
    BlockType& left = Block("gate_left");
    EXPECT_EQ(left.cornerGroup, 12);
    EXPECT_EQ(left.drawLayer, BlockType::kDrawFront);
    EXPECT_EQ(left.drops[0].resource, ResourceIndex("stone"));
    EXPECT_EQ(Block("gate_right").drops[0].resource, ResourceIndex("coal"));
    EXPECT_EQ(Block("gate").shapeKind, BlockType::kShapeNone);
    // The list holds pointers to the table's own types, in the order of the text.
    EXPECT_EQ(Block("gate").children, (std::vector<BlockType*>{&left, &Block("gate_right")}));
}

// Two gates import from each other, which would never end if imports were followed further. The
// first also names a block that comes later in the text, so an import must not depend on the order
// of the blocks.
TEST_F(BlockLoadingTest, ImportedChildrenComeFirstAndAreNamedAfterTheImporter)
{
    Resources("");
    Blocks(R"(<block name="iron_gate"><childs import_from="wood_gate"><block name="lock"/></childs></block>
        <block name="wood_gate"><childs import_from="iron_gate"><block name="left"/><block name="right"/></childs></block>)");
    LoadResourcesAndBlocks();
    // One level only: each imports the other's own children, never what those import.
    EXPECT_EQ(TableNames(),
              (std::vector<std::string>{"iron_gate", "iron_gate_left", "iron_gate_right", "iron_gate_lock", "wood_gate",
                                        "wood_gate_lock", "wood_gate_left", "wood_gate_right"}));
    // Importing from each other is allowed and is not reported as a fault in the data.
    EXPECT_EQ(log.Count(CoreServices::kWarning), 0);
}

// Block a names an importer source that does not exist and b names itself. Both keep their own
// children, so a bad import costs only the import.
TEST_F(BlockLoadingTest, AMissingOrSelfImportIsLoggedAndSkipped)
{
    Resources("");
    Blocks(R"(<block name="a"><childs import_from="nobody"><block name="x"/></childs></block>
        <block name="b"><childs import_from="b"><block name="y"/></childs></block>
        <block name="c"><collumn import_from="a"><block name="top"/></collumn></block>)");
    LoadResourcesAndBlocks();
    // The entry xc shows that a column can import from a plain child list: the child x of a is
    // named in the column's way and stands before the column's own top.
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"a", "a_x", "b", "b_y", "c", "xc", "topc"}));
    // One warning for the unknown name and one for the block that names itself.
    EXPECT_EQ(log.Count(CoreServices::kWarning), 2);
}

// The form is name-minimum|maximum-chance, with 1, 1 and 100 where a number is left out. Thus
// coal-2|4-50 means 2 to 4 pieces at 50 percent. Empty pieces are skipped and the numbers move up,
// so the 4 in coal-|4 and the 25 in coal--25 are both read as the minimum. Text that is no number
// counts as 0.
TEST_F(BlockLoadingTest, DropListsWithCountsAndChances)
{
    Resources(kDropResources);
    struct Case
    {
        const char* text;
        std::vector<BlockType::Drop> drops; // resources by position in kDropResources
        // The resource of the first drop that was kept, or -1 without drops. For
        // nothing-3,gold-1|2-10 it is gold's 2, because the unknown name is left out.
        int32_t first;
        // An unknown resource name gives one warning; empty entries between commas give none.
        int warnings;
    } cases[] = {
        {"coal-2|4-50,stone", {{0, 2, 4, 50.0f}, {1, 1, 1, 100.0f}}, 0, 0},
        {"gold", {{2, 1, 1, 100.0f}}, 2, 0},
        {"COAL-1|1-12.5", {{0, 1, 1, 12.5f}}, 0, 0},
        // A count alone is the minimum; the maximum stays 1. Counts are kept as written.
        {"coal-3", {{0, 3, 1, 100.0f}}, 0, 0},
        {"coal-5|2", {{0, 5, 2, 100.0f}}, 0, 0},
        {"coal-|4", {{0, 4, 1, 100.0f}}, 0, 0},
        {"coal--25", {{0, 25, 1, 100.0f}}, 0, 0},
        {"coal-x|y-z", {{0, 0, 0, 0.0f}}, 0, 0},
        {",,stone,,", {{1, 1, 1, 100.0f}}, 1, 0},
        {"nothing-3,gold-1|2-10", {{2, 1, 2, 10.0f}}, 2, 1},
        {"nothing", {}, -1, 1},
        {"", {}, -1, 0},
    };
    for (const Case& c : cases)
    {
        Blocks(std::string(R"(<block name="b" resource=")") + c.text + R"("/>)");
        // A new capture for every case, made before loading, so the count covers this case alone.
        testsupport::CoreLogCapture capture;
        LoadResourcesAndBlocks();
        BlockType& b = Block("b");
        // Stops the test on a wrong size, because the loop below indexes both lists.
        ASSERT_EQ(b.drops.size(), c.drops.size()) << c.text;
        for (size_t i = 0; i < c.drops.size(); ++i)
        {
            EXPECT_EQ(b.drops[i].resource, c.drops[i].resource) << c.text;
            EXPECT_EQ(b.drops[i].minimum, c.drops[i].minimum) << c.text;
            EXPECT_EQ(b.drops[i].maximum, c.drops[i].maximum) << c.text;
            EXPECT_FLOAT_EQ(b.drops[i].chance, c.drops[i].chance) << c.text;
            // The resource pointers run parallel to the drops, so the same index must lead to the
            // same resource in both lists.
            EXPECT_EQ(b.dropResources[i], VoduvResource::Get(c.drops[i].resource)) << c.text;
        }
        EXPECT_EQ(b.firstDropResourceIndex, c.first) << c.text;
        EXPECT_EQ(b.firstDropResource, VoduvResource::Get(c.first)) << c.text;
        // The text is cleared once it has been turned into drops.
        EXPECT_TRUE(b.resource.empty()) << c.text;
        EXPECT_EQ(capture.Count(CoreServices::kWarning), c.warnings) << c.text;
    }
}

// Needs no world, since a drop draws its count from its own two numbers.
TEST(BlockDrop, UnitsAreTheMinimumUnlessTheMaximumIsAbove)
{
    struct Case
    {
        int32_t minimum, maximum;
        // The exact set of counts that must turn up: a value outside it fails the test, and so
        // does one that never appears.
        std::set<int32_t> counts;
    };
    const Case cases[] = {
        {3, 1, {3}}, // "coal-3" drops exactly three
        {2, 2, {2}}, {5, 2, {5}}, {0, 0, {0}}, {2, 4, {2, 3, 4}},
    };
    Random::Seed(1234u);
    for (const Case& c : cases)
    {
        BlockType::Drop drop;
        drop.minimum = c.minimum;
        drop.maximum = c.maximum;
        std::set<int32_t> seen;
        // With three equally likely values, missing one in 200 draws is practically impossible,
        // and the fixed seed makes the outcome repeat.
        for (int i = 0; i < 200; ++i)
            seen.insert(drop.DrawCount());
        EXPECT_EQ(seen, c.counts) << c.minimum << "-" << c.maximum;
    }
}

// Rock drops stone only as its second resource and still gets build 1, so more than the first drop
// is looked at. Granite keeps its own 4. Ore drops coal alone, which is no block resource, and
// stays at 0.
TEST_F(BlockLoadingTest, DroppingABlockResourceMakesTheBlockBuildableAndGivesItsTitle)
{
    Resources(R"(<resource name="stone" application="Block" title="  Stone  "/><resource name="coal"/>)");
    Blocks(R"(<block name="rock" resource="coal,stone"/><block name="ore" resource="coal" build="0"/>
        <block name="granite" resource="stone" build="4"/>)");
    LoadResourcesAndBlocks();
    EXPECT_EQ(Block("rock").build, 1);
    EXPECT_EQ(Block("ore").build, 0);
    EXPECT_EQ(Block("granite").build, 4);
    // The title is taken over from the resource without the spaces around it.
    EXPECT_EQ(Block("granite").GetTitle(), "Stone");
    EXPECT_EQ(Block("ore").GetTitle(), "");
}

// The unnamed block has index 0 and the two walls have 1 and 2. Each wall goes to one resource, so
// two resources that build the same name get different blocks.
TEST_F(BlockLoadingTest, AResourceBuildsTheFirstBlockOfItsName)
{
    Resources(R"(<resource name="wall_res" build="wall"/><resource name="second" build="wall"/>
        <resource name="plain"/>)");
    Blocks(R"(<block/><block name="wall"/><block name="wall"/>)");
    LoadResourcesAndBlocks();
    const VoduvResource* wall = VoduvResource::FindByName(HashString("wall_res"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->blockIndex, 1);
    EXPECT_EQ(wall->GetBlockType(), world.GetBlockType(1));
    EXPECT_EQ(wall->buildName.Hash(), 0u) << "the name is used up";
    const VoduvResource* second = VoduvResource::FindByName(HashString("second"));
    EXPECT_EQ(second->blockIndex, 2) << "the next block of the name";
    EXPECT_EQ(VoduvResource::FindByName(HashString("plain"))->GetBlockType(), nullptr)
        << "a resource that builds nothing never takes the unnamed block";

    // Loading the blocks again replaces the table and the links with it.
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    // Only the blocks were loaded again. The resource object is still the old one, and its build
    // name was used up the first time, so the new wall blocks are not linked to it.
    EXPECT_EQ(wall->GetBlockType(), nullptr);
    EXPECT_EQ(wall->blockIndex, -1);
}

// The filter looks at top-level blocks only: lamp_lit has just water but stays along with its
// parent. Ids are given after filtering, so lamp gets 1 because dirt takes no place.
TEST_F(BlockLoadingTest, APropertyFilterKeepsTopLevelBlocksWithIt)
{
    Resources("");
    Blocks(R"(<block name="torch" properties="light"/><block name="dirt"/>
        <block name="lamp" properties="wooden,light"><childs><block name="lit" properties="water"/></childs></block>)");
    // The two loads are called one by one here in order to pass a filter. A filter of 0 keeps
    // everything, as the other tests show.
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadBlocks(String("data/blocks.xml"), String(), Prop_light);
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"torch", "lamp", "lamp_lit"}));
    EXPECT_EQ(Block("lamp").id, 1);
    // No block has this value as a property, so nothing passes and the earlier table is emptied.
    world.LoadBlocks(String("data/blocks.xml"), String(), kPropertyCount);
    EXPECT_TRUE(world.GetBlockTypes().empty());
}

// The enabled mod's blocks follow the game's own in the table; beta is listed as disabled and adds
// nothing to a normal load.
TEST_F(BlockLoadingTest, ModBlocksOverlayTheGameBlocks)
{
    Resources("");
    Blocks(R"(<block name="dirt"/>)");
    Mod("alpha", "data/blocks.xml", R"(<blocks><block name="glass"/></blocks>)");
    Mod("beta", "data/blocks.xml", R"(<blocks><block name="marble"/></blocks>)");
    dir.Write("mods/mods.txt", "1;alpha;enabled\n2;beta;disabled\n");
    LoadResourcesAndBlocks();
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"dirt", "glass"}));
    // Naming a mod brings it in although the list has it disabled, and leaves the enabled alpha
    // out.
    world.LoadBlocks(String("data/blocks.xml"), String("beta"), 0);
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"dirt", "marble"})) << "only the named mod";
    // The name would lead out of the mods folder. Only the mod part is dropped; the game's blocks
    // still load.
    world.LoadBlocks(String("data/blocks.xml"), String("../.."), 0);
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"dirt"})) << "a refused mod name adds nothing";
}

// Two blocks differ only in the case of their names. The search by name ignores case and returns
// the first, at index 1.
TEST_F(BlockLoadingTest, LookUpsOverTheTable)
{
    Resources("");
    Blocks(R"(<block name="dirt" properties="dirt"/><block name="Stone"/><block name="stone" properties="fall"/>)");
    LoadResourcesAndBlocks();
    EXPECT_EQ(FindBlockTypeByHash(HashName("STONE")), world.GetBlockType(1));
    EXPECT_EQ(FindBlockTypeByHash(HashName("none")), nullptr);
    EXPECT_EQ(FindBlockTypeById(2), world.GetBlockType(2));
    EXPECT_EQ(FindBlockTypeById(3), nullptr);
    EXPECT_EQ(FindBlockTypeById(0, world.GetBlockTypes()), world.GetBlockType(0));
    EXPECT_TRUE(BlockTypeHasProperty(0, Prop_dirt));
    // The property fall belongs to the second of the two, at index 2, so the look-alike names do
    // not share properties.
    EXPECT_FALSE(BlockTypeHasProperty(1, Prop_fall));
    // One below the table, one just past its last index 2, and one far beyond: a bad index gives a
    // plain no.
    for (int32_t index : {-1, 3, 1000})
        EXPECT_FALSE(BlockTypeHasProperty(index, Prop_dirt)) << index;
    EXPECT_EQ(world.GetBlockType(-1), nullptr);

    World other;
    EXPECT_EQ(FindBlockTypeByHash(HashName("dirt"), &other), nullptr) << "the given world's table";
    EXPECT_TRUE(world.GetAnimatedBlockTypes().empty());
}

// Covers both ways of having no blocks: first no block text was written at all, then one with
// nothing in it.
TEST_F(BlockLoadingTest, NoBlockFileLeavesAnEmptyTable)
{
    Resources("");
    LoadResourcesAndBlocks();
    EXPECT_TRUE(world.GetBlockTypes().empty());
    Blocks("");
    LoadResourcesAndBlocks();
    EXPECT_TRUE(world.GetBlockTypes().empty());
}
