// Making resources in the world editor: a new resource with its elements and written properties,
// an independent copy, the two name tests with and without an open mod, the property write-back
// by storage, and the two name input filters.
#include "Source/Game/editor/WorldEditor.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace
{
// Runs the world editor's record functions on four small documents held in memory, so no game data
// is read. Each test gets a fresh editor whose resources, recipes, blocks and items documents have
// only an empty root; it adds records, calls one function and checks the record list, the XML
// elements and the changed flags together. A record refers to elements inside those documents, so
// the list and the documents have to stay in step. The engine pointer and the open mod are global
// state, which is why both ends of a test reset them.
class WorldEditorItemsTest : public ::testing::Test
{
protected:
    // Also called by hand in the table tests below, once for each row, so it has to build a
    // complete new state whatever the previous row left behind.
    void SetUp() override
    {
        // The engine is in place before the editor is made, and TearDown releases the editor
        // before taking it away, so pictures held by records have an engine for their whole life.
        engSetEngine(&engine);
        // The open mod is set through the class and not through an editor, so a name left by one
        // test would still hold for the next editor.
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
        ASSERT_TRUE(editor->resourcesXml.Parse("<resources/>"));
        ASSERT_TRUE(editor->recipesXml.Parse("<recipes/>"));
        ASSERT_TRUE(editor->blocksXml.Parse("<blocks/>"));
        ASSERT_TRUE(editor->itemsXml.Parse("<items/>"));
    }
    void TearDown() override
    {
        // Releasing the editor comes first, while the fake engine is still set.
        editor = nullptr;
        WorldEditor::SetOpenMod("");
        engSetEngine(nullptr);
    }
    // Gives the element as text, so that two elements can be compared by what they hold; comparing
    // Element() tells whether they are the same node.
    static std::string Printed(const engXmlNode& element)
    {
        std::string text;
        element.ToString(text);
        return text;
    }
    // A missing attribute reads as "(none)" and an empty one as "", so the tests can tell the two
    // apart. Building a std::string straight from a null pointer would be undefined behaviour.
    static std::string Attr(const engXmlNode& element, const char* name)
    {
        const char* text = element.GetAttributeText(name);
        return text ? text : "(none)";
    }

    FakeImageEngine engine;
    Ref<WorldEditor> editor;
};

TEST_F(WorldEditorItemsTest, ANewItemGetsItsElementsTextsAndWrittenProperties)
{
    // The returned pointer leads into the resources list, to its last record. It holds only until
    // the list grows, so item is not used after the second CreateItem below.
    WorldEditor::ResourceData* item = editor->CreateItem("axe2", "weapon");
    ASSERT_EQ(item, &editor->resources.back());
    EXPECT_TRUE(editor->resourcesChanged);
    EXPECT_TRUE(editor->resourcesDirty);
    EXPECT_TRUE(item->changed);
    // Both text keys derive from the name: "axe2" gives "axe2T" and "axe2D". The texts themselves
    // start as the name and the name followed by " desc".
    EXPECT_EQ(item->titleKey, "axe2T");
    EXPECT_EQ(item->descKey, "axe2D");
    EXPECT_EQ(item->title, "axe2");
    EXPECT_EQ(item->description, "axe2 desc");
    // These three are the shop and inventory switches that appear in the "properties" attribute
    // checked below. With storage 0 they share that one attribute, joined by commas.
    ASSERT_EQ(item->properties.size(), 3u);
    for (const WorldEditor::PropertyData& property : item->properties)
    {
        EXPECT_EQ(property.value, "true");
        EXPECT_EQ(property.storage, 0);
        EXPECT_FALSE(property.unset || property.edited || property.secondFlag || property.keep);
    }
    const engXmlNode element = item->resourceElement;
    ASSERT_TRUE(element.IsValid());
    // Comparing the nodes themselves shows that the record refers to the element inside the
    // document. A detached copy with equal content would not be saved with it.
    EXPECT_EQ(element.Element(), editor->resourcesXml.GetRoot().GetFirstChild().Element());
    const struct
    {
        const char* name;
        const char* value;
    } attributes[] = {
        {"name", "axe2"},          {"title", "%axe2T"}, {"desc", "%axe2D"},
        {"application", "weapon"}, {"build", ""},       {"properties", "no_shop=true,no_char_inv=true,no_inv=true"},
        {"shop_count", "1"},       {"shop_cost", "1"},
    };
    // The title and desc attributes hold the key behind a percent sign, "%axe2T", and not the
    // text. The empty "build" must be present, since a missing one would read as "(none)".
    for (const auto& a : attributes)
        EXPECT_EQ(Attr(element, a.name), a.value) << a.name;
    // The recipe sits in a document of its own and is tied to the resource by name: "axe2" is both
    // its name and what it produces.
    const engXmlNode recipe = item->recipeElement;
    ASSERT_TRUE(recipe.IsValid());
    EXPECT_EQ(Attr(recipe, "name"), "axe2");
    EXPECT_EQ(Attr(recipe, "ingredients"), "");
    EXPECT_EQ(Attr(recipe, "produce"), "axe2");
    EXPECT_EQ(Attr(recipe, "group"), "1");

    // A document without a root gets one, so that the new element is kept.
    editor->resourcesXml.Clear();
    // Clear dropped the content the first record's element belonged to, so only the second record
    // is read from here on. "pick" being the first child shows that nothing of "axe2" came back.
    WorldEditor::ResourceData* second = editor->CreateItem("pick", "tool");
    EXPECT_TRUE(second->resourceElement.IsValid());
    EXPECT_EQ(Attr(editor->resourcesXml.GetRoot().GetFirstChild(), "name"), "pick");
}

TEST_F(WorldEditorItemsTest, ThePropertyWriteBackPutsEachSetValueWhereItIsStored)
{
    WorldEditor::ResourceData* item = editor->CreateItem("lamp", "furniture");
    // A second handle to the same element: what the write-back changes through the record is
    // visible here.
    engXmlNode element = item->resourceElement;
    // Old values are planted in both attributes and in a params child, so the test sees whether
    // the write-back replaces and removes them or merely adds to them.
    element.SetAttribute("glow", "old");
    element.SetAttribute("heat", "old");
    element.AddChild("params").AddChild("param").SetAttribute("name", "stale");
    const auto make = [](const char* name, const char* value, int32_t storage, bool unset) {
        WorldEditor::PropertyData p;
        p.name = name;
        p.value = value;
        p.storage = storage;
        p.unset = unset;
        return p;
    };
    // The third argument picks the place: 0 is the shared "properties" list, 1 an attribute of the
    // property's own name, 2 a param child. Each place gets at least one set value and one unset
    // one, which must not be written.
    item->properties = {make("light", "", 0, false),  make("speed", "2", 0, false), make("off", "1", 0, true),
                        make("glow", "5", 1, false),  make("heat", "", 1, false),   make("cold", "3", 1, true),
                        make("range", "4", 2, false), make("hidden", "9", 2, true)};
    // CreateItem has already set the flag, so it is cleared to show that the write-back sets it.
    item->changed = false;
    WorldEditor::WritePropertiesToElement(*item);
    EXPECT_TRUE(item->changed);
    // In the shared list an empty value writes the bare name, giving "light", and another value
    // writes "speed=2". The unset "off" leaves no trace, and the three switches CreateItem wrote
    // are gone too.
    EXPECT_EQ(Attr(element, "properties"), "light,speed=2");
    EXPECT_EQ(Attr(element, "glow"), "5");
    EXPECT_EQ(Attr(element, "heat"), "(none)") << "an empty value removes its attribute";
    EXPECT_EQ(Attr(element, "cold"), "(none)");
    std::vector<engXmlNode> children;
    element.GetChildren(children);
    // The element had a params child with "stale" in it. One child afterwards means the old one
    // was replaced and no second one was put beside it.
    ASSERT_EQ(children.size(), 1u) << "the old params go";
    EXPECT_EQ(Printed(children[0]).find("stale"), std::string::npos);
    const engXmlNode param = children[0].GetChild("param");
    EXPECT_EQ(Attr(param, "name"), "range");
    EXPECT_EQ(Attr(param, "value"), "4");
    // Only "range" is written as a param; "hidden" is unset, so no second param follows.
    EXPECT_FALSE(param.GetNext().IsValid());
}

TEST_F(WorldEditorItemsTest, ACopyHasItsOwnElementsAndPictures)
{
    // Registers a 4 by 4 picture under the path that the icon loads next.
    engine.AddPicture(u"gfx/axe", 4, 4);
    WorldEditor::ResourceData* source = editor->CreateItem("axe", "weapon");
    source->icon = new engImage();
    source->icon->Load("gfx/axe");
    source->skinImage = new engImage();
    // The empty second slot checks that copying keeps positions: the copy must also have two
    // entries with the second one null.
    source->blockPart.images = {new engImage(), nullptr};
    // CreateItem adds nothing to the blocks and items documents, so the test makes those two
    // elements itself.
    source->blockPart.blockElement = editor->blocksXml.GetRoot().AddChild("block");
    source->blockPart.blockElement.SetAttribute("name", "axe_block");
    source->blockPart.blockElement.AddChild("events").SetAttribute("on", "hit");
    source->blockPart.entity.itemElement = editor->itemsXml.GetRoot().AddChild("item");
    source->blockPart.entity.images = {{"gfx/axe", new engImage(), "tip"}};
    source->blockPart.animation = nullptr;
    // CreateItem left both flags set; clearing them makes the later checks depend on
    // DuplicateItem.
    source->changed = false;
    editor->resourcesChanged = false;
    // Reserving may move the records, so source is taken again on the next line. The room for four
    // also means that adding the copy need not move the record that was passed by reference.
    editor->resources.reserve(4);
    source = &editor->resources.back();

    WorldEditor::ResourceData* copy = editor->DuplicateItem(*source);
    source = &editor->resources[0];
    ASSERT_EQ(copy, &editor->resources.back());
    EXPECT_EQ(copy->name, "axe") << "the caller renames the copy";
    EXPECT_TRUE(copy->changed);
    EXPECT_TRUE(editor->resourcesChanged);
    // Each picture must be an object of its own with the same path. A shared one would let loading
    // another picture into the copy change the source as well.
    EXPECT_NE(copy->icon, source->icon);
    ASSERT_NE(copy->icon, nullptr);
    EXPECT_EQ(copy->icon->GetPath(), source->icon->GetPath());
    EXPECT_EQ(copy->fileImage, nullptr) << "no picture stays no picture";
    EXPECT_NE(copy->skinImage, source->skinImage);
    ASSERT_EQ(copy->blockPart.images.size(), 2u);
    EXPECT_NE(copy->blockPart.images[0], source->blockPart.images[0]);
    EXPECT_EQ(copy->blockPart.images[1], nullptr);
    EXPECT_NE(copy->blockPart.entity.images[0].image, source->blockPart.entity.images[0].image);
    EXPECT_EQ(copy->blockPart.entity.images[0].tooltip, "tip");

    // Four elements of its own, each a deep copy.
    const std::pair<engXmlNode, engXmlNode> pairs[] = {
        {source->resourceElement, copy->resourceElement},
        {source->recipeElement, copy->recipeElement},
        {source->blockPart.blockElement, copy->blockPart.blockElement},
        {source->blockPart.entity.itemElement, copy->blockPart.entity.itemElement},
    };
    // Different nodes with equal text: the copy matches in attributes and children but shares no
    // element with the source.
    for (const auto& [from, to] : pairs)
    {
        ASSERT_TRUE(to.IsValid());
        EXPECT_NE(from.Element(), to.Element());
        EXPECT_EQ(Printed(from), Printed(to));
    }
    // Changing the copy at the top level and inside a nested child shows that the separation
    // reaches down to the children.
    copy->resourceElement.SetAttribute("name", "axe_copy");
    copy->blockPart.blockElement.GetChild("events").SetAttribute("on", "miss");
    EXPECT_EQ(Attr(source->resourceElement, "name"), "axe");
    EXPECT_EQ(Attr(source->blockPart.blockElement.GetChild("events"), "on"), "hit");
    // The copy's element is the second child of the same document, directly behind the source's.
    EXPECT_EQ(editor->resourcesXml.GetRoot().GetFirstChild().GetNext().Element(), copy->resourceElement.Element());
}

TEST_F(WorldEditorItemsTest, NameTestsWithAndWithoutAnOpenMod)
{
    // One name goes into each list the two tests consult: "axe" among the editor's own records,
    // "iron" among the merged resources, "dirt" and "door" among the game's block and item names.
    editor->CreateItem("axe", "weapon");
    Editor::SimpleResourceData merged;
    merged.name = "iron";
    editor->brushResources = {merged};
    editor->baseBlockNames = {"dirt"};
    editor->baseItemNames = {"door"};
    // IsResourceNameFree looks at the editor's own records, so only "axe" is taken there.
    // IsNameFreeInGame looks at the other three lists, and only with a mod open, so "axe" is free
    // in both of its columns. "Dirt" is free beside "dirt" because case counts.
    const struct
    {
        const char* name;
        bool free;
        bool freeWithoutMod;
        bool freeWithMod;
    } cases[] = {
        {"axe", false, true, true},  {"iron", true, true, false}, {"dirt", true, true, false},
        {"door", true, true, false}, {"Dirt", true, true, true},  {"lamp", true, true, true},
    };
    for (const auto& c : cases)
    {
        // The previous pass ended with "lamps" open, so the mod has to be closed again before the
        // checks without one.
        WorldEditor::SetOpenMod("");
        EXPECT_EQ(editor->IsResourceNameFree(c.name), c.free) << c.name;
        EXPECT_EQ(editor->IsNameFreeInGame(c.name), c.freeWithoutMod) << c.name;
        WorldEditor::SetOpenMod("lamps");
        EXPECT_EQ(editor->IsNameFreeInGame(c.name), c.freeWithMod) << c.name;
    }
}

TEST_F(WorldEditorItemsTest, TheInputFiltersReplaceWhatANameCannotHold)
{
    // Plays the part of the text field: each character goes to the filter as an event of its own,
    // and what the filter leaves in EventChar is what would be typed. ImGui drops a character when
    // the callback returns nonzero, so 0 means replaced or kept.
    const auto typed = [](const char* text, int (*filter)(ImGuiInputTextCallbackData*)) {
        std::string out;
        for (const char* c = text; *c; ++c)
        {
            ImGuiInputTextCallbackData data;
            data.EventFlag = ImGuiInputTextFlags_CallbackCharFilter;
            data.EventChar = static_cast<ImWchar>(*c);
            EXPECT_EQ(filter(&data), 0) << "every character is accepted";
            out.push_back(static_cast<char>(data.EventChar));
        }
        return out;
    };
    // The id filter turns only the space into an underscore. The file name filter also replaces
    // the dot, slash, comma and backslash, so "a.b/c" stays as it is as an id and becomes "a_b_c"
    // as a file name.
    const struct
    {
        const char* text;
        const char* id;
        const char* fileName;
    } cases[] = {
        {"my new item", "my_new_item", "my_new_item"},
        {"a.b/c", "a.b/c", "a_b_c"},
        {"x,y\\z", "x,y\\z", "x_y_z"},
        {"plain-name_1", "plain-name_1", "plain-name_1"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(typed(c.text, &WorldEditor::IdInputFilter), c.id) << c.text;
        EXPECT_EQ(typed(c.text, &WorldEditor::FileNameInputFilter), c.fileName) << c.text;
    }
}
} // namespace

TEST_F(WorldEditorItemsTest, DeletingARecordUnlinksItsElementsAndKeepsTheSelection)
{
    // In the first row "a" is deleted while "c" is selected, so the selection must follow "c" from
    // position 2 to 1. In the second row the deletion lies behind the selection and nothing
    // shifts. In the third the selected record itself goes, which leaves no selection.
    const struct
    {
        size_t deleted;
        int selected;         // -1: none
        int selectedAfter;    // position of the selection afterwards, -1: none
        const char* leftOver; // names left, in order
    } cases[] = {{0, 2, 1, "bc"}, {2, 0, 0, "ab"}, {1, 1, -1, "ac"}, {1, -1, -1, "ac"}};
    for (const auto& c : cases)
    {
        // Each row starts from a new editor; the one made by the test framework before the test
        // body is simply replaced in the first pass.
        SetUp();
        for (const char* name : {"a", "b", "c"})
            editor->CreateItem(name, "mining");
        // Only this row has block and item elements. The checks at the end expect both documents
        // to be empty, so here the deletion must have unlinked them.
        if (c.deleted == 0)
        {
            editor->resources[0].blockPart.blockElement = editor->blocksXml.GetRoot().AddChild("block");
            editor->resources[0].blockPart.entity.itemElement = editor->itemsXml.GetRoot().AddChild("item");
        }
        editor->resourcesChanged = false;
        editor->resourcesDirty = false;
        // The selection is a pointer into the list, so erasing a record in front of it would leave
        // it on the wrong one unless it is adjusted.
        editor->selectedResource = c.selected < 0 ? nullptr : &editor->resources[static_cast<size_t>(c.selected)];
        // A copy is passed, so the record must be found by what it holds and not by its address.
        // The copy also stays intact while the list closes the gap.
        const WorldEditor::ResourceData record = editor->resources[c.deleted];
        editor->DeleteItemRecord(record);

        std::string names;
        for (const WorldEditor::ResourceData& r : editor->resources)
            names += r.name;
        EXPECT_EQ(names, c.leftOver) << c.deleted;
        EXPECT_EQ(editor->selectedResource,
                  c.selectedAfter < 0 ? nullptr : &editor->resources[static_cast<size_t>(c.selectedAfter)])
            << c.deleted;
        EXPECT_TRUE(editor->resourcesChanged && editor->resourcesDirty);
        // Three records were made with one element in each document, so two must be left in both
        // after a deletion.
        size_t resourceElements = 0, recipeElements = 0;
        for (engXmlNode e = editor->resourcesXml.GetRoot().GetFirstChild(); e.IsValid(); e = e.GetNext())
            ++resourceElements;
        for (engXmlNode e = editor->recipesXml.GetRoot().GetFirstChild(); e.IsValid(); e = e.GetNext())
            ++recipeElements;
        EXPECT_EQ(resourceElements, 2u) << c.deleted;
        EXPECT_EQ(recipeElements, 2u) << c.deleted;
        EXPECT_TRUE(editor->blocksXml.GetRoot().GetFirstChild().IsNull());
        EXPECT_TRUE(editor->itemsXml.GetRoot().GetFirstChild().IsNull());
        TearDown();
    }
    // The framework calls TearDown once more after the body, so it is given a complete fixture to
    // take down.
    SetUp();
}

TEST_F(WorldEditorItemsTest, SetPropertyValueChangesTheFirstOfANameOrAppends)
{
    // Two entries share the name "a", which is allowed in the list; only the first of them may
    // change.
    std::vector<WorldEditor::PropertyData> values(2);
    values[0].name = "a";
    values[0].storage = WorldEditor::PropertyData::kOwnAttribute;
    values[1].name = "a";
    WorldEditor::SetPropertyValue(values, "a", "1", WorldEditor::PropertyData::kParamChild);
    WorldEditor::SetPropertyValue(values, "b", "2", WorldEditor::PropertyData::kParamChild);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].value, "1");
    // The storage argument counts only for a new entry. The existing "a" keeps its own attribute
    // as its place although the call named the param child.
    EXPECT_EQ(values[0].storage, WorldEditor::PropertyData::kOwnAttribute);
    EXPECT_EQ(values[1].value, "");
    EXPECT_EQ(values[2].name, "b");
    EXPECT_EQ(values[2].value, "2");
    EXPECT_EQ(values[2].storage, WorldEditor::PropertyData::kParamChild);
    EXPECT_FALSE(values[2].unset);
}

