// The items editor's previews: the skin preview's rule (disabled values count for nothing) and
// its draw callback in the window's commands, the tile arrangement of each block type, and the
// block preview shown only for an editable block, its slider's scale kept across records.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engImage.h"
#include "framework/engXml.h"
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

// Draws the items editor's previews in frames without input and judges them by what they leave in
// ImGui: the callbacks and vertices of the host window's draw list and the id of the last item
// submitted. The first fixture selects an empty record, which a test fills before calling Frame;
// rules that need no drawing are asked of the editor's static functions directly. The fixture
// derived from it draws one preview cell and counts what that cell adds. Records are changed in
// place between frames, so what one draw builds, such as a skeleton, is still there for the next.
EditorPropertyData Value(const char* name, const char* value, bool unset = false)
{
    EditorPropertyData data;
    data.name = name;
    data.value = value;
    data.unset = unset;
    return data;
}

// Holds an editor with one selected, empty record. Tests set just the fields their case needs, and
// the previews read them afresh in the next frame.
class ItemPreviewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        WorldEditor::SetOpenMod("");
        ASSERT_TRUE(ImmediateGui::Setup());
        editor = new WorldEditor();
        // The element "b" is there so that a test can hand a valid block element to the record;
        // the previews treat a record without one as having no block.
        ASSERT_TRUE(editor->blocksXml.Parse("<root><block name=\"b\"/></root>"));
        editor->resources.emplace_back();
        // The selection is a pointer into the editor's own container, so it is set again whenever
        // a test adds a record.
        editor->selectedResource = &editor->resources.back();
    }
    void TearDown() override
    {
        // Drops the fixture's reference to the editor first, while ImGui and the engine are still
        // there for whatever it releases.
        editor = nullptr;
        ImmediateGui::Shutdown();
        fs::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // Draws the previews in a host window; the texts drawn and the callbacks in its commands.
    void Frame(std::vector<std::string>* callbacks = nullptr)
    {
        ImmediateGui::NewFrame(0.016f, vec2i(1, 1), false, false, false, vec2i(1200, 800));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 800));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        editor->DrawItemPreviews();
        // Has to be read before End, while the last item is still the one the previews submitted.
        lastItem = ImGui::GetItemID();
        // The commands are read while the window is still current. The pushed word is a mere
        // label: "dwarves" means that the callback's data is this editor, "other" that it is
        // something else.
        if (callbacks)
            for (const ImDrawCmd& command : ImGui::GetWindowDrawList()->CmdBuffer)
                if (command.UserCallback == &WorldEditor::DrawSkinPreviewCallback)
                    callbacks->push_back(command.UserCallbackData == editor.Get() ? "dwarves" : "other");
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // Goes through the selection at each call, so after a change of record it gives the new one.
    WorldEditor::ResourceData& Item() { return *editor->selectedResource; }
    bool WasSubmitted(ImGuiID id) const
    {
        // The slider is the last item the previews draw.
        return lastItem == id;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    ImGuiID lastItem = 0;
    fs::path m_previous;
};

