// The orc boss: its parameters and components, its frame, the melee hit, the sparks, the allies,
// the home cell among other bosses, its walk animation, damage, death and record.
#include "Source/Game/races/LevelBossOrc.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/ai/RigidbodyStuckDetector.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MSpark.h"
#include "Source/Game/combat/MissileCatchBehaviour.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/SoundSourceBehaviour.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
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
#include <deque>

// Runs a boss through a behaviour tree, a state machine and a skeleton whose events release its
// blows. Update ticks the tree, which picks an animation and a walking speed; FixedUpdate hands
// that speed to the body, and the hit, the sparks and the summoning follow when the playing
// animation raises its event. The tree and these event steps share the guarded target and the
// attack cooldown. Instantiate has to make the body and the animation before Start registers the
// boss and builds the tree. Sparks and allies then come out one per step, from tasks on the boss's
// own scheduler.
REGISTER_GAME_OBJECT(LevelBossOrc)

namespace
{
const char* const kStateNames[] = {"StateIdle",   "StateAggressive",  "StateDance",       "StateSleep",
                                   "StateReturn", "StateMagicAttack", "StateSpawnAllies", "EntLast"};

// The objects of a search, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_orcScan;
// Bosses enter in the constructor and leave in the destructor; the list does not own them.
// ChooseHomeCell reads it to see which cells are claimed.
std::vector<LevelBossOrc*> s_orcBosses;

// Falls back to 60 without a world or with a size of zero or less, so the divisions by it in
// OwnCell and UpdateWalkAnimation have a positive divisor.
int32_t OrcCellSize(const World* world)
{
    const IGameWorld* view = IGameWorld::Of(world);
    return view && view->GetCellSize() > 0 ? view->GetCellSize() : 60;
}

float Sign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// Without a world, the spell is passed on as null and the strike is still made.
void DefaultStrike(const vec2f& from, IEnemyBase* target, const String& item, LevelBossOrc& boss)
{
    const IGameWorld* world = IGameWorld::Of(boss.GetWorld());
    Item* spell = world ? world->FindItem(HashString(item)) : nullptr;
    MSpark::Strike(from, target, spell, &boss, true, 1.0f);
}

void DefaultScrollDrop(int32_t recipeIndex, const vec2f& at)
{
    const VoduvResource* scroll = VoduvResource::FindByName(HashString("recipe"));
    if (scroll)
        Reciper::Services().DropResource(scroll->index, recipeIndex, at.x, at.y);
}

// A function-local static is built at the first call, so the hook exists whatever the order in
// which the program's other statics are set up.
LevelBossOrc::StrikeFn& StrikeHook()
{
    static LevelBossOrc::StrikeFn hook = &DefaultStrike;
    return hook;
}

LevelBossOrc::ScrollDropFn& ScrollHook()
{
    static LevelBossOrc::ScrollDropFn hook = &DefaultScrollDrop;
    return hook;
}

// Folds the letters A to Z and nothing else. The length check comes first so that one index serves
// both texts.
bool SameTextIgnoringCase(const String& a, const char* b)
{
    const std::string left(a.c_str());
    const std::string right(b);
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(left[i]) != lower(right[i]))
            return false;
    }
    return true;
}
} // namespace

// An empty function restores the default, so SparkStep can call the hook without testing it.
void LevelBossOrc::SetStrikeHook(StrikeFn fn) { StrikeHook() = fn ? std::move(fn) : StrikeFn(&DefaultStrike); }

void LevelBossOrc::SetScrollDropHook(ScrollDropFn fn)
{
    ScrollHook() = fn ? std::move(fn) : ScrollDropFn(&DefaultScrollDrop);
}

const std::vector<LevelBossOrc*>& LevelBossOrc::GetAll() { return s_orcBosses; }

LevelBossOrc::LevelBossOrc()
{
    SetTypeCode(kTypeCode);
    SetSide(kClanOther);
    s_orcBosses.push_back(this);
}

LevelBossOrc::~LevelBossOrc()
{
    // The queued tasks hold a raw pointer to the boss, so they are cancelled before the members
    // they use go away.
    m_scheduler.CancelAll();
    s_orcBosses.erase(std::remove(s_orcBosses.begin(), s_orcBosses.end(), this), s_orcBosses.end());
}

// A missing, empty or zero value gives the fallback, so zero cannot be set through the params: a
// "magic_attack_chance" of 0 reads as 0.1.
float LevelBossOrc::ReadFloat(const char* key, float fallback) const
{
    const String& text = GetParamValue(HashString(key));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value == 0.0f ? fallback : value;
}

