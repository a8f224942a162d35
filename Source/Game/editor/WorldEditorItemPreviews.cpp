// The items editor's previews under the recipe panel: the three dwarves wearing the item (drawn
// by a draw-list callback at the place the controls leave), and the item's block laid out as the
// world shows its type (tileset pieces of walls, roofs, bridges and columns, the stubs where two
// diagonal blocks meet), with the preview's scale slider.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "core/Properties.h"
#include "core/PropertyValue.h"
#include "core/SimpleVariant.h"
#include "framework/engImage.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ItemPreviewDrawing
{
namespace
{
// Lays out the previews of the selected item each frame: first the dwarves if the item can be
// worn, then its block in an arrangement chosen by the block's type. Pieces go straight into the
// window's draw list and do not move ImGui's cursor, so explicit gaps make room for them. Tiled
// types are described as data by BlockPreviewTiles, placed by DrawTileRows and drawn one by one by
// DrawAtlasTile; single blocks go through DrawItemPreview. The slider comes last and changes a
// shared scale, which takes effect on the next frame.
const ImVec4 kLineColour(0.5f, 0.5f, 0.5f, 1.0f);

ImTextureID TextureOf(const engImage* image)
{
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(const_cast<engImage*>(image)->GetHandle()));
}

// The position of a name in the atlas tool's list serves as the kind number for GetTileUV, so the
// two orders must agree. A name that is not listed gives -1.
int32_t KindIndex(std::string_view kind)
{
    const auto& names = AtlasTool::kKindNames;
    const auto found = std::find(names.begin(), names.end(), kind);
    return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

// Accepts the null that a failed property lookup returns, and treats an empty value like a missing
// one.
bool IsSetValue(const EditorPropertyData* value) { return value && !value->value.empty(); }

// The four lines framing the square at (left, top) as crop marks reaching 20 beyond it.
void CropMarks(ImDrawList* list, float left, float top, float cell)
{
    // GetColorU32 also applies the current style's alpha, so the marks fade along with the rest of
    // the window.
    const ImU32 colour = ImGui::GetColorU32(kLineColour);
    for (const float x : {left, left + cell})
        list->AddLine(ImVec2(x, top - 20.0f), ImVec2(x, top + cell + 20.0f), colour, 1.0f);
    for (const float y : {top, top + cell})
        list->AddLine(ImVec2(left - 20.0f, y), ImVec2(left + cell + 20.0f, y), colour, 1.0f);
}
} // namespace
} // namespace ItemPreviewDrawing

// One scale is shared by all items and lasts as long as the program runs. Callers get a reference
// because the slider writes into it directly.
float& WorldEditor::BlockPreviewScale()
{
    static float s_scale = 1.0f;
    return s_scale;
}

// Either route is enough: an equip type together with a skin file, or a non-empty "dskin" or
// "spine" property. An equip type without a skin file does not show the dwarves by itself.
bool WorldEditor::ShowsSkinPreview(const ResourceData& item)
{
    if (!item.equipType.empty() && !item.skinFile.empty())
        return true;
    return ItemPreviewDrawing::IsSetValue(FindSetProperty(item.properties, "dskin")) ||
           ItemPreviewDrawing::IsSetValue(FindSetProperty(item.properties, "spine"));
}

