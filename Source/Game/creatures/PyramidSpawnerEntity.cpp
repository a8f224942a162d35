// The pyramid's guardians, its opening, its record and blob, and the closed-pyramid cell test.
#include "Source/Game/creatures/PyramidSpawnerEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/SpawnerRecordVersions.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"

// Keeps a closed pyramid's guardians up to their number and answers whether a cell is covered by a
// closed pyramid. OnSecondTick drives the spawning: a first full party, then single replacements
// on a timer, then removal of the fallen. CanBeCrashed sets the opened state, which stops the
// replacements and takes the pyramid out of the cell test. Guardians are held through weak
// references; after a load they exist only as ids until OnWorldLoaded resolves them, so saving has
// to cover both forms.
REGISTER_GAME_OBJECT(PyramidSpawnerEntity)

namespace
{
// The attackable part of a guardian's game object: the object itself, else its first behaviour
// that is one.
IEnemyBase* EnemyOf(GameObject* object)
{
    // A null result makes the tick drop the guardian, so a destroyed object counts the same as a
    // dead one.
    if (!object || object->IsDestroyed())
        return nullptr;
    return IEnemyBase::Of(object);
}

void PutInt(uint8_t* out, int32_t value)
{
    // The lowest byte goes first whatever the machine's byte order: 258 becomes 2, 1, 0, 0. Going
    // through unsigned keeps negative values intact, so -1 becomes four bytes of 255 and TakeInt
    // returns -1.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t TakeInt(const uint8_t* in)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}
} // namespace

const std::array<const char*, 4>& PyramidSpawnerEntity::GuardianKinds()
{
    static const std::array<const char*, 4> kinds{"skeleton", "skeleton_boss", "mummy", "mummy_boss"};
    return kinds;
}

// Hands this entity to the cache whose list IsCellInClosedPyramid walks.
PyramidSpawnerEntity::PyramidSpawnerEntity() : CacheContainer<PyramidSpawnerEntity>(this) {}

PyramidSpawnerEntity::~PyramidSpawnerEntity() = default;

void PyramidSpawnerEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    // Without an item the timer keeps its earlier value.
    if (item)
        m_spawnTimer = item->properties.GetFloat(static_cast<PropertyEnum>(Prop_time), 1.0f, kDefaultSpawnTime);
}

std::vector<GameObject*> PyramidSpawnerEntity::GetGuardians() const
{
    std::vector<GameObject*> out;
    // Only references that still resolve are returned. Death is not tested here; a dead guardian
    // whose object still exists stays in the result until the tick removes it.
    for (const auto& guardian : m_guardians)
        if (GameObject* object = guardian->Get())
            out.push_back(object);
    return out;
}

void PyramidSpawnerEntity::AddGuardian(GameObject* object)
{
    // The reference sits behind a unique_ptr, so the tick's reordering moves only the pointer and
    // the SafeRef keeps its address.
    m_guardians.push_back(std::make_unique<SafeRef<GameObject>>(object));
}

void PyramidSpawnerEntity::SpawnGuardian()
{
    const char* kind = kGuardKind;
    if (m_guardSpawned != 0)
        kind = GuardianKinds()[static_cast<size_t>(Random::Int(static_cast<int>(GuardianKinds().size())))];
    // Set before the creature is made, so a failed first attempt still uses up the guard's turn
    // and the next call draws from the four kinds.
    m_guardSpawned = 1;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    Creature* creature = creatures ? creatures->CreateCreature(String(kind), GetCellPos(), true, nullptr) : nullptr;
    if (!creature)
        return;
    creature->SetLifeTime(-1.0f);
    AddGuardian(creature);
}

void PyramidSpawnerEntity::PlayTemplateAnimation(int32_t property, bool loop)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    Item* item = GetItem();
    if (!skeleton || !item)
        return;
    const String name = item->properties.GetString(static_cast<PropertyEnum>(property));
    if (name.empty())
        return;
    skeleton->SetAnimationName(name);
    skeleton->Play(loop);
}

