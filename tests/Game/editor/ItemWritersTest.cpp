// The items editor's record writers on small documents: values by storage and disabled state,
// ingredients, skins, each block type's pieces with more and fewer existing children, "simple"
// files and layers, the draw-setting names never written from list values, read-only blocks,
// entity attributes, params, states, images and sounds; and the save, twice without a change.
#include "Source/Game/editor/EditorItemWriters.h"
#include "Source/Game/editor/WorldEditor.h"
#include "framework/engBaseObject.h"
#include "tests/Game/editor/EditorTestSupport.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Data = WorldEditor::PropertyData;

// Builds one property row in the order the tables below rely on: name, value, storage, disabled,
// pieces. The last two land in "unset" and "keep". The expectations show where each storage goes:
// 0 into the comma list of the "properties" attribute, 1 into an attribute of its own, 2 into a
// "param" child of "params".
Data Value(const char* name, const char* value, int32_t storage, bool disabled = false, bool pieces = false)
{
    Data data;
    data.name = name;
    data.value = value;
    data.storage = storage;
    data.unset = disabled;
    data.keep = pieces;
    return data;
}

// Gives the element with its whole subtree as text. Comparing two of these also catches a changed
// order of attributes or children, which a lookup by name would miss.
std::string Printed(const engXmlNode& element)
{
    std::string text;
    element.ToString(text);
    return text;
}

// A missing attribute reads as "(none)", so the tests can tell it from one that was written with
// an empty text. Both outcomes are expected below, for example "pak" removed but "resource"
// written empty.
std::string Attr(const engXmlNode& element, const char* name)
{
    const char* text = element.GetAttributeText(name);
    return text ? text : "(none)";
}

// The children's names, and of each named child its given attribute.
std::string Children(const engXmlNode& element, const char* attribute = nullptr)
{
    std::string text;
    // A comma is added only once the text has something in it, so leading empty values leave no
    // trace: three children whose attribute is empty give "", not ",,". A child without the
    // attribute still shows up as "(none)".
    for (engXmlNode child = element.GetFirstChild(); child.IsValid(); child = child.GetNext())
        text += (text.empty() ? "" : ",") + (attribute ? Attr(child, attribute) : std::string(child.GetName()));
    return text;
}

// Holds the one document that the nodes of a test live in. The writers change nodes in place, so a
// test checks the same node it handed over.
class ItemWritersTest : public ::testing::Test
{
protected:
    // Returns the first element inside the outer "root"; its siblings are reached with GetNext.
    // Each call parses into the same document, so a test that parses again takes its nodes anew
    // and drops the earlier ones. A text that fails to parse marks the test as failed but does not
    // stop it.
    engXmlNode Parse(const char* text)
    {
        EXPECT_TRUE(document.Parse(text));
        return document.GetRoot().GetFirstChild();
    }
    engXml document;
};

