// The items editor's property widget and panels driven headless: the first-draw record of each
// kind with its disabled state, the number and pair texts, the check box's fill and linked values,
// the list refresh rules; the class-property walk with its filters and coverage warning; the
// building block switched on, off and on, its type changes; the drop table's clamps, paste and
// removal.
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Row = WorldEditor::PropertySet;
using Data = WorldEditor::PropertyData;

// Runs the items editor inside an ImGui context without a real window, then reads the editor's
// records and XML to see what a draw or a click did. The fixture enters a temporary directory,
// installs a fake engine and builds an editor over small XML documents. A test hands a draw lambda
// to Frame, which wraps it in one complete ImGui frame, or to ClickItem, which moves the pointer
// over the window until the wanted id is hovered and then presses and releases. Ids therefore have
// to be computed just as the panels compute them. State lives in the editor's records between
// frames, so a test often draws once to create a record before acting on it.
Row MakeRow(const char* key, int32_t kind, const char* defaultValue = "", const char* initial = "")
{
    // The remaining fields keep the defaults of Row. With "all" the row suits an item of whatever
    // category; the class walk test overrides this to get rows filtered out.
    Row row;
    row.application = "all";
    row.key = key;
    row.kind = kind;
    row.default_value = defaultValue;
    row.initial_value = initial;
    return row;
}

// Gives a test a fresh editor, ImGui context, engine and working directory, and takes them down in
// the opposite order so that nothing outlives what it depends on.
class ItemPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine goes in first, since the editor and the image loading below work through the
        // global engine.
        engSetEngine(&engine);
        m_previous = fs::current_path();
        // The editor uses relative paths such as "gfx/item_icons", so making the temporary
        // directory current lets files written with dir.Write be found by them.
        fs::current_path(dir.Path());
        WorldEditor::SetOpenMod("");
        ASSERT_TRUE(ImmediateGui::Setup());
        editor = new WorldEditor();
        // These documents get an empty root to which elements can be added. The items document is
        // cleared instead, so that the block type test can see the editor create the missing root
        // itself.
        ASSERT_TRUE(editor->resourcesXml.Parse("<root/>"));
        ASSERT_TRUE(editor->recipesXml.Parse("<root/>"));
        ASSERT_TRUE(editor->blocksXml.Parse("<root/>"));
        editor->itemsXml.Clear();
    }
    void TearDown() override
    {
        // Drops the fixture's reference to the editor while the ImGui context and the engine still
        // exist, in case its destruction needs either of them.
        editor = nullptr;
        ImmediateGui::Shutdown();
        // The old directory is restored before the fixture's members are destroyed, since some
        // platforms refuse to delete a directory that is still current.
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // A frame of a host window drawing the function, the pointer where given.
    void Frame(const std::function<void()>& draw, ImVec2 pointer = ImVec2(1, 1), bool down = false)
    {
        // The button state has to be set before NewFrame, which is where ImGui turns it into press
        // and release events for this frame.
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1200, 800));
        // The window sits at the origin and is as large as the display, so the pointer positions
        // used in the scans can be read as window positions. Both calls apply to the next Begin
        // and are repeated for that reason.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        draw();
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // Clicks the item of that id (searched by hovering the window's rows), a frame each.
    bool ClickItem(const std::function<void()>& draw, ImGuiID id, bool right = false)
    {
        // Tries 66 rows by 58 columns, at most 3828 frames, and stops at the first hit. An item
        // has to lie within this area and be at least about 12 wide and 6 high to be sure of being
        // met by the grid.
        for (float y = 4.0f; y < 400.0f; y += 6.0f)
            for (float x = 4.0f; x < 700.0f; x += 12.0f)
            {
                Frame(draw, ImVec2(x, y));
                // The hovered id is left over from the frame just drawn, so it tells what lies
                // under the pointer before a button is pressed.
                if (ImGui::GetCurrentContext()->HoveredId == id)
                {
                    // Frame sets button 0 alone, so the right button is set by hand around it. For
                    // a right click Frame receives false for the left button, which leaves just
                    // one button down.
                    ImmediateGui::SetMouseButton(1, right);
                    Frame(draw, ImVec2(x, y), !right);
                    ImmediateGui::SetMouseButton(1, false);
                    // This frame carries the release. ImGui buttons and check boxes act on release
                    // by default, and so do context menus, so without it the click would have no
                    // effect.
                    Frame(draw, ImVec2(x, y));
                    return true;
                }
            }
        // The id was not met anywhere in the scan. Callers wrap the call in ASSERT_TRUE, so a
        // wrong label or a widget that was not drawn stops the test here.
        return false;
    }
    static ImGuiID HostId(const char* label)
    {
        // The window exists once a first frame has been drawn; before that the result is 0. GetID
        // hashes the label with the window's own seed, which matches widgets submitted without a
        // pushed id. Widgets inside a pushed id need a further hash on top of this one.
        ImGuiWindow* host = ImGui::FindWindowByName("host");
        return host ? host->GetID(label) : 0;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    fs::path m_previous;
};

