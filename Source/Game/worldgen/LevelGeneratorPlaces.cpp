// The level generator's special places: the elf camp on terraces of ice in a frozen planet's
// great cave, the frozen settlement of an elf cave, the search for temple sites and the portal
// level pasted into a world that has no portal.
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/races/VampireGuard.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The vampire guards' repair pastes the portal level again when the level portal is gone.
[[maybe_unused]] const bool s_portalLevelLoader =
    (VampireGuard::SetPortalLevelLoader(&LevelGenerator::LoadPortalLevel), true);

// With InvalidCellPosition as the last argument, no real cell is named in the query. The pen
// layout uses this to ask whether the cell above a tower's archer has to be opened.
bool PlaceCellBlocks(const World& world, int32_t x, int32_t y)
{
    return world.IsCellBlocked(x, y, false, false, InvalidCellPosition);
}

// Accepts null, so the result of MakeItemWithProperty or MakeCreature can be passed straight in
// and a failed creation simply drops the message.
void Post(MsgExchange* target, const char* message)
{
    if (target)
        target->Post(String(message));
}

// One terrace of the ice camp while its contents are laid out.
struct Platform
{
    // Each kind is laid out by one case of the switch in PlaceIcePlatforms. The width reserved
    // with a kind is the number of columns it claims along the terrace, not the number it fills: a
    // staging claims two and builds in one.
    enum SlotKind
    {
        kStaging,
        kPen,
        kHouse
    };
    struct Slot
    {
        SlotKind kind;
        int32_t width;
    };
    int32_t row = 0;
    // Rows between this terrace and the row drawn before it. It is the height a staging has to
    // climb, and pens are given only to terraces where it is at least 4.
    int32_t gap = 0;
    int32_t first = 0;
    int32_t last = 0;
    // Number of cells laid in this run, which can be less than last - first + 1, because a row
    // carries on past cells that already hold a front block.
    int32_t blocks = 0;
    // Columns not yet claimed by a slot. Reserve does not check it, so callers must test it first;
    // their tests keep it at 1 or more, and the slot widths therefore always fit into blocks.
    int32_t free = 0;
    std::vector<Slot> slots;

    void Reserve(SlotKind kind, int32_t width)
    {
        slots.push_back(Slot{kind, width});
        free -= width;
    }
};
} // namespace

