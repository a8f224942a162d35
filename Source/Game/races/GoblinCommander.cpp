// The goblin raids' commander: the raid states, the band, the camp's placement, the saved state and
// the camp-site search and levelling that the frost folk shares.
#include "Source/Game/races/GoblinCommander.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/Goblin.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldDayNight.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Halves go up: 1.5 days become 2, and 2.4 become 2.
int32_t RoundDays(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

// Callers compare this with a squared radius. The 64-bit differences keep the squares from
// overflowing.
int64_t SquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

World* MutableWorld() { return CurrentWorld; }

// The shop's column, or none.
bool ShopColumn(const IGameWorld& world, int32_t& column)
{
    // Without a shop the column is left unset, so callers test the result before they use it.
    const ItemEntity* shop = world.FindItemEntity(Prop_shop);
    if (!shop)
        return false;
    column = shop->GetCellPos().x;
    return true;
}

bool HasWaterAt(const vec2i& cell, int32_t fifths)
{
    // Without a world the answer is no water.
    const World* world = CurrentWorld;
    return world && Water::HasWater(*world, CellPos{cell.x, cell.y}, fifths);
}

// The room circles of the colony, kept so that repeated searches allocate once.
std::vector<IRoomRegistry::Circle> s_rooms;

void CollectRooms()
{
    // Fills the shared list, so it must run before s_rooms is read. Without a room registry the
    // list stays empty and no room rejects a column.
    s_rooms.clear();
    if (const IRoomRegistry* rooms = IRoomRegistry::Of(CurrentWorld))
        rooms->CollectRoomCircles(s_rooms);
}
} // namespace

// ---- The band and the state ----

void GoblinCommander::Reset()
{
    // Only the commander's references go; the goblins themselves are not removed.
    m_band.clear();
    m_timer = 0.0f;
    m_campCell = vec2i(0, 0);
    m_raidState = GoblinRaidState::Wait;
    m_loot.clear();
}

void GoblinCommander::AddToBand(Goblin* goblin) { m_band.push_back(std::make_unique<SafeRef<Goblin>>(goblin)); }

// Does not look for goblins already in the band, so it is called only with an empty band;
// otherwise members would be listed twice and raise the band size used against the dwarves.
void GoblinCommander::AdoptGoblins()
{
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return;
    for (Creature* creature : creatures->GetCreatures())
    {
        auto* goblin = dynamic_cast<Goblin*>(creature);
        if (goblin && !goblin->IsGone() && (goblin->GetTypeCode() & kTypeGoblin) != 0)
            AddToBand(goblin);
    }
}

void GoblinCommander::OrderRaid()
{
    // Forced, so a goblin's own raid cool-down cannot keep it behind. Members whose reference has
    // become null are passed over.
    for (const auto& member : m_band)
        if (Goblin* goblin = member->Get())
            goblin->OrderRaid(true);
}

void GoblinCommander::CollectDwarves(std::vector<Worker*>& out)
{
    out.clear();
    // A set hook replaces the AIManager's list altogether. Its entries are not filtered here,
    // while the callers dereference them at once, so it must not supply nulls.
    if (s_dwarves)
    {
        s_dwarves(out);
        return;
    }
    if (const AIManager* dwarves = AIManager::InstanceIfExists())
        for (Worker* dwarf : dwarves->GetWorkers())
            if (dwarf)
                out.push_back(dwarf);
}

ItemEntity* GoblinCommander::FindCamp()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    ItemEntity* camp = world ? world->FindItemEntity(Prop_goblins_camp) : nullptr;
    // A destroyed camp still in the world counts as none, which lets a new one be placed.
    return camp && !camp->IsDestroyed() ? camp : nullptr;
}

