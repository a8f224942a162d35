// The scorpion sphinx: its definition, its waking on the altar, the fight timers and events, the
// allies it calls, the dwarves it knocks over, its death and its record.
#include "Source/Game/races/ScorpioSphinx.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/ScorpioBaseEntity.h"
#include "Source/Game/objects/DestroyDurationBehaviour.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

// Runs a stationary boss whose behaviour is split between animation states and skeleton events.
// The altar's hook takes it out of sleep, and while it is idle the fight timers fill the spawn
// queue or the target list and start the matching animation. That animation's event, picked up in
// Update, schedules a task that empties the list from the back, one entry per run. Instantiate has
// to come first, because it creates the animation and task components the rest works through. When
// health reaches zero, Die ends the cycle.
REGISTER_GAME_OBJECT(ScorpioSphinx)

namespace
{
void OnAltarShow(GameObject* child)
{
    // The hook passes a plain GameObject, so a null child or one of another type fails the cast
    // and is left alone.
    if (auto* sphinx = dynamic_cast<ScorpioSphinx*>(child))
        sphinx->WakeUp();
}

// The altar tells its sphinx from program start on.
const bool kRiderHookInstalled = (ScorpioBaseEntity::SetRiderShowHook(&OnAltarShow), true);

// The objects of a target scan, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_sphinxScan;

// Whole-number division: 60 units, also used when there is no Config, give 30, and an odd size
// such as 65 gives 32.
int32_t SphinxHalfBlock()
{
    const Config* config = Config::InstanceIfExists();
    return (config ? config->blocksize : 60) / 2;
}

void SphinxPlay(const ScorpioSphinx& sphinx, const char* sound)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(sound), sphinx.GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}
} // namespace

ScorpioSphinx::ScorpioSphinx() { AddTag(ScorpioBaseEntity::kBossTag); }

ScorpioSphinx::~ScorpioSphinx() = default;

bool ScorpioSphinx::IsInState(const char* name) const
{
    return m_animation && m_animation->GetCurrentState() == HashString(name);
}

void ScorpioSphinx::SetAnimationState(const char* name)
{
    if (m_animation)
        m_animation->SetState(HashString(name));
}

void ScorpioSphinx::Instantiate()
{
    MobGameObject::Instantiate();
    m_animation = new AnimationBehaviour();
    AddComponent(m_animation);
    m_tasks = new TaskBehaviour();
    AddComponent(m_tasks);
    const TiXmlElement* definition = FindDefinition();
    // Both components exist by now, so without a definition the sphinx still has them, but it
    // keeps the header's defaults and gets no states or allies here.
    if (!definition)
        return;

    // "healt" (10 for 0) and "attack" (0.5 for 0) are read by the mob itself.
    const String interval = GetParamValue(HashString("assaul_interval"));
    // "3|6" becomes x = 3 and y = 6, the shortest and longest wait in minutes; RunFightTimers
    // turns the draw into seconds.
    m_assaultInterval = interval.empty() ? vec2f(3.0f, 6.0f) : interval.ToVec2f('|');
    const int32_t count =
        static_cast<int32_t>(std::strtol(GetParamValue(HashString("assaults_count")).c_str(), nullptr, 10));
    // strtol gives 0 for missing or non-numeric text, so both end up as 10. A negative count is
    // kept, and QueueAllies then ignores the assault.
    m_assaultCount = count == 0 ? 10 : count;
    const String luminate = GetParamValue(HashString("self_luminate"));
    if (SpineAnimationEntity* skeleton = GetSpineEntity(); skeleton && !luminate.empty())
        for (const String& slot : Tokenize(std::string(luminate.c_str()), ','))
            skeleton->SetSlotColorEnabled(HashString(slot), true);

    if (const TiXmlElement* states = definition->FirstChildElement("animation_states"))
        m_animation->LoadStates(engXmlNode(states));
    m_animation->SetSkeleton(GetSpineEntity());

    if (const TiXmlElement* allies = definition->FirstChildElement("allies"))
        for (const TiXmlElement* ally = allies->FirstChildElement(); ally; ally = ally->NextSiblingElement())
        {
            const char* name = ally->Attribute("name");
            double weight = 0.0;
            ally->Attribute("weight", &weight);
            const char* type = ally->Attribute("type");
            // Only the exact type "defend" makes a defender; a missing or different type makes an
            // assaulter. A missing weight stays 0.
            auto& list = type && std::string(type) == "defend" ? m_defenders : m_assaulters;
            list.emplace_back(String(name ? name : ""), static_cast<float>(weight));
        }
}

