// The world editor's records and the queries over them: copies that are deep for lists and plain
// for pointers, the drop entry's text, the name filters, orderings and labels, the grouped
// resource picker list, and the element and text helpers.
#include "Source/Game/editor/EditorQueries.h"
#include "Source/Game/editor/WorldEditor.h"
#include "framework/engImage.h"
#include "framework/engXml.h"
#include "tests/Game/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using EditorQueries::LabelledName;

namespace
{
// Lists the names of the direct children in the order GetChildren returns them, so one comparison
// checks both which children are left and how they are ordered.
std::vector<std::string> ChildNames(const engXmlNode& element)
{
    std::vector<engXmlNode> children;
    element.GetChildren(children);
    std::vector<std::string> names;
    for (const engXmlNode& child : children)
        names.emplace_back(child.GetName());
    return names;
}

// Fills the three fields that the ordering, label and grouping tests look at; the rest of the
// entry keeps its defaults.
Editor::SimpleResourceData Entry(const char* name, const char* title, const char* mod)
{
    Editor::SimpleResourceData entry;
    entry.name = name;
    entry.title = title;
    entry.mod = mod;
    return entry;
}
} // namespace

TEST(EditorRecordsTest, ACopyIsDeepForListsAndPlainForWhatItPointsTo)
{
    // The test owns the picture and the records hold its bare address, so the picture has to
    // outlive every read through them. The tag marks it, so that the check at the end can
    // recognise it.
    auto image = std::make_unique<engImage>();
    image->SetTag(7);
    WorldEditor::ResourceData original;
    original.name = "stone";
    original.icon = image.get();
    original.properties.push_back(editortest::Value("weight", "3"));
    original.blockPart.drops.push_back({"stone", 2, 4, 50.0f});
    original.blockPart.images.push_back(image.get());
    original.blockPart.entity.images.push_back({"gfx/a", image.get(), "tip"});
    original.blockPart.entity.params.push_back(editortest::Param("speed", "2"));
    // The record stores a handle to an element of this document, which therefore stays in scope
    // until the last check on that handle.
    engXml document;
    ASSERT_TRUE(document.Parse("<resources><resource name=\"stone\"/></resources>"));
    original.resourceElement = document.GetRoot().GetFirstChild();
    {
        // The inner scope destroys the copy before the last checks on the original, so anything
        // its destructor released would show there.
        WorldEditor::ResourceData copy = original;
        EXPECT_EQ(copy.icon, image.get());
        EXPECT_EQ(copy.blockPart.images.front(), image.get());
        EXPECT_EQ(copy.blockPart.entity.images.front().image, image.get());
        EXPECT_EQ(copy.resourceElement.Element(), original.resourceElement.Element());
        // The lists are the copy's own.
        copy.properties.front().value = "9";
        copy.blockPart.drops.front().maxCount = 8;
        copy.blockPart.entity.params.push_back(editortest::Param("range", "4"));
        EXPECT_EQ(original.properties.front().value, "3");
        EXPECT_EQ(original.blockPart.drops.front().maxCount, 4);
        EXPECT_EQ(original.blockPart.entity.params.size(), 1u);
    }
    // The copy went without freeing the picture or the element.
    EXPECT_EQ(image->GetTag(), 7);
    EXPECT_STREQ(original.resourceElement.GetName(), "resource");
    // A new record's defaults.
    const WorldEditor::ResourceData fresh;
    EXPECT_EQ(fresh.blockPart.scale, 1.0f);
    EXPECT_EQ(fresh.blockPart.entity.scale, 1.0f);
    EXPECT_EQ(fresh.blockPart.previewImageIndex, 0);
    EXPECT_EQ(fresh.icon, nullptr);
    EXPECT_FALSE(fresh.changed);
}

