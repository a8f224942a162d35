// The room world's terrain steps.
#include "Source/Game/worldgen/WorldBuilder.h"

#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/VegetationTemplate.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/VeinPlacer.h"
#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The level's numbers are outside input: far beyond any grid they act as the bound.
constexpr int32_t kBound = 1000000;

// Without a level configuration each number reads as 0, which means no layer limit and a dirt wave
// with neither height nor slope. The clamp keeps the sums built from these numbers within 64 bits.
int32_t LevelInt(const char* key)
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level ? std::clamp(level->GetInt(key), -kBound, kBound) : 0;
}

// The fallback stands in only when there is no level configuration at all, and it is returned as
// given, without the clamp.
vec2i LevelPair(const char* key, vec2i fallback)
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    if (!level)
        return fallback;
    const vec2i p = level->GetVec2i(key);
    return vec2i(std::clamp(p.x, -kBound, kBound), std::clamp(p.y, -kBound, kBound));
}

// The -1 without a configuration matches no planet that ListLandLayers tests for.
int32_t PlanetId()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level ? level->GetPlanetIndex() : -1;
}

// A float of a block type as a row count, bounded far beyond any grid.
int32_t Rows(float value)
{
    // The clamp would let a NaN through, and converting one to an integer is undefined, so it is
    // caught first. Other values lose their fraction: 2.9 gives 2 rows.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -1.0e6f, 1.0e6f));
}
} // namespace

WorldBuilder::WorldBuilder(World& world) : m_world(&world)
{
    const auto find = [&world](const char* name) { return world.FindBlockTypeIndex(HashString(name)); };
    m_granite = find("granite");
    m_sea = find("sea");
    m_lava = find("lava");
    m_stone = find("stone");
    m_dirt = find("dirt");
    m_snow = find("snow");
    m_landLayers = ListLandLayers(world, true);
}

// The limit is applied before the planet's rule, so the two add up: five land types with a limit
// of 3 on planet 1 are cut to three and then lose the first, which leaves two.
std::vector<int32_t> WorldBuilder::ListLandLayers(const World& world, bool limitByLevel)
{
    std::vector<int32_t> layers = world.FindBlockTypesWithProperty(Prop_land);
    const int32_t most = limitByLevel ? LevelInt("params/maxLandLayers") : 0;
    if (most > 0 && static_cast<int32_t>(layers.size()) > most)
        layers.resize(static_cast<size_t>(most));
    if (layers.size() >= 2 && PlanetId() == 1)
        layers.erase(layers.begin());
    return layers;
}

// Splits the angle into tens and a rest and uses sin(a + b) = sin a * cos b + cos a * sin b. kSin
// holds the sines of 0, 10, ... 90 degrees, so read backwards it gives the cosines of the tens;
// kCos holds the cosines of 0 to 9 whole degrees, and the sine of the small rest is taken as the
// rest in radians. For 35 degrees, i is 3 and r is 5: 0.99619 * 0.5 + 0.08727 * 0.86603 = 0.57367,
// where the exact sine is 0.57358.
float WorldBuilder::TableSine(float degrees)
{
    static const float kSin[10] = {0.0f,         0.173648178f, 0.342020143f, 0.5f,         0.642787610f,
                                   0.766044443f, 0.866025404f, 0.939692621f, 0.984807753f, 1.0f};
    static const float kCos[10] = {1.0f,         0.999847695f, 0.999390827f, 0.998629535f, 0.997564050f,
                                   0.996194698f, 0.994521895f, 0.992546152f, 0.990268069f, 0.987688341f};
    if (!std::isfinite(degrees))
        return 0.0f;
    // q is the whole turns in the angle, with its sign: 750 gives 720 and t = 30, while -400 gives
    // -360 and t = 720 - 400 = 320.
    const float q = std::trunc(std::trunc(degrees) / 360.0f) * 360.0f;
    float t = degrees < 0.0f ? (360.0f - q) + degrees : degrees - q;
    // A negative whole turn such as -360 comes out as exactly 360, which the clamp brings back
    // below the full circle.
    t = std::clamp(t, 0.0f, 359.999f);
    float sign = 1.0f;
    float u = t;
    // The table covers the first quarter only, so the other three are mirrored into it: 150, 210
    // and 330 all read 30 degrees, the last two with the sign turned.
    if (t > 90.0f && t < 180.0f)
        u = 180.0f - t;
    else if (t >= 180.0f && t < 270.0f)
    {
        u = t - 180.0f;
        sign = -1.0f;
    }
    else if (t >= 270.0f)
    {
        u = 360.0f - t;
        sign = -1.0f;
    }
    // At exactly 90 degrees i is 9 and r is 0, the table's last entry; the clamps keep rounding
    // from stepping outside the arrays.
    const int32_t i = std::clamp(static_cast<int32_t>(u * 0.1f), 0, 9);
    const float r = u - 10.0f * static_cast<float>(i);
    const int32_t ri = std::clamp(static_cast<int32_t>(r), 0, 9);
    return sign * (kCos[ri] * kSin[i] + r * 0.017453292f * kSin[9 - i]);
}

