// The grid collision of creature bodies and physics entities.
#include "Source/Game/ai/CollideWithGrid.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/CollisionManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/PropertyEnum.h"
#include "core/PropertyValue.h"

namespace
{
// Tests a body's box against the nine cells around its own cell and reports how deep and on which
// side it touches solid ones. The one-way sides of the body's own block, read by SideFlags as the
// low byte of a property (0 when the block lacks it), first shift the neighbours' boxes. Each
// overlapped cell is then judged by the floor setting, the creature's rules or the grid, and a
// solid one feeds push and direction. Values already in push are kept, so what the caller passes
// in matters.
int32_t SideFlags(const BlockType& block, PropertyEnum property)
{
    return block.properties.HasFlag(property) ? (block.properties.GetFlags(property) & 0xFF) : 0;
}
} // namespace

bool CollideWithGrid(const vec2i& bodyCell, const BBox& body, vec2f& push, vec2i& direction, const World* world,
                     bool floorSolid, const AI* creature, bool askManager)
{
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!grid)
        return false;
    bool floor = floorSolid;
    // The manager's answer can only add a floor; it never removes the one the caller asked for.
    if (askManager && CollisionManager::Query(bodyCell).code == CollisionHit::kFloor)
        floor = true;

    const float size = static_cast<float>(grid->GetCellSize());
    const CellPos from{bodyCell.x, bodyCell.y};
    // The one-way sides of the body's own block move its neighbours' boxes toward it.
    int32_t sides = 0;
    float shift = 0.0f;
    if (const BlockType* own = grid->GetFrontBlock(bodyCell.x, bodyCell.y))
    {
        const uint16_t flags = grid->GetCellFlags(bodyCell.x, bodyCell.y);
        // The alternate flag switches off the door sides only; the collide sides hold either way.
        sides = ((flags & CellFlags::kAlternate) ? 0 : SideFlags(*own, Prop_door)) | SideFlags(*own, Prop_collide);
        if (flags & CellFlags::kMirrored)
        {
            if (sides == PropertyValue::DirLeft)
                sides = PropertyValue::DirRight;
            else if (sides == PropertyValue::DirRight)
                sides = PropertyValue::DirLeft;
        }
        shift = own->properties.GetFloat(Prop_offset, size, 10.0f);
    }

    bool hit = false;
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i)
        {
            const vec2i c(bodyCell.x + i - 1, bodyCell.y + j - 1);
            vec2f corner(static_cast<float>(c.x) * size, static_cast<float>(c.y) * size);
            // With cells of 16 and a shift of 12, the left neighbour of column 1 covers 12 to 28
            // instead of 0 to 16, so it reaches 12 into the body's cell.
            if (i == 0 && (sides & PropertyValue::DirLeft))
                corner.x += shift;
            if (i == 2 && (sides & PropertyValue::DirRight))
                corner.x -= shift;
            if (j == 0 && (sides & PropertyValue::DirUp))
                corner.y += shift;
            if (j == 2 && (sides & PropertyValue::DirDown))
                corner.y -= shift;
            const BBox cellBox = BBox::FromCornerSize(corner, vec2f(size, size));

            // The box test comes first: a body overlaps few of its nine cells, and the solid
            // test (block rules, the blocked test) only matters for those it overlaps.
            vec2f depth(0.0f, 0.0f);
            if (!body.Overlap(cellBox, depth))
                continue;
            // A floor makes the whole row below solid without asking any rules, so a creature's
            // pass rules cannot open it.
            bool solid = j == 2 && floor;
            if (!solid && creature)
            {
                const BlockType* block = grid->GetFrontBlock(c.x, c.y);
                // Either the solid rules or the grid can make the cell solid, but the pass rules
                // override both.
                solid = (creature->GetSolidRules().CanPass(*world, block, c, bodyCell) ||
                         grid->IsCellBlocked(c.x, c.y, false, false, from)) &&
                        !creature->GetPassRules().CanPass(*world, block, c, bodyCell);
            }
            else if (!solid)
                solid = grid->IsCellBlocked(c.x, c.y, false, false, from);
            if (!solid)
                continue;
            hit = true;
            // Cells in the body's own row push sideways only.
            if (j == 1)
            {
                depth.y = 0.0f;
                direction.x = i == 0 ? -1 : 1;
            }
            else if (i == 1 || depth.x < depth.y)
            {
                depth.x = 0.0f;
                direction.y = j == 0 ? -1 : 1;
            }
            else if (depth.y < depth.x)
            {
                depth.y = 0.0f;
                direction.x = i == 0 ? -1 : 1;
            }
            // Depths are not summed: on each axis the first one that is not 0 stays, with the
            // cells taken row by row from the top left.
            if (push.x == 0.0f)
                push.x = depth.x;
            if (push.y == 0.0f)
                push.y = depth.y;
        }
    return hit;
}