TEST_F(ItemWritersTest, ResourceValuesGoToTheirStorageAndIngredientsAndSkinsAreWritten)
{
    WorldEditor::ResourceData record;
    // The element starts with something for each outcome: "glow" to be overwritten, "heat" to be
    // taken away, a "params" child to be replaced, and a "file" child that WriteProperties must
    // leave for WriteSkin to remove.
    record.resourceElement = Parse("<root><resource name=\"a\" glow=\"1\" pak=\"main\" heat=\"2\">"
                                   "<params><param name=\"old\"/></params><file path=\"\"/></resource>"
                                   "<recipe/></root>");
    record.recipeElement = record.resourceElement.GetNext();
    // Three rows per storage: empty or filled, then one disabled. An empty value means something
    // different in each storage: in the list it writes the bare name ("light"), as an attribute it
    // removes the old one ("heat"), and as a parameter it writes nothing ("empty"). The disabled
    // "off" and "hidden" appear nowhere in the output.
    record.properties = {Value("light", "", 0),  Value("speed", "2", 0), Value("off", "1", 0, true),
                         Value("glow", "5", 1),  Value("heat", "", 1),   Value("cold", "3", 1, true),
                         Value("range", "4", 2), Value("empty", "", 2),  Value("hidden", "9", 2, true)};
    EditorItemWriters::WriteProperties(record);
    EXPECT_TRUE(record.changed);
    const engXmlNode element = record.resourceElement;
    EXPECT_EQ(Attr(element, "properties"), "light,speed=2");
    EXPECT_EQ(Attr(element, "glow"), "5");
    EXPECT_EQ(Attr(element, "heat"), "(none)");
    EXPECT_EQ(Children(element), "file,params") << "the old params go, the new ones come last";
    EXPECT_EQ(Children(element.GetChild("params"), "name"), "range");
    // Without a parameter to write no "params" is made; an empty list still sets "properties".
    record.properties.clear();
    EditorItemWriters::WriteProperties(record);
    // The attribute is present and empty here, not "(none)", while the "params" child made by the
    // call before is gone.
    EXPECT_EQ(Attr(element, "properties"), "");
    EXPECT_EQ(Children(element), "file");

    const struct
    {
        // The number after an ingredient is its slot counted from 1, not an amount. "stone" at
        // index 2 becomes "stone-3" and "coal" at index 8 becomes "coal-9". Empty slots write
        // nothing but still count, so the positions of the grid survive.
        std::array<const char*, 9> slots;
        const char* ingredients;
    } recipes[] = {
        {{"wood", "", "stone", "", "", "", "", "", "coal"}, "wood-1,stone-3,coal-9"},
        {{"", "", "", "", "", "", "", "", ""}, ""},
    };
    for (const auto& r : recipes)
    {
        for (size_t i = 0; i < 9; ++i)
            record.texts[i] = r.slots[i];
        // Cleared before each call so that the check below proves this call set it. The empty grid
        // sets it too, and writes an empty "ingredients" over the list left by the first row.
        record.changed = false;
        EditorItemWriters::WriteIngredients(record);
        EXPECT_EQ(Attr(record.recipeElement, "ingredients"), r.ingredients);
        EXPECT_TRUE(record.changed);
    }

    record.equipType = "helmet";
    record.skinFile = "%mod%/gfx/equip_skins/hat";
    EditorItemWriters::WriteSkin(record);
    EXPECT_EQ(Attr(element, "pak"), "(none)");
    EXPECT_EQ(Children(element), "skin") << "a file child without a path goes";
    EXPECT_EQ(Attr(element.GetChild("skin"), "type"), "helmet");
    EXPECT_EQ(Attr(element.GetChild("skin"), "file"), "%mod%/gfx/equip_skins/hat");
    // Only the type is cleared and the skin file stays set, so an empty type alone is enough to
    // remove the "skin" child.
    record.equipType.clear();
    EditorItemWriters::WriteSkin(record);
    EXPECT_EQ(Children(element), "");
}

