// The property schema tables of the items editor, line by line (marks, kinds, columns,
// separators, skip lines, comments, switch forms, sets), read from files through the engine; the
// entity template file with its missing parts; and applying a template to an entity.
#include "Source/Game/editor/PropertySchemas.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "framework/engImage.h"
#include "framework/engXml.h"
#include "tests/Game/editor/EditorTestSupport.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Quotes each entry, so an empty string stays visible: {"a", ""} gives ['a',''] while an empty
// list gives []. The line tests depend on that difference, since options=[''] and no options at
// all are separate results.
std::string List(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& entry : list)
        text += (text.empty() ? "" : ",") + ("'" + entry + "'");
    return "[" + text + "]";
}

// The fields of an entry that differ from a new entry's, in field order.
std::string Describe(const EditorPropertySet& e)
{
    // Only separatorParam is compared with this new entry, so its default is not repeated here.
    // The other fields are compared with empty, zero or false directly, and one of those whose
    // default changed would start to show up in every expected text.
    const EditorPropertySet fresh;
    std::string text;
    const auto add = [&](const std::string& field) { text += (text.empty() ? "" : " ") + field; };
    if (!e.application.empty())
        add("app=" + e.application);
    if (!e.key.empty())
        add("key=" + e.key);
    if (!e.label.empty())
        add("label=" + e.label);
    // Written without a condition, so even an entry with nothing else set gives a text: a bare
    // separator reads "kind=0".
    add("kind=" + std::to_string(e.kind));
    char number[64];
    // One nonzero end is enough to show the range, so a maximum of 3 alone reads range=0..3. A
    // range of 0..0 can't be told from one never set. The %g format drops trailing zeros, which
    // makes 10.0f read 10.
    if (e.min != 0.0f || e.max != 0.0f)
    {
        std::snprintf(number, sizeof number, "range=%g..%g", double(e.min), double(e.max));
        add(number);
    }
    if (!e.requires_.empty())
        add("requires=" + List(e.requires_));
    if (!e.options.empty())
        add("options=" + List(e.options));
    if (!e.classes.empty())
        add("classes=" + List(e.classes));
    if (!e.excluded_classes.empty())
        add("excluded=" + List(e.excluded_classes));
    if (!e.excludes.empty())
        add("excludes=" + List(e.excludes));
    // One item for each pair, in the order read. An empty key or value is still written, as in
    // set(=x) and set(glow=).
    for (const auto& [key, value] : e.sets)
        add("set(" + key + "=" + value + ")");
    if (!e.tooltip.empty())
        add("tip=" + e.tooltip);
    if (e.mark != 0)
        add("mark=" + std::to_string(e.mark));
    if (!e.default_value.empty())
        add("default=" + e.default_value);
    if (!e.folder.empty())
        add("folder=" + e.folder);
    if (!e.source_key.empty())
        add("source=" + e.source_key);
    if (!e.initial_value.empty())
        add("initial=" + e.initial_value);
    if (e.block_copy)
        add("block_copy");
    if (e.no_slider)
        add("no_slider");
    if (e.separatorParam != fresh.separatorParam)
        add("param=" + std::to_string(e.separatorParam));
    if (e.hidden)
        add("hidden");
    return text;
}

// The entity's own image objects, which the editor's owning operations release.
void DeleteImages(std::vector<EditorEntityImage>& images)
{
    // Each pointer is cleared after the delete, so a second call on the same vector does nothing.
    // A copy of the vector still holds the old addresses and must not be used to reach the images
    // afterwards.
    for (EditorEntityImage& image : images)
    {
        delete image.image;
        image.image = nullptr;
    }
}

// Runs the lines through a single reader, because what one line sets can matter to a later one: a
// separator takes the application of the property line before it. With skips null the reader has
// no skip list to fill.
std::vector<std::string> Read(const std::vector<std::string>& lines, std::vector<std::string>* skips)
{
    std::vector<EditorPropertySet> table;
    // The members are given by position: the table to fill, the skip list, and a string that
    // starts empty. Reordering them in TableReader would break this line.
    PropertySchemas::TableReader reader{&table, skips, std::string()};
    for (const std::string& line : lines)
        reader.ReadLine(line);
    // The entries are turned into text so that a whole table compares with a plain list of
    // strings, and a failure prints the fields that differ.
    std::vector<std::string> out;
    for (const EditorPropertySet& entry : table)
        out.push_back(Describe(entry));
    return out;
}