TEST(EditorRecordsTest, FormatBlockResourceWritesTheCountsAndTheChanceOnlyWhenNeeded)
{
    // Each row is a name, a minimum count, a maximum count and a chance. Equal counts are written
    // once, different ones as "min|max" without being put in order, so 5 and 2 give "5|2". A
    // chance below 100 follows the count and forces it to be written: 1, 1, 25 gives "coal-1-25",
    // while 1, 1, 100 gives just the name. The test against 100 uses the unrounded value, so 99.6
    // is still written, as "100", whereas 150 counts as certain and is left out. Counts of 0 and 0
    // are not written either.
    const struct
    {
        WorldEditor::BlockResource entry;
        const char* text;
    } cases[] = {
        {{"stone", 1, 1, 100.0f}, "stone"},   {{"stone", 2, 4, 50.0f}, "stone-2|4-50"},
        {{"coal", 1, 1, 25.0f}, "coal-1-25"}, {{"x", 3, 3, 100.0f}, "x-3"},
        {{"x", 1, 2, 99.6f}, "x-1|2-100"},    {{"x", 0, 0, 100.0f}, "x"},
        {{"x", 5, 2, 100.0f}, "x-5|2"},       {{"x", 1, 1, 0.0f}, "x-1-0"},
        {{"x", 1, 1, 150.0f}, "x"},           {{"", 2, 2, 100.0f}, "-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldEditor::FormatBlockResource(c.entry), c.text) << c.text;
}

TEST(EditorRecordsTest, NameFiltersMatchExactBytesAndPassOverUnsetValues)
{
    // The first value has the wanted name but is unset, the second differs in case, the third is
    // the real match and the fourth is unrelated. A search for "spine" therefore has to pass two
    // near misses before it reaches index 2.
    std::vector<WorldEditor::PropertyData> values(4);
    values[0].name = "spine";
    values[0].unset = true;
    values[1].name = "Spine";
    values[2].name = "spine";
    values[2].value = "second";
    values[3].name = "effect";
    // The result points into the list that was passed in, so it is usable only as long as that
    // list is not changed.
    EXPECT_EQ(EditorQueries::FindNamed(values, "spine"), &values[2]);
    EXPECT_EQ(EditorQueries::WhereNamed(values, "spine").size(), 1u);
    EXPECT_EQ(EditorQueries::FirstNamed(values, "spine").value, "second");
    // FirstNamed gives a record even when nothing matches, so its fields can be read without a
    // check, while FindNamed reports the same case with a null pointer.
    EXPECT_EQ(EditorQueries::FirstNamed(values, "effect_scale").name, "") << "an empty record when none";
    // A name that is merely the beginning of another does not match it.
    EXPECT_EQ(EditorQueries::FindNamed(values, "spin"), nullptr);

    // Other records count whatever they hold.
    const std::vector<WorldEditor::EquipSkins> skins = {{"body", "m", "f"}, {"helmet", "hm", "hf"}};
    EXPECT_EQ(EditorQueries::FirstNamed(skins, "helmet").maleSkin, "hm") << "a skin row is named by its type";
    std::vector<WorldEditor::AnimationSpine> animations(2);
    animations[0].name = "dwarf";
    animations[1].name = "dwarf";
    animations[1].mod = "giants";
    EXPECT_EQ(EditorQueries::WhereNamed(animations, "dwarf").size(), 2u);
    // Both rows are named "dwarf"; the earlier one wins, and it is the one whose mod is still
    // empty.
    EXPECT_EQ(EditorQueries::FirstNamed(animations, "dwarf").mod, "");

    EXPECT_TRUE(EditorQueries::AnyEquals({"forge", "mill"}, "mill"));
    EXPECT_FALSE(EditorQueries::AnyEquals({"forge", "mill"}, "Mill"));
    // An empty list contains nothing, not even the empty text.
    EXPECT_FALSE(EditorQueries::AnyEquals({}, ""));
}

TEST(EditorRecordsTest, AnEntityIsOfferedTheTemplatesNamedByItsValues)
{
    // The first template keeps its empty name and must not be offered, since no value of the
    // entity has that name.
    std::vector<WorldEditor::EntityTemplate> templates(4);
    templates[1].name = "door";
    templates[2].name = "lamp";
    templates[3].name = "chest";
    WorldEditor::EntityInstance entity;
    // The values are added as chest, weight, door, the reverse of the templates' order, to show
    // which list decides the order of the result. "weight" names no template and "lamp" has no
    // value, so both drop out.
    entity.entityProperties.push_back(editortest::Value("chest", ""));
    entity.entityProperties.push_back(editortest::Value("weight", "2"));
    entity.entityProperties.push_back(editortest::Value("door", ""));
    // The pointers lead into the templates vector, which must stay unchanged while they are in
    // use.
    const std::vector<const WorldEditor::EntityTemplate*> offered = EditorQueries::TemplatesFor(templates, entity);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], &templates[1]) << "in the template list's order";
    EXPECT_EQ(offered[1], &templates[3]);
}

