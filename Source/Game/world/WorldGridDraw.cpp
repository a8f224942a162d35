// The block grid pass: every visible cell queued into the draw layers once a frame, column by
// column and each column from top to bottom, which is the drawing order inside each layer.
#include "Source/Game/world/World.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/AnimBorderDrawer.h"
#include "Source/Game/world/AnimDrawer.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlockInstance.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/GrassDrawer.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/SpineAnimDrawer.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/Color4i.h"
#include "framework/engImage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kBackgroundLayer = 5;
constexpr int32_t kBackLayer = 8;
constexpr int32_t kBackAnimBorderLayer = 11;
constexpr int32_t kBackGrassLayer = 12;
constexpr int32_t kCornerPieceLayer = 75;
constexpr int32_t kMarkLayer = 81;
constexpr int32_t kGrassLayer = 87;
constexpr int32_t kCornerImageLayer = 93;
constexpr int32_t kFrontAnimBorderLayer = 88;
constexpr int32_t kDecorationLayer = 88;
// The ground's border under the horizon line is drawn in this dark grey (black where hidden).
constexpr Color3i kGroundBorderColour{30, 30, 30};
// The edge shading is white at this alpha over the back part.
constexpr int32_t kShadeAlpha = 150;
// A cell whose mean corner light is no brighter than this in every channel is dark.
constexpr int32_t kDarkLevel = 1;
constexpr int32_t kPlantStages = 3;
// The one colour that sea water blocks are drawn in, whatever the light.
constexpr Color3i kSeaColour{40, 90, 150};
constexpr Color3i kBlinkRed{255, 0, 0};
constexpr float kGrassRegrowSeconds = 5.0f;

// The tint of a drawer that draws a cell's grass or animated border: the mean of the corner
// colours it goes with, so that it darkens with its block.
Color4i DrawerTint(const Color3i colours[4])
{
    int32_t r = 0, g = 0, b = 0;
    for (int k = 0; k < 4; ++k)
        r += colours[k].r, g += colours[k].g, b += colours[k].b;
    return Color4i(r / 4, g / 4, b / 4, 255);
}

// Edge shading by neighbour tile code: the mask tile and its quarter turns, and the flag nibble
// that makes a cell draw the corner pieces of its neighbours.
struct EdgeShade
{
    uint8_t tile;
    uint8_t turns;
    uint8_t nibble;
};
constexpr EdgeShade kEdgeShades[46] = {
    {0, 0, 0},  {0, 1, 0},   {0, 2, 0},  {0, 3, 0},  {1, 0, 0},  {1, 1, 0},  {1, 2, 0},  {1, 3, 0},
    {2, 0, 0},  {2, 1, 0},   {3, 0, 0},  {3, 1, 0},  {3, 2, 0},  {3, 3, 0},  {4, 0, 0},  {5, 0, 0},
    {5, 1, 0},  {5, 2, 0},   {5, 3, 0},  {6, 0, 4},  {6, 1, 1},  {6, 2, 2},  {6, 3, 8},  {7, 0, 4},
    {7, 1, 1},  {7, 2, 2},   {7, 3, 8},  {8, 0, 0},  {8, 1, 0},  {9, 0, 10}, {9, 1, 12}, {9, 2, 5},
    {9, 3, 3},  {10, 0, 15}, {11, 0, 0}, {11, 1, 0}, {11, 2, 0}, {11, 3, 0}, {12, 0, 0}, {12, 1, 0},
    {12, 2, 0}, {12, 3, 0},  {13, 0, 0}, {13, 1, 0}, {13, 2, 0}, {13, 3, 0}};

const EdgeShade* ShadeOf(uint8_t code) { return code < 46 ? &kEdgeShades[code] : nullptr; }

Color3i Half(const Color3i& c) { return Color3i(c.r / 2, c.g / 2, c.b / 2); }
Color3i Third(const Color3i& c) { return Color3i(c.r / 3, c.g / 3, c.b / 3); }

bool IsDark(const Color3i c[4])
{
    const int32_t r = (c[0].r + c[1].r + c[2].r + c[3].r) / 4;
    const int32_t g = (c[0].g + c[1].g + c[2].g + c[3].g) / 4;
    const int32_t b = (c[0].b + c[1].b + c[2].b + c[3].b) / 4;
    return r <= kDarkLevel && g <= kDarkLevel && b <= kDarkLevel;
}

// The type counts as absent when it is not drawn. Its textures are made when it is first drawn.
const BlockType* Drawn(BlockType* type, bool fogOfWar)
{
    if (!type)
        return nullptr;
    if (!type->AreImagesLoaded())
        type->LoadImages();
    if (type->HasPropertyOrBase(Prop_no_render) || (fogOfWar && type->HasProperty(Prop_service_item)))
        return nullptr;
    return type;
}

