// The items editor's records of one package: its four files read into documents (a missing or
// broken file logged and started empty), records built from them (keys, ingredients, recipes of
// shared names, shared blocks, block types, item sizes, entity lists) and their English texts.
#include "Source/Game/editor/EditorItemRecords.h"
#include "Source/Game/editor/EditorResourceTexts.h"
#include "Source/Game/editor/WorldEditor.h"
#include "framework/engBaseObject.h"
#include "framework/engGameApp.h"
#include "framework/engLog.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks how the four XML documents of a package (resources, recipes, blocks, items) become editor
// records. A test either hands document texts to Build or writes files into the temporary
// directory and loads them from there. The chain under test runs from a resource's "build" to a
// block's name and from the block's "item" to an item's name, while a recipe is found through its
// "produce". Log lines gather in one collector that HeardAbout searches, so a test that runs
// several cases has to clear it between them.
class ItemRecordsTest : public ::testing::Test
{
protected:
    // The old working directory is remembered before the switch, so that TearDown can return to
    // it. From then on relative paths such as "pkg/blocks_1.xml" resolve inside this test's own
    // directory.
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // The log reaches its listeners only while an application exists.
        m_app = std::make_unique<engGameApp>(u"Quarrymoot", u"test", 0);
        // With the mask open to every level, a test can look for a message without knowing the
        // level it was logged at.
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        engLog::Instance()->AddListener(&heard);
    }
    // Undoes SetUp in reverse. The listener goes while the application and the collector still
    // exist, the process leaves the temporary directory before that member is destroyed, and the
    // global engine pointer is cleared before the engine it points to dies with the fixture.
    void TearDown() override
    {
        engLog::Instance()->RemoveListener(&heard);
        m_app.reset();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // Looks through the lines heard since the collector was last cleared. Each line is copied unit
    // by unit into a narrow string, so the searched part should be plain ASCII.
    bool HeardAbout(const std::string& part) const
    {
        for (const auto& line : heard.lines)
            if (std::string(line.second.begin(), line.second.end()).find(part) != std::string::npos)
                return true;
        return false;
    }
    // Records of four document texts, with schemas that own "size" (items) and "hardness" (walls).
    std::vector<EditorResourceData> Build(const char* resources, const char* recipes, const char* blocks,
                                          const char* items)
    {
        // The documents are members, not locals, because the returned records carry elements such
        // as recipeElement and blockElement that the tests read after Build has returned. A second
        // Build parses into the same four documents, so finish with the earlier records first.
        docs[0].Parse(resources);
        docs[1].Parse(recipes);
        docs[2].Parse(blocks);
        docs[3].Parse(items);
        // The two schemas differ on purpose: "size" has no default and no class list, while
        // "hardness" is limited to the class "wall" and defaults to "5". A wall without the
        // attribute should therefore show 5, and a block of another type should have no such row.
        EditorPropertySet size;
        size.key = "size";
        size.mark = EditorPropertySet::kMarkAttribute;
        EditorPropertySet hardness;
        hardness.key = "hardness";
        hardness.mark = EditorPropertySet::kMarkAttribute;
        hardness.default_value = "5";
        hardness.classes = {"wall"};
        std::vector<EditorResourceData> records;
        EditorItemRecords::BuildRecords(docs[0], docs[1], docs[2], docs[3], {}, {hardness}, {size}, records);
        return records;
    }
    // Gives the first value of that name, or null if there is none. The pointer leads into the
    // caller's vector, so it lasts only while that vector lives unchanged.
    static const EditorPropertyData* Find(const std::vector<EditorPropertyData>& values, const char* name)
    {
        for (const EditorPropertyData& value : values)
            if (value.name == name)
                return &value;
        return nullptr;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    LogCollector heard;
    // Same order as BuildRecords takes them: 0 resources, 1 recipes, 2 blocks, 3 items.
    engXml docs[4];

private:
    std::filesystem::path m_previous;
    std::unique_ptr<engGameApp> m_app;
};
} // namespace

