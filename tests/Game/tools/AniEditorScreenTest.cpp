// The frame-animation editor's screen and pointer through the recording engine: the background,
// the preview's guides, the status and help texts, the layer list with its scroll marks and group
// columns, the selection figures, the wheel's zoom and list scrolling, clicks in the list and on
// overlapping layers, and drags with their threshold.
#include "Source/Game/render/Scale.h"
#include "tests/Game/tools/AniEditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using anitest::AniEditorFixture;
using anitest::DrawnText;
using anitest::Texts;

namespace
{
constexpr float kListX = 1024.0f - 250.0f;
constexpr float kListY = 140.0f;

class AniEditorScreenTest : public AniEditorFixture
{
public:
    void DrawFrame()
    {
        engine.calls.clear();
        Texts().clear();
        editor->Draw();
    }
    // The texts of one font at one place.
    static bool DrawnAt(const std::string& text, float x, float y, float scale = 0.0f, float angle = 0.0f)
    {
        for (const DrawnText& t : Drawn(text))
            if (t.x == x && t.y == y && (scale == 0.0f || t.scale == scale) && t.angle == angle)
                return true;
        return false;
    }
    static std::vector<float> Numbers(const std::string& call)
    {
        std::istringstream in(call.substr(call.find(' ')));
        std::vector<float> values;
        for (float v; in >> v;)
            values.push_back(v);
        return values;
    }
    // Forty layers of one cell each at the same place.
    static std::string ManyLayers(int count)
    {
        std::string text = R"(<root><ani name="crowd" frames="1"><layers>)";
        for (int i = 0; i < count; ++i)
            text += "<layer name=\"l" + std::to_string(i) + "\" file=\"gfx/helm\"/>";
        return text + "</layers></ani></root>";
    }
    void Click(int x, int y, bool ctrl = false)
    {
        SetModifiers(false, ctrl, false);
        editor->OnPointer(AniEditor::kPointerLeftDown, x, y);
        editor->OnPointer(AniEditor::kPointerLeftUp, x, y);
        SetModifiers(false, false, false);
    }
};
} // namespace

TEST_F(AniEditorScreenTest, WithoutAnimationsOnlyTheBackgroundIsDrawnAndTheWheelStillZooms)
{
    MakeEditor(nullptr);
    DrawFrame();
    const std::vector<std::string> quads = engine.Calls("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Numbers(quads[0]), (std::vector<float>{static_cast<float>(editor->GetBackground()), 0, 0, 0, 0, 1024, 0,
                                                     1, 0, 1024, 768, 1, 1, 0, 768, 0, 1}));
    EXPECT_TRUE(engine.Calls("DrawLine").empty());
    EXPECT_TRUE(Texts().empty());
    SetCursor(100, 100);
    editor->OnPointer(AniEditor::kPointerWheel, 100, 1);
    EXPECT_FLOAT_EQ(Scale::Instance()->GetZoomEntry(Scale::kLiveZoomIndex), 1.1111112f);
}

TEST_F(AniEditorScreenTest, WheelZoomsWithinItsLimitsAndThePreviewFollows)
{
    MakeEditor();
    SetCursor(300, 300);
    editor->OnPointer(AniEditor::kPointerWheel, 300, 3);
    Scale* scale = Scale::Instance();
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 1.1111112f * 1.1111112f * 1.1111112f);
    EXPECT_EQ(scale->GetIndex(), 5);
    editor->OnPointer(AniEditor::kPointerWheel, 300, -20);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 0.3f);
    editor->OnPointer(AniEditor::kPointerWheel, 300, 1000000);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 2.5f);
    DrawFrame();
    EXPECT_FLOAT_EQ(editor->GetPreviewScale(), 17.5f);
    // Entry 0 is current only while the editor draws; entry 5 keeps the wheel's factor.
    EXPECT_EQ(scale->GetIndex(), 5);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(5), 2.5f);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(0), 1.0f);
    // The guide square is drawn at factor 1: its side is the cell size times the preview scale.
    const float side = 60.0f * 17.5f;
    const std::vector<std::string> lines = engine.Calls("DrawLine");
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Numbers(lines[0]), (std::vector<float>{512, 0, 512, 768}));
    EXPECT_EQ(Numbers(lines[1]), (std::vector<float>{0, 384, 1024, 384}));
    EXPECT_EQ(Numbers(lines[2]), (std::vector<float>{512 - side / 2, 384 - side / 2, 512 + side / 2, 384 - side / 2}));
}