// Runs in a folder of its own that holds the data files.
class PropertySchemaFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous folder has to be stored before the switch, as TearDown returns to it. From
        // then on the relative paths in the tests, such as "data/editor/item_properties.csv", lead
        // into the temporary folder. The mod list is cleared so that nothing from an earlier test
        // takes part.
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so the template images are released on every way out of
        // a test. This happens while the engine is still set. The working folder is restored
        // before the dir member is destroyed, since some systems refuse to remove a folder that is
        // in use.
        PropertySchemas::ReleaseTemplateImages(templates);
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // The engine is registered by address in SetUp, so it has to be a member that lives until
    // TearDown registers nullptr.
    FakeImageEngine engine;
    testsupport::TempDir dir;
    std::vector<EditorPropertySet> table;
    std::vector<EditorEntityTemplate> templates;

private:
    std::filesystem::path m_previous;
};

// Each part holds an edge case: a note before the first template, an info element before the first
// param, a param without a value, a state with only a name, image paths outside the data, a
// sibling with another element name and a template with no attributes. With the empty template at
// the front, this gives four entries: "", "door", "lamp" and "".
const char* const kTemplates = R"(<behaviours>
    <note text="before the first template: not read"/>
    <template name="door" class="DoorEntity" size="1,2">
        <params>
            <info/>
            <param name="open_time" value="2" tooltip="Seconds" type="float"/>
            <param name="spine" source_prop="spine" source="animations"/>
        </params>
        <states><state name="open" loop="true" ani="open" next_state="idle" tooltip="Opening"/><state name="idle"/></states>
        <sounds><sound play="door_open" on_event="open" tooltip="Plays"/></sounds>
        <images><image file="gfx/editor/door" tooltip="Door"/><image file="/etc/passwd"/><image file="../x"/>
            <image file="%mod%/gfx/lamp"/></images>
    </template>
    <behaviour name="lamp"/>
    <template/>
</behaviours>)";
} // namespace

