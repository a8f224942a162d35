// The equal-width tab bar. The only file of the tab bar that uses the GUI's internals (its button
// behaviour, rectangles, the window's draw list and its string hash), so that a later GUI version
// touches one place.
#include "Source/Game/tools/TabBar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Draws a bar from the tab list kept from earlier frames while the caller declares its tabs again.
// beginTabBar picks the bar in the shared stack and paints it, addTab counts the tabs and compares
// each with the selected index, and endTabBar applies a press and checks the count. A new bar
// therefore only collects titles in its first frame and is painted in its second. The calls share
// CurrentTabBar, so one bar has to be ended before another is begun.
constexpr float kRounding = 6.0f;
constexpr float kSelectedWidening = 6.0f;
constexpr float kHeaderSpacing = 6.0f;

ImU32 ToColour(const float (&c)[4]) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], c[3])); }

// The id of the tab at that 1-based position: the title followed by the position in decimal.
uint32_t TabId(const char* title, int32_t position)
{
    // The position keeps equal titles within a bar apart: "Map" at 1 and at 2 gives "Map1" and
    // "Map2".
    std::string text(title);
    text += std::to_string(position);
    return ImHashStr(text.c_str(), 0, 0);
}

// The stack's bar of that name's hash, or -1.
int32_t FindBar(uint32_t key)
{
    TabBarStack& stack = TabBarStack::Get();
    for (uint32_t i = 0; i < stack.TabBarCount; ++i)
        if (stack.TabBars[i].Key == key)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

TabBarStyle& TabBarStyle::Get()
{
    // One instance made on the first call and returned by reference, so a colour changed through
    // it holds for later draws.
    static TabBarStyle s_style{
        {0.13f, 0.13f, 0.143f, 1.0f}, {0.2f, 0.2f, 0.22f, 1.0f}, {0.23f, 0.23f, 0.253f, 1.0f},
        {0.7f, 0.7f, 0.7f, 0.7f},     {1.0f, 1.0f, 1.0f, 1.0f},
    };
    return s_style;
}

TabBarStack& TabBarStack::Get()
{
    static TabBarStack s_stack;
    return s_stack;
}

// Each side is stroked as one open path through its two corner arcs, so adjoining sides both cover
// the corner they share. A corner whose bit is clear gets radius 0, and its arc shrinks to a
// point.
void drawTabFrame(const ImVec2& min, const ImVec2& max, float rounding, int32_t corners, int32_t sides,
                  const ImVec4& colour, bool shadow, int32_t shadowSides, float shadowWidth, float shadowAlpha)
{
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 col = ImGui::ColorConvertFloat4ToU32(colour);
    const float width = max.x - min.x;
    const float height = max.y - min.y;
    const bool bothTop = (corners & 3) == 3;
    const bool bothBottom = (corners & 12) == 12;
    const bool bothLeft = (corners & 9) == 9;
    const bool bothRight = (corners & 6) == 6;
    float r = rounding;
    // Two rounded corners on one edge must share it, so each gets half its length less a pixel; a
    // lone corner may use nearly all. With both top corners, a 100 by 19 box allows min(49, 18),
    // so 6 stays 6, while a box 12 wide cuts it to 5.
    r = std::min(r, width * ((bothTop || bothBottom) ? 0.5f : 1.0f) - 1.0f);
    r = std::min(r, height * ((bothLeft || bothRight) ? 0.5f : 1.0f) - 1.0f);
    // Without rounding the sides are plain lines, and the return also skips the shadow.
    if (r <= 0.0f || corners == 0)
    {
        if (sides & 2)
            list->AddLine(min, ImVec2(max.x, min.y), col, 1.0f);
        if (sides & 4)
            list->AddLine(ImVec2(max.x, min.y), max, col, 1.0f);
        if (sides & 8)
            list->AddLine(ImVec2(max.x, max.y), ImVec2(min.x, max.y), col, 1.0f);
        if (sides & 1)
            list->AddLine(ImVec2(min.x, max.y), min, col, 1.0f);
        return;
    }
    const float rTL = (corners & 1) ? r : 0.0f;
    const float rTR = (corners & 2) ? r : 0.0f;
    const float rBR = (corners & 4) ? r : 0.0f;
    const float rBL = (corners & 8) ? r : 0.0f;
    const ImVec2 cTL(min.x + rTL, min.y + rTL);
    const ImVec2 cTR(max.x - rTR, min.y + rTR);
    const ImVec2 cBR(max.x - rBR, max.y - rBR);
    const ImVec2 cBL(min.x + rBL, max.y - rBL);
    // Arcs in twelfths of a turn: 0 right, 3 down, 6 left, 9 up.
    if (sides & 2)
    {
        list->PathArcToFast(cTL, rTL, 6, 9);
        list->PathArcToFast(cTR, rTR, 9, 12);
        list->PathStroke(col, 0, 1.0f);
    }
    if (sides & 4)
    {
        list->PathArcToFast(cTR, rTR, 9, 12);
        list->PathArcToFast(cBR, rBR, 0, 3);
        list->PathStroke(col, 0, 1.0f);
    }
    if (sides & 8)
    {
        list->PathArcToFast(cBR, rBR, 0, 3);
        list->PathArcToFast(cBL, rBL, 3, 6);
        list->PathStroke(col, 0, 1.0f);
    }
    if (sides & 1)
    {
        list->PathArcToFast(cBL, rBL, 3, 6);
        list->PathArcToFast(cTL, rTL, 6, 9);
        list->PathStroke(col, 0, 1.0f);
    }
    if (!shadow)
        return;
    const ImU32 shade = ImGui::ColorConvertFloat4ToU32(ImVec4(0.0f, 0.0f, 0.0f, shadowAlpha));
    if (shadowSides & 1)
    {
        // The shade is the side's outline moved outwards by shadowWidth and closed at the unmoved
        // bottom corner. Its points must run in order around the shape, because the fill expects a
        // convex path.
        list->PathArcToFast(ImVec2(cBL.x - shadowWidth, cBL.y), rBL, 3, 6);
        list->PathArcToFast(ImVec2(cTL.x - shadowWidth, cTL.y), rTL, 6, 9);
        list->PathLineTo(ImVec2(min.x, max.y));
        list->PathFillConvex(shade);
    }
    if (shadowSides & 4)
    {
        list->PathArcToFast(ImVec2(cTR.x + shadowWidth, cTR.y), rTR, 9, 12);
        list->PathArcToFast(ImVec2(cBR.x + shadowWidth, cBR.y), rBR, 0, 3);
        list->PathLineTo(ImVec2(max.x, max.y));
        list->PathFillConvex(shade);
    }
}

// Paints the unselected tabs first and the selected one last, so its widened edges and shadow lie
// over its neighbours.
void TabBar::draw(const char* name)
{
    if (!Ready || Titles.empty() || TabCount <= 0)
        return;
    // The visible label ends at the first '#', so "Tools##left" shows "Tools" and "##left" shows
    // no label line.
    const char* hash = std::strchr(name, '#');
    Label.assign(name, hash ? static_cast<size_t>(hash - name) : std::strlen(name));
    if (!Label.empty())
        ImGui::Text("\t%s", Label.c_str());

    const ImGuiStyle& style = ImGui::GetStyle();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* list = window->DrawList;
    const TabBarStyle& colours = TabBarStyle::Get();
    const ImVec2 origin = window->DC.CursorPos;
    const int32_t count = std::min<int32_t>(TabCount, static_cast<int32_t>(Titles.size()));
    const float w = Width / static_cast<float>(TabCount);
    const float textHeight = ImGui::CalcTextSize(Titles[0], nullptr, false).y;
    const float h = textHeight + 2.0f * style.FramePadding.y;
    // After the list has shrunk the old selection may lie past its end: going from four tabs to
    // three turns index 3 into 2.
    if (SelectedTab > TabCount - 1)
        SelectedTab = TabCount - 1;
    PressedTab = -1;
    const float textY = origin.y + (textHeight - 2.0f * style.FramePadding.y) / 2.0f;
    const ImVec4 border(colours.TabBorder[0], colours.TabBorder[1], colours.TabBorder[2], colours.TabBorder[3]);

    for (int32_t i = 0; i < count; ++i)
    {
        if (i == SelectedTab)
            continue;
        const float fi = static_cast<float>(i);
        // Neighbours overlap by a pixel, while the bar's outer ends are drawn in by one. Three
        // tabs of width 100 span 1 to 101, 100 to 201 and 200 to 299.
        const float left = i == 0 ? fi * w + 1.0f : fi * w;
        const float right = i == TabCount - 1 ? (fi + 1.0f) * w - 1.0f : (fi + 1.0f) * w + 1.0f;
        const ImRect box(ImVec2(origin.x + left, origin.y), ImVec2(origin.x + right, origin.y + h));
        bool hovered = false;
        bool held = false;
        ImGui::ButtonBehavior(box, TabIds[static_cast<size_t>(i)], &hovered, &held, 0);
        // Only noted here; endTabBar makes it the selection, so this frame's pages still match the
        // tab painted as selected.
        if (held)
            PressedTab = i;
        list->AddRectFilled(box.Min, box.Max, ToColour(hovered ? colours.TabHovered : colours.Tab), kRounding,
                            ImDrawFlags_RoundCornersTop);
        drawTabFrame(box.Min, box.Max, kRounding, 3, 1 | 2 | 4, border, false, 0, 0.0f, 0.0f);
        const float textWidth = ImGui::CalcTextSize(Titles[static_cast<size_t>(i)], nullptr, false).x;
        list->AddText(ImVec2(origin.x + fi * w + (right - left - textWidth) / 2.0f, textY), ToColour(colours.TabText),
                      Titles[static_cast<size_t>(i)]);
    }

    const int32_t s = SelectedTab;
    if (s >= 0 && s < count)
    {
        const float fs = static_cast<float>(s);
        // The selected tab grows over its neighbours but not past the bar's ends. With three tabs
        // of width 100, the middle one spans 95 to 205 and the first 1 to 105.
        const float extL = s > 0 ? kSelectedWidening : 0.0f;
        const float extR = s != TabCount - 1 ? kSelectedWidening : 0.0f;
        const float left = fs * w - extL + 1.0f;
        const float right = (fs + 1.0f) * w - 1.0f + extR;
        const ImVec2 min(origin.x + left, origin.y);
        const ImVec2 max(origin.x + right, origin.y + h);
        list->AddRectFilled(min, max, ToColour(colours.Tab), kRounding, ImDrawFlags_RoundCornersTop);
        // A translucent white layer lightens the tab colour beneath: a channel of 0.13 becomes
        // 0.13 + 0.35 * 0.87, about 0.43.
        list->AddRectFilled(min, max, ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.35f)), kRounding,
                            ImDrawFlags_RoundCornersTop);
        const int32_t shadowSides = (s > 0 ? 1 : 0) | (s != TabCount - 1 ? 4 : 0);
        // Side bit 8 is left out, so the bottom stays open towards the page.
        drawTabFrame(min, max, kRounding, 3, 1 | 2 | 4, border, true, shadowSides, 4.0f, 0.075f);
        const char* title = Titles[static_cast<size_t>(s)];
        const float textWidth = ImGui::CalcTextSize(title, nullptr, false).x;
        const float x = origin.x + fs * w - extL + (right - left - textWidth) / 2.0f;
        list->AddText(ImVec2(x + 1.0f, textY + 1.0f), ToColour(colours.TabText), title);
        list->AddText(ImVec2(x, textY), ToColour(colours.TabTextSelected), title);
    }

    // The tabs went straight to the draw list and did not move the layout cursor, so it is set
    // below them by hand.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + h + style.WindowPadding.y));
    ImGui::Indent(style.WindowPadding.x);
    HeaderSpacing = kHeaderSpacing;
    // Stays on the clip stack until endTabBarHeader pops it.
    ImGui::PushClipRect(ImVec2(origin.x, origin.y + h), ImVec2(origin.x + Width, window->ClipRect.Max.y), false);
}

