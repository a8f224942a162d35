// The terrain of a generated world: the surface features, the land layers and the ground between
// the side walls, sea or granite outside the land outline, the lava bottom, the surface relief with
// the start points' rows, loose rocks and snow.
#include "Source/Game/worldgen/LevelGenerator.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/worldgen/GeneratorUtils.h"
#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace
{
int32_t Find(const World& world, const char* name) { return world.FindBlockTypeIndex(HashString(name)); }

// Removes the candidates in [from, to], and the drawn one itself whatever sizes the level gives,
// so that every draw uses up a candidate.
void RemoveAround(std::vector<int32_t>& candidates, int32_t drawn, int32_t from, int32_t to)
{
    // With 10 drawn and a reversed range of 12 to 8, the bounds become 10 and 10, so the drawn
    // candidate still goes and the callers' loops still end.
    from = std::min(from, drawn);
    to = std::max(to, drawn);
    std::erase_if(candidates, [from, to](int32_t x) { return x >= from && x <= to; });
}

// A candidate drawn with the runtime's rand(); the list must not be empty.
int32_t DrawCandidate(const std::vector<int32_t>& candidates)
{
    return candidates[static_cast<size_t>(EngRand()) % candidates.size()];
}

// Folds the ASCII letters only; other bytes must match exactly. The lengths are compared first,
// which keeps the walk inside both strings.
bool CaseInsensitiveEqual(const std::string& a, const char* b)
{
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
           });
}
} // namespace

// The relief's running values: the surface row, the reference row of the surface layer and the
// state of the feature in progress.
struct LevelGenerator::Relief
{
    // Rows count downwards, so a smaller value is higher ground.
    int32_t s = 0;
    // LaySurfaceColumn measures the thickness of the surface layer from this row.
    int32_t r0 = 0;
    // Index into the feature list, or -1 between features.
    int32_t current = -1;
    // Mountains and hills.
    int32_t dirt = 0, base = 0, limit = 0, rock = 0;
    // While this is false, ShapeMountainColumn treats the column as a peak's first one and draws
    // its values anew.
    bool hasPrevious = false;
    int32_t previousOffset = 0;
    bool hasLeftCorner = false, hasRightCorner = false;
    CellPos leftCorner, rightCorner;
    // Indexes of the peaks that overlap this one on either side, or -1. A side with a neighbour
    // gets no land cover, and the right one can take the relief over.
    int32_t leftNeighbour = -1, rightNeighbour = -1;
    // Ponds: the basin bottom row.
    int32_t bottom = 0;
    // Pyramids: the top row of the next column.
    int32_t top = 0;
    // Altar shafts: the row at the shaft's left edge.
    int32_t shaftTop = 0;
};

void LevelGenerator::SetBoth(int32_t x, int32_t y, int32_t block)
{
    m_world->SetFrontBlock(x, y, block, false);
    m_world->SetBackBlock(x, y, block);
}

// Both edge columns belong to the feature.
bool LevelGenerator::FeatureAt(const std::vector<SurfaceFeature>& features, int32_t column, int32_t kind)
{
    return std::any_of(features.begin(), features.end(), [column, kind](const SurfaceFeature& f) {
        return f.kind == kind && f.left <= column && column <= f.right;
    });
}

// A horizon of 0 switches the test off, and a shop point at 0,0 counts as no shop. The limit
// itself is already far enough: with a distance of 5, a column 5 away is not near.
bool LevelGenerator::IsNearStartColumn(int32_t column, int32_t distance) const
{
    if (m_horizon == 0)
        return false;
    if (!(m_shopPoint == CellPos{0, 0}) && std::abs(m_shopPoint.x - column) < distance)
        return true;
    return std::any_of(m_startPoints.begin(), m_startPoints.end(),
                       [&](const CellPos& p) { return std::abs(p.x - column) < distance; });
}

// Differs from IsNearStartColumn in that the row must match exactly, so it gives useful answers
// only once the points have their final rows.
bool LevelGenerator::IsNearStartCell(int32_t column, int32_t row, int32_t distance) const
{
    if (m_horizon == 0)
        return false;
    if (!(m_shopPoint == CellPos{0, 0}) && m_shopPoint.y == row && std::abs(m_shopPoint.x - column) < distance)
        return true;
    return std::any_of(m_startPoints.begin(), m_startPoints.end(),
                       [&](const CellPos& p) { return p.y == row && std::abs(p.x - column) < distance; });
}

// Draws random numbers on each call, so asking twice for one cell can give two different blocks
// near a layer's border. The result is -1 without land layers, and callers check for it where an
// empty cell would do harm.
int32_t LevelGenerator::LandBlockAt(int32_t x, int32_t y) const
{
    if (m_landLayers.empty())
        return -1;
    const int32_t n = static_cast<int32_t>(m_landLayers.size());
    if (m_level.planetId == 5 && m_level.frozenRadius >= 1 && !m_frozenLayers.empty())
    {
        // The disc's lower limit wavers by up to two rows from call to call, so it does not end in
        // a straight line.
        const int32_t r = Random::Int(3);
        const float dx = static_cast<float>(x - m_width / 2), dy = static_cast<float>(y - m_height / 2);
        const float radius = static_cast<float>(m_level.frozenRadius);
        if (y < m_height - r - 7 && dx * dx + dy * dy < radius * radius)
        {
            const float d = std::sqrt(dx * dx + dy * dy);
            const size_t count = m_frozenLayers.size();
            // Splits the radius into equal rings from the centre outwards. With a radius of 40 and
            // 4 layers, a distance of 20 gives 20 / 41 * 4 = 1.95 and so layer 1. The minimum
            // keeps the index inside the list.
            const size_t index =
                std::min(static_cast<size_t>(d / (radius + 1.0f) * static_cast<float>(count)), count - 1);
            return m_frozenLayers[index];
        }
    }
    // The angle is in degrees and is turned into radians for the sine. A frequency of 10 turns it
    // by 18 degrees a column, so the wave repeats every 20 columns.
    const float angle = static_cast<float>(m_level.dirtWaveFreq) * 1.8f * static_cast<float>(x);
    const float wave = static_cast<float>(m_level.dirtWaveAmp) * std::sin(angle * std::numbers::pi_v<float> / 180.0f);
    // The slope is in percent: at 5, column 200 is shifted by 10 rows, so its layers begin ten
    // rows deeper than at column 0.
    const int32_t slope = x * m_level.dirtWaveSlope / 100;
    // The clamp keeps extreme level values in a range where the conversion to an integer is
    // defined.
    const int32_t w = static_cast<int32_t>(std::clamp(wave - static_cast<float>(slope), -1.0e6f, 1.0e6f));
    const int32_t noise = Random::Int(m_level.dirtWaveNoise);
    // Half of the noise is added back so that the shift scatters around zero: a noise of 6 moves a
    // cell by -2 to 3 rows.
    const int32_t k = w + m_level.dirtWaveNoise / 2 + y - noise;
    // With a height of 200, a horizon at 39 and 4 layers, each band has 40 rows; a shifted row of
    // 120 then falls into layer 2.
    const int32_t band = (m_height - m_horizon - 1) / n;
    // Fewer ground rows than land layers leave bands of no rows: the deepest layer then.
    if (band <= 0)
        return m_landLayers.back();
    const int32_t layer = (k - m_horizon - 1) / band;
    // The negative case needs its own test because integer division rounds -5 / 40 to 0. Rows
    // above the horizon, as in hills, get the top layer.
    if (k - m_horizon - 1 < 0 || layer < 0)
        return m_landLayers.front();
    // The rows left over by the division go to the deepest layer.
    return m_landLayers[static_cast<size_t>(std::min(layer, n - 1))];
}