TEST_F(WorldEditorItemsTest, MovingARecordPutsItBeforeTheTargetInTheListAndTheDocument)
{
    // The target is a position in the list before the move. Moving 0 to 2 puts "a" in front of "c"
    // and gives "bac", so the record lands on 1, as taking it out shifts the target down. A target
    // of 9 lies beyond the list and changes nothing.
    const struct
    {
        size_t from;
        size_t to;
        size_t selected;
        const char* order;
        size_t selectedAfter;
    } cases[] = {{2, 0, 0, "cab", 1},  {0, 2, 0, "bac", 1},  {0, 3, 3, "bcad", 3},
                 {1, 1, 1, "abcd", 1}, {3, 1, 2, "adbc", 3}, {0, 9, 0, "abcd", 0}};
    for (const auto& c : cases)
    {
        SetUp();
        const char* names[] = {"a", "b", "c", "d"};
        // The expected order also tells how many records to make: "cab" stands for three, "abcd"
        // for four.
        const size_t count = std::string(c.order).size();
        for (size_t i = 0; i < count; ++i)
            editor->CreateItem(names[i], "mining");
        editor->resourcesChanged = false;
        // The selection must stay with its record and not its position: in the first row "a" is
        // selected at 0 and is found at 1 after "c" moves in front of it.
        editor->selectedResource = &editor->resources[c.selected];
        editor->MoveItemRecord(c.from, c.to);
        std::string listed, documented;
        for (const WorldEditor::ResourceData& r : editor->resources)
        {
            listed += r.name;
            // Each record must still refer to the element with its own name after the move, since
            // edits are written through that handle.
            EXPECT_EQ(Attr(r.resourceElement, "name"), r.name) << c.from << "->" << c.to;
        }
        for (engXmlNode e = editor->resourcesXml.GetRoot().GetFirstChild(); e.IsValid(); e = e.GetNext())
            documented += Attr(e, "name");
        EXPECT_EQ(listed, c.order) << c.from << "->" << c.to;
        EXPECT_EQ(documented, c.order) << c.from << "->" << c.to;
        EXPECT_EQ(editor->selectedResource, &editor->resources[c.selectedAfter]) << c.from << "->" << c.to;
        // The flag is expected only if the order really changed, so moving a record onto itself or
        // beyond the list must not mark the resources as changed.
        EXPECT_EQ(editor->resourcesChanged, std::string(c.order) != std::string("abcd").substr(0, count));
        TearDown();
    }
    SetUp();
}