// Counts dwarves, not pairs: the inner loop stops at the first goblin that has the dwarf in its
// radius. Two goblins seeing the same dwarf therefore give 1.
int32_t GoblinCommander::CountThreateningDwarves()
{
    CollectDwarves(m_dwarfScan);
    int32_t count = 0;
    for (const Worker* dwarf : m_dwarfScan)
    {
        if (dwarf->IsOutOfPlay())
            continue;
        const vec2i at = dwarf->GetCell();
        for (const auto& member : m_band)
        {
            const Goblin* goblin = member->Get();
            if (!goblin || goblin->IsOutOfPlay())
                continue;
            // Goblins in the states from jumping up to the long jump are skipped, and the next
            // member is tried for the same dwarf.
            const int32_t state = goblin->GetState();
            if (state >= Activities::kStateJumpUp && state <= Activities::kStateLongJump)
                continue;
            // Rows grow downwards: for a goblin at row 20 a dwarf at row 21 is still weighed, one
            // at row 22 is not.
            const vec2i own = goblin->GetCell();
            // A dwarf more than one row below the first goblin that counts is no threat.
            if (own.y + 1 < at.y)
                break;
            // The goblin's radius in cells serves as its sight: 9 is compared as 81 with the
            // squared distance.
            const int64_t sight = goblin->GetRadius();
            if (SquaredCells(own, at) <= sight * sight)
            {
                ++count;
                break;
            }
        }
    }
    // The scan list is a member only to keep its memory; its pointers are dropped before the frame
    // goes on.
    m_dwarfScan.clear();
    return count;
}

void GoblinCommander::Update(float dt)
{
    // Counted down before the level test, so it also runs while the colony is below the raiders'
    // level. Everything after that test, the raid timer included, stands still until the level is
    // reached.
    m_checkTimer -= dt;
    if (FrostlingWorld::ColonyLevel() < s_params.level)
        return;
    // The first second of a day phase permits camps; until the flag is set PlaceCamp returns at
    // once.
    if (World* world = MutableWorld(); world && GroundShaping::DayPhase(*world) == WorldDayNight::kPhaseDay &&
                                       GroundShaping::TimeInDayPhase(*world) < 1.0f)
        m_campAllowed = 1;
    // Raid, Retreat and Looted make sense only with members, so an empty band falls back to Wait.
    if (m_band.empty() && m_raidState != GoblinRaidState::Wait)
        m_raidState = GoblinRaidState::Wait;

    // The band pass: the fallen leave it, the idle are sent on.
    for (size_t i = 0; i < m_band.size();)
    {
        Goblin* goblin = m_band[i]->Get();
        if (!goblin || goblin->GetState() == Activities::kStateDead || goblin->IsOutOfPlay() || goblin->IsRemoved())
        {
            // The index is not raised after an erase, because the next member has moved into this
            // place.
            m_band.erase(m_band.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_band.empty())
            {
                m_raidState = GoblinRaidState::Wait;
                // The loss of the last goblin starts its own pause: 3 days of 600 seconds set the
                // timer to 1800.
                m_timer = DayLength() * static_cast<float>(s_params.killedRaidDays);
            }
            continue;
        }
        // An idle goblin would otherwise drop out of a raid. The orders are forced, so its
        // cool-downs do not hold it back.
        if (goblin->GetState() == Activities::kStateStanding && goblin->GetActivity() == Activities::kActivityNone)
        {
            if (m_raidState == GoblinRaidState::Raid)
                goblin->OrderRaid(true);
            else
                goblin->OrderReturnToCamp(true);
        }
        ++i;
    }

    m_timer -= dt;
    if (m_timer <= 0.0f)
    {
        switch (m_raidState)
        {
        case GoblinRaidState::Wait:
            // Set before the branches, so whatever step fails below is tried again after
            // kRetrySeconds.
            m_timer = kRetrySeconds;
            if (!m_band.empty())
            {
                m_raidState = GoblinRaidState::Raid;
                // Zero lets the threat check at the end of this same call run at once, so a raid
                // that starts among too many dwarves turns into a retreat immediately.
                m_checkTimer = 0.0f;
                OrderRaid();
            }
            else
            {
                // Each expiry takes one step: goblins already in the world are adopted, else a
                // band is spawned at a standing camp, else a camp is placed. The raid itself
                // starts only on a later expiry, once there are members.
                AdoptGoblins();
                if (m_band.empty())
                {
                    if (FindCamp())
                    {
                        SpawnBand();
                        m_timer = kRetrySeconds;
                    }
                    else
                        PlaceCamp();
                }
            }
            break;
        case GoblinRaidState::Retreat:
            // A retreat that lasts until the timer runs out ends the raid. The band goes home and
            // the next raid follows after a random number of days between the two bounds.
            m_raidState = GoblinRaidState::Wait;
            m_timer = DayLength() * static_cast<float>(Random::Range(s_params.raidDaysMin, s_params.raidDaysMax));
            for (const auto& member : m_band)
                if (Goblin* goblin = member->Get())
                    goblin->OrderReturnToCamp(true);
            break;
        // These states have no timed end. They change through a delivery at the camp, the loss of
        // the band or, for Raid, a theft or the threat check below.
        case GoblinRaidState::Raid:
        case GoblinRaidState::Looted: break;
        }
    }

    if (m_raidState != GoblinRaidState::Raid && m_raidState != GoblinRaidState::Retreat)
        return;
    if (m_band.empty())
    {
        m_raidState = GoblinRaidState::Wait;
        return;
    }
    // After a retreat this delay holds back the next count; during a raid the timer has run out
    // and the dwarves are counted on each call.
    if (m_checkTimer > 0.0f)
        return;
    const int32_t threats = CountThreateningDwarves();
    const auto bandSize = static_cast<int32_t>(m_band.size());
    // Equal numbers already mean retreat: 3 goblins give way to 3 dwarves and go on against 2.
    if (m_raidState == GoblinRaidState::Raid && threats >= bandSize)
    {
        m_raidState = GoblinRaidState::Retreat;
        // The first member's wait time decides how long the retreat may last. With a null
        // reference the timer is 0, and the next call ends the raid.
        const Goblin* first = m_band.front()->Get();
        m_timer = first ? first->GetWaitTime() : 0.0f;
        // Without this pause the band could turn back to raiding on the very next frame.
        m_checkTimer = kRetrySeconds;
    }
    else if (m_raidState == GoblinRaidState::Retreat && threats < bandSize)
    {
        // Fewer dwarves than goblins revive the raid before the retreat timer ends it, and the
        // whole band is sent off again.
        m_checkTimer = 0.0f;
        m_raidState = GoblinRaidState::Raid;
        OrderRaid();
    }
}