// Columns are counted from 0: application, key, label, kind, minimum, maximum, conditions,
// options, classes, excluded classes, tooltip, default, sets, source key, initial value. Six
// columns are the least for a property, so "all;k;;;;" gives an entry and "all;k;K;int;0", with
// five, gives none.
TEST(PropertySchemaLinesTest, EachLineGivesItsEntryOrNone)
{
    // Lists are split at commas, and the cases fix what becomes of empty pieces. The condition
    // "a,,!!b," gives requires 'a' and '' and excludes 'b': the middle piece stays, both "!" go,
    // and nothing follows the last comma. A switch with "prefix=ore_|x,iron,gold" uses up its
    // first piece as the prefix and gives '', 'ore_iron' and 'ore_gold'.
    const struct
    {
        const char* line;
        // Holds one text or none, as a line never gives more than one entry. Most kinds show
        // options=[''] even without column 7. The multi_select cases have no such blank first
        // option, and file_list puts the column, commas included, into the folder.
        std::vector<std::string> entries;
    } cases[] = {
        // Separators and samelines: one-column lines only, the keyword exact.
        {"separator|3", {"kind=0 param=3"}},
        {"separator", {"kind=0"}},
        {"  sameline  ", {"kind=1"}},
        {"sameline|12|4", {"kind=1 param=12"}},
        {"Separator", {}},
        {"separator|", {}},
        {"ruler", {}},
        {"", {}},
        // Too few columns.
        {"all;k;K;int;0", {}},
        {"all;k", {}},
        // The marks, each removed wherever it stands; "*" wins over "!".
        {"all;!size;Size;vector;;", {"app=all key=size label=Size kind=18 options=[''] mark=1"}},
        {"all;*&speed;;float;0;10", {"app=all key=speed kind=3 range=0..10 options=[''] mark=2 block_copy"}},
        {"all;!*x;;check;;", {"app=all key=x kind=4 options=[''] mark=2"}},
        {"all;-@k-ey;;int;;", {"app=all key=key kind=7 options=[''] no_slider hidden"}},
        // Comments take the whole line, wherever they stand.
        {"all;k;K;int;0;5 // the limit", {}},
        {"// all;k;K;int;0;5", {}},
        {"separator // here", {}},
        // Kinds are exact; anything else is text.
        {"all;k;;Float;;", {"app=all key=k kind=2 options=['']"}},
        {"all;k;;;;", {"app=all key=k kind=2 options=['']"}},
        {"all;k;;procent;x;2.5", {"app=all key=k kind=6 range=0..2.5 options=['']"}},
        {"all;k;;separator;;", {"app=all key=k kind=0 options=['']"}},
        // Conditions.
        {"all;k;;int;;;a,!b,c", {"app=all key=k kind=7 requires=['a','c'] options=[''] excludes=['b']"}},
        {"all;k;;int;;;a,,!!b,", {"app=all key=k kind=7 requires=['a',''] options=[''] excludes=['b']"}},
        // Column 7 by kind.
        {"all;ore;;switch;;;;prefix=ore_|x,iron,gold", {"app=all key=ore kind=8 options=['','ore_iron','ore_gold']"}},
        {"all;ore;;switch;;;;iron,,gold", {"app=all key=ore kind=8 options=['','iron','gold']"}},
        {"all;ore;;switch;;;;prefix|x,a", {"app=all key=ore kind=8 options=['','prefix|x','a']"}},
        {"all;ore;;switch;;;;pre=a|x,b", {"app=all key=ore kind=8 options=['','pre=a|x','b']"}},
        {"all;ore;;switch;;;;prefix=a=b|x,c", {"app=all key=ore kind=8 options=['','prefix=a=b|x','c']"}},
        {"all;m;;multi_select;;3;;a,b", {"app=all key=m kind=9 range=0..3 options=['a','b']"}},
        {"all;m;;multi_select;;", {"app=all key=m kind=9"}},
        {"all;f;;file_list;;;;gfx/icons,x", {"app=all key=f kind=10 folder=gfx/icons,x"}},
        {"all;s;;sound;;;;,x,", {"app=all key=s kind=16 options=['','x']"}},
        // Classes, tooltip, default, sets, source key, initial value; columns after 14 unread.
        {"tool;c;;check;;;;;pick,,axe;none;Tip text;true;solid=true,glow,,=x;spine;1;extra",
         {"app=tool key=c kind=4 options=[''] classes=['pick','axe'] excluded=['none'] set(solid=true) set(glow=) "
          "set(=x) tip=Tip text default=true source=spine initial=1"}},
        // Skip lines of six columns or more, in a table without a skip list.
        {"skip;weight;;;;", {}},
        {";;;;;", {"kind=2 options=['']"}},
    };
    // Every case gets a table and a reader of its own, so no line can lend its application to the
    // next. The line is printed on failure because the cases have no names.
    for (const auto& c : cases)
        EXPECT_EQ(Read({c.line}, nullptr), c.entries) << c.line;
}

TEST(PropertySchemaLinesTest, SeparatorsTakeTheLastPropertyLinesApplicationAndSkipsGoToTheList)
{
    // The first separator comes before any property line and so has no application. "sameline|2"
    // then takes "tool" from the line above it, the skip line in between changing nothing, and the
    // last separator takes "food".
    std::vector<std::string> skips;
    EXPECT_EQ(Read({"separator", "tool;a;;int;;", "skip;durability", "sameline|2", "skip;x;y;z;w;v;u", "skip",
                    "food;b;;int;;", "  separator  "},
                   &skips),
              (std::vector<std::string>{"kind=0", "app=tool key=a kind=7 options=['']", "app=tool kind=1 param=2",
                                        "app=food key=b kind=7 options=['']", "app=food kind=0"}));
    // Only the second column of a skip line is kept: "skip;x;y;z;w;v;u" adds "x" and makes no
    // entry although it has enough columns for a property. "skip" alone has no second column and
    // adds nothing.
    EXPECT_EQ(skips, (std::vector<std::string>{"durability", "x"}));
}

