// The tesla tower's search, strikes, stacking, falling levels, light and record.
#include "Source/Game/combat/TeslaTowerEntity.h"

#include "Source/Game/combat/DefenceRecordVersions.h"
#include "Source/Game/combat/MSpark.h"
#include "Source/Game/combat/TowerTargets.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/FileUtils.h"
#include "core/MathUtils.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"

#include <cmath>
#include <limits>
#include <string>

// Runs a tower that searches for a creature, strikes it with a chain of sparks and grows or
// shrinks by levels. Update drives the fight: a countdown starts Search, which sets the target and
// the aim state, and an animation event or a timer then sets off Strike. The target's pointer and
// its object reference are set and cleared together. SetCellXY raises the level of a stack that a
// new tower joins, OnCrash lowers it, and both rely on ReloadTemplate to fetch the item that fits
// the new level.
REGISTER_GAME_OBJECT(TeslaTowerEntity)

namespace
{
// The light's colour: three whole numbers of 0 to 255 as they are, or three fractions of 0 to 1
// times 255; white for anything else.
Color3i LightColour(const Item& item)
{
    const PropertyValue& value = item.properties.FindValue(Prop_color);
    if (value.kind != PropertyValue::KindColor)
        return Color3i(255, 255, 255);
    const float scale = value.value.type == SimpleVariant::Color1 ? 255.0f : 1.0f;
    return Color3i(static_cast<int32_t>(value.value.FloatAt(0) * scale),
                   static_cast<int32_t>(value.value.FloatAt(1) * scale),
                   static_cast<int32_t>(value.value.FloatAt(2) * scale));
}

int32_t LevelOf(const Item& item) { return ClampedInt(item.properties.GetFloat(Prop_tesla_tower, 0.0f, 1.0f)); }

// True for the span of file versions in which the tower was written as a plain placed entity; the
// end version is already outside it.
bool HasTowerRecordMissing()
{
    const int version = FileUtils::GetLoadVersion();
    return version >= SaveVersion::kColonyTowersMissing && version < SaveVersion::kColonyTowers;
}
} // namespace

TeslaTowerEntity::TeslaTowerEntity() : DLight(5, 1.0f, Color3i(255, 255, 255), true) { SetEffectShown(false); }

TeslaTowerEntity::~TeslaTowerEntity() = default;

void TeslaTowerEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    LoadParams();
    SetEffectShown(false);
    if (item)
        item->properties.Set(Prop_server_entity, 0, 0);
}

// Copies the template's numbers into the tower and its light. It also fills the health up, so
// LoadState calls it before reading the record, and a stack that changes its level comes out with
// the full health of the new template.
void TeslaTowerEntity::LoadParams()
{
    const float health = TemplateFloat(Prop_healt, 0.0f, kDefaultHealth);
    SetHealth(health);
    SetMaxHealth(health);
    m_radius = ClampedInt(TemplateFloat(Prop_radius, 0.0f, kDefaultRadius));
    m_reloadTime = TemplateFloat(Prop_time, 0.0f, kDefaultTime);
    m_level = ClampedInt(TemplateFloat(Prop_tesla_tower, 0.0f, 1.0f));
    DLight::SetRange(m_radius);
    if (const Item* item = GetItem())
        DLight::SetColour(LightColour(*item));
}

void TeslaTowerEntity::SetAimState(int32_t state)
{
    // While the media are not ready the state is not recorded, so an unset aim stays unset and
    // Update tries again in the next frame. The second test keeps a repeated search from
    // restarting the running animation.
    if (!PrecacheMedia() || state == m_aimState)
        return;
    m_aimState = state;
    const char* param = state == kAimIdle ? "idle" : (state == kAimAttack ? "attack" : nullptr);
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!param || !skeleton || !GetItem())
        return;
    skeleton->SetAnimationName(GetItem()->GetParam(HashString(param)));
    skeleton->Play(true);
}

int32_t TeslaTowerEntity::GetClan() const
{
    return IsReplica() && !NetworkHelper::HasAuthority() ? kClanOther : kClanColony;
}

IEnemyBase* TeslaTowerEntity::FindTarget() const
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const World* world = GetWorld();
    const vec2i cell = GetCellPos();
    s_found.clear();
    tree->QueryCellRadius(cell, static_cast<float>(m_radius), s_found, kCreatureLayer);
    return NearestTargetInSight(s_found, world, cell, [](const IEnemyBase& candidate) {
        // Two hostility values count as hostile, and only together with the other clan. Rats are
        // taken whatever their hostility or clan, and the dead are passed over in both cases.
        const int32_t hostility = candidate.GetHostility();
        const bool hostile = (hostility == kHostile || hostility == 16) && candidate.GetClan() == kClanOther;
        return (hostile || candidate.IsType(kRatType)) && candidate.IsAlive();
    });
}

void TeslaTowerEntity::Search()
{
    // Restarted even when nothing is found, so a tower without a target waits out the reload time
    // before it searches again.
    m_searchCountdown = m_reloadTime;
    m_target = nullptr;
    m_targetObject.Set(nullptr);
    if (IEnemyBase* found = FindTarget())
    {
        m_target = found;
        m_targetObject.Set(found->GetGameObject());
    }
    SetAimState(m_target ? kAimAttack : kAimIdle);
}

