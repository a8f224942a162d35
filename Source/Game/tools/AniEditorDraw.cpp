// The frame-animation editor's screen (background, preview, help, the selected layers' figures,
// the layer list with its group columns) and its pointer (the wheel, clicks and drags).
#include "Source/Game/tools/AniEditor.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engInput.h"
#include "framework/engQuad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
// Draws the editor's screen and turns pointer events into selection, dragging, list scrolling and
// zoom. The two halves meet in shared state: Draw sets m_previewScale from the zoom and
// DrawLayerList rebuilds m_rowBoxes, and the pointer methods use both, so a click is tested
// against what was last drawn. A layer's screen place is the centre plus the player's draw
// position plus the move times the animation's scale and the preview scale. DrawSelectionInfo and
// OnRelease both compute it, and must agree for outlines and clicks to match.
constexpr std::array<const char*, 18> kHelpLines = {
    "Press R - reload animations",
    "Press Ctrl+S - save animations",
    "Press PgUp/PgDn - change animations",
    "Press Home/End - change frame",
    "Press Arrows to change position of selected layer",
    "Press +/- to change scale of selected layer",
    "Press [/] to change angle of selected layer",
    "Press Space to play/stop current animation",
    "Press Ctrl+P to set current layer position and angle on all frames",
    "Press V to show/hide current selected layer",
    "Press Alt+1..0 to add/replace group of layers",
    "Press Ctrl+Z to undo",
    "Press Ctrl+ +/- to move down/up layer place",
    "Press Ctrl+Del to reset scale selected layers",
    "Press Ctrl+O to set pos and angle from prev frame",
    "Press Ctrl+U to adapt second sel. layer from prev frame of first sel. layer",
    "Press Ctrl+T to insert template layers",
    "Press Ctrl+N to smooth move for frames",
};
constexpr float kHelpTop = 65.0f;
constexpr float kHelpStep = 15.0f;
constexpr float kSmallText = 0.4f;
constexpr float kRowHeight = 30.0f;
constexpr float kRowBoxHeight = 28.0f;
constexpr float kGroupColumnWidth = 10.0f;
// The list stops this far above the screen's bottom edge.
constexpr float kListBottomMargin = 100.0f;

// The colour stays set for later drawing, so code that follows a line or row in another colour has
// to set its own again.
void White() { engDraw::Instance()->SetColorRGBA(255, 255, 255, 255); }
void Blue() { engDraw::Instance()->SetColorRGBA(0, 0, 255, 255); }
void Grey() { engDraw::Instance()->SetColorRGBA(127, 127, 127, 255); }

// The font of the index with its picture made, as the fonts are used only once they are.
engFont* Font(int32_t index)
{
    engFont* font = engFontManager::Instance()->GetFont(index);
    if (font && !font->IsPrecached())
        font->Precache();
    return font;
}

void Text(int32_t fontIndex, float x, float y, std::string_view text, float scale, float angle = 0.0f)
{
    if (engFont* font = Font(fontIndex))
        font->DrawText(vec2f(x, y), text, angle, vec2f(scale, scale));
}

float TextWidth(int32_t fontIndex, std::string_view text)
{
    // The width is unscaled; callers multiply it by the scale they draw the text with.
    engFont* font = Font(fontIndex);
    return font ? static_cast<float>(font->GetTextWidth(text)) : 0.0f;
}

vec2f ScreenCentre()
{
    // Integer halves keep the centre on a whole pixel: a width of 1365 gives 682.
    const vec2i screen = engGetScreenSize();
    return vec2f(static_cast<float>(screen.x / 2), static_cast<float>(screen.y / 2));
}

int32_t CellSize()
{
    // With no current world, or a cell size of 0 or less, the fixed size is used, so the preview's
    // square has a size in either case.
    const IRenderWorld* world = IRenderWorld::Current();
    return world && world->GetRenderView().cellSize > 0 ? world->GetRenderView().cellSize : BBox::kCellSize;
}
} // namespace