// Shifts the row by wave, slope and noise, then divides by the band height. With height 100,
// horizon 39 and three layers a band is (100 - 39 - 1) / 3 = 20 rows, so without any shift rows 40
// to 59 take layer 0 and row 60 starts layer 1. Rows left over by the division fall to the last
// layer, as do rows shifted past the end.
int32_t WorldBuilder::LandBlockIn(const World& world, int32_t x, int32_t y, const std::vector<int32_t>& layers)
{
    const int32_t n = static_cast<int32_t>(layers.size());
    if (n == 0)
        return -1;
    const int32_t h = world.GetHorizonRow();
    const int32_t thickness = (world.GetHeight() - h - 1) / n;
    // A band of no rows: more layers than ground rows take the last one.
    if (thickness <= 0)
        return layers.back();
    const int32_t frequency = LevelInt("params/dirtWaveFreq");
    const int32_t amplitude = LevelInt("params/dirtWaveAmp");
    const int32_t slope = LevelInt("params/dirtWaveSlope");
    const int32_t noise = LevelInt("params/dirtWaveNoise");
    // The frequency counts waves per 200 columns: at 2 the angle grows by 3.6 degrees a column and
    // repeats after 100.
    const float angle = static_cast<float>(frequency) * 1.8f * static_cast<float>(x);
    // Slope is in rows per 100 columns, and the product is taken in 64 bits because a bounded
    // slope times a column can pass 32. A slope of 10 at column 200 takes 20 rows off the shift,
    // so the band edges lie 20 rows lower there.
    const int64_t slopeRows = int64_t{slope} * x / 100;
    const float wave = static_cast<float>(amplitude) * TableSine(angle) - static_cast<float>(slopeRows);
    const int64_t w = static_cast<int64_t>(std::clamp(wave, -1.0e9f, 1.0e9f));
    const int32_t k = Random::Int(noise);
    // Half the noise is added and the draw taken away, so the edge is ragged to both sides: a
    // noise of 4 shifts the row by +2 to -1.
    const int64_t index = (int64_t{y} + noise / 2 - k + w - h - 1) / thickness;
    if (index < 0)
        return layers.front();
    if (index >= n)
        return layers.back();
    return layers[static_cast<size_t>(index)];
}

int32_t WorldBuilder::LandBlockAt(int32_t x, int32_t y, const std::vector<int32_t>& layers) const
{
    return LandBlockIn(*m_world, x, y, layers);
}

void WorldBuilder::SetBoth(int32_t x, int32_t y, int32_t block)
{
    m_world->SetBackBlock(x, y, block);
    m_world->SetFrontBlock(x, y, block, true);
}

namespace
{
// The pair's second value is the column at the top row and its first the column at the bottom row:
// the fallback (3, 15) gives the points (15, topRow) and (3, height - 1).
const LevelPrism* OutlineFrom(const World& world, int32_t topRow)
{
    const int32_t height = world.GetHeight();
    const vec2i coast = LevelPair("params/coastline", vec2i(3, 15));
    return LevelPrism::Build(world.GetWidth(), height, CellPos{coast.y, topRow}, CellPos{coast.x, height - 1});
}
} // namespace