TEST_F(PropertySchemaFilesTest, TablesAreReadThroughTheEngineWithEveryLineEnding)
{
    // Mixes the endings on purpose: CRLF, an empty line, a bare line feed after the commented
    // line, and a last line with no ending at all. Of the four lines that could give an entry, the
    // one with the comment drops out, which leaves three.
    dir.Write("data/editor/item_properties.csv",
              "skip;weight\r\nall;!size;Size;vector;;\r\n\r\nseparator|1\r\nall;k;K;int;0;5 // no\nall;last;;check;;");
    // The old skip key and the three blank entries below must be gone after the load. They show
    // that loading replaces the contents of both lists instead of adding to them.
    std::vector<std::string> skips = {"stale"};
    table.resize(3);
    PropertySchemas::LoadPropertyTable("data/editor/item_properties.csv", table, &skips);
    std::vector<std::string> got;
    for (const EditorPropertySet& entry : table)
        got.push_back(Describe(entry));
    // The separator carries "all", taken from the size line before it, which shows that the
    // reader's state also lasts across the lines of a file.
    EXPECT_EQ(got, (std::vector<std::string>{"app=all key=size label=Size kind=18 options=[''] mark=1",
                                             "app=all kind=0 param=1", "app=all key=last kind=4 options=['']"}));
    EXPECT_EQ(skips, (std::vector<std::string>{"weight"}));
    // A missing file leaves the table and the skip list empty.
    PropertySchemas::LoadPropertyTable("data/editor/none.csv", table, &skips);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(skips.empty());
}

TEST_F(PropertySchemaFilesTest, TemplatesAreReadFromTheFirstTemplateOnWithWhatTheyHave)
{
    dir.Write("data/editor/entity_behaviours.xml", kTemplates);
    // The template names "gfx/editor/door" without an extension, and this is the file that the
    // lookup has to find. Its content is no real picture; the fake engine accepts it.
    dir.Write("gfx/editor/door.png", "x");
    PropertySchemas::LoadEntityTemplates("data/editor/entity_behaviours.xml", "", templates);
    ASSERT_EQ(templates.size(), 4u) << "the empty template, then every element from the first template on";
    EXPECT_EQ(templates[0].name, "");
    EXPECT_TRUE(templates[0].params.empty());

    const EditorEntityTemplate& door = templates[1];
    EXPECT_EQ(door.name, "door");
    // The name goes into its own field and is not repeated among the attributes. The rest stay in
    // file order.
    EXPECT_EQ(door.attributes, (EditorStringPairs{{"class", "DoorEntity"}, {"size", "1,2"}}));
    // The info element stands before the first param and gives no entry, so index 0 is
    // "open_time".
    ASSERT_EQ(door.params.size(), 2u) << "from the first param on";
    EXPECT_EQ(door.params[0].name, "open_time");
    EXPECT_EQ(door.params[0].value, "2");
    EXPECT_EQ(door.params[0].tooltip, "Seconds");
    EXPECT_EQ(door.params[0].type, "float");
    EXPECT_EQ(door.params[1].source_prop, "spine");
    EXPECT_EQ(door.params[1].source, "animations");
    ASSERT_EQ(door.states.size(), 2u);
    EXPECT_TRUE(door.states[0].loop);
    EXPECT_EQ(door.states[0].ani, "open");
    EXPECT_EQ(door.states[0].next_state, "idle");
    EXPECT_EQ(door.states[0].tooltip, "Opening");
    EXPECT_FALSE(door.states[1].loop);
    ASSERT_EQ(door.sounds.size(), 1u);
    // A sound uses the general name and value fields: "play" becomes the name and "on_event" the
    // value.
    EXPECT_EQ(door.sounds[0].name, "door_open");
    EXPECT_EQ(door.sounds[0].value, "open");
    EXPECT_EQ(door.sounds[0].tooltip, "Plays");
    // The refused paths keep their places in the list, so an index still matches the order in the
    // XML and images[3] is the "%mod%" one.
    ASSERT_EQ(door.images.size(), 4u);
    // A fatal check, because the lines below call methods through these pointers.
    for (const EditorEntityImage& image : door.images)
        ASSERT_NE(image.image, nullptr) << "every image gets its object";
    EXPECT_TRUE(door.images[0].image->IsLoaded());
    EXPECT_EQ(door.images[0].tooltip, "Door");
    // Paths that leave the data are not loaded.
    EXPECT_TRUE(door.images[1].image->GetPath().empty());
    EXPECT_TRUE(door.images[2].image->GetPath().empty());
    EXPECT_EQ(door.images[3].image->GetPath(), u"gfx/lamp") << "no mod open: the mark names the game's own folder";

    EXPECT_EQ(templates[2].name, "lamp") << "every sibling counts, whatever its name";
    EXPECT_TRUE(templates[2].images.empty());
    EXPECT_EQ(templates[3].name, "");

    // A missing file, and one that does not parse, leave the empty template alone.
    PropertySchemas::ReleaseTemplateImages(templates);
    // The templates refer to their images by plain pointer, so the images are released above while
    // the list still names them; this load replaces its contents.
    PropertySchemas::LoadEntityTemplates("data/editor/none.xml", "", templates);
    EXPECT_EQ(templates.size(), 1u);
    // The template and the root are never closed, so the parse fails and not even the template "a"
    // is taken.
    dir.Write("data/editor/broken.xml", "<behaviours><template name=\"a\">");
    PropertySchemas::LoadEntityTemplates("data/editor/broken.xml", "", templates);
    EXPECT_EQ(templates.size(), 1u);
    // Well formed, but with no template element. A behaviour counts only once a template has come
    // before it, as "lamp" does in kTemplates.
    dir.Write("data/editor/other.xml", "<behaviours><behaviour name=\"a\"/></behaviours>");
    PropertySchemas::LoadEntityTemplates("data/editor/other.xml", "", templates);
    EXPECT_EQ(templates.size(), 1u);
}