// Builds the camp near row b.y, then works in phases: lay the rows of ice and collect Platform
// records, share out stagings, pens and houses as reserved widths, turn those into blocks and
// creatures, and add guards last. Counting before building lets pens and houses depend on the
// total room in all terraces. Corner a is the top left and b the bottom right; the terraces stay
// strictly between their columns.
void LevelGenerator::PlaceIcePlatforms(const CellPos& a, const CellPos& b)
{
    World& world = *m_world;
    const int32_t platform = BlockNamed("ice_platform"), platformLeft = BlockNamed("ice_platform_left"),
                  platformRight = BlockNamed("ice_platform_right"), ice = BlockNamed("ice"),
                  staging = BlockNamed("ice_staging"), stagingTop = BlockNamed("ice_staging_cont"),
                  campFloor = BlockNamed("ice_biome3"), fence = BlockNamed("elf_fence"),
                  torch = BlockNamed("torch_ice"), flag = BlockNamed("elven_flag"), shield = BlockNamed("elven_shield");
    // Ignores cells outside the grid, so the layout below can use offsets from a slot or the camp
    // without testing each one.
    const auto place = [&world](int32_t x, int32_t y, int32_t block) {
        if (world.IsInside(x, y))
            world.PlaceBlock(x, y, block, false);
    };
    const auto clearFront = [&world](int32_t x, int32_t y) {
        if (world.IsInside(x, y))
            world.SetFrontBlock(x, y, -1, false);
    };
    // The camp is centred on the whole level's width, not on the middle between a and b; only its
    // rows come from b.
    const int32_t cx = m_width / 2;
    const int32_t by = b.y;

    // The camp at the bottom centre.
    Post(MakeItemWithProperty(Prop_biome1_crystal, CellPos{cx, by - 5}), "clear");
    MakeCreature("elf_witch", CellPos{cx, by - 5});
    MakeCreature("elf_witch", CellPos{cx, by - 5});
    for (int32_t y = by - 4; y <= by - 3; ++y)
        for (int32_t x = cx - 7; x <= cx + 7; ++x)
            if (world.IsInside(x, y))
                world.SetFrontBlock(x, y, campFloor, false);
    Post(MakeItemWithProperty(Prop_stay_tower, CellPos{cx - 5, by - 5}), "init");
    Post(MakeItemWithProperty(Prop_stay_tower, CellPos{cx + 5, by - 5}), "init");
    Creature* leftArcher = MakeCreature("elf_archer", CellPos{cx - 5, by - 7});
    Creature* rightArcher = MakeCreature("elf_archer", CellPos{cx + 5, by - 7});
    place(cx - 6, by - 7, torch);
    place(cx + 6, by - 7, torch);
    // Both archers must exist before either is told to hold.
    if (leftArcher && rightArcher)
    {
        Post(leftArcher, "hold");
        Post(rightArcher, "hold");
    }

    // The terraces, row by row; an entity in a row splits it.
    const int32_t middle = a.y + (b.y - a.y) / 2;
    int32_t y = a.y + 1;
    // Too little height for any terrace ends the method here, with the camp already built.
    if (y >= by)
        return;
    std::vector<Platform> platforms;
    std::vector<CellPos> standing;
    int32_t narrow = 0, wide = 0;
    int32_t gap = 0;
    int32_t start = a.x + 1;
    // False means that an entity cut the current row: the next pass keeps y and gap and resumes at
    // start, just right of that entity. Since start moves right at every cut, the row is finished
    // eventually.
    bool rowDone = true;
    while (true)
    {
        if (rowDone)
        {
            gap = Random::Range(3, 5);
            start = a.x + 1;
            y += gap;
        }
        // Terraces stop above the camp's floor, whose upper row is by - 4.
        if (y >= by - 4)
            break;
        std::vector<int32_t> columns;
        rowDone = true;
        for (int32_t x = start; x < b.x; ++x)
        {
            const bool taken = !world.FindEntitiesAtCell(CellPos{x, y}).empty();
            if (world.IsInside(x, y) && world.GetFrontBlockIndex(x, y) < 0 && !taken)
            {
                int32_t block = platform;
                // The five rows around the middle are plain ice. Elsewhere the first cell gets the
                // left end piece if its left neighbour blocks, and a cell with a front block to
                // its right gets the right one.
                if (std::abs(y - middle) <= 2)
                    block = ice;
                else if (columns.empty() && world.IsCellBlocked(x - 1, y, false, false, CellPos{0, 0}))
                    block = platformLeft;
                else if (world.GetFrontBlockIndex(x + 1, y) >= 0)
                    block = platformRight;
                world.SetFrontBlock(x, y, block, false);
                columns.push_back(x);
                // Records the cell above the ice as a place for guards, leaving out the column
                // where the pass started. Runs too short to become a Platform below still
                // contribute their cells.
                if (x > start)
                    standing.push_back(CellPos{x, y - 1});
            }
            else if (taken && !columns.empty())
            {
                start = x + 1;
                rowDone = false;
                break;
            }
        }
        // A run of three cells or fewer stays in the world as ice but gets no contents and does
        // not count towards the room for pens and houses.
        if (static_cast<int32_t>(columns.size()) <= 3)
            continue;
        Platform p;
        p.row = y;
        p.gap = gap;
        p.first = columns.front();
        p.last = columns.back();
        p.blocks = p.free = static_cast<int32_t>(columns.size());
        // The first terrace kept has none before it to climb to, so it gets no staging. A later
        // one of 20 cells reserves 2, sees 18 left, and reserves 2 more, leaving 16.
        if (!platforms.empty())
        {
            p.Reserve(Platform::kStaging, 2);
            if (p.free > 10)
                p.Reserve(Platform::kStaging, 2);
        }
        (gap >= 4 ? wide : narrow) += p.free;
        platforms.push_back(std::move(p));
    }

    // Pens on the high terraces, then houses wherever room is left.
    const int32_t pens = std::min(static_cast<int32_t>((narrow + wide) * 0.3f * 0.125f), wide / 8);
    // Deals one pen per terrace and round, which spreads them out. A round that places nothing
    // leaves last equal to given and ends the loop, even if the planned number was not reached.
    for (int32_t given = 0, last = -1; given < pens && last != given;)
    {
        last = given;
        for (Platform& p : platforms)
            if (given < pens && p.gap >= 4 && p.free > 8)
            {
                p.Reserve(Platform::kPen, 8);
                ++given;
            }
    }
    // The remaining columns are divided by a house's width of 5: with 100 free columns and 3 pens,
    // (100 - 24) / 5 plans 15 houses. They are dealt in rounds like the pens.
    const int32_t houses = (narrow + wide - 8 * pens) / 5;
    for (int32_t given = 0, last = -1; given < houses && last != given;)
    {
        last = given;
        for (Platform& p : platforms)
            if (given < houses && p.free > 5)
            {
                p.Reserve(Platform::kHouse, 5);
                ++given;
            }
    }

    for (Platform& p : platforms)
    {
        // Shuffling must come before the widths are collected, because offsets[i] belongs to
        // slots[i] by index.
        ShuffleList(p.slots);
        std::vector<int32_t> widths;
        for (const Platform::Slot& slot : p.slots)
            widths.push_back(slot.width);
        const std::vector<int32_t> offsets = DistributeAlong(p.blocks, widths);
        const int32_t row = p.row;
        for (size_t i = 0; i < p.slots.size(); ++i)
        {
            const int32_t x0 = p.first + offsets[i];
            switch (p.slots[i].kind)
            {
            case Platform::kStaging:
                // The top piece replaces the cell in the row gap rows higher, and the shaft fills
                // the rows between. With gap 4 the top is at row - 4 and the shaft at row - 3 to
                // row - 1.
                place(x0, row - p.gap, stagingTop);
                for (int32_t k = 1; k <= p.gap - 1; ++k)
                    place(x0, row - k, staging);
                break;
            case Platform::kPen:
            {
                // Four fenced columns hold one captive yeti each; the fifth carries the tower with
                // its archer two rows higher.
                for (int32_t k = 0; k < 4; ++k)
                {
                    place(x0 + k, row - 1, fence);
                    if (Creature* yeti = MakeCreature("yeti_biome", CellPos{x0 + k, row - 1}))
                        yeti->SetCaughtByFarm(true);
                }
                Post(MakeItemWithProperty(Prop_stay_tower, CellPos{x0 + 4, row - 1}), "init");
                Creature* archer = MakeCreature("elf_archer", CellPos{x0 + 4, row - 3});
                clearFront(x0 + 4, row - 3);
                // 2 * Random::Int(2) - 1 is either -1 or 1, so the torch hangs directly left or
                // right of the archer.
                place(x0 + 4 + 2 * Random::Int(2) - 1, row - 3, torch);
                Post(archer, "hold");
                // Opens the cell over the archer if it blocks. With a gap of 4 that cell lies in
                // the row of the terrace above, so this can cut a hole in its ice.
                if (PlaceCellBlocks(world, x0 + 4, row - 4) && world.IsInside(x0 + 4, row - 4))
                    clearFront(x0 + 4, row - 4);
                break;
            }
            case Platform::kHouse:
                MakeItemWithProperty(Prop_std_building, CellPos{x0 + 1, row - 1});
                if (Random::Float() < 0.3f)
                {
                    // The decoration goes to x0 - 1 or x0 + 3, on either side of the building's
                    // cell x0 + 1; the left choice lies one column outside the slot.
                    const int32_t x = x0 - 1 + 4 * Random::Int(2);
                    place(x, row - 2, Random::Int(2) == 1 ? flag : shield);
                }
                break;
            }
        }
    }

    // Guards: spearmen with their yetis, then archers, on cells the terraces stand for.
    const int32_t spearmen = Random::Range(3, 5);
    const int32_t archers = Random::Range(3, 5);
    for (int32_t i = 0; i < spearmen && !standing.empty(); ++i)
    {
        // Cells are drawn without being removed, so several guards can share one. The list dates
        // from before the slots were filled, hence the clearing of the front block first.
        const CellPos t = standing[static_cast<size_t>(Random::Int(static_cast<int32_t>(standing.size())))];
        clearFront(t.x, t.y);
        Creature* yeti = MakeCreature("yeti_biome", t);
        Creature* spearman = MakeCreature("elf_spearman", t);
        // The spearman is given the yeti's identifier, so the yeti must be created first and have
        // an identity.
        if (yeti && spearman && yeti->GetIdentity())
            spearman->OnMessage(String("slave"), SimpleVariant(yeti->GetIdentity()->GetIdentifier()));
    }
    for (int32_t i = 0; i < archers && !standing.empty(); ++i)
    {
        const CellPos t = standing[static_cast<size_t>(Random::Int(static_cast<int32_t>(standing.size())))];
        clearFront(t.x, t.y);
        MakeCreature("elf_archer", t);
    }
}

