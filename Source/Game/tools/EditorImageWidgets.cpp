// The editors' picture widgets.
#include "Source/Game/tools/EditorImageWidgets.h"

#include "framework/engImage.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

namespace
{
// Draws engine pictures as ImGui items, scaled without distortion. EditorImageButton turns a
// picture into a handle and a pixel size for EditorTextureButton, which builds the button from
// ImGui's internal item calls, while EditorImage submits a plain image item. Both drawing paths
// get their size from EditorImageFit::Fit, and ToTexture carries the integer handle in ImGui's
// texture id type.
ImTextureID ToTexture(int32_t handle) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(handle)); }
} // namespace

namespace EditorImageFit
{
vec2f Fit(const vec2f& imageSize, const vec2f& boxSize)
{
    const float m = std::max(imageSize.x, imageSize.y);
    const float boxMax = std::max(boxSize.x, boxSize.y);
    // A picture or a box of no size has no proportions to keep.
    if (m <= 0.0f || boxMax <= 0.0f)
        return {0.0f, 0.0f};
    // Dividing by the longer side makes that side 1 and the other at most 1: 200 by 100 gives 1
    // and 0.5.
    const float nx = imageSize.x / m;
    const float ny = imageSize.y / m;
    // The length given to the picture's longer side. It is the box width when neither picture nor
    // box is taller than wide and the box's relative height has room for ny, otherwise the box
    // height. For 200 by 100 in a box of 120 by 80, 0.667 >= 0.5 holds, so t is 120 and the result
    // 120 by 60.
    const float t =
        (nx == boxSize.x / boxMax && boxSize.x / boxMax == 1.0f && boxSize.y / boxMax >= ny) ? boxSize.x : boxSize.y;
    return {nx * t, ny * t};
}
} // namespace EditorImageFit

bool EditorImageButton(engImage* image, const ImVec2& size, int32_t framePadding, const ImVec4& background,
                       const ImVec4& tint)
{
    if (!image)
        // An empty visible label; "##" keeps the id apart from the window's own at a window's root.
        return ImGui::Button("##image", size);
    // Asking for the handle loads the picture when it is not yet.
    const int32_t handle = image->GetHandle();
    const vec2i pixels = image->GetSize();
    return EditorTextureButton(handle, size, ImVec2(static_cast<float>(pixels.x), static_cast<float>(pixels.y)),
                               framePadding, background, tint);
}

bool EditorTextureButton(int32_t texture, const ImVec2& size, const ImVec2& imageSize, int32_t framePadding,
                         const ImVec4& background, const ImVec4& tint)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;

    // The id is hashed while the handle is on the stack, so the handle can be popped at once. Two
    // buttons with the same texture in one id scope get the same id unless the caller pushes its
    // own.
    ImGui::PushID(static_cast<int>(texture));
    const ImGuiID id = window->GetID("#image");
    ImGui::PopID();

    const ImVec2 padding = framePadding >= 0
                               ? ImVec2(static_cast<float>(framePadding), static_cast<float>(framePadding))
                               : style.FramePadding;
    const ImVec2 cursor = window->DC.CursorPos;
    // The padding is added on both sides: a size of 32 by 32 with a padding of 4 takes up 40 by
    // 40, all of it clickable.
    const ImRect box(cursor, ImVec2(cursor.x + size.x + padding.x * 2.0f, cursor.y + size.y + padding.y * 2.0f));
    const vec2f fitted = EditorImageFit::Fit({imageSize.x, imageSize.y}, {size.x, size.y});
    const ImVec2 centre(cursor.x + padding.x + size.x / 2.0f, cursor.y + padding.y + size.y / 2.0f);
    const ImRect picture(ImVec2(centre.x - fitted.x / 2.0f, centre.y - fitted.y / 2.0f),
                         ImVec2(centre.x + fitted.x / 2.0f, centre.y + fitted.y / 2.0f));

    ImGui::ItemSize(box);
    // ItemSize has already advanced the layout, so a clipped button keeps its space though it is
    // neither drawn nor clickable.
    if (!ImGui::ItemAdd(box, id))
        return false;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(box, id, &hovered, &held);

    // A button held while the mouse has moved off it goes back to the normal colour.
    const ImU32 frame = ImGui::GetColorU32((held && hovered) ? ImGuiCol_ButtonActive
                                           : hovered         ? ImGuiCol_ButtonHovered
                                                             : ImGuiCol_Button);
    ImGui::RenderNavHighlight(box, id);
    // The rounding is capped by the smaller padding, so without padding the frame has square
    // corners.
    ImGui::RenderFrame(box.Min, box.Max, frame, true,
                       ImClamp(std::min(padding.x, padding.y), 0.0f, style.FrameRounding));
    // Fills only the area behind the picture, not the padding; a fully transparent background is
    // skipped.
    if (background.w > 0.0f)
        window->DrawList->AddRectFilled(picture.Min, picture.Max, ImGui::GetColorU32(background));
    window->DrawList->AddImage(ToTexture(texture), picture.Min, picture.Max, ImVec2(0, 0), ImVec2(1, 1),
                               ImGui::GetColorU32(tint));
    return pressed;
}

void EditorImage(engImage* image, const ImVec2& size)
{
    if (!image)
    {
        ImGui::Image(ToTexture(-1), size);
        return;
    }
    const vec2i pixels = image->GetSize();
    const vec2f fitted =
        EditorImageFit::Fit({static_cast<float>(pixels.x), static_cast<float>(pixels.y)}, {size.x, size.y});
    ImGui::Image(ToTexture(image->GetHandle()), ImVec2(fitted.x, fitted.y), ImVec2(0, 0), ImVec2(1, 1),
                 ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
}