TEST_F(ItemPanelsTest, TextsOfNumbersPairsAndStartValues)
{
    const struct
    {
        int32_t kind;
        float number;
        const char* text;
    } numbers[] = {
        {Row::kFloat, 1.5f, "1.5"},  {Row::kFloat, 2.0f, "2"},       {Row::kFloat, 0.25f, "0.25"},
        {Row::kRatio, 1.5f, "x1.5"}, {Row::kPercent, 1.5f, "1.50%"}, {Row::kInt, 3.0f, "3"},
        {Row::kInt, 10.0f, "10"},
    };
    // Floats and ratios lose their trailing zeros, so 2.0 gives "2", while a percentage keeps two
    // decimals. The integer 10 guards the trimming: it must not shrink to "1".
    for (const auto& n : numbers)
        EXPECT_EQ(WorldEditor::FormatPropertyNumber(n.kind, n.number), n.text) << n.text;

    // Both characters of ",-" separate, so the minus in "-2,4" is no sign and the result is 2 and
    // 4. Empty pieces are skipped, which is how ",,1.5,,2" gives 1.5 and 2. A single number fills
    // both halves, and an empty text gives zeros.
    const struct
    {
        const char* text;
        vec2f pair;
    } pairs[] = {{"5-3", {5, 3}}, {"-2,4", {2, 4}}, {"", {0, 0}}, {"7", {7, 7}}, {",,1.5,,2", {1.5f, 2}}};
    for (const auto& p : pairs)
        EXPECT_EQ(WorldEditor::ParseVector2(p.text, ",-"), p.pair) << p.text;
    // With true the pair is joined by a dash, and two equal halves collapse into one number; with
    // false the comma form is used.
    EXPECT_EQ(WorldEditor::FormatPair(true, vec2f(5, 5)), "5.00");
    EXPECT_EQ(WorldEditor::FormatPair(true, vec2f(1, 2)), "1.00-2.00");
    EXPECT_EQ(WorldEditor::FormatPair(false, vec2f(1, 2)), "1.00,2.00");

    // The default "many" is no number, so the integer row starts from its minimum, with 2.7 cut to
    // "2". The initial value "9" plays no part in the result.
    Row intRow = MakeRow("n", Row::kInt, "many", "9");
    intRow.min = 2.7f;
    Row floatRow = MakeRow("f", Row::kFloat, "1.5");
    const struct
    {
        Row row;
        const char* start;
    } starts[] = {
        {MakeRow("a", Row::kText, "", "init"), "init"},
        {MakeRow("b", Row::kText, "def", "init"), "def"},
        {MakeRow("c", Row::kCheck, "true"), "true"},
        {MakeRow("d", Row::kCheck, "yes"), ""},
        {intRow, "2"},
        {floatRow, "1.5"},
    };
    for (const auto& s : starts)
        EXPECT_EQ(WorldEditor::PropertyStartText(s.row), s.start) << s.row.key;
}