// The atlas picture of the type, else of its base.
engImage* AtlasOf(const BlockType& type)
{
    if (engImage* own = type.GetAtlasImage())
        return own;
    return type.GetBase() ? type.GetBase()->GetAtlasImage() : nullptr;
}
int32_t AtlasEntryOf(const BlockType& type)
{
    if (type.GetAtlasImage() || !type.GetBase())
        return type.atlasElement;
    return type.GetBase()->atlasElement;
}

// A front block's atlas: its own, or its base's when the base draws the blocks under it itself.
const BlockType* FrontAtlasOwner(const BlockType& type)
{
    if (type.GetAtlasImage())
        return &type;
    const BlockType* base = type.GetBase();
    return base && base->drawsItself && base->GetAtlasImage() ? base : nullptr;
}

// The border definition drawn for a front block: its own, else its base type's.
Border* FrontBorderOf(const BlockType& type)
{
    if (Border* own = type.border.Get())
        return own;
    return type.GetBase() ? type.GetBase()->border.Get() : nullptr;
}

// Only the plain sides (the low four bits) of an edge mask take animated strips.
constexpr int32_t kPlainSides = 0x0F;

int32_t LayerProperty(const BlockType& type, int32_t fallback)
{
    if (!type.properties.HasFlag(Prop_layer) && type.properties.FindValue(Prop_layer).key == Prop_none)
        return fallback;
    return static_cast<int32_t>(type.properties.GetFloat(Prop_layer, 0.0f, static_cast<float>(fallback)));
}

vec2f ImageSize(const engImage* image)
{
    return image ? vec2f(static_cast<float>(image->GetSize().x), static_cast<float>(image->GetSize().y)) : vec2f();
}
} // namespace

int32_t World::GetFrontLayer(const BlockType& type)
{
    const int32_t level = type.drawLayer;
    int32_t layer = 76;
    if (level == BlockType::kDrawFront)
        layer = 18;
    else if (level >= BlockType::kDrawFrontA && level < BlockType::kDrawTop)
        layer = 2 * level + 14;
    else if (level == BlockType::kDrawTop)
        layer = 88;
    return LayerProperty(type, layer);
}

bool World::LetsBackShow(const BlockType& type) const
{
    if (type.through || type.mapObject)
        return true;
    const VoduvResource* resource = type.firstDropResource;
    if (!resource || resource->application == VoduvResource::kAppFurniture)
        return true;
    if (type.drawLayer < BlockType::kDrawFront && resource->application == VoduvResource::kAppBlock)
        return true;
    return type.HasProperty(Prop_plant) || type.HasProperty(Prop_tree) || type.BaseHasProperty(Prop_tree);
}

void World::ResolveEdgeMasks()
{
    m_draw.edgeMasks.fill(-1);
    for (const Mask& mask : m_visuals->masks)
        for (int32_t tile = 0; tile < WorldDrawState::kEdgeTiles; ++tile)
            if (mask.name == String("edge" + std::to_string(tile)))
                m_draw.edgeMasks[static_cast<size_t>(tile)] = mask.image;
    m_draw.edgeMasksResolved = true;
}

// The light at the bottom-right corner of a cell (of a cell outside the grid too).
Color3i World::CellCornerLight(int32_t x, int32_t y)
{
    const float s = static_cast<float>(m_grid.cellSize);
    const WorldCell* cell = GetCell(x, y);
    const vec2f corner(static_cast<float>(x) * s + s - 1.0f, static_cast<float>(y) * s + s - 1.0f);
    return GetLightAt(corner, cell ? static_cast<uint16_t>(cell->flags & CellFlags::kHidden) : 0,
                      cell ? cell->front : -1);
}

void World::CellCornerColours(int32_t x, int32_t y, int32_t firstColumn, int32_t firstRow, Color3i out[4])
{
    WorldDrawState& d = m_draw;
    const size_t row = static_cast<size_t>(y);
    const Color3i own = CellCornerLight(x, y);
    d.currentColumn[row] = own;
    d.currentStamp[row] = d.columnStamp;
    // A neighbour corner from the pass when it was computed there, else computed here.
    auto left = [&](int32_t j) {
        const size_t r = static_cast<size_t>(j);
        if (x > firstColumn && j >= firstRow && d.previousStamp[r] == d.columnStamp - 1)
            return d.previousColumn[r];
        return CellCornerLight(x - 1, j);
    };
    const Color3i above = (y > firstRow && d.currentStamp[row - 1] == d.columnStamp) ? d.currentColumn[row - 1]
                                                                                     : CellCornerLight(x, y - 1);
    out[0] = left(y - 1);
    out[1] = above;
    out[2] = own;
    out[3] = left(y);
}

