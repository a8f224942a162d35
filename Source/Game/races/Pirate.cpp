// The common pirate: its aggro area, its day and night looks, the ship level's scaling, its
// target search, its doom and its record.
#include "Source/Game/races/Pirate.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <string>

REGISTER_GAME_OBJECT(Pirate)

namespace
{
// The dwarves' kind in the object quadtree, and their type codes.
constexpr uint32_t kDwarfMask = 32;
QuadTrees::QuadTree::PointList s_pirateScan;
std::vector<Pirate*> s_pirates;

bool IsDwarfType(int32_t type) { return type == 1 || type == 35874 || type == 41; }

float FactorOr(const String& text, float fallback)
{
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value == 0.0f ? fallback : value;
}
} // namespace

Pirate::Pirate(const String& kindName, World* world) : BaseMob(kindName, world)
{
    SetTypeCode(kTypeCode);
    s_pirates.push_back(this);
}

Pirate::~Pirate() { s_pirates.erase(std::remove(s_pirates.begin(), s_pirates.end(), this), s_pirates.end()); }

const std::vector<Pirate*>& Pirate::GetAll() { return s_pirates; }

TiXmlElement* Pirate::LoadParams()
{
    TiXmlElement* definition = BaseMob::LoadParams();
    m_nightSkins.clear();
    for (const String& skin : Tokenize(std::string(GetParam("night_skins").c_str()), ','))
        if (!skin.empty())
            m_nightSkins.push_back(skin);
    m_levelupHealth = FactorOr(GetParam("levelup_healt"), 0.5f);
    m_levelupDamage = FactorOr(GetParam("levelup_damage"), 0.5f);
    return definition;
}

BBox Pirate::CollectAggroArea()
{
    BBox area;
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        for (GameObject* marker : objects->FindByName(String(kAggroMarkerName)))
            if (marker)
                area.Expand(marker->GetTransform()->GetPosition());
    return area;
}

bool Pirate::IsNightNow() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    return world && world->GetDayPhase() == kNightPhase;
}

String Pirate::SkinFor(bool night) const
{
    const std::vector<String>& skins = GetSkins();
    if (m_skinIndex < 0 || m_skinIndex >= static_cast<int32_t>(skins.size()))
        return String();
    if (night)
    {
        if (m_skinIndex < static_cast<int32_t>(m_nightSkins.size()))
            return m_nightSkins[static_cast<size_t>(m_skinIndex)];
        if (!m_nightListReported)
        {
            const_cast<Pirate*>(this)->m_nightListReported = true;
            CoreServices::Log(CoreServices::kWarning,
                              std::string("Pirate \"") + GetCreatureName().Text().c_str() +
                                  "\": \"night_skins\" is shorter than \"skins\"; the day skin stays");
        }
    }
    return skins[static_cast<size_t>(m_skinIndex)];
}

void Pirate::ApplyLook(bool night)
{
    m_nightSkin = night;
    const String skin = SkinFor(night);
    if (!skin.empty())
    {
        SetSkin(skin);
        ApplySkin();
    }
}

void Pirate::ScaleByLevel(float level, float healthFactor, float damageFactor, bool scaleMaxHealth, float& maxHealth,
                          float& health, float& damage)
{
    const float fraction = maxHealth > 0.0f ? health / maxHealth : 1.0f;
    if (scaleMaxHealth)
        maxHealth *= (level - 1.0f) * healthFactor + 1.0f;
    if (maxHealth > kMaxHealthCap)
        maxHealth = kMaxHealthCap;
    health = maxHealth * fraction;
    damage *= (level - 1.0f) * damageFactor + 1.0f;
}

void Pirate::Start()
{
    BaseMob::Start();
    m_aggroArea = CollectAggroArea();
    if (!GetSkins().empty())
    {
        if (m_skinIndex == -1)
            m_skinIndex = Random::Int(static_cast<int>(GetSkins().size()));
        ApplyLook(IsNightNow());
    }
    const float level = Blackboard::GetValue(HashString(kShipLevel)).AsFloat(0.0f);
    float maxHealth = GetMaxHealth();
    float health = GetHealth();
    float damage = GetAttack();
    ScaleByLevel(level, m_levelupHealth, m_levelupDamage, !IsLoadedFromSave(), maxHealth, health, damage);
    SetMaxHealth(maxHealth);
    SetHealth(health);
    SetAttack(damage);
    m_tasks = new TaskBehaviour();
    m_tasks->SetSaveable(false);
    AddComponent(m_tasks);
    if (m_doomed)
        Die();
}

void Pirate::Update(float dt)
{
    BaseMob::Update(dt);
    if (!m_tasks || m_skinIndex < 0 || m_skinIndex >= static_cast<int32_t>(GetSkins().size()) || m_changePending ||
        m_nightSkin == IsNightNow())
        return;
    m_changePending = true;
    const int32_t delay = Random::Range(1000, 20000);
    // The transformation effect is not drawn yet: the change itself comes at its moment.
    m_tasks->GetScheduler().Schedule([delay] { return std::chrono::milliseconds(delay); },
                                     [this](tsc::TaskContext) {
                                         m_changePending = false;
                                         ApplyLook(IsNightNow());
                                     });
}

IEnemyBase* Pirate::FindTarget()
{
    const vec2f position = GetTransform()->GetPosition();
    if (!m_aggroArea.IsValid() || !m_aggroArea.Contains(position))
        return nullptr;
    EnemyManager::Instance();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!tree || !world)
        return nullptr;
    const int32_t size = world->GetCellSize() > 0 ? world->GetCellSize() : 60;
    const vec2i cell = GetCell();
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(size),
                       (static_cast<float>(cell.y) + 0.5f) * static_cast<float>(size));
    s_pirateScan.clear();
    tree->QueryRadius(centre, static_cast<float>(GetRadius() * size), s_pirateScan, kDwarfMask);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kTargetReachSq;
    for (QuadTrees::IQuadTreePoint* point : s_pirateScan)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!object || !IsDwarfType(object->GetType()) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        const int64_t distance = object->CellDistanceSqTo(cell);
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}

void Pirate::Doom()
{
    if (IsGone() || m_doomed)
        return;
    m_doomed = true;
    if (!m_tasks)
        return;
    const int32_t delay = Random::Range(1000, 10000);
    m_tasks->GetScheduler().Schedule([delay] { return std::chrono::milliseconds(delay); },
                                     [this](tsc::TaskContext) { Kill(); });
}

void Pirate::SaveState(IByteStream& stream)
{
    BaseMob::SaveState(stream);
    FileUtils::WriteRaw8(stream, m_doomed ? 1 : 0);
}

bool Pirate::LoadState(IByteStream& stream)
{
    if (!BaseMob::LoadState(stream))
        return false;
    uint8_t doomed = 0;
    if (!FileUtils::ReadRaw8(stream, doomed))
        return false;
    m_doomed = doomed != 0;
    return true;
}
