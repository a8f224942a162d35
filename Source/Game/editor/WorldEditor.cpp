// The world editor, the object of the application's mode 0.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/editor/EditorTechTrees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/world/AnimDrawer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/SpineAnimDrawer.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "Tarnex/src/IEngine.h"
#include "core/Color3i.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PathUtils.h"
#include "core/PropertyEnum.h"
#include "core/SimpleVariant.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engFileSys.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engImage.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayout.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// The module state the editor's windows share.
std::string s_openMod;
WorldEditor::UploadWindowState s_uploadWindow;

constexpr const char* kSegmentLayout = "ui_editor_segment";

void LogEditor(const std::string& text) { engLog::Instance()->Write(engLogMessage(engLogInfo, text)); }

// A random colour component of a new area: 10 to 255.
int32_t RandomComponent() { return std::rand() % 246 + 10; }
} // namespace

const Editor::SimpleResourceData& WorldEditor::ResourceIndex::Find(const std::string& name) const
{
    const auto found = positions.find(name);
    if (found == positions.end() || found->second >= entries.size())
        return empty;
    return entries[found->second];
}

const std::string& WorldEditor::GetOpenMod() { return s_openMod; }
void WorldEditor::SetOpenMod(const std::string& name) { s_openMod = name; }
WorldEditor::UploadWindowState& WorldEditor::GetUploadWindow() { return s_uploadWindow; }

WorldEditor::WorldEditor()
{
    resourceIndex.entries.reserve(10);
    if (IEngine* engine = engGetEngine())
    {
        int width = 0, height = 0, windowed = 0;
        engine->GetVideoMode(&width, &height, &windowed);
        screenWidth = width;
        screenHeight = height;
    }
}

WorldEditor::~WorldEditor()
{
    for (ResourceData& resource : resources)
        ReleaseResourceObjects(resource);
    PropertySchemas::ReleaseTemplateImages(entityTemplates);
    for (Skel::Skin* skin : previewSkins)
        delete skin;
    for (engImage* icon : m_icons)
        delete icon;
    if (world)
        Water::ForgetWorld(*world);
    if (CurrentWorld && (CurrentWorld == world.Get() || CurrentWorld == previewWorld.Get()))
        CurrentWorld = nullptr;
}

void WorldEditor::ReleaseResourceObjects(ResourceData& resource)
{
    const auto drop = [](engImage*& image) {
        delete image;
        image = nullptr;
    };
    drop(resource.icon);
    drop(resource.fileImage);
    drop(resource.skinImage);
    ResourceBlock& block = resource.blockPart;
    for (engImage*& image : block.images)
        drop(image);
    drop(block.ownedImage);
    for (engImage*& image : block.effectImages)
        drop(image);
    delete block.effect;
    block.effect = nullptr;
    if (block.animation)
        block.animation->Release();
    block.animation = nullptr;
    for (Entity_Image& image : block.entity.images)
        drop(image.image);
}

void WorldEditor::Start()
{
    segmentLayout = std::make_shared<engLayout>(std::string(kSegmentLayout));
    // Registers itself as the tuning parameters, in place of any before.
    new Config(String("data/world.xml"));

    world = new World();
    CurrentWorld = world.Get();
    world->SetScreenSize(screenWidth, screenHeight);
    // The grid made below gets a view of its own.
    Frustum::ReleaseInstance();
    world->LoadVoduvResources(String("data/voduv_resources.xml"));
    world->LoadMasks(String("data/masks.xml"));
    world->Create(kStartGridSize, kStartGridSize);
    new Frustum();
    world->SetShowGrid(true);
    // An editor world also keeps the entities that stand on hidden cells when it is loaded.
    world->SetEditorWorld(true);

    ReloadItemData();
    Water::For(*world);
    Render* render = Render::Instance();
    for (const int32_t layer : kDisabledLayers)
        render->SetLayerDisabled(layer, true);
    LoadPropertySchemas();
    LoadEquipSkins();
    NewWorld(kStartWorldSize, kStartWorldSize);
    Reciper::Instance()->LoadTechLocale();
}