// A name the world does not know gives a negative index, which the later steps test before they
// write. It has to run before LandBlockAt is used, since it also fills the layer lists.
void LevelGenerator::LookUpTerrainBlocks()
{
    const World& world = *m_world;
    TerrainBlocks& b = m_blocks;
    b.dirt = Find(world, "dirt");
    b.stone = Find(world, "stone");
    b.mountain = Find(world, m_level.mountainBlock.c_str());
    b.mountainCover = Find(world, m_level.mountainCover.c_str());
    b.sand = Find(world, "sand");
    b.granite = Find(world, "granite");
    b.lava = Find(world, "lava");
    b.stalactite = Find(world, "dirt_stalactite");
    b.stalagmite = Find(world, "dirt_stalagmite");
    b.crop = Find(world, m_level.planetId == 9 ? "rice" : "wheat");
    b.sea = Find(world, "sea");
    b.gravestone = Find(world, "gravestone");
    b.ice = Find(world, "ice");
    b.dirtRoots = Find(world, "dirt_roots");
    b.pyramid = Find(world, "pyramid");

    m_landLayers = world.FindBlockTypesWithProperty(Prop_land);
    // The list is used from the top down, so the cut drops the deepest layers.
    if (m_level.maxLandLayers >= 1 && static_cast<int32_t>(m_landLayers.size()) > m_level.maxLandLayers)
        m_landLayers.resize(static_cast<size_t>(m_level.maxLandLayers));
    // The top layer goes after the cut, so a limit of 4 leaves 3 layers. A single layer is kept,
    // or there would be no ground at all.
    if (m_level.planetId == 1 && m_landLayers.size() >= 2)
        m_landLayers.erase(m_landLayers.begin());
    m_frozenLayers.clear();
    if (m_level.planetId == 5)
        for (int32_t index : world.FindBlockTypesWithProperty(Prop_ice))
            if (const BlockType* type = world.GetBlockType(index); type && type->HasProperty(Prop_biome1))
                m_frozenLayers.push_back(index);
}

// The order matters: the planners and LandBlockAt need the sizes and blocks, FillGround needs the
// outline, and ShapeSurface works on top of the filled ground using the planned features.
void LevelGenerator::BuildTerrain()
{
    m_width = m_world->GetWidth();
    m_height = m_world->GetHeight();
    m_horizon = m_world->GetHorizonRow();
    LookUpTerrainBlocks();
    const int32_t c1 = m_level.coastline.y;
    LevelPrism::Build(m_width, m_height, CellPos{c1, m_horizon + LevelPrism::kTopBelowHorizon},
                      CellPos{m_level.coastline.x, m_height - 1});
    m_features.clear();
    PlanFeatures();
    // Without the dirt block no ground is laid and no relief is shaped, though the features have
    // already been planned.
    if (m_blocks.dirt < 0)
        return;
    FillGround();
    ShapeSurface();
}

// ---- Surface features ----

void LevelGenerator::AddFeature(int32_t kind, int32_t centre, int32_t width, int32_t height)
{
    SurfaceFeature f;
    f.kind = kind;
    f.centre = centre;
    f.width = width;
    f.height = height;
    // Both halves round down and both edges count: a width of 24 around column 100 covers 88 to
    // 112, which is 25 columns. The base row stays open until ShapeSurface reaches the feature.
    f.left = centre - width / 2;
    f.right = centre + width / 2;
    m_features.push_back(f);
}

bool LevelGenerator::NearFeature(int32_t x, int32_t margin) const
{
    return std::any_of(m_features.begin(), m_features.end(),
                       [x, margin](const SurfaceFeature& f) { return x >= f.left - margin && x <= f.right + margin; });
}

void LevelGenerator::PlanFeatures()
{
    // The order of the calls is an order of priority. Mountains, oases, ponds and graveyards skip
    // columns near features already in the list, so what is planned first keeps its place. If two
    // features start in one column, ShapeSurface also takes the earlier one.
    if (m_level.planetId == 1)
        PlanPyramids();
    PlanEntSite();
    PlanAltarShaft();
    PlanMountains();
    PlanOases();
    PlanPonds();
    PlanGraveyards();
}

void LevelGenerator::PlanPyramids()
{
    const int32_t count = m_width < 300 ? 1 : 2;
    // Both pyramids of a wide world stand on the same side, chosen here.
    const int32_t side = 2 * Random::Int(2) - 1;
    int32_t pos = m_level.coastline.y + Random::Range(6, 10);
    for (int32_t k = 0; k < count; ++k)
    {
        // Widths are even so that their halves are exact. The first pyramid is 22 to 28 wide in a
        // slot of 36 to 40, the second 14 to 20 in a slot of 28; the slot limits the width of the
        // buried part.
        const int32_t base = k == 0 ? 2 * Random::Range(11, 14) : 2 * Random::Range(7, 10);
        const int32_t slot = k == 0 ? 2 * Random::Range(18, 20) : 2 * 14;
        const int32_t centre = side == 1 ? m_width - (pos + slot / 2) : pos + slot / 2;
        AddFeature(kPyramid, centre, base, slot);
        // The position is the distance from the chosen side. From 18 with a slot of 36 the first
        // centre is 36 columns in; a gap of 8 moves the position to 62, and the second centre is
        // 76 columns in.
        pos += Random::Range(6, 10) + slot;
    }
}