TEST_F(ItemPanelsTest, TheFirstDrawMakesTheRecordDisabledWhenItEqualsTheDefault)
{
    // Between them the rows cover an empty start, a start from the default and a start from the
    // initial value. Whether the new record is disabled depends on how that start compares with
    // the default.
    std::vector<Row> rows = {MakeRow("plain", Row::kText),           MakeRow("named", Row::kText, "", "x"),
                             MakeRow("speed", Row::kFloat, "1.5"),   MakeRow("flag", Row::kCheck, "true"),
                             MakeRow("range", Row::kRange, "", "2"), MakeRow("kinds", Row::kMultiSelect)};
    // These three row settings have to reach the record under other names: mark as storage,
    // requires_ as conditions and block_copy as keep. The checks after the table look for them.
    rows[0].mark = Row::kMarkAttribute;
    rows[0].requires_ = {"named"};
    rows[0].block_copy = 1;
    std::vector<Data> values;
    Frame([&]() {
        // The -1 stands for "no record yet", so each row appends one and the records end up in row
        // order. Later calls pass the record's index in the vector instead.
        for (Row& row : rows)
            editor->EditProperty(values, row.kind, row.key, row.label, -1, row.min, row.max, row, rows);
    });
    ASSERT_EQ(values.size(), rows.size());
    const struct
    {
        const char* value;
        bool disabled;
    } expected[] = {{"", true}, {"x", false}, {"1.5", true}, {"true", true}, {"2", false}, {"", true}};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(values[i].name, rows[i].key);
        EXPECT_EQ(values[i].value, expected[i].value) << rows[i].key;
        EXPECT_EQ(values[i].unset, expected[i].disabled) << rows[i].key;
        // Creating a record does not count as an edit by the user, so both marks have to be off
        // after the first draw.
        EXPECT_FALSE(values[i].edited || values[i].secondFlag);
    }
    EXPECT_EQ(values[0].storage, Row::kMarkAttribute);
    EXPECT_EQ(values[0].conditions, std::vector<std::string>{"named"});
    EXPECT_TRUE(values[0].keep);

    // A text longer than the field's buffer is shown cut but kept whole while it is only drawn.
    values[0].value = std::string(1500, 'a');
    // The text goes through a fixed buffer for display. Writing the buffer back without an edit
    // would shorten the stored value, which the size check below would show.
    Frame([&]() { editor->EditProperty(values, rows[0].kind, "plain", "", 0, 0, 0, rows[0], rows); });
    EXPECT_EQ(values[0].value.size(), 1500u);

    // A later draw finds the record and clears its changed-now mark.
    values[1].secondFlag = true;
    Frame([&]() { editor->EditProperty(values, rows[1].kind, "named", "", 1, 0, 0, rows[1], rows); });
    EXPECT_EQ(values.size(), rows.size());
    EXPECT_FALSE(values[1].secondFlag);
}

TEST_F(ItemPanelsTest, ACheckBoxFillsItsValueAndSwitchesOnItsLinkedValues)
{
    // The check box "glow" links to three names, and each takes another path on ticking: "power"
    // has a row but no record, "light" has both, and "colour" has neither.
    std::vector<Row> schema = {MakeRow("glow", Row::kCheck), MakeRow("power", Row::kInt), MakeRow("light", Row::kText)};
    schema[0].mark = Row::kMarkAttribute;
    schema[0].sets = {{"power", "3"}, {"colour", "red"}, {"light", ""}};
    // The minimum of 4 differs from the linked "3" on purpose, so the checks can tell whether a
    // text came from the link or from the row.
    schema[1].min = 4.0f;
    schema[1].mark = Row::kMarkParam;
    // "light" is present and disabled beforehand. It holds index 0, so the record made for "glow"
    // lands at index 1, which is the index drawFound passes.
    std::vector<Data> values = {Data()};
    values[0].name = "light";
    values[0].value = "warm";
    values[0].unset = true;
    Row& row = schema[0];
    const auto draw = [&]() { editor->EditProperty(values, row.kind, row.key, "", -1, 0, 0, row, schema); };
    // The record is made by the first frame; later frames find it.
    Frame(draw);
    ASSERT_EQ(values.size(), 2u);
    const auto drawFound = [&]() { editor->EditProperty(values, row.kind, row.key, "", 1, 0, 0, row, schema); };
    // Ticking fills the record's empty text and handles the linked names in the same click.
    ASSERT_TRUE(ClickItem(drawFound, HostId("glow")));
    EXPECT_FALSE(values[1].unset);
    EXPECT_EQ(values[1].value, "true") << "an own attribute with no other row of its name";
    EXPECT_TRUE(values[1].edited);
    EXPECT_FALSE(values[0].unset) << "a linked value present is switched on";
    ASSERT_EQ(values.size(), 3u) << "\"colour\" has no schema row and is not added";
    // The added record takes the link's text "3" even though it is below the row's minimum of 4,
    // and its storage comes from the "power" row. It is added disabled, unlike "light", which was
    // there already and is switched on with its text untouched.
    EXPECT_EQ(values[2].name, "power");
    EXPECT_EQ(values[2].value, "3");
    EXPECT_TRUE(values[2].unset);
    EXPECT_EQ(values[2].storage, Row::kMarkParam);
    // Unticking keeps the text and disables the value.
    ASSERT_TRUE(ClickItem(drawFound, HostId("glow")));
    EXPECT_TRUE(values[1].unset);
    EXPECT_EQ(values[1].value, "true");

    // The fill comes from another row of the name first.
    Row other = MakeRow("power", Row::kCheck);
    // The row passed in is a check named "power", but the schema holds an integer row of that
    // name. That row's start text is used: it has no default, so its minimum gives "4".
    EXPECT_EQ(WorldEditor::CheckFillValue(other, schema, true), "4");
    // No schema row is called "free", so the row's own default is taken as it stands.
    // PropertyStartText would have turned "yes" into an empty text for a check row.
    Row noOther = MakeRow("free", Row::kCheck, "yes");
    EXPECT_EQ(WorldEditor::CheckFillValue(noOther, schema, true), "yes");
}