void GoblinCommander::SpawnBand()
{
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    const ItemEntity* camp = FindCamp();
    if (!creatures || !camp)
        return;
    const vec2i cell = camp->GetCellPos();
    // spawnCount is a percentage of the living dwarves. Multiplying first keeps the fraction until
    // the end: 7 dwarves at 50 give 350 / 100, so 3 goblins. A single dwarf at 50 gives none, and
    // the band stays empty until the next try.
    const int64_t wanted = static_cast<int64_t>(Monster::CountLivingDwarves()) * s_params.spawnCount / 100;
    // A creature that was not created or is no Goblin is left out, so the band may come out
    // smaller than wanted.
    for (int64_t i = 0; i < wanted; ++i)
        if (auto* goblin = dynamic_cast<Goblin*>(creatures->CreateCreature(String(kGoblinKind), cell, true, nullptr)))
            AddToBand(goblin);
}

// ---- The camp ----

bool GoblinCommander::MakeCamp(const vec2i& cell)
{
    IGameWorld* world = IGameWorld::OfMutable(CurrentWorld);
    if (!world)
        return false;
    const MonstersManager::Services& seasons = MonstersManager::GetServices();
    // The season hook is optional; while it is not set the ordinary camp is used.
    const bool newYear = seasons.isNewYearSeason && seasons.isNewYearSeason();
    static const HashString s_camp(kCampTemplate);
    static const HashString s_newYearCamp(kNewYearCampTemplate);
    Item* item = world->FindItem(newYear ? s_newYearCamp : s_camp);
    if (!item)
        return false;
    // Success means the entity exists, not merely that the template was found. PlaceCamp records
    // the camp cell only on that answer.
    return world->CreateItemEntity(item, CellPos{cell.x, cell.y}, nullptr, -1) != nullptr;
}

