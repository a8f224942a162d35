// The kraken's tentacles: their actions, the strike and its knock-back, the catch, the swallow and
// the release, the shared health of a group, the cut and the regrowth, and the static limbs.
#include "Source/Game/races/KrakenTentacles.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cmath>

REGISTER_GAME_BEHAVIOUR(KrakenTentacles)

namespace
{
// Half a block in whole units: a block size of 60 gives 30, and an odd one rounds down, so 45
// gives 22. Without a Config the block counts as 60.
int32_t TentacleHalfBlock()
{
    const Config* config = Config::InstanceIfExists();
    return (config ? config->blocksize : 60) / 2;
}

// Zero stands for "not set" here: an absent value, one that reads as 0 and a written 0 all give
// the fallback. So an attack_chance of 0 yields 0.8, and a param that must be nearly off needs a
// small value other than 0.
float TentacleParamOr(const GameBehaviour& limb, const char* name, float fallback)
{
    const String& text = limb.GetParam(HashString(name));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value != 0.0f ? value : fallback;
}

void TentaclePlay(const GameBehaviour& limb, const char* sound)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(sound), limb.GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// A null enemy is fine here: the dynamic_cast of null gives null and nothing is posted. ReleaseAll
// relies on this when a held creature is already gone.
void Deliver(IEnemyBase* enemy, const char* message)
{
    if (auto* receiver = dynamic_cast<MsgExchange*>(enemy))
        receiver->Post(String(message));
}

// Puts a held creature at the point, upright.
void PlaceHeld(IEnemyBase* enemy, GameObject* object, const vec2f& point)
{
    if (auto* creature = dynamic_cast<AI*>(enemy))
    {
        creature->PlaceAtPoint(point);
        creature->SetRotation(0.0f);
    }
    else if (object)
    {
        object->GetTransform()->SetPosition(point);
        object->GetTransform()->SetRotation(0.0f);
    }
}
} // namespace

// ---- Held references ----

KrakenHeldRef::KrakenHeldRef(IEnemyBase* enemy, GameObject* object) : m_enemy(enemy), m_object(object) { Attach(); }

// The object knows its safe references by their address, so a move has to sign off the old address
// and sign on the new one. Detach comes before Reset because it needs the object pointer that
// Reset clears; afterwards the emptied source has nothing left to remove when it is destroyed.
KrakenHeldRef::KrakenHeldRef(KrakenHeldRef&& other) noexcept
    : m_enemy(other.m_enemy), m_object(other.m_object), m_oldLayer(other.m_oldLayer)
{
    other.Detach();
    other.Reset();
    Attach();
}

KrakenHeldRef& KrakenHeldRef::operator=(KrakenHeldRef&& other) noexcept
{
    // Without this check a self-move would reset its own pointers and lose the creature.
    if (this == &other)
        return *this;
    Detach();
    m_enemy = other.m_enemy;
    m_object = other.m_object;
    m_oldLayer = other.m_oldLayer;
    other.Detach();
    other.Reset();
    Attach();
    return *this;
}

KrakenHeldRef::~KrakenHeldRef() { Detach(); }

// An enemy without a game object can't be watched, so its pointer is dropped at once and Get
// returns null from the start.
void KrakenHeldRef::Attach()
{
    if (m_object)
        static_cast<SafeRefContainer*>(m_object)->AddRef(this);
    else
        m_enemy = nullptr;
}

void KrakenHeldRef::Detach()
{
    if (m_object)
        static_cast<SafeRefContainer*>(m_object)->RemoveRef(this);
}

// Covers the time between an object being marked destroyed and its deletion, when the pointer is
// still set but the creature must no longer be touched.
IEnemyBase* KrakenHeldRef::Get() const { return m_object && !m_object->IsDestroyed() ? m_enemy : nullptr; }

GameObject* KrakenHeldRef::GetObject() const { return m_object && !m_object->IsDestroyed() ? m_object : nullptr; }

// ---- The tentacle ----

KrakenTentacles::KrakenTentacles() = default;

KrakenTentacles::~KrakenTentacles() = default;

