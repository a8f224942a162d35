// The third-layer blocks: the visible cells' blocks behind the front and back layers.
#include "Source/Game/world/BackgroundBlocksRender.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldFallingBlocks.h"
#include "framework/engImage.h"

#include <algorithm>
#include <cmath>

// Queues one drawer per Render call, which walks the visible cells when its layer is drawn. For
// each cell with a third block it decides whether the block shows, chooses black or dimmed corner
// light, draws the picture from an atlas or a single image, and adds border strips toward
// neighbours without a third block. The queued drawer holds a pointer to this object, which must
// therefore still exist at drawing time. The walk runs between BeginCornerLightPass and
// EndCornerLightPass, so a return added inside the loops would leave the pass open.
REGISTER_GAME_BEHAVIOUR(BackgroundBlocksRender)

namespace
{
// The drawn size of a block of the type, for the atlas's 60 by 60 tiles.
constexpr float kAtlasSourceSize = 60.0f;

// Looks one level up only: the type's own atlas, then its direct base's. Null sends the caller to
// the cell's variant image.
engImage* ThirdLayerAtlas(const BlockType& type)
{
    if (engImage* own = type.GetAtlasImage())
        return own;
    return type.GetBase() ? type.GetBase()->GetAtlasImage() : nullptr;
}
} // namespace

void BackgroundBlocksRender::Render()
{
    // Inside this class the plain name Render means the method, hence the leading colons on the
    // class below.
    auto draw = [this]() { DrawThirdLayer(); };
    ::Render* render = ::Render::Instance();
    render->PushDrawer(kLayer, render->NewDrawer<FnDrawer<decltype(draw)>>(draw), Color4i(255, 255, 255, 255));
}

void BackgroundBlocksRender::DrawThirdLayer()
{
    GameObject* owner = GetOwner();
    if (World* world = owner ? owner->GetWorld() : nullptr)
        DrawThirdLayerOf(*world);
}