// Frames lie side by side, so only the width is divided, in whole pixels. A picture of 256 by 64
// with 4 frames and scales 0.5 and 2 gives 32 by 128; a layer without a sprite gives 0 by 0.
vec2f AniEditor::LayerFrameSize(const AnimationLayer& layer) const
{
    const vec2i image = layer.sprite ? layer.sprite->GetSize() : vec2i(0, 0);
    // A strip of no cells has no frame size (and nothing to divide by).
    float w = layer.frames >= 1 ? static_cast<float>(image.x / layer.frames) : 0.0f;
    float h = static_cast<float>(image.y);
    // Two scales of 0 count as unscaled. If only one is 0, that side of the size becomes 0.
    if (layer.scaleX != 0.0f || layer.scaleY != 0.0f)
    {
        w *= layer.scaleX;
        h *= layer.scaleY;
    }
    return vec2f(w, h);
}

void AniEditor::Draw()
{
    engDraw* draw = engDraw::Instance();
    const vec2i screen = engGetScreenSize();
    const float width = static_cast<float>(screen.x), height = static_cast<float>(screen.y);
    White();
    if (m_background >= 0)
        draw->DrawQuad(engQuad(0.0f, 0.0f, width, height, m_background, 0.0f, 0.0f, 1.0f, 1.0f));

    Scale* scale = Scale::Instance();
    // The zoom must be read before index 0 is selected, as the end of the method writes it back to
    // the live entry.
    const float zoom = scale->GetCurrentZoom();
    scale->SetIndex(0);
    // Set before the drawing below, which reads it; a zoom of 0.5 gives 3.5.
    m_previewScale = zoom * kPreviewScalePerZoom;

    if (AnimationEntity* player = GetCurrentPlayer())
    {
        const vec2f centre = ScreenCentre();
        Blue();
        draw->DrawLine(centre.x, 0.0f, centre.x, height);
        draw->DrawLine(0.0f, centre.y, width, centre.y);
        const float cell = static_cast<float>(CellSize());
        const float side = cell * m_previewScale;
        Render::DrawSquareFrameNow(centre.x - side / 2.0f, centre.y - side / 2.0f, side);

        White();
        Animation* animation = player->GetAnimation();
        // Only this branch is told the selection and whether a drag is going on; the other one
        // gets the cell size instead.
        if (animation && animation->isNew)
            player->DrawForEditor(centre, m_previewScale, false, 0, m_selection, m_dragging);
        else
            player->DrawToHeight(centre, cell, m_previewScale, false, 0);
        // DrawSelectionInfo divides by the number of selected layers and reads the first, so it
        // must not be called with an empty selection.
        if (!m_selection.empty())
            DrawSelectionInfo();

        White();
        // DrawSelectionInfo writes into the same m_text, so its lines have to be finished before
        // this one is begun.
        std::string& status = m_text;
        status = "ani: '%1', layer_frame: %2, frame: %3";
        ReplaceArg(status, animation ? animation->name.Text() : String());
        const int32_t position = player->GetOrderPosition();
        const bool hasEntry = animation && position >= 0 && position < static_cast<int32_t>(animation->order.size());
        // Shown counting from 1, so it is one more than GetCurrentLayerFrame returns; 0 stands for
        // a position outside the order.
        ReplaceArgInt(status, hasEntry ? animation->order[static_cast<size_t>(position)] : 0);
        ReplaceArgInt(status, position + 1);
        Text(1, 20.0f, 30.0f, status, 0.5f);
        for (size_t i = 0; i < kHelpLines.size(); ++i)
            Text(0, 20.0f, kHelpTop + kHelpStep * static_cast<float>(i), kHelpLines[i], 1.0f);
        // The check of hasEntry is needed because m_templateFrame starts at -1, and
        // GetCurrentLayerFrame also returns -1 when there is no entry.
        if (hasEntry && m_templateFrame == GetCurrentLayerFrame())
            Text(0, 20.0f, 405.0f, "This frame is selected as template layer for adapt", 1.5f);
        DrawLayerList();
    }
    // Index 0 was selected only for this drawing. A return added above this line would leave it
    // selected for whatever uses Scale next.
    scale->SetIndex(Scale::kLiveZoomIndex);
    scale->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
}

