// The world editor, the object of the application's mode 0.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/BrushCategory.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/tools/TabBar.h"
#include "Source/Game/world/AnimDrawer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/SpineAnimDrawer.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/portable/Portable.h"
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
#include "framework/layout/engRequest.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The module state the editor's windows share.
std::string s_openMod;

constexpr const char* kSegmentLayout = "ui_editor_segment";

void LogEditor(const std::string& text) { engLog::Instance()->Write(engLogMessage(engLogInfo, text)); }

// A font of the font list, made ready to draw (the list readies only the fonts found by name).
engFont* ReadyFont(int32_t index)
{
    // GetFont may give no font for an index, so the result can be null; callers test it before
    // drawing or measuring text. Precache runs on the first use of a font and is skipped on later
    // ones.
    engFont* font = engFontManager::Instance()->GetFont(index);
    if (font && !font->IsPrecached())
        font->Precache();
    return font;
}

// A random colour component of a new area: 10 to 255.
int32_t RandomComponent() { return std::rand() % 246 + 10; }
} // namespace

// The result is a reference, not a pointer: an unknown name, or a position past the end of
// entries, gives the shared empty record, so callers need no null test. The reference points into
// entries and lasts only while that vector is not changed.
const Editor::SimpleResourceData& WorldEditor::ResourceIndex::Find(const std::string& name) const
{
    const auto found = positions.find(name);
    if (found == positions.end() || found->second >= entries.size())
        return empty;
    return entries[found->second];
}

// An empty name and "default" both stand for the game's own data. LoadArea, SaveArea and ScanAreas
// accept an empty mod folder for these two names and stop for any other.
const std::string& WorldEditor::GetOpenMod() { return s_openMod; }
void WorldEditor::SetOpenMod(const std::string& name) { s_openMod = name; }

WorldEditor::WorldEditor()
{
    resourceIndex.entries.reserve(10);
    // Without an engine the screen size keeps the values it had on construction.
    if (IEngine* engine = engGetEngine())
    {
        int width = 0, height = 0, windowed = 0;
        engine->GetVideoMode(&width, &height, &windowed);
        screenWidth = width;
        screenHeight = height;
    }
}

// The resources, skins and icons hold raw pointers, so they are freed by hand here. The two worlds
// are held by Refs and go after this body has run, which is why they can still be compared with
// CurrentWorld below.
WorldEditor::~WorldEditor()
{
    for (ResourceData& resource : resources)
        ReleaseResourceObjects(resource);
    PropertySchemas::ReleaseTemplateImages(entityTemplates);
    for (SpineSkin& skin : previewSkins)
        FreeSpineSkin(skin);
    for (engImage* icon : m_icons)
        delete icon;
    // Water keeps state per world and is looked up by the world itself, so the entry is dropped
    // while the world still exists.
    if (world)
        Water::ForgetWorld(*world);
    // CurrentWorld is global and does not own its world. It is cleared only if it points at one of
    // this editor's two worlds; a world that someone else made current stays.
    if (CurrentWorld && (CurrentWorld == world.Get() || CurrentWorld == previewWorld.Get()))
        CurrentWorld = nullptr;
}

// Frees what a resource owns but leaves the resource in the list. Each pointer is nulled after it
// is freed, so a second call on the same resource finds nothing left to free.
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
    for (engImage*& image : block.layerImages)
        drop(image);
    // The two are freed differently: the effect belongs to this block alone and is deleted, while
    // the animation is reference counted and gives back one reference.
    delete block.effect;
    block.effect = nullptr;
    if (block.animation)
        block.animation->Release();
    block.animation = nullptr;
    for (Entity_Image& image : block.entity.images)
        drop(image.image);
}

// Builds the edited world and then the data that depends on it. The steps are ordered: the tuning
// parameters are registered before the world is made, the world is current before its resources
// load, and the grid exists before the Frustum is constructed for it.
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
    // Every cell shows as painted (a new grid's cells are hidden) and the camera may leave the grid.
    world->SetFogOfWar(false);

    ReloadItemData();
    // Called for its effect, not for the reference it returns: the water of this world is made
    // here and not at its first use.
    Water::For(*world);
    Render* render = Render::Instance();
    for (const int32_t layer : kDisabledLayers)
        render->SetLayerDisabled(layer, true);
    LoadPropertySchemas();
    LoadEquipSkins();
    // The grid made above with kStartGridSize is only a start; this resizes it to the size of a
    // new level and sets the level's name and variables.
    NewWorld(kStartWorldSize, kStartWorldSize);
    Reciper::Instance()->LoadTechLocale();
}