void GoblinCommander::PlaceCamp()
{
    if (m_campAllowed == 0)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return;
    const CellPos home = world->GetStartCell();
    CollectDwarves(m_dwarfScan);
    for (const Worker* dwarf : m_dwarfScan)
    {
        const vec2i at = dwarf->GetCell();
        // A dwarf at or above the home row and within 5 columns puts the camp off. With home at
        // (100, 50) a dwarf at (104, 48) delays it, one at (106, 48) does not.
        if (!dwarf->IsOutOfPlay() && at.y <= home.y && std::abs(at.x - home.x) <= 5)
        {
            m_dwarfScan.clear();
            m_timer = kRetrySeconds;
            return;
        }
    }
    m_dwarfScan.clear();

    std::vector<std::vector<vec2i>> sites;
    FindCampSites(*world, sites, s_params.distance);
    bool made = false;
    while (!sites.empty())
    {
        const auto pick = static_cast<size_t>(Random::Int(static_cast<int32_t>(sites.size())));
        // A reference into the list: the erase below ends its validity, so the loop goes straight
        // on to a new draw.
        const std::vector<vec2i>& site = sites[pick];
        // The camp stands on the site's second cell, so the size is tested before that cell is
        // read. Each rejected site leaves the list, which is what brings the loop to an end.
        if (site.size() < 2 || HasWaterAt(site[1], 5))
        {
            sites.erase(sites.begin() + static_cast<std::ptrdiff_t>(pick));
            continue;
        }
        made = MakeCamp(site[1]);
        if (made)
            m_campCell = site[1];
        // Only one dry site is tried. If the camp cannot be made there, the levelling below takes
        // over.
        break;
    }
    if (!made)
    {
        // Made once: a band without a camp tries again every few seconds.
        static const String s_noSiteLine(kNoSiteLine);
        DwarfNotices::AddMessage(s_noSiteLine, -1, 8);
        const int32_t side = Random::Int(2) * 2 - 1;
        // Side 1 searches left of home and side -1 right of it. With home at column 100 and a
        // distance of 40 the scan goes from 60 down to 0, or from 140 up to the right edge of the
        // land.
        const int32_t start = home.x - s_params.distance * side;
        int32_t end = 0;
        if (side < 0)
        {
            const World* cells = CurrentWorld;
            end = cells ? GroundShaping::LandRowRange(*cells, world->GetHorizonRow()).second : world->GetWidth() - 1;
        }
        std::vector<vec2i> levelled;
        TerraformCampSite(levelled, start, end);
        if (!levelled.empty() && MakeCamp(levelled.front()))
        {
            m_campCell = levelled.front();
            made = true;
        }
    }
    if (!made)
        return;
    // The shaman comes with a new camp only, so none is made when both ways of placing it have
    // failed.
    if (MonstersManager* creatures = MonstersManager::InstanceIfExists())
        creatures->CreateCreature(String(kShamanKind), m_campCell, true, nullptr);
}

// ---- Parameters and the saved state ----

void GoblinCommander::ReadParams(const TiXmlElement* element)
{
    s_params.level = XmlParam::ReadInt(element, "params/level", 0);
    // Read as a float and cut, so 33.7 becomes 33.
    s_params.spawnCount = static_cast<int32_t>(XmlParam::ReadFloat(element, "params/spawn_count", 0.0f));
    s_params.distance = XmlParam::ReadInt(element, "params/distance", 0);
    s_params.successRaidDays = XmlParam::ReadInt(element, "params/success_raid_time", 0);
    s_params.killedRaidDays = XmlParam::ReadInt(element, "params/killed_raid_time", 0);
    // One pair holds both bounds of the pause between raids, x the smallest and y the largest
    // number of days.
    const vec2f days = XmlParam::ReadVec2(element, "params/raid_time", vec2f(0.0f, 0.0f));
    s_params.raidDaysMin = RoundDays(days.x);
    s_params.raidDaysMax = RoundDays(days.y);
    s_campDistance = s_params.distance;
}

