// The two water passes: the backdrop of water behind open cells near the surface, and the water
// in front of the blocks, each a strip of a fifth of a cell per filled fifth.
#include "Source/Game/world/World.h"

#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "core/Color4i.h"
#include "core/PropertyValue.h"
#include "framework/engImage.h"

#include <algorithm>

namespace
{
constexpr int32_t kBackWaterLayer = 7;
constexpr int32_t kWaterLayer = 92;
// The low five bits of a cell's water byte are its fifths, bit 0 at the bottom and bit 4 at the
// top. A byte with bits 0 to 2 set is filled to three fifths.
constexpr int32_t kFifths = 5;
// The water tiles of the water block type.
constexpr size_t kBodyTile = 0;
// The four surface tiles differ by which side neighbours are closed at the same height; DrawWater
// chooses among them for a strip with nothing above it.
constexpr size_t kSurfaceClosed = 5;
constexpr size_t kSurfaceRightClosed = 6;
constexpr size_t kSurfaceOpen = 7;
constexpr size_t kSurfaceLeftClosed = 8;
constexpr size_t kBackdropNear = 9;
constexpr size_t kBackdropDeep = 10;
// One more than the highest tile index above. WaterTilesType turns down a block type with fewer
// pictures, so a new tile index must raise this as well.
constexpr size_t kWaterTiles = 11;
// The inset of a half block's "offset" when it has no value, in sixtieths of a cell.
constexpr float kDefaultInset = 10.0f;
// An offset of 10 in a cell of size 60 gives an inset of 10; in a cell of size 48 it gives 8.
constexpr float kInsetUnits = 60.0f;
// The rows at the bottom of the grid that never show block water.
constexpr int32_t kBottomRowsWithout = 6;

// A null cell counts as empty, so neighbours can be asked about without a check first.
bool IsFilled(const WorldCell* cell, int32_t fifth) { return cell && (cell->water >> fifth) & 1; }

// What the front block of the cell takes from the cell's water: the top, the left edge and the width.
struct Insets
{
    float top = 0.0f;
    float left = 0.0f;
    // What remains of the cell's width after the insets of both sides.
    float width = 0.0f;
};
} // namespace

namespace
{
// The strips of the water passes read the world through this small helper.
struct WaterView
{
    World& world;
    float s;
    const BlockType* water;

    // A unit blocks water when it lies outside the grid or under a solid front block.
    bool Blocked(int32_t x, int32_t y) const
    {
        // Counting the outside as blocked makes water at the edge of the grid meet a closed side,
        // as it would at a wall.
        if (!world.IsInside(x, y))
            return true;
        const BlockType* front = world.GetFrontBlock(x, y);
        return front && !front->through;
    }
    bool Closed(int32_t x, int32_t y, int32_t fifth) const
    {
        // Water at the same fifth in the neighbour closes the side as a wall does, so two joined
        // surfaces show no open edge between them.
        return Blocked(x, y) || IsFilled(world.GetCell(x, y), fifth);
    }
    bool AboveFree(int32_t x, int32_t y, int32_t fifth) const
    {
        // Inside a cell the next bit up decides. The top fifth has to look at the bottom fifth of
        // the cell above, and a solid block there also means not free, so water right under a
        // ceiling gets a body tile and no surface.
        if (fifth < kFifths - 1)
            return !IsFilled(world.GetCell(x, y), fifth + 1);
        return !Blocked(x, y - 1) && !IsFilled(world.GetCell(x, y - 1), 0);
    }
    Insets InsetsOf(int32_t x, int32_t y, uint16_t flags) const
    {
        Insets insets;
        insets.width = s;
        const BlockType* front = world.GetFrontBlock(x, y);
        // Without a front block, or when that block is the water type or based on it, nothing
        // narrows the water and it fills the whole cell.
        if (!front || front == water || front->GetBase() == water)
            return insets;
        const int32_t collide = front->properties.GetFlags(Prop_collide);
        const float o = front->properties.GetFloat(Prop_offset, 1.0f, kDefaultInset) * s / kInsetUnits;
        const bool mirrored = (flags & CellFlags::kMirrored) != 0;
        if (collide & PropertyValue::DirUp)
            insets.top = o;
        const bool leftSide = (collide & PropertyValue::DirLeft) != 0,
                   rightSide = (collide & PropertyValue::DirRight) != 0;
        // The collide sides describe the unmirrored block, so mirroring swaps them. A left side
        // moves the edge and takes width; a right side only takes width. With both, a cell of size
        // 60 and an inset of 10 leaves a strip of width 40 starting at 10.
        if ((leftSide && !mirrored) || (rightSide && mirrored))
        {
            insets.left = o;
            insets.width -= o;
        }
        if ((leftSide && mirrored) || (rightSide && !mirrored))
            insets.width -= o;
        return insets;
    }
    int32_t Tile(size_t index) const
    {
        const auto& images = water->GetImages();
        return index < images.size() ? images[index]->GetHandle() : -1;
    }
};

// The strip of a fifth (bit k, 4 the top) of the cell at q, its top cut at the inset.
bool Strip(const vec2f& q, float s, int32_t fifth, float topInset, vec2f& position, vec2f& size)
{
    // With a cell of size 60 each fifth is 12 high. A top inset of 10 cuts fifth 4 to a height of
    // 2 and leaves fifth 3, which starts at 12, whole. An inset of 20 gives fifth 4 a height of
    // -8, so the result is false and the caller skips it. Only the top is cut here; the width
    // stays that of the cell.
    const float h = s / kFifths;
    const float top = q.y + static_cast<float>(kFifths - 1 - fifth) * h;
    const float clipped = std::max(top, q.y + topInset);
    position = vec2f(q.x, clipped);
    size = vec2f(s, top + h - clipped);
    return size.y > 0.0f;
}
} // namespace