TEST_F(AniEditorScreenTest, StatusHelpAndTemplateTexts)
{
    MakeEditor();
    Player()->SetOrderPosition(2);
    DrawFrame();
    ASSERT_TRUE(DrawnAt("ani: 'dwarf', layer_frame: 3, frame: 3", 20.0f, 30.0f, 0.5f));
    EXPECT_TRUE(DrawnAt("Press R - reload animations", 20.0f, 65.0f, 1.0f));
    EXPECT_TRUE(DrawnAt("Press Ctrl+N to smooth move for frames", 20.0f, 320.0f, 1.0f));
    int help = 0;
    for (const DrawnText& t : Texts())
        help += t.text.rfind("Press ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(help, 18);
    EXPECT_TRUE(Drawn("This frame is selected as template layer for adapt").empty());
    editor->OnKey(AniEditor::kKeyInsert, 1);
    DrawFrame();
    EXPECT_TRUE(DrawnAt("This frame is selected as template layer for adapt", 20.0f, 405.0f, 1.5f));
}

TEST_F(AniEditorScreenTest, ListRowsColoursAndBoxes)
{
    MakeEditor();
    Player()->GetEditableLayers()[2].show = false;
    editor->GetSelection() = {1};
    DrawFrame();
    EXPECT_TRUE(DrawnAt("Layers(3):", kListX, kListY, 1.0f));
    EXPECT_TRUE(DrawnAt("Name", kListX, kListY + 15.0f, 1.0f));
    struct Row
    {
        const char* name;
        const char* vis;
        Color4i colour;
    };
    const Row rows[] = {{"body", "vis", Color4i(255, 255, 255, 255)},
                        {"helm", "vis", Color4i(0, 0, 255, 255)},
                        {"arm", "vis", Color4i(127, 127, 127, 255)}};
    ASSERT_EQ(editor->GetRowBoxes().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        const float r = static_cast<float>(i + 1) * 30.0f;
        ASSERT_TRUE(DrawnAt(rows[i].name, kListX, kListY + r + 30.0f, 0.4f));
        ASSERT_TRUE(DrawnAt(rows[i].vis, kListX - 50.0f, kListY + r + 30.0f, 0.4f));
        EXPECT_EQ(Drawn(rows[i].name)[0].colour, rows[i].colour);
        const float w = std::trunc(10.0f * static_cast<float>(std::string(rows[i].name).size()) * 0.4f);
        const BBox& box = editor->GetRowBoxes()[static_cast<size_t>(i)].box;
        EXPECT_EQ(editor->GetRowBoxes()[static_cast<size_t>(i)].layer, i);
        EXPECT_EQ(box.GetMin(), vec2f(kListX, kListY + r + 46.0f - 14.0f));
        EXPECT_EQ(box.GetSize(), vec2f(w, 28.0f));
    }
    // A short list has no scroll marks; the boxes are outlined.
    EXPECT_TRUE(Drawn("^^^").empty());
    EXPECT_GE(engine.Calls("DrawLine 774 202 790 202").size(), 1u);
    // A layer hidden in the file says so.
    CurrentAnimation()->layers[0].show = false;
    DrawFrame();
    EXPECT_TRUE(DrawnAt("invis", kListX - 50.0f, kListY + 60.0f, 0.4f));
    EXPECT_EQ(Drawn("body")[0].colour, Color4i(127, 127, 127, 255));
}

TEST_F(AniEditorScreenTest, ALongListEndsWithATurnedMarkAndScrollsByTheWheel)
{
    MakeEditor(ManyLayers(40).c_str());
    DrawFrame();
    // The first row whose box bottom passes 668 is row 15 (r = 480).
    ASSERT_EQ(editor->GetRowBoxes().size(), 16u);
    EXPECT_TRUE(DrawnAt("l15", kListX, kListY + 480.0f + 30.0f));
    EXPECT_TRUE(Drawn("l16").empty());
    EXPECT_TRUE(DrawnAt("^^^", kListX + 12.0f - 50.0f, kListY + 480.0f + 90.0f, 0.4f, 180.0f));
    EXPECT_EQ(Drawn("^^^").size(), 1u);

    // The wheel over the list scrolls it, never above the first row.
    SetCursor(900, 300);
    editor->OnPointer(AniEditor::kPointerWheel, 900, -3);
    EXPECT_EQ(editor->GetListScroll(), 3);
    EXPECT_FLOAT_EQ(Scale::Instance()->GetCurrentZoom(), 1.0f);
    DrawFrame();
    EXPECT_TRUE(DrawnAt("^^^", kListX - 50.0f, kListY + 30.0f, 0.4f));
    EXPECT_TRUE(DrawnAt("l3", kListX, kListY + 60.0f));
    EXPECT_TRUE(Drawn("l1").empty());
    EXPECT_EQ(editor->GetRowBoxes().front().layer, 3);
    editor->OnPointer(AniEditor::kPointerWheel, 900, 10);
    EXPECT_EQ(editor->GetListScroll(), 0);

    // The last rows of a scrolled list end without the turned mark.
    editor->OnPointer(AniEditor::kPointerWheel, 900, -30);
    DrawFrame();
    EXPECT_EQ(editor->GetRowBoxes().back().layer, 39);
    EXPECT_EQ(Drawn("^^^").size(), 1u);
}

// On a screen of 300 pixels the list has room for one row: the turned mark follows it.
TEST_F(AniEditorScreenTest, OnAShortScreenTheListEndsAtItsFirstRow)
{
    engine.screenHeight = 300;
    app = std::make_unique<RecordingApp>();
    MakeEditor();
    DrawFrame();
    ASSERT_EQ(editor->GetRowBoxes().size(), 1u);
    EXPECT_TRUE(DrawnAt("^^^", kListX + 12.0f - 50.0f, kListY + 30.0f + 90.0f, 0.4f, 180.0f));
    // The last layer ends the list without the mark.
    SetCursor(900, 100);
    editor->OnPointer(AniEditor::kPointerWheel, 900, -2);
    DrawFrame();
    ASSERT_EQ(editor->GetRowBoxes().size(), 1u);
    EXPECT_EQ(editor->GetRowBoxes()[0].layer, 2);
    EXPECT_EQ(Drawn("^^^").size(), 1u) << "only the mark of the rows above";
    EXPECT_EQ(Drawn("^^^")[0].angle, 0.0f);
}

TEST_F(AniEditorScreenTest, GroupColumns)
{
    MakeEditor();
    editor->GetSelection() = {0, 2};
    editor->OnKey('4', 1);
    SetModifiers(false, false, true);
    editor->OnKey('4', 1);
    editor->GetSelection() = {1};
    editor->OnKey('2', 1);
    SetModifiers(false, false, false);
    editor->GetGroups()[0].visible = false;
    editor->GetSelection().clear();
    DrawFrame();
    // The widest name is "body"/"helm": 16 pixels.
    EXPECT_TRUE(DrawnAt("2", kListX + 16.0f, kListY + 15.0f, 0.4f));
    EXPECT_TRUE(DrawnAt("4", kListX + 26.0f, kListY + 15.0f, 0.4f));
    std::vector<DrawnText> bars = Drawn("|");
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].x, kListX + 16.0f);
    EXPECT_EQ(bars[0].y, kListY + 90.0f);
    EXPECT_EQ(bars[0].colour, Color4i(127, 127, 127, 255));
    EXPECT_EQ(bars[1].x, kListX + 26.0f);
    EXPECT_EQ(bars[1].y, kListY + 60.0f);
    EXPECT_EQ(bars[1].colour, Color4i(255, 255, 255, 255));
    EXPECT_EQ(bars[2].y, kListY + 120.0f);
}

