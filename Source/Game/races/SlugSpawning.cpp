// The slugs' spawn hooks: the due slug in a dark cell near a dwarf who has set off, the pockets
// that doom the slugs shut into them, and the saved state.
#include "Source/Game/races/SlugSpawning.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/BoundedCellFill.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Slug.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Static initialisers hook the loader, the update and the save pair into MonstersManager, the
// comma operator turning each registration into a bool. On the host, Update runs one countdown
// that marks a slug as due and another, through VolumeKill, that dooms slugs in small pockets. A
// due slug stays pending until a dwarf's cell change offers a fitting cell. Both paths share the
// static members of SlugSpawning and the reused lists below.
[[maybe_unused]] const bool s_slugSpawnReader =
    (MonstersManager::RegisterSpawnReader(Slug::kKind, &SlugSpawning::LoadParams), true);
// After the black fluffies, with the species that spawn while spawning is on.
[[maybe_unused]] const bool s_slugSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 15, &SlugSpawning::Update), true);
[[maybe_unused]] const bool s_slugSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateSlug, 0, &SlugSpawning::SaveState,
                                         &SlugSpawning::LoadState),
     true);

constexpr int32_t kSlugEndMark = 0x7FFFFFFF;
constexpr int32_t kSlugMessageCategory = 4;

// The lists of the pocket check and the spawn search, kept so that steady frames allocate nothing.
std::vector<Creature*>& SlugCheckList()
{
    // A function-local static keeps its capacity between calls and also its old entries, so
    // VolumeKill clears it before filling it. The circle cells are handled the same way in Update.
    static std::vector<Creature*> s_list;
    return s_list;
}
std::vector<CellPos>& SlugCircleCells()
{
    static std::vector<CellPos> s_cells;
    return s_cells;
}
BoundedCellFill& SlugPocketFill()
{
    static BoundedCellFill s_fill;
    return s_fill;
}

// A range "a-b" or "a|b"; a single number stands for both ends.
std::pair<float, float> SlugSpawnRange(const String& text)
{
    const std::string value(text.c_str());
    // The search starts at index 1 so that a leading minus is read as a sign: "-5-10" splits at
    // index 2 into -5 and 10, while "30|60" gives 30 and 60.
    const size_t split = value.find_first_of("-|", 1);
    if (split == std::string::npos)
    {
        const float one = XmlParam::TextToFloat(value.c_str());
        return {one, one};
    }
    return {XmlParam::TextToFloat(value.substr(0, split).c_str()),
            XmlParam::TextToFloat(value.substr(split + 1).c_str())};
}

bool IsSlugCellBlocked(const IGameWorld& grid, const vec2i& cell)
{
    // A cell beyond the grid counts as blocked, so a slug at the border of the map may cling to
    // that side.
    if (!grid.IsInside(cell.x, cell.y))
        return true;
    return grid.IsCellBlocked(cell.x, cell.y, true, false, CellPos{cell.x, cell.y});
}

} // namespace

bool SlugSpawning::IsSpawnCell(World& world, const vec2i& cell)
{
    const IGameWorld* grid = IGameWorld::Of(&world);
    if (!grid || !grid->IsInside(cell.x, cell.y))
        return false;
    const float horizon = static_cast<float>(grid->GetHorizonRow());
    // With the horizon at row 20 and a height of 120 the limit is 20 + 0.3 * 100 = 50, and row 50
    // itself still passes. Rows above the horizon pass this test too, which leaves them to the
    // conditions below.
    const float limit = horizon + 0.3f * (static_cast<float>(grid->GetHeight()) - horizon);
    return static_cast<float>(cell.y) <= limit && GroundShaping::HasBackOnly(world, cell) &&
           !grid->TestCellFlags(cell.x, cell.y, CellFlags::kHidden) && GroundShaping::IsCompletelyDark(world, cell) &&
           !GroundShaping::IsHouseCell(world, cell);
}