void LevelGenerator::PlanEntSite()
{
    if (m_level.networkMode != 0 ||
        (m_level.planetId != 2 && !CaseInsensitiveEqual(m_level.planetName, "usual_medium")))
        return;
    // The site is 10 wide, so adding 5 puts its near edge, not its centre, 4 to 6 columns past the
    // coastline.
    int32_t c = m_level.coastline.y + Random::Range(4, 6) + 5;
    if (Random::Int(2) == 1)
        c = m_width - c;
    AddFeature(kEntSite, c, 10, 10);
}

void LevelGenerator::PlanAltarShaft()
{
    if (!m_level.underground || m_level.isBiome || NetworkHelper::IsHlkGameRunning() || m_width <= 0)
        return;
    // Every column starts with the same weight, and those that must stay free are set to zero
    // before one is picked.
    std::vector<float> weights(static_cast<size_t>(m_width), 1.0f);
    // The end is not included, and both ends are cut to the list, so a range that sticks out of
    // the world is harmless.
    const auto zero = [&](int32_t from, int32_t to) {
        for (int32_t x = std::max(from, 0); x < std::min(to, m_width); ++x)
            weights[static_cast<size_t>(x)] = 0.0f;
    };
    zero(0, m_level.coastline.x + 7);
    zero(m_width - m_level.coastline.y - 7, m_width);
    const CellPos start = m_startPoints.empty() ? CellPos{m_width / 2, 0} : m_startPoints.front();
    zero(start.x - 10, start.x + 11);
    zero(m_shopPoint.x - 10, m_shopPoint.x + 11);
    // With a width of 6 the edges lie three columns from the centre. The steps in ShapeSurface
    // count back from the right edge and rely on this size.
    AddFeature(kAltarShaft, PickIndexByWeight(weights), 6, 6);
}

void LevelGenerator::PlanMountains()
{
    if (m_terrain == Terrain::kNone || m_horizon <= 0)
        return;
    const LevelValues& v = m_level;
    const int32_t c1 = v.coastline.y;
    const int32_t mb1 = v.mountainBase.y;
    // The room one group is given: twice the widest base plus the average spacing. A base of 30
    // and spacings of 10 to 20 give 75, so a width of 400 with coastlines of 20 has room for 4
    // groups.
    const int32_t divisor = 2 * mb1 + (v.mountainsSpace.x + v.mountainsSpace.y) / 2;
    // Leaves here before the division below could be done with zero or a negative number.
    if (mb1 <= 0 || divisor <= 0)
    {
        LeaveOut("mountains");
        return;
    }
    std::vector<int32_t> candidates;
    // Even the widest base fits between the walls at each of these columns and stays clear of the
    // start points, the shop and the features planned before.
    for (int32_t x = c1 + mb1; x <= m_width - c1 - mb1 - 1; ++x)
        if (!IsNearStartColumn(x, 2 * mb1) && !NearFeature(x, mb1))
            candidates.push_back(x);
    const int32_t groups = (m_width - 2 * c1) / divisor;
    for (int32_t g = 0; g < groups && !candidates.empty(); ++g)
    {
        const int32_t peaks = Random::Range(2, 3);
        int32_t x = DrawCandidate(candidates);
        const int32_t spacing = Random::Range(v.mountainsSpace.x, v.mountainsSpace.y);
        int32_t dir = 2 * Random::Int(2) - 1;
        int32_t placed = 0;
        int32_t previousWidth = 0;
        for (int32_t p = 0; p < peaks; ++p)
        {
            // In hilly terrain the first group is made of mountains and the others of hills. In
            // other terrain each peak is decided on its own.
            const bool hill = m_terrain == Terrain::kHills ? g > 0 : Random::Int(2) == 0;
            int32_t width = 0, height = 0;
            if (!hill)
            {
                width = Random::Range(v.mountainBase.x, v.mountainBase.y);
                height = Random::Range(v.mountainMaxHeight.x, v.mountainMaxHeight.y);
            }
            else
            {
                width = Random::Range(v.hillBase.x, v.hillBase.y);
                height = Random::Range(v.hillMaxHeight.x, v.hillMaxHeight.y);
                // A hill is at most half as high as it is wide: with a width of 20, a height of 14
                // becomes 10.
                if (width < 2 * height)
                    height = width / 2;
            }
            if (width <= 0)
            {
                LeaveOut(hill ? "hills" : "mountains");
                break;
            }
            int32_t centre = x;
            if (p > 0)
            {
                const int32_t overlap = Random::Range(20, 30);
                // Neighbouring peaks share part of their feet. Widths of 40 and 30 with an overlap
                // of 25 percent give 20 + 15 - 10 - 7 = 18 columns between the centres.
                const int32_t offset =
                    previousWidth / 2 + width / 2 - overlap * previousWidth / 100 - overlap * width / 100;
                const auto reachesWalls = [&](int32_t c) {
                    return c - width / 2 <= c1 || c + width / 2 >= m_width - c1;
                };
                centre = x + dir * offset;
                if (reachesWalls(centre))
                {
                    // With two peaks standing, the way back would lead onto the first one, so the
                    // group ends. A second peak may still try the other side.
                    if (placed >= 2)
                        break;
                    dir = -dir;
                    centre = x + dir * offset;
                    if (reachesWalls(centre))
                        break;
                }
            }
            AddFeature(hill ? kHill : kMountain, centre, width, height);
            const SurfaceFeature& added = m_features.back();
            // Keeps later groups away by the spacing drawn for this one. Peaks within the group
            // are not drawn from the list and so may overlap.
            std::erase_if(candidates,
                          [&](int32_t c) { return c >= added.left - spacing && c < added.right + spacing; });
            ++placed;
            previousWidth = width;
            x = centre;
        }
    }
}