void ScorpioSphinx::Start()
{
    MobGameObject::Start();
    // The flag is part of the record, so a sphinx already loaded as started keeps its saved facing
    // and is not put back to sleep.
    if (m_started)
        return;
    m_started = true;
    SetAnimationState(kSleep);
    // Facing the colony: its home column to the right faces right; the home column itself (left
    // open) faces right as everything else treats a facing of +1.
    if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
    {
        const CellPos cell = world->PointToCell(GetTransform()->GetPosition());
        SetFacing(world->GetHomeCell().x < cell.x ? -1.0f : 1.0f);
    }
}

void ScorpioSphinx::WakeUp() { SetAnimationState(kSleepIdle); }

void ScorpioSphinx::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // Counted in every state and for any amount, even 0. Hits taken while the timers stand still
    // add up until the sphinx is idle again.
    MobGameObject::ApplyDamage(attacker, amount, kind);
    ++m_hits;
}

void ScorpioSphinx::Update(float dt)
{
    MobGameObject::Update(dt);
    // The facing is the sign of the horizontal scale, so -1 mirrors the sphinx. Its children get
    // the same scale every frame, which overwrites a scale set on them elsewhere.
    const vec2f scale(GetFacing(), 1.0f);
    GetTransform()->SetScale(scale);
    for (Transform* child : GetTransform()->GetChildren())
        if (child)
            child->SetScale(scale);

    if (SpineAnimationEntity* skeleton = GetSpineEntity())
    {
        // Held as a copy while it is handled and cleared afterwards, so that the same event is not
        // acted on again in the next frame.
        const String event = skeleton->GetCurrentEvent();
        if (!event.empty())
        {
            HandleEvent(event);
            skeleton->ClearCurrentEvent();
        }
    }
    if (!m_animation)
        return;
    // In the other states the countdowns stand still, so time spent in "attack" or "spawn_allies"
    // does not bring the next assault closer.
    if (IsInState(kIdle))
        RunFightTimers(dt);
    // Two guards keep the death from running again: m_dying for this session, and the state,
    // because m_dying is not part of the record.
    if (!m_dying && !IsInState(kDie) && GetHealth() <= 0.0f)
        Die();
}

void ScorpioSphinx::HandleEvent(const String& name)
{
    // The definition chooses these event names. The empty test means that a parameter left out
    // matches nothing.
    const auto named = [this, &name](const char* key) {
        const String& value = GetParamValue(HashString(key));
        return !value.empty() && value == name;
    };
    if (named("scream_event"))
        SphinxPlay(*this, "sphinx_scream");
    else if (name == "attack")
    {
        if (m_targets.empty() || !m_tasks)
            return;
        SphinxPlay(*this, "sphinx_attack");
        // The first knock comes after 100 ms and each repeat waits as long again, so three targets
        // are hit at about 100, 200 and 300 ms.
        m_tasks->GetScheduler().Schedule([] { return std::chrono::milliseconds(kKnockDelayMs); },
                                         [this](tsc::TaskContext context) { KnockNextTarget(std::move(context)); });
    }
    else if (named("quake_event"))
    {
        if (AnimationContainer* camera = EarthQuakeBehaviour::GetCamera())
            camera->AddAnimation(new AniShake(5.0f, 2.0f, 0.3f, 0));
    }
    else if (named("spawn_event") && !m_spawnQueue.empty() && m_tasks)
    {
        SphinxPlay(*this, "sphinx_burp");
        MakeSpawnEffect();
        // The 1500 ms are shared out over the queue as it stands now: 10 allies come 150 ms apart,
        // 2 come 750 ms apart. The branch's test for an empty queue also rules out a division by
        // zero. The lambda holds the delay by value, so the pace stays the same while the queue
        // shrinks.
        const auto delay =
            std::chrono::milliseconds(static_cast<int64_t>(kSpawnSpreadMs / static_cast<float>(m_spawnQueue.size())));
        m_tasks->GetScheduler().Schedule([delay] { return delay; },
                                         [this](tsc::TaskContext context) { SpawnNextAlly(std::move(context)); });
    }
}