TEST_F(AniEditorScreenTest, SelectionFigures)
{
    MakeEditor();
    DrawFrame();
    editor->GetSelection() = {1};
    Player()->SetOrderPosition(1);
    DrawFrame();
    // The helm at (11, 0), 8 by 8 pixels, at preview scale 7.
    EXPECT_GE(engine.Calls("DrawLine 561 356 617 356").size(), 1u);
    EXPECT_TRUE(DrawnAt("Position: 11,0", kListX, 65.0f, 1.0f));
    EXPECT_TRUE(DrawnAt("Angle: 5", kListX, 80.0f, 1.0f));
    EXPECT_TRUE(DrawnAt("Name: helm", kListX, 50.0f, 1.0f));
    EXPECT_TRUE(DrawnAt("Scale: 1", kListX, 95.0f, 1.0f));
    EXPECT_TRUE(DrawnAt("is show: yes", kListX, 110.0f, 1.0f));

    // Two layers, one of them invalid: the sums are divided by both; no name lines.
    editor->GetSelection() = {1, 8};
    DrawFrame();
    EXPECT_TRUE(DrawnAt("Position: 5.500000,0", kListX, 65.0f, 1.0f));
    EXPECT_TRUE(Drawn("Name: helm").empty());

    // A layer hidden on this frame ends the figures: no outline, no texts.
    Player()->GetEditableLayers()[1].moves[1].show = 0;
    editor->GetSelection() = {1};
    DrawFrame();
    EXPECT_TRUE(engine.Calls("DrawLine 561 356 617 356").empty());
    for (const char* prefix : {"Position:", "Angle:", "Name:", "Scale:", "is show:"})
        for (const DrawnText& t : Texts())
            EXPECT_NE(t.text.rfind(prefix, 0), 0u) << t.text;
}