void World::DrawGrid()
{
    DrawItemEntities();
    if (m_grid.cells.empty() || m_grid.cellSize <= 0)
        return;
    DrawResourceMarkers();
    DrawEffectSpots();
    if (!m_draw.edgeMasksResolved)
        ResolveEdgeMasks();
    const Scale* scale = Scale::Instance();
    const bool close = scale->IsCloseZoom();
    const bool detail = scale->IsDetailVisible();
    const bool fog = IsFogOfWar();
    const float s = static_cast<float>(m_grid.cellSize);
    const vec2f& c = m_view.cameraOffset;
    const vec2f& v = m_view.viewSize;

    const int32_t x0 = std::clamp(-static_cast<int32_t>(c.x / s) - 1, 0, m_grid.width - 1);
    const int32_t y0 = std::clamp(-static_cast<int32_t>(c.y / s) - 2, 0, m_grid.height - 1);
    const int32_t x1 = std::clamp(static_cast<int32_t>(v.x / s + static_cast<float>(x0) + 2.0f), 0, m_grid.width - 1);
    const int32_t y1 = std::clamp(static_cast<int32_t>(v.y / s + static_cast<float>(y0) + 3.0f), 0, m_grid.height - 1);

    WorldDrawState& d = m_draw;
    d.firstVisibleRow = y0;
    const size_t rows = static_cast<size_t>(m_grid.height);
    if (d.currentColumn.size() != rows)
    {
        d.previousColumn.assign(rows, Color3i());
        d.currentColumn.assign(rows, Color3i());
        d.previousStamp.assign(rows, -1);
        d.currentStamp.assign(rows, -1);
    }
    // Stamps count columns across frames, so that nothing of an earlier frame counts as computed.
    d.columnStamp += 2;

    Render* render = Render::Instance();
    // The ground's border runs along the first row under the horizon at close zoom.
    const BlockType* ground = close ? GetGroundBlockType() : nullptr;
    const Border* groundBorder = ground ? FrontBorderOf(*ground) : nullptr;
    const int32_t groundRow = m_level.horizonRow + 1;
    for (int32_t x = x0; x <= x1; ++x)
    {
        std::swap(d.previousColumn, d.currentColumn);
        std::swap(d.previousStamp, d.currentStamp);
        ++d.columnStamp;
        for (int32_t y = y0; y <= y1; ++y)
        {
            const WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
            const BlockType* front = Drawn(GetBlockType(cell.front), fog);
            const BlockType* back = Drawn(GetBlockType(cell.back), fog);
            const vec2f q(c.x + static_cast<float>(x) * s, c.y + static_cast<float>(y) * s);
            const EdgeShade* shade = ShadeOf(cell.neighbourMask);
            engImage* picture = BackgroundPictureAt(x, y);
            if (groundBorder && y == groundRow)
            {
                const Color3i dark = (cell.flags & CellFlags::kHidden) ? Color3i(0, 0, 0) : kGroundBorderColour;
                const Color3i colours[4] = {dark, dark, dark, dark};
                groundBorder->Draw(q, s, cell.variants, Border::kTop, kBackLayer, false, colours, true);
            }
            if (!front && !back && !(shade && shade->nibble) && !picture)
                continue;

            Color3i full[4];
            if (close)
                CellCornerColours(x, y, x0, y0, full);
            else
                std::fill(full, full + 4, GetLightAtCell(CellPos{x, y}, cell.flags & CellFlags::kHidden, cell.front));
            const bool dark = IsDark(full);
            Color3i half[4] = {Half(full[0]), Half(full[1]), Half(full[2]), Half(full[3])};
            if (!m_draw.blinks.empty() && IsCellBlinkingRed(x, y))
            {
                std::fill(full, full + 4, kBlinkRed);
                std::fill(half, half + 4, kBlinkRed);
            }

            // A running block effect moves the back or the front block by its offset.
            vec2f backQ = q;
            vec2f frontQ = q;
            bool moved = false;
            bool frontMoved = false;
            if (detail && (front || back) && (cell.flags & CellFlags::kHidden) == 0)
                for (const Ref<BlocksAniEffect>& effect : m_blockEffects->GetEffectsAt(CellPos{x, y}))
                {
                    moved = true;
                    if (effect->GetKind() & BlocksAniEffect::kMovesBack)
                        backQ = backQ + effect->GetOffset();
                    else if (effect->GetKind() & BlocksAniEffect::kMovesFront)
                    {
                        frontQ = frontQ + effect->GetOffset();
                        frontMoved = true;
                    }
                }
            // A block that has left its cell is drawn where its fall has taken it, and what lies
            // behind it shows.
            const WorldFallingBlock* fall =
                m_falling.GetFalling().empty() ? nullptr : m_falling.FindStartedFrom(CellPos{x, y});
            if (fall)
                frontQ.y = c.y + fall->y;
            const bool showsBehind = !front || fall || moved || LetsBackShow(*front);
            if (picture && ((!back && showsBehind) || moved))
                DrawCellBackground(x, y, cell, picture, full);
            if (dark)
                render->PushSquareTexture(kBackLayer, q, s, -1, Color4i(0, 0, 0, 255));
            else
                DrawCellBack(x, y, cell, showsBehind ? back : nullptr, backQ, frontQ, frontMoved, full, half);
            if (close && shade && shade->nibble)
                DrawCornerPieces(kCornerPieceLayer, CellToIndex(x, y), frontQ, shade->nibble, full);
            if (front && !(detail && fog && front->HasProperty(Prop_tree) && front->HasProperty(Prop_param1)))
                DrawCellFront(x, y, cell, *front, frontQ, full, !dark);
            if (detail && (cell.flags & CellFlags::kMarked))
                DrawCellMark(x, y, cell, q);
        }
    }
    DrawResourceGlows();
    if (!m_falling.GetMoving().empty())
        DrawMovingBlocks();
}