void WorldEditor::Frame(float dt)
{
    for (const Ref<SpineAnimationEntity>& preview : previewAnimations)
        if (preview)
            preview->Update(dt, true);
    for (ResourceData& resource : resources)
    {
        if (resource.blockPart.effect)
            resource.blockPart.effect->Update(dt);
        if (resource.blockPart.animation)
            resource.blockPart.animation->Update(dt, true);
    }
    shiftHeld = engInput::Instance()->IsShiftDown() != 0;
    if (screen == kRoomsScreen && world)
    {
        const float step = kPanSpeed * dt;
        vec2f offset = world->GetCameraOffset();
        offset.x += (panLeft ? step : 0.0f) - (panRight ? step : 0.0f);
        offset.y += (panUp ? step : 0.0f) - (panDown ? step : 0.0f);
        if (panLeft || panRight || panUp || panDown)
            world->SetCameraOffset(offset);
    }
    if (collectionEditor && collectionEditor->IsFinished())
        collectionEditor.reset();
    if (ImmediateGui::IsReady())
        DrawMainMenu();
}

void WorldEditor::DrawOutlinedText(float x, float y, const std::string& text, float scale, int32_t font)
{
    engFont* face = engFontManager::Instance()->GetFont(font);
    if (!face)
        return;
    engDraw* draw = engDraw::Instance();
    draw->SetColor(kTextOutlineColour);
    for (const auto& [dx, dy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}})
        face->DrawText(vec2f(x + dx, y + dy), text, 0.0f, vec2f(scale, scale));
    draw->SetColorRGBA(255, 255, 255, 255);
    face->DrawText(vec2f(x, y), text, 0.0f, vec2f(scale, scale));
}

engRectf WorldEditor::AreaScreenRect(const World& shown, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const float zoom = Scale::GetZoom();
    const float cell = static_cast<float>(shown.GetCellSize());
    const vec2f& camera = shown.GetCameraOffset();
    return engRectf((static_cast<float>(x) * cell + std::floor(camera.x + 0.5f)) * zoom,
                    (static_cast<float>(y) * cell + std::floor(camera.y + 0.5f)) * zoom,
                    static_cast<float>(width) * cell * zoom, static_cast<float>(height) * cell * zoom);
}