TEST_F(ItemPanelsTest, ListsAreBuiltWhenEmptyAndAfterwardsOnlyByTheirButton)
{
    dir.Write("data/a_list.txt", "");
    dir.Write("data/b_list.txt", "");
    Row files = MakeRow("pick", Row::kFileList);
    files.folder = "data/*_list.txt";
    // The vector holds a copy of the row, and the lambdas pass schema[0], so the options that a
    // draw builds are read from there and not from the local row.
    std::vector<Row> schema = {files};
    std::vector<Data> values;
    const auto draw = [&]() { editor->EditProperty(values, Row::kFileList, "pick", "", -1, 0, 0, schema[0], schema); };
    Frame(draw);
    // An empty entry comes first, followed by the two files.
    ASSERT_EQ(schema[0].options.size(), 3u);
    EXPECT_EQ(schema[0].options[0], "");
    // Two entries are put in where the folder would give three, so the size alone shows whether a
    // draw has rebuilt the list.
    schema[0].options = {"", "stale"};
    const auto drawFound = [&]() {
        editor->EditProperty(values, Row::kFileList, "pick", "", 0, 0, 0, schema[0], schema);
    };
    Frame(drawFound);
    EXPECT_EQ(schema[0].options.size(), 2u) << "a built list waits for its button";
    // ImGui hashes a label from "###" onwards, so the visible "R" does not matter for the id; the
    // key at the end keeps the buttons of different rows apart.
    ASSERT_TRUE(ClickItem(drawFound, HostId("R###refresh_button_pick")));
    EXPECT_EQ(schema[0].options.size(), 3u);

    // A linked skeleton that the editor does not know keeps the list as it was.
    Row ani = MakeRow("ani", Row::kAni);
    // The list depends on the record named here: its value names the skeleton, and source_cache
    // holds the name used last. "old" differs from the record's value, so this draw sees a changed
    // source.
    ani.source_key = "spine";
    ani.options = {"", "walk"};
    ani.source_cache = "old";
    std::vector<Row> aniSchema = {ani};
    std::vector<Data> aniValues = {Data()};
    aniValues[0].name = "spine";
    aniValues[0].value = "unknown_skeleton";
    Frame([&]() { editor->EditProperty(aniValues, Row::kAni, "ani", "", -1, 0, 0, aniSchema[0], aniSchema); });
    EXPECT_EQ(aniSchema[0].options, (std::vector<std::string>{"", "walk"}));
    // The new name is remembered even though no skeleton was found for it and the options were
    // left alone.
    EXPECT_EQ(aniSchema[0].source_cache, "unknown_skeleton");
}

