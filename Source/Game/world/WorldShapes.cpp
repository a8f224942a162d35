// Shaped blocks: columns, rows and walls that span several cells, each cell showing the segment
// that its neighbours of the same shape call for.
#include "Source/Game/world/World.h"

#include "Source/Game/world/BlockType.h"
#include "core/PropertyEnum.h"

#include <vector>

namespace
{
// A type without a base is its own base.
const BlockType* BaseOf(const BlockType* type) { return type && type->GetBase() ? type->GetBase() : type; }

// A type's own kind wins over its base's, so the base is asked only when the type has none. The
// lookup goes one level up and no further: the kind of a base's own base is not considered.
int32_t ShapeKindOf(const BlockType& type)
{
    if (type.shapeKind != BlockType::kShapeNone)
        return type.shapeKind;
    return type.GetBase() ? type.GetBase()->shapeKind : BlockType::kShapeNone;
}

// The numbered segment for the column x, or the base itself when it has none.
int32_t VariantPiece(const BlockType& base, int32_t x)
{
    const std::vector<int32_t>& variants = base.trunkIds;
    if (variants.empty())
        return base.id;
    // The remainder is taken twice because in C++ a negative x gives a negative remainder, which
    // would become a huge index. With three variants, x = 7 gives 1, and x = -1 gives -1, then 2.
    const int32_t count = static_cast<int32_t>(variants.size());
    return variants[static_cast<size_t>(((x % count) + count) % count)];
}
} // namespace

// Tells whether the cell's front block belongs to a shape of the given kind. A negative typeIndex
// accepts every type of that kind, otherwise the block must also share its base with that type.
// Outside the editor a cell that is not flagged as built never counts, so shapes do not join onto
// it.
bool World::IsShapePart(int32_t x, int32_t y, int32_t kind, int32_t typeIndex) const
{
    if (!IsInside(x, y))
        return false;
    if (!IsEditorWorld() && !TestCellFlags(x, y, CellFlags::kBuilt))
        return false;
    const BlockType* front = GetFrontBlock(x, y);
    if (!front)
        return false;
    if (typeIndex >= 0)
    {
        // The given type is reduced to its base first, so the index of a segment and that of its
        // base give the same answer. The front block then matches as the base itself or as a
        // segment of it.
        const BlockType* given = BaseOf(GetBlockType(typeIndex));
        if (!given)
            return false;
        const int32_t base = front->GetBase() ? front->GetBase()->id : -1;
        if (front->id != given->id && base != given->id)
            return false;
    }
    return ShapeKindOf(*front) == kind;
}

void World::PlaceBlock(int32_t x, int32_t y, int32_t blockIndex, bool chooseVariant)
{
    if (!IsInside(x, y) || blockIndex < 0)
        return;
    const BlockType* type = GetBlockType(blockIndex);
    if (!type)
        return;
    // The switch reads the type's own kind and not the one inherited from its base, so a segment
    // that carries no kind itself is placed as it is by the default case.
    switch (type->shapeKind)
    {
    case BlockType::kShapeRow: PlaceRowBlock(x, y, blockIndex, true); return;
    case BlockType::kShapeWall: PlaceWallBlock(x, y, blockIndex, true); return;
    case BlockType::kShapeColumn: break;
    default: SetFrontBlock(x, y, blockIndex, chooseVariant && !type->HasProperty(Prop_rune)); return;
    }

    // A column: the run of cells of the same base around the cell, re-chosen top to bottom.
    const BlockType* shape = BaseOf(type);
    // An empty cell ends the run, because BaseOf gives null there while shape is not null.
    // IsInside comes first so that the run also ends at the grid's edge.
    const auto sameBase = [this, shape, x](int32_t row) {
        return IsInside(x, row) && BaseOf(GetFrontBlock(x, row)) == shape;
    };
    // The cell itself is not tested: it counts as part of the run whatever it holds now, and the
    // loop below writes it together with the others.
    int32_t top = y;
    int32_t bottom = y;
    while (sameBase(bottom + 1))
        ++bottom;
    while (sameBase(top - 1))
        --top;
    // The trunk pieces are dealt in turn from the top. With two of them, a run of five becomes
    // top, trunk 0, trunk 1, trunk 0, bottom, and a run of one takes the type's own id. A piece
    // left at -2 means that the cell keeps its block.
    size_t variant = 0;
    for (int32_t row = top; row <= bottom; ++row)
    {
        int32_t piece = -2;
        if (row == top)
            piece = top == bottom ? type->id : type->top;
        else if (row == bottom && type->bottom >= 0)
            piece = type->bottom;
        else if (!type->trunkIds.empty())
        {
            piece = type->trunkIds[variant];
            variant = (variant + 1) % type->trunkIds.size();
        }
        if (piece != -2)
            SetFrontBlock(x, row, piece, chooseVariant);
    }
}