void BackgroundBlocksRender::DrawThirdLayerOf(World& world)
{
    const int32_t width = world.GetWidth(), height = world.GetHeight();
    // An empty grid would give the clamps below an upper bound under the lower one, and a zero
    // cell size would divide by zero.
    if (width <= 0 || height <= 0 || world.GetCellSize() <= 0)
        return;
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2f camera = world.GetCameraOffset();
    const vec2f view = world.GetViewSize();
    // Rounds the camera's cell position to the nearest whole cell and steps back one. With a cell
    // size of 60 and a camera x of -150 this is floor(2.5 - 1 + 0.5) = 2, the cell that holds the
    // left edge of the view.
    const int32_t firstX = static_cast<int32_t>(std::floor(-camera.x / cs - 1.0f + 0.5f));
    const int32_t firstY = static_cast<int32_t>(std::floor(-camera.y / cs - 1.0f + 0.5f));
    const int32_t x0 = std::clamp(firstX, 0, width - 1), y0 = std::clamp(firstY, 0, height - 1);
    // Reaches past the far edge: with first cell 2 and a view 600 wide, the last is 2 + 10 + 2 =
    // 14, while the edge at 750 lies in cell 12. The clamp then keeps it in the grid.
    const int32_t x1 = std::clamp(firstX + static_cast<int32_t>(std::floor(view.x / cs + 0.5f)) + 2, 0, width - 1);
    const int32_t y1 = std::clamp(firstY + static_cast<int32_t>(std::floor(view.y / cs + 0.5f)) + 2, 0, height - 1);
    const bool detail = Scale::Instance()->IsDetailVisible();
    auto hasThird = [&world](int32_t x, int32_t y) { return world.GetThirdBlockIndex(x, y) >= 0; };

    // Cells are visited column by column and no light moves meanwhile: neighbouring cells share
    // the dynamic light of their common corners.
    world.BeginCornerLightPass();
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
        {
            const WorldCell* cell = world.GetCell(x, y);
            const BlockType* third = cell ? world.GetBlockType(cell->third) : nullptr;
            if (!third)
                continue;
            const BlockType* front = world.GetBlockType(cell->front);
            const BlockType* back = world.GetBlockType(cell->back);
            const bool hidden = (cell->flags & CellFlags::kHidden) != 0;
            // A block that has started to fall out of the cell uncovers it; one still waiting
            // covers it like any back block or solid front block.
            const WorldFallingBlock* fall = nullptr;
            // Takes the first record for this cell that has not dropped; its timer decides below
            // whether the cell still counts as covered.
            for (const WorldFallingBlock& record : world.GetFallingBlocks())
                if (record.source == CellPos{x, y} && !record.dropped)
                {
                    fall = &record;
                    break;
                }
            const bool covered = !(fall && fall->timer <= 0.0f) && (back || (front && !front->through));
            // Uncovered cells above the horizon always show their block, hidden ones in black;
            // anything else only while an effect moves the blocks in front of it.
            bool black = false;
            // Rows grow downward, so a smaller y is higher up. With the horizon at row 8, an
            // uncovered cell in row 5 is drawn at once, while one in row 9 must pass the effect
            // test below. Cells that come through that test keep black false, because it rejects
            // hidden ones.
            if (!covered && y < world.GetHorizonRow() && !world.IsResetPending())
                black = hidden;
            else if (!(detail && (front || back) && !hidden &&
                       !world.GetBlockEffects().GetEffectsAt(CellPos{x, y}).empty()))
                continue;

            Color3i colours[4];
            if (black)
                std::fill(colours, colours + 4, Color3i(0, 0, 0));
            else
            {
                world.GetCellCornerLights(CellPos{x, y}, cell->flags, colours);
                // A third of the light keeps this layer darker than its corner lights: 240 becomes
                // 80.
                for (Color3i& c : colours)
                    c = Color3i(c.r / 3, c.g / 3, c.b / 3);
            }
            // The cell's top left corner in view units: a camera x of -150 puts column 3 of
            // 60-unit cells at 30.
            const vec2f p(camera.x + static_cast<float>(x) * cs, camera.y + static_cast<float>(y) * cs);
            vec2f offset, size(cs, cs);
            if (engImage* atlas = ThirdLayerAtlas(*third))
            {
                ComputeResourceImageRect(&third->properties, vec2f(kAtlasSourceSize, kAtlasSourceSize), false, cs,
                                         offset, size, 1.0f);
                if (back)
                    AtlasTool::Instance()->DrawTile(back->atlasElement, cell->variants >> 4, kLayer, p + offset, size,
                                                    atlas, colours, true, true);
            }
            else if (engImage* image = world.GetVariantImage(x, y, cell->third))
            {
                // The image's own pixel size is passed here, where the atlas branch uses the fixed
                // tile size.
                const vec2i pixels = image->GetSize();
                ComputeResourceImageRect(&third->properties,
                                         vec2f(static_cast<float>(pixels.x), static_cast<float>(pixels.y)), false, cs,
                                         offset, size, 1.0f);
                const uint32_t packed[4] = {::Render::PackColor(colours[0]), ::Render::PackColor(colours[1]),
                                            ::Render::PackColor(colours[2]), ::Render::PackColor(colours[3])};
                ::Render::DrawTextureRegionNow(p.x + offset.x, p.y + offset.y, size.x, size.y, image->GetHandle(),
                                               vec2f(0.0f, 0.0f), vec2f(1.0f, 1.0f), true, packed);
            }
            if (const Border* border = third->border.Get())
            {
                // A strip is wanted where the neighbour has no third block. The position tests
                // come first, so the lookup never leaves the grid and the grid's outer edge gets
                // no strip. A block lacking only its right neighbour ends with kRight alone.
                int32_t mask = 0;
                if (y > 0 && !hasThird(x, y - 1))
                    mask |= Border::kTop;
                if (y < height - 1 && !hasThird(x, y + 1))
                    mask |= Border::kBottom;
                if (x > 0 && !hasThird(x - 1, y))
                    mask |= Border::kLeft;
                if (x < width - 1 && !hasThird(x + 1, y))
                    mask |= Border::kRight;
                border->Draw(p, cs, cell->variants, mask, kLayer, true, colours, true);
            }
        }
    world.EndCornerLightPass();
}