void LevelGenerator::PlanOases()
{
    const int32_t w0 = m_surface.oasisWidthMin, w1 = m_surface.oasisWidthMax;
    if (!(m_surface.oasisPercent > 0.0f) || m_horizon <= 0)
        return;
    if (w1 <= 0)
    {
        LeaveOut("oases");
        return;
    }
    const int32_t c1 = m_level.coastline.y;
    const int32_t m = w1 / 2;
    // The columns oases should cover: 5 percent of a width of 400 is 20. With a greatest width of
    // 12 the count is then 1.
    const float share = static_cast<float>(m_width) * m_surface.oasisPercent / 100.0f;
    const int32_t count = static_cast<int32_t>(std::min(share / static_cast<float>(w1), 1.0e6f));
    std::vector<int32_t> candidates;
    for (int32_t x = c1 + m; x <= m_width - c1 - m - 1; ++x)
        if (!IsNearStartColumn(x, w1) && !NearFeature(x, m))
            candidates.push_back(x);
    int32_t drawn = 0, total = 0;
    std::vector<std::pair<int32_t, int32_t>> oases;
    // Ends when the count or the covered share is reached, or when no column is left.
    while (drawn < count && static_cast<float>(total) < share && !candidates.empty())
    {
        const int32_t w = Random::Range(w0, w1);
        const int32_t c = DrawCandidate(candidates);
        // The distance allows for half of this oasis, half of the widest next one and a gap
        // between them.
        RemoveAround(candidates, c, c - w1 - w / 2, c + w1 + w / 2 - 1);
        total += w;
        ++drawn;
        oases.emplace_back(c, w);
    }
    for (const auto& [c, w] : oases)
        AddFeature(kOasis, c, w, 0);
}

void LevelGenerator::PlanPonds()
{
    if (m_horizon <= 0)
        return;
    const LevelValues& v = m_level;
    const int32_t average = (v.waterPondsWidth.x + v.waterPondsWidth.y) / 2;
    if (v.waterPondsArea <= 0)
        return;
    if (average <= 0 || v.waterPondsWidth.y <= 0 || v.waterPondsHeight.y <= 0)
    {
        LeaveOut("ponds");
        return;
    }
    const int32_t c1 = v.coastline.y;
    const int32_t pw1 = v.waterPondsWidth.y;
    // The area is a percentage of the width: 10 percent of 400 columns is 40, which makes 5 ponds
    // of an average width of 8.
    const int32_t count =
        static_cast<int32_t>(static_cast<float>(v.waterPondsArea * m_width / 100) / static_cast<float>(average));
    std::vector<int32_t> candidates;
    for (int32_t x = c1 + pw1 / 2; x <= m_width - c1 - pw1 / 2 - 1; ++x)
        if (!IsNearStartColumn(x, pw1) && !NearFeature(x, pw1 / 2))
            candidates.push_back(x);
    struct Pond
    {
        int32_t centre, width, depth;
    };
    // All attempts draw from the same list, which is not filled again, so each one works with the
    // columns that the earlier ones left over.
    std::vector<std::vector<Pond>> attempts;
    for (int32_t attempt = 0; attempt < 20; ++attempt)
    {
        std::vector<Pond>& ponds = attempts.emplace_back();
        while (static_cast<int32_t>(ponds.size()) < count && !candidates.empty())
        {
            const int32_t depth = Random::Range(v.waterPondsHeight.x, v.waterPondsHeight.y);
            const int32_t w = Random::Range(v.waterPondsWidth.x, v.waterPondsWidth.y);
            const int32_t c = DrawCandidate(candidates);
            RemoveAround(candidates, c, c - pw1 - w / 2, c + pw1 + w / 2 - 1);
            ponds.push_back(Pond{c, w, depth});
        }
        // Stops as soon as the list still holds at least as many columns as there are ponds to
        // place.
        if (static_cast<int32_t>(candidates.size()) >= count)
            break;
    }
    // The last attempt counts if it is complete; otherwise the fullest one does, and among equals
    // the earliest. Comparing the addresses works because all attempts lie in one vector that no
    // longer grows.
    const std::vector<Pond>* used = &attempts.back();
    if (static_cast<int32_t>(used->size()) < count)
        for (const std::vector<Pond>& kept : attempts)
            if (kept.size() > used->size() || (kept.size() == used->size() && &kept < used))
                used = &kept;
    for (const Pond& pond : *used)
        AddFeature(kPond, pond.centre, pond.width, pond.depth);
}

void LevelGenerator::PlanGraveyards()
{
    if (m_horizon <= 0)
        return;
    const int32_t c1 = m_level.coastline.y;
    const int32_t base = Random::Range(m_level.minGraves.x, m_level.minGraves.y);
    const int32_t count = m_level.graveyards;
    const CellPos start = m_startPoints.empty() ? CellPos{m_width / 2, 0} : m_startPoints.front();
    std::vector<int32_t> candidates;
    // The index of the last candidate before the stretch of 33 columns on either side of the
    // start, or -1 if there is none.
    int32_t remembered = -1;
    for (int32_t x = c1 + base; x <= m_width - c1 - base - 1; ++x)
    {
        const int32_t fromStart = std::abs(start.x - x);
        if (fromStart <= 33)
        {
            remembered = static_cast<int32_t>(candidates.size()) - 1;
            continue;
        }
        // The clear distance grows with the way from the start. With a base of 5, a width of 400
        // and 160 columns to the start it is 5 + 4 + 1 = 10.
        const float need =
            static_cast<float>(base) + static_cast<float>(fromStart) / (0.1f * static_cast<float>(m_width)) + 1.0f;
        if (static_cast<float>(std::abs(m_shopPoint.x - x)) < need)
            continue;
        const bool nearFeature = std::any_of(m_features.begin(), m_features.end(), [&](const SurfaceFeature& f) {
            return static_cast<float>(x) >= static_cast<float>(f.left) - need &&
                   static_cast<float>(x) <= static_cast<float>(f.right) + need;
        });
        if (!nearFeature)
            candidates.push_back(x);
    }
    if (m_level.underground || m_level.networkMode == 1)
        return;
    for (int32_t i = 0; i < count && !candidates.empty(); ++i)
    {
        const int32_t index = Random::Int(static_cast<int>(candidates.size()));
        const int32_t x = candidates[static_cast<size_t>(index)];
        // Graveyards get wider further out: with a base of 5 and a width of 400, one at 160
        // columns from the start gets 5 + 2 = 7.
        const int32_t width = index == remembered
                                  ? base
                                  : base + static_cast<int32_t>(static_cast<float>(std::abs(start.x - x)) /
                                                                (static_cast<float>(m_width) * 0.2f));
        AddFeature(kGraveyard, x, width, 0);
        const SurfaceFeature& added = m_features.back();
        // Leaves about five free columns beside the graveyard before another can have its centre
        // there.
        RemoveAround(candidates, x, added.left - 5, added.right + 4);
    }
}