// The block type whose eleven pictures are the water tiles; null when there is none.
const BlockType* World::WaterTilesType() const
{
    // The level's own water block goes first; a negative id falls back to the index in the world's
    // data.
    const BlockType* water = GetBlockType(m_level.waterBlockId >= 0 ? m_level.waterBlockId : m_data->waterIndex);
    return water && water->GetImages().size() >= kWaterTiles ? water : nullptr;
}

bool World::GetViewCellRange(CellRange& range) const
{
    // Returning false here also keeps the divisions below from a zero cell size and the clamps
    // from an empty grid.
    if (m_grid.cells.empty() || m_grid.cellSize <= 0)
        return false;
    const float s = static_cast<float>(m_grid.cellSize);
    const vec2f& c = m_view.cameraOffset;
    // The offset is negative once the camera has moved right or down, so its negation is the
    // view's left or top edge in the world: -130 with cells of 60 gives column 2.
    range.x0 = std::clamp(static_cast<int32_t>(-c.x / s), 0, m_grid.width - 1);
    range.y0 = std::clamp(static_cast<int32_t>(-c.y / s), 0, m_grid.height - 1);
    // Truncating the two quotients apart can lose one cell against truncating their sum, which the
    // added 1 makes up. The view size is the one UpdateView last derived from the zoom, so that
    // has to run first.
    range.x1 = std::clamp(static_cast<int32_t>(m_view.viewSize.x / s) + static_cast<int32_t>(-c.x / s) + 1, 0,
                          m_grid.width - 1);
    range.y1 = std::clamp(static_cast<int32_t>(m_view.viewSize.y / s) + static_cast<int32_t>(-c.y / s) + 1, 0,
                          m_grid.height - 1);
    return true;
}

void World::DrawBackWater()
{
    const BlockType* water = WaterTilesType();
    CellRange range;
    if (!water || !GetViewCellRange(range))
        return;
    const float s = static_cast<float>(m_grid.cellSize);
    const vec2f& c = m_view.cameraOffset;
    const bool close = Scale::Instance()->IsCloseZoom();
    const WaterView view{*this, s, water};
    const int32_t x0 = range.x0, x1 = range.x1;
    const int32_t top = std::max(range.y0, 1);
    // Besides the bottom rows, the backdrop stops at the horizon row, which the front pass does
    // not look at.
    const int32_t bottom = std::min({range.y1, m_grid.height - 1 - kBottomRowsWithout, m_level.horizonRow});
    Render* render = Render::Instance();
    // Columns are the outer loop because the surface found for a run of water is carried down from
    // cell to cell.
    for (int32_t x = x0; x <= x1; ++x)
    {
        int32_t surface = -1;
        for (int32_t y = top; y <= bottom; ++y)
        {
            const WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
            const int32_t level = IWorldEnvironment::Get().GetWaterLevel(*this, CellPos{x, y});
            // The backdrop needs a level from 1 to 5, the 0x80 bit, no back block and a cell that
            // is not hidden. Any other cell ends the run, so the next fitting one looks for its
            // surface again.
            if (level < 1 || level > kFifths || !(cell.water & 0x80) || cell.back >= 0 ||
                (cell.flags & CellFlags::kHidden))
            {
                surface = -1;
                continue;
            }
            if (surface < 0)
            {
                // The topmost filled unit of the water this run belongs to, counted in fifths from
                // the top of the grid.
                int32_t j = y;
                // The climb may pass the top of the view and cells this pass skips, so the depth
                // does not change as the camera scrolls. It goes on only while water touches
                // across the cell border.
                while (j > 0 && IsFilled(GetCell(x, j - 1), 0) && IsFilled(GetCell(x, j), kFifths - 1))
                    --j;
                const WorldCell* topCell = GetCell(x, j);
                int32_t fifth = kFifths - 1;
                while (fifth > 0 && !IsFilled(topCell, fifth))
                    --fifth;
                // If the climb ends at row 10 and the highest filled fifth there is 2, the surface
                // is 10 * 5 + 2 = 52.
                surface = j * kFifths + (kFifths - 1 - fifth);
            }
            const vec2f centre(static_cast<float>(x) * s + s / 2, static_cast<float>(y) * s + s / 2);
            const Color3i light = GetLightAt(centre, cell.flags & CellFlags::kHidden, -1);
            // A cell this dark is not drawn but leaves the run intact, so lit cells below it keep
            // their depth.
            if (light.r <= 1 && light.g <= 1 && light.b <= 1)
                continue;
            const Color4i colour = close ? Color4i(255, 255, 255, 255) : Color4i(light.r, light.g, light.b, 255);
            const vec2f q(c.x + static_cast<float>(x) * s, c.y + static_cast<float>(y) * s);
            const Insets insets = view.InsetsOf(x, y, cell.flags);
            for (int32_t fifth = kFifths - 1; fifth >= 0; --fifth)
            {
                vec2f position, size;
                if (!IsFilled(&cell, fifth) || !Strip(q, s, fifth, insets.top, position, size))
                    continue;
                // With the surface at 52, fifth 4 of row 11 is at 55, so its depth is 3: the near
                // tile, texture rows 0.6 to 0.8. Fifth 2 of that row has depth 5 and starts the
                // deep tile at its top. Taking the texture row from the depth and not from the
                // cell keeps the picture unbroken across cell borders.
                const int32_t depth = std::max(y * kFifths + (kFifths - 1 - fifth) - surface, 0);
                const int32_t row = depth % kFifths;
                const int32_t tile = view.Tile(depth < kFifths ? kBackdropNear : kBackdropDeep);
                DrawItem* item = render->PushTextureRectAlpha(kBackWaterLayer, position, size, tile, colour,
                                                              vec2f(0.0f, static_cast<float>(row) * 0.2f),
                                                              vec2f(1.0f, static_cast<float>(row + 1) * 0.2f), true);
                item->lit = true;
            }
        }
    }
}