TEST_F(ItemWritersTest, EachBlockTypeWritesItsPiecesIntoTheExistingChildrenFirst)
{
    WorldEditor::ResourceBlock block;
    // The wall starts with seven children, two more than the five pieces that are written. The "n"
    // numbers identify the old elements, so the checks can show that they were reused in order and
    // not replaced by new ones.
    block.blockElement = Parse("<root><block name=\"w\" build=\"b1\" pak=\"p\" atlas=\"old\"><wall>"
                               "<block n=\"1\"/><block n=\"2\"/><block n=\"3\"/><block n=\"4\"/><block n=\"5\"/>"
                               "<block n=\"6\"/><block n=\"7\"/></wall></block></root>");
    // text1 selects which set of pieces is written, and text0 is the atlas path that goes to the
    // block's "atlas" attribute.
    block.text1 = "wall";
    block.text0 = "gfx/atlas";
    // The two drops differ in their last number to show the short and the long form. "stone" with
    // 2, 2 and 100 is written as "stone-2", while "coal" with 1, 1 and 50 keeps its chance and
    // becomes "coal-1-50".
    block.drops = {{"stone", 2, 2, 100.0f}, {"coal", 1, 1, 50.0f}};
    EditorItemWriters::WriteBlockElement(block);
    const engXmlNode element = block.blockElement;
    EXPECT_EQ(Attr(element, "pak"), "(none)");
    EXPECT_EQ(Attr(element, "atlas"), "gfx/atlas");
    EXPECT_EQ(Attr(element, "atlas_element"), "block");
    EXPECT_EQ(Attr(element, "resource"), "stone-2,coal-1-50");
    const engXmlNode wall = element.GetChild("wall");
    EXPECT_EQ(Children(wall, "name"), "top,trunk,bottom,middle_left,middle_right,(none),(none)");
    EXPECT_EQ(Children(wall, "n"), "1,2,3,4,5,6,7") << "the last two stay as they were";
    const engXmlNode trunk = wall.GetFirstChild().GetNext();
    // The whole piece is compared, so the order of its attributes is fixed as well: the existing
    // "n" stays in front and the written ones follow. The piece carries the same "build" as its
    // block, "b1", and "extract" is written even though it is empty.
    EXPECT_EQ(Printed(trunk), "<block n=\"2\" name=\"trunk\" atlas_element=\"ceiling\" "
                              "properties=\"collide=up,draw_align=up,offset=25%,narrow,scale_xaxis\" build=\"b1\" "
                              "extract=\"\" through=\"true\" crack=\"true\" />\n");

    // A bridge makes its container with four pieces; "stayon" only on the first three.
    block.blockElement = Parse("<root><block name=\"br\"><row><block n=\"1\"/></row></block></root>");
    block.text1 = "bridge";
    // Without an atlas path the "atlas" attribute is left out altogether, but "atlas_element" is
    // still written from the block type.
    block.text0.clear();
    EditorItemWriters::WriteBlockElement(block);
    const engXmlNode row = block.blockElement.GetChild("row");
    EXPECT_EQ(Children(row, "name"), "top,trunk,bottom,pillar");
    EXPECT_EQ(Children(row, "stayon"), "true,true,true,(none)");
    EXPECT_EQ(Children(row, "ontop"), "true,true,true,true");
    EXPECT_EQ(Attr(block.blockElement, "atlas"), "(none)");
    EXPECT_EQ(Attr(block.blockElement, "atlas_element"), "bridge_center");
    EXPECT_EQ(Attr(block.blockElement, "properties"), "sole,inverse_ends");

    // A roof: three pieces and its own fixed texts.
    block.blockElement = Parse("<root><block name=\"r\"/></root>");
    block.text1 = "roof";
    block.drops.clear();
    // "sole" is given in the values and is also one of the roof's fixed texts. It must come out
    // once, so the result is "stony" from the list followed by the fixed part
    // "sole,draw_align=down,scale_xaxis".
    block.blockProperties = {Value("sole", "", 0), Value("stony", "", 0)};
    EditorItemWriters::WriteBlockElement(block);
    EXPECT_EQ(Children(block.blockElement.GetChild("row"), "atlas_element"), "roof_left,roof_tile,roof_right");
    EXPECT_EQ(Attr(block.blockElement, "properties"), "stony,sole,draw_align=down,scale_xaxis");
    EXPECT_EQ(Attr(block.blockElement, "through"), "false");
    // An empty drop list writes an empty "resource" and does not remove the attribute. The drops
    // of the wall were cleared above; the bridge still had them.
    EXPECT_EQ(Attr(block.blockElement, "resource"), "");

    // A column: the pieces' properties from the "&" values, "through" and "stayon" from the values,
    // "ontop" added as an attribute value.
    const struct
    {
        // The first row gives both switches as "true" plus two values meant for the pieces, of
        // which the disabled "lit" is left out. In the second row "through" is disabled and
        // "stayon" holds "yes"; both come out as "false", so only an enabled value of exactly
        // "true" counts. The third row has no values at all and gets the same "false".
        std::vector<Data> values;
        const char* through;
        const char* stayon;
        const char* pieces;
    } columns[] = {
        {{Value("through", "true", 1), Value("stayon", "true", 1), Value("heavy", "", 0, false, true),
          Value("lit", "2", 0, true, true)},
         "true",
         "true",
         "heavy"},
        {{Value("through", "true", 1, true), Value("stayon", "yes", 1)}, "false", "false", ""},
        {{}, "false", "false", ""},
    };
    for (const auto& c : columns)
    {
        // Each row starts from a fresh element and a fresh value list, so neither attributes nor
        // an "ontop" added for the row before can leak into the next one.
        block.blockElement = Parse("<root><block name=\"c\"/></root>");
        block.text1 = "column";
        block.blockProperties = c.values;
        EditorItemWriters::WriteBlockElement(block);
        // The container is looked up with the spelling "collumn", which the writer produces and
        // which differs from the type name "column" given in text1. Both spellings have to stay as
        // they are for this lookup to succeed.
        const engXmlNode pieces = block.blockElement.GetChild("collumn");
        EXPECT_EQ(Children(pieces, "atlas_element"), "column_top,column_tile,column_bottom");
        EXPECT_EQ(Children(pieces, "through"), std::string(c.through) + "," + c.through + "," + c.through);
        EXPECT_EQ(Children(pieces, "stayon"), std::string(c.stayon) + "," + c.stayon + "," + c.stayon);
        // With no value for the pieces, each of the three still has an empty "properties"
        // attribute. Joined by Children these give an empty string; missing attributes would give
        // "(none)" three times.
        EXPECT_EQ(Children(pieces, "properties"),
                  *c.pieces ? std::string(c.pieces) + "," + c.pieces + "," + c.pieces : std::string());
        EXPECT_EQ(Attr(block.blockElement, "ontop"), "true");
        EXPECT_EQ(Attr(block.blockElement, "atlas_element"), "column_base");
        // The writer changes the block's own value list as well as the element: "ontop" must be in
        // it exactly once after the call, although no row supplies it.
        EXPECT_EQ(std::count_if(block.blockProperties.begin(), block.blockProperties.end(),
                                [](const Data& v) { return v.name == "ontop"; }),
                  1);
        EXPECT_EQ(std::count_if(block.blockProperties.begin(), block.blockProperties.end(),
                                [](const Data& v) { return v.name == "through"; }),
                  c.values.empty() ? 0 : 1)
            << "the lookup of \"through\" adds nothing";
    }
}