void AniEditor::DrawLayerList()
{
    // Cleared before the player is checked, so without a player no old row can still be clicked.
    m_rowBoxes.clear();
    AnimationEntity* player = GetCurrentPlayer();
    if (!player)
        return;
    const std::vector<AnimationLayer>& working = player->GetLayers();
    const Animation* animation = player->GetAnimation();
    const int32_t count = static_cast<int32_t>(working.size());
    const float lx = m_listPosition.x, ly = m_listPosition.y;
    const float height = static_cast<float>(engGetScreenSize().y);

    Text(0, lx, ly, "Layers(" + std::to_string(count) + "):", 1.0f);
    Text(0, lx, ly + 15.0f, "Name", 1.0f);
    float widest = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        // In a scrolled list layer 0 is out of view, so its turn in the loop is used for the
        // marker above the rows.
        if (m_listScroll >= 1 && i == 0)
        {
            Text(1, lx - 50.0f, ly + 30.0f, "^^^", kSmallText);
            continue;
        }
        if (i < m_listScroll)
            continue;
        // With the list at y 140 and no scrolling, row 0 has r = 30: its text is at 200 and its
        // box, 28 high around 216, runs from 202 to 230. The next box starts at 232, so two rows
        // do not overlap.
        const float r = static_cast<float>(i - m_listScroll + 1) * kRowHeight;
        const float t = ly + r + 30.0f;
        const AnimationLayer& layer = working[static_cast<size_t>(i)];
        // The word shows the saved flag but the colour needs both, so a layer hidden only in the
        // working copy is grey and still reads "vis". An index the saved list does not have counts
        // as hidden.
        const bool savedShow = animation && static_cast<size_t>(i) < animation->layers.size() &&
                               animation->layers[static_cast<size_t>(i)].show;
        if (std::find(m_selection.begin(), m_selection.end(), i) != m_selection.end())
            Blue();
        else if (!savedShow || !layer.show)
            Grey();
        else
            White();
        Text(1, lx - 50.0f, t, savedShow ? "vis" : "invis", kSmallText);
        Text(1, lx, t, layer.name.c_str(), kSmallText);
        const float w = std::trunc(TextWidth(1, layer.name.c_str()) * kSmallText);
        widest = std::max(widest, w);
        RowBox row;
        row.box = BBox(vec2f(lx + w / 2.0f, ly + r + 46.0f), vec2f(w, kRowBoxHeight), vec2f(0.5f, 0.5f));
        row.box.Draw(0.0f, 0.0f, false);
        // The layer's index is stored, not the row's place on the screen, so clicks stay right in
        // a scrolled list.
        row.layer = i;
        m_rowBoxes.push_back(row);
        // On a screen 720 high with the list at 140, the test is 620 < 200 + r, first true at r =
        // 450, so 15 rows are drawn when unscrolled. The last layer needs no marker, as nothing
        // follows it.
        if (height - kListBottomMargin < ly + r + 60.0f && i < count - 1)
        {
            White();
            Text(1, lx + TextWidth(1, "^^^") * kSmallText - 50.0f, ly + r + 90.0f, "^^^", kSmallText, 180.0f);
            break;
        }
    }

    // The group columns begin right of the widest name drawn, which is known only after the row
    // loop.
    float column = widest;
    for (const LayerGroup& group : m_groups)
    {
        Text(1, lx + column, ly + 15.0f, std::to_string(group.key), kSmallText);
        for (int32_t j = 0; j < count; ++j)
        {
            if (std::find(group.layers.begin(), group.layers.end(), j) == group.layers.end())
                continue;
            if (group.visible)
                White();
            else
                Grey();
            Text(1, lx + column, ly + static_cast<float>(j - m_listScroll + 1) * kRowHeight + 30.0f, "|", kSmallText);
        }
        column += kGroupColumnWidth;
    }
}