const LevelPrism* WorldBuilder::BuildOutline(const World& world)
{
    return OutlineFrom(world, world.GetHorizonRow() + LevelPrism::kTopBelowHorizon);
}

const LevelPrism* WorldBuilder::BuildJoinedOutline(const World& world)
{
    return OutlineFrom(world, world.GetLandTopRow() + 1);
}

// Works row by row from just below the horizon down. Each row gets its granite walls first, then
// what lies beyond them, then the interior between them, so the interior loop needs the final wall
// widths a and b.
WorldBuilder& WorldBuilder::BuildPrism()
{
    World& world = *m_world;
    const int32_t width = world.GetWidth();
    const int32_t height = world.GetHeight();
    const int32_t horizon = world.GetHorizonRow();
    const LevelPrism* prism = BuildOutline(world);
    const bool nosea = LevelConfig::InstanceIfExists() && LevelConfig::InstanceIfExists()->Has("params/nosea");
    // Without an outline each row's range is column 0 alone, which leaves no interior to fill.
    const auto range = [prism](int32_t row) { return prism ? prism->GetRowRange(row) : std::pair<int32_t, int32_t>{}; };

    int32_t pL = 0, pR = 0;
    bool first = true;
    for (int32_t i = std::max(0, horizon + 1); i < height; ++i)
    {
        const auto [left, right] = range(i);
        // The first row counts as its own predecessor, so the comparisons with the row above
        // change nothing there.
        if (first)
        {
            pL = left;
            pR = right;
            first = false;
        }
        int32_t a = Random::Int(3);
        int32_t b = Random::Int(3);
        if (i + 1 < height)
        {
            // The drawn extra widths only ever grow here, so that the wall closes up with the rows
            // above and below where the outline jumps sideways. With left 10, next left 14 and a =
            // 1, 14 - 1 - 10 = 3 is above 1, so a becomes 3: the wall covers 10 to 13 and the next
            // row's starts at 14.
            const auto [nextLeft, nextRight] = range(i + 1);
            if (nextLeft - a - left > 1)
                a = nextLeft - left - 1;
            if (pL - a - left > 1)
                a = pL - left - 1;
            if (right - nextRight - b > 1)
                b = right - nextRight - 1;
            if (right - b - pR > 1)
                b = right - pR - 1;
        }
        for (int32_t x = std::max(0, left); x <= std::min(width - 1, left + a); ++x)
            SetBoth(x, i, m_granite);
        for (int32_t x = std::max(0, right - b); x <= std::min(width - 1, right); ++x)
            SetBoth(x, i, m_granite);
        // Only the front layer is written out here. The sea starts three rows below the horizon,
        // while granite fills from the first row.
        const auto beyond = [&](int32_t x) {
            if (nosea)
                world.SetFrontBlock(x, i, m_granite, true);
            else if (i > horizon + 2)
                world.SetFrontBlock(x, i, m_sea, true);
        };
        for (int32_t x = 0; x < std::min(left, width); ++x)
            beyond(x);
        for (int32_t x = std::max(0, right + 1); x < width; ++x)
            beyond(x);
        for (int32_t x = std::max(0, left + a + 1); x <= std::min(width - 1, right - b - 1); ++x)
        {
            // The bottom three rows are lava. In a world 100 rows high these are rows 97 to 99,
            // the front stays open in rows 93 to 96, and row 92 is open in about half of its
            // columns.
            if (i > height - 4)
            {
                SetBoth(x, i, m_lava);
                continue;
            }
            world.SetBackBlock(x, i, LandBlockAt(x, i, m_landLayers));
            // Asked for again rather than copied from the back: with noise the two layers can
            // differ near a band edge.
            const int32_t front = LandBlockAt(x, i, m_landLayers);
            // An open layer above the lava; its upper edge is ragged.
            if (i >= height - 7)
                continue;
            if (i == height - 8 && Random::Int(2) == 0)
                continue;
            world.SetFrontBlock(x, i, front, true);
        }
        pL = left;
        pR = right;
    }
    return *this;
}