void beginTabBar(const char* name, const ImVec2& size)
{
    float width = size.x;
    if (width == 0.0f)
        width = ImGui::GetContentRegionAvail().x;
    const uint32_t key = ImHashStr(name, 0, 0);
    TabBarStack& stack = TabBarStack::Get();
    const int32_t found = FindBar(key);
    if (found >= 0)
    {
        stack.CurrentTabBar = static_cast<uint32_t>(found);
        TabBar& bar = stack.TabBars[static_cast<size_t>(found)];
        bar.Width = width;
        bar.Height = size.y;
        // addTab numbers the tabs from this counter, so it must restart before the frame's first
        // addTab.
        bar.AddedThisFrame = 0;
    }
    else
    {
        TabBar bar;
        bar.Width = width;
        bar.Height = size.y;
        bar.Key = key;
        stack.TabBars.push_back(std::move(bar));
        // The count before the increment is the new bar's index; TabBarCount has to stay equal to
        // the vector's size.
        stack.CurrentTabBar = stack.TabBarCount;
        ++stack.TabBarCount;
    }
    stack.TabBars[stack.CurrentTabBar].draw(name);
}

// Belongs before the first addTab: a tab beyond the known count clears Ready, and the pop would
// then be skipped.
void endTabBarHeader()
{
    TabBar* bar = getCurrentTabBar();
    if (!bar || !bar->Ready)
        return;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + bar->HeaderSpacing + 2.0f);
    ImGui::PopClipRect();
}