bool GoblinCommander::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteFloat32(stream, m_timer);
    // The write stands left of "&& ok" on purpose: it is carried out even after an earlier
    // failure, and the result still reports that failure.
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_raidState)) && ok;
    ok = FileUtils::WriteInt(stream, m_campCell.x) && ok;
    ok = FileUtils::WriteInt(stream, m_campCell.y) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_loot.size())) && ok;
    // Loot is saved by name, not by index, so a resource table in another order still finds the
    // right entries.
    for (int32_t resource : m_loot)
    {
        // An index outside the table is written as the empty name, which no resource has.
        const std::string name = VoduvResource::Get(resource) ? VoduvResource::GetNameTextAt(resource).c_str() : "";
        ok = FileUtils::WriteString(stream, name) && ok;
    }
    ok = FileUtils::WriteFloat32(stream, m_checkTimer) && ok;
    ok = FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
    return ok;
}

bool GoblinCommander::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    float timer = 0.0f;
    int32_t state = 0;
    vec2i camp(0, 0);
    int32_t count = 0;
    // The count is checked against the stream before the loop, at 4 bytes an entry at least, so a
    // damaged count does not start a huge read.
    if (!FileUtils::ReadFloat32(stream, timer) || !FileUtils::ReadInt(stream, state) ||
        !FileUtils::ReadInt(stream, camp.x) || !FileUtils::ReadInt(stream, camp.y) ||
        !FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
        return false;
    std::vector<int32_t> loot;
    for (int32_t i = 0; i < count; ++i)
    {
        const VoduvResource* resource = nullptr;
        // The loot has three forms by version: names, then hashes, then plain indexes. Each branch
        // must consume exactly its own form, or the fields after it would be misread.
        if (version >= SaveVersion::kNamesNotHashes)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            resource = name.empty() ? nullptr : VoduvResource::FindByName(HashString(name.c_str()));
        }
        else if (version >= SaveVersion::kGoblinLootHashes)
        {
            uint64_t hash = 0;
            if (!FileUtils::ReadId64(stream, hash))
                return false;
            // The id is read as 64 bits, but only the lower 32 are used for the lookup.
            resource = VoduvResource::FindBySaveHash(static_cast<uint32_t>(hash));
        }
        else
        {
            int32_t index = -1;
            if (!FileUtils::ReadInt(stream, index))
                return false;
            // An index outside this world's table names no resource and is dropped.
            resource = VoduvResource::Get(index);
        }
        // Loot that cannot be resolved is left out. Its bytes have been read by then, so the next
        // entry still starts in the right place.
        if (resource)
            loot.push_back(resource->index);
    }
    float check = 0.0f;
    int32_t end = 0;
    // The commander's part ends with its own end mark (read and ignored), before the block's.
    if (!FileUtils::ReadFloat32(stream, check) || !FileUtils::ReadInt(stream, end))
        return false;
    // Nothing is assigned before the last read has succeeded, so a broken record leaves the
    // commander as it was.
    m_timer = timer;
    m_raidState = static_cast<GoblinRaidState>(state);
    m_campCell = camp;
    m_loot = std::move(loot);
    m_checkTimer = check;
    // The band is not in the record but gathered from the goblins present. Should there be none
    // yet, Update looks again when its timer runs out in the Wait state.
    m_band.clear();
    AdoptGoblins();
    return true;
}