void WorldEditor::DrawPreview()
{
    engDraw* draw = engDraw::Instance();
    draw->SetColorRGBA(76, 76, 76, 255);
    draw->FillScreen();
    if (screen != kRoomsScreen || !world)
        return;
    draw->SetColorRGBA(114, 151, 154, 255);
    draw->FillScreen();
    Render* render = Render::Instance();
    const float titleX = static_cast<float>(screenWidth - 450);
    if (previewWorld)
    {
        World& shown = *previewWorld;
        shown.UpdateView();
        shown.DrawSky();
        shown.DrawGrid();
        render->DrawLayers(0, Render::kLastLayer, &shown);
        shown.DrawOverlay();
        DrawOutlinedText(titleX, 15.0f, levelName + ": Preview", 0.5f, 1);
        DrawPlacedAreas(shown);
        return;
    }
    World& edited = *world;
    edited.UpdateView();
    edited.DrawSky();
    edited.DrawGrid();
    edited.DrawBackWater();
    edited.DrawWater();
    // Block instances draw in the layers' own pass.
    render->DrawLayers(0, Render::kLastLayer, &edited);
    edited.DrawOverlay();
    DrawBrush();
    DrawOutlinedText(titleX, 15.0f, levelName, 0.5f, 1);
    if (!engInput::Instance()->IsShiftDown())
        return;
    const float zoom = Scale::GetZoom();
    const float strip = kLabelStripHeight * zoom;
    if (dragged && dragStartCell != InvalidCellPosition)
    {
        const int32_t left = std::min(dragStartCell.x, pointerCell.x);
        const int32_t top = std::min(dragStartCell.y, pointerCell.y);
        const int32_t right = std::max(dragStartCell.x, pointerCell.x);
        const int32_t bottom = std::max(dragStartCell.y, pointerCell.y);
        draw->SetColorRGBA(255, 255, 255, 125);
        draw->DrawRect(AreaScreenRect(edited, left, top, right - left + 1, bottom - top + 1), true);
    }
    engFont* labels = engFontManager::Instance()->GetFont(1);
    engFont* numbers = engFontManager::Instance()->GetFont(0);
    const std::vector<RegionMark>& areas = edited.GetRegionMarks();
    for (size_t i = 0; i < areas.size(); ++i)
    {
        const RegionMark& area = areas[i];
        const bool hovered = area.selected != 0 || static_cast<int32_t>(i) == hoveredArea;
        const engRectf r = AreaScreenRect(edited, area.x, area.y, area.width, area.height);
        draw->SetColor(area.colour, hovered ? 100 : 50);
        draw->DrawRect(r, true);
        draw->SetColor(Color3i(kTextOutlineColour.r, kTextOutlineColour.g, kTextOutlineColour.b), hovered ? 255 : 80);
        draw->DrawRect(r, false);
        draw->DrawRect(engRectf(r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f), false);
        draw->SetColor(area.colour, 200);
        draw->DrawRect(engRectf(r.x, r.y + r.h, r.w, strip), true);
        draw->SetColor(area.colour, 200);
        draw->DrawRect(engRectf(r.x, r.y - strip, r.w, strip), true);
        draw->SetColorRGBA(255, 255, 255, 255);
        const float scale = zoom * 0.4f;
        const float centre = r.x + r.w * 0.5f;
        if (labels)
        {
            const std::string range = std::to_string(area.repeatMin) + "-" + std::to_string(area.repeatMax);
            labels->DrawText(
                vec2f(centre - static_cast<float>(labels->GetTextWidth(range)) * scale * 0.5f, r.y - strip), range,
                0.0f, vec2f(scale, scale));
            const std::string counter = area.group < 0 ? std::string() : std::to_string(area.group);
            labels->DrawText(
                vec2f(centre - static_cast<float>(labels->GetTextWidth(counter)) * scale * 0.5f, r.y + r.h + 2.0f),
                counter, 0.0f, vec2f(scale, scale));
        }
        if (numbers)
            numbers->DrawText(vec2f(r.x + 10.0f * zoom, r.y + r.h + 2.0f), std::to_string(i), 0.0f, vec2f(zoom, zoom));
        if (hovered && segmentLayout)
        {
            segmentLayout->SetPosition(r.x, r.y);
            segmentLayout->Update(0.0f);
            segmentLayout->Draw();
        }
    }
}

void WorldEditor::DrawPlacedAreas(World& shown)
{
    engDraw* draw = engDraw::Instance();
    const float zoom = Scale::GetZoom();
    const float strip = kLabelStripHeight * zoom;
    const float scale = zoom * 0.4f;
    engFont* labels = engFontManager::Instance()->GetFont(1);
    engFont* numbers = engFontManager::Instance()->GetFont(0);
    const std::vector<RegionMark>& placed = shown.GetStretchMarks();
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const RegionMark& area = placed[i];
        if (area.repeatCount <= 0)
            continue;
        const engRectf r = AreaScreenRect(shown, area.x, area.y, area.width, area.height);
        draw->SetColor(area.colour, 200);
        draw->DrawRect(engRectf(r.x, r.y + r.h, r.w * static_cast<float>(area.repeatCount), strip), true);
        draw->SetColorRGBA(255, 255, 255, 255);
        if (labels && area.group >= 0)
        {
            const std::string counter = std::to_string(area.group);
            labels->DrawText(vec2f(r.x + r.w * 0.5f - static_cast<float>(labels->GetTextWidth(counter)) * scale * 0.5f,
                                   r.y + r.h + 2.0f),
                             counter, 0.0f, vec2f(scale, scale));
        }
        if (numbers)
            numbers->DrawText(vec2f(r.x + 10.0f * zoom, r.y + r.h + 2.0f), std::to_string(i), 0.0f, vec2f(zoom, zoom));
    }
}

