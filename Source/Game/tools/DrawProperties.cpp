// The draw settings of a block or an item and their editor widget.
#include "Source/Game/tools/DrawProperties.h"

#include "core/Properties.h"
#include "core/PropertyEnum.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// Converts draw settings between a property set, a list of item strings and ImGui widgets. Read
// overwrites the fields from the set, Edit changes them in place while the user works, and Write
// turns back into text only what differs from the defaults. The struct's fields are the only state
// the three share; Edit keeps nothing else between frames.
const ImVec4 kActive(0.3f, 0.8f, 0.3f, 1.0f);

// Serves one number or two: a format with a single specifier ignores b, as C allows for surplus
// arguments. Output beyond 95 characters is cut off.
std::string Format(const char* format, double a, double b = 0.0)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// A button of the software cursor's outline from the font atlas, centred on the last item.
void DrawCursorOver(ImGuiMouseCursor cursor)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImVec2 offset, size, uvBorder[2], uvFill[2];
    // False when the atlas holds no shape for this cursor; the button then stays blank.
    if (!atlas->GetMouseCursorTexData(cursor, &offset, &size, &uvBorder[0], &uvFill[0]))
        return;
    // The rectangle is that of the item submitted last, so the call must come right after the
    // button, before any other item.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 at((min.x + max.x - size.x) / 2.0f, (min.y + max.y - size.y) / 2.0f);
    ImGui::GetWindowDrawList()->AddImage(atlas->TexID, at, ImVec2(at.x + size.x, at.y + size.y), uvBorder[0],
                                         uvBorder[1], IM_COL32_WHITE);
}
} // namespace

void DrawProperties::Read(const Properties& p)
{
    mirror = p.HasFlag(Prop_mirrorx);
    // With both axis flags set x wins, and Write then gives back only scale_xaxis.
    axis = p.HasFlag(Prop_scale_xaxis) ? 1 : p.HasFlag(Prop_scale_yaxis) ? 2 : 0;
    scale = p.GetFloat(Prop_scale, 1.0f, 1.0f);
    align = p.FindValue(Prop_draw_align).key == Prop_draw_align ? static_cast<uint8_t>(p.GetFlags(Prop_draw_align)) : 0;
    offset = {p.GetFloat(Prop_draw_offset_x, 1.0f, 0.0f), p.GetFloat(Prop_draw_offset_y, 1.0f, 0.0f)};
}

void DrawProperties::Write(std::vector<std::string>& items) const
{
    if (align != 0)
    {
        std::string words;
        // This order decides the order of the words, whatever the bit values: an align of 20 (16 +
        // 4) becomes draw_align=right|up.
        const std::pair<uint8_t, const char*> order[] = {
            {kLeft, "left"}, {kRight, "right"}, {kUp, "up"}, {kDown, "down"}, {kCenter, "center"}};
        for (const auto& [flag, word] : order)
            if (align & flag)
                words += (words.empty() ? "" : "|") + std::string(word);
        items.push_back("draw_align=" + words);
    }
    if (scale != 1.0f)
        items.push_back(Format("scale=%.2f", scale));
    if (axis != 0)
        items.push_back(axis == 1 ? "scale_xaxis" : "scale_yaxis");
    if (mirror && std::find(items.begin(), items.end(), "mirrorx") == items.end())
        items.push_back("mirrorx");
    // Both offsets share one list entry, even when only one is set: (0, 2.5) gives
    // draw_offset_x=0.0,draw_offset_y=2.5.
    if (offset.x != 0.0f || offset.y != 0.0f)
        items.push_back(Format("draw_offset_x=%.1f,draw_offset_y=%.1f", offset.x, offset.y));
}