// The blocks shown moving between two cells, after the cells.
void World::DrawMovingBlocks()
{
    const float s = static_cast<float>(m_grid.cellSize);
    const float z = Scale::GetZoom();
    const vec2f& c = m_view.cameraOffset;
    const Frustum* frustum = Frustum::Instance();
    Render* render = Render::Instance();
    for (const WorldMovingBlock& block : m_falling.GetMoving())
    {
        BlockType* type = GetBlockType(block.blockIndex);
        if (!type || !frustum->IsCellVisible(vec2i(block.from.x, block.from.y)))
            continue;
        if (!type->AreImagesLoaded())
            type->LoadImages();
        engImage* image = GetFrontVariantImage(block.to.x, block.to.y, type->id);
        const Color3i light = GetLightAtCell(block.from, 0, -1);
        const Color4i colour(light.r, light.g, light.b, 255);
        const int32_t layer = GetFrontLayer(*type);
        const vec2f cell(static_cast<float>(block.from.x) * s, static_cast<float>(block.from.y) * s);
        if (block.from == block.to)
        {
            // A block appearing in its own cell grows in over its time.
            const float grown = block.duration > 0.0f ? std::clamp(block.elapsed / block.duration, 0.0f, 1.0f) : 1.0f;
            const vec2f camera(std::round(c.x), std::round(c.y));
            render->PushImage(layer, camera + cell, vec2f(s * grown, s * grown), false, image, true, 0.0f, colour);
            continue;
        }
        // On its way: its column, and the height its move has reached (its cell's until it starts).
        const vec2f position(c.x + cell.x, c.y + (block.elapsed > 0.0f ? block.shownY : cell.y));
        DrawItem* item = render->PushSquareImage(layer, position, s, image, colour);
        if (block.clip)
        {
            item->clip[0] = static_cast<int32_t>(std::round((c.x + static_cast<float>(block.to.x) * s) * z));
            item->clip[1] = static_cast<int32_t>(std::round((c.y + static_cast<float>(block.to.y) * s) * z));
            item->clip[2] = static_cast<int32_t>(s * z);
            item->clip[3] = static_cast<int32_t>(s * z);
        }
    }
}

engImage* World::BackgroundPictureAt(int32_t x, int32_t y)
{
    if (m_level.resetFlag || y <= m_level.horizonRow)
        return nullptr;
    const BackgroundCell* record = GetBackgroundCell(x, y);
    if (!record || record->backgroundId < 0 ||
        static_cast<size_t>(record->backgroundId) >= m_visuals->layerImages.size())
        return nullptr;
    if (const LevelPrism* land = LevelPrism::InstanceIfExists(); land && !land->Contains(CellPos{x, y}))
        return nullptr;
    return m_visuals->layerImages[static_cast<size_t>(record->backgroundId)].image.Get();
}

void World::DrawCellBackground(int32_t x, int32_t y, const WorldCell& cell, engImage* picture, const Color3i full[4])
{
    // One picture spans the 2 x 2 cells of its background cell; each cell shows its quarter.
    const float s = static_cast<float>(m_grid.cellSize);
    const vec2f start((x & 1) ? 0.5f : 0.0f, (y & 1) ? 0.5f : 0.0f);
    const vec2f end = start + vec2f(0.5f, 0.5f);
    Color3i colours[4];
    for (int k = 0; k < 4; ++k)
        colours[k] = (cell.flags & CellFlags::kHidden) ? Color3i(0, 0, 0) : Third(full[k]);
    picture->Precache();
    Render::Instance()->PushTextureRectQuadColors(
        kBackgroundLayer, m_view.cameraOffset + vec2f(static_cast<float>(x) * s, static_cast<float>(y) * s),
        vec2f(s, s), picture->GetHandle(), start, end, colours, true);
}