void WorldEditor::DrawBrush()
{
    if (!brushBlock || eraseMode || brushLayer == kAnchorMode || !world || world->GetCellSize() <= 0)
        return;
    World& edited = *world;
    const BlockType& type = *brushBlock;
    const vec2i pointer = engInput::Instance()->GetCursorPosition();
    const CellPos at = edited.ScreenToCellClamped(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    const vec2i cell(at.x, at.y);
    const float size = static_cast<float>(edited.GetCellSize());
    const vec2f& camera = edited.GetCameraOffset();
    const vec2f corner(static_cast<float>(at.x) * size + camera.x, static_cast<float>(at.y) * size + camera.y);
    if (type.item)
    {
        // The template's picture at the middle of the cell; a skeletal template shows none.
        if (type.item->spine.empty())
            ItemEntity::DrawTemplatePreview(type.item.Get(), corner.x + size * 0.5f, corner.y + size * 0.5f);
        return;
    }
    if (type.animation)
    {
        AnimDrawer drawer(edited, type, cell, camera, false);
        drawer.Draw();
        return;
    }
    if (!type.spineSkeleton && !type.GetImages().empty() && type.GetImages().front())
    {
        engImage* image = type.GetImages().front().get();
        const vec2f picture(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y));
        vec2f offset(0.0f, 0.0f), drawn(size, size);
        const bool mirrored = edited.IsPassageMirrored(&type, at) || type.HasProperty(Prop_mirrorx);
        ComputeResourceImageRect(&type.properties, picture, mirrored, size, offset, drawn, 1.0f);
        engDraw::Instance()->SetColorRGBA(255, 255, 255, 100);
        Render::DrawQuadNowImage(corner.x + offset.x, corner.y + offset.y, drawn.x, drawn.y, mirrored, image, true,
                                 0.0f);
        return;
    }
    if (type.spineSkeleton)
    {
        SpineAnimDrawer drawer(edited, type, cell, camera, false);
        drawer.Draw();
    }
}

void WorldEditor::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (screen != kRoomsScreen || !world || world->GetWidth() <= 0 || world->GetCellSize() <= 0)
        return;
    World* shown = previewWorld ? previewWorld.Get() : world.Get();
    pointerCell = shown->ScreenToCellClamped(static_cast<float>(x), static_cast<float>(y));
    eventCell = pointerCell;
    hoveredArea = -1;
    if (shiftHeld)
    {
        const std::vector<RegionMark>& areas = world->GetRegionMarks();
        for (size_t i = 0; i < areas.size(); ++i)
        {
            const RegionMark& area = areas[i];
            if (pointerCell.x >= area.x && pointerCell.y >= area.y &&
                int64_t{pointerCell.x} < int64_t{area.x} + area.width &&
                int64_t{pointerCell.y} < int64_t{area.y} + area.height)
            {
                hoveredArea = static_cast<int32_t>(i);
                break;
            }
        }
    }
    switch (kind)
    {
    case Tarnex::kPointerLeftDown:
        leftDown = true;
        dragged = false;
        dragStartCell = hoveredArea >= 0 ? InvalidCellPosition : pointerCell;
        break;
    case Tarnex::kPointerLeftUp:
        leftDown = false;
        dragged = false;
        lastPaintCell = InvalidCellPosition;
        // The stroke is one undo step.
        undo.CommitStep();
        break;
    case Tarnex::kPointerRightDown:
        rightDown = true;
        dragged = false;
        break;
    case Tarnex::kPointerRightUp:
        rightDown = false;
        dragged = false;
        break;
    case Tarnex::kPointerMove:
    case Tarnex::kPointerDrag:
        if (leftDown || rightDown)
            dragged = true;
        if (rightDown)
        {
            // The world point under the pointer stays under it.
            const float zoom = Scale::GetZoom();
            if (zoom > 0.0f)
            {
                vec2f offset = world->GetCameraOffset();
                offset.x += static_cast<float>(x - lastPointer.x) / zoom;
                offset.y += static_cast<float>(y - lastPointer.y) / zoom;
                world->SetCameraOffset(offset);
            }
        }
        break;
    default: break;
    }
    lastPointer = vec2i(x, y);
}