// Walks the columns between the outline's edges, carrying o, the ground's offset in rows above the
// horizon row; below 0 it is a hollow. Each column either continues a pond or takes a random step,
// and is then written from o. An open pond also carries its start column and base, the offset of
// its rim.
WorldBuilder& WorldBuilder::ShapeSurface(int32_t stepMax, int32_t heightMax)
{
    World& world = *m_world;
    const int32_t h = world.GetHorizonRow();
    if (h < 0 || h >= world.GetHeight())
        return *this;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t area = level ? std::clamp(level->waterPondsArea, -kBound, kBound) : 0;
    const vec2i depthRange = level ? level->waterPondsHeight : vec2i(2, 4);
    const vec2i widthRange = level ? level->waterPondsWidth : vec2i(5, 10);
    const int32_t widest = std::max(widthRange.x, widthRange.y);
    // A template whose ponds are at most 0 wide has no chance of one: it digs none.
    const float chance = widest > 0 ? static_cast<float>(area) * 0.01f / static_cast<float>(widest) : -1.0f;
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    const auto [left, right] = prism ? prism->GetRowRange(h) : std::pair<int32_t, int32_t>{0, world.GetWidth() - 1};

    int32_t o = 0;
    bool pond = false;
    int32_t depth = 0, pondWidth = 0, start = 0, base = 0;
    for (int32_t x = std::max(0, left + 1); x <= std::min(world.GetWidth() - 1, right - 1); ++x)
    {
        if (!pond)
        {
            if (chance >= 0.0f && (chance == 1.0f || chance >= Random::Float()))
            {
                depth = std::clamp(Random::Range(depthRange.x, depthRange.y), -kBound, kBound);
                pondWidth = std::clamp(Random::Range(widthRange.x, widthRange.y), -kBound, kBound);
                start = x;
                base = o;
                pond = true;
            }
            else
            {
                const int32_t step = Random::Range(0, stepMax);
                const int32_t direction = Random::Int(3) - 1;
                const int32_t n = o + direction * step;
                // A step past a bound is replaced by a coin toss between staying and stepping the
                // other way: at offset 3 with a maximum of 4, a step of 2 up would give 5, so the
                // offset stays 3 or becomes 1.
                if (n > heightMax)
                    o += (Random::Int(2) - 1) * step;
                else if (n < 0)
                    o += Random::Int(2) * step;
                else
                    o = n;
            }
        }
        // Not an else branch: the column that opens a pond is already shaped as part of it.
        if (pond)
        {
            const int32_t middle = start + pondWidth / 2;
            // The bed sinks by at most one row a column and never below base - depth, so a narrow
            // pond may not reach its drawn depth. The column before the middle sinks without a
            // toss if there is depth left.
            if (x + 1 == middle && o > base - depth)
                --o;
            else if (x <= middle)
            {
                if (Random::Int(2) - 1 == -1 && o - 1 >= base - depth)
                    --o;
            }
            else
            {
                int32_t r = Random::Int(2);
                if (r == 0 && o - base >= start + pondWidth - x)
                    r = 1;
                // The rising half stops at the rim's offset.
                if (r == 1 && o + 1 <= base)
                    ++o;
            }
            if (x > start + pondWidth)
                pond = false;
        }
        // The column: dug below the horizon row, or raised above it.
        if (o <= 0)
            for (int32_t y = h; y <= h - o && y < world.GetHeight(); ++y)
            {
                world.SetBackBlock(x, y, -1);
                world.SetFrontBlock(x, y, -1, true);
            }
        if (o >= 0)
            for (int32_t k = 0; k <= o && h - k >= 0; ++k)
            {
                world.SetBackBlock(x, h - k, LandBlockAt(x, h - k, m_landLayers));
                world.SetFrontBlock(x, h - k, LandBlockAt(x, h - k, m_landLayers), true);
            }
        if (pond)
        {
            // Water fills from above the bed up to the rim, after the column has been cut. With
            // base 0 and offset -2, rows h and h + 1 get water and row h + 2 becomes the stone
            // bed.
            for (int32_t k = o + 1; k <= base; ++k)
                if (world.IsInside(x, h - k))
                    Water::SetCellWater(world, CellPos{x, h - k}, 5);
            if (world.IsInside(x, h - o))
                SetBoth(x, h - o, m_stone);
        }
    }
    return *this;
}