// Each entry gives the kind, variant, placement text, column, cell row, mirroring and row group,
// in that order. Column and cell row count cells from the group's origin. Entries of one group
// must stand together, because DrawTileRows opens a new group whenever the last number changes.
std::vector<WorldEditor::PreviewTile> WorldEditor::BlockPreviewTiles(std::string_view type)
{
    constexpr const char* kUpX = "draw_align=up,scale_xaxis";
    constexpr const char* kDownX = "draw_align=down,scale_xaxis";
    // Three columns wide: the ceiling between two corners, with the side walls below the corners
    // and the middle cell left empty.
    if (type == "wall")
        return {{"corner_left", 0, "", 0, 0, false, 0},
                {"ceiling", 0, kUpX, 1, 0, false, 0},
                {"corner_right", 0, "", 2, 0, false, 0},
                {"wall_left", 0, "draw_align=left,scale_yaxis", 0, 1, false, 0},
                {"wall_right", 0, "draw_align=right,scale_yaxis", 2, 1, false, 0}};
    if (type == "roof")
        return {{"roof_left", 0, "draw_align=down|right,scale=1.56,scale_xaxis", 0, 0, false, 0},
                {"roof_tile", 0, kDownX, 1, 0, false, 0},
                {"roof_tile", 1, kDownX, 2, 0, false, 0},
                {"roof_right", 0, "draw_align=down|left,scale=1.56,scale_xaxis", 3, 0, false, 0}};
    // The first group is a free span, with the same edge piece mirrored to close the right end.
    // The second shows the centre pieces between two tiles, with the column one cell below the
    // second centre piece.
    if (type == "bridge")
        return {{"bridge_edge", 0, "", 0, 0, false, 0},   {"bridge_tile", 0, kUpX, 1, 0, false, 0},
                {"bridge_tile", 1, kUpX, 2, 0, false, 0}, {"bridge_edge", 0, "", 3, 0, true, 0},
                {"bridge_tile", 0, kUpX, 0, 0, false, 1}, {"bridge_center", 0, "", 1, 0, false, 1},
                {"bridge_center", 1, "", 2, 0, false, 1}, {"bridge_column", 0, "", 2, 1, false, 1},
                {"bridge_tile", 1, kUpX, 3, 0, false, 1}};
    if (type == "column")
        return {{"column_top", 0, "", 0, 0, false, 0},
                {"column_tile", 0, "", 0, 1, false, 0},
                {"column_tile", 1, "", 0, 2, false, 0},
                {"column_bottom", 0, "", 0, 3, false, 0},
                // The base stands beside the column, 20 further right than its cell.
                {"column_base", 0, "", -1, 0, false, 0}};
    // Any other type has no pieces, and an empty list makes DrawTileRows draw nothing.
    return {};
}

// The texture coordinates come from the atlas tool and the picture from the caller, so the image
// has to be a tileset in the atlas tool's layout. A missing image or piece is skipped.
void WorldEditor::DrawAtlasTile(int32_t kind, int32_t variant, float cell, float x, float y, const engImage* image,
                                const Properties* properties, bool mirrored)
{
    if (!image)
        return;
    vec2f pixels;
    vec2f uv0;
    vec2f uv1;
    if (!AtlasTool::Instance()->GetTileUV(kind, variant, pixels, uv0, uv1))
        return;
    // The piece's size can come back fractional and is rounded to whole pixels before fitting, so
    // 99.6 counts as 100.
    const vec2f rounded(std::floor(pixels.x + 0.5f), std::floor(pixels.y + 0.5f));
    vec2f offset(0.0f, 0.0f);
    vec2f size(cell, cell);
    ComputeResourceImageRect(properties, rounded, false, cell, offset, size, 1.0f);
    // Only the texture coordinates are swapped, so a mirrored piece covers the same rectangle as a
    // plain one.
    if (mirrored)
        std::swap(uv0.x, uv1.x);
    ImGui::GetWindowDrawList()->AddImage(ItemPreviewDrawing::TextureOf(image), ImVec2(x + offset.x, y + offset.y),
                                         ImVec2(x + offset.x + size.x, y + offset.y + size.y), ImVec2(uv0.x, uv0.y),
                                         ImVec2(uv1.x, uv1.y), IM_COL32(255, 255, 255, 255));
}

// Expects the upper left of two diagonal blocks; the stubs are centred on the corner where the two
// touch. It has to run after both blocks so that the stubs lie on top of them.
void WorldEditor::DrawBlockStubs(float x, float y, float cell)
{
    if (!selectedResource)
        return;
    const EditorResourceBlock& block = selectedResource->blockPart;
    if ((block.text1 != "wall" && block.text1 != "solid block") || !block.ownedImage)
        return;
    for (const int32_t variant : {1, 2})
    {
        vec2f pixels;
        vec2f uv0;
        vec2f uv1;
        if (!AtlasTool::Instance()->GetTileUV(AtlasTool::kStubs, variant, pixels, uv0, uv1))
            continue;
        // A hundred atlas pixels correspond to one cell: a stub 40 wide in a cell of 50 is drawn
        // 20 wide, 10 to each side of the corner.
        const vec2f half = pixels * (cell / 100.0f) * 0.5f;
        ImGui::GetWindowDrawList()->AddImage(ItemPreviewDrawing::TextureOf(block.ownedImage),
                                             ImVec2(x + cell - half.x, y + cell - half.y),
                                             ImVec2(x + cell + half.x, y + cell + half.y), ImVec2(uv0.x, uv0.y),
                                             ImVec2(uv1.x, uv1.y), IM_COL32(255, 255, 255, 255));
    }
}