// One step of the editor. Previews and windows run on any screen; from the early return on, the
// code serves the rooms screen and needs a world. Camera scrolling comes before the world's own
// update, and the preview copies the camera at the end, once it has settled.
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
    // Set back to true before any window is drawn, so a false value lasts until the next frame at
    // the latest.
    wheelZoomAllowed = true;
    // Sampled once a frame for OnPointer, ApplyBrush and the other handlers, which read this
    // member. DrawPreview asks the input itself, so the two can differ for a moment around a key
    // change.
    shiftHeld = engInput::Instance()->IsShiftDown() != 0;
    ReapDesktopOpeners();
    if (ImmediateGui::IsReady())
        DrawMainMenu();
    // Draw returns true when the collection editor is finished, and it is then destroyed after its
    // call has returned.
    if (collectionEditor && collectionEditor->Draw())
        collectionEditor.reset();
    if (screen == kRoomsScreen && world && ImmediateGui::IsReady())
    {
        BrushesWindow();
        ToolsWindow();
        AreaPropertiesWindow();
    }
    if (ImmediateGui::IsReady())
    {
        TechTreeEditor();
        DrawItemsEditor();
    }
    if (screen != kRoomsScreen || !world)
        return;
    World& edited = *world;
    // The window appears only for a brush whose block already has the property; it cannot add the
    // property to a block that lacks it.
    if (brushBlock && brushBlock->HasProperty(Prop_ani_time_offset) && ImmediateGui::IsReady())
        EditAnimationTimeOffset(*brushBlock);
    // The held keys move the camera in screen units: the content moves the named way.
    const float step = kPanSpeed * dt;
    // Opposite keys cancel out: with left and right both held the sum is step - step = 0. The step
    // grows with dt, so the speed does not depend on the frame rate.
    edited.ScrollBy((panLeft ? step : 0.0f) - (panRight ? step : 0.0f),
                    (panUp ? step : 0.0f) - (panDown ? step : 0.0f));
    edited.ApplyPendingScroll();
    edited.Update(dt);
    SpineAnimator::Instance()->Update(dt);
    std::vector<RegionMark>& areas = edited.GetRegionMarks();
    // The index is tested against the current size because the list can have changed since the
    // pointer event that set hoveredArea. While a preview is shown the area buttons are not
    // served.
    if (!previewWorld && segmentLayout && hoveredArea >= 0 && static_cast<size_t>(hoveredArea) < areas.size())
    {
        segmentLayout->Update(dt);
        engRequest request;
        // One request a frame.
        if (segmentLayout->PopRequest(request) && request.id == 1 && request.value.GetText() == u"click")
            OnSegmentButton(request.name);
    }
    // The edited world is the master of the camera position: held keys scroll it alone, and the
    // preview follows here.
    if (previewWorld)
        previewWorld->SetCameraOffset(edited.GetCameraOffset());
}

void WorldEditor::EditAnimationTimeOffset(BlockType& brush)
{
    float offset = brush.properties.GetFloat(Prop_ani_time_offset, 0.0f, 0.0f);
    bool changed = ImGui::InputFloat("ani_time_offset", &offset, 0.0f, 0.1f, "%.5f");
    // The input box and the slider edit the same local value, and either can change it. The |=
    // also makes sure the slider is drawn when the box has already reported a change; a
    // short-circuiting || would skip it for that frame.
    changed |= ImGui::SliderFloat("animation_time_offset", &offset, 0.0f, 1.0f, "%.5f");
    if (!changed)
        return;
    brush.properties.SetValue(Prop_ani_time_offset, PropertyValue::KindAbsolute, SimpleVariant(offset));
    // The cells' animations are made again with the new offset.
    brush.animCells.clear();
    brush.spineCells.clear();
}

// Applies a click on one of the area buttons to the hovered area. The buttons keep 0 <= repeatMin
// <= repeatMax: the bound that was not clicked is pulled along when the other would pass it.
void WorldEditor::OnSegmentButton(const HashString& button)
{
    std::vector<RegionMark>& areas = world->GetRegionMarks();
    if (hoveredArea < 0 || static_cast<size_t>(hoveredArea) >= areas.size())
        return;
    // This reference goes stale once "copy" or "del" changes the vector, so those two branches
    // must not use it afterwards.
    RegionMark& area = areas[static_cast<size_t>(hoveredArea)];
    if (button == HashString("copy"))
        DuplicateArea(hoveredArea);
    else if (button == HashString("del"))
    {
        areas.erase(areas.begin() + hoveredArea);
        // Erasing moves the later areas down by one, so the old index would name a different area.
        // It stays -1 until the next pointer event finds the hovered one again.
        hoveredArea = -1;
        SortAreas(areas);
    }
    else if (button == HashString("up1"))
    {
        ++area.repeatMin;
        // Raising the minimum of a 2-2 area gives 3-3, while a 1-4 area becomes 2-4 and keeps its
        // maximum.
        area.repeatMax = std::max(area.repeatMax, area.repeatMin);
    }
    else if (button == HashString("down1"))
    {
        if (area.repeatMin > 0)
            --area.repeatMin;
    }
    else if (button == HashString("up2"))
        ++area.repeatMax;
    else if (button == HashString("down2"))
    {
        if (area.repeatMax > 0)
            --area.repeatMax;
        // Lowering the maximum of a 2-2 area gives 1-1. At 0 the maximum stays, and so does the
        // minimum.
        area.repeatMin = std::min(area.repeatMin, area.repeatMax);
    }
}

// Orders the areas by their left column. Indices held from before the call, hoveredArea among
// them, may name other areas afterwards, and areas with equal x may change places.
void WorldEditor::SortAreas(std::vector<RegionMark>& areas)
{
    std::sort(areas.begin(), areas.end(), [](const RegionMark& a, const RegionMark& b) { return a.x < b.x; });
}