TEST(EditorRecordsTest, OrderingsAreThreeWayInBothDirections)
{
    // The titles of a and b differ only in the case of the first letter, and 'A' (65) sorts before
    // 'a' (97). a and c share a title but differ in name and mod, so they compare as equal: the
    // title alone decides.
    const auto a = Entry("a", "Anvil", ""), b = Entry("b", "anvil", ""), c = Entry("c", "Anvil", "m");
    EXPECT_EQ(EditorQueries::CompareByTitle(a, b), -1) << "byte-wise: capitals first";
    EXPECT_EQ(EditorQueries::CompareByTitle(b, a), 1);
    EXPECT_EQ(EditorQueries::CompareByTitle(a, c), 0);
    EXPECT_EQ(EditorQueries::CompareByTitleDescending(a, b), 1);
    // Groups are compared by their key: "alpha" comes before "beta" although the first group is
    // empty and the second has an entry.
    const EditorQueries::ResourceGroup first{"alpha", {}}, second{"beta", {a}};
    EXPECT_EQ(EditorQueries::CompareGroups(first, second), -1);
    EXPECT_EQ(EditorQueries::CompareGroupsDescending(first, second), 1);
    // The names are chosen to sort the other way round from the texts, so a comparison by name
    // would turn the sign.
    const std::pair<HashString, std::string> x{HashString("zz"), "apple"}, y{HashString("aa"), "pear"};
    EXPECT_EQ(EditorQueries::CompareHashedPairs(x, y), -1) << "by the text, not the name";
    EXPECT_EQ(EditorQueries::CompareHashedPairsDescending(x, y), 1);
    EXPECT_EQ(EditorQueries::CompareStrings("b", "a"), 1);
    EXPECT_EQ(EditorQueries::CompareStrings("a", "a"), 0);
    EXPECT_EQ(EditorQueries::CompareStringsDescending("b", "a"), -1);

    // The sort goes by mod first and by value second. k2 leads because its mod is empty, although
    // its value "z" is the greatest; within "mod" the value "a" puts k3 before k1.
    std::vector<Editor::KeyValModString> texts = {{"k1", "b", "mod"}, {"k2", "z", ""}, {"k3", "a", "mod"}};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts[0].key, "k2");
    EXPECT_EQ(texts[1].key, "k3");
    EXPECT_EQ(texts[2].key, "k1");
}

TEST(EditorRecordsTest, SourceLabelsPairTheModOrThePakWithTheName)
{
    // One sound belongs to a mod; the other has an empty mod and a pak, which is the case where
    // the two label functions differ.
    std::vector<WorldEditor::Sound> sounds(2);
    sounds[0].name = "dig";
    sounds[0].mod = "giants";
    sounds[1].name = "hit";
    sounds[1].mod = "";
    sounds[1].pak = "2";
    EXPECT_EQ(EditorQueries::ModLabels(sounds), (std::vector<LabelledName>{{"giants", "dig"}, {"", "hit"}}));
    // The mod name is used when there is one. Without it the label is the pak followed by " - ",
    // so pak "2" gives "2 - ".
    EXPECT_EQ(EditorQueries::PakLabels(sounds), (std::vector<LabelledName>{{"giants", "dig"}, {"2 - ", "hit"}}));
    std::vector<WorldEditor::AnimationSpine> animations(1);
    animations[0].name = "dwarf";
    animations[0].mod = "m";
    // The label functions accept other record types as well, here animations and plain resource
    // entries.
    EXPECT_EQ(EditorQueries::ModLabels(animations), (std::vector<LabelledName>{{"m", "dwarf"}}));
    EXPECT_EQ(EditorQueries::ModLabels(std::vector<Editor::SimpleResourceData>{Entry("ore", "Ore", "x")}),
              (std::vector<LabelledName>{{"x", "ore"}}));
}