void WorldEditor::OnKey(uint32_t key, int32_t down)
{
    if (screen != kRoomsScreen)
        return;
    const bool pressed = down != 0;
    switch (key)
    {
    case kKey1:
    case kKey2:
    case kKey3:
        if (pressed)
            brushLayer = key == kKey1 ? kBothLayers : (key == kKey2 ? kFrontLayer : kBackLayer);
        break;
    case kKeyA:
        if (pressed && ctrlHeld)
        {
            if (world)
            {
                world->CenterContent();
                world->CenterCameraOnStart();
            }
        }
        else
            panLeft = pressed;
        break;
    case kKeyC:
        if (pressed && ctrlHeld)
            Crop();
        break;
    case kKeyD: panRight = pressed; break;
    case kKeyE:
        if (pressed)
            eraseMode = !eraseMode;
        break;
    case kKeyS: panDown = pressed; break;
    case kKeyW: panUp = pressed; break;
    case kKeyZ:
        if (pressed && ctrlHeld)
            Undo();
        break;
    case kKeyNumpadAdd:
        if (pressed && world)
            world->InsertColumn(pointerCell.x);
        break;
    case kKeyLeftCtrl:
    case kKeyRightCtrl: ctrlHeld = pressed; break;
    default: break;
    }
}

void WorldEditor::ReloadItemData()
{
    resourcesXml.Clear();
    blocksXml.Clear();
    recipesXml.Clear();
    itemsXml.Clear();
    for (ResourceData& resource : resources)
        ReleaseResourceObjects(resource);
    resources.clear();
    resourcesChanged = false;
    selectedResource = nullptr;
    ImmediateGui::ForgetTabBar(kResourceGroupsTabBar);
    LoadResources();
    LoadTechTexts();
    LoadAnimations();
    LoadSounds();
    LoadPlanets();
}

void WorldEditor::NewWorld(int32_t width, int32_t height)
{
    if (!world)
        return;
    world->Resize(width, height);
    // Constructing an outline makes it the level's, in place of the one before.
    new LevelPrism();
    levelName = kUnknownLevel;
    WorldVariables& variables = world->GetVariables();
    variables.Set(HashString("planet_all"), SimpleVariant(true));
    variables.Set(HashString("ready"), SimpleVariant(true));
}

void WorldEditor::Crop()
{
    if (!world)
        return;
    world->ComputeUsedBounds();
    world->CropToUsedBounds();
    world->CenterCameraOnStart();
}

void WorldEditor::DuplicateArea(int32_t areaIndex)
{
    if (!world)
        return;
    std::vector<RegionMark>& areas = world->GetRegionMarks();
    if (areaIndex < 0 || static_cast<size_t>(areaIndex) >= areas.size())
        return;
    const RegionMark source = areas[static_cast<size_t>(areaIndex)];
    // The last column holding a block in the area's rows (its last row and the one below it).
    // Rows outside the grid hold none, so the search stays inside it.
    const int64_t firstRow = std::max<int64_t>(source.y, 0);
    const int64_t lastRow = std::min<int64_t>(int64_t{source.y} + source.height, world->GetHeight() - 1);
    int32_t last = -1;
    for (int32_t column = world->GetWidth() - 1; column >= 0 && last < 0; --column)
        for (int64_t row = firstRow; row <= lastRow; ++row)
            if (world->HasAnyBlock(column, static_cast<int32_t>(row)))
            {
                last = column;
                break;
            }
    if (last < 0)
        return;
    const int64_t right = int64_t{last} + source.width;
    if (right + 3 >= world->GetWidth())
        world->ResizeKeep(static_cast<int32_t>(std::min<int64_t>(right + 12, World::kMaxSize)), world->GetHeight());
    world->CopyCellRect({source.x, source.y, source.width, source.height}, CellPos{last + 2, source.y});
    RegionMark copy;
    copy.x = last + 2;
    copy.y = source.y;
    copy.width = source.width;
    copy.height = source.height;
    copy.group = source.group;
    copy.repeatMin = source.repeatMin;
    copy.repeatMax = source.repeatMax;
    // Drawn blue first, then green, then red.
    const int32_t blue = RandomComponent();
    const int32_t green = RandomComponent();
    const int32_t red = RandomComponent();
    copy.colour = Color3i(red, green, blue);
    copy.selected = 0;
    copy.repeatCount = 0;
    areas.push_back(copy);
    std::stable_sort(areas.begin(), areas.end(), [](const RegionMark& a, const RegionMark& b) { return a.x < b.x; });
}