// Draws the text four times in the outline colour, each shifted by one pixel towards a corner, and
// then once in white on top. The shift is in screen pixels and does not grow with the scale.
// Without a font nothing is drawn.
void WorldEditor::DrawOutlinedText(float x, float y, const std::string& text, float scale, int32_t font)
{
    engFont* face = ReadyFont(font);
    if (!face)
        return;
    engDraw* draw = engDraw::Instance();
    draw->SetColor(kTextOutlineColour);
    for (const auto& [dx, dy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}})
        face->DrawText(vec2f(x + dx, y + dy), text, 0.0f, vec2f(scale, scale));
    draw->SetColorRGBA(255, 255, 255, 255);
    face->DrawText(vec2f(x, y), text, 0.0f, vec2f(scale, scale));
}

// Turns a rectangle of cells into screen pixels: cells times cell size, plus the camera rounded to
// whole units, all times the zoom. With cells of 32, a camera x of 10.4 and a zoom of 0.5, column
// 3 starts at (96 + 10) * 0.5 = 53.
engRectf WorldEditor::AreaScreenRect(const World& shown, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const float zoom = Scale::GetZoom();
    const float cell = static_cast<float>(shown.GetCellSize());
    const vec2f& camera = shown.GetCameraOffset();
    return engRectf((static_cast<float>(x) * cell + std::floor(camera.x + 0.5f)) * zoom,
                    (static_cast<float>(y) * cell + std::floor(camera.y + 0.5f)) * zoom,
                    static_cast<float>(width) * cell * zoom, static_cast<float>(height) * cell * zoom);
}

// Draws either the preview world or the edited one, never both. The edited world also gets the
// brush at the pointer and, while Shift is down, the area marks. Later calls cover earlier ones,
// so the order from background to overlay matters.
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
    // The preview branch returns early: the brush, the drag rectangle and the editable marks
    // belong to the edited world, and the preview shows the areas it has placed instead.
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
    // The rectangle of an area being dragged out. A drag that began on an existing area has no
    // start cell and shows none, just as AddAreaFromDrag is not called for it.
    if (dragged && dragStartCell != InvalidCellPosition)
    {
        const int32_t left = std::min(dragStartCell.x, pointerCell.x);
        const int32_t top = std::min(dragStartCell.y, pointerCell.y);
        const int32_t right = std::max(dragStartCell.x, pointerCell.x);
        const int32_t bottom = std::max(dragStartCell.y, pointerCell.y);
        draw->SetColorRGBA(255, 255, 255, 125);
        // Both end cells belong to the area, hence the + 1: a drag from column 3 to column 5 is
        // three cells wide.
        draw->DrawRect(AreaScreenRect(edited, left, top, right - left + 1, bottom - top + 1), true);
    }
    engFont* labels = ReadyFont(1);
    engFont* numbers = ReadyFont(0);
    const std::vector<RegionMark>& areas = edited.GetRegionMarks();
    for (size_t i = 0; i < areas.size(); ++i)
    {
        const RegionMark& area = areas[i];
        // Areas may overlap, and then several are marked as selected while hoveredArea names just
        // one of them. All of these are drawn highlighted.
        const bool hovered = area.selected != 0 || static_cast<int32_t>(i) == hoveredArea;
        const engRectf r = AreaScreenRect(edited, area.x, area.y, area.width, area.height);
        draw->SetColor(area.colour, hovered ? 100 : 50);
        draw->DrawRect(r, true);
        draw->SetColor(Color3i(kTextOutlineColour.r, kTextOutlineColour.g, kTextOutlineColour.b), hovered ? 255 : 80);
        draw->DrawRect(r, false);
        // A second frame one pixel further in makes the outline two pixels thick.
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
            // A negative group means that the area has none, and its counter stays blank. The
            // range above is the allowed number of repeats, such as "1-3".
            const std::string counter = area.group < 0 ? std::string() : std::to_string(area.group);
            labels->DrawText(
                vec2f(centre - static_cast<float>(labels->GetTextWidth(counter)) * scale * 0.5f, r.y + r.h + 2.0f),
                counter, 0.0f, vec2f(scale, scale));
        }
        if (numbers)
            numbers->DrawText(vec2f(r.x + 10.0f * zoom, r.y + r.h + 2.0f), std::to_string(i), 0.0f, vec2f(zoom, zoom));
        if (hovered && segmentLayout)
        {
            // One layout serves all areas, so it is moved to each highlighted area in turn and
            // drawn there. It keeps the last position, where OnPointer's HandleInput then finds
            // it. The update takes zero seconds because Frame already advances its time.
            segmentLayout->SetPosition(r.x, r.y);
            segmentLayout->Update(0.0f);
            segmentLayout->Draw();
        }
    }
}