bool DrawProperties::Edit()
{
    bool changed = false;
    const ImU32 white = IM_COL32_WHITE;
    const ImU32 green = ImGui::ColorConvertFloat4ToU32(ImVec4(0.0f, 0.7f, 0.0f, 1.0f));
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Align");
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
        {
            // The column gives the horizontal flag and the row the vertical one; the middle of
            // either gives none. The top right cell (j = 2, i = 0) is 16 | 4 = 20, and the centre
            // cell is 0, no alignment.
            const uint8_t flags = static_cast<uint8_t>((j == 0   ? kLeft
                                                        : j == 2 ? kRight
                                                                 : 0) |
                                                       (i == 0   ? kUp
                                                        : i == 2 ? kDown
                                                                 : 0));
            // The nine buttons share an empty label, so the pushed id, "0align" to "8align" row by
            // row, is what tells them apart.
            const std::string id = std::to_string(j + 3 * i) + "align";
            ImGui::PushID(id.c_str());
            // Taken once before the button, because a click changes align in between and the
            // colour must be popped exactly when it was pushed.
            const bool active = flags == align;
            if (active)
                ImGui::PushStyleColor(ImGuiCol_Button, kActive);
            // Saved before the button moves the cursor on; the frame, lines and dot are drawn over
            // the button from this corner.
            const ImVec2 corner = ImGui::GetCursorScreenPos();
            if (ImGui::Button("", ImVec2(32.0f, 32.0f)) && !active)
            {
                align = flags;
                changed = true;
            }
            if (active)
                ImGui::PopStyleColor();
            ImDrawList* list = ImGui::GetWindowDrawList();
            const float x = corner.x;
            const float y = corner.y;
            list->AddRect(ImVec2(x + 5.0f, y + 5.0f), ImVec2(x + 27.0f, y + 27.0f), white);
            if (j == 1)
                list->AddLine(ImVec2(x + 16.0f, y), ImVec2(x + 16.0f, y + 32.0f), green);
            if (i == 1)
                list->AddLine(ImVec2(x, y + 16.0f), ImVec2(x + 32.0f, y + 16.0f), green);
            // The dot lies 11 pixels from the centre, on the 22-pixel frame drawn above: x + 5 for
            // j = 0, x + 27 for j = 2.
            list->AddCircleFilled(
                ImVec2(x + 16.0f + static_cast<float>(j - 1) * 11.0f, y + 16.0f + static_cast<float>(i - 1) * 11.0f),
                3.0f, white, 12);
            ImGui::PopID();
            if (j < 2)
                ImGui::SameLine(0.0f, 5.0f);
        }
    }
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 20.0f);
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Axis Scale");
    const ImGuiMouseCursor cursors[] = {ImGuiMouseCursor_ResizeAll, ImGuiMouseCursor_ResizeEW,
                                        ImGuiMouseCursor_ResizeNS};
    for (int32_t a = 0; a < 3; ++a)
    {
        ImGui::PushID(9999 + a);
        const bool active = axis == a;
        if (active)
            ImGui::PushStyleColor(ImGuiCol_Button, kActive);
        if (ImGui::Button("", ImVec2(32.0f, 32.0f)))
        {
            axis = a;
            changed = true;
        }
        if (active)
            ImGui::PopStyleColor();
        DrawCursorOver(cursors[a]);
        ImGui::PopID();
        if (a < 2)
            ImGui::SameLine();
    }
    ImGui::SameLine(0.0f, 20.0f);
    // The |= form still calls the widget after an earlier change; a short-circuiting || would
    // leave it undrawn for that frame.
    changed |= ImGui::Checkbox("mirror", &mirror);
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    ImGui::PushItemWidth(100.0f);
    // Gives the unlabelled number field an id of its own. It edits the same scale as the slider
    // below, but also takes numbers outside the slider's 0 to 6.
    ImGui::PushID("block scale");
    changed |= ImGui::InputFloat("", &scale, 0.0f, 0.0f, "%.3f");
    ImGui::PopID();
    ImGui::PopItemWidth();
    ImGui::SameLine();
    ImGui::PushItemWidth(200.0f);
    changed |= ImGui::SliderFloat("scale", &scale, 0.0f, 6.0f, "%.3f");
    ImGui::PopItemWidth();
    ImGui::PushItemWidth(150.0f);
    float pair[2] = {offset.x, offset.y};
    if (ImGui::InputFloat2("offset###image_offset", pair, "%.3f"))
    {
        offset = {pair[0], pair[1]};
        changed = true;
    }
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    return changed;
}