TEST_F(ItemPreviewsTest, TheSkinPreviewNeedsAnEquipTypeWithASkinOrASetSkinValue)
{
    // An equip type and a skin file count just as a pair. A "dskin" or "spine" value is enough by
    // itself, provided it is enabled and not empty.
    const struct
    {
        const char* what;
        const char* equipType;
        const char* skinFile;
        std::vector<EditorPropertyData> values;
        bool shown;
    } cases[] = {
        {"nothing", "", "", {}, false},
        {"type without skin file", "body", "", {}, false},
        {"skin file without type", "", "gfx/equip_skins/a", {}, false},
        {"type and skin file", "body", "gfx/equip_skins/a", {}, true},
        {"dskin", "", "", {Value("dskin", "coat")}, true},
        {"disabled dskin", "body", "", {Value("dskin", "coat", true)}, false},
        {"empty spine", "", "", {Value("spine", "")}, false},
        {"spine", "", "", {Value("spine", "axe")}, true},
    };
    for (const auto& c : cases)
    {
        WorldEditor::ResourceData item;
        item.equipType = c.equipType;
        item.skinFile = c.skinFile;
        item.properties = c.values;
        EXPECT_EQ(WorldEditor::ShowsSkinPreview(item), c.shown) << c.what;
    }

    // Shown: one callback with the editor as its data, in the window's commands.
    Item().properties = {Value("spine", "axe")};
    std::vector<std::string> callbacks;
    Frame(&callbacks);
    EXPECT_EQ(callbacks, std::vector<std::string>{"dwarves"});
    // Frame appends to the vector, so the first result has to be cleared or it would look like a
    // second callback.
    callbacks.clear();
    Item().properties.clear();
    Frame(&callbacks);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(ItemPreviewsTest, EachBlockTypeHasItsTileArrangement)
{
    // A copy of the fields under test, with the kind as a string so that it is compared by its
    // text. The defaulted operator compares the fields together, which lets whole arrangements be
    // checked at once.
    struct Tile
    {
        std::string kind;
        int32_t variant;
        int32_t column;
        int32_t cellRow;
        bool mirrored;
        int32_t row;
        bool operator==(const Tile&) const = default;
    };
    const auto tiles = [](const char* type) {
        std::vector<Tile> out;
        for (const WorldEditor::PreviewTile& t : WorldEditor::BlockPreviewTiles(type))
            out.push_back({t.kind, t.variant, t.column, t.cellRow, t.mirrored, t.row});
        return out;
    };
    // Three columns by two rows with the middle of the lower row left open: column 1, cell row 1
    // has no tile, as that is the inside of the room.
    EXPECT_EQ(tiles("wall"), (std::vector<Tile>{{"corner_left", 0, 0, 0, false, 0},
                                                {"ceiling", 0, 1, 0, false, 0},
                                                {"corner_right", 0, 2, 0, false, 0},
                                                {"wall_left", 0, 0, 1, false, 0},
                                                {"wall_right", 0, 2, 1, false, 0}}));
    // The two middle tiles share a kind but differ in variant, 0 and 1, so they do not have to
    // look alike.
    EXPECT_EQ(tiles("roof"), (std::vector<Tile>{{"roof_left", 0, 0, 0, false, 0},
                                                {"roof_tile", 0, 1, 0, false, 0},
                                                {"roof_tile", 1, 2, 0, false, 0},
                                                {"roof_right", 0, 3, 0, false, 0}}));
    const std::vector<Tile> bridge = tiles("bridge");
    ASSERT_EQ(bridge.size(), 9u);
    EXPECT_EQ(bridge[3], (Tile{"bridge_edge", 0, 3, 0, true, 0})) << "the far edge is mirrored";
    // The two row fields are separate: this column stands in cell row 1 and also has row 1, while
    // the column's bottom further down is in cell row 3 with row 0.
    EXPECT_EQ(bridge[7], (Tile{"bridge_column", 0, 2, 1, false, 1}));
    EXPECT_EQ(bridge[4].row, 1);
    const std::vector<Tile> column = tiles("column");
    ASSERT_EQ(column.size(), 5u);
    EXPECT_EQ(column[3], (Tile{"column_bottom", 0, 0, 3, false, 0}));
    EXPECT_EQ(column[4].column, -1) << "the base stands beside the column";
    // Types without an arrangement give an empty list, not an error.
    EXPECT_TRUE(tiles("simple").empty());
    EXPECT_TRUE(tiles("gate").empty());
    // The roof's corners are placed down and to the side and scaled.
    EXPECT_STREQ(WorldEditor::BlockPreviewTiles("roof")[0].placement, "draw_align=down|right,scale=1.56,scale_xaxis");
}

TEST_F(ItemPreviewsTest, TheBlockPreviewNeedsAnEditableBlockAndKeepsItsScale)
{
    // Draws a frame and then asks whether the slider came last. The label begins with "###", so
    // the id does not depend on the caption shown.
    const auto sliderDrawn = [&]() {
        Frame();
        return WasSubmitted(ImGui::FindWindowByName("host")->GetID("###preview scale"));
    };
    EXPECT_FALSE(sliderDrawn()) << "no block";
    Item().blockPart.blockElement = editor->blocksXml.GetRoot().GetChild("block");
    Item().blockPart.flag0 = true;
    EXPECT_FALSE(sliderDrawn()) << "a read-only block";
    Item().blockPart.flag0 = false;
    // The block is the same for each type and has no tileset or images, so a type with nothing to
    // draw must still get as far as the slider.
    for (const char* type : {"simple", "solid block", "wall", "roof", "bridge", "column", "entity", "gate"})
    {
        Item().blockPart.text1 = type;
        EXPECT_TRUE(sliderDrawn()) << type << ": without a tileset only the captions and the slider";
    }
    // The function returns a reference to a scale shared outside the record. Zero is the extreme
    // case, in which the cells have no size but the slider must still be drawn.
    WorldEditor::BlockPreviewScale() = 0.0f;
    Item().blockPart.text1 = "simple";
    EXPECT_TRUE(sliderDrawn()) << "scale 0 collapses the cells";
    editor->resources.emplace_back();
    editor->selectedResource = &editor->resources.back();
    Frame();
    EXPECT_EQ(WorldEditor::BlockPreviewScale(), 0.0f) << "the scale survives a change of record";
    // The value is not part of the editor instance, so it is set to 1 for tests that run later in
    // the same process.
    WorldEditor::BlockPreviewScale() = 1.0f;
}
} // namespace