void WorldEditor::OnWorkshopModsReceived(const DRM_Workshop::Items& items)
{
    workshopMods = items;
    char status[64];
    std::snprintf(status, sizeof status, "Success. Received %d mods", static_cast<int>(items.size()));
    s_uploadWindow.status = status;
    for (size_t i = 0; i < workshopMods.size(); ++i)
        if (workshopMods[i].name_dir == s_openMod)
        {
            s_uploadWindow.selected = static_cast<int32_t>(i);
            break;
        }
}

void WorldEditor::ResetBrushCategories() { Editor::ClearBrushCategories(); }

void WorldEditor::Undo()
{
    EditorUndoStack::Step step;
    if (!world || !undo.Pop(step))
        return;
    World& edited = *world;
    EditorUndoStack::Restore(step, [&edited](const EditorUndoStack::CellRecord& record) {
        if (WorldCell* cell = edited.GetCell(record.cell.x, record.cell.y))
            *cell = record.saved;
    });
    // Cells that no longer lie inside a grid that shrank since are skipped.
    for (const EditorUndoStack::CellRecord& record : step)
        if (edited.IsInside(record.cell))
            edited.UpdateNeighbourMasks(record.cell.x, record.cell.y);
}

void WorldEditor::DrawMainMenu()
{
    if (ImGui::BeginMainMenuBar())
    {
        if (ImGui::BeginMenu("Editors"))
        {
            if (ImGui::MenuItem("TechTree Editor...", nullptr, screen == kTechTreeScreen))
                screen = kTechTreeScreen;
            if (ImGui::MenuItem("Items Editor...", nullptr, screen == kItemsScreen))
                screen = kItemsScreen;
            if (ImGui::MenuItem("Rooms Editor...", nullptr, screen == kRoomsScreen))
            {
                screen = kRoomsScreen;
                ResetBrushCategories();
            }
            ImGui::Separator();
            if (ImGui::MenuItem("New World..."))
                m_newWorldOpen = true;
            if (ImGui::MenuItem("New Mod..."))
                m_newModOpen = true;
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    DrawNewModWindow();
    if (!m_newWorldOpen)
        return;
    if (ImGui::Begin("New World", &m_newWorldOpen, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::InputInt("Width", &m_newWorldWidth);
        ImGui::InputInt("Height", &m_newWorldHeight);
        m_newWorldWidth = std::clamp(m_newWorldWidth, 1, World::kMaxSize);
        m_newWorldHeight = std::clamp(m_newWorldHeight, 1, World::kMaxSize);
        if (ImGui::Button("Create"))
        {
            levelLoaded = false;
            NewWorld(m_newWorldWidth, m_newWorldHeight);
            m_newWorldOpen = false;
        }
    }
    ImGui::End();
}

void WorldEditor::LoadPropertySchemas()
{
    LoadPropertyTable("data/editor/item_properties.csv", itemSchema, &itemSkipKeys);
    LoadPropertyTable("data/editor/block_properties.csv", blockSchema, nullptr);
    LoadPropertyTable("data/editor/entity_properties.csv", entitySchema, nullptr);
    PropertySchemas::ReleaseTemplateImages(entityTemplates);
    PropertySchemas::LoadEntityTemplates("data/editor/entity_behaviours.xml", s_openMod, entityTemplates);
}

void WorldEditor::LoadPropertyTable(const std::string& path, std::vector<PropertySet>& table,
                                    std::vector<std::string>* skipList)
{
    PropertySchemas::LoadPropertyTable(path, table, skipList);
}

void WorldEditor::ApplyEntityTemplate(EntityInstance& entity)
{
    PropertySchemas::ApplyEntityTemplate(entityTemplates, entity, s_openMod);
}

void WorldEditor::LoadTechTrees()
{
    if (!techTrees.empty())
        return;
    techTreeFiles.clear();
    const std::string pattern = ModSystem::GetModPath(String(s_openMod)) + EditorTechTrees::kTreePattern;
    for (const std::string& name : engFileSys::Instance()->FindFiles(pattern, 0))
    {
        techTreeFiles.push_back(name);
        techTrees.emplace_back();
        ReadTechTreeFile(techTrees.back(), name);
    }
}

void WorldEditor::ReadTechTreeFile(TechTreeFile& tree, const std::string& fileName)
{
    EditorTechTrees::ReadTreeFile(tree, fileName, s_openMod, [this](const std::string& name) {
        const auto found = resourceIndex.positions.find(name);
        return found == resourceIndex.positions.end() || found->second >= resourceIndex.entries.size()
                   ? nullptr
                   : &resourceIndex.entries[found->second];
    });
}

void WorldEditor::LoadTechTexts() { techTexts = EditorTechTrees::ReadTexts(s_openMod); }

void WorldEditor::InsertTechTreeColumn(TechTreeFile& tree, int32_t column)
{
    EditorTechTrees::InsertColumn(tree, column);
}

void WorldEditor::DeleteTechTreeColumn(TechTreeFile& tree, int32_t column)
{
    EditorTechTrees::DeleteColumn(tree, column);
}

bool WorldEditor::SaveTechTrees() { return EditorTechTrees::SaveTrees(techTrees, s_openMod); }

bool WorldEditor::LoadArea(const std::string& name)
{
    if (!world)
        return false;
    if (!PathUtils::IsRelativeInside(name))
    {
        LogEditor("Editor: the area '" + name + "' is not a file inside the levels folder; it is not loaded");
        return false;
    }
    const String folder = ModSystem::GetModPath(String(GetOpenMod()));
    // A refused mod name (logged there) has no folder: it must not fall back to the game's areas.
    if (folder.empty() && !GetOpenMod().empty() && GetOpenMod() != "default")
        return false;
    const std::string path = std::string(folder.c_str()) + "levels/" + name;
    // The world empties itself before it reads a file, and a file that fails half-way would leave
    // the edited world empty: the file is read into a scratch world first.
    {
        Ref<World> scratch(new World());
        scratch->SetEditorWorld(true);
        if (!scratch->LoadFromFile(path, world.Get()))
            return false;
    }
    if (!world->LoadFromFile(path, nullptr))
        return false;
    levelLoaded = true;
    levelName = name;
    world->CenterCameraOnStart();
    if (world->GetVariables().Size() == 0)
        world->ResetAreaProperties();
    return true;
}

void WorldEditor::DrawNewModWindow()
{
    if (!m_newModOpen)
        return;
    if (ImGui::Begin("New Mod", &m_newModOpen, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::InputText("Name", m_newModName.data(), m_newModName.size(), ImGuiInputTextFlags_CallbackCharFilter,
                         &WorldEditor::IdInputFilter);
        ImGui::Checkbox("copy templates for creating new world", &m_newModTemplates);
        const std::string name(m_newModName.data());
        if (!name.empty() && ImGui::Button("Create"))
        {
            ModSystem::ModInfo mod;
            mod.name = String(name);
            if (CreateModSkeleton(mod, m_newModTemplates))
                m_newModOpen = false;
        }
    }
    ImGui::End();
}