// Marks where the preview has put the areas. It reads the stretch marks of the preview world,
// which carry a repeatCount, and not the editable region marks.
void WorldEditor::DrawPlacedAreas(World& shown)
{
    engDraw* draw = engDraw::Instance();
    const float zoom = Scale::GetZoom();
    const float strip = kLabelStripHeight * zoom;
    const float scale = zoom * 0.4f;
    engFont* labels = ReadyFont(1);
    engFont* numbers = ReadyFont(0);
    if (!shown.IsPreviewWorld())
        return;
    const std::vector<RegionMark>& placed = shown.GetStretchMarks();
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const RegionMark& area = placed[i];
        // An area with a count of zero or less takes no room in the preview and gets no strip.
        if (area.repeatCount <= 0)
            continue;
        const engRectf r = AreaScreenRect(shown, area.x, area.y, area.width, area.height);
        draw->SetColor(area.colour, 200);
        // The strip spans all repeats of the area: one that is 4 cells wide and repeated 3 times
        // gets a strip of 12 cells.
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

// Shows at the pointer what the brush would place. The kinds are tried in a fixed order, item,
// animation, plain picture and then skeleton, and the first that fits is drawn. Erasing and
// setting the anchor have no picture.
void WorldEditor::DrawBrush()
{
    if (!brushBlock || eraseMode || brushLayer == kAnchorMode || !world || world->GetCellSize() <= 0)
        return;
    World& edited = *world;
    const BlockType& type = *brushBlock;
    const vec2i pointer = engInput::Instance()->GetCursorPosition();
    // The cell is clamped to the grid, so with the pointer outside it the picture stays at the
    // nearest border cell.
    const CellPos at = edited.ScreenToCellClamped(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    const vec2i cell(at.x, at.y);
    const float size = static_cast<float>(edited.GetCellSize());
    const vec2f& camera = edited.GetCameraOffset();
    // This corner is in world units with the camera added but without the zoom, unlike the pixels
    // that AreaScreenRect returns.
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
        // The picture is turned the way the cell would show it: either the passage at this cell
        // asks for it, or the block itself is mirrored.
        const bool mirrored = edited.IsPassageMirrored(&type, at) || type.HasProperty(Prop_mirrorx);
        ComputeResourceImageRect(&type.properties, picture, mirrored, size, offset, drawn, 1.0f);
        // An alpha of 100 out of 255 lets the cell under the brush show through.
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

// Receives each pointer event. It first finds the cell and, with Shift held, the area under the
// pointer. Then the left button paints cells, or drags out a new area with Shift, and the right
// button scrolls. A stroke runs from left down over drags to left up, and the flags leftDown,
// dragged and lastPaintCell carry it between calls.
void WorldEditor::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const float zoom = Scale::GetZoom();
    if (screen != kRoomsScreen || !world || world->GetWidth() <= 0 || world->GetCellSize() <= 0)
        return;
    World& edited = *world;
    // Clamped, so events outside the grid act on the nearest border cell.
    pointerCell = edited.ScreenToCellClamped(static_cast<float>(x), static_cast<float>(y));
    eventCell = pointerCell;
    hoveredArea = -1;
    std::vector<RegionMark>& areas = edited.GetRegionMarks();
    bool anyHovered = false;
    if (shiftHeld)
    {
        for (size_t i = 0; i < areas.size(); ++i)
        {
            RegionMark& area = areas[i];
            // The far edges are added in 64 bits, so a large position plus a large size cannot
            // overflow. The edges are exclusive: an area at x 5 with width 3 covers columns 5, 6
            // and 7.
            const bool inside = pointerCell.x >= area.x && pointerCell.y >= area.y &&
                                int64_t{pointerCell.x} < int64_t{area.x} + area.width &&
                                int64_t{pointerCell.y} < int64_t{area.y} + area.height;
            area.selected = inside ? 1 : 0;
            if (inside)
            {
                // There is no break after a hit: selected has to be refreshed for all areas, and
                // where areas overlap the last one in the list becomes the hovered one.
                hoveredArea = static_cast<int32_t>(i);
                anyHovered = true;
            }
        }
        if (hoveredArea >= 0 && segmentLayout)
            segmentLayout->HandleInput(kind, vec2i(x, y));
        // A press on a label strip ends here, before leftDown or rightDown is set, so it starts
        // neither a new area nor a scroll.
        if ((kind == Tarnex::kPointerLeftDown || kind == Tarnex::kPointerRightDown) && OnLabelStrip(kind, x, y, zoom))
            return;
    }
    switch (kind)
    {
    case Tarnex::kPointerRightDown:
        rightDown = true;
        lastPointer = vec2i(x, y);
        break;
    case Tarnex::kPointerRightUp:
        rightDown = false;
        dragged = false;
        break;
    case Tarnex::kPointerLeftDown:
        leftDown = true;
        lastPointer = vec2i(x, y);
        // A press on an existing area stores the invalid cell, which keeps the following drag from
        // adding another area over it.
        dragStartCell = anyHovered ? InvalidCellPosition : eventCell;
        if (!shiftHeld)
            undo.ClearPending();
        ApplyBrush();
        break;
    case Tarnex::kPointerDrag:
        dragged = true;
        if (leftDown)
        {
            // A drag sends many events within one cell. Painting again on each of them would step
            // the picture variant or flip the mirroring again and again, so a cell is painted once
            // until the pointer enters another.
            if (eventCell != lastPaintCell)
                ApplyBrush();
            break;
        }
        if (rightDown)
        {
            // The scroll is the distance since the last event, so lastPointer has to be moved
            // along below. The edited world scrolls during a preview too, since Frame copies its
            // camera to the preview.
            const float dx = static_cast<float>(x - lastPointer.x);
            const float dy = static_cast<float>(y - lastPointer.y);
            if (previewWorld)
                previewWorld->ScrollBy(dx, dy);
            edited.ScrollBy(dx, dy);
            lastPointer = vec2i(x, y);
        }
        break;
    case Tarnex::kPointerLeftUp:
        // The release of a press that was never taken as a stroke, for example one used up by a
        // label strip, changes nothing.
        if (!leftDown)
            break;
        if (dragged && shiftHeld && dragStartCell != InvalidCellPosition)
            AddAreaFromDrag();
        leftDown = false;
        dragged = false;
        lastPaintCell = InvalidCellPosition;
        // The stroke is one undo step.
        if (!shiftHeld)
            undo.Commit();
        break;
    default: break;
    }
}

// Changes the group number of the area whose lower strip was hit: the left button adds one, the
// right takes one off down to -1, which means no group. From -1 a left click gives 0 and a right
// click leads back to -1. The first hit in list order is used, and a hit returns true even if the
// number could not go lower.
bool WorldEditor::OnLabelStrip(int32_t kind, int32_t x, int32_t y, float zoom)
{
    std::vector<RegionMark>& areas = world->GetRegionMarks();
    const float cell = static_cast<float>(world->GetCellSize());
    const vec2f& camera = world->GetCameraOffset();
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    for (RegionMark& area : areas)
    {
        const float left = (static_cast<float>(area.x) * cell + camera.x) * zoom;
        const float top = (static_cast<float>(area.y + area.height) * cell + camera.y) * zoom;
        if (px < left || px > left + static_cast<float>(area.width) * cell * zoom || py < top ||
            py > top + kLabelStripHeight * zoom)
            continue;
        if (kind == Tarnex::kPointerLeftDown)
            ++area.group;
        else if (area.group >= 0)
            --area.group;
        return true;
    }
    return false;
}

// Makes an area from the two corner cells of the drag, whichever way it was drawn. From column 8
// to column 5 gives x = 5 and a width of |5 - 8| + 1 = 4. The new area repeats exactly once and
// has no group.
void WorldEditor::AddAreaFromDrag()
{
    RegionMark area;
    area.x = std::min(dragStartCell.x, pointerCell.x);
    area.y = std::min(dragStartCell.y, pointerCell.y);
    area.width = std::abs(pointerCell.x - dragStartCell.x) + 1;
    area.height = std::abs(pointerCell.y - dragStartCell.y) + 1;
    area.repeatMin = 1;
    area.repeatMax = 1;
    area.group = -1;
    // Drawn blue first, then green, then red.
    const int32_t blue = RandomComponent();
    const int32_t green = RandomComponent();
    const int32_t red = RandomComponent();
    area.colour = Color3i(red, green, blue);
    area.selected = 0;
    area.repeatCount = 0;
    // A drag within a single row adds no area; at least two rows are needed. The width may be one
    // cell.
    if (area.height <= 1)
        return;
    std::vector<RegionMark>& areas = world->GetRegionMarks();
    areas.push_back(area);
    SortAreas(areas);
}

// Applies the current tool to eventCell: the anchor, the eraser, water, or a block or item for the
// front, the back or both. Nothing is painted with Shift held or during a preview. Changes are
// recorded for undo before they are made, and each path that reaches a cell ends in finish, which
// stores lastPaintCell for OnPointer.
void WorldEditor::ApplyBrush()
{
    if (shiftHeld || previewWorld || !world)
        return;
    World& edited = *world;
    const CellPos at = eventCell;
    if (!edited.IsInside(at))
        return;
    const auto finish = [&]() {
        edited.UpdateNeighbourMasks(at.x, at.y);
        lastPaintCell = at;
    };
    // The start cell belongs to the whole world and not to a cell's contents; moving it is not
    // recorded for undo.
    if (brushLayer == kAnchorMode)
    {
        edited.SetStartCell(at);
        finish();
        return;
    }
    const bool front = brushLayer == kFrontLayer || brushLayer == kBothLayers;
    const bool back = brushLayer == kBackLayer || brushLayer == kBothLayers;
    if (eraseMode)
    {
        // Recorded before the first change, because the undo step has to hold the cell as it was.
        undo.RecordCell(edited, at);
        if (back)
            edited.SetBackBlock(at.x, at.y, -1);
        if (front)
        {
            edited.ClearCellFlags(at.x, at.y, CellFlags::kMirrored);
            edited.SetFrontBlock(at.x, at.y, -1, false);
            Water::SetCellWater(edited, at, 0);
            // EntitiesAt returns a list of its own, so taking entities out of the world does not
            // disturb this loop.
            for (ItemEntity* entity : EntitiesAt(edited, at))
                edited.TakeItemEntity(entity);
            edited.UpdateNeighbourMasks(at.x, at.y);
        }
        finish();
        return;
    }
    if (!brushBlock)
    {
        finish();
        return;
    }
    BlockType& brush = *brushBlock;
    if (brush.HasProperty(Prop_water))
    {
        undo.RecordCell(edited, at);
        const std::string text = brush.properties.GetString(Prop_water).c_str();
        // The property holds the amount as text, in fifths of a cell. "3" adds three fifths; an
        // empty text, zero, a negative number or a text without a number gives a full 5.
        int32_t fifths = text.empty() ? 5 : static_cast<int32_t>(EngStrToInt(text.c_str(), 10));
        if (fifths <= 0)
            fifths = 5;
        Water& water = Water::For(edited);
        water.AddWaterToCell(at, fifths, true);
        water.ActivateCell(at);
        finish();
        return;
    }
    if (front)
        PaintFront(edited, brush, at);
    // An item has no back layer form, so an item brush leaves the back alone even when both layers
    // are chosen.
    if (back && !brush.item)
    {
        undo.RecordCell(edited, at);
        edited.SetBackBlockMatched(at.x, at.y, brush.id);
        if (const WorldCell* cell = edited.GetCell(at.x, at.y))
            edited.SetCellVariant(
                at.x, at.y, static_cast<uint8_t>((cell->variants & 0xF0) | (((cell->variants & 0x0F) + 1) & 0x0F)));
    }
    finish();
}

// Collects the entities standing on one cell as plain pointers, which do not keep them alive; the
// world's own references do that.
std::vector<ItemEntity*> WorldEditor::EntitiesAt(const World& shown, const CellPos& cell)
{
    std::vector<ItemEntity*> found;
    for (const Ref<ItemEntity>& entity : shown.GetItemEntities())
        if (entity && entity->GetCellPos() == vec2i(cell.x, cell.y))
            found.push_back(entity.Get());
    return found;
}

// Painting the front depends on what is already there. A wall or row of the same family moves on
// to its next picture, the same block with an align, door or mirror property is flipped, an item
// is placed unless it is there already, and anything else is set as a new block. The first case
// that fits returns.
void WorldEditor::PaintFront(World& edited, BlockType& brush, const CellPos& at)
{
    undo.RecordCell(edited, at);
    BlockType* present = edited.GetFrontBlock(at.x, at.y);
    const WorldCell* cell = edited.GetCell(at.x, at.y);
    // Read before any change, so setFrontVariant can put the back's low bits back. With variants
    // 0x12 a front variant of 3 gives 0x32.
    const uint8_t variants = cell ? cell->variants : 0;
    const auto setFrontVariant = [&](int32_t variant) {
        edited.SetCellVariant(at.x, at.y, static_cast<uint8_t>((variant & 0x0F) << 4 | (variants & 0x0F)));
    };
    BlockType* parent = present ? present->GetBase() : nullptr;
    // A family is the brush's own block and the blocks that have it as their base, so painting
    // over one of its children continues the cycle and does not start it anew.
    const bool family = present && (present == &brush || parent == &brush);
    // This lambda reads present without a test and may only be called once family is known to be
    // true; the && below sees to that.
    const auto kindIs = [&](int32_t kind) {
        return brush.shapeKind == kind && (present->shapeKind == kind || (parent && parent->shapeKind == kind));
    };
    if (family && (kindIs(BlockType::kShapeWall) || kindIs(BlockType::kShapeRow)))
    {
        // A row or wall cycles through the pictures of its block, then through its children.
        const auto child = std::find(brush.children.begin(), brush.children.end(), present);
        const bool isChild = child != brush.children.end();
        const BlockType& shown = isChild ? *present : brush;
        const int32_t variant = variants >> 4;
        // The last picture of a block leads on to the next block. With three pictures the variants
        // 0 and 1 step up by one, and variant 2 falls through to the choice below.
        if (static_cast<size_t>(variant) + 1 < shown.GetImages().size())
        {
            setFrontVariant(variant + 1);
            return;
        }
        // The cycle runs from the brush to its first child, on through the other children, and
        // from the last child back to the brush. A block without children returns to itself with
        // its first picture.
        BlockType* next = &brush;
        if (isChild)
            next = child + 1 != brush.children.end() ? *(child + 1) : &brush;
        else if (!brush.children.empty())
            next = brush.children.front();
        if (next)
        {
            edited.SetFrontBlock(at.x, at.y, next->id, false);
            edited.UpdateNeighbourMasks(at.x, at.y);
            edited.WakeWaterAround(at.x, at.y);
        }
        const WorldCell* now = edited.GetCell(at.x, at.y);
        // The new block starts at its first picture: the front bits go to zero and the back bits
        // stay. The cell is read again because setting the block may have changed it.
        edited.SetCellVariant(at.x, at.y, static_cast<uint8_t>(now ? now->variants & 0x0F : 0));
        return;
    }
    if (present == &brush &&
        (brush.HasProperty(Prop_align) || brush.HasProperty(Prop_door) || brush.HasProperty(Prop_user_mirror_switch)))
    {
        // Painting the same block a second time flips it and does not replace it, so two strokes
        // restore the first state.
        if (edited.TestCellFlags(at.x, at.y, CellFlags::kMirrored))
            edited.ClearCellFlags(at.x, at.y, CellFlags::kMirrored);
        else
            edited.SetCellFlags(at.x, at.y, CellFlags::kMirrored);
        edited.WakeWaterAround(at.x, at.y);
        return;
    }
    if (brush.item)
    {
        // One entity of the template a cell.
        for (ItemEntity* entity : EntitiesAt(edited, at))
            if (entity->GetItem() == brush.item.Get())
                return;
        edited.CreateItemEntity(brush.item.Get(), at, nullptr, brush.id);
        return;
    }
    // PlaceBlock and SetFrontBlock are two ways to set the same block, chosen by the editor's
    // switch for building walls automatically.
    if (autoBuildWalls)
        edited.PlaceBlock(at.x, at.y, brush.id, true);
    else
        edited.SetFrontBlock(at.x, at.y, brush.id, false);
    const WorldCell* now = edited.GetCell(at.x, at.y);
    const uint8_t placed = now ? now->variants : 0;
    // Placing may have set a variant, so the cell is read again and the front bits are moved on by
    // one, wrapping after 15: 0x13 becomes 0x23, and 0xF3 becomes 0x03. The back bits stay.
    edited.SetCellVariant(at.x, at.y, static_cast<uint8_t>(((((placed >> 4) + 1) & 0x0F) << 4) | (placed & 0x0F)));
}

// Called for presses and releases alike. The pan flags and ctrlHeld follow the key and stay set
// while it is down, and Frame turns the pan flags into movement. The other keys act once, on the
// press.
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
        // With Ctrl the press centres the world and does not pan. A release takes the else branch
        // even with Ctrl held, so a running pan to the left still stops.
        if (pressed && ctrlHeld)
            CenterWorld();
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
        // Inserts at the column of the last pointer event, which OnPointer keeps inside the grid.
        if (pressed && world)
            world->InsertColumn(pointerCell.x);
        break;
    case kKeyLeftCtrl:
    case kKeyRightCtrl: ctrlHeld = pressed; break;
    default: break;
    }
}