void WorldEditor::DrawTileRows(const std::vector<PreviewTile>& tiles, float cell, const engImage* tileset)
{
    int32_t row = 0;
    // The origin is captured once per group, and the pieces are placed relative to it.
    ImVec2 origin = ImGui::GetCursorScreenPos();
    for (const PreviewTile& tile : tiles)
    {
        if (tile.row != row)
        {
            // The next row of pieces starts below the previous one.
            ImGui::Dummy(ImVec2(0.0f, cell + 20.0f));
            origin = ImGui::GetCursorScreenPos();
            row = tile.row;
        }
        Properties placement;
        // The text must not be null; an empty one leaves the default placement.
        if (*tile.placement)
            placement.ParseText(String(tile.placement));
        // A negative column means beside the stack rather than left of it: with a cell of 50,
        // column -1 lands at 70 and column 2 at 100.
        const float x = tile.column < 0 ? origin.x + cell + 20.0f : origin.x + static_cast<float>(tile.column) * cell;
        const float y = origin.y + static_cast<float>(tile.cellRow) * cell;
        DrawAtlasTile(ItemPreviewDrawing::KindIndex(tile.kind), tile.variant, cell, x, y, tileset, &placement,
                      tile.mirrored);
    }
}

void WorldEditor::DrawLayerImages(const EditorResourceBlock& block, const vec2f& corner, float cell)
{
    if (block.layerImages.empty())
        return;
    Properties placement;
    if (const char* text = block.blockElement.GetAttributeText("properties"))
        placement.ParseText(String(text));
    // The front layer's own offset takes the place of the block's.
    placement.Remove(Prop_draw_offset_x);
    // Both offsets are removed first so that the values set below are the ones in force, whatever
    // the block's own text gave.
    placement.Remove(Prop_draw_offset_y);
    placement.SetValue(Prop_draw_offset_x, PropertyValue::KindAbsolute, SimpleVariant(block.layerOffset.x));
    placement.SetValue(Prop_draw_offset_y, PropertyValue::KindAbsolute, SimpleVariant(block.layerOffset.y));
    // Each further layer is measured from where the previous one was drawn.
    vec2f at = corner;
    for (const engImage* image : block.layerImages)
    {
        // An empty layer is passed over without moving the point for the layers after it.
        if (!image)
            continue;
        const vec2i pixels = const_cast<engImage*>(image)->GetSize();
        vec2f offset(0.0f, 0.0f);
        vec2f size(cell, cell);
        ComputeResourceImageRect(&placement, vec2f(static_cast<float>(pixels.x), static_cast<float>(pixels.y)), false,
                                 cell, offset, size, 1.0f);
        // The offsets add up: if each layer's computed offset is (10, 0), the first is drawn 10
        // right of the corner and the second 20.
        at = at + offset;
        ImGui::GetWindowDrawList()->AddImage(ItemPreviewDrawing::TextureOf(image), ImVec2(at.x, at.y),
                                             ImVec2(at.x + size.x, at.y + size.y), ImVec2(0.0f, 0.0f),
                                             ImVec2(1.0f, 1.0f), IM_COL32(255, 255, 255, 255));
    }
}

