// A row of equal-width tabs across the current GUI window that tells its caller, tab by tab,
// which page to draw. Every bar lives in one program-wide stack keyed by the hash of its name, so
// its selected tab is kept from frame to frame until the bar is removed.
//
// Per frame, between a window's begin and end: beginTabBar, optionally endTabBarHeader, one addTab
// per tab in the same order every frame (its page drawn when it answers true), then endTabBar. A
// bar's tab list is built in the frame after it is made or after its tab count changed: that frame
// draws nothing and every addTab answers false. Titles are kept by pointer: a title must stay valid
// and unchanged while the bar shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImVec2;
struct ImVec4;

struct TabBarStyle
{
    float TabBorder[4];
    float Tab[4];
    float TabHovered[4];
    float TabText[4];
    float TabTextSelected[4];

    static TabBarStyle& Get();
};

struct TabBar
{
    std::vector<const char*> Titles;
    std::vector<uint32_t> TabIds;
    int32_t TabCount = 0;
    int32_t SelectedTab = 0;
    std::string Label;
    float Width = 0.0f;
    // Kept from the size given at begin; not used.
    float Height = 0.0f;
    uint32_t Key = 0;
    int32_t AddedThisFrame = 0;
    bool Ready = false;
    float HeaderSpacing = 0.0f;
    int32_t PressedTab = -1;

    // Draws the bar into the current window when it is ready and has a title.
    void draw(const char* name);
};

struct TabBarStack
{
    std::vector<TabBar> TabBars;
    uint32_t TabBarCount = 0;
    uint32_t CurrentTabBar = 0;

    static TabBarStack& Get();
};

// Finds or makes the bar of that name (a "###" restarts the name's hash, so names that differ only
// before it share a bar), makes it current and draws it. A width of 0 takes the available width.
void beginTabBar(const char* name, const ImVec2& size);
// When the current bar is ready: the gap below the tabs, and the clip rectangle of its draw popped.
void endTabBarHeader();
// Declares the next tab; true when the bar is ready and this is the selected tab.
bool addTab(const char* title);
// Applies this frame's press and closes the frame's tab list.
void endTabBar();
// Forgets the bar of that name; the next beginTabBar makes it anew with its first tab selected.
void removeTabBar(const char* name);
// The bar the last beginTabBar found or made; null (with a line on the error stream) without one.
TabBar* getCurrentTabBar();
// Strokes the chosen sides of a rectangle (corner bits 1 top-left, 2 top-right, 4 bottom-right,
// 8 bottom-left; side bits 1 left, 2 top, 4 right, 8 bottom; shadow sides 1 left, 4 right).
void drawTabFrame(const ImVec2& min, const ImVec2& max, float rounding, int32_t corners, int32_t sides,
                  const ImVec4& colour, bool shadow, int32_t shadowSides, float shadowWidth, float shadowAlpha);