void ScorpioSphinx::RunFightTimers(float dt)
{
    m_defendTimer -= dt;
    m_assaultTimer -= dt;
    m_scanTimer -= dt;
    // One defender for every three hits, rounded down: 7 hits call 2, while 1 or 2 hits call none;
    // the count and the timer start over either way. Without hits the timer runs on below zero, so
    // a hit after a long quiet spell is dealt with on the next idle frame.
    if (m_defendTimer <= 0.0f && m_hits > 0)
    {
        QueueAllies(true, m_hits / 3);
        m_defendTimer = m_defendInterval;
        m_hits = 0;
    }
    if (m_assaultTimer <= 0.0f)
    {
        QueueAllies(false, m_assaultCount);
        const float u = Random::Float();
        // For 3|6 and u = 0.5 this is (0.5 * 3 + 3) * 60 = 270 seconds. A new sphinx starts with
        // the timer at 0 and so calls its first assault on its first idle frame.
        m_assaultTimer = (u * (m_assaultInterval.y - m_assaultInterval.x) + m_assaultInterval.x) * 60.0f;
    }
    if (m_scanTimer <= 0.0f)
    {
        const float u = Random::Float();
        const float sign = static_cast<float>(2 * Random::Int(2) - 1);
        // Ten seconds, shifted by up to a fifth either way: u = 0.5 with sign -1 gives 10 - 1 = 9
        // seconds.
        m_scanTimer = m_defendInterval + u * (m_defendInterval * 0.2f) * sign;
        ScanTargets();
    }
}

void ScorpioSphinx::ScanTargets()
{
    // Targets left from the previous scan are dropped, even those that were not knocked over yet.
    m_targets.clear();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return;
    s_sphinxScan.clear();
    tree->QueryRadius(GetTransform()->GetPosition(), kScanRadius, s_sphinxScan, kDwarfLayer);
    for (QuadTrees::IQuadTreePoint* point : s_sphinxScan)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!object || !object->IsAlive() || object->IsOutOfReach())
            continue;
        if (Random::Float() <= kTargetChance)
            m_targets.push_back(object);
    }
    if (!m_targets.empty())
        SetAnimationState(kAttack);
}

void ScorpioSphinx::QueueAllies(bool defend, int32_t count)
{
    if (count <= 0)
        return;
    std::vector<NameWeight> list;
    for (const auto& [name, weight] : defend ? m_defenders : m_assaulters)
        list.emplace_back(name, weight);
    // New kinds go behind those still waiting, and the back is taken first. If no ally of the
    // wanted sort is defined, empty names are queued: the animation and its pacing still run, but
    // SpawnNextAlly creates nothing for them.
    for (int32_t i = 0; i < count; ++i)
        m_spawnQueue.push_back(list.empty() ? String() : RandomNameByWeight(list, String()));
    SetAnimationState(kSpawnAllies);
}

vec2f ScorpioSphinx::SpawnPoint()
{
    vec2f point = GetTransform()->GetPosition() + vec2f(0.0f, static_cast<float>(SphinxHalfBlock()));
    if (SpineAnimationEntity* skeleton = GetSpineEntity())
    {
        const String& bone = GetParamValue(HashString("spawn_bone"));
        // The side argument follows the facing, so that the bone's offset is mirrored together
        // with the skeleton.
        if (!bone.empty())
            point = point + skeleton->GetBonePosition(bone.c_str(), GetFacing() < 0.0f ? -1 : 1, 1.0f);
    }
    return point;
}

void ScorpioSphinx::SpawnNextAlly(tsc::TaskContext context)
{
    // Another spawn event can start a second task on the same queue, so it may already be empty
    // when this one runs.
    if (m_spawnQueue.empty())
        return;
    const String kind = m_spawnQueue.back();
    // Taken out before the creation is tried, so a kind that cannot be made does not keep the task
    // repeating.
    m_spawnQueue.pop_back();
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (registry && world && !kind.empty())
    {
        const CellPos cell = world->PointToCell(GetTransform()->GetPosition());
        if (Creature* ally = registry->CreateCreature(kind, vec2i(cell.x, cell.y), true, nullptr))
        {
            // Creation puts the ally in the sphinx's cell; this moves it on to the exact spawn
            // point, where it appears and is pushed the way the sphinx faces.
            ally->PlaceAtPoint(SpawnPoint());
            ally->SpawnAppear(0.5f);
            ally->AddImpulse(vec2f(GetFacing() * 50.0f, 0.0f));
        }
    }
    if (!m_spawnQueue.empty())
        context.Repeat();
}