int32_t LevelBossOrc::ReadInt(const char* key, int32_t fallback) const
{
    const String& text = GetParamValue(HashString(key));
    const int32_t value = text.empty() ? 0 : XmlParam::TextToInt(text.c_str());
    return value == 0 ? fallback : value;
}

void LevelBossOrc::Instantiate()
{
    MobGameObject::Instantiate();
    // Read as a fraction and cut to a whole number: 2.7 becomes 2, and 0.5 becomes 0, which
    // ApplyDamage takes as no resistance.
    m_arrowResist = static_cast<int32_t>(ReadFloat("arrow_resist", 3.0f));
    m_searchRadius = ReadInt("radius", 8);
    // The reach is turned into world units here, 2 cells of 60 giving 120, while the magic
    // distance stays in cells and is multiplied where it is used.
    m_meleeReach = ReadFloat("attack_distance", 2.0f) * static_cast<float>(OrcCellSize(GetWorld()));
    m_magicDistance = ReadFloat("magic_attack_distance", 2.0f);
    m_magicChance = ReadFloat("magic_attack_chance", 0.1f);
    m_sparkItem = GetParamValue(HashString("spark_emmit_item"));
    m_sparkCount = ReadInt("spark_emmit_count", 3);
    m_alliesPopulation = ReadInt("allies_population", 10);
    m_alliesRatio = ReadFloat("allies_difficult_ratio", 1.5f);
    m_alliesCooldown = ReadFloat("allies_spawn_cooldown", 20.0f);
    // Emptied first, so that a repeated call does not list the kinds twice.
    m_allies.clear();
    // Empty pieces between commas are dropped. A kind named twice stays in twice, so SpawnStep
    // draws it more often.
    for (const String& kind : Tokenize(std::string(GetParamValue(HashString("allies")).c_str()), ','))
        if (!kind.empty())
            m_allies.push_back(kind);
    m_alliesLimit = AlliesLimitFor(MonstersManager::GetDifficultyIndex(), m_alliesRatio, m_alliesPopulation);
    // Without a definition no animation component is made here; while there is none, Update stops
    // right after the base class's part.
    if (const TiXmlElement* definition = FindDefinition())
    {
        m_animation = GetComponent<AnimationBehaviour>();
        if (!m_animation)
        {
            m_animation = new AnimationBehaviour();
            m_animation->SetSaveable(false);
            AddComponent(m_animation);
        }
        m_animation->SetSkeleton(GetSpineEntity());
        // The hits, sparks and allies come on the skeleton's events, so it steps every frame.
        if (SpineAnimationEntity* skeleton = GetSpineEntity())
            skeleton->SetAlwaysUpdate(true);
        if (const TiXmlElement* states = definition->FirstChildElement("animation_states"))
            m_animation->LoadStates(engXmlNode(states));
    }
    // The body the stuck detector watches comes first, so that the detector finds it.
    m_body = GetComponent<RigidBodySimplyfied>();
    if (!m_body)
    {
        m_body = new RigidBodySimplyfied();
        m_body->SetSaveable(false);
        AddComponent(m_body);
    }
    auto* stuck = new RigidbodyStuckDetector();
    stuck->SetSaveable(false);
    stuck->m_threshold = 5;
    stuck->m_stuckCallbacks.push_back([this](float x, float y) { OnStuck(x, y); });
    AddComponent(stuck);
    // Without an "ambient" entry the component is still added, with an empty sound name.
    const auto ambient = GetSounds().find(HashString("ambient").Hash());
    auto* sound = new SoundSourceBehaviour(ambient != GetSounds().end() ? ambient->second : String());
    sound->SetSaveable(false);
    AddComponent(sound);
}

// Difficulty 2 gives the plain population. With the defaults of 1.5 and 10, difficulty 3 gives 1 *
// 1.5 * 10 + 10 = 25 and difficulty 1 gives -5; a negative limit leaves nothing to summon, because
// the pending count then stays below one.
int32_t LevelBossOrc::AlliesLimitFor(int32_t difficulty, float ratio, int32_t population)
{
    const float people = static_cast<float>(population);
    return static_cast<int32_t>(static_cast<float>(difficulty - 2) * ratio * people + people);
}