// Empties the item and resource data and loads it again. What the old resources own is freed
// before the list is cleared, because clearing the list frees none of their raw pointers.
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
    // The selection points at a resource of the list just cleared, so it must not outlive it.
    selectedResource = nullptr;
    // The tab bar of the resource groups is dropped as well, so that tabs of the old data do not
    // stay behind.
    ImmediateGui::ForgetTabBar(kResourceGroupsTabBar);
    removeTabBar(kResourceGroupsTabBar);
    LoadResources();
    LoadTechTexts();
    LoadAnimations();
    LoadSounds();
    LoadPlanets();
}

// Resizes the current world in place and gives it the name and variables of a new level. The world
// object stays the same, so CurrentWorld remains valid.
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
    // CropToUsedBounds works with the bounds found here, so they have to be computed first.
    // Cropping can move the start cell, which is why the camera is centred last.
    world->ComputeUsedBounds();
    world->CropToUsedBounds();
    world->CenterCameraOnStart();
}

// Puts a copy of the area to the right of all blocks in its rows, with one free column between. If
// the last block is in column 20 and the area is 5 wide, the copy fills columns 22 to 26. The copy
// takes over the group and the repeat range but gets a colour of its own.
void WorldEditor::DuplicateArea(int32_t areaIndex)
{
    if (!world)
        return;
    std::vector<RegionMark>& areas = world->GetRegionMarks();
    if (areaIndex < 0 || static_cast<size_t>(areaIndex) >= areas.size())
        return;
    // A copy and not a reference: push_back below may move the vector's elements.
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
    // Without any block in these rows there is nothing to place the copy after, and no area is
    // added.
    if (last < 0)
        return;
    const int64_t right = int64_t{last} + source.width;
    // The grid grows before the cells are copied into it. With last = 20 and a width of 5, right
    // is 25: a grid of 28 columns or fewer grows to 37, a wider one stays. The new width is capped
    // at kMaxSize.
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
    // A stable sort, so areas that start in the same column keep their order and the copy comes
    // after them.
    std::stable_sort(areas.begin(), areas.end(), [](const RegionMark& a, const RegionMark& b) { return a.x < b.x; });
}