TEST_F(ItemPanelsTest, TheClassWalkFiltersRowsAndWarnsAboutUncoveredValues)
{
    // A new item already carries three flag records, "no_shop", "no_char_inv" and "no_inv". They
    // take indices 0 to 2 and explain the numbers used further down.
    WorldEditor::ResourceData* item = editor->CreateItem("pick", "equip");
    item->resourceElement.SetAttribute("class", "axe");
    // With an "equip" item of class "axe", "weight" and "sharp" pass the filters. "food" fails by
    // category, "armour" by class and "hidden" by its flag, while the separator has no key to make
    // a record for. "edge" passes the first two filters but depends on "sharp".
    std::vector<Row> schema = {MakeRow("weight", Row::kFloat), MakeRow("", Row::kSeparator),
                               MakeRow("sharp", Row::kCheck),  MakeRow("edge", Row::kFloat),
                               MakeRow("food", Row::kText),    MakeRow("armour", Row::kText),
                               MakeRow("hidden", Row::kText)};
    schema[0].application = "equip";
    schema[3].requires_ = {"sharp"};
    schema[4].application = "food";
    schema[5].classes = {"helmet"};
    schema[6].hidden = 1;
    editor->itemSchema = schema;
    editor->selectedResource = item;
    // "edge" is added by hand as record 3, because a row whose requirement fails gets no new
    // record; the test needs one to see what happens to an existing value.
    item->properties.push_back(Data());
    item->properties.back().name = "edge";
    item->properties.back().value = "2";
    Frame([&]() { editor->DrawClassProperties(); });
    std::vector<std::string> names;
    for (const Data& value : item->properties)
        names.push_back(value.name);
    // Existing records keep their places, and new ones follow in schema order. That puts "weight"
    // at index 4 and "sharp" at 5.
    EXPECT_EQ(names, (std::vector<std::string>{"no_shop", "no_char_inv", "no_inv", "edge", "weight", "sharp"}))
        << "rows of another category, class or requirement, and skipped rows, get no record";
    // "sharp" was created just before in the same draw with an empty text equal to its default, so
    // it is disabled and does not satisfy the requirement.
    EXPECT_TRUE(item->properties[3].unset) << "a failed requirement disables the value";

    // The three flags of a new item are named by no row: the warning, until "skip" rows list them.
    EXPECT_TRUE(editor->ItemHasUncoveredValues(*item, "equip"));
    // Listing two of the three flags is not enough: one enabled value without cover keeps the
    // warning up.
    editor->itemSkipKeys = {"no_shop", "no_char_inv"};
    EXPECT_TRUE(editor->ItemHasUncoveredValues(*item, "equip"));
    editor->itemSkipKeys.push_back("no_inv");
    EXPECT_FALSE(editor->ItemHasUncoveredValues(*item, "equip"));
    EXPECT_FALSE(editor->ItemHasUncoveredValues(*item, "food")) << "disabled values count for nothing";
    // Index 4 is "weight", which the first draw left disabled. Enabling it is the sole change
    // between the two "food" checks, so it alone brings the warning back.
    item->properties[4].unset = false;
    EXPECT_TRUE(editor->ItemHasUncoveredValues(*item, "food")) << "\"weight\" has a row only for \"equip\"";
}

TEST_F(ItemPanelsTest, TheBlockSwitchesOnOffAndOnAndItsTypeChangesResetWhatTheyMust)
{
    WorldEditor::ResourceData* item = editor->CreateItem("lamp", "furniture");
    editor->SetBuildingBlock(*item, true);
    // The reference names a part inside the item, so it can be used across switching off and on
    // again, where the contents are replaced in place.
    WorldEditor::ResourceBlock& block = item->blockPart;
    ASSERT_TRUE(block.blockElement.IsValid());
    std::string printed;
    block.blockElement.ToString(printed);
    // The whole text is compared, so the names, the starting values and the order of the
    // attributes are fixed by this line.
    EXPECT_EQ(printed, "<block name=\"lamp\" atlas=\"\" build=\"3\" extract=\"3\" type=\"simple\" />\n");
    EXPECT_EQ(block.text1, "simple");
    // A new block starts with one drop, the item itself, and the item's "build" attribute names
    // the block in return. Both links have to be undone when the block is switched off.
    ASSERT_EQ(block.drops.size(), 1u);
    EXPECT_EQ(block.drops[0].name, "lamp");
    EXPECT_STREQ(item->resourceElement.GetAttributeText("build"), "lamp");

    // Entity: an item element in the empty items document, which gets its root.
    editor->SetBlockType(*item, "entity");
    ASSERT_TRUE(block.entity.itemElement.IsValid());
    EXPECT_STREQ(editor->itemsXml.GetRoot().GetName(), "root");
    EXPECT_EQ(block.entity.text, "lamp");
    // Back to a tileset type: the item goes; between tileset types the tileset stays.
    editor->SetBlockType(*item, "wall");
    EXPECT_FALSE(block.entity.itemElement.IsValid());
    // The entity's element has to leave the document as well, since clearing the handle alone
    // would leave it to be saved.
    EXPECT_FALSE(editor->itemsXml.GetRoot().GetFirstChild().IsValid());
    // The block is filled with one thing of each sort before going from wall to roof: the tileset
    // path, an image with its picture, a logic child "events" and a tile child "wall". The checks
    // show that the path and "events" stay and the rest goes.
    block.text0 = "gfx/atlas";
    block.names = {"gfx/a"};
    block.images = {nullptr};
    block.blockElement.AddChild("events");
    block.blockElement.AddChild("wall");
    editor->SetBlockType(*item, "roof");
    EXPECT_EQ(block.text0, "gfx/atlas");
    EXPECT_TRUE(block.names.empty() && block.images.empty());
    EXPECT_STREQ(block.blockElement.GetFirstChild().GetName(), "events");
    EXPECT_FALSE(block.blockElement.GetFirstChild().GetNext().IsValid()) << "only the logic children stay";
    EXPECT_STREQ(block.blockElement.GetAttributeText("type"), "roof");
    editor->SetBlockType(*item, "simple");
    // "simple" uses no tileset, so the path that survived the move from wall to roof is dropped
    // here.
    EXPECT_EQ(block.text0, "");
    // The earlier type changes may have set this mark, so it is cleared to let the next call be
    // judged alone.
    item->changed = false;
    editor->SetBlockType(*item, "simple");
    EXPECT_FALSE(item->changed) << "the same type changes nothing";

    editor->SetBuildingBlock(*item, false);
    EXPECT_FALSE(block.blockElement.IsValid());
    EXPECT_FALSE(editor->blocksXml.GetRoot().GetFirstChild().IsValid());
    EXPECT_TRUE(block.drops.empty());
    // GetAttributeText gives an empty text here, so the item no longer points at a block that has
    // been removed.
    EXPECT_STREQ(item->resourceElement.GetAttributeText("build"), "");
    EXPECT_TRUE(block.name.empty());
    editor->SetBuildingBlock(*item, true);
    ASSERT_TRUE(block.blockElement.IsValid());
    // One drop again, not two: the second switching on starts from nothing and does not add to the
    // earlier list.
    EXPECT_EQ(block.drops.size(), 1u) << "a fresh block";
}