void KrakenTentacles::Awake()
{
    KrakenPart::Awake();
    Kraken* kraken = GetKraken();
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (kraken && objects)
    {
        auto* sensor = new EnemySensorBehaviour();
        objects->CreateObjectWithBehaviour(sensor, String(), false);
        m_sensor = sensor;
        if (GameObject* object = sensor->GetOwner())
        {
            object->SetSaveable(false);
            object->GetTransform()->SetParent(GetTransform());
            // Offset and size are written in cells as "x|y" and scaled to units: with a cell of
            // 60, an offset of "2|-1" puts the area 120 and -60 units from the kraken's position.
            const float cell = static_cast<float>(Transform::ConfiguredCellSize());
            const vec2f offset = Text("attack_area_offset").ToVec2f('|');
            const vec2f size = Text("attack_area_size").ToVec2f('|');
            const vec2f at = kraken->GetTransform()->GetPosition() + offset * cell;
            object->GetTransform()->SetPosition(at);
            object->GetSizeRect().SetSize(size * cell);
            object->GetSizeRect().SetPosition(at);
        }
    }

    m_attackWaterVelocity = TentacleParamOr(*this, "attack_water_velocity", 2.0f);
    // The cast cuts off the fraction, so both times work in whole seconds: 2.9 becomes 2.
    m_regrowthTime = static_cast<int32_t>(TentacleParamOr(*this, "regrowth_time", 30.0f));
    m_attackChance = TentacleParamOr(*this, "attack_chance", 0.8f);
    m_catchTime = static_cast<int32_t>(TentacleParamOr(*this, "catch_time", 30.0f));
    m_damageResist = TentacleParamOr(*this, "damage_resist", 1.0f);
    m_staticPart = Text("static_part") == "true";

    m_actions.clear();
    const engXml* config = GetConfigDocument();
    if (config && config->GetRoot().IsValid())
        if (const TiXmlElement* actions = config->GetRoot().GetChild("actions").Element())
            for (const TiXmlElement* entry = actions->FirstChildElement(); entry; entry = entry->NextSiblingElement())
            {
                const char* name = entry->Attribute("name");
                // An entry without a weight keeps 0 and so is never picked by ChooseFrom while
                // another weight is positive.
                double weight = 0.0;
                entry->Attribute("weight", &weight);
                m_actions.emplace_back(HashString(name ? name : ""), static_cast<float>(weight));
            }
}

// Without a kraken the siblings, catch point and holder stay unset, which the later methods check
// for. The sibling list is taken once, from the tentacles the kraken knows at this moment; one
// that joins later would not share the group's health.
void KrakenTentacles::Start()
{
    KrakenPart::Start();
    Kraken* kraken = GetKraken();
    if (!kraken)
        return;
    SetAnimationState(kIdle);
    m_siblings.clear();
    for (KrakenTentacles* tentacle : kraken->GetTentacles())
        if (tentacle->GetGroup() == GetGroup())
            m_siblings.push_back(tentacle);

    const vec2f half(0.0f, static_cast<float>(TentacleHalfBlock()));
    auto* catchPoint = new GameObject(true, false);
    catchPoint->GetTransform()->SetParent(kraken->GetTransform());
    catchPoint->AddComponent(new BoneAttachBehaviour(kraken->GetSkeleton(), Text("catch_bone"), half));
    m_catchPoint.Set(catchPoint);
    auto* holder = new GameObject(true, false);
    holder->GetTransform()->SetPosition(kraken->GetTransform()->GetPosition());
    holder->GetTransform()->SetParent(kraken->GetTransform());
    m_holder.Set(holder);
}

// The base call comes first because it runs the scheduler and moves the limb to its bone. A
// regrowth task that fires there has its new health seen by the checks below in the same frame,
// and the side is worked out from the current position.
void KrakenTentacles::Update(float dt)
{
    KrakenPart::Update(dt);
    Kraken* kraken = GetKraken();
    if (!GetAnimation() || !kraken)
        return;
    const float dx = GetTransform()->GetPosition().x - kraken->GetTransform()->GetPosition().x;
    // The side points away from the kraken's centre and gives the knock-back its direction;
    // straight above or below it is 0, so the push is only vertical.
    m_side = dx > 0.0f ? 1.0f : (dx < 0.0f ? -1.0f : 0.0f);

    // A static limb leaves here, so it never starts an action, takes a skeleton event or enters
    // the cut states.
    if (m_staticPart)
    {
        SetHealth(kraken->GetHealt());
        SetMaxHealth(kraken->GetMaxHealt());
        return;
    }

    // The tests run from left to right, so the area is searched only once the limb is idle, alive,
    // allowed to attack and has won its roll. The cooldown belongs to the body: one limb starting
    // an action resets it for all of them.
    if (IsInState(kIdle) && GetHealth() > 0.0f && kraken->CanAttack() && RandomChance(dt) && m_sensor &&
        m_sensor->HasEnemyNear(kDwarfLayer))
    {
        const HashString action = ChooseAction(HashString(kAttack));
        kraken->ResetAttackCooldown();
        GetAnimation()->SetState(action);
    }

    // Events come before the health check, so a creature caught in the frame in which the limb is
    // found dead is let go again just below.
    HandleSkeletonEvent();

    // This runs on every frame while the limb is cut, when ReleaseAll finds its lists empty. The
    // state test lets the cut animation and the blood start only on entry. Each sibling gets here
    // in its own Update, since the health it reads is shared.
    if (GetHealth() <= 0.0f)
    {
        SetMarked(false);
        ReleaseAll();
        if (!IsInState(kCut) && !IsInState(kCutIdle))
        {
            SetAnimationState(kCut);
            if (kraken->GetSkeleton() && GetTransform()->GetParent())
                MakeBlood();
        }
    }
    else if (IsInState(kCutIdle))
        SetAnimationState(kCutRegen);
}