// ---- Ground ----

void LevelGenerator::FillGround()
{
    World& world = *m_world;
    // The outline gives the left and right end of the land for each row, and nothing can be filled
    // without it.
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    if (!prism)
        return;
    const TerrainBlocks& b = m_blocks;
    // The cliffs of the side walls above the ground.
    for (int32_t r = std::max(m_level.coastlineLimit, 0); r < m_horizon && r < m_height; ++r)
    {
        const auto [left, right] = prism->GetRowRange(r);
        // The dirt edge varies by up to two columns from row to row, which makes the cliffs
        // uneven. Granite fills everything behind it up to the border of the world.
        const int32_t a = Random::Int(3), c = Random::Int(3);
        for (int32_t x = 0; x <= left + a && x < m_width; ++x)
            if (const int32_t block = x < left ? b.granite : b.dirt; block >= 0)
                SetBoth(x, r, block);
        for (int32_t x = std::max(right - c, 0); x < m_width; ++x)
            if (const int32_t block = x > right ? b.granite : b.dirt; block >= 0)
                SetBoth(x, r, block);
    }
    // The last outline row has no row below to compare with, so its edges are not adjusted.
    const int32_t lastOutlineRow = prism->GetRows() - 1;
    for (int32_t r = std::max(m_horizon, 0); r < m_height; ++r)
    {
        const auto [left, right] = prism->GetRowRange(r);
        int32_t a = Random::Int(3), c = Random::Int(3);
        if (r < lastOutlineRow)
        {
            // The horizon row has no ground row above it and is compared with itself.
            const auto [lp, rp] = r > m_horizon ? prism->GetRowRange(r - 1) : std::pair<int32_t, int32_t>{left, right};
            const auto [ln, rn] = prism->GetRowRange(r + 1);
            // Widens the granite edge where the outline jumps, so that the land does not lie open
            // at the step. With the left end at 10 and the next row's at 14, an edge of 0 becomes
            // 3: granite covers 10 to 13 and meets the next row at a corner.
            if (ln - left - a > 1)
                a = ln - left - 1;
            if (lp - left - a > 1)
                a = lp - left - 1;
            if (right - rn - c > 1)
                c = right - rn - 1;
            if (right - rp - c > 1)
                c = right - rp - 1;
        }
        if (b.granite >= 0)
        {
            for (int32_t x = std::max(left, 0); x <= left + a && x < m_width; ++x)
                SetBoth(x, r, b.granite);
            for (int32_t x = std::max(right - c, 0); x <= right && x < m_width; ++x)
                SetBoth(x, r, b.granite);
        }
        // The sea starts three rows below the horizon; above that, the cells outside the land are
        // left as they are. Only the front layer is written.
        const int32_t outside = m_level.nosea ? b.granite : r > m_horizon + 2 ? b.sea : -1;
        if (outside >= 0)
        {
            for (int32_t x = 0; x < left && x < m_width; ++x)
                world.SetFrontBlock(x, r, outside, false);
            for (int32_t x = std::max(right + 1, 0); x < m_width; ++x)
                world.SetFrontBlock(x, r, outside, false);
        }
        // With a height of 100 the lava fills rows 97 to 99. Rows 93 to 96 get only a back layer
        // here, which leaves a hollow above the lava.
        const bool lavaRow = r > m_height - 4;
        // Row 92 of such a world gets its front by the toss of a coin, made once for the whole
        // row, so the hollow is four or five rows high.
        const bool frontRow = r < m_height - 7 && (r != m_height - 8 || Random::Int(2) != 0);
        for (int32_t x = std::max(left + a + 1, 0); x <= right - c - 1 && x < m_width; ++x)
        {
            if (lavaRow)
            {
                if (b.lava >= 0)
                    SetBoth(x, r, b.lava);
                continue;
            }
            // The two layers are asked for separately, so front and back may differ where two land
            // layers meet.
            world.SetBackBlock(x, r, LandBlockAt(x, r));
            if (frontRow)
                world.SetFrontBlock(x, r, LandBlockAt(x, r), false);
        }
    }
}

// ---- Surface relief ----

