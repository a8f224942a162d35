// The rooms editor's "Brushes" window (the brush by category, the brush layer, the eraser and the
// anchor mode) and its "Tools" window (resizing, the preview world, the placed items' alpha and
// the grid).
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/tools/EditorImageWidgets.h"
#include "Source/Game/tools/TabBar.h"
#include "Source/Game/world/BlockType.h"

#include <imgui.h>

#include <cmath>
#include <cstring>

namespace
{
const ImVec4 kHighlight(0.3f, 0.8f, 0.3f, 1.0f);
// The width one brush button takes in a row.
constexpr float kBrushStride = 47.0f;
// The picture's side. Of the 47 units of the stride it leaves 15 for the button's frame and the
// gap to the next button.
constexpr float kBrushSize = 32.0f;

// One state for both windows here: the brush filter belongs to "Brushes", while the resize fields,
// the items' alpha and the grid flag belong to "Tools". GetToolsWindow hands out this same object.
WorldEditor::ToolsWindowState s_tools;

// A button in the highlight colour while its choice is active; its tooltip while hovered.
bool ChoiceButton(const char* label, bool active, const char* tooltip)
{
    // The flag is a copy taken before the click is handled, so the push here and the pop below
    // agree even when the caller changes the choice on return.
    if (active)
        ImGui::PushStyleColor(ImGuiCol_Button, kHighlight);
    const bool pressed = ImGui::Button(label);
    if (active)
        ImGui::PopStyleColor();
    // IsItemHovered asks about the last item drawn, so this must follow the button directly. A
    // null tooltip shows nothing.
    if (tooltip && ImGui::IsItemHovered())
    {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
        ImGui::TextUnformatted(tooltip);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    return pressed;
}

// The brush button's picture: the block's first tile picture, else its atlas.
engImage* BrushPicture(const BlockType& block)
{
    const auto& images = block.GetImages();
    if (!images.empty() && images.front())
        return images.front().get();
    return block.GetAtlasImage();
}
} // namespace

WorldEditor::ToolsWindowState& WorldEditor::GetToolsWindow() { return s_tools; }

// Needs a world that is being edited, so nothing is drawn in the preview. In each frame the
// category lists are filtered first and the tabs are then drawn from the filtered lists; a click
// there changes only brushBlock and eraseMode.
void WorldEditor::BrushesWindow()
{
    if (previewWorld || !world)
        return;
    std::vector<Editor::BrushCategory*>& categories = Editor::BrushCategories();
    // Both tests are needed: a build that yields no category leaves the list empty, and without
    // the flag it would run again in every frame.
    if (categories.empty() && !Editor::BrushBlocksLoaded())
    {
        // The old tabs and the picked block may refer to the lists that are about to be filled, so
        // both are dropped before the build.
        removeTabBar(kBrushCategoriesTabBar);
        brushBlock = nullptr;
        Editor::BuildBrushCategories(
            categories, [this]() -> const auto& { return LoadEditorBlocks(); });
        Editor::BrushBlocksLoaded() = true;
    }
    ImGui::SetNextWindowPos(ImVec2(10.0f, 30.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(570.0f, 200.0f), ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin("Brushes", &open))
    {
        // The eraser is a switch of its own. The three layer buttons and "Set Anchor" all write
        // brushLayer, so picking one of them ends the others, and the anchor mode replaces the
        // layer choice.
        if (ChoiceButton("Erase", eraseMode, "Eraser."))
            eraseMode = !eraseMode;
        ImGui::SameLine(0.0f, 20.0f);
        if (ChoiceButton("Both Layers", brushLayer == kBothLayers, "Operate on back and front layer."))
            brushLayer = kBothLayers;
        ImGui::SameLine();
        if (ChoiceButton("Front Layer", brushLayer == kFrontLayer, "Operate on front layer only."))
            brushLayer = kFrontLayer;
        ImGui::SameLine();
        if (ChoiceButton("Back Layer", brushLayer == kBackLayer, "Operate on back layer only."))
            brushLayer = kBackLayer;
        ImGui::SameLine();
        ImGui::Checkbox("Auto build walls", &autoBuildWalls);
        ImGui::SameLine();
        if (ChoiceButton("Set Anchor", brushLayer == kAnchorMode, "Set room anchor point."))
            brushLayer = kAnchorMode;

        ImGui::Separator();
        ImGui::PushItemWidth(410.0f);
        // A changed filter may empty or refill tabs: the bar is built anew with those that show.
        if (ImGui::InputText("filter", s_tools.filter.data(), s_tools.filter.size()))
            removeTabBar(kBrushCategoriesTabBar);
        ImGui::PopItemWidth();

        // Pointers only: the lists keep their room from frame to frame.
        const char* filter = s_tools.filter.data();
        // Filled anew in each frame from the full block lists. The search is case-sensitive and
        // finds the text anywhere in the name; an empty filter lets every block through.
        for (Editor::BrushCategory* category : categories)
        {
            category->shown.clear();
            for (BlockType* block : category->blocks)
                if (!*filter || std::strstr(block->name.Text().c_str(), filter))
                    category->shown.push_back(block);
        }

        if (!categories.empty())
        {
            beginTabBar(kBrushCategoriesTabBar, ImVec2(0.0f, 0.0f));
            ImGui::BeginChild(1, ImVec2(0.0f, 0.0f), false,
                              ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_AlwaysAutoResize);
            // With 554 units free, 554 / 47 = 11.8 gives 11 buttons in a row. Below 47 units the
            // result is 0, and the test after each button then puts every button on a row of its
            // own.
            const int32_t perRow = static_cast<int32_t>(std::floor(ImGui::GetContentRegionAvail().x / kBrushStride));
            // The empty test comes first, so a category without a match never reaches addTab and
            // gets no tab. Buttons are drawn only for a tab whose addTab returns true.
            for (Editor::BrushCategory* category : categories)
            {
                // The title stays owned by the category for as long as the bar shows it.
                if (category->shown.empty() || !addTab(category->name.c_str()))
                    continue;
                int32_t inRow = 0;
                for (BlockType* block : category->shown)
                {
                    // Puts the block's id into the button's, so that blocks with the same picture
                    // can be told apart.
                    ImGui::PushID(block->id);
                    // Kept from before the click: the click changes brushBlock, and the colour
                    // pushed here must still be popped below.
                    const bool selected = brushBlock == block;
                    if (selected)
                        ImGui::PushStyleColor(ImGuiCol_Button, kHighlight);
                    if (EditorImageButton(BrushPicture(*block), ImVec2(kBrushSize, kBrushSize), -1,
                                          ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f)))
                    {
                        // A click on the picked brush lets it go. Either way the eraser is
                        // switched off.
                        brushBlock = selected ? nullptr : block;
                        eraseMode = false;
                    }
                    if (selected)
                        ImGui::PopStyleColor();
                    if (ImGui::IsItemHovered())
                        ImGui::SetTooltip("%s", block->name.Text().c_str());
                    ImGui::PopID();
                    // With 11 in a row, buttons 1 to 10 keep the line open; the 11th sets the
                    // count back to 0 and the next one starts a new row.
                    if (++inRow < perRow)
                        ImGui::SameLine();
                    else
                        inRow = 0;
                }
            }
            ImGui::EndChild();
            endTabBar();
        }
    }
    // Dear ImGui wants End after each Begin, also when Begin returned false for a collapsed
    // window.
    ImGui::End();
    if (!open)
        screen = kNoScreen;
}

// Unlike the brushes, this window stays up during the preview, as its checkbox is what switches
// the preview off again.
void WorldEditor::ToolsWindow()
{
    if (!world)
        return;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(screenWidth) - 160.0f, 420.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(150.0f, 200.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Tools"))
    {
        if (ImGui::Button("Load"))
        {
            // Scanned at each click, before the popup opens, so the list shows the files as they
            // are at that moment.
            ScanAreas(GetAreaList());
            ImGui::OpenPopup("Load Area");
        }
        // Drawn here so that they answer the popups this window opens.
        LoadAreaWindow();
        // Starts with SameLine, which puts "Save" beside "Load". The load popup drawn in between
        // is a window of its own and does not move this one's cursor.
        SaveAreaWindow();
        ImGui::Separator();
        ImGui::Spacing();

        if (ImGui::Button("Resize"))
        {
            // The fields start from the present size, so pressing OK without typing asks for the
            // size the world already has.
            const vec2i size = WorldSize();
            s_tools.resizeSize = {size.x, size.y};
            ImGui::OpenPopup("Resize");
        }
        if (ImGui::BeginPopup("Resize", ImGuiWindowFlags_AlwaysAutoResize))
        {
            ImGui::TextUnformatted("New world size");
            ImGui::InputInt2("##resize_size", s_tools.resizeSize.data(), ImGuiInputTextFlags_AutoSelectAll);
            if (ImGui::Button("OK", ImVec2(120.0f, 0.0f)))
            {
                ResizeWorldKeep(s_tools.resizeSize[0], s_tools.resizeSize[1]);
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f)))
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }

        // Read from the preview world in each frame, so the tick shows whether a preview exists
        // and not merely what was clicked last.
        bool preview = previewWorld.Get() != nullptr;
        if (ImGui::Checkbox("Preview Mode", &preview))
            SetPreviewMode(preview);
        if (ImGui::SliderFloat("Items alpha", &s_tools.itemsAlpha, 0.0f, 1.0f, "%.3f"))
            SetItemsAlpha(s_tools.itemsAlpha);
        if (ImGui::Checkbox("Show Grid", &s_tools.showGrid))
            SetGridShown(s_tools.showGrid);
    }
    ImGui::End();
}
