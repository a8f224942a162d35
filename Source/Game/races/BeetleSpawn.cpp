// The beetles' spawn logic: the nests near the dwarves, their breeding and death, and the saved
// spawn state of the species in the creature block.
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/Beetle.h"
#include "Source/Game/races/BeetleNest.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/XmlParam.h"

#include <cmath>
#include <string>

namespace
{
// The species' hooks, at the places of the creature registry's fixed orders.
[[maybe_unused]] const bool s_beetleSpawnReader =
    (MonstersManager::RegisterSpawnReader(Beetle::kKind, &Beetle::LoadSpawnParams), true);
// The frame hook runs while spawning is on, the last of its group (after the black fluffy, slug,
// zombie, cave goblin, elf and beetle-biome hooks at 10 to 60).
[[maybe_unused]] const bool s_beetleSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 70, &Beetle::UpdateSpawning), true);
// Every file reaches the hook; the hook itself reads the versions that carry the state.
[[maybe_unused]] const bool s_beetleSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateBeetle, 0, &Beetle::SaveSpawnState,
                                         &Beetle::LoadSpawnState),
     true);

// The dwarf in its three forms.
constexpr int32_t kDwarfTypes[] = {1, 0x8C22, 41};

// Objects at a nest cell, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_atNest;

// The first behaviour of the interface among the behaviours of the nest layer's objects at the
// cell; null when none stands there.
template <class Interface>
Interface* FindNestPart(const vec2i& cell)
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    // The list is shared by all calls and keeps what the last query put in it, so it is emptied
    // before the tree fills it again.
    s_atNest.clear();
    tree->QueryCell(cell, s_atNest, BeetleNestBehaviour::kLayerMask);
    for (QuadTrees::IQuadTreePoint* point : s_atNest)
    {
        // Points of the tree that are not transforms, and transforms without an owner, are passed
        // over.
        const auto* transform = dynamic_cast<Transform*>(point);
        const GameObject* owner = transform ? transform->GetOwner() : nullptr;
        if (!owner)
            continue;
        // The cast goes from the behaviour to an interface it may also implement, so the caller
        // can ask for what it needs (spawning, dying) without knowing the nest's class.
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (auto* part = dynamic_cast<Interface*>(behaviour))
                return part;
    }
    return nullptr;
}

int32_t LivingDwarves() { return Monster::CountLivingDwarves(); }

// A beetle of the nest at its cell; null when the factory makes none or something else.
Beetle* MakeBeetle(const BeetleNestRecord& nest)
{
    MonstersManager* registry = MonstersManager::Instance();
    // The cast turns both a null and a creature of another class into null, which callers must
    // expect.
    auto* beetle = dynamic_cast<Beetle*>(registry->CreateCreature(String(Beetle::kKind), nest.cell, true, nullptr));
    if (beetle)
        beetle->SetNestId(nest.id);
    return beetle;
}
} // namespace

// Folds 64 random bytes into a 64-bit id, starting at 5381 and multiplying by 33 at each step;
// overflow simply wraps, as the arithmetic is unsigned. The id is not compared with those of
// existing nests.
uint64_t Beetle::MakeNestId()
{
    uint64_t id = 5381;
    for (int i = 0; i < 64; ++i)
    {
        // The byte is read as signed, so values above 127 lower the sum. A first draw of 200
        // becomes -56, and 5381 * 33 - 56 gives 177517.
        const auto c = static_cast<int8_t>(static_cast<uint8_t>(Random::Range(1, 255)));
        id = id * 33u + static_cast<uint64_t>(static_cast<int64_t>(c));
    }
    return id;
}

// Puts the species' shared state back to its start. The upkeep timer gets a full period rather
// than zero, so the first upkeep comes one period later.
void Beetle::ResetSpecies()
{
    s_pending = false;
    s_spawnTimer = 0.0f;
    s_spawnTime = 0.0f;
    s_spawnRadius = 0;
    s_nests.clear();
    s_upkeepTimer = kUpkeepPeriod;
    s_destroyedNests = 0;
}