// Needs the body from Instantiate, which Start checks. The flag makes a second call do nothing, so
// the tree is not rebuilt and the components below are not added again.
void LevelBossOrc::Register()
{
    if (m_registered)
        return;
    m_registered = true;
    BuildBehaviourTree();
    m_body->SetBounceRatio(vec2f(0.0f, 0.0f));
    if (!GetComponent<MissileCatchBehaviour>())
    {
        auto* catcher = new MissileCatchBehaviour();
        catcher->SetSaveable(false);
        AddComponent(catcher);
    }
    // The factory may give null, and the boss then goes without the bar.
    if (GameBehaviour* bar = GameBehaviourFactory::Instance()->Create(HashString("EnergyUIBehaviour")))
    {
        bar->SetSaveable(false);
        AddComponent(bar, String("EnergyUI_Monster.xml"));
    }
    auto* click = new ClickListenerBehaviour();
    click->SetSaveable(false);
    AddComponent(click);
    // Cell (0, 0) stands for "not set": a new boss takes the cell it stands in, while one whose
    // record was read beforehand keeps its saved cell.
    if (m_spawnCell == vec2i(0, 0))
        m_spawnCell = OwnCell();
    m_homeCell = m_spawnCell;
}

void LevelBossOrc::Start()
{
    MobGameObject::Start();
    if (m_body)
        Register();
}

// The position is cut to whole units before the division: x = 130.7 with cells of 60 gives 130 /
// 60 = cell 2.
vec2i LevelBossOrc::OwnCell() const
{
    const vec2f position = GetTransform()->GetPosition();
    const int32_t size = OrcCellSize(GetWorld());
    return vec2i(static_cast<int32_t>(position.x) / size, static_cast<int32_t>(position.y) / size);
}

bool LevelBossOrc::IsPlaying(const char* name) const
{
    return m_animation && m_animation->GetCurrentState() == HashString(name);
}

void LevelBossOrc::Play(const char* name)
{
    if (m_animation)
        m_animation->SetState(HashString(name));
}