TEST_F(ItemPanelsTest, RemovingTheSecondOfThreeImagesKeepsPathsAndPicturesPaired)
{
    std::vector<std::string> files = {"gfx/a", "gfx/b", "gfx/c"};
    // Pictureless entries draw plain buttons; the paths tell the pairs apart.
    std::vector<engImage*> images = {nullptr, nullptr, nullptr};
    bool changed = false;
    // The row reports a change just in the frame where it happens, and a click takes many frames,
    // so the results are gathered with |=.
    const auto draw = [&]() {
        changed |= editor->DrawImageRow(files, images, "block image context", "add image##add new block image");
    };
    Frame(draw);
    // The picture button is drawn inside a pushed id, so its hash is seeded with the id of
    // "block_image_preview 1", where 1 is the zero-based index of the second image. The length 0
    // tells ImHashStr to read up to the terminator.
    const ImGuiID second = ImHashStr("##image", 0, HostId("block_image_preview 1"));
    // The right click opens the context menu of that image, a window of its own that the ordinary
    // scan does not cover.
    ASSERT_TRUE(ClickItem(draw, second, true));
    // ImGui names popups "##Popup_" plus a hash, so the menu is found by its prefix. The Active
    // test leaves out windows kept from earlier frames.
    ImGuiWindow* menu = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->Active && std::string(window->Name).find("##Popup_") == 0)
            menu = window;
    ASSERT_NE(menu, nullptr);
    const ImGuiID remove = menu->GetID("Remove Image");
    bool clicked = false;
    // The scan goes down the menu in steps of 4, at a fixed 20 pixels from its left edge, because
    // entries span the menu's width. The click itself is one frame with the button down and one
    // with it up.
    for (float y = menu->Pos.y + 2.0f; y < menu->Pos.y + menu->Size.y && !clicked; y += 4.0f)
    {
        const ImVec2 at(menu->Pos.x + 20.0f, y);
        Frame(draw, at);
        if (ImGui::GetCurrentContext()->HoveredId == remove)
        {
            Frame(draw, at, true);
            Frame(draw, at);
            clicked = true;
        }
    }
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(changed);
    EXPECT_EQ(files, (std::vector<std::string>{"gfx/a", "gfx/c"}));
    // All three pictures are null, so their number is what can be checked: it has to shrink
    // together with the paths, or the index would pair a path with the wrong picture.
    EXPECT_EQ(images.size(), 2u);
}

// A dialog that picks one file of a folder.
class PickingDialog : public IFileDialog
{
public:
    // Stores the request so that a test can check the folder, the patterns and the multiple choice
    // flag the editor asked for. Returning true reports that a choice was made.
    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override
    {
        asked = request;
        choice.folder = folder;
        choice.names = {name};
        return true;
    }
    FileDialogRequest asked;
    std::string folder;
    std::string name;
};