TEST_F(ItemWritersTest, SimpleBlocksWriteTheirFilesAndLayersAndListValuesLoseTheDrawNames)
{
    WorldEditor::ResourceBlock block;
    block.text1 = "simple";
    const struct
    {
        // The number of files decides the form. One file goes into the "file" attribute, two go
        // into a "file" child each with the attribute removed, and none leaves neither form
        // behind.
        std::vector<std::string> files;
        const char* attribute;
        const char* children;
    } cases[] = {
        {{"gfx/a"}, "gfx/a", "events"},
        {{"gfx/a", "gfx/b"}, "(none)", "events,file,file"},
        {{}, "(none)", "events"},
    };
    for (const auto& c : cases)
    {
        // The block starts with both forms of the file and a child of another block type. In all
        // three cases the old attribute text, the old "file" child and "wall" must be gone while
        // "events" stays, so switching the type of a block leaves no pieces of the old one.
        block.blockElement = Parse("<root><block name=\"s\" file=\"old\"><file path=\"x\"/><events/><wall/>"
                                   "</block></root>");
        block.names = c.files;
        EditorItemWriters::WriteBlockElement(block);
        EXPECT_EQ(Attr(block.blockElement, "file"), c.attribute);
        EXPECT_EQ(Children(block.blockElement), c.children);
    }
    // With its type taken from the children, the other children stay.
    block.flag1 = true;
    block.blockElement = Parse("<root><block name=\"s\"><simple/></block></root>");
    block.names = {"gfx/a"};
    block.layerFiles = {"gfx/l1", "gfx/l2"};
    block.layerOffset = vec2f(2.0f, -1.5f);
    // The draw scale is set here and also listed among the values below, in a different format.
    // The output has "scale=2.00", which comes from this field; the listed "2" is dropped along
    // with "two_layers", "sole", "inverse_ends" and "draw_offset_x". Only "light=3" is taken from
    // the list.
    block.drawProperties.scale = 2.0f;
    block.blockProperties = {Value("scale", "2", 0),       Value("two_layers", "", 0), Value("sole", "", 0),
                             Value("inverse_ends", "", 0), Value("light", "3", 0),     Value("draw_offset_x", "4", 0)};
    EditorItemWriters::WriteBlockElement(block);
    EXPECT_EQ(Children(block.blockElement), "simple,layers");
    const engXmlNode layers = block.blockElement.GetChild("layers");
    EXPECT_EQ(Attr(layers, "count"), "2");
    EXPECT_EQ(Children(layers, "file"), "gfx/l1,gfx/l2");
    // The layer repeats the block's scale with two decimals and adds the layer offset with one:
    // (2, -1.5) becomes 2.0 and -1.5. The offset is written on the layer, and the block's own
    // "properties" do not contain it.
    EXPECT_EQ(Attr(layers.GetFirstChild(), "properties"), "scale=2.00,draw_offset_x=2.0,draw_offset_y=-1.5");
    EXPECT_EQ(Attr(block.blockElement, "properties"), "light=3,scale=2.00");

    // A read-only block is never rewritten.
    block.flag0 = true;
    // "pak" is on the element because an ordinary write removes it. If the read-only flag were
    // ignored, the printed text would differ.
    block.blockElement = Parse("<root><block name=\"s\" border=\"1\" pak=\"p\"><x/></block></root>");
    const std::string before = Printed(block.blockElement);
    EditorItemWriters::WriteBlockElement(block);
    EXPECT_EQ(Printed(block.blockElement), before);
}