TEST_F(AniEditorScreenTest, ClicksSelectInTheListAndStepThroughOverlappingLayers)
{
    MakeEditor();
    DrawFrame();
    // The body (140 by 280 around the centre) and the arm (42 by 84 around (512, 454)) overlap.
    Click(512, 440);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0}));
    Click(512, 440);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{2}));
    Click(512, 440);
    EXPECT_TRUE(editor->GetSelection().empty());
    Click(512, 440);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0}));
    const int32_t group = editor->GetUndoGroup();
    // A click on nothing empties the selection.
    Click(20, 700);
    EXPECT_TRUE(editor->GetSelection().empty());
    EXPECT_EQ(editor->GetUndoGroup(), group);

    // In the list: a row's box, edges included; with Ctrl the row is added and removed again.
    Click(774, 216);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0}));
    Click(790, 260, true);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0, 1}));
    Click(780, 250, true);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0}));
    Click(780, 280);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{2}));
    EXPECT_EQ(editor->GetUndoGroup(), group + 4);
    // With Ctrl a click on a layer adds it.
    Click(582, 384, true);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{2, 0}));
}

TEST_F(AniEditorScreenTest, DragsMoveTheSelectionPastTheirThreshold)
{
    MakeEditor();
    DrawFrame();
    editor->GetSelection() = {1};
    // Three pixels are still a click: the release selects by click.
    editor->OnPointer(AniEditor::kPointerLeftDown, 582, 384);
    editor->OnPointer(AniEditor::kPointerDrag, 585, 384);
    EXPECT_FALSE(editor->IsDragging());
    editor->OnPointer(AniEditor::kPointerLeftUp, 585, 384);
    // (The helm was the last one selected, so the click looks for a later layer there.)
    EXPECT_TRUE(editor->GetSelection().empty());
    EXPECT_FLOAT_EQ(Working(1, 0).x, 10.0f);
    editor->GetSelection() = {1};

    const int32_t group = editor->GetUndoGroup();
    editor->OnPointer(AniEditor::kPointerLeftDown, 582, 384);
    editor->OnPointer(AniEditor::kPointerDrag, 586, 384);
    EXPECT_TRUE(editor->IsDragging());
    EXPECT_EQ(editor->GetUndoGroup(), group + 1);
    EXPECT_FLOAT_EQ(Working(1, 0).x, 10.0f);
    editor->OnPointer(AniEditor::kPointerDrag, 600, 391);
    editor->OnPointer(AniEditor::kPointerDrag, 614, 398);
    EXPECT_NEAR(Working(1, 0).x, 14.0f, 1e-4f);
    EXPECT_NEAR(Saved(1, 0).y, 2.0f, 1e-4f);
    editor->OnPointer(AniEditor::kPointerLeftUp, 614, 398);
    EXPECT_FALSE(editor->IsDragging());
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{1}));
    // One group of records: one undo brings the layer back.
    editor->OnKey(AniEditor::kKeyZ, 0);
    SetModifiers(false, true, false);
    editor->OnKey(AniEditor::kKeyZ, 1);
    EXPECT_FLOAT_EQ(Working(1, 0).x, 10.0f);
    EXPECT_FLOAT_EQ(Saved(1, 0).y, 0.0f);
}
