// The octopus nest: eggs grown out of view, the "eggs_exist" messages, its picture, the eggs it
// spills when broken and its record.
#include "Source/Game/races/OctopusNestBuildingEntity.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

// Raises and spends a nest's eggs from three saved values: the eggs flag, the growth stamp and the
// clutch count. SetItem stamps the clock, the second tick measures from that stamp and sets the
// flag, and DrawImage and OnCrash act on the flag. Other code reads and changes the flag through
// the message pair Query and OnMessage, so it needs no knowledge of this class. SaveState and
// LoadState must keep the same field order.
REGISTER_GAME_OBJECT(OctopusNestBuildingEntity)

namespace
{
const String kEggsExist("eggs_exist");
// Indexed by the clutch count. With the default growth time of 300 s, eggs are due 300, 900 or
// 2100 s after the stamp.
constexpr float kClutchFactors[3] = {1.0f, 3.0f, 7.0f};
} // namespace

OctopusNestBuildingEntity::OctopusNestBuildingEntity() = default;

OctopusNestBuildingEntity::~OctopusNestBuildingEntity() = default;

// The stamp and the due check both read this clock, so their difference stays meaningful; a clock
// set through SetClock replaces the world clock for both.
float OctopusNestBuildingEntity::Now() const { return s_clock ? s_clock() : GroundShaping::WorldClockNow(); }

void OctopusNestBuildingEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    const float health = TemplateFloat(Prop_healt, 0.0f, kDefaultHealth);
    SetHealth(health);
    SetMaxHealth(health);
    m_stamp = Now();
}

vec2i OctopusNestBuildingEntity::GetTargetSize() const
{
    const Item* item = GetItem();
    return vec2i(item ? static_cast<int32_t>(item->size.x) : 60, 60);
}

float OctopusNestBuildingEntity::GrowthTime() const { return TemplateFloat(Prop_time, 0.0f, kDefaultGrowthTime); }

bool OctopusNestBuildingEntity::EggsDueAt(float clock) const
{
    // The count can come unchecked from SetClutchCount or a loaded record, and a value outside 0
    // to 2 would index past the factor table.
    if (m_clutchCount < 0 || m_clutchCount > 2)
        return false;
    // The exact moment counts as due: with stamp 100, count 1 and a 300 s growth time, that is
    // clock 1000.
    return clock - m_stamp >= GrowthTime() * kClutchFactors[m_clutchCount];
}

void OctopusNestBuildingEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    UpdateMissileHits();
}

void OctopusNestBuildingEntity::OnSecondTick(float elapsed)
{
    (void)elapsed;
    const bool inView = s_view ? s_view(*this) : IsVisible();
    // A negative count passes here but is turned away by EggsDueAt.
    if (inView || m_clutchCount > 2)
        return;
    if (EggsDueAt(Now()))
        m_eggs = true;
}

void OctopusNestBuildingEntity::DrawImage(float dx, float dy, int32_t index)
{
    (void)index;
    ItemEntity::DrawImage(dx, dy, m_eggs ? 1 : 0);
}

bool OctopusNestBuildingEntity::OnCrash()
{
    World* grid = GetWorld();
    const IGameWorld* world = IGameWorld::Of(grid);
    if (!m_eggs || IsReplica() || !world)
        return true;
    const int32_t egg = world->FindResourceIndex(HashString(kEggResource));
    if (egg < 0)
        return true;
    // Remembers where the new drops will begin, so that the loop below leaves items already lying
    // in the world alone.
    const size_t before = world->GetDroppedEntities().size();
    for (int32_t i = 0; i < kEggDrops; ++i)
        GroundShaping::DropResourceAtCell(*grid, GetCellPos(), egg);
    const std::vector<Ref<DynamicEntity>>& dropped = world->GetDroppedEntities();
    // With 10 entities before and 3 dropped, entries 10 to 12 are changed; empty references are
    // skipped.
    for (size_t i = before; i < dropped.size(); ++i)
        if (DynamicEntity* item = dropped[i].Get())
        {
            item->SetOwner(-1);
            item->SetOwnerOnlyTime(0.0f);
        }
    return true;
}

SimpleVariant OctopusNestBuildingEntity::Query(const String& message)
{
    if (message == kEggsExist)
        return SimpleVariant(m_eggs);
    return SimpleVariant();
}

void OctopusNestBuildingEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == kEggsExist)
        m_eggs = value.AsBool(false);
}

void OctopusNestBuildingEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw8(stream, m_eggs ? 1 : 0);
    FileUtils::WriteFloat32(stream, m_stamp);
    FileUtils::WriteInt(stream, m_clutchCount);
    BattleEntity::SaveState(stream);
}

bool OctopusNestBuildingEntity::LoadState(IByteStream& stream)
{
    uint8_t eggs = 0;
    float stamp = 0.0f;
    int32_t clutch = 0;
    // Reads into locals first, so a record that ends early leaves the nest's own fields unchanged.
    if (!FileUtils::ReadRaw8(stream, eggs) || !FileUtils::ReadFloat32(stream, stamp) ||
        !FileUtils::ReadInt(stream, clutch))
        return false;
    m_eggs = eggs != 0;
    m_stamp = stamp;
    m_clutchCount = clutch;
    if (!BattleEntity::LoadState(stream))
        return false;
    // Runs after the base record so that the template decides the maximum; the current health is
    // not touched here.
    SetMaxHealth(TemplateFloat(Prop_healt, 0.0f, kDefaultHealth));
    return true;
}