// Needs a kraken, which is used unchecked; Update calls this only after testing for the kraken and
// its skeleton.
void KrakenTentacles::MakeBlood()
{
    Kraken* kraken = GetKraken();
    auto* blood = new GameObject(true, false);
    blood->GetTransform()->SetParent(kraken->GetTransform());
    blood->GetTransform()->SetPosition(GetTransform()->GetPosition());
    blood->AddComponent(new BoneAttachBehaviour(kraken->GetSkeleton(), Text("blood_bone"),
                                                vec2f(0.0f, static_cast<float>(TentacleHalfBlock()))));
    auto* play = new EffectPlayBehaviour();
    play->GetParams().Get(HashString("effect")) = Text("blood_effect");
    play->GetParams().Get(HashString("time")) = String("10");
    blood->AddComponent(play);
}

// The skeleton belongs to the body and its event is seen by all limbs. An event is cleared only by
// the limb whose params name it, so it acts once and others stay for the limb they are meant for.
// If two limbs name the same event, the first to update takes it.
void KrakenTentacles::HandleSkeletonEvent()
{
    Kraken* kraken = GetKraken();
    SpineAnimationEntity* skeleton = kraken ? kraken->GetSkeleton() : nullptr;
    if (!skeleton || skeleton->GetCurrentEvent().empty())
        return;
    const String& event = skeleton->GetCurrentEvent();
    const auto named = [this, &event](const char* key) {
        const String& value = Text(key);
        return !value.empty() && value == event;
    };
    if (named("event_attack"))
    {
        OnAttackEvent();
        skeleton->ClearCurrentEvent();
    }
    else if (named("event_catch"))
    {
        CatchCreature();
        skeleton->ClearCurrentEvent();
    }
    else if (named("event_catch_eat_end"))
    {
        SwallowCaught();
        skeleton->ClearCurrentEvent();
    }
    else if (named("event_catch_out"))
    {
        ReleaseAll();
        skeleton->ClearCurrentEvent();
    }
}

void KrakenTentacles::CollectTargets(std::vector<IEnemyBase*>& out) const
{
    out.clear();
    if (m_sensor)
        m_sensor->FindEnemiesNear(out, kDwarfLayer);
}

void KrakenTentacles::OnAttackEvent()
{
    if (AnimationContainer* camera = EarthQuakeBehaviour::GetCamera())
        camera->AddAnimation(new AniShake(5.0f, 2.0f, 0.3f, 0));
    BBox area;
    if (GameObject* sensorObject = m_sensor ? m_sensor->GetOwner() : nullptr)
        area = sensorObject->GetSizeRect();
    Water::SplashAllWater(vec2f(area.GetPosition().x, area.GetMax().y), m_attackWaterVelocity, area.GetSize().x);
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        // Only whole steps count: an area 180 wide gives 4 splashes, at 0, 40, 80 and 120 from its
        // left edge.
        const int32_t splashes = static_cast<int32_t>(std::floor(area.GetSize().x / kSplashStep));
        for (int32_t i = 0; i < splashes; ++i)
        {
            const vec2f at(area.GetMin().x + kSplashStep * static_cast<float>(i), area.GetPosition().y);
            effects->Play("water_splash_big", &at, false, false, 1.0f, kEffectLayer, 0.0f, false, false, 0.0f, 1.0f);
        }
    }

    CollectTargets(m_found);
    // Creatures of an earlier strike that still wait for their knock-back are dropped here.
    m_hitList.clear();
    Kraken* kraken = GetKraken();
    for (IEnemyBase* enemy : m_found)
    {
        // The reference is made before the damage, so a creature destroyed by the hit is skipped
        // later instead of leaving a dangling pointer. The chance decides only about damage: a
        // creature that is missed is still knocked back.
        m_hitList.emplace_back(enemy, enemy->GetGameObject());
        if (m_attackChance == 1.0f || m_attackChance >= Random::Float())
            enemy->ApplyDamage(this, kraken ? kraken->GetDamage() : 0.0f, 0);
    }
    if (m_hitList.empty())
    {
        TentaclePlay(*this, "tentacle_ground");
        return;
    }
    TentaclePlay(*this, "tentacle_body");
    GetScheduler().Schedule([] { return std::chrono::milliseconds(kKnockDelayMs); },
                            [this](tsc::TaskContext context) { KnockNext(std::move(context)); });
}