TEST_F(ItemPanelsTest, TheHeadPicksAndClearsIconsAndOffersTheSlotOnlyForEquipment)
{
    dir.Write("gfx/item_icons/axe.png", "");
    PickingDialog dialog;
    // The dialog answers with an absolute folder and a bare file name, while the editor has to
    // store a path relative to the working directory, "gfx/item_icons/axe.png".
    dialog.folder = dir.Path() + "/gfx/item_icons";
    dialog.name = "axe.png";
    FileDialogs::SetDialog(&dialog);
    WorldEditor::ResourceData* item = editor->CreateItem("axe", "mining");
    editor->selectedResource = item;
    // Both marks are cleared after the item is created, so that finding them set later proves that
    // picking the icon did it.
    item->changed = false;
    editor->resourcesChanged = false;
    const auto draw = [&]() { editor->DrawItemProperties(); };
    Frame(draw);
    ASSERT_TRUE(ClickItem(draw, ImHashStr("##image", 0, HostId("icon_preview"))));
    EXPECT_EQ(dialog.asked.initialFolder, "gfx/item_icons");
    EXPECT_EQ(dialog.asked.patterns, std::vector<std::string>{"*.png"});
    EXPECT_STREQ(item->resourceElement.GetAttributeText("file"), "gfx/item_icons/axe.png");
    // The path is kept in two places, the item's element and the block part's preview, and picking
    // has to update both.
    EXPECT_EQ(item->blockPart.previewFile, "gfx/item_icons/axe.png");
    EXPECT_NE(item->icon, nullptr);
    EXPECT_TRUE(item->changed);
    EXPECT_TRUE(editor->resourcesChanged);
    ASSERT_TRUE(ClickItem(draw, HostId("Clear Icon")));
    EXPECT_STREQ(item->resourceElement.GetAttributeText("file"), "");
    EXPECT_EQ(item->icon, nullptr);
    // Without a "file" child, "Clear Second Icon" changes no element.
    ASSERT_TRUE(ClickItem(draw, HostId("Clear Second Icon")));
    // An absent child must stay absent: clearing must not create an empty "file" element as a side
    // effect.
    EXPECT_FALSE(item->resourceElement.GetChild("file").IsValid());

    const ImGuiID slot = HostId("equipment slot (item type)");
    // Returns at the first frame where the id is hovered. A false answer means that all 1650
    // positions were tried, 66 rows by 25 columns.
    const auto hovers = [&](ImGuiID id) {
        for (float y = 4.0f; y < 400.0f; y += 6.0f)
            for (float x = 4.0f; x < 500.0f; x += 20.0f)
            {
                Frame(draw, ImVec2(x, y));
                if (ImGui::GetCurrentContext()->HoveredId == id)
                    return true;
            }
        return false;
    };
    EXPECT_FALSE(hovers(slot)) << "a mining item has no slot";
    // Changing the attribute is enough, because the panel reads the category again on each draw;
    // neither the item nor the editor is rebuilt.
    item->resourceElement.SetAttribute("application", "equip");
    EXPECT_TRUE(hovers(slot));
    // The dialog is a local of this test, so the shared pointer is reset before it goes out of
    // scope.
    FileDialogs::SetDialog(nullptr);
}