void TeslaTowerEntity::Update(float dt)
{
    if (m_aimState == kAimUnset)
        SetAimState(kAimIdle);
    BattleEntity::Update(dt);
    if (HasCrashed())
        return;
    UpdateMissileHits();
    // A replica goes no further than the missile hits: it neither searches nor strikes.
    if (IsReplica())
        return;
    m_searchCountdown -= dt;
    m_lightTimer += dt;
    // A dead target is dropped at once, but a new one comes only with the next search. Until then
    // the aim may still say attack, which is why the check further down asks for the target as
    // well.
    if (IEnemyBase* target = GetCurrentTarget(); target && !target->IsAlive())
    {
        m_target = nullptr;
        m_targetObject.Set(nullptr);
    }
    if (m_searchCountdown <= 0.0f)
        Search();

    if (m_aimState != kAimAttack || !GetCurrentTarget())
    {
        // The wait for a strike out of view starts from zero with the next target.
        m_shotTimer = 0.0f;
        return;
    }
    m_shotTimer += dt;
    bool fire = false;
    // Near the view the strike waits for the event in the attack animation, so spark and picture
    // go together. Elsewhere the time since the last strike decides, and no skeleton is needed.
    if (IsNearView())
    {
        const SpineAniWrapper* skeleton = GetSkeleton();
        fire = skeleton && skeleton->GetEvent() == kAttackEvent;
    }
    else
        fire = m_shotTimer > TemplateFloat(Prop_time, 1.0f, 1.0f);
    if (fire)
        Strike();
}

vec2f TeslaTowerEntity::BarrelPoint() const
{
    const int32_t cellSize = GetTransform()->GetCellSize();
    vec2f point = GetTransform()->GetPosition() + vec2f(0.0f, static_cast<float>(cellSize / 2));
    // With no direction the bone's sideways offset counts nothing: the spark starts in the
    // tower's column, at the barrel's height.
    if (const SpineAniWrapper* skeleton = GetSkeleton())
        point = point + skeleton->GetBonePosition("barrel", 0, 1.0f);
    return point;
}

void TeslaTowerEntity::Strike()
{
    IEnemyBase* target = GetCurrentTarget();
    if (!target)
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // Each level has its own spark item: a tower of level 2 looks for tesla_spark2.
    Item* spark = world ? world->FindItem(HashString("tesla_spark" + std::to_string(m_level))) : nullptr;
    MSpark::Chain(BarrelPoint(), target, spark, this, m_level, m_radius + kChainReachExtra, 1.0f);
    m_shotTimer = 0.0f;
    // Setting this back to zero opens the short window in which GetCell and GetPosition answer
    // with the target's place.
    m_lightTimer = 0.0f;
    Changed();
}

// For kLightSeconds after a strike this is the target's cell. It falls back to (0, 0) when that
// time is over, or earlier if the target is dropped.
vec2i TeslaTowerEntity::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    const IEnemyBase* target = GetCurrentTarget();
    return m_lightTimer < kLightSeconds && target ? target->GetCell() : vec2i(0, 0);
}

vec2f TeslaTowerEntity::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    const IEnemyBase* target = GetCurrentTarget();
    return m_lightTimer < kLightSeconds && target ? target->GetPosition() : vec2f(0.0f, 0.0f);
}

bool TeslaTowerEntity::ContainsCell(const vec2i& cell) const
{
    const vec2i& base = GetCellPos();
    // The stack is one column that grows towards smaller y: with its base at row 20 and level 3 it
    // holds rows 18, 19 and 20.
    return cell.x == base.x && cell.y <= base.y && cell.y >= base.y - m_level + 1;
}

void TeslaTowerEntity::SetCellXY(int32_t x, int32_t y)
{
    // (0, 0) is ignored as a place, which also saves the single stack check for the first real
    // cell.
    if (x == 0 && y == 0)
        return;
    BattleEntity::SetCellXY(x, y);
    if (!m_pendingStackCheck)
        return;
    m_pendingStackCheck = false;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (world)
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        {
            auto* stack = dynamic_cast<TeslaTowerEntity*>(entity.Get());
            if (!stack || stack == this || !stack->IsAlive() || stack->IsRemoveMarked() || stack->GetCellPos().x != x ||
                !stack->HasProperty(Prop_tesla_tower))
                continue;
            // A stack of level 2 with its base at row 20 fills rows 20 and 19, so a new tower
            // joins it at row 18 from above or at row 21 from below.
            const vec2i base = stack->GetCellPos();
            // On top of the stack, while it has room.
            const bool above = y == base.y - stack->m_level && stack->m_level < kMaxLevel;
            // Right under its base: the stack moves down onto the new tower's cell. A stack at the
            // highest level takes no further tower either way.
            const bool below = y == base.y + 1 && stack->m_level < kMaxLevel;
            if (!above && !below)
                continue;
            // The level goes up first, because ReloadTemplate chooses the item by it.
            stack->m_level += 1;
            stack->ReloadTemplate();
            if (below)
                stack->SetCellXY(x, y);
            // The stack has taken this tower in, so the separate entity goes. Returning at once
            // keeps it from being counted into a second stack of the same column.
            MarkDestroyed();
            return;
        }
    LoadParams();
    InitHealthBar();
}