void SlugSpawning::Reset()
{
    s_spawnTime = 0.0f;
    s_spawnRadius = 0;
    s_volumeKill = 9;
    s_volumeKillTime = {30.0f, 60.0f};
    s_pending = false;
    s_spawnTimer = 0.0f;
    std::fill(std::begin(s_reserved), std::end(s_reserved), uint8_t{0});
    // A full period, so the first pocket check comes five seconds into the updates and not at
    // once.
    s_volumeCheckTimer = kVolumeCheckPeriod;
}

void SlugSpawning::KeepStorageFor(size_t creatures)
{
    SlugCheckList().reserve(creatures);
    // The room is sized by the current s_volumeKill, so LoadParams has to run first for a
    // configured bound to count.
    SlugPocketFill().KeepRoomFor(s_volumeKill);
}

void SlugSpawning::LoadParams(const TiXmlElement* spawn)
{
    if (!spawn)
        return;
    s_spawnTime = XmlParam::ReadFloat(spawn, "params/spawn_time", 0.0f);
    s_spawnRadius = XmlParam::ReadInt(spawn, "params/spawn_radius", 0);
    s_volumeKill = XmlParam::ReadInt(spawn, "params/volume_kill", 9);
    const String range = XmlParam::ReadString(spawn, "params/volume_kill_time", String());
    s_volumeKillTime = range.empty() ? std::pair<float, float>{30.0f, 60.0f} : SlugSpawnRange(range);
    s_pending = false;
    // With the timer at zero, the first Update that gets past its host and kind checks makes a
    // slug due at once, without waiting for spawn_time.
    s_spawnTimer = 0.0f;
}

void SlugSpawning::Update(float dt)
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    // Leaving before the timers are touched means that a remote client, or a game with the kind
    // disabled, counts nothing down and dooms no slugs.
    if (NetworkHelper::IsRemoteClient() || !monsters || !monsters->IsCreatureEnabled(HashString(Slug::kKind)))
        return;
    s_spawnTimer -= dt;
    VolumeKill(dt);
    if (s_spawnTimer <= 0.0f)
    {
        // The countdown goes on while a slug is pending, and being due again just sets the same
        // flag, so slugs do not pile up. With a spawn time of 60 and no fitting cell until second
        // 130, the slugs due at 60 and 120 become one, and the next is due at 180.
        s_spawnTimer = s_spawnTime;
        s_pending = true;
    }
    else if (!s_pending)
        return;
    World* world = CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!world || !grid || !dwarves)
        return;
    std::vector<CellPos>& cells = SlugCircleCells();
    for (const Worker* dwarf : dwarves->GetWorkers())
    {
        // Only a dwarf that has just set off counts (the base marks the update after the switch).
        if (!dwarf || !dwarf->IsCellChanged())
            continue;
        cells.clear();
        const vec2i at = dwarf->GetCell();
        RasterizeCircleOutline(CellPos{at.x, at.y}, s_spawnRadius, cells);
        for (const CellPos& c : cells)
        {
            if (!IsSpawnCell(*world, vec2i(c.x, c.y)))
                continue;
            // The flag is cleared before the creature is made, so the attempt is spent whatever
            // CreateCreature returns; the next one waits for the timer.
            s_pending = false;
            Creature* made = monsters->CreateCreature(String(Slug::kKind), vec2i(c.x, c.y), true, nullptr);
            if (auto* slug = dynamic_cast<Slug*>(made))
            {
                int32_t candidates[4];
                int32_t count = 0;
                for (int32_t surface : {Slug::kCeiling, Slug::kFloor, Slug::kWallLeft, Slug::kWallRight})
                    if (IsSlugCellBlocked(*grid, vec2i(c.x, c.y) + Slug::SupportOffset(surface)))
                        candidates[count++] = surface;
                // If the floor and the left wall are blocked, candidates holds 1 and 2 and either
                // is picked. With no blocked neighbour the floor is used, which also keeps the
                // modulo from dividing by zero.
                slug->SetSurface(count == 0 ? Slug::kFloor : candidates[std::rand() % count]);
            }
            DwarfNotices::AddMessage(String("slug spawn."), -1, kSlugMessageCategory);
            return;
        }
    }
}