void World::DrawWater()
{
    const BlockType* water = WaterTilesType();
    CellRange range;
    if (!water || !GetViewCellRange(range))
        return;
    const float s = static_cast<float>(m_grid.cellSize);
    const vec2f& c = m_view.cameraOffset;
    const bool close = Scale::Instance()->IsCloseZoom();
    const WaterView view{*this, s, water};
    const int32_t x0 = range.x0, x1 = range.x1;
    const int32_t top = std::max(range.y0, 1);
    const int32_t bottom = std::min(range.y1, m_grid.height - 1 - kBottomRowsWithout);
    Render* render = Render::Instance();
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            const WorldCell& cell = m_grid.cells[static_cast<size_t>(CellToIndex(x, y))];
            // Only cells with the 0x80 bit, a level of at most 5 and no hidden flag get past the
            // next test. A level below 1 is not turned away there; it is the fifth bits that
            // decide which strips appear.
            const int32_t level = IWorldEnvironment::Get().GetWaterLevel(*this, CellPos{x, y});
            // Sea cells (levels above 5) are the sea's to draw.
            if (!(level > kFifths || (cell.water & 0x80)) || (cell.flags & CellFlags::kHidden) || level > kFifths)
                continue;
            const vec2f centre(static_cast<float>(x) * s + s / 2, static_cast<float>(y) * s + s / 2);
            const Color3i light = GetLightAt(centre, cell.flags & CellFlags::kHidden, -1);
            if (light.r <= 1 && light.g <= 1 && light.b <= 1)
                continue;
            const Color4i colour = close ? Color4i(255, 255, 255, 255) : Color4i(light.r, light.g, light.b, 255);
            // The camera offset is added without the zoom, so positions and sizes handed to the
            // renderer are in unzoomed units.
            const vec2f q(c.x + static_cast<float>(x) * s, c.y + static_cast<float>(y) * s);
            const Insets insets = view.InsetsOf(x, y, cell.flags);
            for (int32_t fifth = kFifths - 1; fifth >= 0; --fifth)
            {
                vec2f position, size;
                if (!IsFilled(&cell, fifth) || !Strip(q, s, fifth, insets.top, position, size))
                    continue;
                // Below the surface each fifth has its own picture, tiles 0 to 4 from the bottom
                // up, so a full cell shows all five in order.
                size_t tile = kBodyTile + static_cast<size_t>(fifth);
                if (view.AboveFree(x, y, fifth))
                {
                    // Both sides are tested at this strip's own fifth: beside a neighbour filled
                    // one fifth lower, the top strip has an open edge on that side.
                    const bool left = view.Closed(x - 1, y, fifth), right = view.Closed(x + 1, y, fifth);
                    tile = left && right ? kSurfaceClosed
                           : right       ? kSurfaceRightClosed
                           : left        ? kSurfaceLeftClosed
                                         : kSurfaceOpen;
                }
                // Strip has cut the top only; the side insets are applied here, so the water does
                // not stick out past a half block. The backdrop keeps the full width.
                position.x += insets.left;
                size.x = insets.width;
                DrawItem* item =
                    render->PushTexture(kWaterLayer, position, size, false, view.Tile(tile), true, 0.0f, colour);
                item->lit = true;
            }
        }
}