// Searches the world's items for the one whose level equals m_level and puts it in place of the
// current one. If none fits, the tower keeps its item and its health, though its level has changed
// already.
void TeslaTowerEntity::ReloadTemplate()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return;
    for (const Ref<Item>& candidate : world->GetItems())
    {
        if (!candidate || !candidate->HasProperty(Prop_tesla_tower))
            continue;
        const int32_t level = LevelOf(*candidate);
        // Every level breaks up into what the first level is made of.
        if (level == 1)
            if (Item* current = GetItem())
                current->blockIndex = candidate->blockIndex;
        if (level == m_level && candidate.Get() != nullptr)
        {
            Item* next = candidate.Get();
            // The qualified call goes past the tower's own SetItem; LoadParams below brings in the
            // new numbers once the item is in place.
            ItemEntity::SetItem(next);
            ReleaseMedia();
            // Unset makes the next Update choose idle and start its animation on the new media.
            // With the old state kept, SetAimState could return early and start nothing.
            m_aimState = kAimUnset;
            LoadParams();
        }
    }
}

// A tower of one level, or one that has crashed already, answers true. Otherwise one level falls
// and the answer is false: level 3 goes on as level 2 with that template's health. A replica stops
// after the change of level and leaves the drops alone.
bool TeslaTowerEntity::OnCrash()
{
    if (m_level < 2 || HasCrashed())
        return true;
    m_level -= 1;
    ReloadTemplate();
    if (IsReplica())
        return false;
    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    // The count taken before the drop marks where the new entries begin, so the loop below leaves
    // older drops with their owners.
    const size_t before = world ? world->GetDroppedEntities().size() : 0;
    CollectIntoStock(true);
    if (world)
    {
        // What the fallen level drops is free for every player.
        const auto& dropped = world->GetDroppedEntities();
        for (size_t i = before; i < dropped.size(); ++i)
        {
            dropped[i]->SetOwner(-1);
            dropped[i]->SetOwnerOnlyTime(0.0f);
        }
    }
    return false;
}

void TeslaTowerEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (!PrecacheMedia())
        return;
    const vec2f barrel = BarrelPoint() - GetTransform()->GetPosition();
    BattleEntity::DrawImage(dx, dy, index);
    engParticleEmitterRef* effect = GetEffect();
    const Scale* scale = Scale::InstanceIfExists();
    if (!effect || !scale || !scale->IsDetailVisible())
        return;
    const vec2f at = GetTransform()->GetPosition() + barrel;
    effect->SetPosition(at);
    // Started only when it is not running, so that drawing each frame does not begin the effect
    // anew.
    if (!effect->IsActive())
        effect->Start(at);
    if (const Item* item = GetItem())
        effect->SetUniformScale(item->effectScale);
    effect->SetAlpha(1.0f);
    const float z = Scale::GetZoom();
    // Scales by the zoom and moves by the zoomed offset, so x lands at z * (x + dx): with z = 2
    // and dx = 10, x = 5 comes out at 30.
    effect->DrawTransformed(engMatrix(z, 0.0f, dx * z, 0.0f, z, dy * z, 0.0f, 0.0f, 1.0f));
}

bool TeslaTowerEntity::LoadState(IByteStream& stream)
{
    LoadParams();
    // A loaded tower stands where it stood: it joins no stack.
    m_pendingStackCheck = false;
    const int version = FileUtils::GetLoadVersion();
    bool loaded = false;
    // The layout depends on the file's version: a plain placed entity, the battle record, or one
    // of the older forms below.
    if (HasTowerRecordMissing())
        loaded = ItemEntity::LoadState(stream);
    else if (version >= SaveVersion::kTeslaTowerBattleRecord)
        loaded = BattleEntity::LoadState(stream);
    else
    {
        int32_t word = 0;
        RecordIo reader = RecordIo::Reader(stream);
        // The word's value is not used, but it has to be read to bring the stream to the data
        // after it. One version was written without it.
        if (version != SaveVersion::kTeslaTowerNoLeadingWord)
            reader.Int(word);
        // These records give only an identifier here, so everything else keeps what LoadParams
        // set.
        if (version < SaveVersion::kTeslaTowerEntityRecord)
        {
            int32_t id = 0;
            reader.Int(id);
            loaded = reader.Ok();
            if (loaded)
                SetIdentifier(static_cast<uint32_t>(id));
        }
        else
            loaded = reader.Ok() && ItemEntity::LoadState(stream);
    }
    if (!loaded)
        return false;
    // Set after the record is read, so the maximum comes from the template whatever the file held.
    SetMaxHealth(TemplateFloat(Prop_healt, 0.0f, kDefaultHealth));
    // A health that is no number would never end the tower: it starts whole then.
    if (!std::isfinite(GetHealth()))
        SetHealth(GetMaxHealth());
    return true;
}