TEST(EditorRecordsTest, ThePickerListGroupsByModDescendingAndOrdersEachByTitle)
{
    // The mods are interleaved and the titles unsorted, so neither the groups nor their contents
    // can come out right just by keeping the input order.
    const std::vector<Editor::SimpleResourceData> entries = {
        Entry("stone", "Stone", ""),      Entry("obsidian", "Obsidian", "zeta"), Entry("coal", "Coal", ""),
        Entry("amber", "Amber", "alpha"), Entry("iron", "Iron", "zeta"),         Entry("bone", "Bone", ""),
    };
    // Descending order puts "zeta" before "alpha" and the entries without a mod last, because the
    // empty text is the smallest key. Inside a group the titles ascend, so "Iron" comes before
    // "Obsidian".
    const std::vector<WorldEditor::ResourceGroup> groups = EditorQueries::BuildResourceGroups(entries);
    // Reduces the groups to mod and entry names, which can be compared and printed as a whole.
    std::vector<std::pair<std::string, std::vector<std::string>>> got;
    for (const WorldEditor::ResourceGroup& group : groups)
    {
        got.emplace_back(group.first, std::vector<std::string>());
        for (const Editor::SimpleResourceData& entry : group.second)
            got.back().second.push_back(entry.name);
    }
    const decltype(got) expected = {
        {"zeta", {"iron", "obsidian"}},
        {"alpha", {"amber"}},
        {"", {"bone", "coal", "stone"}},
    };
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(EditorQueries::BuildResourceGroups({}).empty());
}

TEST(EditorRecordsTest, ElementHelpersKeepOnlyWhatTheyMust)
{
    // The two "param" children are not adjacent, and "params" differs from them by one letter, so
    // the removal has to look at every child and compare whole names.
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<item name="x"><Events/><params/><behaviours/><param a="1"/>
        <CHILDS/><image/><param b="2"/></item>)"));
    engXmlNode item = document.GetRoot();
    EditorQueries::RemoveNamedChildren(item, "param");
    EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"Events", "params", "behaviours", "CHILDS", "image"}));
    // Of the five children left, "Events", "behaviours" and "CHILDS" stay and "params" and "image"
    // go.
    EditorQueries::StripElementChildren(item);
    EXPECT_EQ(ChildNames(item), (std::vector<std::string>{"Events", "behaviours", "CHILDS"}));
    // An empty node and a null name are both accepted and change nothing; the three children
    // counted below are the ones from before.
    EditorQueries::StripElementChildren(engXmlNode());
    EditorQueries::RemoveNamedChildren(item, nullptr);
    EXPECT_EQ(ChildNames(item).size(), 3u);
}

// A skeleton entry read without "scale" keeps 0 as its value (a save writes back what was there)
// but is previewed at the game's own 1: at 0 the previews showed nothing of most shipped skeletons.
TEST(EditorRecordsTest, AnEntryWithoutAScaleIsPreviewedAtOne)
{
    // The first and third rows both read a scale of 0 but preview differently: what counts is
    // whether the attribute is present, not its value. An explicit 0 or a negative scale is passed
    // on unchanged.
    const struct
    {
        const char* element;
        float scale;
        float preview;
    } cases[] = {
        {R"(<lantern path="gfx/spine/lantern" json="lantern.json"/>)", 0.0f, 1.0f},
        {R"(<lantern path="p" json="j" scale="0.5"/>)", 0.5f, 0.5f},
        {R"(<lantern path="p" json="j" scale="0"/>)", 0.0f, 0.0f},
        {R"(<lantern path="p" json="j" scale="-2"/>)", -2.0f, -2.0f},
    };
    for (const auto& c : cases)
    {
        engXml document;
        ASSERT_TRUE(document.Parse(c.element));
        EditorAnimationSpine entry;
        entry.Read(document.GetRoot());
        EXPECT_EQ(entry.scale, c.scale) << c.element;
        EXPECT_EQ(entry.PreviewScale(), c.preview) << c.element;
    }
    // An entry made in the editor ("New") has no element and the scale it was given.
    EditorAnimationSpine made;
    // With no element to ask, a scale of 0 is treated as not given and previews at 1; the 2 set
    // afterwards is used as it is.
    made.scale = 0.0f;
    EXPECT_EQ(made.PreviewScale(), 1.0f);
    made.scale = 2.0f;
    EXPECT_EQ(made.PreviewScale(), 2.0f);
}