void Beetle::LoadSpawnParams(const TiXmlElement* element)
{
    // Without an element the time and radius keep their earlier values; with one, a missing entry
    // counts as 0.
    if (element)
    {
        s_spawnTime = XmlParam::ReadFloat(element, "params/spawn_time", 0.0f);
        s_spawnRadius = XmlParam::ReadInt(element, "params/spawn_radius", 0);
    }
    // The first attempt comes after one whole spawn time, not at once.
    s_spawnTimer = s_spawnTime;
    s_nests.clear();
}

// ---- The spawn state ----

bool Beetle::SaveSpawnState(IByteStream& stream)
{
    // Each write stands before "&& ok", so a failed one does not stop those after it; the result
    // only tells whether all succeeded. The order of the fields is the file's layout and must
    // match LoadSpawnState.
    bool ok = FileUtils::WriteRaw8(stream, s_pending ? 1 : 0);
    ok = FileUtils::WriteFloat32(stream, s_spawnTimer) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(s_nests.size())) && ok;
    for (const BeetleNestRecord& nest : s_nests)
    {
        ok = FileUtils::WriteRaw64(stream, nest.id) && ok;
        ok = FileUtils::WriteInt(stream, nest.cell.x) && ok;
        ok = FileUtils::WriteInt(stream, nest.cell.y) && ok;
        ok = FileUtils::WriteFloat32(stream, nest.radius) && ok;
        ok = FileUtils::WriteInt(stream, nest.living) && ok;
        ok = FileUtils::WriteFloat32(stream, nest.timer) && ok;
        ok = FileUtils::WriteRaw8(stream, nest.destroyed ? 1 : 0) && ok;
        ok = FileUtils::WriteInt(stream, nest.total) && ok;
    }
    return ok;
}

bool Beetle::LoadSpawnState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Files before the state, and the project's own files written before the species existed,
    // hold none: the species keeps its fresh state.
    if (version < SaveVersion::kBeetleSpawnStateBegin ||
        (version >= SaveVersion::kBeetleSpawnStateMissing && version < SaveVersion::kBeetleSpawnState))
        return true;
    uint8_t pending = 0;
    float timer = 0.0f;
    int32_t count = 0;
    if (!FileUtils::ReadRaw8(stream, pending) || !FileUtils::ReadFloat32(stream, timer) ||
        !FileUtils::ReadInt(stream, count))
        return false;
    // The three header fields are read into locals first, so a stream that ends within them
    // changes nothing.
    s_pending = pending != 0;
    s_spawnTimer = timer;
    // Each flag tells whether the file's version holds that field, or its wide form. They steer
    // both the size check and the reads below, and the two must agree.
    const bool wideIds = version >= SaveVersion::kObjectId64;
    const bool withDestroyed = version >= SaveVersion::kBeetleNestDestroyed;
    const bool withTotal = version >= SaveVersion::kBeetleNestTotal;
    // The smallest record of the file's layout, so that a count beyond what remains is refused
    // before anything is read.
    const int recordBytes = (wideIds ? 8 : 4) + 4 * 5 + (withDestroyed ? 1 : 0) + (withTotal ? 4 : 0);
    // The five fixed fields take 20 bytes, so a record is 24 bytes in the oldest layout and 8 + 20
    // + 1 + 4 = 33 in the newest.
    if (!FileUtils::CountFits(stream, count, recordBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        BeetleNestRecord nest;
        uint8_t destroyed = 0;
        if (!FileUtils::ReadId64(stream, nest.id, version) || !FileUtils::ReadInt(stream, nest.cell.x) ||
            !FileUtils::ReadInt(stream, nest.cell.y) || !FileUtils::ReadFloat32(stream, nest.radius) ||
            !FileUtils::ReadInt(stream, nest.living) || !FileUtils::ReadFloat32(stream, nest.timer) ||
            (withDestroyed && !FileUtils::ReadRaw8(stream, destroyed)))
            return false;
        nest.destroyed = destroyed != 0;
        // Files without a total start it at the living count, the least number of beetles the nest
        // can have made.
        nest.total = nest.living;
        if (withTotal && !FileUtils::ReadInt(stream, nest.total))
            return false;
        s_nests.push_back(nest);
    }
    return true;
}