void SlugSpawning::VolumeKill(float dt)
{
    s_volumeCheckTimer -= dt;
    if (s_volumeCheckTimer > 0.0f)
        return;
    // The timer is set to the full period, not increased by it, so a long frame of 12 seconds
    // causes one check and not two.
    s_volumeCheckTimer = kVolumeCheckPeriod;
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    const IGameWorld* grid = IGameWorld::Of(CurrentWorld);
    if (!monsters || !grid)
        return;
    std::vector<Creature*>& slugs = SlugCheckList();
    slugs.clear();
    monsters->CollectCreaturesOfType(Slug::kTypeSlug, slugs);
    BoundedCellFill& fill = SlugPocketFill();
    for (size_t i = 0; i < slugs.size(); ++i)
    {
        auto* slug = dynamic_cast<Slug*>(slugs[i]);
        // A slug whose kill timer is already set starts no fill of its own.
        if (!slug || slug->GetKillTimer() != Slug::kNoKillTimer)
            continue;
        const std::vector<vec2i>& pocket = fill.Collect(*grid, slug->GetCell(), s_volumeKill, -1);
        // With a volume kill of 9, a pocket of 8 cells is small, while one that reaches 9 is not.
        // A bound of zero or less dooms nothing.
        const bool small = static_cast<int32_t>(pocket.size()) < s_volumeKill;
        // The slugs of the pocket from this one on leave the list (swapped with the last entry);
        // this one stays at its place when it is not in the pocket itself.
        for (size_t j = i; j < slugs.size();)
        {
            auto* other = dynamic_cast<Slug*>(slugs[j]);
            if (!other || !fill.Contains(other->GetCell()))
            {
                ++j;
                continue;
            }
            // A timer already running is kept, so repeated checks do not put off the death. Taking
            // the minimum and the absolute difference lets the range be written either way round:
            // "60-30" with a random 0.5 gives 30 + 0.5 * 30 = 45 seconds.
            if (small && other->GetKillTimer() == Slug::kNoKillTimer)
                other->SetKillTimer(std::min(s_volumeKillTime.first, s_volumeKillTime.second) +
                                    Random::Float() * std::fabs(s_volumeKillTime.second - s_volumeKillTime.first));
            // j stays where it is, because the entry moved here from the end has yet to be tested.
            slugs[j] = slugs.back();
            slugs.pop_back();
        }
        // The entry now at i has not been looked at yet.
        if (i < slugs.size() && slugs[i] != slug)
            --i;
    }
}

bool SlugSpawning::SaveState(IByteStream& stream)
{
    bool ok = FileUtils::WriteRaw8(stream, s_pending ? 1 : 0);
    // The write stands before "&& ok" so that it still runs after an earlier failure; the other
    // order would skip the remaining fields.
    ok = FileUtils::WriteFloat32(stream, s_spawnTimer) && ok;
    for (uint8_t byte : s_reserved)
        ok = FileUtils::WriteRaw8(stream, byte) && ok;
    ok = FileUtils::WriteInt(stream, kSlugEndMark) && ok;
    return ok;
}

bool SlugSpawning::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species hold no block: the fresh state stays.
    if (version >= SaveVersion::kCaveCrawlerSpawnStatesMissing && version < SaveVersion::kCaveCrawlerSpawnStates)
        return true;
    // Everything is read into locals first, so a stream that fails halfway leaves the current
    // flag, timer and reserved bytes as they were.
    uint8_t pending = 0;
    float timer = 0.0f;
    uint8_t reserved[8] = {};
    if (!FileUtils::ReadRaw8(stream, pending) || !FileUtils::ReadFloat32(stream, timer))
        return false;
    for (uint8_t& byte : reserved)
        if (!FileUtils::ReadRaw8(stream, byte))
            return false;
    s_pending = pending != 0;
    s_spawnTimer = timer;
    std::copy(std::begin(reserved), std::end(reserved), std::begin(s_reserved));
    // The end marker: any value, and a file that ends here still loads.
    int32_t mark = 0;
    (void)FileUtils::ReadInt(stream, mark);
    return true;
}