TEST(EditorRecordsTest, SplitAnyCutsAtEveryDelimiter)
{
    // Each character of the delimiter text cuts by itself. With empty pieces kept, n cuts give n +
    // 1 pieces: ",3;" has two cuts and gives "", "3", "". The empty text then gives one empty
    // piece, and none when empties are dropped. Without delimiters the text stays whole.
    const struct
    {
        const char* text;
        const char* delimiters;
        bool keepEmpty;
        std::vector<std::string> pieces;
    } cases[] = {
        {"3 4", " ,", false, {"3", "4"}},
        {"3,,4", ",", false, {"3", "4"}},
        {"3,,4", ",", true, {"3", "", "4"}},
        {",3;", ",;", true, {"", "3", ""}},
        {"", ",", false, {}},
        {"", ",", true, {""}},
        {"abc", "", false, {"abc"}},
    };
    for (const auto& c : cases)
    {
        // The list already holds a piece, so the test also shows that the new pieces are appended
        // and the old content is kept.
        std::vector<std::string> out = {"before"};
        EditorQueries::SplitAny(c.text, c.delimiters, out, 2, c.keepEmpty);
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << '"' << c.text << '"';
    }
}

TEST(PropertyListTest, ThePropertiesAttributeIsReadAgainstTheSchema)
{
    // "no_shop" has two rows, and the first supplies the default, so "second row" must not turn up
    // in any result. Only the "weight" row sets block_copy, and "weight" is also the only name
    // expected to have keep set.
    std::vector<WorldEditor::PropertySet> schema(3);
    schema[0].key = "no_shop";
    schema[0].default_value = "true";
    schema[1].key = "weight";
    schema[1].default_value = "9";
    schema[1].block_copy = 1;
    schema[2].key = "no_shop";
    schema[2].default_value = "second row";
    struct Case
    {
        const char* attribute;
        std::vector<std::pair<std::string, std::string>> values;
    };
    // A name without "=" takes its schema default, or an empty value when the schema has no row
    // for it. The first of two entries with one name stays, so "weight=2, weight=3" gives 2. Empty
    // parts around "=" are skipped: "=5" makes 5 the name, "==" gives no entry, and "a=1=2" keeps
    // just the 1. Spaces around names and values are dropped.
    const Case cases[] = {
        {"no_shop, weight=2, weight=3", {{"no_shop", "true"}, {"weight", "2"}}},
        {"a=1=2", {{"a", "1"}}},
        {" , ,, ", {}},
        {"", {}},
        {"weight", {{"weight", "9"}}},
        {"=5,light = 4 ,==", {{"5", ""}, {"light", "4"}}},
        {"x=,y", {{"x", ""}, {"y", ""}}},
    };
    for (const Case& c : cases)
    {
        // The element is built in code, so the attribute text reaches the reader without first
        // being parsed as part of an XML text. The declaration comes first because GetRoot is used
        // right after it.
        engXml document;
        document.AddDeclaration("root");
        engXmlNode element = document.GetRoot().AddChild("resource");
        element.SetAttribute("properties", c.attribute);
        std::vector<WorldEditor::PropertyData> values;
        WorldEditor::ReadPropertyList(values, element, schema);
        std::vector<std::pair<std::string, std::string>> read;
        for (const WorldEditor::PropertyData& v : values)
        {
            read.emplace_back(v.name, v.value);
            EXPECT_FALSE(v.unset);
            EXPECT_TRUE(v.secondFlag);
            EXPECT_EQ(v.storage, WorldEditor::PropertyData::kInPropertiesList);
            // The expectation holds for a given weight (2) as well as for a defaulted one (9), so
            // keep does not depend on where the value came from.
            EXPECT_EQ(v.keep, v.name == "weight") << c.attribute;
        }
        EXPECT_EQ(read, c.values) << c.attribute;
    }
}