// Freezes the existing blocks in a disc around the centre, then digs a row of fenced yetis above a
// stone floor and records the settlement mark. The mark is added even when there are no frozen
// layers or the width leaves no room for the pen.
void LevelGenerator::PlaceSettlement(const vec2f& centre, const vec2f& size, int32_t floorRow)
{
    World& world = *m_world;
    const float cx = centre.x, cy = centre.y, w = size.x, h = size.y;
    const int32_t r = static_cast<int32_t>(std::max(w, h) * 0.5f + 1.0f);
    const int32_t fx = static_cast<int32_t>(std::floor(cx + 0.5f)), fy = static_cast<int32_t>(std::floor(cy + 0.5f));
    if (!m_frozenLayers.empty() && r > 0)
    {
        const float reach = static_cast<float>(r) + 1.0f;
        const size_t count = m_frozenLayers.size();
        for (int32_t x = static_cast<int32_t>(cx - reach); static_cast<float>(x) < cx + reach; ++x)
            for (int32_t y = static_cast<int32_t>(cy - reach); static_cast<float>(y) < cy + reach; ++y)
            {
                // Gives the frozen area a ragged lower edge: rows above m_height - 9 always pass,
                // row m_height - 7 and below never do, and the two between pass by chance. The
                // draw happens before the disc test, so swapping the tests would change the random
                // sequence that follows.
                if (!(y < m_height - Random::Int(3) - 7))
                    continue;
                const int64_t d2 = int64_t{x - fx} * (x - fx) + int64_t{y - fy} * (y - fy);
                if (d2 >= int64_t{r} * r || !world.IsInside(x, y))
                    continue;
                const float d = std::sqrt(static_cast<float>(d2));
                // Layers are rings from the centre outwards. For a size of 20 by 12, r is 11 and
                // reach 12; with 4 layers, a cell at distance 6 gets 4 * 6 / 12, layer 2. The
                // limit to count - 1 guards the array index.
                const size_t index = std::min(static_cast<size_t>(static_cast<float>(count) * d / reach), count - 1);
                const int32_t block = m_frozenLayers[index];
                // Only cells that already hold a block are changed, so the cave's open space keeps
                // its shape.
                if (world.GetBackBlockIndex(x, y) >= 0)
                    world.SetBackBlock(x, y, block);
                if (world.GetFrontBlockIndex(x, y) >= 0)
                    world.SetFrontBlock(x, y, block, false);
            }
    }

    // The pen is narrower than the settlement by 3: width 20 around centre column 50 gives 17
    // columns, 43 to 59. A width below 4 gives no pen.
    const int32_t n = static_cast<int32_t>(w - 3.0f);
    if (n > 0)
    {
        const int32_t stone = BlockNamed("stone"), fence = BlockNamed("elf_fence");
        std::vector<int32_t> columns;
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t x = static_cast<int32_t>(static_cast<float>(i) + cx - static_cast<float>(n / 2) + 1.0f);
            columns.push_back(x);
            for (int32_t y : {floorRow - 1, floorRow})
                if (world.IsInside(x, y))
                    world.SetFrontBlock(x, y, -1, false);
            if (world.IsInside(x, floorRow + 1))
                world.SetFrontBlock(x, floorRow + 1, stone, false);
        }
        // A second pass, so that fences and yetis are placed only once the whole strip is cleared
        // and floored.
        for (int32_t x : columns)
        {
            if (world.IsInside(x, floorRow))
                world.PlaceBlock(x, floorRow, fence, false);
            if (Creature* yeti = MakeCreature("yeti_biome", CellPos{x, floorRow}))
                yeti->SetCaughtByFarm(true);
        }
    }
    world.GetSettlementMarks().push_back(WorldSettlementMark{CellPos{fx, fy}, 1});
}