// The back layer of a cell; back is null when the cell has none or its front block hides it.
// The edge shading goes at the front position; a moved front block keeps the wall's grass.
void World::DrawCellBack(int32_t x, int32_t y, const WorldCell& cell, const BlockType* back, const vec2f& position,
                         const vec2f& frontPosition, bool frontMoved, const Color3i full[4], const Color3i half[4])
{
    Render* render = Render::Instance();
    const float s = static_cast<float>(m_grid.cellSize);
    // Grass grows back on a dug cell some seconds after the world stamped its time.
    if (!(cell.flags & CellFlags::kGrass) && !m_edits.cellTimes.empty())
    {
        const float stamped = GetCellTime(CellToIndex(x, y));
        if (stamped >= 0.0f && WorldClock - stamped > kGrassRegrowSeconds && IsGrassCell(x, y))
            SetCellFlags(x, y, CellFlags::kGrass);
    }
    if (!back)
        return;
    const Color3i* colours = back->HasProperty(Prop_no_fade) ? full : half;
    const int32_t layer = LayerProperty(*back, kBackLayer);
    if (back->underIndex >= 0)
        if (BlockType* under = GetBlockType(back->underIndex))
        {
            if (!under->AreImagesLoaded())
                under->LoadImages();
            if (engImage* image = GetBackVariantImage(x, y, under->id))
                render->PushSquareImageQuadColors(kBackLayer, position, s, image, half);
        }
    if (engImage* atlas = AtlasOf(*back))
        AtlasTool::Instance()->DrawTile(AtlasEntryOf(*back), cell.variants >> 4, layer, position, vec2f(s, s), atlas,
                                        colours, true, true);
    else if (engImage* image = GetBackVariantImage(x, y, back->id))
    {
        vec2f offset, size(s, s);
        ComputeResourceImageRect(&back->properties, ImageSize(image), false, s, offset, size, 1.0f);
        render->PushImageQuadColors(layer, position + offset, size, false, image, true, 0.0f, colours);
    }
    if (!Scale::Instance()->IsDetailVisible())
        return;
    if (engImage* atlas = AtlasOf(*back))
    {
        // The open-neighbour mask is above 1, below 2, left 4, right 8; the atlas sides differ.
        const int32_t open = GetOpenBackNeighbourMask(x, y);
        const int32_t sides = ((open & 1) ? AtlasTool::kTop : 0) | ((open & 2) ? AtlasTool::kBottom : 0) |
                              ((open & 4) ? AtlasTool::kLeft : 0) | ((open & 8) ? AtlasTool::kRight : 0);
        if (sides)
            AtlasTool::Instance()->DrawBorders(atlas, position, s, sides, kBackLayer, half);
    }
    // The border of the wall, else of its under block; an animated one is drawn by a drawer
    // that holds the type it belongs to.
    const BlockType* bordered = back;
    if (!back->border && back->underIndex >= 0)
        if (const BlockType* under = GetBlockType(back->underIndex); under && under->border)
            bordered = under;
    if (const Border* border = bordered->border.Get(); border && border->GetAnimations().empty())
        border->Draw(position, s, cell.variants, GetOpenBackNeighbourMask(x, y), kBackLayer, true, half, true);
    else if (border)
        render->PushDrawer(kBackAnimBorderLayer,
                           render->NewDrawer<AnimBorderDrawer>(*this, m_view.cameraOffset, bordered, vec2i(x, y),
                                                               GetOpenBackNeighbourMask(x, y)),
                           DrawerTint(half));
    if (back->shine)
        RequestResourceGlow(vec2f(static_cast<float>(x), static_cast<float>(y)));
    // Grass on a wall that shows, unless the front block is being moved this frame.
    if ((cell.flags & CellFlags::kGrass) && !frontMoved &&
        (back->grassBorder || (back->GetBase() && back->GetBase()->grassBorder)))
        render->PushDrawer(kBackGrassLayer,
                           render->NewDrawer<GrassDrawer>(*this, m_view.cameraOffset, back, vec2i(x, y)),
                           DrawerTint(half));
    // The edge shading goes with the front block, wherever its shake puts it.
    const EdgeShade* shade = ShadeOf(cell.neighbourMask);
    if (shade && (!IsFogOfWar() || !(cell.flags & CellFlags::kHidden)))
        if (const int32_t mask = m_draw.edgeMasks[shade->tile]; mask >= 0)
            render->PushTexture(kBackLayer, frontPosition, vec2f(s, s), false, mask, true,
                                static_cast<float>(shade->turns) * 270.0f, Color4i(255, 255, 255, kShadeAlpha));
}

