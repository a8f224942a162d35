// The rat nest: the list of nests, the wait of a room, breeding, destruction and its record.
#include "Source/Game/races/RatNestEntity.h"

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/races/RatSpawning.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>

// Keeps a nest's rats topped up on a per-frame timer and hands the room back to the rat spawning
// when the nest is gone. Nests register themselves in a shared list on construction, and the room
// timers read that list to lengthen waits. Rats are held through references that empty when a rat
// goes, so counts skip empty entries and the frame prunes them. Crash and destruction share the
// same two steps, leaving the list and resetting the room's timer, and both can run for one nest.
REGISTER_GAME_OBJECT(RatNestEntity)

namespace
{
std::vector<RatNestEntity*>& Nests()
{
    // A function-local static is built on the first call, so the list exists whenever the first
    // nest registers, whatever the order of static initialization.
    static std::vector<RatNestEntity*> s_nests;
    return s_nests;
}
} // namespace

RatNestEntity::RatNestEntity()
{
    Nests().push_back(this);
    m_listed = true;
}

RatNestEntity::~RatNestEntity()
{
    // The list holds raw pointers, so a destroyed nest has to be out of it. After a crash this
    // call does nothing, because m_listed is already false.
    LeaveList();
    if (GetWorld())
        DisarmRoom();
}

void RatNestEntity::SetItem(Item* item)
{
    // The base set-up runs first, so the health and maximum written below are the ones that stay.
    BattleEntity::SetItem(item);
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

// ---- The list of nests ----

const std::vector<RatNestEntity*>& RatNestEntity::GetAll() { return Nests(); }

RatNestEntity* RatNestEntity::FindByCell(int32_t x, int32_t y)
{
    for (RatNestEntity* nest : Nests())
        if (nest->GetCellPos() == vec2i(x, y))
            return nest;
    return nullptr;
}

float RatNestEntity::NestWaitTime(const BBox& box)
{
    int32_t nests = 0;
    for (const RatNestEntity* nest : Nests())
        if (nest->m_roomBox.Intersects(box))
            ++nests;
    // With the default wait of 600 s, a box that meets no nest waits 600 s, one nest makes it 1800
    // s and two make it 5400 s.
    return std::pow(3.0f, static_cast<float>(nests)) * RatSpawning::GetWaitTimeForComfort();
}

void RatNestEntity::LeaveList()
{
    // The flag lets the frame, the crash and the destructor each call this without searching the
    // list again.
    if (!m_listed)
        return;
    std::vector<RatNestEntity*>& nests = Nests();
    nests.erase(std::remove(nests.begin(), nests.end(), this), nests.end());
    m_listed = false;
}

void RatNestEntity::DisarmRoom()
{
    const auto* houses = dynamic_cast<const Houses*>(IRoomRegistry::Of(GetWorld()));
    const vec2i cell = GetCellPos();
    // RatSpawning::Update skips a timer of exactly -1, so the room gets no new nest until its
    // timer has been set to something else. Without a room registry or a room at the cell nothing
    // happens.
    if (House* room = houses ? houses->FindRoomAt(CellPos{cell.x, cell.y}) : nullptr)
        room->ratTimer = -1.0f;
}

// ---- Rats ----

void RatNestEntity::PruneRats()
{
    m_rats.erase(std::remove_if(m_rats.begin(), m_rats.end(),
                                [](const std::unique_ptr<SafeRef<Rat>>& rat) { return !rat || !rat->Get(); }),
                 m_rats.end());
}

bool RatNestEntity::HoldsRat(const Rat* rat) const
{
    return rat && std::any_of(m_rats.begin(), m_rats.end(),
                              [rat](const std::unique_ptr<SafeRef<Rat>>& held) { return held->Get() == rat; });
}

void RatNestEntity::AddRat(Rat* rat)
{
    // Pruning first guarantees that HoldsRat, which reads each entry without a null test, meets no
    // null pointer.
    PruneRats();
    if (rat && !HoldsRat(rat))
        m_rats.push_back(std::make_unique<SafeRef<Rat>>(rat));
}

void RatNestEntity::RemoveRat(const Rat* rat)
{
    // Empty references go in the same pass, so passing null only cleans the list.
    m_rats.erase(
        std::remove_if(m_rats.begin(), m_rats.end(),
                       [rat](const std::unique_ptr<SafeRef<Rat>>& held) { return !held->Get() || held->Get() == rat; }),
        m_rats.end());
}

int32_t RatNestEntity::CountRats() const
{
    return static_cast<int32_t>(
        std::count_if(m_rats.begin(), m_rats.end(),
                      [](const std::unique_ptr<SafeRef<Rat>>& held) { return held->Get() != nullptr; }));
}

float RatNestEntity::BreedWait() const
{
    // The floor of 1 keeps a limit of 0 from dividing by zero. The division drops fractions: with
    // a limit of 7, 0 to 6 rats give one step (30 s) and 7 to 13 give two (60 s).
    const int32_t limit = std::max(1, m_ratLimit);
    return static_cast<float>(CountRats() / limit + 1) * kBreedStep;
}

Rat* RatNestEntity::SpawnRat()
{
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return nullptr;
    const vec2i cell = GetCellPos();
    auto* rat = dynamic_cast<Rat*>(creatures->CreateCreature(String(Rat::kKind), cell, true, nullptr));
    if (!rat)
        return nullptr;
    // The nest cell is what ties the rat to this nest after loading, since the list itself is not
    // saved. The limit is not tested here; that is up to the caller.
    rat->SetNestCell(cell);
    AddRat(rat);
    return rat;
}

// ---- The frame ----

void RatNestEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    UpdateMissileHits();
    if (HasCrashed())
    {
        LeaveList();
        return;
    }
    if (IsReplica())
        return;
    PruneRats();
    m_spawnTimer -= dt;
    // A full nest lets the timer run on below 0, so a rat comes at once when one dies.
    if (m_spawnTimer <= 0.0f && CountRats() < m_ratLimit)
    {
        SpawnRat();
        // The wait is taken after the new rat has joined, so the one that fills a nest of 7
        // already sets 60 s.
        m_spawnTimer = BreedWait();
    }
}