// Takes one creature per run from the end of the list, so the last one found flies first; three
// targets go at about 100, 200 and 300 ms. The pointer is read before pop_back destroys the
// reference that guards it.
void KrakenTentacles::KnockNext(tsc::TaskContext context)
{
    if (m_hitList.empty())
        return;
    IEnemyBase* enemy = m_hitList.back().Get();
    m_hitList.pop_back();
    // A creature gone since the strike is passed over.
    if (auto* creature = dynamic_cast<AI*>(enemy))
    {
        creature->AddImpulse(vec2f(kPushX * m_side, kPushY));
        creature->SetState(AI::kStateFalling);
    }
    if (!m_hitList.empty())
        context.Repeat();
}

// With nobody in the area it returns without sound or timer. The catch does not change the
// animation; it only starts the timer that ends it.
void KrakenTentacles::CatchCreature()
{
    CollectTargets(m_found);
    if (m_found.empty())
        return;
    TentaclePlay(*this, "tentacle_pinch");
    IEnemyBase* enemy = m_found[static_cast<size_t>(Random::Int(static_cast<int>(m_found.size())))];
    Deliver(enemy, "catch_by_zombie");
    KrakenHeldRef held(enemy, enemy->GetGameObject());
    if (auto* creature = dynamic_cast<Creature*>(enemy))
    {
        held.SetOldLayer(creature->GetDrawLayer());
        creature->SetBaseDrawLayer(kCaughtLayer);
    }
    // A creature whose object is missing or marked destroyed is not kept.
    if (held.GetObject())
        m_caught.push_back(std::move(held));
    const tsc::Duration delay = TaskBehaviour::DelayOfSeconds(m_catchTime);
    GetScheduler().Schedule([delay] { return delay; },
                            [this](tsc::TaskContext) {
                                // When the time is up the limb may have been cut or be in another
                                // state; the timer then does nothing.
                                if (IsInState(kCatchIdle))
                                    SetAnimationState(kCatchEat);
                            });
}

// The reference moves with its stored layer, so ReleaseAll can still restore the layer from before
// the catch. Creatures already gone are dropped by the clear.
void KrakenTentacles::SwallowCaught()
{
    for (KrakenHeldRef& held : m_caught)
        if (IEnemyBase* enemy = held.Get())
        {
            if (auto* creature = dynamic_cast<Creature*>(enemy))
                creature->SetBaseDrawLayer(kSwallowedLayer);
            m_swallowed.push_back(std::move(held));
        }
    m_caught.clear();
}

// Empties both the grip and the body. The layers are restored before the lists are cleared,
// because the old layer is stored only in the references.
void KrakenTentacles::ReleaseAll()
{
    for (const KrakenHeldRef& held : m_caught)
        Deliver(held.Get(), "catch_by_zombie_free");
    bool anySwallowed = false;
    for (const KrakenHeldRef& held : m_swallowed)
        if (IEnemyBase* enemy = held.Get())
        {
            anySwallowed = true;
            Deliver(enemy, "catch_by_zombie_free");
        }
    if (anySwallowed)
        TentaclePlay(*this, "kraken_spitting");
    // A creature let go is drawn where it was before the catch again.
    for (std::vector<KrakenHeldRef>* list : {&m_caught, &m_swallowed})
    {
        for (const KrakenHeldRef& held : *list)
            if (auto* creature = dynamic_cast<Creature*>(held.Get()))
                creature->SetBaseDrawLayer(held.GetOldLayer());
        list->clear();
    }
}

