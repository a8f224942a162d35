// The block instances of the running world, keyed by grid index.
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/Web.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/world/AffectBlock.h"
#include "Source/Game/world/AncientSpawner.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/DropRain.h"
#include "Source/Game/world/Garland.h"
#include "Source/Game/world/IBlockAttackers.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/IceSnow.h"
#include "Source/Game/world/RootsGrowth.h"
#include "Source/Game/world/SpawnResource.h"
#include "Source/Game/world/SpawnWater.h"
#include "Source/Game/world/SpineBlock.h"
#include "Source/Game/world/Table.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"

#include <array>
#include <bit>

namespace
{
// The manager reserves this many places in its list at construction.
constexpr size_t kReservedInstances = 10;
// Property numbers are below this; a higher one is never set.
constexpr int32_t kInstancePropertyLimit = 436;

// Shared gate for OnBlockPlaced, which sends the change at once, and OnAttack, which queues a
// record. Both the flag and a running network game are needed.
bool SendsPlacementsToPeers() { return NetNotifyFlag && GameSession::IsNetworkGame(); }

// Rebuilds a signed coordinate from four bytes, lowest byte first, so the result does not depend
// on the machine's byte order. The bytes 2C 01 00 00 give 300 and FF FF FF FF gives -1. There is
// no bounds check: the caller must make sure that at + 3 lies within the buffer.
int32_t ReadMoveWord(const uint8_t* data, size_t at)
{
    // Collected unsigned, because the top byte is shifted into the sign bit's place.
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The inverse of ReadMoveWord, and the two must keep the same byte order: -2 is written as FE FF
// FF FF. Four bytes from at onwards must be writable.
void PutMoveWord(uint8_t* data, size_t at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        data[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A block kind whose own behaviour comes with its subsystem; until then it holds its cell and
// type like a plain instance. The bed kind marks itself with kind byte 1.
class PlainKindInstance : public BlockInstance
{
public:
    PlainKindInstance(const CellPos& cell, int32_t blockType, uint8_t kindByte) : BlockInstance(cell, blockType)
    {
        // Set in the body because the field belongs to the base class, and a constructor's
        // initializer list cannot name an inherited member.
        m_kindByte = kindByte;
    }
};
} // namespace

// The world is taken once, here. It may be null, which is why the methods below test m_world
// before using it.
BlocksManager::BlocksManager() : m_world(CurrentWorld)
{
    m_instances.reserve(kReservedInstances);
    // The creeping plants' manager of the new world comes right after it (app/WorldManagers.cpp).
    if (IWorldEnvironment::IsInstalled())
        IWorldEnvironment::Get().ResetResourceSpawner();
}

BlocksManager::~BlocksManager()
{
    // Raised before any reference is dropped, so that instance destructors run by the steps below
    // already see IsDestroying() as true.
    m_destroying = 1;
    m_pendingAttacks.clear();
    m_nullInstance.Release();
    // The map first, so that an instance's destructor that asks the manager finds nothing stale.
    m_cellMap.clear();
    // The list is swapped into a local first, so a destructor that asks for the manager's
    // instances sees an empty list and not a vector in the middle of being cleared.
    std::vector<Ref<BlockInstance>> instances;
    instances.swap(m_instances);
    instances.clear();
}

// Numbers the cells row by row: with a width of 64, cell (3, 2) becomes 3 + 2 * 64 = 131. The
// index is unique only for cells inside the grid, since (64, 0) and (0, 1) would both give 64.
// Without a world the width is 0 and y no longer counts.
int32_t BlocksManager::GridIndex(const CellPos& cell) const
{
    const int32_t width = m_world ? m_world->GetWidth() : 0;
    return cell.x + cell.y * width;
}

// Walks a fixed chain of property tests, and the first match returns, so moving a test changes the
// kind of any type that has several of the properties. The result is not registered here;
// OnBlockPlaced stores it. A null result makes OnBlockPlaced try the type's base.
Ref<BlockInstance> BlocksManager::CreateInstance(const BlockType* type, const CellPos& cell) const
{
    if (!type)
        return nullptr;
    const int32_t id = type->id;
    auto plain = [&](uint8_t kindByte = 0) { return Ref<BlockInstance>(new PlainKindInstance(cell, id, kindByte)); };
    // The first property of this order decides the kind. Kinds of other subsystems that are not
    // built yet are plain instances holding their cell and type.
    if (type->HasProperty(Prop_garland))
    {
        // The garland is given the cell's centre in world units: with a cell size of 16, cell (3,
        // 2) gives (56, 40). Without a world the centre is (0, 0).
        const float size = m_world ? static_cast<float>(m_world->GetCellSize()) : 0.0f;
        const vec2f centre(static_cast<float>(cell.x) * size + size / 2.0f,
                           static_cast<float>(cell.y) * size + size / 2.0f);
        return Ref<BlockInstance>(new Garland(cell, id, centre));
    }
    if (type->HasProperty(Prop_ancient_spawner))
        return Ref<BlockInstance>(new AncientSpawner(cell, id));
    if (type->HasProperty(Prop_spawn_resource))
        return Ref<BlockInstance>(new SpawnResource(cell, id));
    if (type->HasProperty(Prop_spawn_water))
        return Ref<BlockInstance>(new SpawnWater(cell, id));
    if (type->HasProperty(Prop_spine_block))
        return Ref<BlockInstance>(new SpineBlock(m_world, vec2i(cell.x, cell.y), id));
    if (type->HasProperty(Prop_roots_growth))
        return Ref<BlockInstance>(new RootsGrowth(cell, id));
    // The plain instance stands in only while no maker is installed. A null returned by an
    // installed maker is passed on as it is.
    if (type->HasProperty(Prop_farm))
        return s_farmMaker ? s_farmMaker(cell, id) : plain();
    if (type->HasProperty(Prop_affect_block))
        return Ref<BlockInstance>(new AffectBlock(cell, *type));
    if (type->HasProperty(Prop_pyramid_trap))
        return s_pyramidTrapMaker ? s_pyramidTrapMaker(m_world, cell, id) : plain();
    if (type->HasProperty(Prop_bed))
        return s_bedMaker ? s_bedMaker(cell, id) : plain(1);
    if (type->HasProperty(Prop_hedgehog))
        return plain();
    // Crops and trunks are the environment's kinds.
    for (const int32_t bit : {Prop_plant, Prop_tree})
        if (type->HasProperty(bit))
        {
            // The environment receives the property that matched, with plant tried before tree. If
            // it is not installed, or makes nothing, the cell still gets a plain instance.
            Ref<BlockInstance> made = m_world && IWorldEnvironment::IsInstalled()
                                          ? IWorldEnvironment::Get().MakeBlockInstance(*m_world, bit, cell, id)
                                          : Ref<BlockInstance>();
            return made ? made : plain();
        }
    if (type->HasProperty(Prop_seed))
        return plain();
    if (type->HasProperty(Prop_drop_rain))
        return Ref<BlockInstance>(new DropRain(cell, id));
    if (type->HasProperty(Prop_creep_plant))
    {
        Ref<BlockInstance> made = m_world && IWorldEnvironment::IsInstalled()
                                      ? IWorldEnvironment::Get().MakeBlockInstance(*m_world, Prop_creep_plant, cell, id)
                                      : Ref<BlockInstance>();
        return made ? made : plain();
    }
    // This maker is called only with a world, while the pyramid trap's maker above is handed
    // m_world even when it is null.
    if (type->HasProperty(Prop_predator_plant))
        return s_predatorPlantMaker && m_world ? s_predatorPlantMaker(m_world, cell, id) : plain();
    if (type->HasProperty(Prop_rail))
        return s_railMaker ? s_railMaker(cell, id) : plain();
    if (type->HasProperty(Prop_grave))
        return plain();
    if (type->HasProperty(Prop_web))
    {
        // Sent before the web is constructed, so the new web cannot yet be found through the
        // manager at this moment.
        Web::NotifyCreated(cell);
        return Ref<BlockInstance>(new Web(cell, id));
    }
    if (type->HasProperty(Prop_table))
        return Ref<BlockInstance>(new Table(cell, id));
    // A cell that IceSnow does not accept ends the chain with null, and the kinds below are not
    // tried.
    if (type->HasProperty(Prop_ice) || type->HasProperty(Prop_snow))
        return IceSnow::IsIceSnowCell(cell) ? Ref<BlockInstance>(new IceSnow(cell, id)) : nullptr;
    if (type->HasProperty(Prop_cryst_mush_obj))
        return plain();
    return nullptr;
}

void BlocksManager::OnBlockPlaced(const CellPos& cell, int32_t typeIndex, bool fromNetwork)
{
    if (!m_world)
        return;
    // Sent before the checks below, so peers hear of the placement even when the block needs no
    // instance. A replayed change is not sent again.
    if (!fromNetwork && SendsPlacementsToPeers())
        m_world->SendBlockChange(cell.x, cell.y, typeIndex, true, 1, false);
    if (m_cellMap.count(GridIndex(cell)) != 0)
        return;
    // The map knows only the cell an instance is stored under. This walk also finds an instance
    // stored under another cell that claims this one.
    for (const Ref<BlockInstance>& instance : m_instances)
        if (instance->OccupiesCell(cell, typeIndex))
            return;
    const BlockType* type = m_world->GetBlockType(typeIndex);
    if (!type)
        return;
    // A remote client makes no instance of its own for these kinds.
    if (NetworkHelper::IsRemoteClient() &&
        (type->HasProperty(Prop_spawn_resource) || type->HasProperty(Prop_ice) || type->HasProperty(Prop_snow)))
        return;
    Ref<BlockInstance> instance = CreateInstance(type, cell);
    // Only one step up is tried, not the base's own base. The instance is then built from the base
    // type, and so with the base's id.
    if (!instance && type->GetBase())
        instance = CreateInstance(type->GetBase(), cell);
    if (!instance)
        return;
    // Under the cell the instance chose for itself (normally the given one).
    Store(instance->GetCell(), instance);
}

// Keeps the rule that each map value is a valid position in m_instances. Replacing reuses the old
// position, so no other entry needs changing. The reference must not be empty, because the walks
// over the list use each entry without a test; both callers check this first.
void BlocksManager::Store(const CellPos& cell, const Ref<BlockInstance>& instance)
{
    const int32_t index = GridIndex(cell);
    if (const auto it = m_cellMap.find(index); it != m_cellMap.end())
    {
        m_instances[static_cast<size_t>(it->second)] = instance;
        return;
    }
    // The size before the push is the position the new entry is about to take.
    m_cellMap[index] = static_cast<int32_t>(m_instances.size());
    m_instances.push_back(instance);
}

// Looks only at the cell an instance is stored under, so a cell merely claimed by an instance from
// elsewhere gives the empty reference. The result refers to a slot of the list: copy it before
// anything that may add or remove instances.
const Ref<BlockInstance>& BlocksManager::GetInstanceAt(const CellPos& cell) const
{
    const auto it = m_cellMap.find(GridIndex(cell));
    if (it == m_cellMap.end())
        return m_nullInstance;
    return m_instances[static_cast<size_t>(it->second)];
}

// Closes the gap in the list and keeps the map in step. With A, B and C at positions 0, 1 and 2,
// removing 1 erases B's entry and lowers C's to 1. The position must be below the list's size.
void BlocksManager::RemoveAtPosition(size_t position)
{
    const int32_t removed = static_cast<int32_t>(position);
    for (auto it = m_cellMap.begin(); it != m_cellMap.end();)
    {
        if (it->second == removed)
            it = m_cellMap.erase(it);
        else
        {
            if (it->second > removed)
                --it->second;
            ++it;
        }
    }
    // Out of the list before the reference goes, so that a destructor sees a consistent manager.
    Ref<BlockInstance> keep = m_instances[position];
    m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(position));
}

// The instance that is asked and the one that is dropped can differ: the first claimant may be
// stored under another cell, and it then stays in the list. The result is true even when the cell
// had no instance of its own.
bool BlocksManager::RemoveInstance(const CellPos& cell, bool quiet)
{
    if (!quiet)
        for (size_t i = 0; i < m_instances.size(); ++i)
            if (m_instances[i]->OccupiesCell(cell, -1))
            {
                // Held while it answers: the answer may change the world and the manager.
                Ref<BlockInstance> claimant = m_instances[i];
                if (!claimant->OnCrash(cell))
                    return false;
                break;
            }
    // Looked up only after OnCrash has answered, since an iterator or position taken earlier could
    // be out of date by now.
    const auto it = m_cellMap.find(GridIndex(cell));
    if (it != m_cellMap.end())
        RemoveAtPosition(static_cast<size_t>(it->second));
    return true;
}

bool BlocksManager::TryReplaceInstance(const CellPos& cell, bool quiet)
{
    const auto it = m_cellMap.find(GridIndex(cell));
    if (it == m_cellMap.end() || !m_instances[static_cast<size_t>(it->second)]->IsReplaceable())
        return false;
    // Unless quiet, the claimant can still refuse, so false means either nothing replaceable here
    // or a refusal.
    return RemoveInstance(cell, quiet);
}

void BlocksManager::MoveInstance(const CellPos& from, const CellPos& to)
{
    const auto it = m_cellMap.find(GridIndex(from));
    if (it != m_cellMap.end())
    {
        // Held by its own reference, because the list positions may shift below.
        Ref<BlockInstance> instance = m_instances[static_cast<size_t>(it->second)];
        if (GridIndex(from) != GridIndex(to))
        {
            if (const auto there = m_cellMap.find(GridIndex(to)); there != m_cellMap.end())
                RemoveAtPosition(static_cast<size_t>(there->second));
            // Read again after the removal, which may have renumbered it. If the moving instance
            // was at 5 and the one it replaces at 2, it is now at 4, and the old number would
            // point to the wrong entry.
            const int32_t position = m_cellMap[GridIndex(from)];
            m_cellMap.erase(GridIndex(from));
            m_cellMap[GridIndex(to)] = position;
        }
        instance->SetCell(from, to);
    }
    // The announcement does not depend on an instance having been found at the old cell.
    if (NetNotifyFlag && HLK_Server::Instance() && !HLK_Server::Instance()->IsDismissed())
    {
        // One id byte and four words of four bytes make 17: the words start at bytes 1, 5, 9 and
        // 13, the same places ApplyMoveMessage reads.
        std::array<uint8_t, kMoveMessageSize> message{};
        message[0] = kMoveMessage;
        PutMoveWord(message.data(), 1, from.x);
        PutMoveWord(message.data(), 5, from.y);
        PutMoveWord(message.data(), 9, to.x);
        PutMoveWord(message.data(), 13, to.y);
        NetworkHelper::SendMessage(message.data(), message.size(), false);
    }
}

bool BlocksManager::ApplyMoveMessage(const uint8_t* data, size_t size)
{
    // The exact size test comes before any word is read, since ReadMoveWord checks no bounds
    // itself.
    if (!data || size != kMoveMessageSize || data[0] != kMoveMessage || !m_world)
        return false;
    const CellPos from{ReadMoveWord(data, 1), ReadMoveWord(data, 5)};
    const CellPos to{ReadMoveWord(data, 9), ReadMoveWord(data, 13)};
    if (!m_world->IsInside(from) || !m_world->IsInside(to))
        return false;
    // Push and pop must stay paired around the move, so no early return belongs between them.
    PushNetworkSendSwitch();
    MoveInstance(from, to);
    PopNetworkSendSwitch();
    return true;
}

void BlocksManager::OnAttack(IEnemyBase* attacker, const CellPos& cell)
{
    if (!m_world)
        return;
    // The struck block's animation does not depend on an instance: it needs a non-empty OnAttack
    // parameter and a spine cell with an adapter at these coordinates. Only the first such spine
    // cell plays.
    if (const BlockType* front = m_world->GetFrontBlock(cell.x, cell.y))
        if (const String* onAttack = front->params.Find(HashString("OnAttack")); onAttack && !onAttack->empty())
            for (const BlockType::SpineCell& spine : front->spineCells)
                if (spine.x == cell.x && spine.y == cell.y && spine.adapter)
                {
                    spine.adapter->SetAnimationName(*onAttack);
                    spine.adapter->Play(false);
                    break;
                }
    // An owning copy, so the instance stays alive through its own OnAttack even if that removes it
    // from the list.
    Ref<BlockInstance> claimant;
    for (const Ref<BlockInstance>& instance : m_instances)
        if (instance->OccupiesCell(cell, -1))
        {
            claimant = instance;
            break;
        }
    if (!claimant)
        return;
    if (SendsPlacementsToPeers())
    {
        PendingAttack record;
        // The coordinates are stored as the raw bits of the floats, not rounded to integers: 1.0
        // becomes 0x3F800000. If no position is found, the record keeps its zeros.
        if (vec2f at; IBlockAttackers::PositionOf(attacker, at))
            record.attacker = {std::bit_cast<uint32_t>(at.x), std::bit_cast<uint32_t>(at.y)};
        record.cellX = cell.x;
        record.cellY = cell.y;
        m_pendingAttacks.push_back(record);
    }
    claimant->OnAttack(attacker);
}

void BlocksManager::CollectCellsWithProperty(int32_t bit, std::vector<CellPos>& out) const
{
    // Accepts property numbers 0 to 435; for others, out is left untouched. Results are added
    // after whatever out already holds, so a caller that reuses the vector must clear it.
    if (bit < 0 || bit >= kInstancePropertyLimit || !m_world)
        return;
    for (const Ref<BlockInstance>& instance : m_instances)
        if (const BlockType* type = m_world->GetBlockType(instance->GetBlockType()); type && type->HasProperty(bit))
            out.push_back(instance->GetCell());
}

// Appends owning references, so the instances found stay alive as long as the caller keeps them,
// even after they leave the manager.
void BlocksManager::CollectInstancesWithProperty(int32_t bit, std::vector<Ref<BlockInstance>>& out) const
{
    if (bit < 0 || bit >= kInstancePropertyLimit || !m_world)
        return;
    for (const Ref<BlockInstance>& instance : m_instances)
        if (const BlockType* type = m_world->GetBlockType(instance->GetBlockType()); type && type->HasProperty(bit))
            out.push_back(instance);
}

void BlocksManager::DrawInstances(float x, float y, int32_t pass)
{
    if (!m_world)
        return;
    for (size_t i = 0; i < m_instances.size(); ++i)
    {
        // A copied reference and an index, not an iterator, keep this walk valid if drawing adds
        // or removes instances.
        const Ref<BlockInstance> instance = m_instances[i];
        if (!m_world->IsCellHidden(instance->GetCell()))
            instance->Draw(x, y, pass);
    }
}

void BlocksManager::DrawInstancesOnTop()
{
    if (!m_world)
        return;
    // Read once, so every instance in this pass is drawn with the same camera offset.
    const vec2f offset = m_world->GetCameraOffset();
    for (size_t i = 0; i < m_instances.size(); ++i)
    {
        const Ref<BlockInstance> instance = m_instances[i];
        if (!m_world->IsCellHidden(instance->GetCell()))
            instance->DrawOnTop(offset);
    }
}

// Runs every instance's update and, once at least a second has gathered, its tick as well. The
// size is read again at each step, so instances added during the walk are updated in the same
// frame.
void BlocksManager::Update(float dt)
{
    UpdateTrace::Record("BlocksManager", dt);
    if (IWorldEnvironment::IsInstalled())
        IWorldEnvironment::Get().UpdateResourceSpawner(dt);
    // The whole gathered time is handed on and nothing is carried over: 0.7 gathered plus a frame
    // of 0.4 ticks with 1.1 and starts again from 0.
    m_tickAccumulator += dt;
    const bool tick = m_tickAccumulator >= 1.0f;
    for (size_t i = 0; i < m_instances.size();)
    {
        // Held for the walk: an update may remove its own cell's instance.
        const Ref<BlockInstance> instance = m_instances[i];
        instance->Update(dt);
        if (tick)
            instance->Tick(m_tickAccumulator);
        if (instance->IsDead())
        {
            // The instance may already have left the list through its own actions.
            if (i < m_instances.size() && m_instances[i] == instance)
                RemoveAtPosition(i);
            // i stays put, because the next instance has moved into this position.
            continue;
        }
        // Moves on only if the instance is still where it was. If it has left, its successor now
        // stands at i and would otherwise be skipped.
        if (i < m_instances.size() && m_instances[i] == instance)
            ++i;
    }
    if (tick)
    {
        IWorldEnvironment::Get().UpdateCreepPlants(m_tickAccumulator);
        // Reset only here, after the instances and the creeping plants have both received the
        // gathered time.
        m_tickAccumulator = 0.0f;
    }
}