void PyramidSpawnerEntity::OnSecondTick(float elapsed)
{
    // Runs before the flag test below, so the change from the finished opening animation to the
    // looping one does not depend on that flag.
    if (m_opened != 0 && GetSkeleton() && GetSkeleton()->IsFinished())
        PlayTemplateAnimation(Prop_param1, true);
    if (GetFlag() != 0)
        return;
    if (m_spawnAllPending != 0)
    {
        // Cleared before spawning and written to the save, so a reloaded pyramid does not make a
        // second full party.
        m_spawnAllPending = 0;
        for (int32_t i = 0; i < m_guardianCount; ++i)
            SpawnGuardian();
    }
    // The timer runs only while guardians are missing and otherwise keeps its value. With a time
    // of 180 and two guardians lost, one returns after about 180 seconds and the other after about
    // 360.
    if (m_opened == 0 && static_cast<int64_t>(m_guardians.size()) < m_guardianCount && GetItem())
    {
        m_spawnTimer -= elapsed;
        if (m_spawnTimer <= 0.0f)
        {
            m_spawnTimer =
                GetItem()->properties.GetFloat(static_cast<PropertyEnum>(Prop_time), 1.0f, kDefaultSpawnTime);
            SpawnGuardian();
        }
    }
    for (size_t i = 0; i < m_guardians.size();)
    {
        const IEnemyBase* enemy = EnemyOf(m_guardians[i]->Get());
        if (enemy && enemy->IsAlive())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and the index stays put, so the moved entry is examined
        // next. The list's order is not preserved.
        m_guardians[i] = std::move(m_guardians.back());
        m_guardians.pop_back();
    }
}

void PyramidSpawnerEntity::OnWorldLoaded()
{
    if (m_opened != 0 && GetItem())
        PlayTemplateAnimation(Prop_param1, true);
    EnemyManager* enemies = EnemyManager::InstanceIfExists();
    for (const uint64_t id : m_pendingIds)
    {
        IEnemyBase* enemy = enemies ? enemies->FindByIdRef(id) : nullptr;
        if (const GameObject* object = enemy ? enemy->GetGameObject() : nullptr)
            AddGuardian(const_cast<GameObject*>(object));
    }
    // Ids without a living match are forgotten here; left in place, they would be written again by
    // SaveState beside the linked guardians.
    m_pendingIds.clear();
}

bool PyramidSpawnerEntity::CanBeCrashed()
{
    if (GetItem())
        PlayTemplateAnimation(Prop_param2, false);
    // Returning false keeps the entity in the world, so the opened state lives on in it and in its
    // record.
    SetSecondFlag(0);
    m_opened = 1;
    return false;
}

size_t PyramidSpawnerEntity::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < kNetStateSize)
        return 0;
    PutInt(buffer, m_area.x);
    PutInt(buffer + 4, m_area.y);
    PutInt(buffer + 8, m_area.width);
    PutInt(buffer + 12, m_area.height);
    return kNetStateSize;
}

bool PyramidSpawnerEntity::ReadNetState(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kNetStateSize)
        return false;
    m_area = Area{TakeInt(buffer), TakeInt(buffer + 4), TakeInt(buffer + 8), TakeInt(buffer + 12)};
    return true;
}

void PyramidSpawnerEntity::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    bool guardSpawned = m_guardSpawned != 0, spawnAll = m_spawnAllPending != 0, opened = m_opened != 0;
    // The fields carry no names, so their order must match the reads in LoadState.
    io.Int(m_guardianCount).Flag(guardSpawned).Flag(spawnAll).Float(m_spawnTimer).Flag(opened);
    io.Int(m_area.x).Int(m_area.y).Int(m_area.width).Int(m_area.height);
    // Guardians not yet linked after a load keep their ids.
    std::vector<uint64_t> ids = m_pendingIds;
    for (const GameObject* object : GetGuardians())
        if (const BaseIdentifierItem* identity = object->GetIdentity())
            ids.push_back(identity->GetIdentifier());
    // Two ids still pending and one linked guardian give a count of 3 followed by 24 bytes of ids.
    auto count = static_cast<int32_t>(ids.size());
    io.Int(count);
    for (uint64_t id : ids)
    {
        auto value = static_cast<int64_t>(id);
        io.Int64(value);
    }
    ItemEntity::SaveState(stream);
}

