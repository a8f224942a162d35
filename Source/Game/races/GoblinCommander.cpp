// The goblin raids' camp-site queries.
#include "Source/Game/races/GoblinCommander.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

namespace
{
// The open cell on top of the first blocked cell of the column; (0, 0) when the column has none
// (no blocked cell, or a blocked top row).
vec2i SurfaceOf(const IGameWorld& world, int32_t column)
{
    for (int32_t row = 0; row < world.GetHeight(); ++row)
        if (world.IsCellBlockedAt(column, row))
            return row > 0 ? vec2i(column, row - 1) : vec2i(0, 0);
    return vec2i(0, 0);
}

// The site whose middle column is the column, when its three columns share one surface row.
bool SiteAt(const IGameWorld& world, int32_t middle, std::vector<vec2i>& site)
{
    if (middle < 1 || middle + 1 >= world.GetWidth())
        return false;
    const vec2i centre = SurfaceOf(world, middle);
    if (centre == vec2i(0, 0))
        return false;
    for (int32_t dx = -1; dx <= 1; dx += 2)
        if (SurfaceOf(world, middle + dx) != vec2i(middle + dx, centre.y))
            return false;
    site = {vec2i(middle - 1, centre.y), centre, vec2i(middle + 1, centre.y)};
    return true;
}
} // namespace

std::vector<std::vector<vec2i>> GoblinCommander::FindCampSites(int32_t distance)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    return world ? FindCampSites(*world, distance) : std::vector<std::vector<vec2i>>();
}

std::vector<std::vector<vec2i>> GoblinCommander::FindCampSites(const IGameWorld& world, int32_t distance)
{
    std::vector<std::vector<vec2i>> sites;
    const int32_t start = world.GetStartCell().x;
    const int32_t width = world.GetWidth();
    std::vector<vec2i> site;
    // Outward on both sides at once, so the nearest sites come first; sites do not overlap.
    int32_t nextRight = start + distance + 1;
    int32_t nextLeft = start - distance - 1;
    for (int32_t step = distance + 1; start + step < width || start - step >= 0; ++step)
    {
        const int32_t right = start + step;
        if (right >= nextRight && SiteAt(world, right, site))
        {
            sites.push_back(site);
            nextRight = right + kSiteWidth;
        }
        const int32_t left = start - step;
        if (left <= nextLeft && SiteAt(world, left, site))
        {
            sites.push_back(site);
            nextLeft = left - kSiteWidth;
        }
    }
    return sites;
}

vec2i GoblinCommander::TerraformCampSite(int32_t fromColumn, int32_t toColumn)
{
    (void)fromColumn;
    (void)toColumn;
    return vec2i(0, 0);
}