TEST_F(ItemWritersTest, AnEntityBlockAndItsItemWriteTheirAttributesAndLists)
{
    WorldEditor::ResourceBlock block;
    block.text1 = "entity";
    // The block and the item it places are siblings here, so GetNext on the block gives the item.
    // The item carries attributes and children that must go ("file", "empty", "pak", the old
    // "images") next to ones that must stay ("keep", "behaviours").
    block.blockElement = Parse("<root><block name=\"e\" file=\"f\" ontop=\"true\" crack=\"1\"><events/><wall/>"
                               "</block><item name=\"lamp\" file=\"gfx/lamp\" empty=\"\" pak=\"p\" keep=\"1\">"
                               "<images><image file=\"gfx/old\"/></images><behaviours/></item></root>");
    block.entity.text = "lamp";
    block.entity.itemElement = block.blockElement.GetNext();
    // "ontop" is in the element and also enabled in the values, yet an entity block must end up
    // without it. The type decides here, not the value.
    block.blockProperties = {Value("ontop", "true", 1)};
    EditorItemWriters::WriteBlockElement(block);
    const engXmlNode element = block.blockElement;
    EXPECT_EQ(Children(element), "events");
    EXPECT_EQ(Attr(element, "item"), "lamp");
    EXPECT_EQ(Attr(element, "file"), "(none)");
    EXPECT_EQ(Attr(element, "ontop"), "(none)");
    EXPECT_EQ(Attr(element, "crack"), "(none)");

    // A reference to the block's own entity, not a copy; itemElement and the item's name were set
    // on it above and are needed by the write.
    WorldEditor::EntityInstance& entity = block.entity;
    entity.images = {{"gfx/lamp", nullptr, ""}, {"gfx/old", nullptr, ""}};
    entity.params = {editortest::Param("light", "3")};
    WorldEditor::Entity_State state;
    state.name = "idle";
    state.loop = true;
    state.ani = "glow";
    state.next_state = "off";
    entity.states = {state};
    entity.sounds = {editortest::Param("click", "on_use")};
    entity.attributes = {{"behaviour", "lamp_logic"}};
    // "mirrorx" is listed as a value and the mirror flag is set too. It is written once, after the
    // rest of the list, so the expected text is "solid,mirrorx". "size" has storage 1 and becomes
    // an attribute.
    entity.entityProperties = {Value("size", "1.00,2.00", 1), Value("mirrorx", "", 0), Value("solid", "", 0)};
    entity.drawProperties.mirror = true;
    EditorItemWriters::WriteEntityElement(entity);
    // The order shows what is kept and what is made again. "behaviours" was the second child and
    // is now first, because the old "images" was taken out and a new one added after "params" and
    // "states". A sound's name goes to "play" and its value to "on_event".
    EXPECT_EQ(Printed(entity.itemElement),
              "<item name=\"lamp\" keep=\"1\" properties=\"solid,mirrorx\" size=\"1.00,2.00\" "
              "behaviour=\"lamp_logic\">\n    <behaviours />\n    <params>\n"
              "        <param name=\"light\" value=\"3\" />\n    </params>\n    <states>\n"
              "        <state name=\"idle\" loop=\"true\" ani=\"glow\" next_state=\"off\" />\n    </states>\n"
              "    <images>\n        <image file=\"gfx/lamp\" />\n        <image file=\"gfx/old\" />\n"
              "    </images>\n    <sounds>\n        <sound play=\"click\" on_event=\"on_use\" />\n    </sounds>\n"
              "</item>\n");
    // A block that places no item leaves its item alone.
    const std::string before = Printed(entity.itemElement);
    // The parameters are cleared together with the item name. A write that went ahead would have
    // to drop the "params" child, so the unchanged text shows that the call returned without
    // touching the item.
    entity.text.clear();
    entity.params.clear();
    EditorItemWriters::WriteEntityElement(entity);
    EXPECT_EQ(Printed(entity.itemElement), before);
}