void WorldEditor::ResetBrushCategories() { Editor::ClearBrushCategories(); }

void WorldEditor::Undo()
{
    EditorUndoStack::Step step;
    // Pop moves the latest stroke into step and can fail, in which case the world is left as it
    // is.
    if (!world || undo.GetStepCount() == 0 || !undo.Pop(step))
        return;
    World& edited = *world;
    EditorUndoStack::Restore(step, [this, &edited](const EditorUndoStack::SavedCell& saved) {
        RestoreCell(edited, saved);
        // A cell that no longer lies inside a grid that shrank since is skipped.
        if (edited.IsInside(saved.cell))
            edited.UpdateNeighbourMasks(saved.cell.x, saved.cell.y);
    });
}

// Puts one cell back as it was before the stroke. An id of -1 stands for no block and needs the
// plain setters; other ids go through the calls that match a block to its neighbours. A cell
// outside the present grid is skipped.
void WorldEditor::RestoreCell(World& edited, const EditorUndoStack::SavedCell& saved)
{
    const CellPos& at = saved.cell;
    if (!edited.IsInside(at))
        return;
    if (saved.front == -1)
        edited.SetFrontBlock(at.x, at.y, -1, true);
    else
        edited.PlaceBlock(at.x, at.y, saved.front, true);
    if (saved.back == -1)
        edited.SetBackBlock(at.x, at.y, -1);
    else
        edited.SetBackBlockMatched(at.x, at.y, saved.back);
    // The entities that stand here now are removed before the saved ones return, so those placed
    // by the stroke do not stay beside them. The step holds references, which keep erased entities
    // alive until then.
    for (ItemEntity* entity : EntitiesAt(edited, at))
        edited.TakeItemEntity(entity);
    for (const Ref<ItemEntity>& entity : saved.entities)
        edited.ReturnItemEntity(entity.Get());
    // A cell that held water comes back full, a dry one empty.
    Water::SetCellWater(edited, at, saved.water ? 5 : 0);
}