WorldBuilder& WorldBuilder::PlaceVeins()
{
    VeinPlacer placer;
    // Init empties the placer's lists, so it has to come before LoadVeins fills them.
    placer.Init(*m_world);
    placer.LoadVeins();
    placer.PlaceVeins();
    return *this;
}

// Finds the lowest empty row over the ground in each column, sets a snow top (cap) three rows
// above it, evens the caps out between neighbours and fills from cap to ground. Smaller row
// numbers are higher, so lowering a cap's number raises the snow.
WorldBuilder& WorldBuilder::FinishSurface()
{
    World& world = *m_world;
    const int32_t width = world.GetWidth();
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t frozen = level ? std::clamp(level->GetFrozenLine(), -kBound, kBound) : 0;
    const int32_t f = world.GetHorizonRow() - frozen;
    std::vector<int32_t> slope(static_cast<size_t>(width)), top(static_cast<size_t>(width)),
        cap(static_cast<size_t>(width));
    std::vector<bool> marked(static_cast<size_t>(width), true);
    // A column stays marked, and gets no snow, when no ground turns up under rows 0 to f. With f
    // below 0 that holds for every column.
    for (int32_t x = 0; x < width; ++x)
    {
        const size_t c = static_cast<size_t>(x);
        slope[c] = Random::Range(1, 2);
        top[c] = f + 1;
        if (f >= 0)
            for (int32_t y = 0; y <= f && y < world.GetHeight(); ++y)
                if (world.IsCellBlocked(x, y + 1, false, true, CellPos{x, y}))
                {
                    top[c] = y;
                    marked[c] = false;
                    break;
                }
        cap[c] = top[c] - 3;
    }
    // Ends the raising: a cap starts 3 rows over its ground and is no longer raised at 6, so each
    // column rises at most three times and the loop below must finish.
    const auto far = [&](size_t c) { return std::abs(top[c] - cap[c]) > 5; };
    for (bool changed = true; changed;)
    {
        changed = false;
        for (size_t c = 0; c + 1 < static_cast<size_t>(width); ++c)
        {
            if (marked[c] || marked[c + 1] || far(c))
                continue;
            // Raises the lower of two neighbouring caps while it trails by more than its own
            // slope. Grounds at 20 and 30 start with caps 17 and 27; with slope 2 the second
            // climbs to 24, where far stops it.
            if (cap[c] - slope[c] > cap[c + 1])
            {
                --cap[c];
                changed = true;
            }
            if (!far(c + 1) && cap[c] < cap[c + 1] - slope[c + 1])
            {
                --cap[c + 1];
                changed = true;
            }
        }
    }
    // One pass that lowers the higher cap by a row where neighbours still differ by more than 5:
    // caps 17 and 24 become 18 and 24. Marked columns take part with their cap of f - 2.
    for (size_t c = 0; c + 1 < static_cast<size_t>(width); ++c)
    {
        if (cap[c] - 5 > cap[c + 1])
            ++cap[c + 1];
        if (cap[c] < cap[c + 1] - 5)
            ++cap[c];
    }
    for (int32_t x = 0; x < width; ++x)
    {
        const size_t c = static_cast<size_t>(x);
        if (marked[c])
            continue;
        for (int32_t y = std::max(0, cap[c]); y <= top[c]; ++y)
            if (world.GetFrontBlockIndex(x, y) < 0 && world.GetBackBlockIndex(x, y) < 0)
                SetBoth(x, y, m_snow);
    }
    return *this;
}

