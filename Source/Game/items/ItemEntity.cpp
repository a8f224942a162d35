// Placed entities: the template, the block type they stand for and their save record.
#include "Source/Game/items/ItemEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayout.h"

namespace
{
// The table index of the first block type that passes the test; -1 when none does.
template <class Test>
int32_t FirstBlockIndex(const World& world, Test test)
{
    const auto& table = world.GetBlockTypes();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] && test(*table[i]))
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

ItemEntity::ItemEntity() = default;
ItemEntity::~ItemEntity()
{
    if (m_effect)
        m_effect->Stop(0);
}

void ItemEntity::Update(float dt)
{
    Entity::Update(dt);
    if (m_layout)
        m_layout->Update(dt);
    if (m_effect)
        m_effect->Update(dt);
}

void ItemEntity::SetAnimation(std::unique_ptr<SpineAniWrapper> animation) { m_animation = std::move(animation); }

void ItemEntity::SetItem(Item* item)
{
    m_item = item;
    if (item)
        SetSize(item->size.x, item->size.y);
}

void ItemEntity::Vanish()
{
    MarkRemoved();
    m_finished = 1;
    GameObject::Destroy(this);
}

bool ItemEntity::HasProperty(int32_t property) const { return m_item && m_item->HasProperty(property); }

String ItemEntity::GetItemName() { return m_item ? String(m_item->name.Text()) : String(); }

float ItemEntity::GetParam(const HashString& key, float def) const
{
    if (!m_item)
        return def;
    const String value = m_item->GetParam(key);
    return value.empty() ? def : EngStrToFloat(value.c_str());
}

void ItemEntity::SaveState(IByteStream& stream)
{
    const World* world = GetWorld();
    const BlockType* type = world ? world->GetBlockType(m_blockIndex) : nullptr;
    String blockName = type ? String(type->name.Text()) : String();
    int32_t marker = kRecordMarker;
    RecordIo::Writer(stream)
        .Byte(m_falling)
        .Float(m_fallDelay)
        .Text(blockName)
        .Byte(m_removalOrder)
        .Int(m_ownerColour)
        .Int(marker);
    Entity::SaveState(stream);
}

bool ItemEntity::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    const World* world = GetWorld();
    RecordIo io = RecordIo::Reader(stream);
    if (!io.Byte(m_falling).Float(m_fallDelay).Ok())
        return false;
    if (version >= SaveVersion::kItemEntityBlockName)
    {
        String blockName;
        if (!io.Text(blockName).Ok())
            return false;
        const HashString hashed(blockName);
        m_blockIndex = -1;
        if (world && !blockName.empty())
            m_blockIndex =
                FirstBlockIndex(*world, [&](const BlockType& type) { return type.name.Hash() == hashed.Hash(); });
    }
    else if (!io.Int(m_blockIndex).Ok())
        return false;
    if (version < SaveVersion::kItemEntityBlockChecked && world && m_item)
    {
        // Older files may hold an index of another table: the entity keeps it only when that
        // block type names the entity's template, else takes the first block type that does.
        const auto names = [&](const BlockType& type) {
            return type.item && type.item->name.Hash() == m_item->name.Hash();
        };
        const BlockType* type = world->GetBlockType(m_blockIndex);
        if (!type || !names(*type))
            if (const int32_t first = FirstBlockIndex(*world, names); first >= 0)
                m_blockIndex = first;
    }
    int32_t marker = 0;
    io.Byte(m_removalOrder).Int(m_ownerColour, SaveVersion::kItemEntityOwnerColour);
    if (!io.Ok())
        return false;
    if (version >= SaveVersion::kItemEntityIdentityBegin && version < SaveVersion::kItemEntityIdentityEnd)
    {
        BaseIdentifierItem dropped(0);
        if (!dropped.LoadState(stream))
            return false;
    }
    if (!io.Int(marker).Ok() || !Entity::LoadState(stream))
        return false;
    // A copy waiting for the server is no longer waiting once the host loads it: that check
    // comes with the host's network state.
    if (m_item)
        SetSize(m_item->size.x, m_item->size.y);
    return true;
}