// A name without an entry, or a missing sound system, is passed over silently.
void LevelBossOrc::PlaySound(const char* name)
{
    const auto found = GetSounds().find(HashString(name).Hash());
    if (found == GetSounds().end())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(found->second, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// Before Register has made the machine the boss counts as aggressive, so other bosses choosing a
// home cell leave it out until its own is set.
LevelBossOrc::State LevelBossOrc::GetState() const
{
    return m_machine ? static_cast<State>(m_machine->GetState()) : State::StateAggressive;
}

// Does nothing before the machine exists, so ApplyDamage and OnStuck may call it at any time.
void LevelBossOrc::SetState(State state)
{
    if (m_machine)
        m_machine->SetState(static_cast<int32_t>(state));
}

// Overwrites the sideways speed before the base class's step and leaves the vertical speed to the
// body, so falling goes on undisturbed. The value holds for all the fixed steps until the next
// Update.
void LevelBossOrc::FixedUpdate(float step)
{
    if (m_body)
        m_body->m_velocity.x = m_velocityX;
    MobGameObject::FixedUpdate(step);
}

// Counts the children of the transform, which is why SpawnStep hangs its allies there. Anything
// else hung on the boss would count towards the limit too.
int32_t LevelBossOrc::CountAllies() const { return static_cast<int32_t>(GetTransform()->GetChildren().size()); }

void LevelBossOrc::Update(float dt)
{
    MobGameObject::Update(dt);
    if (!m_animation)
        return;
    // Cleared every frame, so the boss stands still unless the tree asks for movement again in
    // this one.
    m_velocityX = 0.0f;
    m_spawnCooldown -= dt;
    // Death is handled here rather than in ApplyDamage. Die sets the dying flag, so its drops and
    // the recipe come once; the return keeps the tree, the tasks and the skeleton events from
    // running on a dead boss.
    if (GetHealt() <= 0.0f)
    {
        if (!m_dying && !IsPlaying("die"))
        {
            if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
                enemies->RemoveActive(this);
            Die();
        }
        return;
    }
    // The time is cut to whole milliseconds, so a frame of 0.0167 s moves the tasks on by 16.
    m_scheduler.Advance(std::chrono::milliseconds(static_cast<int64_t>(dt * 1000.0f)));
    m_scheduler.Update([] {});
    m_attackCooldown -= dt;
    // The root and the machine are made together in BuildBehaviourTree, so this one test covers
    // both.
    if (m_root)
    {
        Behaviour::TickContext context;
        context.dt = dt;
        m_root->Tick(context);
        m_machine->Update();
    }
    // Comes after the tick, so the tree acts on the target found a frame earlier. During the
    // attack cooldown FindEnemy gives null, so an aggressive boss drops its target between blows.
    if (GetState() == State::StateAggressive)
        m_target.Set(FindEnemy());

    if (SpineAnimationEntity* skeleton = GetSpineEntity())
    {
        const String event = skeleton->GetCurrentEvent();
        // The event counts only while its own animation is playing. The hit starts the cooldown,
        // which clears the target in the next aggressive frame, so an event that shows again then
        // does no second damage.
        if (event == "attack" && IsPlaying("attack"))
            MeleeHit();
        if (!m_allies.empty())
        {
            // A key missing from the params reads as empty text, as does a frame without an
            // event: such a boss releases on every frame without one.
            if (event == GetParamValue(HashString("spark_event")) && IsPlaying("attack_magic"))
                EmitSparks();
            if (event == GetParamValue(HashString("spawn_event")))
            {
                // Tops the group up to its limit, at most kMaxSummoning at a time: with a limit of
                // 10 and 8 allies present no more than 2 are asked for.
                SetPendingSpawns(std::min(m_alliesLimit - CountAllies(), kMaxSummoning));
                // Repeats until SpawnStep finds nothing pending. Tasks that overlap draw on the
                // same counter, so they do not add to the number asked for.
                m_scheduler.Schedule([] { return std::chrono::milliseconds(kTaskStepMs); },
                                     [this](tsc::TaskContext context) {
                                         if (SpawnStep())
                                             context.Repeat();
                                     });
            }
        }
    }
    // Runs last, when the walking speed of this frame is settled.
    UpdateWalkAnimation();
}

// Takes living, reachable members of the colony's clan. The null test comes first because the
// searches pass in whatever the quad tree's points lead to.
bool LevelBossOrc::Qualifies(IEnemyBase* object) const
{
    return object && object != this && object->GetClan() == kClanColony && object->IsAlive() && !object->IsOutOfReach();
}

float LevelBossOrc::Distance(const IEnemyBase& target) const
{
    const vec2f d = target.GetPosition() - GetTransform()->GetPosition();
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Gives the nearest qualifying object, or null during the cooldown, without a tree or with nobody
// near. The search circle is centred on the boss's cell, 8 cells of 60 making a radius of 480, but
// the nearest is measured from its exact position.
IEnemyBase* LevelBossOrc::FindEnemy()
{
    if (m_attackCooldown > 0.0f)
        return nullptr;
    EnemyManager::Instance();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const int32_t size = OrcCellSize(GetWorld());
    const vec2i cell = OwnCell();
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(size),
                       (static_cast<float>(cell.y) + 0.5f) * static_cast<float>(size));
    // The list is shared by all bosses and by EmitSparks, so it is emptied before each query and
    // its points are used up before the next.
    s_orcScan.clear();
    tree->QueryRadius(centre, static_cast<float>(m_searchRadius * size), s_orcScan, kAttackableMask);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = 0;
    const vec2f own = GetTransform()->GetPosition();
    for (QuadTrees::IQuadTreePoint* point : s_orcScan)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!Qualifies(object))
            continue;
        const vec2f d = object->GetPosition() - own;
        const auto distance = static_cast<int64_t>(d.x * d.x + d.y * d.y);
        // Squared distances order the same way as true ones and spare the root; on a tie the first
        // one found stays.
        if (!best || distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}

void LevelBossOrc::MeleeHit()
{
    // The reach is tested again at the moment of the blow, since the target may have moved away
    // after the swing began.
    if (IEnemyBase* target = m_target.Get(); target && Distance(*target) <= m_meleeReach)
    {
        target->ApplyDamage(this, GetDamage(), 0);
        // Only targets that are AI objects are pushed. The y axis points down, so -150 throws them
        // upwards.
        if (auto* creature = dynamic_cast<AI*>(target))
            creature->AddImpulse(vec2f(80.0f, -150.0f));
    }
    // Set after a miss as well, so a failed swing costs the same pause.
    m_attackCooldown = 2.0f + Random::Float();
}

// Collects the targets now and leaves the striking to a task that calls SparkStep. They are taken
// in the tree's order until the count is full, not by distance.
void LevelBossOrc::EmitSparks()
{
    m_sparkTargets.clear();
    EnemyManager::Instance();
    if (QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree())
    {
        const int32_t size = OrcCellSize(GetWorld());
        const vec2i cell = OwnCell();
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(size),
                           (static_cast<float>(cell.y) + 0.5f) * static_cast<float>(size));
        s_orcScan.clear();
        tree->QueryRadius(centre, m_magicDistance * static_cast<float>(size), s_orcScan, kAttackableMask);
        // Raised to at least 1 before the conversion, because a negative count would become a huge
        // unsigned number.
        const size_t most = static_cast<size_t>(std::max(m_sparkCount, 1));
        for (QuadTrees::IQuadTreePoint* point : s_orcScan)
        {
            auto* transform = dynamic_cast<Transform*>(point);
            IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
            if (!Qualifies(object))
                continue;
            // Kept behind a guard, because a target may be gone by the time its spark is due;
            // SparkStep asks the guard again.
            m_sparkTargets.push_back(std::make_unique<GuardedEnemy>());
            m_sparkTargets.back()->Set(object);
            if (m_sparkTargets.size() >= most)
                break;
        }
    }
    // Mixes the order of the strikes, which would otherwise follow the tree's.
    ShuffleList(m_sparkTargets);
    ShuffleList(m_sparkTargets);
    // Started even when no target was found; the first step then ends it.
    m_scheduler.Schedule([] { return std::chrono::milliseconds(kTaskStepMs); },
                         [this](tsc::TaskContext context) {
                             if (SparkStep())
                                 context.Repeat();
                         });
    m_attackCooldown = 2.0f + Random::Float();
}

// Handles one target per call, from the back of the list. The call that finds the list empty ends
// the task, so three targets take four steps. A target that is gone uses up its step without a
// strike.
bool LevelBossOrc::SparkStep()
{
    if (m_sparkTargets.empty())
        return false;
    if (IEnemyBase* target = m_sparkTargets.back()->Get())
    {
        const int32_t cells = Random::Range(4, 6);
        // The spark starts above the target, as y grows downwards: 5 cells drawn put it 300 units
        // higher.
        const vec2f from = target->GetPosition() + vec2f(0.0f, -60.0f * static_cast<float>(cells));
        StrikeHook()(from, target, m_sparkItem, *this);
    }
    m_sparkTargets.pop_back();
    return true;
}

bool LevelBossOrc::SpawnStep()
{
    if (m_pendingSpawns < 1)
        return false;
    // Counted down before the creature is made, so a failed creation uses up its turn and the task
    // still comes to an end.
    --m_pendingSpawns;
    if (!m_allies.empty())
    {
        const String kind = m_allies[static_cast<size_t>(Random::Int(static_cast<int>(m_allies.size())))];
        const int32_t r = Random::Int(4);
        // With r from 0 to 3 the ally appears between two cells to the right of the boss and one
        // to the left, in the same row.
        const vec2i cell = OwnCell();
        if (MonstersManager* registry = MonstersManager::InstanceIfExists())
            if (Creature* ally = registry->CreateCreature(kind, vec2i(cell.x + 2 - r, cell.y), true, nullptr))
            {
                // Becoming a child is what makes the ally count in CountAllies.
                ally->GetTransform()->SetParent(GetTransform());
                ally->SpawnAppear(0.5f);
            }
    }
    // The pause begins only once the group is full; below the limit the tree may summon again as
    // soon as nothing is pending.
    if (CountAllies() >= m_alliesLimit)
        m_spawnCooldown = m_alliesCooldown;
    return true;
}

// Searches outwards along the spawn cell's row for the nearest cell that no idle or sleeping boss
// calls home. The left side is tried first: from x = 10, with 10 and 9 taken, it tests 10, 9 and
// 11 and settles on 11.
void LevelBossOrc::ChooseHomeCell()
{
    m_homeCell = m_spawnCell;
    std::vector<const LevelBossOrc*> others;
    for (const LevelBossOrc* boss : s_orcBosses)
        if (boss != this && (boss->GetState() == State::StateSleep || boss->GetState() == State::StateIdle))
            others.push_back(boss);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const auto taken = [&others](const vec2i& cell) {
        return std::any_of(others.begin(), others.end(),
                           [&cell](const LevelBossOrc* boss) { return boss->GetHomeCell() == cell; });
    };
    std::deque<vec2i> queue{m_homeCell};
    std::vector<vec2i> visited{m_homeCell};
    while (!queue.empty())
    {
        const vec2i cell = queue.front();
        queue.pop_front();
        if (!taken(cell))
        {
            m_homeCell = cell;
            return;
        }
        for (const int32_t dx : {-1, 1})
        {
            const vec2i next(cell.x + dx, cell.y);
            const float ex = static_cast<float>(next.x - m_spawnCell.x);
            const float ey = static_cast<float>(next.y - m_spawnCell.y);
            // The visited list stops the search from stepping back and forth for ever, and the
            // reach keeps the home near the spawn cell.
            if (std::sqrt(ex * ex + ey * ey) > kHomeReach ||
                std::find(visited.begin(), visited.end(), next) != visited.end())
                continue;
            // A blocked cell is not queued, so the search does not pass through a wall to the
            // cells behind it.
            if (world && world->IsCellBlocked(next.x, next.y, false, false, InvalidCellPosition))
                continue;
            visited.push_back(next);
            queue.push_back(next);
        }
    }
    // With no free cell in reach the spawn cell is shared.
    m_homeCell = m_spawnCell;
}

// Sleeping and dancing set their animation outright. Otherwise only "move" and "idle" are
// exchanged, so an attack, a summoning or a death plays on undisturbed. At a speed of exactly 5
// nothing changes.
void LevelBossOrc::UpdateWalkAnimation()
{
    if (!m_animation || !m_body)
        return;
    const vec2f position = GetTransform()->GetPosition();
    const int32_t size = OrcCellSize(GetWorld());
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i cell = OwnCell();
    // Tests the cell 0.8 of a cell below the position: with cells of 60, y = 100 lies in row 1 and
    // the test looks at 148, row 2. Without a world the boss counts as off the ground.
    const bool onGround =
        world && world->IsCellBlocked(static_cast<int32_t>(position.x) / size,
                                      static_cast<int32_t>(position.y + 0.8f * static_cast<float>(size)) / size, false,
                                      false, CellPos{cell.x, cell.y});
    if (GetState() == State::StateSleep)
    {
        Play("sleep");
        return;
    }
    if (GetState() == State::StateDance)
    {
        Play("dance");
        return;
    }
    const float speed = std::fabs(m_velocityX);
    if (IsPlaying("move") && (speed < 5.0f || !onGround))
        Play("idle");
    else if (IsPlaying("idle") && speed > 5.0f && onGround)
        Play("move");
}

void LevelBossOrc::MoveToward(float dx)
{
    // Keeps the boss from sliding along while an attack or a summoning plays.
    if (!IsPlaying("move") && !IsPlaying("idle"))
    {
        m_velocityX = 0.0f;
        return;
    }
    const float d = Sign(dx);
    // With no distance to cover the facing stays as it was.
    if (d != 0.0f)
        SetFacing(d);
    m_velocityX = GetWalkSpeed() * d;
}

// Starts the animation and nothing more; the damage or the sparks come when Update sees its event.
// An attack already playing is left alone, as the tree may ask again on each tick.
void LevelBossOrc::Attack(bool magicOnly)
{
    m_velocityX = 0.0f;
    if (IsPlaying("attack") || IsPlaying("attack_magic"))
        return;
    if (IEnemyBase* target = m_target.Get())
        SetFacing(Sign(target->GetPosition().x - GetTransform()->GetPosition().x));
    // Out of melee reach the tree asks for magic outright; within it magic replaces the blow by
    // chance, about one time in ten at the default 0.1.
    if (magicOnly || m_magicChance == 1.0f || m_magicChance >= Random::Float())
        Play("attack_magic");
    else
        Play("attack");
}

// The branches sit side by side under one Parallel, and the state check at the head of each lets
// through those of the current state. The nodes hold a raw pointer to the boss, which owns them.
void LevelBossOrc::BuildBehaviourTree()
{
    using namespace Behaviour;
    m_machine = std::make_unique<StateMachine<State>>();
    m_machine->Reset(State::StateAggressive, kStateCount);
    m_machine->SetStateNames(kStateNames);
    // Leaving sleep or dance needs "idle" here: UpdateWalkAnimation does not end those animations,
    // and MoveToward refuses to walk while one plays.
    m_machine->SetCallback(IStateMachine::kChangeCallback, [this](int32_t state) {
        if (state != static_cast<int32_t>(State::StateAggressive))
            return;
        Play("idle");
        if (Random::Float() <= 0.3f)
            PlaySound("battle");
    });
    // Takes ownership of the raw nodes it is given and returns a raw node, which the list or the
    // parent it is put into must own in turn.
    const auto seq = [](std::string name, auto... children) {
        std::vector<NodePtr> list;
        (list.push_back(NodePtr(children)), ...);
        return new Sequence(std::move(name), std::move(list));
    };
    constexpr int32_t kIdle = static_cast<int32_t>(State::StateIdle);
    constexpr int32_t kAggressive = static_cast<int32_t>(State::StateAggressive);
    constexpr int32_t kSleep = static_cast<int32_t>(State::StateSleep);
    constexpr int32_t kAtMost = 4;

    // The selector tries these in order: summon, strike in melee reach, cast in magic reach, walk
    // closer. With both reaches at 2 cells the casting entry adds nothing, and magic comes from
    // the chance in Attack.
    std::vector<NodePtr> actions;
    // Counts the allies still pending as present, so that the summoning is not started again while
    // a group is coming out.
    actions.emplace_back(seq(
        std::string(),
        new Condition("is need spawn allies",
                      [this] { return m_spawnCooldown <= 0.0f && CountAllies() + m_pendingSpawns < m_alliesLimit; }),
        new Action("spawn allies", [this] {
            m_velocityX = 0.0f;
            Play("spawn");
        })));
    actions.emplace_back(seq(std::string(), new CheckVariables("enemy_distance", "attack_distance", kAtMost),
                             new Action("attacking", [this] { Attack(false); })));
    actions.emplace_back(seq(std::string(), new CheckVariables("enemy_distance", "magic_attack_distance", kAtMost),
                             new Action("attacking by magic", [this] { Attack(true); })));
    actions.emplace_back(seq(std::string(), new Action("move to target", [this] {
                                 IEnemyBase* target = m_target.Get();
                                 MoveToward(target ? target->GetPosition().x - GetTransform()->GetPosition().x : 0.0f);
                             })));

    std::vector<NodePtr> branches;
    // The distances are written just before the selector runs, so its comparisons use the values
    // of this tick.
    branches.emplace_back(
        seq("attack mode", new CheckState("is aggressive", kAggressive),
            new Condition("i see enemy", [this] { return m_target.Get() && m_attackCooldown <= 0.0f; }),
            new SetVariableFn("enemy_distance",
                              [this] {
                                  IEnemyBase* target = m_target.Get();
                                  return SimpleVariant(target ? Distance(*target) : 0.0f);
                              }),
            new SetVariableFn("attack_distance", [this] { return SimpleVariant(m_meleeReach); }),
            // The magic distance is in cells, as in the spark search.
            new SetVariableFn(
                "magic_attack_distance",
                [this] { return SimpleVariant(m_magicDistance * static_cast<float>(OrcCellSize(GetWorld()))); }),
            new Selector("select action", std::move(actions))));
    // Walks back along x until the boss stands in its home cell.
    branches.emplace_back(
        seq("idle mode", new CheckState("is idle", kIdle),
            new Condition("far from spawn point", [this] { return OwnCell() != m_homeCell; }),
            new Action("move to spawn point", [this] { MoveToward(static_cast<float>(m_homeCell.x - OwnCell().x)); })));
    // Looks for an enemy itself, because Update refreshes the target only in the aggressive state.
    // The target found here is ready when the state changes.
    branches.emplace_back(seq("idle mode (check enemies)", new CheckState("is idle", kIdle),
                              new WaitDelta("cool down", 5.0f, 0.25f),
                              new Condition("i see enemy",
                                            [this] {
                                                m_target.Set(FindEnemy());
                                                return m_target.Get() != nullptr;
                                            }),
                              new Behaviour::SetState(kAggressive)));
    // Repeated while idle, because other bosses may have settled or woken since the last choice.
    branches.emplace_back(seq("idle mode (some calculations)", new CheckState("is idle", kIdle),
                              new WaitDelta(std::string(), 5.0f, 0.5f),
                              new Action(std::string(), [this] { ChooseHomeCell(); })));
    branches.emplace_back(
        seq("idle mode (decisions)", new CheckState("is idle", kIdle), new WaitDelta(std::string(), 5.0f, 0.25f),
            new Condition(std::string(), [] { return Random::Float() <= 0.4f; }), new Behaviour::SetState(kSleep)));
    branches.emplace_back(seq("sleep", new CheckState(kSleep), new WaitDelta(std::string(), 180.0f, 54.000004f),
                              new Behaviour::SetState(kIdle)));
    // The target is also null during the attack cooldown, so the wait is needed: without it the
    // boss would turn idle after each blow.
    branches.emplace_back(seq("cool down mode", new CheckState("is aggressive", kAggressive),
                              new Condition("i not see enemy", [this] { return m_target.Get() == nullptr; }),
                              new WaitDelta("cool down", 10.0f, 5.0f), new Behaviour::SetState(kIdle)));

    auto parallel = std::make_unique<Parallel>(std::string(), std::move(branches), 1, 1);
    // The root gets a plain pointer to the machine, which the boss keeps owning, so the machine
    // has to stay alive as long as the tree is ticked.
    m_root = std::make_unique<Root>(std::move(parallel), m_machine.get());
    m_root->SetRoot(m_root.get());
}

// Being held up sideways for long enough ends the chase; the idle branches then lead the boss
// home.
void LevelBossOrc::OnStuck(float stepsX, float stepsY)
{
    (void)stepsY;
    if (stepsX >= kStuckGiveUp)
        SetState(State::StateIdle);
}

// Rouses the boss from the calm states and leaves the remaining ones as they are.
void LevelBossOrc::WakeUp()
{
    const State state = GetState();
    if (m_machine && (state == State::StateIdle || state == State::StateDance || state == State::StateSleep))
        SetState(State::StateAggressive);
}

void LevelBossOrc::AddDebugActions(std::vector<std::pair<std::string, std::function<void()>>>& out)
{
    out.emplace_back("Sleep", [this] { SetState(State::StateSleep); });
}

void LevelBossOrc::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // With a resistance of 3 an arrow's 30 becomes 10. The test against zero guards the division.
    if (kind == kArrowDamage && m_arrowResist != 0)
        amount /= static_cast<float>(m_arrowResist);
    MobGameObject::ApplyDamage(attacker, amount, kind);
    // A hit of whatever kind or size rouses the boss, even from sleep.
    SetState(State::StateAggressive);
}