TEST_F(WorldEditorItemsTest, TheFilterMatchesIdsAndTitlesByCaseOrNot)
{
    // A bare record without elements is enough, because the match reads only the name and the
    // title.
    WorldEditor::ResourceData record;
    record.name = "iron_axe";
    record.title = "Sharp Axe";
    // The filter is searched for anywhere in the id or the title. "iron" is found in the id and
    // "Sharp" only in the title, while an empty filter matches everything.
    const struct
    {
        const char* filter;
        bool exact;
        bool ignoringCase;
    } cases[] = {{"", true, true},       {"iron", true, true},  {"Sharp", true, true},
                 {"sharp", false, true}, {"IRON", false, true}, {"wood", false, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(WorldEditor::ItemMatchesFilter(record, c.filter, false), c.exact) << c.filter;
        EXPECT_EQ(WorldEditor::ItemMatchesFilter(record, c.filter, true), c.ignoringCase) << c.filter;
    }
}

TEST_F(WorldEditorItemsTest, ATabIsOfferedOnlyForAnExactCaseMatch)
{
    // The title is set before the next CreateItem, as a further record may move the earlier ones
    // and end the pointer's validity.
    editor->CreateItem("pick", "mining")->title = "Iron Pick";
    editor->CreateItem("bread", "food")->title = "Bread";
    editor->CreateItem("ring", "equip")->title = "Ring";
    // The order of the tabs is not that of creation: "food" was made before "equip" but comes
    // after it. For "r" the ring matches by its id, since its title has a capital R, and the
    // lower-case "iron" matches nothing.
    const struct
    {
        const char* filter;
        std::vector<std::string> offered;
    } cases[] = {{"", {"mining", "equip", "food"}},
                 {"Iron", {"mining"}},
                 {"iron", {}},
                 {"r", {"mining", "equip", "food"}},
                 {"zzz", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(editor->OfferedItemCategories(c.filter), c.offered) << c.filter;
}