void LevelGenerator::ShapeSurface()
{
    // Walks the columns from left to right and carries the surface row along. Each column is first
    // shaped by the start points, by the feature in progress or by a random step, and then laid by
    // LaySurfaceColumn.
    const int32_t c1 = m_level.coastline.y;
    // The first feature, in list order, that starts at each column.
    std::vector<int32_t> startsAt(static_cast<size_t>(std::max(m_width, 0)), -1);
    // Going backwards lets the earlier feature overwrite a later one with the same left column.
    for (size_t i = m_features.size(); i-- > 0;)
        if (m_features[i].left >= 0 && m_features[i].left < m_width)
            startsAt[static_cast<size_t>(m_features[i].left)] = static_cast<int32_t>(i);
    // A peak whose neighbour takes over is entered again at most once, so the relief always ends.
    std::vector<uint8_t> resumed(m_features.size(), 0);

    Relief relief;
    relief.s = m_horizon;
    relief.r0 = m_horizon;
    const int32_t last = std::min(m_width - c1 - 1, m_width - 1);
    for (int32_t x = std::max(c1, 0); x <= last; ++x)
    {
        const SurfaceFeature* current =
            relief.current >= 0 ? &m_features[static_cast<size_t>(relief.current)] : nullptr;
        // A mountain or hill is not cut off by a feature that begins inside it. Overlapping peaks
        // are handed over when the first one ends.
        if ((!current || (current->kind != kMountain && current->kind != kHill)) &&
            startsAt[static_cast<size_t>(x)] >= 0)
        {
            relief.current = startsAt[static_cast<size_t>(x)];
            SurfaceFeature& started = m_features[static_cast<size_t>(relief.current)];
            // The surface row reached so far becomes the feature's base, which shaping and the
            // pyramids' interiors measure from.
            started.baseRow = relief.s;
            relief.r0 = relief.s;
            relief.hasPrevious = false;
            current = &started;
        }

        // This comes before the feature's shaping, so a feature that reaches this close leaves
        // these columns flat. The first such column fixes the point's row, as only a row of 0 is
        // replaced.
        const auto nearStart = std::find_if(m_startPoints.begin(), m_startPoints.end(),
                                            [&](const CellPos& p) { return std::abs(p.x - x) < m_startClearance; });
        if (nearStart != m_startPoints.end())
        {
            // The start point stands on the surface, which stays flat around it.
            if (nearStart->y == 0 && relief.s > 0)
                nearStart->y = relief.s - 1;
        }
        else if (!(m_shopPoint == CellPos{0, 0}) && std::abs(m_shopPoint.x - x) <= m_startClearance)
            m_shopPoint.y = relief.s - 1;
        else if (!current)
        {
            // The surface moves by at most two rows a column, between the horizon and five rows
            // above it. With the horizon at 40 and the surface at 39, a step of 2 down would give
            // 41, so the direction is drawn again and the result is 37 or 39.
            const int32_t step = Random::Int(3);
            int32_t dir = Random::Int(3) - 1;
            if (relief.s + dir * step > m_horizon)
                dir = Random::Int(2) - 1;
            if (relief.s + dir * step < m_horizon - 5)
                dir = Random::Int(2);
            relief.s += dir * step;
            relief.r0 = relief.s;
        }
        else
        {
            const SurfaceFeature f = *current;
            switch (f.kind)
            {
            case kMountain:
            case kHill:
                // The slope may run on past the right edge, because its change per column is
                // limited and it may not have come down to its end row by then.
                if (x <= f.centre || relief.base + relief.previousOffset < relief.limit)
                    ShapeMountainColumn(relief, x);
                else
                {
                    const int32_t neighbour = relief.rightNeighbour;
                    EndMountain(relief);
                    if (neighbour >= 0 && !resumed[static_cast<size_t>(neighbour)] &&
                        m_features[static_cast<size_t>(neighbour)].left <= x)
                    {
                        // The relief goes on from the neighbour's left column, shaped again by it.
                        resumed[static_cast<size_t>(neighbour)] = 1;
                        relief.current = neighbour;
                        SurfaceFeature& next = m_features[static_cast<size_t>(neighbour)];
                        next.baseRow = relief.s;
                        relief.r0 = relief.s;
                        relief.hasPrevious = false;
                        // The loop adds 1, so the next column is the neighbour's first, or the
                        // first column of the walk if that lies further right.
                        x = std::max(next.left, std::max(c1, 0)) - 1;
                        // Skips laying the column, which will be shaped again.
                        continue;
                    }
                }
                break;
            case kPond: ShapePondColumn(relief, x); break;
            // The surface row is not changed, so the stones stand in one level line, each a row
            // above the ground.
            case kGraveyard:
                if (m_blocks.gravestone >= 0 && relief.s >= 1)
                    m_world->SetFrontBlock(x, relief.s - 1, m_blocks.gravestone, false);
                if (x >= f.right)
                    relief.current = -1;
                break;
            case kOasis:
                if (relief.s >= 1)
                    if (const int32_t land = LandBlockAt(x, relief.s - 1); land >= 0)
                        m_world->SetFrontBlock(x, relief.s - 1, land, false);
                if (x >= f.right)
                    relief.current = -1;
                break;
            case kPyramid:
                if (x == f.left)
                {
                    // The top starts at the base row and rises by one row a column up to the
                    // centre, while the surface drops by one so that the base is two rows thick.
                    relief.top = relief.s;
                    ++relief.s;
                }
                for (int32_t y = std::max(relief.top, 0); y <= relief.s && y < m_height; ++y)
                {
                    if (m_blocks.pyramid >= 0)
                        SetBoth(x, y, m_blocks.pyramid);
                    m_world->ClearCellFlags(x, y, CellFlags::kCaveWall);
                }
                // The centre column leaves the top where it is, so the tip is two columns wide and
                // the shape ends one column after the right edge. BuildPyramidInterior counts on
                // the same shape.
                if (x < f.centre)
                    --relief.top;
                else if (x > f.centre)
                    ++relief.top;
                if (x >= f.right + 1)
                    relief.current = -1;
                break;
            case kAltarShaft:
                if (x == f.left)
                {
                    // The left edge keeps its ground and only stores the row from which the next
                    // columns are emptied.
                    relief.shaftTop = relief.s;
                    break;
                }
                if (x < f.right - 3)
                {
                    // The surface goes down in steps of two rows while it is above the horizon,
                    // which gives the shaft a stair on its left side.
                    if (relief.s < m_horizon)
                        relief.s += 2;
                }
                else if (x == f.right - 3 || x == f.right - 1)
                    relief.s = m_horizon + 1;
                else if (x == f.right - 2)
                {
                    // The column before has already set the floor just below the horizon, so both
                    // items are created on it at the bottom of the shaft.
                    const CellPos at{x, relief.s - 1};
                    for (int32_t property : {static_cast<int32_t>(Prop_god_altar), static_cast<int32_t>(Prop_cave_god)})
                        if (Item* item = m_world->FindItemWithProperty(property))
                            m_world->CreateItemEntity(item, at, nullptr, -1);
                    m_altarColumn = x;
                }
                for (int32_t y = std::max(relief.shaftTop, 0); y <= relief.s - 1 && y < m_height; ++y)
                    SetBoth(x, y, -1);
                if (x >= f.right)
                    relief.current = -1;
                break;
            case kEntSite:
                // The creature is made once, at the centre, in the row above the surface, which
                // stays flat over the whole site.
                if (x == f.centre)
                    if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
                        monsters->CreateCreature(String("ent"), vec2i(x, relief.s - 1), true, nullptr);
                if (x >= f.right)
                    relief.current = -1;
                break;
            default:
                // A kind the planner never makes: its columns stay flat.
                if (x >= f.right)
                    relief.current = -1;
                break;
            }
        }
        LaySurfaceColumn(relief, x);
    }
}