void LevelBossOrc::DrawDebug()
{
    const float size = static_cast<float>(OrcCellSize(GetWorld()));
    const vec2f centre((static_cast<float>(m_homeCell.x) + 0.5f) * size,
                       (static_cast<float>(m_homeCell.y) + 0.5f) * size);
    DebugDrawRect(centre, vec2f(60.0f, 60.0f), true);
}

void LevelBossOrc::Die()
{
    // Set first, as it is what stops Update from calling Die again while the body remains for its
    // death time.
    m_dying = true;
    SetLifeTime(kDeathLife);
    Play("die");
    PlaySound("die");
    DropResources();
    // The allies stay in the level on their own.
    const std::vector<Transform*> allies = GetTransform()->GetChildren();
    // Runs over a copy, since SetParent changes the boss's own list of children during the loop.
    for (Transform* ally : allies)
        if (ally)
            ally->SetParent(nullptr);
    if (s_bossDeath)
        s_bossDeath(GetBestiaryName());
    UnlockPortalRecipe();
}

// Compares the hash first and then the text, so that two names with the same hash are not
// confused. Recipes already available are skipped, so a later boss's death gives no second
// experience or scroll for them.
void LevelBossOrc::UnlockPortalRecipe()
{
    const HashString name(kPortalRecipe);
    for (int32_t i = 0, count = Reciper::GetRecipeCount(); i < count; ++i)
    {
        Recipe* recipe = Reciper::GetRecipe(i);
        if (!recipe || recipe->name.Hash() != name.Hash() ||
            !SameTextIgnoringCase(recipe->name.Text(), kPortalRecipe) || recipe->IsAvailable())
            continue;
        recipe->allowed = true;
        recipe->SetEnabled(true);
        Reciper::Services().AddExperience("new_recipe");
        ScrollHook()(recipe->index, GetTransform()->GetPosition());
    }
}

// Packs x into the low 32 bits and y into the high ones: (3, 5) becomes 5 * 2^32 + 3 =
// 21474836483. Going through unsigned keeps a negative x from spilling its sign into y.
void LevelBossOrc::SaveState(IByteStream& stream)
{
    const uint64_t cell = static_cast<uint64_t>(static_cast<uint32_t>(m_spawnCell.x)) |
                          (static_cast<uint64_t>(static_cast<uint32_t>(m_spawnCell.y)) << 32);
    FileUtils::WriteInt64(stream, static_cast<int64_t>(cell));
    MobGameObject::SaveState(stream);
}

// Reads in the order SaveState writes, the cell before the base record. A failed read leaves the
// spawn cell unchanged. The home cell is not stored; Register sets it from the spawn cell.
bool LevelBossOrc::LoadState(IByteStream& stream)
{
    uint64_t cell = 0;
    if (!FileUtils::ReadRaw64(stream, cell))
        return false;
    m_spawnCell = vec2i(static_cast<int32_t>(static_cast<uint32_t>(cell & 0xFFFFFFFFu)),
                        static_cast<int32_t>(static_cast<uint32_t>(cell >> 32)));
    return MobGameObject::LoadState(stream);
}