bool PyramidSpawnerEntity::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    // Older files lack the opened flag and the area; these starting values then stand, giving a
    // closed pyramid that keeps its present area.
    bool guardSpawned = false, spawnAll = true, opened = false;
    Area area = m_area;
    io.Int(m_guardianCount).Flag(guardSpawned).Flag(spawnAll).Float(m_spawnTimer);
    io.Flag(opened, SaveVersion::kPyramidArea);
    io.Int(area.x, SaveVersion::kPyramidArea)
        .Int(area.y, SaveVersion::kPyramidArea)
        .Int(area.width, SaveVersion::kPyramidArea)
        .Int(area.height, SaveVersion::kPyramidArea);
    if (!io.Ok())
        return false;
    m_guardSpawned = guardSpawned ? 1 : 0;
    m_spawnAllPending = spawnAll ? 1 : 0;
    m_opened = opened ? 1 : 0;
    m_area = area;
    m_pendingIds.clear();
    if (FileUtils::GetLoadVersion() >= SaveVersion::kPyramidGuardians)
    {
        int32_t count = 0;
        if (!io.Int(count).Ok() || count < 0)
            return false;
        const bool wide = FileUtils::GetLoadVersion() >= SaveVersion::kObjectId64;
        // Nothing is reserved by the count: a count beyond what the stream holds fails at the
        // first missing id.
        for (int32_t i = 0; i < count; ++i)
        {
            uint64_t id = 0;
            if (wide)
            {
                int64_t value = 0;
                if (!io.Int64(value).Ok())
                    return false;
                id = static_cast<uint64_t>(value);
            }
            else
            {
                int32_t value = 0;
                if (!io.Int(value).Ok())
                    return false;
                // Widened through unsigned, so an old id with its top bit set does not turn into a
                // 64-bit value with the upper half filled.
                id = static_cast<uint32_t>(value);
            }
            if (id != 0)
                m_pendingIds.push_back(id);
        }
    }
    return ItemEntity::LoadState(stream);
}

bool PyramidSpawnerEntity::IsCellInClosedPyramid(const CellPos& cell, int32_t margin)
{
    // The outline depends only on the cell and the margin, so it is built once, at the first
    // pyramid whose bounds match, and shared by later ones.
    std::vector<CellPos> circle;
    for (const PyramidSpawnerEntity* pyramid : GetCacheList())
    {
        if (pyramid->m_opened != 0)
            continue;
        const Area& a = pyramid->m_area;
        // Computed in 64 bits so that large coordinates plus the margin cannot overflow. Both ends
        // are inclusive: x 10, width 20 and margin 3 accept columns 7 to 33.
        const int64_t left = static_cast<int64_t>(a.x) - margin, top = static_cast<int64_t>(a.y) - margin;
        const int64_t right = static_cast<int64_t>(a.x) + a.width + margin;
        const int64_t bottom = static_cast<int64_t>(a.y) + a.height + margin;
        if (cell.x < left || cell.x > right || cell.y < top || cell.y > bottom)
            continue;
        const IGameWorld* world = IGameWorld::Of(pyramid->GetWorld());
        if (!world)
            continue;
        if (circle.empty())
            RasterizeCircleOutline(cell, margin, circle);
        // Being within the bounds is not enough; one outline cell must also show a pyramid block
        // in front. Otherwise the search goes on with the next pyramid.
        for (const CellPos& at : circle)
        {
            const BlockType* front = world->GetFrontBlock(at.x, at.y);
            if (front && front->HasProperty(Prop_pyramid_block))
                return true;
        }
    }
    return false;
}