TEST_F(PropertySchemaFilesTest, ApplyingATemplateLeavesExactlyOneTemplateNamedValue)
{
    dir.Write("data/editor/entity_behaviours.xml", kTemplates);
    PropertySchemas::LoadEntityTemplates("data/editor/entity_behaviours.xml", "lamps", templates);
    ASSERT_EQ(templates.size(), 4u);
    // The same "%mod%/gfx/lamp" as in the test before, now with a mod name given: the mark becomes
    // "mods/lamps" instead of vanishing.
    EXPECT_EQ(templates[1].images[3].image->GetPath(), u"mods/lamps/gfx/lamp");

    engXml document;
    // Declared before the entity, which keeps a node of this document in itemElement, so the
    // document outlives it. The second sounds element is there to show how many of a kind are
    // removed.
    ASSERT_TRUE(document.Parse(R"(<item name="gate"><params/><states/><images/><sounds/><sounds/><events/></item>)"));
    EditorEntityInstance entity;
    entity.itemElement = document.GetRoot();
    entity.templateName = "door";
    // "lamp" twice and "door" are template names, while "weight" is not. Applying "door" must drop
    // the first three and add one new "door" at the end, so four values become two.
    entity.entityProperties = {editortest::Value("lamp", ""), editortest::Value("weight", "3"),
                               editortest::Value("door", "old"), editortest::Value("lamp", "x")};
    // Gives the value that stays a storage other than the 0 expected of the new one, so the checks
    // below can tell that it came through unchanged.
    entity.entityProperties[1].storage = EditorPropertyData::kOwnAttribute;
    PropertySchemas::ApplyEntityTemplate(templates, entity, "lamps");
    EXPECT_EQ(entity.params.size(), 2u);
    EXPECT_EQ(entity.states.size(), 2u);
    EXPECT_EQ(entity.sounds.size(), 1u);
    EXPECT_EQ(entity.attributes, templates[1].attributes);
    // Fatal, as the loop uses the same index for both the entity's images and the template's.
    ASSERT_EQ(entity.images.size(), 4u);
    for (size_t i = 0; i < entity.images.size(); ++i)
    {
        ASSERT_NE(entity.images[i].image, nullptr);
        EXPECT_NE(entity.images[i].image, templates[1].images[i].image) << "each image an object of its own";
    }
    ASSERT_EQ(entity.entityProperties.size(), 2u);
    EXPECT_EQ(entity.entityProperties[0].name, "weight");
    EXPECT_EQ(entity.entityProperties[0].storage, EditorPropertyData::kOwnAttribute);
    // A reference into the vector, good only until the next ApplyEntityTemplate call changes the
    // list. The empty value below shows that the former "door" with "old" was replaced and not
    // reused.
    const EditorPropertyData& chosen = entity.entityProperties[1];
    EXPECT_EQ(chosen.name, "door");
    EXPECT_EQ(chosen.value, "");
    EXPECT_FALSE(chosen.unset);
    EXPECT_TRUE(chosen.edited);
    EXPECT_TRUE(chosen.secondFlag);
    EXPECT_EQ(chosen.storage, 0);
    EXPECT_FALSE(chosen.keep);
    // The first of each list element goes; the writer makes them anew.
    std::vector<engXmlNode> children;
    entity.itemElement.GetChildren(children);
    // Six children less the first params, states, images and sounds leave two. The second sounds
    // element stays, and so does events, which is not one of the removed kinds.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_STREQ(children[0].GetName(), "sounds");
    EXPECT_STREQ(children[1].GetName(), "events");

    // Applying again still leaves one template-named value; a name no template has changes nothing.
    DeleteImages(entity.images);
    // The entity's images were deleted just before, because this call fills the list with new
    // objects.
    PropertySchemas::ApplyEntityTemplate(templates, entity, "lamps");
    ASSERT_EQ(entity.entityProperties.size(), 2u);
    EXPECT_EQ(entity.entityProperties[1].name, "door");
    // Copies the pointers, not the images. The checks below can therefore tell that an unknown
    // template name left the same objects in place.
    const std::vector<EditorEntityImage> kept = entity.images;
    entity.templateName = "gate";
    PropertySchemas::ApplyEntityTemplate(templates, entity, "lamps");
    EXPECT_EQ(entity.entityProperties.size(), 2u);
    ASSERT_EQ(entity.images.size(), kept.size());
    EXPECT_EQ(entity.images[0].image, kept[0].image);
    // Deletes through entity.images only, since kept holds the same addresses. The template's own
    // images are separate objects and are released in TearDown.
    DeleteImages(entity.images);
}

