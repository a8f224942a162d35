// The attackable placed entity.
#include "Source/Game/combat/BattleEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Sprite.h"

#include <array>

// Keeps the health of a placed entity that can be attacked and carries it through damage, network
// state, drawing and the saved record. Damage lowers the health in ApplyDamage, while ReadNetState
// replaces it with a received value. Update and ApplyDamage both call Crash once it is 0 or less,
// and Crash is where the overridable OnCrash decides whether the entity ends now. Missiles reach
// ApplyDamage by way of UpdateMissileHits, which only a deriving class calls. Hearts and mark are
// not painted in Draw itself but handed to a drawer that runs later.
BattleEntity::BattleEntity() = default;

// Leaves the registry before the entity's own members are destroyed, so that no query meets it half taken apart.
BattleEntity::~BattleEntity()
{
    // InstanceIfExists makes no registry, so an entity that outlives it simply skips this step.
    if (EnemyManager* registry = EnemyManager::InstanceIfExists())
        registry->Unregister(this);
}

void BattleEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    InitHealthBar();
}

bool BattleEntity::IsReplica() const { return GetFlag() != 0; }

BBox BattleEntity::GetHitBox() const
{
    const vec2i size = GetTargetSize();
    return BBox(GetTransform()->GetPosition(), vec2f(static_cast<float>(size.x), static_cast<float>(size.y)),
                vec2f(0.5f, 0.5f));
}

void BattleEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    EnergyUI::SetValue(dt, m_health);
    // A health set to 0 by a network state ends the entity here too.
    if (m_health <= 0.0f)
        Crash();
}

void BattleEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // The health is not clamped: 50 hit for 80 leaves -30, which is why the tests here compare
    // with <= 0. The message goes out before the early return, so a hit that is survived is sent
    // too.
    m_health -= amount;
    SendStateMessage();
    if (m_health > 0.0f)
        return;
    if (attacker)
        attacker->OnKill(this, kind);
    // The kill notice may have healed it.
    if (m_health <= 0.0f)
        Crash();
}

void BattleEntity::SendStateMessage()
{
    if (!GameSession::IsNetworkGame())
        return;
    // Bytes not written stay 0. The net state gets everything from byte 33 on, 83 - 33 = 50 bytes,
    // of which the health here takes 4; an override of WriteNetState may fill up to 50.
    std::array<uint8_t, kEntityMessageSize> record{};
    record[0] = kEntityMessage;
    NetBytes::PutU64(record.data() + 5, GetNetworkId());
    const vec2f& at = GetTransform()->GetPosition();
    NetBytes::PutF32(record.data() + 17, at.x);
    NetBytes::PutF32(record.data() + 21, at.y);
    NetBytes::PutI32(record.data() + 29, kEntityMessageKind);
    WriteNetState(record.data() + 33, kEntityMessageSize - 33);
    NetworkHelper::SendMessage(record.data(), record.size(), false);
}

void BattleEntity::OnDamageDealt(IEnemyBase* victim, float amount)
{
    if (victim && GameSession::IsBiome() && s_statisticSink)
        s_statisticSink(kStatDamage, amount);
}

void BattleEntity::OnKill(IEnemyBase* victim, int32_t kind)
{
    (void)kind;
    if (IsReplica() || !victim || !s_statisticSink)
        return;
    if (victim->GetType() == kRemoteDwarfType)
        s_statisticSink(kStatDwarfKills, 1.0f);
    else if (victim->GetType() == kTypeCode)
        s_statisticSink(kStatEntityKills, 20.0f);
}

void BattleEntity::Crash()
{
    if (m_destroyed)
        return;
    // The flag is set only after the hook agrees. While OnCrash answers false the flag stays 0,
    // and Update comes back here in each frame that still finds no health left.
    if (!OnCrash())
        return;
    m_destroyed = 1;
    MarkRemoved();
}

void BattleEntity::UpdateMissileHits()
{
    if (MissileWeapon::InFlight().empty())
        return;
    MissileWeapon::CatchRule rule;
    rule.kind = 0;
    rule.hideOnHit = false;
    rule.dropShooterOnHit = true;
    MissileWeapon::CatchMissiles(*this, GetHitBox(), rule);
}

bool BattleEntity::Draw(const vec2f& offset)
{
    if (!ItemEntity::Draw(offset))
        return false;
    // The drawer runs after this call has returned, so it holds a Ref that keeps the entity alive
    // and its own copy of the offset.
    if (Render::InstanceIfExists())
        PushFnDrawer(kHealthBarLayer,
                     [self = Ref<BattleEntity>(this), offset]() { self->DrawMark(offset.x, offset.y); });
    return true;
}

void BattleEntity::DrawMark(float dx, float dy)
{
    const vec2f& at = GetTransform()->GetPosition();
    const BBox box = GetHitBox();
    // The hearts sit a whole box height above the entity's position and the mark half the target
    // height. At y = 200 with the default 60 by 60 size and no offset, that is 140 and 170.
    EnergyUI::Draw(at.x + dx, at.y + dy - box.GetSize().y, m_health, m_maxHealth);
    if (!IsMarked())
        return;
    Sprite* sprite = EnemyManager::Instance()->GetMarkSprite(kMarkTarget);
    if (!sprite)
        return;
    sprite->SetPosition(vec2f(at.x + dx, at.y + dy - static_cast<float>(GetTargetSize().y) * 0.5f));
    sprite->ScaleToFit(kMarkSide, true);
    sprite->Draw(true);
}

size_t BattleEntity::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < kNetStateSize)
        return 0;
    NetBytes::PutF32(buffer, m_health);
    return kNetStateSize;
}

bool BattleEntity::ReadNetState(const uint8_t* data, size_t size)
{
    float health = 0.0f;
    if (!data || size < kNetStateSize || !NetBytes::GetFiniteF32(data, health))
        return false;
    m_health = health;
    return true;
}

void BattleEntity::SaveState(IByteStream& stream)
{
    RecordIo::Writer(stream).Float(m_health).Float(m_maxHealth);
    ItemEntity::SaveState(stream);
}

bool BattleEntity::LoadBattleRecord(IByteStream& stream, int since)
{
    // The read order must match SaveState, health first; if either number fails, the placed
    // entity's record is not read.
    if (!RecordIo::Reader(stream).Float(m_health, since).Float(m_maxHealth, since).Ok())
        return false;
    return ItemEntity::LoadState(stream);
}

float BattleEntity::TemplateFloat(int32_t property, float base, float def) const
{
    const Item* item = GetItem();
    return item ? item->properties.GetFloat(static_cast<PropertyEnum>(property), base, def) : def;
}
