// The readers of the editor's data loading: resource entries and their title keys, animations
// (with the list as the root or below it), sounds with and without their package, planets with
// their defaults, document name lists, the English column of text tables and the equipment-skin
// table.
#include "Source/Game/editor/EditorDataLoaders.h"
#include "core/HashString.h"
#include "framework/engXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Feeds short XML documents and semicolon-separated tables to the EditorDataLoaders readers and
// compares the records they return. LoaderDocument parses the XML; a text that fails to parse is
// reported together with its content, and the document is still returned. The XML readers take a
// document or a node of it, and the resource and animation records keep a node, so the tests hold
// the document in a variable while they look at such records. The table readers take the raw text,
// so their cases need no document.
std::unique_ptr<engXml> LoaderDocument(const char* text)
{
    auto document = std::make_unique<engXml>();
    EXPECT_TRUE(document->Parse(text)) << text;
    return document;
}

TEST(EditorDataLoadersTest, ResourceEntriesTakeTheirTitleKeyWithoutThePercentEnds)
{
    // Percent signs are taken off both ends however many there are, and those inside stay:
    // "%%a%b%%" gives "a%b". One end is enough, as "50%" shows, and a lone "%" leaves an empty
    // key.
    const struct
    {
        const char* title;
        const char* key;
    } cases[] = {
        {"%iron_bar%", "iron_bar"}, {"%%a%b%%", "a%b"}, {"Dirt", "Dirt"}, {"%", ""}, {"", ""}, {"50%", "50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorDataLoaders::TitleKey(c.title), c.key) << c.title;

    const auto document = LoaderDocument(R"(<resources><resource name="iron" title="%iron_bar%" mod="lamps" build="ore"
        file="gfx/iron"/><resource/></resources>)");
    const engXmlNode first = document->GetRoot().GetFirstChild();
    const Editor::SimpleResourceData entry = EditorDataLoaders::ReadResourceEntry(first);
    EXPECT_EQ(entry.name, "iron");
    EXPECT_EQ(entry.titleKey, "iron_bar");
    EXPECT_EQ(entry.title, "") << "English titles come from the text tables";
    EXPECT_EQ(entry.mod, "lamps");
    EXPECT_EQ(entry.build, "ore");
    // The record must refer to the very element it was read from, not to a copy with equal
    // attributes.
    EXPECT_EQ(entry.node.Element(), first.Element());
    EXPECT_EQ(entry.icon, nullptr);
    // The second resource has no attributes at all; its missing texts read as empty strings.
    const Editor::SimpleResourceData bare = EditorDataLoaders::ReadResourceEntry(first.GetNext());
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.titleKey, "");
}

TEST(EditorDataLoadersTest, AnimationsAreReadFromTheListWithTheirDefaults)
{
    // The same list is given once as the root and once below it. The two texts also write the
    // mirror setting differently, "true" and "1", and both must read as true.
    for (const char* text :
         {R"(<animations><bird path="gfx/spine/bird" json="bird.json" scale="1.5" mirror="true" mod="m"
              offset="3,-4"/><bed/></animations>)",
          R"(<data><animations><bird path="gfx/spine/bird" json="bird.json" scale="1.5" mirror="1" mod="m"
              offset="3,-4"/><bed/></animations></data>)"})
    {
        const auto document = LoaderDocument(text);
        const std::vector<EditorAnimationSpine> animations = EditorDataLoaders::ReadAnimations(*document);
        ASSERT_EQ(animations.size(), 2u) << text;
        const EditorAnimationSpine& bird = animations[0];
        EXPECT_EQ(bird.name, "bird");
        EXPECT_EQ(bird.path, "gfx/spine/bird");
        EXPECT_EQ(bird.json, "bird.json");
        EXPECT_FLOAT_EQ(bird.scale, 1.5f);
        EXPECT_TRUE(bird.mirror);
        EXPECT_EQ(bird.mod, "m");
        // The one attribute "3,-4" is split at its comma into the two offsets.
        EXPECT_FLOAT_EQ(bird.offsetX, 3.0f);
        EXPECT_FLOAT_EQ(bird.offsetY, -4.0f);
        EXPECT_TRUE(bird.node.IsValid());
        const EditorAnimationSpine& bed = animations[1];
        EXPECT_EQ(bed.name, "bed");
        EXPECT_EQ(bed.path, "");
        EXPECT_FLOAT_EQ(bed.scale, 0.0f) << "a scale that is not given reads as 0";
        EXPECT_FALSE(bed.mirror);
        EXPECT_FLOAT_EQ(bed.offsetX, 0.0f);
        EXPECT_FALSE(bed.firstFlag || bed.secondFlag);
    }
    // The "bird" child alone is not enough: without an "animations" list, as the root or below it,
    // nothing is read.
    EXPECT_TRUE(EditorDataLoaders::ReadAnimations(*LoaderDocument("<sounds><bird/></sounds>")).empty());
    EXPECT_TRUE(EditorDataLoaders::ReadAnimations(engXml()).empty()) << "an empty document";
}

TEST(EditorDataLoadersTest, SoundsCarryTheirPackageOnlyInTheMergedList)
{
    // "other" stands before the first "sound" and is left out, while "cue" stands after it and is
    // read despite its tag, so three children give two records.
    const auto document = LoaderDocument(R"(<sounds><other name="x"/><sound name="step" file="a.ogg, b.ogg"
        properties="loop" mod="m" pak="extra"/><cue name="after"/></sounds>)");
    const std::vector<EditorSound> merged = EditorDataLoaders::ReadSounds(*document, true);
    // From the first "sound" child on, with every sibling element after it.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].name, "step");
    // The file list is split at the comma, and the space after it does not become part of the
    // second name.
    EXPECT_EQ(merged[0].files, (std::vector<std::string>{"a.ogg", "b.ogg"}));
    EXPECT_EQ(merged[0].mod, "m");
    EXPECT_EQ(merged[0].pak, "extra");
    EXPECT_EQ(merged[0].properties.Values().size(), 1u);
    EXPECT_EQ(merged[1].name, "after");
    EXPECT_TRUE(merged[1].files.empty());
    // The attribute is still in the document; with false as the second argument the reader leaves
    // the package empty.
    EXPECT_EQ(EditorDataLoaders::ReadSounds(*document, false)[0].pak, "");
}

TEST(EditorDataLoadersTest, PlanetsTakeTheirDefaultsForMissingAttributes)
{
    // The leading "other" shows where reading starts. The first planet gives each attribute a
    // value, and the second gives only a name, so its remaining fields show the defaults.
    const auto document = LoaderDocument(R"(<templates><planets><other/><planet id="1" name="greenvale" temp="normal"
        fauna="woods" default="true" landscape="flat" local="planet_g" use="usual" show="false" mod="m"/>
        <planet name="bare"/></planets></templates>)");
    const std::vector<PlanetType> planets = EditorDataLoaders::ReadPlanets(*document);
    ASSERT_EQ(planets.size(), 2u) << "from the first planet child on";
    const PlanetType& full = planets[0];
    EXPECT_EQ(full.id, 1);
    EXPECT_EQ(full.name, HashString("greenvale"));
    EXPECT_EQ(full.temp, String("normal"));
    EXPECT_EQ(full.fauna, String("woods"));
    EXPECT_TRUE(full.isDefault);
    EXPECT_EQ(full.landscape, String("flat"));
    EXPECT_EQ(full.local, String("planet_g"));
    EXPECT_EQ(full.use, String("usual"));
    EXPECT_FALSE(full.show);
    const PlanetType& bare = planets[1];
    // The second planet has no id attribute and still gets 2, not 0.
    EXPECT_EQ(bare.id, 2);
    EXPECT_FALSE(bare.isDefault);
    EXPECT_EQ(bare.landscape, String("hills"));
    EXPECT_TRUE(bare.show);
    EXPECT_TRUE(EditorDataLoaders::ReadPlanets(*LoaderDocument("<templates/>")).empty());
}

TEST(EditorDataLoadersTest, NameListsStartAtTheirFirstElementOfThatName)
{
    // The name given decides only where reading starts. For "block" the shape "s" comes too early
    // and is skipped, the later shape "arch" is taken along, and the last block, having no name,
    // adds an empty string.
    const auto blocks =
        LoaderDocument(R"(<blocks><shape name="s"/><block name="dirt"/><shape name="arch"/><block/></blocks>)");
    EXPECT_EQ(EditorDataLoaders::ReadNames(*blocks, "block"), (std::vector<std::string>{"dirt", "arch", ""}));
    // With no element of that name there is no starting point, so the list is empty.
    EXPECT_TRUE(EditorDataLoaders::ReadNames(*blocks, "item").empty());
}

TEST(EditorDataLoadersTest, TextTablesGiveTheirEnglishColumn)
{
    // The header decides which column is read: the third in the first table, the second in the
    // next one. The match is exact, so "English" with a capital finds nothing. Lines may end in
    // \r\n or \n, and no \r is left in the texts. "short" has no second column and is skipped,
    // while "none;" has an empty one and is kept.
    const struct
    {
        const char* what;
        const char* text;
        std::vector<std::pair<std::string, std::string>> rows;
    } cases[] = {
        {"the english column by its header",
         "key;russian;english\r\niron;Железо;Iron\r\ncoal;;Coal\r\n",
         {{"iron", "Iron"}, {"coal", "Coal"}}},
        {"a line without that column is skipped, an empty text kept",
         "key;english\nshort\nnone;\nlast;Last",
         {{"none", ""}, {"last", "Last"}}},
        {"no english column: nothing", "key;English\niron;Iron\n", {}},
        {"only the header", "key;english", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditorDataLoaders::ReadEnglishColumn(c.text), c.rows) << c.what;
}

TEST(EditorDataLoadersTest, TheSkinTableStartsWithAnEmptyRecordAndSkipsShortLines)
{
    // Writes each record as (type,male,female), so that a whole result is compared as one string
    // and a failure shows all its records.
    const auto text = [](const std::vector<EditorEquipSkins>& skins) {
        std::string out;
        for (const EditorEquipSkins& s : skins)
            out += "(" + s.equipType + "," + s.maleSkin + "," + s.femaleSkin + ")";
        return out;
    };
    // The male skin comes from column 2 and the female one from column 1, so "torso;iron;steel"
    // becomes (torso,steel,iron). "boots;x" has too few columns and is dropped, ";;" has three
    // empty ones and is kept, and the "c" of "helm;a;b;c" is ignored. The empty record comes first
    // in each result, even when the text is empty, so records read from the table start at index
    // 1.
    const struct
    {
        const char* what;
        const char* table;
        const char* records;
    } cases[] = {
        {"columns 0, 2 and 1", "kind;first;second\r\ntorso;iron;steel\r\n", "(,,)(torso,steel,iron)"},
        {"two columns are ignored, empty ones kept, extra ones dropped", "h\nboots;x\n;;\nhelm;a;b;c\n",
         "(,,)(,,)(helm,b,a)"},
        {"the header alone", "kind;first;second", "(,,)"},
        {"no file", "", "(,,)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(EditorDataLoaders::ReadEquipSkins(c.table)), c.records) << c.what;
}
} // namespace