TEST_F(ItemPanelsTest, TheBlockPanelsGatesImagesAndTileset)
{
    dir.Write("gfx/blocks/a.png", "");
    dir.Write("gfx/blocks/b.png", "");
    PickingDialog dialog;
    dialog.folder = dir.Path() + "/gfx/blocks";
    dialog.name = "a.png";
    FileDialogs::SetDialog(&dialog);
    WorldEditor::ResourceData* item = editor->CreateItem("lamp", "equip");
    editor->selectedResource = item;
    const auto draw = [&]() { editor->DrawBuildingBlockProperties(); };
    // The panel's child region holds the items.
    const auto inPanel = [&](const char* label) {
        // A frame is drawn first so that the child window exists and is active. Child windows are
        // named after their parent, hence the "host/" prefix, and seed their own ids, which is why
        // HostId would give the wrong result here.
        Frame(draw);
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if (window->Active && (window->Flags & ImGuiWindowFlags_ChildWindow) &&
                std::string(window->Name).rfind("host/", 0) == 0)
                return window->GetID(label);
        return ImGuiID(0);
    };
    const auto hovers = [&](ImGuiID id) {
        for (float y = 4.0f; y < 300.0f; y += 6.0f)
            for (float x = 4.0f; x < 600.0f; x += 20.0f)
            {
                Frame(draw, ImVec2(x, y));
                if (ImGui::GetCurrentContext()->HoveredId == id)
                    return true;
            }
        return false;
    };
    // The id is a hash of the label, so it can be computed while the check box is not drawn. The
    // same id then serves for the two refusals and for the click that succeeds.
    const ImGuiID enable = inPanel("enable building block");
    EXPECT_FALSE(hovers(enable)) << "an equipment item gets only the message";
    // From here the category allows a block, so the read-only flag is the one remaining reason for
    // the check box to be missing.
    item->resourceElement.SetAttribute("application", "block");
    item->blockPart.flag0 = true;
    EXPECT_FALSE(hovers(enable)) << "a read-only block gets only the warning";
    item->blockPart.flag0 = false;
    ASSERT_TRUE(ClickItem(draw, enable));
    WorldEditor::ResourceBlock& block = item->blockPart;
    ASSERT_TRUE(block.blockElement.IsValid());
    EXPECT_EQ(block.text1, "simple");

    // "add image" takes every picked file, in order, paired with its picture.
    ASSERT_TRUE(ClickItem(draw, inPanel("add image##add new block image")));
    EXPECT_EQ(block.names, (std::vector<std::string>{"gfx/blocks/a.png"}));
    EXPECT_EQ(block.images.size(), 1u);
    EXPECT_TRUE(dialog.asked.multiSelect);
    EXPECT_EQ(dialog.asked.initialFolder, "gfx/blocks");

    // A tileset type: the picked atlas and its picture; the type change dropped the images.
    editor->SetBlockType(*item, "wall");
    EXPECT_TRUE(block.names.empty() && block.images.empty());
    // The dialog now picks the other file, so the path checked below cannot be a remainder of the
    // image added earlier.
    dialog.name = "b.png";
    Frame(draw);
    // The atlas preview is also a button inside a pushed id, this time seeded from the child
    // window.
    ASSERT_TRUE(ClickItem(draw, ImHashStr("##image", 0, inPanel("atlas_image_preview"))));
    EXPECT_EQ(block.text0, "gfx/blocks/b.png");
    EXPECT_NE(block.ownedImage, nullptr);
    ASSERT_TRUE(ClickItem(draw, inPanel("Reload Image")));
    EXPECT_NE(block.ownedImage, nullptr) << "the picture stays, to be read again when drawn";
    FileDialogs::SetDialog(nullptr);
}

TEST_F(ItemPanelsTest, TheDropTableClampsCountsPastesAndRemoves)
{
    WorldEditor::ResourceData* item = editor->CreateItem("lamp", "block");
    editor->SetBuildingBlock(*item, true);
    editor->selectedResource = item;
    WorldEditor::ResourceBlock& block = item->blockPart;
    // The fields are name, least count, greatest count and chance. Drawing raises 0 to 1 and then
    // -2 up to that 1; for coal the greatest count 1 is raised to the least count 3.
    block.drops = {{"stone", 0, -2, 100.0f}, {"coal", 3, 1, 50.0f}};
    editor->resourcesChanged = false;
    const auto draw = [&]() { editor->DrawBlockDrops(); };
    Frame(draw);
    EXPECT_EQ(block.drops[0].minCount, 1);
    EXPECT_EQ(block.drops[0].maxCount, 1);
    EXPECT_EQ(block.drops[1].maxCount, 3);
    // The correction happens while drawing, without a click, and still has to mark the resources
    // as changed so that the new counts get saved.
    EXPECT_TRUE(editor->resourcesChanged);

    ASSERT_TRUE(ClickItem(draw, HostId("Copy###copy_drop_clipboard")));
    EXPECT_TRUE(editor->clipboard.HasKind("drop"));
    // A count of 1 and a chance of 100 are left out, so stone is written as its bare name. Coal
    // has equal counts of 3, written once, followed by its chance.
    EXPECT_EQ(editor->clipboard.Get("drop"), "stone,coal-3-50");
    ASSERT_TRUE(ClickItem(draw, HostId("Paste###paste_drop_clipboard")));
    ASSERT_EQ(block.drops.size(), 4u) << "pasted after the drops there were";
    EXPECT_EQ(block.drops[2].name, "stone");
    // Index 3 is the pasted coal, so the chance has made the way through the text and back.
    EXPECT_EQ(block.drops[3].chance, 50.0f);
}
} // namespace