// Re-chooses the row segments in the three by three cells around the position. With place false
// nothing is put down first and only the segments are chosen again.
void World::PlaceRowBlock(int32_t x, int32_t y, int32_t blockIndex, bool place)
{
    const BlockType* type = GetBlockType(blockIndex);
    if (!type || !IsInside(x, y))
        return;
    if (place)
        SetFrontBlockWithInstance(x, y, blockIndex, true);
    // With Prop_sole the row joins only blocks of its own base; the -1 lets it join rows of every
    // type.
    const int32_t sole = type->HasProperty(Prop_sole) ? type->id : -1;
    const bool inverse = type->HasProperty(Prop_inverse_ends);
    const auto part = [this, sole](int32_t cx, int32_t cy) { return IsShapePart(cx, cy, BlockType::kShapeRow, sole); };
    for (int32_t py = y - 1; py <= y + 1; ++py)
        for (int32_t px = x - 1; px <= x + 1; ++px)
        {
            if (!part(px, py) && !(px == x && py == y && !place))
                continue;
            const BlockType* base = BaseOf(GetFrontBlock(px, py));
            if (!base)
                continue;
            const CellPos from{px, py};
            const bool left = part(px - 1, py);
            const bool right = part(px + 1, py);
            const bool up = part(px, py - 1);
            const bool down = part(px, py + 1);
            // A side is open when it is not blocked, or with Prop_inverse_ends when it is blocked.
            // An end piece needs a side that is open and has no row neighbour.
            const bool openLeft = IsCellBlocked(px - 1, py, false, false, from) == inverse;
            const bool openRight = IsCellBlocked(px + 1, py, false, false, from) == inverse;
            int32_t piece = -2;
            if (up && base->pillar >= 0)
                piece = base->pillar;
            else if (openLeft && !left)
            {
                if (openRight && !right)
                    piece = base->id;
                else if (base->top >= 0)
                    piece = base->top;
            }
            if (piece == -2)
            {
                // Reached by middle cells, right ends and left ends without a top piece. For three
                // cells in a line with open ends, nothing above or below and all pieces present,
                // the choice is top, a variant, bottom.
                if (openRight && !right && base->bottom >= 0)
                    piece = base->bottom;
                else
                    piece = down ? base->id : VariantPiece(*base, x);
            }
            SetFrontBlockWithInstance(px, py, piece, true);
            UpdateNeighbourMasks(px, py);
        }
}

void World::PlaceWallBlock(int32_t x, int32_t y, int32_t blockIndex, bool place)
{
    if (!GetBlockType(blockIndex) || !IsInside(x, y))
        return;
    if (place)
        SetFrontBlock(x, y, blockIndex, true);
    const bool editor = IsEditorWorld();
    // Gives the same answer as IsShapePart for the wall kind without a type, so walls of different
    // types join each other.
    const auto wallAt = [this, editor](int32_t cx, int32_t cy) {
        if (!IsInside(cx, cy) || (!editor && !TestCellFlags(cx, cy, CellFlags::kBuilt)))
            return false;
        const BlockType* front = GetFrontBlock(cx, cy);
        return front && ShapeKindOf(*front) == BlockType::kShapeWall;
    };
    for (int32_t py = y - 1; py <= y + 1; ++py)
        for (int32_t px = x - 1; px <= x + 1; ++px)
        {
            if (!IsInside(px, py))
                continue;
            // A shut door in the block stops the re-choosing there.
            if (TestCellFlags(px, py, CellFlags::kPlayerOrientation))
                return;
            if (!editor && !TestCellFlags(px, py, CellFlags::kBuilt))
                continue;
            // Only wall segments take a new segment: a neighbour of another kind would lose its block
            // to a segment it does not have.
            const BlockType* front = GetFrontBlock(px, py);
            if (!front || ShapeKindOf(*front) != BlockType::kShapeWall)
                continue;
            const BlockType* base = BaseOf(front);
            const bool left = wallAt(px - 1, py);
            const bool right = wallAt(px + 1, py);
            const bool up = wallAt(px, py - 1);
            const bool down = wallAt(px, py + 1);
            // A cell beyond the grid's edge counts as having no back block.
            const int32_t backLeft = IsInside(px - 1, py) ? GetBackBlockIndex(px - 1, py) : -1;
            const int32_t backRight = IsInside(px + 1, py) ? GetBackBlockIndex(px + 1, py) : -1;
            // Side neighbours decide first: left only gives bottom, right only gives top, both
            // give a middle piece. Without them a wall that continues up or down looks at the back
            // blocks, and one on a single side selects middleLeft (back on the right) or
            // middleRight (back on the left). Backs on both sides or on neither leave the base.
            int32_t piece = base->id;
            if (left && !right)
                piece = base->bottom;
            else if (left && right)
                piece = down ? base->id : VariantPiece(*base, x);
            else if (right)
                piece = base->top;
            else if (!up && !down)
                piece = base->id;
            else if (backRight >= 0 && backLeft < 0)
                piece = base->middleLeft;
            else if (backLeft >= 0 && backRight < 0)
                piece = base->middleRight;
            SetFrontBlock(px, py, piece, true);
            UpdateNeighbourMasks(px, py);
        }
}