bool RatNestEntity::OnCrash()
{
    if (!IsReplica())
    {
        const IGameWorld* world = IGameWorld::Of(GetWorld());
        // The count before the throw marks where this nest's own drops begin. The loop below
        // relies on new drops being added at the end, so items that already lay in the world keep
        // their owners.
        const size_t before = world ? world->GetDroppedEntities().size() : 0;
        CollectIntoStock(true);
        if (world)
        {
            const std::vector<Ref<DynamicEntity>>& dropped = world->GetDroppedEntities();
            for (size_t i = before; i < dropped.size(); ++i)
                if (DynamicEntity* item = dropped[i].Get())
                {
                    // Clears the owner and the owner-only time, so the contents are not reserved
                    // for anyone.
                    item->SetOwner(-1);
                    item->SetOwnerOnlyTime(0.0f);
                }
        }
    }
    LeaveList();
    DisarmRoom();
    return true;
}

// ---- The record ----

void RatNestEntity::SaveState(IByteStream& stream)
{
    // LoadState reads in this same order; a field added or moved here must change there too.
    m_roomBox.Save(stream);
    FileUtils::WriteFloat32(stream, m_spawnTimer);
    FileUtils::WriteInt(stream, m_ratLimit);
    BattleEntity::SaveState(stream);
}

bool RatNestEntity::LoadState(IByteStream& stream)
{
    // Reading into locals leaves the nest's fields untouched when one of these three reads fails.
    // A failure in the base record comes later, after they have been set.
    BBox box;
    float timer = 0.0f;
    int32_t limit = 0;
    if (!box.Load(stream, FileUtils::GetLoadVersion()) || !FileUtils::ReadFloat32(stream, timer) ||
        !FileUtils::ReadInt(stream, limit))
        return false;
    m_roomBox = box;
    m_spawnTimer = timer;
    m_ratLimit = limit;
    return BattleEntity::LoadState(stream);
}
