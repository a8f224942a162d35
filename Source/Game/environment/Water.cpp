// The water of the world's cells.
#include "Source/Game/environment/Water.h"

#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"

#include <array>
#include <bit>

namespace
{
// The filled fifths of each water byte's low five bits: looked up, since the drawing passes ask
// for every cell in view and a counting instruction is not assumed of the processor.
constexpr std::array<uint8_t, 32> kFilledFifths = [] {
    std::array<uint8_t, 32> counts{};
    for (size_t bits = 0; bits < counts.size(); ++bits)
        counts[bits] = static_cast<uint8_t>(std::popcount(bits));
    return counts;
}();
} // namespace

namespace Water
{
int32_t GetWaterLevel(const World& world, const CellPos& cell)
{
    const WorldCell* c = world.GetCell(cell);
    return c ? kFilledFifths[c->water & 0x1F] : 0;
}

int32_t GetWaterDepthAt(const World& world, const CellPos& cell, int32_t limit)
{
    const WorldCell* c = world.GetCell(cell);
    if (!c)
        return 0;
    const int32_t filled = std::countr_one(static_cast<unsigned>(c->water & 0x1F));
    return filled < limit ? filled : limit;
}

bool HasWater(const World& world, const CellPos& cell, int32_t fifths) { return GetWaterLevel(world, cell) >= fifths; }

bool CanFallFrom(const World& world, const CellPos& cell)
{
    const CellPos below{cell.x, cell.y + 1};
    if (!world.IsInside(below.x, below.y) || world.IsCellBlocked(below, false, false, cell))
        return false;
    return GetWaterLevel(world, below) < 5;
}

bool IsLavaCell(const World& world, const CellPos& cell)
{
    const int32_t front = world.GetFrontBlockIndex(cell.x, cell.y);
    return front >= 0 && (front == world.GetLavaIndex() || world.FrontBlockHasProperty(cell.x, cell.y, Prop_lava));
}

namespace
{
// Truncated toward zero; a value outside the integer range (or no number) becomes -1, a unit that
// lies in no cell.
int32_t ToWaterUnit(float v)
{
    if (!(v > -2.0e9f && v < 2.0e9f))
        return -1;
    return static_cast<int32_t>(v);
}
} // namespace

vec2i PointToUnit(const World& world, const vec2f& point)
{
    const float size = static_cast<float>(world.GetCellSize());
    if (size <= 0.0f)
        return vec2i(-1, -1);
    const float bottom = size * static_cast<float>(world.GetHeight());
    return vec2i(ToWaterUnit(point.x / size), ToWaterUnit((bottom - point.y) / (size / 5.0f)));
}

vec2i CellToUnit(const World& world, const CellPos& cell)
{
    return vec2i(cell.x, (world.GetHeight() - 1 - cell.y) * 5);
}

int32_t GetLavaLevel(const World& world, const CellPos& cell) { return IsLavaCell(world, cell) ? 5 : 0; }

bool HasWaterUnitAt(const World& world, const vec2i& unit)
{
    if (unit.x < 0 || unit.y < 0)
        return false;
    const int32_t row = world.GetHeight() - 1 - unit.y / 5;
    if (row < 0)
        return false;
    return GetWaterLevel(world, CellPos{unit.x, row}) > unit.y % 5;
}
void SetCellWater(World& world, const CellPos& cell, int32_t fifths)
{
    WorldCell* c = world.GetCell(cell);
    if (!c)
        return;
    const int32_t n = fifths < 0 ? 0 : (fifths > 5 ? 5 : fifths);
    c->water = static_cast<uint8_t>((c->water & ~0x1F) | ((1 << n) - 1));
}

void RaiseCellWater(World& world, const CellPos& cell) { SetCellWater(world, cell, GetWaterLevel(world, cell) + 1); }

namespace
{
int32_t s_activations = 0;
}

void ActivateCell(World& world, const CellPos& cell)
{
    if (world.IsInside(cell))
        ++s_activations;
}

int32_t GetActivationCount() { return s_activations; }

namespace
{
int32_t s_splashes = 0;
}

void SplashAllWater(const vec2f& point, float strength, float width)
{
    (void)point;
    (void)strength;
    (void)width;
    ++s_splashes;
}

int32_t GetSplashCount() { return s_splashes; }
} // namespace Water

namespace Water
{
void Update(float dt) { UpdateTrace::Record("Water", dt); }
int32_t GetUnitCounter(const World&, const vec2i&) { return 0; }

int32_t GetWaterBodyAt(const World&, const CellPos&) { return 0; }

} // namespace Water