TEST_F(PropertySchemaFilesTest, TheShippedTablesAndTemplatesAreRead)
{
    // The variable has to name the source tree. The check below is fatal because a path can't be
    // built from a null pointer.
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // Leaves the temporary folder for the real content, from which LoadPropertySchemas reads
    // without being given a path. TearDown still returns to the folder stored in SetUp.
    std::filesystem::current_path(std::filesystem::path(source) / "content");
    WorldEditor editor;
    editor.LoadPropertySchemas();
    // Lower bounds, so the tables can grow without a change here.
    EXPECT_GE(editor.itemSchema.size(), 10u);
    EXPECT_GE(editor.blockSchema.size(), 5u);
    EXPECT_GE(editor.entitySchema.size(), 5u);
    EXPECT_FALSE(editor.itemSkipKeys.empty());
    ASSERT_GE(editor.entityTemplates.size(), 3u);
    EXPECT_EQ(editor.entityTemplates[0].name, "");
    // Every kind is used somewhere in the shipped tables.
    std::vector<bool> kinds(19, false);
    // The kinds are gathered over all three tables, so a kind used in only one of them is enough.
    // The range check keeps a kind outside 0 to 18 from indexing past the vector.
    for (const auto* schema : {&editor.itemSchema, &editor.blockSchema, &editor.entitySchema})
        for (const EditorPropertySet& entry : *schema)
            if (entry.kind >= 0 && entry.kind < 19)
                kinds[static_cast<size_t>(entry.kind)] = true;
    for (size_t kind = 0; kind < kinds.size(); ++kind)
        EXPECT_TRUE(kinds[kind]) << "kind " << kind;
    // Every image named by a shipped template must load, so a renamed or missing picture fails
    // here with its file name. A template without images passes.
    for (const EditorEntityTemplate& entry : editor.entityTemplates)
        for (const EditorEntityImage& image : entry.images)
            EXPECT_TRUE(image.image && image.image->IsLoaded()) << image.file;
}