void KrakenTentacles::LateUpdate(float dt)
{
    KrakenPart::LateUpdate(dt);
    if (GameObject* catchPoint = m_catchPoint.Get(); catchPoint && !m_caught.empty())
    {
        const vec2f at = catchPoint->GetTransform()->GetPosition();
        for (const KrakenHeldRef& held : m_caught)
            if (IEnemyBase* enemy = held.Get())
                PlaceHeld(enemy, held.GetObject(), at);
    }
    GameObject* holder = m_holder.Get();
    if (!holder || m_swallowed.empty())
        return;
    Kraken* kraken = GetKraken();
    const vec2f at = holder->GetTransform()->GetPosition();
    // The release waits until the loop has ended, since ReleaseAll clears the list being walked.
    bool spit = false;
    for (const KrakenHeldRef& held : m_swallowed)
    {
        IEnemyBase* enemy = held.Get();
        if (!enemy)
            continue;
        PlaceHeld(enemy, held.GetObject(), at);
        if (auto* creature = dynamic_cast<Creature*>(enemy))
            creature->SetBaseDrawLayer(kSwallowedLayer);
        // Eating goes on per second, scaled by dt, while health is above a tenth: a creature with
        // a maximum of 50 is eaten until it has 5 or less. The first to get there frees everyone,
        // including those still in the grip.
        if (enemy->GetHealth() > kSpitShare * enemy->GetMaxHealth())
            enemy->ApplyDamage(nullptr, (kraken ? kraken->GetEatDamage() : 0.0f) * dt, 0);
        else
            spit = true;
    }
    if (spit)
        ReleaseAll();
}

void KrakenTentacles::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // Hits on a cut limb are ignored, which also keeps a second regrowth timer from starting.
    if (GetHealth() <= 0.0f)
        return;
    // The value is a factor: with 0.5 a hit of 20 costs 10, with 2 it costs 40.
    const float damage = amount * m_damageResist;
    KrakenPart::ApplyDamage(attacker, damage, kind);
    if (IsInState(kIdle))
        SetAnimationState(kHit);
    else if (IsInState(kCatchIdle))
        SetAnimationState(kHitCatch);
    Kraken* kraken = GetKraken();
    // The min stops the body at 0: with 8 health left, damage of 10 takes off 8.
    if (m_staticPart && kraken)
        kraken->SetHealt(kraken->GetHealt() - std::min(kraken->GetHealt(), damage));
    // The siblings get the health set directly, not through ApplyDamage, so the hit doesn't echo
    // through the group and only the limb that was struck starts the regrowth timer.
    for (KrakenTentacles* sibling : m_siblings)
        sibling->SetHealth(GetHealth());
    if (GetHealth() <= 0.0f)
    {
        const tsc::Duration delay = TaskBehaviour::DelayOfSeconds(m_regrowthTime);
        GetScheduler().Schedule([delay] { return delay; },
                                [this](tsc::TaskContext) {
                                    SetHealth(GetMaxHealth());
                                    for (KrakenTentacles* sibling : m_siblings)
                                        sibling->SetHealth(GetHealth());
                                });
    }
}

// Weights 1 and 3 become shares 0.25 and 0.75. A draw of 0.2 picks the first, as 0.25 is above it;
// a draw of 0.25 picks the second, as the running share must be strictly greater. Weights need not
// add up to 1, and equal shares keep their config order.
HashString KrakenTentacles::ChooseFrom(const std::vector<std::pair<HashString, float>>& actions,
                                       const HashString& fallback)
{
    if (actions.empty())
        return fallback;
    float sum = 0.0f;
    for (const auto& action : actions)
        sum += action.second;
    if (sum == 0.0f)
        return fallback;
    std::vector<std::pair<HashString, float>> shares = actions;
    for (auto& share : shares)
        share.second /= sum;
    std::vector<std::pair<HashString, float>> sorted = shares;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const float r = Random::Float();
    float running = 0.0f;
    for (const auto& entry : sorted)
    {
        running += entry.second;
        if (running > 0.0f && running > r)
            return entry.first;
    }
    // Reached when no running share passed the draw, for instance when rounding leaves the last
    // sum just below it. It searches the unsorted shares, so a tie goes to the entry listed first.
    const std::pair<HashString, float>* best = nullptr;
    for (const auto& entry : shares)
        if (entry.second > 0.0f && (!best || entry.second > best->second))
            best = &entry;
    return best ? best->first : fallback;
}

// The pointers come out without their safe references, so they should be used at once and not
// stored.
std::vector<IEnemyBase*> KrakenTentacles::GetCaught() const
{
    std::vector<IEnemyBase*> out;
    for (const KrakenHeldRef& held : m_caught)
        if (IEnemyBase* enemy = held.Get())
            out.push_back(enemy);
    return out;
}

std::vector<IEnemyBase*> KrakenTentacles::GetSwallowed() const
{
    std::vector<IEnemyBase*> out;
    for (const KrakenHeldRef& held : m_swallowed)
        if (IEnemyBase* enemy = held.Get())
            out.push_back(enemy);
    return out;
}