namespace
{
// Reuses the editor and record of the other fixture but calls the drawing of one cell directly,
// without the panel around it.
class ItemPreviewCellTest : public ItemPreviewsTest
{
protected:
    // The vertices and callbacks one call of the cell adds to the host window's draw list.
    void Cell(int32_t imageIndex, size_t& vertices, size_t& callbacks)
    {
        ImmediateGui::NewFrame(0.016f, vec2i(1, 1), false, false, false, vec2i(1200, 800));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The window's own background may already have vertices in the list, so the cell's share
        // is taken as a difference.
        const int before = list->VtxBuffer.Size;
        editor->DrawItemPreview(vec2f(100.0f, 100.0f), 80.0f, false, false, imageIndex);
        vertices = static_cast<size_t>(list->VtxBuffer.Size - before);
        callbacks = 0;
        for (const ImDrawCmd& command : list->CmdBuffer)
            callbacks += command.UserCallback != nullptr ? 1 : 0;
        ImGui::End();
        ImmediateGui::EndFrame();
    }
};
} // namespace

TEST_F(ItemPreviewCellTest, ImagesSkeletonsAndEffectOffsetsOfTheCell)
{
    // One number serves both axes, and a minus is a sign, so "0.5,-1" gives 0.5 and -1. An empty
    // text gives no offset.
    const struct
    {
        const char* text;
        vec2f offset;
    } offsets[] = {{"0.5", {0.5f, 0.5f}}, {"0.5,-1", {0.5f, -1.0f}}, {"", {0.0f, 0.0f}}};
    for (const auto& o : offsets)
        EXPECT_EQ(WorldEditor::EffectOffset(o.text), o.offset) << o.text;

    // An entity without "spine" draws its first image, all of them with "draw_all".
    auto& block = Item().blockPart;
    block.text1 = "entity";
    for (int i = 0; i < 3; ++i)
        block.entity.images.push_back({"", new engImage(), ""});
    size_t vertices = 0;
    size_t callbacks = 0;
    Cell(0, vertices, callbacks);
    // An image is one quad of four vertices, so the count tells how many were drawn: 4 for one
    // image and 12 for three. The "draw_all" value is empty and still works, as its presence is
    // what counts.
    EXPECT_EQ(vertices, 4u);
    block.entity.entityProperties = {Value("draw_all", "")};
    Cell(0, vertices, callbacks);
    EXPECT_EQ(vertices, 12u);

    // Block images: one, whatever the index (taken modulo their count).
    block.text1 = "simple";
    for (int i = 0; i < 3; ++i)
        block.images.push_back(new engImage());
    // Index 5 with three images gives 5 modulo 3 = 2, the last one, so an index past the end is
    // allowed.
    Cell(5, vertices, callbacks);
    EXPECT_EQ(vertices, 4u);
    // The pictures were created by this test and are deleted by it; clearing the list right after
    // keeps the next draws from touching them.
    for (engImage* image : block.images)
        delete image;
    block.images.clear();

    // A skeleton: made once, kept while only "spine_skin" changes, made again when "spine" does.
    dir.Write("gfx/spine/door/door.json",
              R"({"bones":[{"name":"root"}],"slots":[],"skins":[{"name":"default","attachments":[]}],)"
              R"("animations":[{"name":"open","bones":[]}]})");
    // The entry's node points into this document, so it has to stay alive as long as the entry is
    // used.
    engXml animations;
    ASSERT_TRUE(animations.Parse("<root><door/></root>"));
    EditorAnimationSpine door;
    door.name = "door";
    door.path = "gfx/spine/door";
    door.json = "door.json";
    door.node = animations.GetRoot().GetChild("door");
    editor->allAnimations = {door};
    block.blockProperties = {Value("spine", "door"), Value("spine_skin", "default")};
    Cell(0, vertices, callbacks);
    SpineAnimationEntity* first = block.animation;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(callbacks, 1u) << "the skeleton is drawn by a callback";
    // The cell reacts to the changed-now mark, not to a comparison of texts. No property widget
    // runs here to set or clear it, so the test does both by hand.
    block.blockProperties[1].secondFlag = true;
    Cell(0, vertices, callbacks);
    EXPECT_EQ(block.animation, first) << "a new skin is put on the same skeleton";
    block.blockProperties[1].secondFlag = false;
    block.blockProperties[0].secondFlag = true;
    Cell(0, vertices, callbacks);
    // Just the presence is checked, because a skeleton made after the old one was freed may get
    // the same address.
    EXPECT_NE(block.animation, nullptr);
    block.blockProperties[0].secondFlag = false;
    // A name no entry has leaves the cell without a skeleton.
    block.blockProperties[0].value = "gone";
    // The mark is needed together with the new name, since the mark is what makes the cell look
    // the skeleton up again.
    block.blockProperties[0].secondFlag = true;
    Cell(0, vertices, callbacks);
    EXPECT_EQ(block.animation, nullptr);
    EXPECT_EQ(callbacks, 0u);
}