// Shapes one column and keeps its offset for the next, so columns must come in order from left to
// right. The offset counts rows from the base, negative upwards; ShapeSurface ends the peak when
// it comes back to the limit after the centre.
void LevelGenerator::ShapeMountainColumn(Relief& relief, int32_t x)
{
    const SurfaceFeature& f = m_features[static_cast<size_t>(relief.current)];
    const bool mountain = f.kind == kMountain;
    if (x == f.left || !relief.hasPrevious)
    {
        relief.dirt = Random::Range(m_level.mountainDirtHeight.x, m_level.mountainDirtHeight.y);
        relief.base = relief.s;
        // The right foot may end up to two rows higher or lower than the left one began, so the
        // ground on the two sides need not be level.
        relief.limit = f.baseRow + Random::Int(5) - 2;
        relief.rock = Random::Range(m_level.mountainRockBase.x, m_level.mountainRockBase.y);
        relief.hasLeftCorner = relief.hasRightCorner = false;
        relief.leftNeighbour = relief.rightNeighbour = -1;
        // Searches from the centre outwards for a peak that ends within this one's left half. The
        // loop after it does the same for one that starts in the right half.
        for (int32_t column = f.centre; column >= f.left && relief.leftNeighbour < 0; --column)
            for (size_t i = 0; i < m_features.size(); ++i)
                if ((m_features[i].kind == kMountain || m_features[i].kind == kHill) && m_features[i].right == column &&
                    static_cast<int32_t>(i) != relief.current)
                {
                    relief.leftNeighbour = static_cast<int32_t>(i);
                    break;
                }
        for (int32_t column = f.centre; column <= f.right && relief.rightNeighbour < 0; ++column)
            for (size_t i = 0; i < m_features.size(); ++i)
                if ((m_features[i].kind == kMountain || m_features[i].kind == kHill) && m_features[i].left == column &&
                    static_cast<int32_t>(i) != relief.current)
                {
                    relief.rightNeighbour = static_cast<int32_t>(i);
                    break;
                }
    }
    // At least 1, so that a very narrow peak does not divide by zero.
    const float halfWidth = static_cast<float>(std::max(f.width / 2, 1));
    // The curve is 0 at the centre and 1 at the edges. With a height of 20, a half width of 10 and
    // a power of 2, a column 5 from the centre gives 20 * 0.25 - 20 = -15, so the top lies 15 rows
    // above the base.
    const float power = std::pow(static_cast<float>(std::abs(x - f.centre)) / halfWidth, m_level.mountainPower);
    // A negative power makes the centre infinite; the replacement keeps the later conversion to an
    // integer defined.
    const float shape = static_cast<float>(f.height) * (std::isfinite(power) ? std::min(power, 1.0e6f) : 1.0e6f);
    int32_t offset =
        static_cast<int32_t>(std::clamp(shape - static_cast<float>(f.height), -1.0e6f, 1.0e6f)) + Random::Int(3) - 1;
    if (relief.hasPrevious)
    {
        // Limits the change per column, which makes the slope climbable in steps. The lower bound
        // of 0 keeps the clamp's two ends in order.
        const int32_t step = std::max(mountain ? m_level.mountainElevation.y : m_level.hillElevation.y, 0);
        offset = std::clamp(offset, relief.previousOffset - step, relief.previousOffset + step);
    }
    if (relief.base + offset >= relief.limit)
        offset = relief.limit - relief.base;
    // The rock goes below the base by a percentage of the height above it: 50 percent of 12 rows
    // gives 6. If the top lies below the base, the value is negative and only the top row is
    // written.
    const int64_t t = (-static_cast<int64_t>(relief.rock) * offset) / 100;
    const int32_t top = relief.base + offset;
    const int32_t bottom = t < 0 ? top : static_cast<int32_t>(std::min<int64_t>(relief.base + t, m_height));
    for (int32_t y = std::max(top, 0); y <= bottom && y < m_height; ++y)
    {
        if (!mountain)
            SetBoth(x, y, LandBlockAt(x, y));
        else if (const int32_t block = y == top ? m_blocks.mountainCover : m_blocks.mountain; block >= 0)
            SetBoth(x, y, block);
    }
    if (mountain)
    {
        const int32_t height = -offset;
        const int32_t previousHeight = relief.hasPrevious ? -relief.previousOffset : 0;
        // The corner is where the slope first reaches the dirt height on the way up. On the way
        // down each column of exactly that height replaces the last, so the lowest one counts.
        // EndMountain starts the land cover from both.
        if (x < f.centre && !relief.hasLeftCorner && height >= relief.dirt &&
            (previousHeight < relief.dirt || !relief.hasPrevious))
        {
            relief.hasLeftCorner = true;
            relief.leftCorner = CellPos{x, relief.base - relief.dirt};
        }
        else if (x > f.centre && height == relief.dirt)
        {
            relief.hasRightCorner = true;
            relief.rightCorner = CellPos{x, relief.base - relief.dirt};
        }
    }
    relief.previousOffset = offset;
    relief.hasPrevious = true;
}

// Turns the stone beside the mountain's feet into land and closes the peak, so the surface goes on
// from its limit row.
void LevelGenerator::EndMountain(Relief& relief)
{
    World& world = *m_world;
    const auto cover = [&](const CellPos& corner, float fStep, int32_t dx) {
        float f = 0.0f;
        // The start column moves outwards by 0.3 a row, counted from the corner: going left from
        // 50 it stays at 50 for four rows and is 49 in the fifth. Rows outside the grid are
        // skipped but still move it.
        for (int32_t row = corner.y; row <= relief.base; ++row, f += fStep)
        {
            if (row < 0 || row >= m_height)
                continue;
            for (int32_t column = corner.x + static_cast<int32_t>(f); column >= 0 && column < m_width; column += dx)
            {
                // Each row is followed outwards through stone only and ends at the first other
                // block, so neither the mountain nor other ground is overwritten.
                if (m_blocks.stone < 0 || world.GetFrontBlockIndex(column, row) != m_blocks.stone)
                    break;
                world.SetFrontBlock(column, row, LandBlockAt(column, row), false);
            }
        }
    };
    // A side that overlaps another peak is left out, since land there would cut into the shared
    // slope.
    if (relief.hasLeftCorner && relief.leftNeighbour < 0)
        cover(relief.leftCorner, -0.3f, -1);
    if (relief.hasRightCorner && relief.rightNeighbour < 0)
        cover(relief.rightCorner, 0.3f, 1);
    relief.s = relief.limit;
    relief.current = -1;
}