float GoblinCommander::DayLength()
{
    const Config* config = Config::Instance();
    // The rise and fall time counts twice, for dawn and dusk: 300 + 200 + 2 * 50 gives 600.
    return config->daytime + config->nighttime + 2.0f * config->risefalltime;
}

// ---- Camp sites ----

int32_t GoblinCommander::SurfaceRow(const IGameWorld& world, int32_t column)
{
    // Searches from the top and returns the free row above the first blocked one: if row 30 is the
    // first blocked, the result is 29. A column blocked at row 0 gives -1, and one with no blocked
    // cell gives the bottom row.
    const int32_t height = world.GetHeight();
    for (int32_t row = 0; row < height; ++row)
        if (world.IsCellBlocked(column, row, false, false, CellPos{column, row}))
            return row - 1;
    return height - 1;
}

std::vector<std::vector<vec2i>> GoblinCommander::FindCampSites(int32_t distance)
{
    std::vector<std::vector<vec2i>> sites;
    FindCampSites(sites, distance);
    return sites;
}

std::vector<std::vector<vec2i>> GoblinCommander::FindCampSites(const IGameWorld& world, int32_t distance)
{
    std::vector<std::vector<vec2i>> sites;
    FindCampSites(world, sites, distance);
    return sites;
}

void GoblinCommander::FindCampSites(std::vector<std::vector<vec2i>>& sites, int32_t distance)
{
    // Without a world the list is left as it was.
    if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
        FindCampSites(*world, sites, distance);
}

void GoblinCommander::FindCampSites(const IGameWorld& world, std::vector<std::vector<vec2i>>& sites, int32_t distance)
{
    // Excluded cells: the shared warehouses of a networked game, the air temples.
    std::vector<int32_t> excluded;
    // Only the columns are kept, since the distance test below ignores rows.
    if (NetworkHelper::IsHLKClient())
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (entity && entity->GetItem() &&
                entity->GetItem()->properties.Has(2, Prop_hearthlink_warehouse, Prop_hearthlink_warehouse_fake))
                excluded.push_back(entity->GetCellPos().x);
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (const auto* temple = dynamic_cast<const TempleEntity*>(entity.Get()); temple && temple->GetElement() == 0)
            excluded.push_back(temple->GetCellPos().x);
    int32_t shop = 0;
    const bool hasShop = ShopColumn(world, shop);
    CollectRooms();
    const World* cells = CurrentWorld;
    // Without a world to ask for its land, the full width serves as the range.
    const auto [landLeft, landRight] = cells ? GroundShaping::LandRowRange(*cells, world.GetHorizonRow())
                                             : std::pair<int32_t, int32_t>(0, world.GetWidth() - 1);
    const int32_t home = world.GetStartCell().x;

    // Judges a column alone, before its surface is known. The room test measures from the edge of
    // the circle: a room at column 50 with radius 6 rejects the columns 35 to 65.
    const auto rejected = [&](int32_t column) {
        if (column < 0 || column >= world.GetWidth())
            return true;
        if (hasShop && std::abs(column - shop) <= 3)
            return true;
        for (int32_t cell : excluded)
            if (std::abs(column - cell) <= 3)
                return true;
        for (const IRoomRegistry::Circle& room : s_rooms)
            if (std::abs(room.centre.x - column) - room.radius < 10)
                return true;
        return false;
    };

    // The run of accepted cells of one row; kept across both passes.
    std::vector<vec2i> run;
    int32_t runRow = 0;
    for (int32_t side : {1, -1})
    {
        int32_t previous = home;
        // The search starts at the given distance and moves away from home, first to larger
        // columns, then to smaller ones. It has no other end than the land's edge, tested on the
        // column looked at before, so the edge column itself is still examined.
        for (int32_t offset = distance;; ++offset)
        {
            if (previous <= landLeft || previous >= landRight)
                break;
            const int32_t column = home + side * offset;
            previous = column;
            if (rejected(column))
            {
                // A zero row marks the run as broken, so that cells on both sides of a rejected
                // column are not joined into one site.
                runRow = 0;
                continue;
            }
            const vec2i cell(column, SurfaceRow(world, column));
            if (HasWaterAt(cell, 3))
            {
                runRow = 0;
                continue;
            }
            // A site has to be level: with surface rows 30, 30, 31 the run starts again at the
            // third cell.
            if (cell.y != runRow)
            {
                run.clear();
                runRow = cell.y;
            }
            run.push_back(cell);
            if (run.size() == static_cast<size_t>(kSiteWidth))
            {
                // The cells keep the order of the scan, so the site's second cell is the one
                // PlaceCamp uses. Clearing the run makes neighbouring sites share no cell.
                sites.push_back(run);
                run.clear();
            }
        }
    }
    s_rooms.clear();
}