// lit: the cell's light is not dark.
void World::DrawCellFront(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front, const vec2f& position,
                          const Color3i colours[4], bool lit)
{
    // A predator plant draws its own cell.
    if (front.HasProperty(Prop_predator_plant))
        if (const BlocksManager* blocks = BlocksManager::InstanceIfExists())
            if (const Ref<BlockInstance>& instance = blocks->GetInstanceAt(CellPos{x, y});
                instance && instance->DrawsCell())
                return;
    Render* render = Render::Instance();
    const float s = static_cast<float>(m_grid.cellSize);
    const int32_t layer = GetFrontLayer(front);
    const bool mirrored = (cell.flags & CellFlags::kMirrored) || front.HasProperty(Prop_mirrorx);
    const bool switchedOn = front.HasProperty(Prop_switch) && (cell.flags & CellFlags::kAlternate);
    const bool alternative = switchedOn && !front.GetAlternativeImages().empty();

    if (!alternative)
        DrawCellBase(x, y, cell, front, position, layer, colours);
    if (front.HasProperty(Prop_plant))
    {
        const int32_t stage = (cell.extraFlags >> 5) & 7;
        if (stage > 0)
            if (engImage* image = GetFrontVariantImage(x, y, front.id))
            {
                const float h = static_cast<float>(stage) * s / static_cast<float>(kPlantStages);
                render->PushImageQuadColors(layer, vec2f(position.x, position.y + s - h), vec2f(s, h), mirrored, image,
                                            true, 0.0f, colours);
            }
        return;
    }

    vec2f offset, size;
    bool pictured = false;
    const Border* border = FrontBorderOf(front);
    if (front.spineSkeleton || (front.item && !front.item->spine.empty()))
    {
        if (Frustum::Instance()->IsCellVisible(vec2i(x, y)))
        {
            const bool animate = !front.HasProperty(Prop_ani_by_user) || (cell.flags & CellFlags::kAlternate);
            render->PushDrawer(
                layer, render->NewDrawer<SpineAnimDrawer>(*this, front, vec2i(x, y), m_view.cameraOffset, animate),
                Color4i(255, 255, 255, 255));
        }
    }
    else if (front.animation)
    {
        const bool animate = !front.HasProperty(Prop_ani_by_user) || (cell.flags & CellFlags::kAlternate);
        render->PushDrawer(layer,
                           render->NewDrawer<AnimDrawer>(*this, front, vec2i(x, y), m_view.cameraOffset, animate),
                           Color4i(255, 255, 255, 255));
    }
    else if (!alternative && border && border->HidesBlockOnAnimate() && border->HasAnimationAt(vec2i(x, y)))
    {
        // The border's animation stands in for the block while it runs.
    }
    else if (const BlockType* owner = alternative ? nullptr : FrontAtlasOwner(front))
    {
        vec2f tileSize, start, end;
        if (AtlasTool::Instance()->GetTileUV(owner->atlasElement, cell.variants >> 4, tileSize, start, end))
        {
            if (mirrored)
                std::swap(start.x, end.x);
            size = vec2f(s, s);
            render->PushTextureRectQuadColors(layer, position, size, owner->GetAtlasImage()->GetHandle(), start, end,
                                              colours, true);
            pictured = true;
        }
    }
    else
    {
        engImage* image = nullptr;
        if (alternative)
            image = front.GetAlternativeImages().front().get();
        else if (front.HasProperty(Prop_switch) && !front.GetImages().empty())
            image = front.GetImages().front().get();
        else if (front.underIndex >= 0)
            image = GetVariantImage(x, y, front.id);
        else
            image = GetFrontVariantImage(x, y, front.id);
        if (image)
        {
            size = vec2f(s, s);
            ComputeResourceImageRect(&front.properties, ImageSize(image), mirrored, s, offset, size, 1.0f);
            if (front.HasProperty(Prop_sea_water) && !alternative)
            {
                const Color3i sea[4] = {kSeaColour, kSeaColour, kSeaColour, kSeaColour};
                render->PushImageQuadColors(layer, position + offset, size, mirrored, image, true, 0.0f, sea);
            }
            else
                render->PushImageQuadColors(layer, position + offset, size, mirrored, image, true, 0.0f, colours);
            pictured = true;
        }
    }
    if (pictured)
        DrawBlockDecoration(CellPos{x, y}, position, mirrored, front, colours);
    DrawCellEmitters(cell, front, position, layer, mirrored, pictured, lit);
    if (front.shine && Scale::Instance()->IsDetailVisible())
        RequestResourceGlow(vec2f(static_cast<float>(x), static_cast<float>(y)));
    if (front.HasProperty(Prop_sound) && Scale::Instance()->IsDetailVisible())
        KeepBlockSound(x, y, front);
    // The world's special front border (snow on the surface) or else grass on the cell, drawn by
    // its type's grass border, when the grid shows details.
    if (Scale::Instance()->IsDetailVisible())
    {
        if (cell.flags & CellFlags::kGenerated)
        {
            if (const Border* special = GetSnowSurfaceBorder())
                special->Draw(position, s, cell.variants, GetLevelEdgeMask(&front, x, y), kGrassLayer, false, colours,
                              true);
        }
        else if ((cell.flags & CellFlags::kGrass) &&
                 (front.grassBorder || (front.GetBase() && front.GetBase()->grassBorder)))
            render->PushDrawer(kGrassLayer,
                               render->NewDrawer<GrassDrawer>(*this, m_view.cameraOffset, &front, vec2i(x, y)),
                               DrawerTint(colours));
    }
    if (pictured && !alternative && front.cornerType != BlockType::kCornerEvery && !front.GetCornerImages().empty())
        DrawFrontCornerImages(x, y, cell, front, position, offset, size, colours);
    if (Scale::Instance()->IsCloseZoom())
        DrawFrontBorders(x, y, cell, front, position, layer, colours);
}