bool addTab(const char* title)
{
    TabBar* bar = getCurrentTabBar();
    if (!bar)
        return false;
    const int32_t n = ++bar->AddedThisFrame;
    // A tab beyond the known count is appended to the kept titles. Going from three to four, the
    // first three answer as usual, the fourth answers false, and endTabBar then records four.
    if (n > bar->TabCount)
        bar->Ready = false;
    if (!bar->Ready)
    {
        bar->Titles.push_back(title);
        bar->TabIds.push_back(TabId(title, n));
    }
    return bar->Ready && n - 1 == bar->SelectedTab;
}

void endTabBar()
{
    TabBar* bar = getCurrentTabBar();
    if (!bar)
        return;
    if (bar->PressedTab >= 0)
        bar->SelectedTab = bar->PressedTab;
    // Fewer tabs than last frame: the kept titles no longer match, so the list is emptied and the
    // next frame collects it anew.
    if (bar->Ready && bar->TabCount != bar->AddedThisFrame)
    {
        bar->Ready = false;
        bar->Titles.clear();
        bar->TabIds.clear();
    }
    else
    {
        // Reached by a stable list and by one just collected, which is painted from the next
        // beginTabBar on.
        bar->TabCount = bar->AddedThisFrame;
        bar->Ready = true;
    }
}

void removeTabBar(const char* name)
{
    const int32_t found = FindBar(ImHashStr(name, 0, 0));
    if (found < 0)
        return;
    TabBarStack& stack = TabBarStack::Get();
    // Later bars move down one index while CurrentTabBar keeps its number until the next
    // beginTabBar sets it.
    stack.TabBars.erase(stack.TabBars.begin() + found);
    --stack.TabBarCount;
}

TabBar* getCurrentTabBar()
{
    TabBarStack& stack = TabBarStack::Get();
    // The pointer leads into the vector, so do not keep it across a call that adds or removes a
    // bar.
    if (stack.CurrentTabBar < stack.TabBarCount)
        return &stack.TabBars[stack.CurrentTabBar];
    std::fputs("TabBar (Error @getCurrentTabBar()) -- CurrentTabBar > TabBarCount\n", stderr);
    return nullptr;
}