void GoblinCommander::TerraformCampSite(std::vector<vec2i>& site, int32_t startColumn, int32_t endColumn)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    World* cells = CurrentWorld;
    if (!world || !cells)
        return;
    // The step follows the order of the two columns, and the end column itself is not visited.
    // Equal columns give no site.
    const int32_t step = startColumn < endColumn ? 1 : -1;
    const CellPos home = world->GetStartCell();
    int32_t shop = 0;
    const bool hasShop = ShopColumn(*world, shop);
    CollectRooms();
    bool found = false;
    bool any = false;
    vec2i candidate(0, 0);
    for (int32_t x = startColumn; x != endColumn && !found; x += step)
    {
        if (std::abs(x - home.x) <= 2 || (hasShop && std::abs(x - shop) <= 3))
            continue;
        bool nearRoom = false;
        for (const IRoomRegistry::Circle& room : s_rooms)
        {
            const int64_t r = room.radius;
            // Here a room counts only if its circle contains the home cell, whereas FindCampSites
            // keeps away from each room.
            if (SquaredCells(vec2i(room.centre.x, room.centre.y), vec2i(home.x, home.y)) <= r * r &&
                std::abs(room.centre.x - x) - room.radius < 10)
                nearRoom = true;
        }
        if (nearRoom)
            continue;
        const int32_t left = SurfaceRow(*world, x - 1);
        const int32_t middle = SurfaceRow(*world, x);
        const int32_t right = SurfaceRow(*world, x + 1);
        // The column is tested at all three surface heights, because levelling may move the camp
        // to a row between them.
        if (HasWaterAt(vec2i(x, left), 3) || HasWaterAt(vec2i(x, middle), 3) || HasWaterAt(vec2i(x, right), 3))
            continue;
        // The camp row is the mean of three surfaces, cut to a whole row: 30, 32 and 33 add up to
        // 95 and give 31.
        candidate = vec2i(x, (left + middle + right) / 3);
        // Usable columns overwrite one another until one is found whose right neighbour differs by
        // at most a row. If none is, the last usable column is levelled.
        any = true;
        if (std::abs(middle - right) <= 1)
            found = true;
    }
    s_rooms.clear();
    if (!any)
        return;
    // Four columns and three rows are cleared, and the row beneath becomes floor. For a candidate
    // at (50, 31) that is columns 48 to 51, rows 29 to 31, with the floor at row 32.
    for (int32_t x = candidate.x - 2; x <= candidate.x + 1; ++x)
    {
        for (int32_t y = candidate.y - 2; y <= candidate.y; ++y)
            GroundShaping::SetFrontBlock(*cells, vec2i(x, y), -1);
        GroundShaping::FillSiteFloor(*cells, vec2i(x, candidate.y + 1));
    }
    // Added only after the ground has been changed; when no column was usable the list stays as it
    // came, and callers take that as failure.
    site.push_back(candidate);
}

vec2i GoblinCommander::TerraformCampSite(int32_t startColumn, int32_t endColumn)
{
    std::vector<vec2i> site;
    TerraformCampSite(site, startColumn, endColumn);
    // The cell (0, 0) stands for no site.
    return site.empty() ? vec2i(0, 0) : site.front();
}