// What lies beneath a block defined under a base that does not draw itself, unless the
// cell's block instance draws the cell: the base's atlas tile, else the type's under block.
void World::DrawCellBase(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front, const vec2f& position,
                         int32_t layer, const Color3i colours[4])
{
    const BlockType* base = front.GetBase();
    if (!base || base->drawsItself)
        return;
    if (const BlocksManager* blocks = BlocksManager::InstanceIfExists())
        if (const Ref<BlockInstance>& instance = blocks->GetInstanceAt(CellPos{x, y});
            instance && instance->DrawsCell())
            return;
    const float s = static_cast<float>(m_grid.cellSize);
    if (engImage* atlas = base->GetAtlasImage())
    {
        AtlasTool::Instance()->DrawTile(base->atlasElement, cell.variants >> 4, layer, position, vec2f(s, s), atlas,
                                        colours, true, true);
        return;
    }
    if (front.underIndex < 0)
        return;
    BlockType* under = GetBlockType(front.underIndex);
    if (!under)
        return;
    if (!under->AreImagesLoaded())
        under->LoadImages();
    if (engImage* image = GetFrontVariantImage(x, y, under->id))
        Render::Instance()->PushSquareImageQuadColors(layer, position, s, image, colours);
}

// The front borders of a block at close zoom: atlas borders along its level edges, then its
// border definition (an animated one through a drawer on layer 88).
void World::DrawFrontBorders(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front, const vec2f& position,
                             int32_t layer, const Color3i colours[4])
{
    const float s = static_cast<float>(m_grid.cellSize);
    const int32_t edges = GetLevelEdgeMask(&front, x, y);
    if (const BlockType* owner = FrontAtlasOwner(front); owner && edges != 0)
        AtlasTool::Instance()->DrawBorders(owner->GetAtlasImage(), position, s, edges, layer, colours);
    const Border* border = FrontBorderOf(front);
    if (!border)
        return;
    if (border->GetAnimations().empty())
    {
        border->Draw(position, s, cell.variants, edges, layer, false, colours, true);
        return;
    }
    Render* render = Render::Instance();
    render->PushDrawer(
        kFrontAnimBorderLayer,
        render->NewDrawer<AnimBorderDrawer>(*this, m_view.cameraOffset, &front, vec2i(x, y), edges & kPlainSides),
        DrawerTint(colours));
}

void World::DrawBlockDecoration(const CellPos& cell, const vec2f& position, bool mirrored, const BlockType& type,
                                const Color3i colours[4])
{
    (void)cell;
    engImage* decoration = type.GetDecorationImage();
    if (!decoration)
        return;
    const float s = static_cast<float>(m_grid.cellSize);
    Render::Instance()->PushImageQuadColors(LayerProperty(type, kDecorationLayer), position, vec2f(s, s), mirrored,
                                            decoration, true, 0.0f, colours);
}

BlockType* World::GetGroundBlockType() const { return GetBlockType(GetDirtIndex()); }

// The looping sound of a block with "sound" at the cell, one anchor per cell; a sound of the
// deep ("sound_underground") is released while the horizon is in view.
void World::KeepBlockSound(int32_t x, int32_t y, const BlockType& front)
{
    // A sound of the deep falls silent while the surface is in view.
    if (front.HasProperty(Prop_sound_underground) && m_level.horizonRow >= m_draw.firstVisibleRow)
    {
        ReleaseSoundAnchor(x, y);
        return;
    }
    for (const WorldSoundAnchor& anchor : m_frame->soundAnchors)
        if (anchor.x == x && anchor.y == y)
            return;
    const float s = static_cast<float>(m_grid.cellSize);
    WorldSoundAnchor anchor;
    anchor.x = x;
    anchor.y = y;
    anchor.sound = Sounds::Instance()->Play(
        front.properties.GetString(Prop_sound),
        vec2f(static_cast<float>(x) * s + s / 2.0f, static_cast<float>(y) * s + s / 2.0f), vec2f(0.0f, 0.0f));
    m_frame->soundAnchors.push_back(std::move(anchor));
}