TEST_F(ItemRecordsTest, PercentMarksAreTrimmedFromBothEnds)
{
    // Every leading and trailing mark goes, not just one pair: "%%x%%" gives "x". A mark inside
    // stays, so "a%b%" becomes "a%b", and a key made of a single mark ends up empty.
    const struct
    {
        const char* key;
        const char* trimmed;
    } cases[] = {{"%item_name%", "item_name"}, {"%%x%%", "x"},  {"%", ""},
                 {"plain", "plain"},           {"a%b%", "a%b"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(EditorItemRecords::TrimPercentMarks(c.key), c.trimmed) << c.key;
}

TEST_F(ItemRecordsTest, IngredientsFillNumberedSlots)
{
    // Three outcomes are covered. A name and a number from 1 to 9 fill a slot, with outer spaces
    // ignored. Text that isn't one name and one number, such as "wood", "wood-3-4" or "-3", is
    // passed over silently. A name whose number is 0, 10 or not a number at all is passed over
    // too, but logged.
    const struct
    {
        const char* ingredients;
        size_t slot; // 0: no slot filled
        const char* item;
        bool logged;
    } cases[] = {{"wood-3", 3, "wood", false}, {" wood-9 ", 9, "wood", false}, {"wood", 0, "", false},
                 {"wood-3-4", 0, "", false},   {"-3", 0, "", false},           {"wood-0", 0, "", true},
                 {"wood-10", 0, "", true},     {"wood-x", 0, "", true}};
    for (const auto& c : cases)
    {
        // Without this, the message from "wood-0" would still be there and would satisfy the check
        // for "wood-10" and "wood-x".
        heard.lines.clear();
        const std::string recipes =
            std::string("<root><recipe produce=\"axe=1\" ingredients=\"") + c.ingredients + "\"/></root>";
        std::vector<EditorResourceData> records =
            Build("<root><resource name=\"axe\"/></root>", recipes.c_str(), "<root/>", "<root/>");
        ASSERT_EQ(records.size(), 1u);
        // The recipe belongs to the record even when its ingredient text was rejected; "axe=1" is
        // matched to the resource "axe" by the part before the equals sign.
        EXPECT_TRUE(records[0].recipeElement.IsValid()) << c.ingredients;
        // Slots count from 1 and texts from 0, so "wood-3" must land in texts[2] and leave the
        // other eight empty.
        for (size_t slot = 1; slot <= 9; ++slot)
            EXPECT_EQ(records[0].texts[slot - 1], slot == c.slot ? c.item : "") << c.ingredients << " slot " << slot;
        EXPECT_EQ(HeardAbout("names no slot"), c.logged) << c.ingredients;
    }
}

TEST_F(ItemRecordsTest, RecordsTakeRecipesBlocksAndItems)
{
    // Two resources share the name "door" and the block "door_block", to show what is shared and
    // what is not. The spaces in " door = 1" must not stop the recipe from matching.
    std::vector<EditorResourceData> records = Build(
        "<root><resource name=\"door\" title=\"%doorT%\" desc=\"doorD\" build=\"door_block\" properties=\"a=1,b\">"
        "<skin type=\"body\" file=\"%mod%/gfx/skin\"/><params><param name=\"p\" value=\"q\"/></params></resource>"
        "<resource name=\"door\" build=\"door_block\"/><resource name=\"wall\" build=\"stone_wall\"/>"
        "<resource name=\"tile\" build=\"tile_block\"/></root>",
        "<root><recipe produce=\" door = 1\" ingredients=\"wood-1\"/></root>",
        "<root><block name=\"door_block\" item=\"door_item\" atlas=\"gfx/a\"/>"
        "<block name=\"stone_wall\" spine=\"rock\\crumble\"><wall/></block>"
        "<block name=\"tile_block\" type=\"simple\" atlas=\"gfx/t\"><file path=\"gfx/t1\"/><file path=\"gfx/t2\"/>"
        "</block></root>",
        "<root><item name=\"door_item\" size=\"120,60\" file=\"gfx/door\"><params><param name=\"open\" value=\"1\"/>"
        "</params><states><state name=\"idle\" loop=\"true\" ani=\"a\" next_state=\"n\"/></states>"
        "<sounds><sound play=\"creak\" on_event=\"open\"/></sounds><images><image file=\"gfx/door2\"/></images>"
        "</item></root>");
    ASSERT_EQ(records.size(), 4u);
    const EditorResourceData& door = records[0];
    EXPECT_EQ(door.titleKey, "doorT");
    EXPECT_EQ(door.descKey, "doorD");
    EXPECT_EQ(door.equipType, "body");
    EXPECT_EQ(door.skinFile, "%mod%/gfx/skin");
    // Two rows come from the attribute "a=1,b" and one from the child param "p". The attribute's
    // rows come first, which puts the param at index 2.
    ASSERT_EQ(door.properties.size(), 3u);
    EXPECT_EQ(door.properties[0].value, "1");
    EXPECT_EQ(door.properties[2].storage, EditorPropertyData::kParamChild);
    EXPECT_EQ(door.properties[2].value, "q");
    EXPECT_TRUE(door.recipeElement.IsValid());
    EXPECT_FALSE(records[1].recipeElement.IsValid()) << "only the first record of a name gets the recipe";

    // Both records of the block get a whole copy of the block; "item" makes an entity, which has no atlas.
    for (size_t i : {0u, 1u})
    {
        const EditorResourceBlock& block = records[i].blockPart;
        EXPECT_TRUE(block.blockElement.IsValid());
        EXPECT_EQ(block.text1, "entity");
        EXPECT_TRUE(block.flag1);
        EXPECT_EQ(block.text0, "");
        EXPECT_TRUE(block.entity.itemElement.IsValid());
        const EditorPropertyData* size = Find(block.entity.entityProperties, "size");
        ASSERT_NE(size, nullptr);
        // The item's "120,60" is divided by 60 on both axes: 120 / 60 = 2 and 60 / 60 = 1.
        EXPECT_EQ(size->value, "2.00,1.00");
        // The item's own "file" counts as an image ahead of those listed under "images", so
        // "gfx/door2" is at index 1.
        ASSERT_EQ(block.entity.images.size(), 2u);
        EXPECT_EQ(block.entity.images[1].file, "gfx/door2");
        ASSERT_EQ(block.entity.states.size(), 1u);
        EXPECT_TRUE(block.entity.states[0].loop);
        EXPECT_EQ(block.entity.states[0].next_state, "n");
        ASSERT_EQ(block.entity.sounds.size(), 1u);
        // The value of a sound row is the event that triggers it, not the sound played, which is
        // "creak" here.
        EXPECT_EQ(block.entity.sounds[0].value, "open");
        ASSERT_EQ(block.entity.params.size(), 1u);
    }

    // A child "wall" gives the type; the type's own attribute takes its default; old "spine" split.
    const EditorResourceBlock& wall = records[2].blockPart;
    EXPECT_EQ(wall.text1, "wall");
    EXPECT_TRUE(wall.flag1);
    EXPECT_TRUE(wall.flag0) << "a wall with children and no atlas is read-only";
    const EditorPropertyData* hardness = Find(wall.blockProperties, "hardness");
    ASSERT_NE(hardness, nullptr);
    EXPECT_EQ(hardness->value, "5");
    // The text is rock\crumble, split at the backslash. Both halves are written to the element's
    // attributes, so building records also changes the block element it reads.
    EXPECT_EQ(std::string(wall.blockElement.GetAttributeText("spine")), "rock");
    EXPECT_EQ(std::string(wall.blockElement.GetAttributeText("spine_ani")), "crumble");

    // A simple block loses its atlas and is not read-only; its files are listed; no wall rows.
    const EditorResourceBlock& tile = records[3].blockPart;
    EXPECT_EQ(tile.text1, "simple");
    EXPECT_FALSE(tile.flag1);
    EXPECT_EQ(tile.text0, "");
    EXPECT_FALSE(tile.flag0);
    EXPECT_EQ(tile.names, (EditorStringList{"gfx/t1", "gfx/t2"}));
    EXPECT_EQ(Find(tile.blockProperties, "hardness"), nullptr);
}

TEST_F(ItemRecordsTest, ItemSizesAreCellsWithTwoDecimals)
{
    // Large sizes are turned into cells (120 becomes 2.00), while small ones such as "1.5,2" are
    // taken as cells already and just formatted. A missing or unreadable size reads as zero on
    // both axes.
    const struct
    {
        const char* attribute;
        const char* value;
    } cases[] = {{" size=\"120,60\"", "2.00,1.00"},
                 {" size=\"1.5,2\"", "1.50,2.00"},
                 {"", "0.00,0.00"},
                 {" size=\"junk\"", "0.00,0.00"}};
    for (const auto& c : cases)
    {
        const std::string items = std::string("<root><item name=\"i\"") + c.attribute + "/></root>";
        std::vector<EditorResourceData> records = Build("<root><resource name=\"r\" build=\"b\"/></root>", "<root/>",
                                                        "<root><block name=\"b\" item=\"i\"/></root>", items.c_str());
        const EditorPropertyData* size = Find(records[0].blockPart.entity.entityProperties, "size");
        ASSERT_NE(size, nullptr) << c.attribute;
        EXPECT_EQ(size->value, c.value) << c.attribute;
        // The row counts as set even when the item has no "size" attribute, because the zero size
        // is filled in as a value.
        EXPECT_FALSE(size->unset) << c.attribute;
    }
}

TEST_F(ItemRecordsTest, APackageLoadsItsFilesAndSkipsMissingOrBrokenOnes)
{
    dir.Write("pkg/voduv_resources_1.xml", "<root name=\"second\"><resource name=\"lamp\" title=\"%lampT%\" "
                                           "desc=\"lampD\" build=\"lamp_block\"/></root>");
    dir.Write("pkg/blocks_1.xml", "<root><block name=\"lamp_block\" type=\"entity\"/></root>");
    // The unclosed element makes this file fail to parse, while recipes_1.xml is named in the
    // package below but never written. Together they cover the broken and the missing case.
    dir.Write("pkg/items_1.xml", "<root><item name=\"broken\"");
    dir.Write("pkg/voduv_resources_1.csv", "key;russian;english\r\nlampT;ru;Lamp\r\nlampD;ru;Gives light\r\n");
    ModDataSources sources;
    // The slots of paths used here are 0 for resources, 1 for texts, 4 for recipes, 5 for blocks
    // and 6 for items; 2 and 3 stay unset.
    ModDataSources::Package package;
    package.index = 1;
    package.name = "second";
    package.paths[0] = "pkg/voduv_resources_1.xml";
    package.paths[1] = "pkg/voduv_resources_1.csv";
    package.paths[4] = "pkg/recipes_1.xml";
    package.paths[5] = "pkg/blocks_1.xml";
    package.paths[6] = "pkg/items_1.xml";
    engXml resources, recipes, blocks, items;
    EditorItemRecords::LoadDocuments(sources, package, resources, recipes, blocks, items);

    // The resource was written without "pak", so loading must have stamped the package's name on
    // it.
    EXPECT_EQ(std::string(resources.GetRoot().GetChild("resource").GetAttributeText("pak")), "second");
    for (engXml* document : {&recipes, &items})
    {
        // A failed file still leaves a loaded document with an empty "root", which lets
        // BuildRecords below walk all four without a special case.
        ASSERT_TRUE(document->IsLoaded());
        EXPECT_EQ(std::string(document->GetRoot().GetName()), "root");
        EXPECT_TRUE(document->GetRoot().GetFirstChild().IsNull());
    }
    EXPECT_TRUE(HeardAbout("pkg/recipes_1.xml"));
    EXPECT_TRUE(HeardAbout("pkg/items_1.xml"));
    EXPECT_FALSE(HeardAbout("pkg/blocks_1.xml"));

    std::vector<EditorResourceData> records;
    EditorItemRecords::BuildRecords(resources, recipes, blocks, items, {}, {}, {}, records);
    // Texts come after the records because they are looked up by the keys BuildRecords stored:
    // "%lampT%" is kept as "lampT", whose english column holds "Lamp".
    EditorResourceTexts::ReadTexts(std::string(package.paths[1]), records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Lamp");
    EXPECT_EQ(records[0].description, "Gives light");
    EXPECT_TRUE(records[0].blockPart.blockElement.IsValid());
    EXPECT_FALSE(records[0].recipeElement.IsValid());
}

TEST_F(ItemRecordsTest, TheEditorLoadsTheGamesPackageOnceWithPicturesAndTexts)
{
    // A refused path is logged once a run: this test's outside path is its own, so another test's
    // refusal of the same path cannot have used up the line this test listens for.
    dir.Write("data/voduv_resources.xml",
              "<root><resource name=\"lamp\" title=\"%lampT%\" desc=\"lampD\" file=\"gfx/lamp\" build=\"lamp_block\"/>"
              "<resource name=\"rope\" file=\"/etc/rope_outside_the_game\"/></root>");
    dir.Write("data/blocks.xml", "<root><block name=\"lamp_block\" type=\"wall\" atlas=\"gfx/a\" "
                                 "file=\"gfx/blocks/stone\" resource=\"coal-1-25\"><file path=\"gfx/f\"/>"
                                 "</block></root>");
    dir.Write("lang/voduv_resources.csv", "key;russian;english\r\nlampT;ru;Lamp\r\n");
    // Empty files are enough, since the numbering depends on whether a picture exists. The missing
    // stone2.png is the gap that ends the search.
    for (const char* file : {"gfx/blocks/stone.png", "gfx/blocks/stone1.png", "gfx/blocks/stone3.png"})
        dir.Write(file, "");
    WorldEditor::SetOpenMod("");
    Ref<WorldEditor> editor = new WorldEditor();
    editor->LoadItemRecords();
    ASSERT_EQ(editor->resources.size(), 2u);
    const WorldEditor::ResourceData& lamp = editor->resources[0];
    EXPECT_EQ(lamp.title, "Lamp");
    EXPECT_NE(lamp.icon, nullptr);
    EXPECT_NE(lamp.blockPart.ownedImage, nullptr) << "a wall keeps its atlas picture";
    // The child "file" first, then the numbered pictures up to the first gap (stone3 is never tried).
    EXPECT_EQ(lamp.blockPart.names, (EditorStringList{"gfx/f", "gfx/blocks/stone", "gfx/blocks/stone1"}));
    EXPECT_EQ(lamp.blockPart.images.size(), 3u);
    ASSERT_EQ(lamp.blockPart.drops.size(), 1u);
    // "coal-1-25" is split at the dashes: the name comes first and the chance, 25, last.
    EXPECT_EQ(lamp.blockPart.drops[0].name, "coal");
    EXPECT_EQ(lamp.blockPart.drops[0].chance, 25.0f);
    EXPECT_TRUE(HeardAbout("/etc/rope_outside_the_game")) << "a stored path outside the game's folders is refused";
    // No items file was written for this test, so this is the empty document that stands in for
    // it.
    EXPECT_TRUE(editor->itemsXml.IsLoaded());
    EXPECT_EQ(std::string(editor->itemsXml.GetRoot().GetName()), "root");

    // Loaded documents are kept: a second call reads nothing again.
    dir.Write("data/voduv_resources.xml", "<root/>");
    // A fresh read would find no resources and a second build appended to the first would give
    // four, so a count of two rules out both.
    editor->LoadItemRecords();
    EXPECT_EQ(editor->resources.size(), 2u);
}

TEST_F(ItemRecordsTest, BlocksAndItemsReadTheirDrawSettingsAndFrontLayers)
{
    // Settings come as pairs ("scale=2") and as bare words ("mirrorx", "scale_xaxis"), and both
    // forms must be read. The second layer's offset of 9 differs from the first's 3, so it would
    // show if a later layer overwrote it.
    const std::vector<EditorResourceData> records =
        Build("<root><resource name=\"lamp\" build=\"lamp_block\"/></root>", "<root/>",
              "<root><block name=\"lamp_block\" item=\"lamp_item\" properties=\"scale=2,mirrorx\"><layers>"
              "<layer file=\"gfx/l1\" properties=\"draw_offset_x=3,draw_offset_y=-1.5\"/>"
              "<layer file=\"gfx/l2\" properties=\"draw_offset_x=9\"/></layers></block></root>",
              "<root><item name=\"lamp_item\" properties=\"draw_align=up,scale_xaxis\"/></root>");
    ASSERT_EQ(records.size(), 1u);
    const EditorResourceBlock& block = records[0].blockPart;
    EXPECT_EQ(block.layerFiles, (EditorStringList{"gfx/l1", "gfx/l2"}));
    EXPECT_EQ(block.layerOffset, vec2f(3.0f, -1.5f)) << "the first layer's offset";
    EXPECT_FLOAT_EQ(block.drawProperties.scale, 2.0f);
    EXPECT_TRUE(block.drawProperties.mirror);
    // The item's settings go to the entity's own drawProperties, apart from the block's, so the
    // two "properties" attributes don't mix. The bare "scale_xaxis" sets axis to 1.
    EXPECT_EQ(block.entity.drawProperties.align, DrawProperties::kUp);
    EXPECT_EQ(block.entity.drawProperties.axis, 1);
}