// Picks a cell by kind: 0 looks for stone_dirt above the horizon, 3 uses the flagged areas, and
// other kinds draw cells underground. Sites too close to those in placed are refused, by a
// different measure for each kind. CellPos{0, 0} means that no site was found, so callers must
// test for it.
CellPos LevelGenerator::FindTempleSite(int32_t kind, const std::vector<CellPos>& placed)
{
    const World& world = *m_world;
    if (kind == 0)
    {
        const int32_t stoneDirt = BlockNamed("stone_dirt");
        std::vector<CellPos> candidates;
        for (int32_t y = 5; y < m_horizon; ++y)
            for (int32_t x = 0; x < m_width; x += 2)
            {
                // Rows are scanned from the top, so the highest match claims its neighbourhood: a
                // candidate in column 40 rules out columns 31 to 49 in all later rows. The random
                // choice below is then between separate spots.
                if (std::any_of(candidates.begin(), candidates.end(),
                                [x](const CellPos& c) { return std::abs(x - c.x) < 10; }))
                    continue;
                if (std::any_of(placed.begin(), placed.end(), [x, y](const CellPos& t) {
                        return int64_t{x - t.x} * (x - t.x) + int64_t{y - t.y} * (y - t.y) < 225;
                    }))
                    continue;
                // Empty cells have a negative index, so a negative stoneDirt must not reach the
                // comparison, where it could match them.
                if (stoneDirt >= 0 && world.GetFrontBlockIndex(x, y) == stoneDirt)
                    candidates.push_back(CellPos{x, y});
            }
        if (candidates.empty())
            return CellPos{0, 0};
        return candidates[static_cast<size_t>(Random::Int(static_cast<int32_t>(candidates.size())))];
    }
    if (kind == 3)
    {
        // The first suitable area in list order wins; nothing is drawn at random here.
        for (const WorldArea& area : m_world->GetAreas())
        {
            if (!area.flag)
                continue;
            const vec2f at = area.box.GetPosition();
            if (std::any_of(placed.begin(), placed.end(), [&at](const CellPos& t) {
                    const float dx = at.x - static_cast<float>(t.x), dy = at.y - static_cast<float>(t.y);
                    return dx * dx + dy * dy < 100.0f;
                }))
                continue;
            const int32_t x = static_cast<int32_t>(std::floor(at.x + 0.5f));
            int32_t y = std::max(static_cast<int32_t>(std::floor(at.y + 0.5f)), 0);
            // Sinks from the area's position until one of three neighbouring columns has a front
            // block, and the site is the row above. If nothing is met, y stops at m_height and the
            // bottom row is returned.
            while (y < m_height && world.GetFrontBlockIndex(x - 1, y) < 0 && world.GetFrontBlockIndex(x, y) < 0 &&
                   world.GetFrontBlockIndex(x + 1, y) < 0)
                ++y;
            return CellPos{x, y - 1};
        }
        return CellPos{0, 0};
    }
    const LevelPrism* prism = LevelPrism::InstanceIfExists();
    // Gives up after 300 draws, so a level crowded with placed sites cannot hang the search.
    for (int32_t draw = 0; draw < 300; ++draw)
    {
        const int32_t y = Random::Range(m_horizon + 4, m_height - 10);
        const auto [left, right] = prism ? prism->GetRowRange(y) : std::pair<int32_t, int32_t>{0, m_width - 1};
        const int32_t x = Random::Range(left + 3, right - 3);
        // Only columns are compared: a site far above or below still excludes the 24 columns on
        // either side of it.
        if (std::none_of(placed.begin(), placed.end(), [x](const CellPos& t) { return std::abs(x - t.x) < 25; }))
            return CellPos{x, y};
    }
    return CellPos{0, 0};
}

// Works on the world passed in rather than on m_world, so it can also serve as the loader
// registered with VampireGuard. A failed load returns false before anything is pasted.
bool LevelGenerator::LoadPortalLevel(World& world)
{
    World portal;
    portal.Reset();
    portal.SetGameWorld(false);
    if (!portal.LoadFromFile(kPortalLevelPath, &world))
        return false;
    // The stretching has to precede PasteArea, which takes the portal level as it then stands.
    portal.StretchByRegionMarks();
    const int32_t horizon = world.GetHorizonRow();
    // Halfway between the horizon and the bottom: height 200 with horizon 60 gives row 130. The
    // same cell is recorded as a lair below.
    const CellPos at{world.GetWidth() / 2, horizon + (world.GetHeight() - horizon) / 2};
    world.PasteArea(at.x, at.y, portal, false, -1);
    world.GetLairs().push_back(at);
    return true;
}