void ScorpioSphinx::KnockNextTarget(tsc::TaskContext context)
{
    if (m_targets.empty())
        return;
    IEnemyBase* target = m_targets.back();
    m_targets.pop_back();
    // Only a target the attackable registry still holds is touched.
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // The address is looked up before anything reads the object. The dynamic_cast does read it, so
    // it must stay behind this test: a dwarf may have gone since the scan.
    if (enemies && enemies->IsActive(target))
        if (auto* creature = dynamic_cast<AI*>(target))
        {
            creature->AddImpulse(vec2f(Random::Int(2) == 0 ? 20.0f : -20.0f, 50.0f));
            creature->SetState(AI::kStateFalling);
        }
    if (!m_targets.empty())
        context.Repeat();
}

void ScorpioSphinx::MakeSpawnEffect()
{
    auto* effect = new GameObject(true, false);
    effect->GetTransform()->SetParent(GetTransform());
    effect->GetTransform()->SetPosition(GetTransform()->GetPosition());
    effect->GetTransform()->SetScale(GetTransform()->GetScale());
    effect->AddComponent(new DestroyDurationBehaviour(1.0f));
    effect->AddComponent(new BoneAttachBehaviour(GetSpineEntity(), GetParamValue(HashString("spawn_bone")),
                                                 vec2f(0.0f, static_cast<float>(SphinxHalfBlock()))));
    auto* play = new EffectPlayBehaviour();
    // The parameters are filled in before the component is added, so it already has them when it
    // is attached.
    play->GetParams().Get(HashString("effect")) = GetParamValue(HashString("spawn_effect"));
    play->GetParams().Get(HashString("loop")) = String("true");
    play->GetParams().Get(HashString("time")) = String("5");
    effect->AddComponent(play);
}

void ScorpioSphinx::Die()
{
    m_dying = true;
    SphinxPlay(*this, "sphinx_death");
    Blackboard::SetValue(HashString(kTornadoOff), SimpleVariant(true));
    SetAnimationState(kDie);
    SetLifeTime(kDeathLife);
    DropResources();
    // Null until the menus register their hook, in which case the death goes on without a banner.
    if (s_bossDeath)
        s_bossDeath(GetBestiaryName());
    StoreAchievements::SetAchievement(kAchievement);
}

void ScorpioSphinx::SaveState(IByteStream& stream)
{
    // LoadState reads these fields in the same order and widths, with the mob's record last; a
    // change here needs the same change there and a new version check.
    FileUtils::WriteFloat32(stream, GetFacing());
    FileUtils::WriteRaw8(stream, m_started ? 1 : 0);
    FileUtils::WriteFloat32(stream, m_assaultTimer);
    FileUtils::WriteFloat32(stream, m_defendTimer);
    FileUtils::WriteInt(stream, m_hits);
    MobGameObject::SaveState(stream);
}

bool ScorpioSphinx::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species carry the plain mob's record.
    if (version >= SaveVersion::kSkeletonRecordsMissing && version < SaveVersion::kSkeletonRecords)
        return MobGameObject::LoadState(stream);
    // Read into locals first, so a record that breaks off within these five fields leaves the
    // sphinx's own values unchanged.
    float facing = 1.0f;
    uint8_t started = 0;
    float assault = 0.0f;
    float defend = 0.0f;
    int32_t hits = 0;
    if (!FileUtils::ReadFloat32(stream, facing) || !FileUtils::ReadRaw8(stream, started) ||
        !FileUtils::ReadFloat32(stream, assault) || !FileUtils::ReadFloat32(stream, defend) ||
        !FileUtils::ReadInt(stream, hits))
        return false;
    SetFacing(facing);
    m_started = started != 0;
    m_assaultTimer = assault;
    m_defendTimer = defend;
    m_hits = hits;
    return MobGameObject::LoadState(stream);
}