// The basin's bottom starts one row below the base, sinks towards the centre and rises again to
// one row at the right edge. The surface row itself is not touched, so the ground continues level
// after the pond.
void LevelGenerator::ShapePondColumn(Relief& relief, int32_t x)
{
    const SurfaceFeature& f = m_features[static_cast<size_t>(relief.current)];
    if (x > f.right)
    {
        relief.s = f.baseRow;
        relief.current = -1;
        return;
    }
    if (x == f.left)
        relief.bottom = relief.s + 1;
    else if (x == f.right)
        relief.bottom = f.baseRow + 1;
    else if (x == f.centre - 1)
    {
        // The last column before the centre goes one row deeper unless the full depth has been
        // reached.
        if (relief.bottom - f.baseRow < f.height)
            ++relief.bottom;
    }
    else if (x < f.centre)
    {
        int32_t r = Random::Int(2);
        if (relief.bottom + r > f.baseRow + f.height)
            r = 0;
        relief.bottom += r;
    }
    else
    {
        int32_t r = Random::Int(2) - 1;
        // Forces the bottom up when there are only as many columns left as rows to climb. With the
        // left edge at 40 and a width of 12, a bottom 3 rows down at column 50 has 2 columns left
        // and must rise.
        if (x > f.centre && r == 0 && relief.bottom - f.baseRow >= f.left + f.width - x)
            r = -1;
        // Keeps the bottom at least one row below the base, so the pond does not end early.
        if (relief.bottom + r <= f.baseRow)
            r = 0;
        relief.bottom += r;
    }
    const bool cold = m_level.temperature == 0;
    // In the cold the basin is filled with ice; otherwise both layers are emptied to make room for
    // the water.
    const int32_t basin = cold ? m_blocks.ice : -1;
    for (int32_t y = std::max(f.baseRow, 0); y <= relief.bottom && y < m_height; ++y)
        SetBoth(x, y, basin);
    // The stone begins at the bottom row itself and is one or two rows thick. An edge column with
    // its bottom one row down therefore holds a single row of water or ice.
    const int32_t floor = relief.bottom + Random::Int(2);
    for (int32_t y = std::max(relief.bottom, 0); y <= floor && y < m_height; ++y)
        if (m_blocks.stone >= 0)
            SetBoth(x, y, m_blocks.stone);
    if (cold)
        return;
    // The basin fills with water from its top row down to the first cell that stops water.
    for (int32_t y = std::max(f.baseRow, 0); y < m_height; ++y)
    {
        // Blocks marked as through do not stop the water, so it goes on below them.
        const BlockType* front = m_world->GetFrontBlock(x, y);
        if (front && !front->through)
            break;
        Water::SetCellWater(*m_world, CellPos{x, y}, 5);
    }
}

// Fills the column from the surface down to the horizon, where FillGround's ground begins; without
// this, raised ground would hang over a gap. It may go deeper if the surface layer does.
void LevelGenerator::LaySurfaceColumn(const Relief& relief, int32_t x)
{
    const int32_t d0 = m_surface.depthMin, d1 = m_surface.depthMax;
    const bool noDepth = d0 == 0 && d1 == 0;
    const int32_t depth = Random::Range(d0, d1);
    const int32_t end = noDepth ? m_horizon : std::max(m_horizon, relief.s + depth);
    int32_t from = relief.s;
    // A pond's basin keeps its water: the layer starts at the basin's floor.
    if (relief.current >= 0 && m_features[static_cast<size_t>(relief.current)].kind == kPond)
        from = std::max(from, relief.bottom);
    for (int32_t y = std::max(from, 0); y < end && y < m_height; ++y)
    {
        const int32_t front = m_world->GetFrontBlockIndex(x, y);
        if (front >= 0 && front == m_blocks.granite)
            continue;
        // With the surface and its reference at 36, the horizon at 40 and a depth of 2, rows 36 to
        // 38 get the surface block and row 39 gets land.
        const int32_t block = noDepth || std::abs(y - relief.r0) > depth ? LandBlockAt(x, y) : m_surface.block;
        if (block >= 0)
            SetBoth(x, y, block);
    }
}

// ---- Rocks and snow ----

void LevelGenerator::PlaceRocks()
{
    World& world = *m_world;
    std::pair<int32_t, int32_t> range{0, m_width};
    // Uses the outline's top row, the land's width at the surface, and falls back to the whole
    // grid without an outline.
    if (const LevelPrism* prism = LevelPrism::InstanceIfExists(); prism && prism->GetRows() > 0)
        range = prism->GetRowRange(0);
    std::vector<CellPos> grey, sand;
    for (int32_t x = std::max(range.first + 4, 0); x <= range.second - 4 && x < m_width; ++x)
    {
        if (IsNearStartColumn(x, m_startClearance))
            continue;
        // Looks for the topmost cell with a block in either layer. A column whose first block is
        // in row 0 has no room above it for a rock and is skipped.
        int32_t y = 0;
        while (y < m_height && !world.HasAnyBlock(x, y))
            ++y;
        if (y >= m_height || y == 0)
            continue;
        const BlockType* front = world.GetFrontBlock(x, y);
        if (!front)
            continue;
        if (front->HasProperty(Prop_dirt) || front->HasProperty(Prop_stone))
            grey.push_back(CellPos{x, y - 1});
        else if (front->HasProperty(Prop_sand))
            sand.push_back(CellPos{x, y - 1});
    }
    const auto scatter = [&](std::vector<CellPos>& spots, const char* name) {
        const int32_t block = Find(world, name);
        if (block < 0 || spots.empty())
            return;
        // One rock for every 30 to 50 spots: 200 spots and a draw of 40 give 5. A list of fewer
        // than 30 gives none.
        const int32_t count = static_cast<int32_t>(spots.size()) / Random::Range(30, 50);
        for (int32_t i = 0; i < count && !spots.empty(); ++i)
        {
            const size_t index = static_cast<size_t>(EngRand()) % spots.size();
            world.SetFrontBlock(spots[index].x, spots[index].y, block, false);
            // A used spot leaves the list, so two rocks cannot share a cell.
            spots.erase(spots.begin() + static_cast<std::ptrdiff_t>(index));
        }
    };
    scatter(grey, "rock_gray");
    scatter(sand, "rock_sand");
}

// Only the topmost blocking cell of each column is considered. The search stops there even if it
// cannot hold snow, so ground under a roof is not marked.
void LevelGenerator::MarkSnow()
{
    World& world = *m_world;
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y)
            if (world.IsCellBlocked(x, y, false, false, CellPos{x, y - 1}))
            {
                if (world.CanHoldSnow(x, y))
                    world.SetCellFlags(x, y, CellFlags::kGenerated);
                break;
            }
}