void AniEditor::DrawSelectionInfo()
{
    AnimationEntity* player = GetCurrentPlayer();
    if (!player || !player->GetAnimation())
        return;
    const int32_t frame = GetCurrentLayerFrame();
    const vec2f centre = ScreenCentre();
    const vec2f position = player->GetDrawPosition();
    const float s = player->GetAnimation()->aniScale;
    const float p = m_previewScale;
    const float screenRight = static_cast<float>(engGetScreenSize().x);
    float sumX = 0.0f, sumY = 0.0f;
    for (const int32_t index : m_selection)
    {
        AnimationMove *move = nullptr, *unused = nullptr;
        if (!Moves(index, frame, move, unused))
            continue;
        // One hidden move ends the whole method, so no figures are written, though outlines of
        // layers earlier in the selection are already drawn.
        if (!move->show)
            return;
        // Moves has just succeeded for this index, so WorkingLayer cannot return null here.
        const vec2f size = LayerFrameSize(*WorkingLayer(index)) * (p * s);
        // With the centre at 640, a draw position of 0, s = 0.5, p = 7 and move->x = 4, the
        // layer's middle is at 640 + 14 = 654.
        const vec2f at(centre.x + position.x + s * p * move->x, centre.y + position.y + s * p * move->y);
        engDraw::Instance()->DrawRect(at.x - size.x / 2.0f, at.y - size.y / 2.0f, size.x, size.y, false);
        sumX += move->x;
        sumY += move->y;
    }
    const float count = static_cast<float>(m_selection.size());
    const float x = screenRight - kListRightInset;
    std::string& line = m_text;
    line = "Position: %1,%2";
    ReplaceArgFloat(line, sumX / count);
    ReplaceArgFloat(line, sumY / count);
    Text(0, x, 65.0f, line, 1.0f);
    AnimationMove *first = nullptr, *unused = nullptr;
    if (!Moves(m_selection.front(), frame, first, unused))
        return;
    line = "Angle: %1";
    Text(0, x, 80.0f, ReplaceArgInt(line, first->angle), 1.0f);
    // The angle above is the first selected layer's; name, scale and visibility are written only
    // for a single selection.
    if (m_selection.size() != 1)
        return;
    const AnimationLayer* layer = WorkingLayer(m_selection.front());
    line = "Name: %1";
    Text(0, x, 50.0f, ReplaceArg(line, layer->name), 1.0f);
    line = "Scale: %1";
    Text(0, x, 95.0f, ReplaceArgFloat(line, layer->scaleX), 1.0f);
    line = "is show: %1";
    // A fixed "yes" is enough, because a hidden move has already returned from the loop.
    Text(0, x, 110.0f, ReplaceArg(line, "yes"), 1.0f);
}

void AniEditor::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    switch (kind)
    {
    // For a wheel event y carries the number of notches, not a position; OnWheel asks engInput for
    // the cursor.
    case kPointerWheel: OnWheel(y); return;
    case kPointerLeftDown: m_pressPoint = vec2i(x, y); return;
    case kPointerDrag:
        if (m_dragging)
            MoveSelection(static_cast<float>(x - m_lastPointer.x) / m_previewScale,
                          static_cast<float>(y - m_lastPointer.y) / m_previewScale, kUndoDrag);
        else if (!m_selection.empty())
        {
            const float dx = static_cast<float>(x - m_pressPoint.x), dy = static_cast<float>(y - m_pressPoint.y);
            // The distance is measured from the press, not from the last event, so a slow drag
            // still gets past the threshold.
            if (std::sqrt(dx * dx + dy * dy) > kDragThreshold)
            {
                m_dragging = true;
                // Raised once when the drag starts, so its many small moves share one group
                // number.
                ++m_undoGroup;
            }
        }
        // Updated on the starting event too, so the first real move covers only the distance since
        // then and the layer does not jump by the threshold.
        m_lastPointer = vec2i(static_cast<int32_t>(std::floor(static_cast<float>(x) + 0.5f)),
                              static_cast<int32_t>(std::floor(static_cast<float>(y) + 0.5f)));
        return;
    case kPointerLeftUp: OnRelease(x, y); return;
    default: return;
    }
}