void World::DrawCellEmitters(const WorldCell& cell, const BlockType& front, const vec2f& position, int32_t layer,
                             bool mirrored, bool pictured, bool lit)
{
    if (!Scale::Instance()->IsDetailVisible())
        return;
    Render* render = Render::Instance();
    const float s = static_cast<float>(m_grid.cellSize);
    const Color4i white(255, 255, 255, 255);
    const vec2f at = position + front.effectOffset * s;
    engParticleEmitterRef* first = front.GetEffectEmitter();
    const bool withBlock = front.HasProperty(Prop_draw_effect_with_block);
    // An effect that belongs to the picture itself goes over the block's details.
    if (pictured && first && withBlock)
        render->PushParticleEmitter(kMarkLayer, at, s, first, white, false)->scale = front.effectScale;
    if (!lit)
        return;
    // A switched-on switch shows its second effect instead of its first.
    if (front.HasProperty(Prop_switch) && (cell.flags & CellFlags::kAlternate))
    {
        if (engParticleEmitterRef* second = front.GetEffect1Emitter())
            render->PushParticleEmitter(layer, at, s, second, white, mirrored)->scale = front.effectScale;
    }
    else if (first && !withBlock)
        render->PushParticleEmitter(layer, at, s, first, white, false)->scale = front.effectScale;
}

void World::DrawFrontCornerImages(int32_t x, int32_t y, const WorldCell& cell, const BlockType& front,
                                  const vec2f& position, const vec2f& offset, const vec2f& size,
                                  const Color3i colours[4])
{
    const int32_t n = static_cast<int32_t>(front.GetCornerImages().size());
    const int32_t variant = cell.variants;
    const float s = static_cast<float>(m_grid.cellSize);
    auto same = [&](int32_t i, int32_t j) { return GetFrontBlockIndex(i, j) == front.id; };
    auto draw = [&](int32_t index, float cx, const Color3i& colour) {
        vec2f imageSize, uvOffset, uvScale;
        engImage* image = front.GetCornerImage(index % n, imageSize, uvOffset, uvScale);
        if (!image)
            return;
        const vec2f drawn(imageSize.x / 100.0f * size.x, imageSize.y / 100.0f * size.y);
        const vec2f centre(cx + offset.x, position.y + offset.y + s);
        Render::Instance()->PushImage(kCornerImageLayer, centre - drawn * 0.5f, drawn, false, image, true, 0.0f,
                                      Color4i(colour.r, colour.g, colour.b, 255));
    };
    const bool below = same(x, y + 1);
    if (IsInside(x - 1, y + 1) && IsInside(x, y + 1) && IsInside(x - 1, y) && same(x - 1, y + 1) &&
        !(below && same(x - 1, y)))
        draw(variant, position.x, colours[3]);
    if (IsInside(x + 1, y + 1) && IsInside(x, y + 1) && IsInside(x + 1, y) && same(x + 1, y + 1) &&
        !(below && same(x + 1, y)))
        draw(variant + 1, position.x + s, colours[2]);
}

void World::DrawCellMark(int32_t x, int32_t y, const WorldCell& cell, const vec2f& position)
{
    const CellMark* found = m_level.cellMarks.Find(CellToIndex(x, y));
    if (!found || m_visuals->crackImages.empty())
        return;
    const BlockType* shown = GetBlockType(cell.front >= 0 ? cell.front : cell.back);
    if (!shown || !shown->crack)
        return;
    const CellMark& mark = *found;
    float progress = 0.0f;
    if (mark.duration > 0)
        progress = (WorldClock - mark.startTime) / static_cast<float>(mark.duration);
    else if (mark.initialStrength > 0.0f)
        progress = 1.0f - mark.strength / mark.initialStrength;
    progress = std::min(progress, 1.0f);
    const int32_t count = static_cast<int32_t>(m_visuals->crackImages.size());
    const int32_t image = static_cast<int32_t>(static_cast<float>(count) * progress) - 1;
    const float s = static_cast<float>(m_grid.cellSize);
    if (image >= 0)
        Render::Instance()->PushSquareTexture(
            kMarkLayer, position, s, m_visuals->crackImages[static_cast<size_t>(image)], Color4i(255, 255, 255, 255));
    if (engParticleEmitterRef* emitter = GetWorldEmitter(0))
        Render::Instance()->PushParticleEmitter(kMarkLayer, position, s, emitter, Color4i(255, 255, 255, 255), false);
}