TEST_F(ItemWritersTest, TheCollectionEntriesWriteTheirElements)
{
    WorldEditor::AnimationSpine spine;
    // The element is named "old" and has an offset. Writing must rename it to the entry's name,
    // "dwarf", and remove the offset, since both offsets of the entry are zero.
    spine.node = Parse("<root><old offset=\"1,1\"/></root>");
    spine.name = "dwarf";
    spine.path = "%mod%/gfx/spine";
    spine.json = "dwarf.json";
    spine.scale = 0.5f;
    EditorItemWriters::WriteSpineElement(spine);
    // The scale has two formats: a fraction is written with six decimals, "0.500000", while the
    // whole number 2 below is written as "2".
    EXPECT_EQ(Printed(spine.node), "<dwarf path=\"%mod%/gfx/spine\" json=\"dwarf.json\" scale=\"0.500000\" "
                                   "mirror=\"false\" />\n");
    spine.scale = 2.0f;
    spine.mirror = true;
    // Only one of the two offsets is set, but the attribute holds both, so the other is written as
    // 0.00.
    spine.offsetX = 1.5f;
    EditorItemWriters::WriteSpineElement(spine);
    EXPECT_EQ(Attr(spine.node, "scale"), "2");
    EXPECT_EQ(Attr(spine.node, "offset"), "1.50,0.00");

    WorldEditor::Sound sound;
    sound.node = Parse("<root><sound/></root>");
    sound.name = "click";
    sound.files = {"sfx/a.ogg", "sfx/b.ogg"};
    EditorItemWriters::WriteSoundElement(sound);
    EXPECT_EQ(Attr(sound.node, "name"), "click");
    EXPECT_EQ(Attr(sound.node, "file"), "sfx/a.ogg,sfx/b.ogg");
    EXPECT_EQ(Attr(sound.node, "properties"), "");
}

// Runs the load and the save against real files in a temporary folder. The paths of the data files
// are relative, so the process's current folder must be that folder for as long as the test runs.
class ItemSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        WorldEditor::SetOpenMod("");
    }
    // Runs before the members are destroyed: the process leaves the temporary folder while it
    // still exists, and the engine pointer is cleared before the engine object goes away.
    void TearDown() override
    {
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }
    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    fs::path m_previous;
};