void WorldEditor::CenterWorld()
{
    if (!world)
        return;
    // Centring the content can move the start cell, so the camera is centred on it afterwards.
    world->CenterContent();
    world->CenterCameraOnStart();
}

vec2i WorldEditor::WorldSize() const { return world ? vec2i(world->GetWidth(), world->GetHeight()) : vec2i(0, 0); }

void WorldEditor::LoadPropertySchemas()
{
    LoadPropertyTable("data/editor/item_properties.csv", itemSchema, &itemSkipKeys);
    LoadPropertyTable("data/editor/block_properties.csv", blockSchema, nullptr);
    LoadPropertyTable("data/editor/entity_properties.csv", entitySchema, nullptr);
    // The templates hold raw image pointers, so their images are freed before the list is loaded
    // again.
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

// Loads an area of the open mod, or of the game if none is open. It returns false for a refused
// name or folder and for a file that cannot be read, and then the level name stays as it was.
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
        // The trial world lives only in this block and is released before the real load starts.
        // The file is thus read twice, and the edited world is touched only after the first read
        // has succeeded.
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
    // A file without any variables gets the default area properties, so the properties window has
    // something to show.
    if (world->GetVariables().Size() == 0)
        world->ResetAreaProperties();
    return true;
}

bool WorldEditor::SaveArea(const std::string& name)
{
    if (!world || !IsPlainFileName(name, true))
        return false;
    const String folder = ModSystem::GetModPath(String(GetOpenMod()));
    if (folder.empty() && !GetOpenMod().empty() && GetOpenMod() != "default")
        return false;
    // Set before the write, so the editor carries the new name even if saving fails; the return
    // value tells whether the file was written.
    levelName = name;
    const std::string path = std::string(folder.c_str()) + "levels/" + name;
    // The game's own areas lie in its pack: the first area saved beside it needs the folder.
    EditorModPaths::MakeFoldersFor(path);
    return world->SaveToFile(path);
}