// ---- The frame ----

void Beetle::UpdateSpawning(float dt)
{
    // Remote clients run neither the timers nor the nests.
    if (NetworkHelper::IsRemoteClient())
        return;
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!registry || !registry->IsCreatureEnabled(HashString(kKind)))
        return;
    // Nest upkeep runs on each frame that gets here, whatever the spawn timer says. An attempt to
    // place a nest follows only when the timer has run out or one is pending, and it makes at most
    // one nest.
    s_spawnTimer -= dt;
    UpdateNests(dt);
    if (s_spawnTimer <= 0.0f)
        s_spawnTimer = s_spawnTime;
    else if (!s_pending)
        return;
    // The request is used up by this attempt, even when no fitting area is found.
    s_pending = false;

    World* world = CurrentWorld;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!world || !enemies)
        return;
    const Houses* houses = world->GetHouses();
    std::vector<WorldArea>& areas = world->GetAreas();
    for (IEnemyBase* dwarf : enemies->GetActive())
    {
        if (!dwarf->IsAnyType({kDwarfTypes[0], kDwarfTypes[1], kDwarfTypes[2]}))
            continue;
        const vec2i dwarfCell = dwarf->GetCell();
        for (WorldArea& area : areas)
        {
            // Only unnamed areas with a zero flag are offered; a claimed one carries the kind's
            // name and drops out here.
            if (area.flag != 0 || !area.name.empty())
                continue;
            const vec2f& at = area.box.GetPosition();
            // Adding a half before the floor rounds to the nearest cell, also below zero: 7.6
            // gives 8 and -2.4 gives -2.
            const vec2i cell(static_cast<int32_t>(std::floor(at.x + 0.5f)),
                             static_cast<int32_t>(std::floor(at.y + 0.5f)));
            // The area's longer side widens the reach. With a spawn radius of 10 and an area of 6
            // by 4 it is 16, so squared distances up to 256 pass.
            const float reach = static_cast<float>(s_spawnRadius) + std::max(area.box.GetWidth(), area.box.GetHeight());
            if (static_cast<float>(SquaredCells(dwarfCell, cell)) > reach * reach)
                continue;
            bool covered = false;
            // An area whose cell lies within the radius of a known nest is skipped. Destroyed
            // nests stay in the list and count too, so their ground is not settled again.
            for (const BeetleNestRecord& nest : s_nests)
                if (static_cast<double>(nest.radius) * nest.radius >=
                    static_cast<double>(SquaredCells(nest.cell, cell)))
                    covered = true;
            if (covered || (houses && houses->FindRoomAt(CellPos{cell.x, cell.y})))
                continue;
            const vec2f size = area.box.GetSize();
            // Half the diagonal of the area, cut to whole cells: 30 by 40 gives 25.
            const auto radius = static_cast<int32_t>(std::sqrt(size.x * size.x + size.y * size.y) * 0.5f);
            // A refused cell still claims its area, so it is never offered again.
            CreateNest(cell, radius);
            area.name = String(kKind);
            return;
        }
    }
}