void WorldEditor::DrawItemPreviews()
{
    using namespace ItemPreviewDrawing;
    if (!selectedResource)
        return;
    // The previous frame has been rendered by now, so its callbacks no longer need their entries.
    // Clearing later in this method would drop entries queued for the present frame.
    ForgetPreviewCellDraws();
    ResourceData& item = *selectedResource;
    if (ShowsSkinPreview(item))
    {
        ImGui::TextUnformatted("Skin Preview");
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        // The radio button reports a click, so the dwarves are rebuilt on a choice and not on
        // every frame.
        if (ImGui::RadioButton("male", showMale))
        {
            showMale = true;
            BuildSkinPreview();
        }
        ImGui::SameLine();
        if (ImGui::RadioButton("female", !showMale))
        {
            showMale = false;
            BuildSkinPreview();
        }
        if (ImGui::Checkbox("show cloth", &showCloth))
            BuildSkinPreview();
        ImGui::Spacing();
        if (ImGui::Button("Refresh"))
            BuildSkinPreview();
        ImGui::Dummy(ImVec2(0.0f, 20.0f));
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // The callback receives nothing but this object and runs later, when the cursor has moved
        // on, so the place is stored in a member.
        previewOrigin = vec2f(origin.x, origin.y);
        // The dwarves are drawn over what follows: the controls reserve no room for them.
        ImGui::GetWindowDrawList()->AddCallback(&WorldEditor::DrawSkinPreviewCallback, this);
    }

    EditorResourceBlock& block = item.blockPart;
    if (!block.blockElement.IsValid() || block.flag0)
        return;
    float& scale = BlockPreviewScale();
    // At scale 1 a cell is 50 wide; single blocks and entities use 80 instead. The slider's range
    // thus gives up to 100 and 160.
    float cell = scale * 50.0f;
    ImGui::TextUnformatted("Block Preview");
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    const std::string& type = block.text1;
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (type == "simple" || type == "entity")
    {
        cell = scale * 80.0f;
        const EditorPropertyData* door = FindSetProperty(block.blockProperties, "door");
        // The button is created just for a simple block with a door property. The counter grows
        // without a limit here, since DrawItemPreview wraps it to the number of images.
        if (type == "simple" && door && ImGui::Button("Switch Preview Image"))
            ++block.previewImageIndex;
        ImGui::Dummy(ImVec2(0.0f, 160.0f));
        ImGui::Indent(20.0f);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // Keeps the cell centred 100 right of the origin at any scale: a cell of 80 spans 60 to
        // 140, one of 160 spans 20 to 180. The top edge stays put.
        const vec2f corner(origin.x + 100.0f - cell / 2.0f, origin.y);
        CropMarks(list, corner.x, corner.y, cell);
        if (type == "simple")
        {
            DrawItemPreview(corner, cell, false, block.drawProperties.mirror, block.previewImageIndex);
            // Drawn after the block so that the layers cover it.
            DrawLayerImages(block, corner, cell);
        }
        else
            DrawItemPreview(corner, cell, false, false, 0);
        ImGui::Unindent(20.0f);
    }
    else if (type == "solid block" || type == "wall")
    {
        const char* const captions[] = {"blocks on empty space", "blocks on other blocks"};
        for (size_t part = 0; part < 2; ++part)
        {
            ImGui::TextUnformatted(captions[part]);
            ImGui::Spacing();
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            DrawItemPreview(vec2f(origin.x, origin.y), cell, true, false, 0);
            // The second block is one cell right and down, so the two share a single corner, which
            // is the point DrawBlockStubs covers.
            DrawItemPreview(vec2f(origin.x + cell, origin.y + cell), cell, true, false, 0);
            DrawBlockStubs(origin.x, origin.y, cell);
            // A solid block ends with its second part; a wall's tiles follow below it.
            if (part == 0 || type == "wall")
                ImGui::Dummy(ImVec2(0.0f, 2.0f * cell + 10.0f));
        }
        if (type == "wall")
        {
            ImGui::TextUnformatted("block walls");
            ImGui::Spacing();
            if (block.ownedImage)
                DrawTileRows(BlockPreviewTiles(type), cell, block.ownedImage);
        }
    }
    else if ((type == "roof" || type == "bridge" || type == "column") && block.ownedImage)
        DrawTileRows(BlockPreviewTiles(type), cell, block.ownedImage);
    // Leaves room for pieces that took no layout space: a column of four cells is 200 high at
    // scale 1.
    ImGui::Dummy(ImVec2(0.0f, 250.0f));
    ImGui::PushItemWidth(200.0f);
    // The cell size was computed above, so a new value shows on the next frame. The text after ###
    // serves as the id and is not displayed.
    ImGui::SliderFloat("###preview scale", &scale, 0.0f, 2.0f, "%.2f");
    ImGui::PopItemWidth();
}