WorldVariables* WorldEditor::AreaVariables() { return world ? &world->GetVariables() : nullptr; }

// Switching on builds a second world from the edited one and makes it current; switching off hands
// the camera back and drops it. Switching on again replaces an existing preview with a fresh one.
// Both ways release the Frustum, whose view belongs to one world.
void WorldEditor::SetPreviewMode(bool on)
{
    if (!world)
        return;
    if (on)
    {
        Ref<World> preview(new World());
        preview->Reset();
        preview->SetShowGrid(false);
        // Without fog of war the camera is not held over the grid and every cell shows; not an
        // editor world, so that it takes the backgrounds a game world has.
        preview->SetFogOfWar(false);
        preview->SetPreviewWorld(true);
        preview->SetScreenSize(screenWidth, screenHeight);
        // The areas are laid out on this copy, so BuildSegmentPreview does not rearrange the
        // edited world. The services, images and planet are set up before that call.
        preview->CopyFrom(*world);
        preview->InitServices();
        preview->LoadImages();
        if (const HashString planet = PreviewPlanet(world->GetVariables()); !planet.Text().empty())
            preview->SetPlanetType(planet);
        preview->BuildSegmentPreview();
        preview->SetCameraOffset(world->GetCameraOffset());
        // The member takes a reference before CurrentWorld is pointed at the preview, because
        // CurrentWorld itself keeps nothing alive once the local Ref is gone.
        previewWorld = preview;
        CurrentWorld = previewWorld.Get();
    }
    else if (previewWorld)
    {
        world->SetCameraOffset(previewWorld->GetCameraOffset());
        // CurrentWorld moves back before the preview is released, so it does not point at a world
        // that is gone.
        CurrentWorld = world.Get();
        previewWorld = nullptr;
        // The sky layers of the preview's planet go with it: the edited world shows none.
        if (Backgrounds* backgrounds = Backgrounds::InstanceIfExists())
            backgrounds->LoadLayers(nullptr);
    }
    // Rebuilt for the world now current at its next use.
    Frustum::ReleaseInstance();
}

// Loads the items and then the blocks of the open mod again into the edited world, which must
// exist. The result is the world's own list, so it changes with the next load.
const std::vector<std::shared_ptr<BlockType>>& WorldEditor::LoadEditorBlocks()
{
    world->LoadItems(String("data/items.xml"));
    const std::string& mod = GetOpenMod();
    world->LoadBlocks(String("data/blocks.xml"), String(mod.empty() ? std::string("default") : mod), Prop_editor);
    // Both look block types up by index: the border painter is made anew at its next use, the
    // water at once.
    Borderer::ReleaseInstance();
    Water::ForgetWorld(*world);
    Water::For(*world);
    return world->GetBlockTypes();
}

void WorldEditor::ResizeWorldKeep(int32_t width, int32_t height) { world->ResizeKeep(width, height); }

// Colours the entities that exist now; one created later keeps its own colour until the next call.
// The world must exist, as for the resize and grid calls around this one.
void WorldEditor::SetItemsAlpha(float alpha)
{
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        if (entity)
            entity->SetColour({1.0f, 1.0f, 1.0f, alpha});
}

void WorldEditor::SetGridShown(bool on) { world->SetShowGrid(on); }

void WorldEditor::ScanAreas(std::vector<Editor::AreaData>& areas)
{
    const String folder = ModSystem::GetModPath(String(GetOpenMod()));
    // A refused mod name (logged there) has no folder: its list must not show the game's areas.
    if (folder.empty() && !GetOpenMod().empty() && GetOpenMod() != "default")
    {
        areas.clear();
        return;
    }
    // One scratch world reads the headers of all areas in turn, so the edited world is not
    // touched.
    Ref<World> scratch(new World());
    scratch->Reset();
    Editor::ScanAreas(areas, std::string(folder.c_str()) + "levels/",
                      [&scratch](const std::string& path) -> const WorldVariables* {
                          // The pointer leads into the scratch world and holds good only until the
                          // next header is read, so the scan has to take what it needs at once. An
                          // unreadable file gives null.
                          return scratch->ReadAreaHeader(path) ? &scratch->GetVariables() : nullptr;
                      });
}