void AniEditor::OnWheel(int32_t amount)
{
    const vec2i pointer = engInput::Instance()->GetCursorPosition();
    // Right of the list's left edge the wheel scrolls the list; elsewhere it zooms.
    if (static_cast<float>(pointer.x) > m_listPosition.x)
    {
        m_listScroll = std::max(0, m_listScroll - amount);
        return;
    }
    Scale* scale = Scale::Instance();
    const float before = scale->GetZoomEntry(Scale::kLiveZoomIndex);
    float zoom = before;
    const float factor = amount < 0 ? kWheelZoomOut : kWheelZoomIn;
    // Past the limits more notches change nothing, however many arrive at once.
    const int64_t notches = amount < 0 ? -static_cast<int64_t>(amount) : amount;
    // About 21 notches cross the whole range from 0.3 to 2.5, so stopping at 64 loses nothing and
    // bounds the loop.
    for (int64_t i = 0, n = std::min<int64_t>(notches, 64); i < n; ++i)
        zoom *= factor;
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    scale->SetIndex(Scale::kLiveZoomIndex);
    scale->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
    const IRenderWorld* world = IRenderWorld::Current();
    // The new zoom is already stored, so without a world or a camera setter only the camera is
    // left alone. The check for 0 protects the divisions below.
    if (!world || !s_cameraSetter || before == 0.0f)
        return;
    const vec2f camera = world->GetRenderView().cameraOffset;
    const float px = static_cast<float>(pointer.x), py = static_cast<float>(pointer.y);
    // Keeps position / zoom - camera the same at the pointer. With camera.x 100, pointer.x 400 and
    // a zoom going from 1 to 2, the new offset is 100 - 400 + 200 = -100, and both 400 / 1 - 100
    // and 400 / 2 + 100 give 300.
    s_cameraSetter(vec2f(camera.x - px / before + px / zoom, camera.y - py / before + py / zoom));
}

void AniEditor::OnRelease(int32_t x, int32_t y)
{
    // The release that ends a drag is not a click, so the selection stays as it is.
    if (m_dragging)
    {
        m_dragging = false;
        return;
    }
    int32_t previous = -1;
    // Without Ctrl the old selection is dropped, but its last layer is remembered as the starting
    // point of the search below.
    if (!engInput::Instance()->IsCtrlDown() && !m_selection.empty())
    {
        previous = m_selection.back();
        m_selection.clear();
    }
    if (AnimationEntity* player = GetCurrentPlayer())
    {
        const vec2f point(static_cast<float>(x), static_cast<float>(y));
        // Rows are tested before the preview, so a row wins where a layer lies under it. With Ctrl
        // a click adds or removes the row's layer; without it the selection was just cleared, so
        // the row ends up selected alone.
        for (const RowBox& row : m_rowBoxes)
        {
            if (!row.box.Contains(point))
                continue;
            const auto it = std::find(m_selection.begin(), m_selection.end(), row.layer);
            if (it != m_selection.end())
                m_selection.erase(it);
            else
                m_selection.push_back(row.layer);
            ++m_undoGroup;
            return;
        }
        const int32_t frame = GetCurrentLayerFrame();
        const vec2f centre = ScreenCentre();
        const vec2f position = player->GetDrawPosition();
        const float s = player->GetAnimation() ? player->GetAnimation()->aniScale : 1.0f;
        const float p = m_previewScale;
        const std::vector<AnimationLayer>& layers = player->GetLayers();
        // Starting after the previous layer lets repeated clicks step through overlapping ones.
        // With layers 2 and 5 under the point, the clicks select 2, then 5, then nothing, then 2
        // again.
        for (int32_t i = previous + 1; i < static_cast<int32_t>(layers.size()); ++i)
        {
            const AnimationLayer& layer = layers[static_cast<size_t>(i)];
            // The working layer's flag is tested here, so layers hidden by a group cannot be
            // clicked in the preview.
            if (!layer.show || frame < 0 || frame >= static_cast<int32_t>(layer.moves.size()))
                continue;
            const AnimationMove& move = layer.moves[static_cast<size_t>(frame)];
            if (!move.show)
                continue;
            const BBox box(vec2f(centre.x + move.x * p * s + position.x, centre.y + move.y * p * s + position.y),
                           LayerFrameSize(layer) * (p * s), vec2f(0.5f, 0.5f));
            if (!box.Contains(point))
                continue;
            // With Ctrl the old selection is still there, and this check keeps a layer from being
            // listed twice.
            if (std::find(m_selection.begin(), m_selection.end(), i) == m_selection.end())
                m_selection.push_back(i);
            ++m_undoGroup;
            return;
        }
    }
    m_dragging = false;
}