// Makes a nest with its first beetles, two for each living dwarf, and returns false when the place
// is refused. All nine cells are tested before the first block is removed, so a refusal leaves the
// world as it was.
bool Beetle::CreateNest(const vec2i& cell, int32_t radius)
{
    World* world = CurrentWorld;
    if (!world)
        return false;
    const int32_t brood = 2 * LivingDwarves();
    const uint64_t id = MakeNestId();
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            const int32_t x = cell.x + dx;
            const int32_t y = cell.y + dy;
            if (world->FrontBlockHasPropertyAt(CellPos{x, y}, Prop_pyramid_block) ||
                world->TestCellFlags(x, y, kNoNestCellFlag))
                return false;
        }
    // The nest needs its 3 by 3 cells free; an index of -1 stands for no front block.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (world->IsInside(cell.x + dx, cell.y + dy) && world->HasFrontBlock(cell.x + dx, cell.y + dy))
                world->SetFrontBlock(cell.x + dx, cell.y + dy, -1, false);

    BeetleNestBehaviour* nest = BeetleNestBehaviour::CreateAt(cell);
    BeetleNestRecord record;
    record.id = id;
    record.cell = cell;
    record.radius = static_cast<float>(radius);
    // The whole brood is entered in the record before the beetles are made. The total goes on
    // counting beetles bred later and limits breeding in UpdateNests.
    record.living = brood;
    record.timer = kNoBreeding;
    record.total = brood;
    s_nests.push_back(record);

    for (int32_t i = 0; i < brood; ++i)
    {
        // The middle cell is looked at again before each beetle, since a front block may stand
        // there by then.
        if (world->IsInside(cell.x, cell.y) && world->GetFrontBlockIndex(cell.x, cell.y) != -1)
            world->SetFrontBlock(cell.x, cell.y, -1, false);
        MakeBeetle(record);
        if (nest)
            nest->Spawn();
    }
    std::string line = kSpawnedLine;
    ReplaceArgInt(line, brood);
    ReplaceArg(line, kKind);
    DwarfNotices::AddMessage(String(line.c_str()), -1, kSpawnedCategory);
    return true;
}

// Works once per upkeep period: nests with living beetles breed, and those without are closed.
// Breeding starts a timer, the timer's end asks the nest object to spawn, and the object's
// callback, OnNestBred, makes the beetle.
void Beetle::UpdateNests(float dt)
{
    s_upkeepTimer -= dt;
    if (s_upkeepTimer > 0.0f)
        return;
    s_upkeepTimer = kUpkeepPeriod;
    // The cap follows the dwarves alive now. With 5 of them a nest breeds while it has fewer than
    // 10 living beetles and has made fewer than 30 in all.
    const int32_t cap = 2 * LivingDwarves();
    for (size_t i = 0; i < s_nests.size(); ++i)
    {
        BeetleNestRecord& nest = s_nests[i];
        if (nest.living > 0)
        {
            // One whole period is taken off, as this code runs only once per period. kNoBreeding
            // marks a stopped timer and must not be counted down.
            if (nest.timer != kNoBreeding)
                nest.timer -= kUpkeepPeriod;
            if (nest.living < cap && nest.timer == kNoBreeding && nest.total < 3 * cap)
                nest.timer = kBreedingSeconds;
            if (nest.timer != kNoBreeding && nest.timer <= 0.0f)
                if (ISpawnable* spawnable = FindNestPart<ISpawnable>(nest.cell))
                {
                    spawnable->Spawn();
                    // The callback holds the index and not the reference, because a nest added to
                    // the vector can move the records before it runs.
                    spawnable->onSpawned = [i] { OnNestBred(i); };
                }
        }
        else if (!nest.destroyed)
        {
            if (IDieable* dieable = FindNestPart<IDieable>(nest.cell))
                dieable->Die();
            // The flag makes the closing happen once for each nest, so the count rises by one per
            // nest and the achievement is set just as it reaches its mark.
            nest.destroyed = true;
            ++s_destroyedNests;
            if (s_destroyedNests == kDestroyedNestsAchievementCount)
                StoreAchievements::SetAchievement(kDestroyedNestsAchievement);
        }
    }
}

// Completes a breeding begun in UpdateNests. If no beetle comes of it, counts and timer stay as
// they are, and a later upkeep can ask the nest again.
void Beetle::OnNestBred(size_t index)
{
    if (index >= s_nests.size())
        return;
    if (!MakeBeetle(s_nests[index]))
        return;
    BeetleNestRecord& nest = s_nests[index];
    ++nest.living;
    ++nest.total;
    // Stopping the timer lets the next upkeep decide anew, by the caps, whether to breed.
    nest.timer = kNoBreeding;
}