// First collects the cells each template could grow on, then deals the templates' picks out in
// random order, each pick planting on one cell. Without a level configuration there are no
// templates and nothing is planted.
WorldBuilder& WorldBuilder::PlantVegetation()
{
    World& world = *m_world;
    m_plantedTrees = 0;
    Trees* trees = world.GetTrees();
    if (trees)
        trees->ClearKinds();
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    std::vector<VegetationTemplate> templates;
    if (level)
        LoadVegetationTemplates(&world, level->GetText("params/vegetationTemplate").c_str(), templates);
    const int32_t h = world.GetHorizonRow();
    const int32_t depth = world.GetHeight() - h;

    std::vector<size_t> picks;
    for (size_t t = 0; t < templates.size(); ++t)
    {
        VegetationTemplate& entry = templates[t];
        if (entry.heightMin == 0 && entry.heightMax == 0)
            continue;
        // Points are the number of tries a template gets. They are added before the block type is
        // looked up; a template without a type gathers no cells, so its picks are passed over
        // later.
        for (int32_t i = 0; i < entry.points; ++i)
            picks.push_back(t);
        const BlockType* type = world.GetBlockType(entry.blockIndex);
        if (!type)
            continue;
        const std::vector<PropertyEnum>& soils = type->properties.FindValue(Prop_props).props;
        const int32_t topRow = std::max(0, h - Rows(type->properties.GetFloat(Prop_max_height, 0.0f, 8.0f)));
        // The last row is left out of the scan, so y + 1 below stays inside the grid.
        const int32_t bottomRow = std::min(
            world.GetHeight() - 1, h + Rows(type->properties.GetFloat(Prop_max_deep, static_cast<float>(depth), 0.0f)));
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            for (int32_t y = topRow; y < bottomRow; ++y)
            {
                if (world.HasAnyBlock(x, y) || !world.HasAnyBlock(x, y + 1))
                    continue;
                const BlockType* ground = world.GetFrontBlock(x, y + 1);
                if (ground && std::any_of(soils.begin(), soils.end(),
                                          [ground](PropertyEnum soil) { return ground->HasPropertyOrBase(soil); }))
                    entry.cells.push_back(CellPos{x, y});
            }
    }
    // Shuffles the picks, so that templates competing for the same cells do not take them in list
    // order.
    for (size_t k = picks.size(); k > 1; --k)
        std::swap(picks[k - 1], picks[static_cast<size_t>(EngRand()) % k]);

    for (size_t t : picks)
    {
        VegetationTemplate& entry = templates[t];
        if (entry.cells.empty())
            continue;
        // A copy, since the loop below erases the cell from every template's list, this one's
        // included. That keeps two trees from sharing a base cell.
        const CellPos c = entry.cells[static_cast<size_t>(Random::Int(static_cast<int>(entry.cells.size())))];
        for (VegetationTemplate& other : templates)
            if (auto it = std::find(other.cells.begin(), other.cells.end(), c); it != other.cells.end())
                other.cells.erase(it);
        const int32_t grown = Random::Range(entry.heightMin, entry.heightMax);
        // A block type is added as a kind once, with the greatest height of the first template
        // picked for it.
        if (trees && std::none_of(trees->GetKinds().begin(), trees->GetKinds().end(),
                                  [&](const TreeKind& kind) { return kind.blockIndex == entry.blockIndex; }))
            trees->AddKind(TreeKind{entry.blockIndex, entry.heightMax});
        if (world.FrontBlockHasProperty(c.x, c.y + 1, Prop_dirt) && Random::Int(2) == 1)
        {
            // The ground's own type with roots, when its family has one.
            const BlockType* ground = world.GetFrontBlock(c.x, c.y + 1);
            for (const auto& type : world.GetBlockTypes())
                if (type && type->GetBase() == ground && type->HasProperty(Prop_roots))
                {
                    world.PlaceBlock(c.x, c.y + 1, type->id, false);
                    break;
                }
        }
        int32_t unplaced = 0;
        for (int32_t k = grown - 1; k >= 0; --k)
        {
            // A cell above the grid counts as taken, like one that holds a block.
            if (!world.IsInside(c.x, c.y - k) || world.GetFrontBlockIndex(c.x, c.y - k) >= 0)
            {
                unplaced = k + 1;
                break;
            }
            world.PlaceBlock(c.x, c.y - k, entry.blockIndex, false);
        }
        // Drawn from the grown height upwards, so the height the tree may reach is not below the
        // one it was given.
        const int32_t maximum = Random::Range(grown, entry.heightMax);
        if (trees && trees->RegisterTree(TreeRec{c.x, c.y, maximum, std::max(0, grown - unplaced), entry.blockIndex}))
            ++m_plantedTrees;
    }
    return *this;
}