TEST_F(ItemSaveTest, SavingWritesTheChangedRecordsAndTwiceGivesTheSameBytes)
{
    dir.Write("data/voduv_resources.xml", "<root><resource name=\"lamp\" title=\"lampT\" desc=\"lampD\" "
                                          "build=\"lamp_block\" pak=\"main\"/></root>");
    dir.Write("data/blocks.xml", "<root><block name=\"lamp_block\" type=\"simple\" file=\"gfx/a\" pak=\"main\"/>"
                                 "</root>");
    // The table is set up to show three things at once: "lampT" has a row to be updated, "lampD"
    // is used by the resource but has no row, and "gone" has a row that no resource uses.
    dir.Write("lang/voduv_resources.csv", "key;russian;english\r\nlampT;Lampa;Lamp\r\ngone;x;y\r\n");
    Ref<WorldEditor> editor = new WorldEditor();
    editor->LoadItemRecords();
    ASSERT_EQ(editor->resources.size(), 1u);
    // A reference into the editor's list. It is read again after the save, so it relies on
    // SaveItems keeping the list in place.
    WorldEditor::ResourceData& lamp = editor->resources[0];
    lamp.title = "Big lamp";
    lamp.description = "Light";
    // A second file switches the block from the "file" attribute to "file" children, which is what
    // the check on blocks.xml looks for.
    lamp.blockPart.names = {"gfx/a", "gfx/b"};
    // The record and the list each have their own changed flag. Both are set here, and both must
    // be cleared by the save.
    lamp.changed = true;
    editor->resourcesChanged = true;
    editor->SaveItems();
    EXPECT_FALSE(lamp.changed);
    EXPECT_FALSE(editor->resourcesChanged);
    EXPECT_FALSE(editor->resourcesDirty);
    const std::string resources = dir.Read("data/voduv_resources.xml");
    EXPECT_EQ(resources.find("pak"), std::string::npos) << resources;
    const std::string blocks = dir.Read("data/blocks.xml");
    EXPECT_NE(blocks.find("<file path=\"gfx/b\""), std::string::npos) << blocks;
    // The title replaces only the English column and "Lampa" stays. "gone" is dropped, and "lampD"
    // is added at the end with its text in the English column. The added row has more columns than
    // the three of the header.
    EXPECT_EQ(dir.Read("lang/voduv_resources.csv"), "key;russian;english\r\nlampT;Lampa;Big lamp\r\n"
                                                    "lampD;;Light;;;;;;;;;\r\n");
    EXPECT_TRUE(fs::exists(dir / "data/recipes.xml")) << "an empty document is written too";
    EXPECT_TRUE(fs::exists(dir / "data/items.xml"));

    const std::string files[] = {"data/voduv_resources.xml", "data/recipes.xml", "data/blocks.xml", "data/items.xml",
                                 "lang/voduv_resources.csv"};
    std::vector<std::string> first;
    for (const std::string& file : files)
        first.push_back(dir.Read(file));
    // Nothing was edited since the first save, so each of the five files must come out byte for
    // byte the same. This catches a writer that appends or reorders on every save.
    editor->SaveItems();
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(dir.Read(files[i]), first[i]) << files[i];
}
} // namespace

namespace
{
TEST_F(ItemSaveTest, AFileThatCannotBeWrittenIsLeftAndTheSaveGoesOn)
{
    dir.Write("data/voduv_resources.xml", "<root><resource name=\"lamp\" title=\"lampT\" pak=\"p\"/></root>");
    // A folder where the recipes file would go: that file cannot be written.
    fs::create_directories(dir / "data/recipes.xml");
    Ref<WorldEditor> editor = new WorldEditor();
    editor->LoadItemRecords();
    ASSERT_EQ(editor->resources.size(), 1u);
    // All three flags are set by hand, so the checks at the end show that this save cleared them,
    // even though one of the files could not be written.
    editor->resources[0].changed = true;
    editor->resourcesChanged = true;
    editor->resourcesDirty = true;
    editor->SaveItems();
    EXPECT_TRUE(fs::is_directory(dir / "data/recipes.xml"));
    // The resources file was saved: "pak" was in it before and is gone now. Together with the two
    // files checked below, this shows that the failure affects the recipes file alone.
    EXPECT_EQ(dir.Read("data/voduv_resources.xml").find("pak"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "data/blocks.xml")) << "the files after it are written";
    EXPECT_TRUE(fs::exists(dir / "data/items.xml"));
    EXPECT_FALSE(editor->resourcesChanged);
    EXPECT_FALSE(editor->resourcesDirty);
    EXPECT_FALSE(editor->resources[0].changed);
}
} // namespace
