// The fish's hooked state, bait, suffocation and catch table, and its row of the creature factory.
#include "Source/Game/races/Fish.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <cmath>

namespace
{
// The fish kinds' row: the species that the row makes later derives from the fish.
[[maybe_unused]] const bool s_fishRow = MonstersManager::RegisterSpecies(
    "fish", [](const String& kind, World* world) -> Creature* { return new Fish(world, kind); });
} // namespace

Fish::Fish(World* world, const String& kindName) : Creature(kindName, world)
{
    SetTypeCode(kTypeFish);
    SetWaterImmune(true);
}

bool Fish::Hook(const vec2f& point)
{
    if (IsDead() || GetState() == kStateDead)
        return false;
    m_hasBait = false;
    m_dryTimer = 0.0f;
    SetState(kStateHooked);
    SetPosition(point);
    SetVelocity(vec2f(0.0f, 0.0f));
    return true;
}

void Fish::OnBait(const vec2i& cell)
{
    if (IsDead() || GetState() == kStateDead || GetState() == kStateHooked)
        return;
    m_hasBait = true;
    m_baitCell = cell;
}

void Fish::Update(float dt)
{
    if (IsDead() || GetState() == kStateDead)
    {
        Creature::Update(dt);
        return;
    }
    if (GetState() == kStateHooked)
    {
        m_dryTimer += dt;
        if (m_dryTimer > kHookedTime)
        {
            m_dryTimer = 0.0f;
            SetState(kStateStanding);
            SetActivity(kActivityNone);
        }
        return;
    }
    if (Suffocate(dt))
        return;
    if (m_hasBait)
    {
        SwimToBait(dt);
        return;
    }
    Creature::Update(dt);
}

bool Fish::IsInWaterCell() const
{
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    if (!world)
        return true;
    const CellPos cell = IGameWorld::Of(world)->PointToCell(GetPosition());
    return Water::GetWaterLevel(*world, cell) > 0;
}

bool Fish::Suffocate(float dt)
{
    if (IsInWaterCell())
    {
        m_dryTimer = 0.0f;
        return false;
    }
    m_dryTimer = m_dryTimer <= 0.0f ? 1.0f : m_dryTimer + dt;
    if (m_dryTimer <= kSuffocation)
        return false;
    m_hasBait = false;
    Die();
    return true;
}

void Fish::SwimToBait(float dt)
{
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld() ? GetMoveWorld() : CurrentWorld);
    const float size = grid ? static_cast<float>(grid->GetCellSize()) : 1.0f;
    const vec2f target((static_cast<float>(m_baitCell.x) + 0.5f) * size,
                       (static_cast<float>(m_baitCell.y) + 0.5f) * size);
    const vec2f& at = GetPosition();
    const float dx = target.x - at.x;
    const float dy = target.y - at.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance <= kBaitReach || !(dt > 0.0f))
    {
        if (distance <= kBaitReach)
        {
            m_hasBait = false;
            SetVelocity(vec2f(0.0f, 0.0f));
        }
        return;
    }
    const float speed = GetWalkSpeed() > 0 ? static_cast<float>(GetWalkSpeed()) : kDefaultSwimSpeed;
    const float step = std::min(speed * dt, distance);
    SetPosition(vec2f(at.x + dx / distance * step, at.y + dy / distance * step));
    if (dx != 0.0f)
        SetFacing(dx > 0.0f ? 1 : -1);
}

std::vector<Fish::CatchKind> Fish::LoadCatchTable()
{
    std::vector<CatchKind> table;
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    TiXmlElement* root = loader ? loader->creatures.RootElement() : nullptr;
    for (TiXmlElement* creature = root ? root->FirstChildElement("creature") : nullptr; creature;
         creature = creature->NextSiblingElement("creature"))
    {
        if (creature->FirstChildElement("disabled"))
            continue;
        // A name defined twice counts once: by the definition its lookups find.
        const String name = XmlParam::GetString(creature, "name", String());
        if (name.empty() || loader->creatureIndex[HashString(name)] != creature)
            continue;
        if (XmlParam::ReadString(creature, "params/ai", String()) != "fish")
            continue;
        table.push_back(CatchKind{name, XmlParam::ReadBool(creature, "params/deep", false)});
    }
    return table;
}

void Fish::CollectCatchKinds(bool deep, std::vector<String>& out)
{
    for (const CatchKind& kind : LoadCatchTable())
        if (kind.deep == deep)
            out.push_back(kind.name);
}
