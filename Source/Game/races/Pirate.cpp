// The common pirate: its aggro area, its day and night looks, the ship level's scaling, its
// target search, its straight jumps, its doom and its record.
#include "Source/Game/races/Pirate.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <string>

// Runs a pirate's life on top of BaseMob. Start gathers the aggro area, picks a look, scales
// health and damage by the ship level and creates the task behaviour; Update then watches the day
// phase and schedules look changes on that behaviour. Target search and straight jumps are static
// helpers that take a BaseMob, and the virtual methods pass the pirate to them. Doom needs the
// task behaviour for its delayed kill, while the doomed flag survives in the record and is acted
// on in Start.
REGISTER_GAME_OBJECT(Pirate)

namespace
{
// The dwarves' kind in the object quadtree, and their type codes.
constexpr uint32_t kDwarfMask = 32;
// Scratch buffer shared by every search: its contents only mean something within one
// FindDwarfInArea call, so a search must not start another one inside its loop.
QuadTrees::QuadTree::PointList s_pirateScan;
std::vector<Pirate*> s_pirates;

bool IsDwarfType(int32_t type) { return type == 1 || type == 35874 || type == 41; }

// Zero counts as "not given", so a definition that writes 0 gets the fallback too.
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

// This is the live list, not a copy: creating or destroying a pirate while looping over it
// invalidates the loop's iterators.
const std::vector<Pirate*>& Pirate::GetAll() { return s_pirates; }

TiXmlElement* Pirate::LoadParams()
{
    TiXmlElement* definition = BaseMob::LoadParams();
    // Cleared first, so that loading the parameters again does not append the same skins twice.
    m_nightSkins.clear();
    for (const String& skin : Tokenize(std::string(GetParam("night_skins").c_str()), ','))
        if (!skin.empty())
            m_nightSkins.push_back(skin);
    m_levelupHealth = FactorOr(GetParam("levelup_healt"), 0.5f);
    m_levelupDamage = FactorOr(GetParam("levelup_damage"), 0.5f);
    return definition;
}

// The box grows to enclose the position of each marker. With no markers it stays as constructed,
// and FindDwarfInArea checks its validity before use.
BBox Pirate::CollectAggroArea()
{
    BBox area;
    if (const GameObjectManager* objects = GameObjectManager::InstanceIfExists())
        for (GameObject* marker : objects->FindByName(String(kAggroMarkerName)))
            if (marker)
                area.Expand(marker->GetTransform()->GetPosition());
    return area;
}

bool Pirate::IsNightIn(World* world)
{
    const IGameWorld* game = IGameWorld::Of(world);
    return game && game->GetDayPhase() == kNightPhase;
}

// Day and night lists share one index. With three day skins and two night skins, index 2 at night
// logs the warning once and returns day skin 2. An index outside the day list gives an empty name,
// which ApplyLook takes as "leave the skin alone".
String Pirate::SkinOf(const std::vector<String>& daySkins, const std::vector<String>& nightSkins, int32_t index,
                      bool night, bool& reported, const char* kind)
{
    if (index < 0 || index >= static_cast<int32_t>(daySkins.size()))
        return String();
    if (night)
    {
        if (index < static_cast<int32_t>(nightSkins.size()))
            return nightSkins[static_cast<size_t>(index)];
        if (!reported)
        {
            reported = true;
            CoreServices::Log(CoreServices::kWarning,
                              std::string("Pirate \"") + kind +
                                  "\": \"night_skins\" is shorter than \"skins\"; the day skin stays");
        }
    }
    return daySkins[static_cast<size_t>(index)];
}

String Pirate::SkinFor(bool night) const
{
    return SkinOf(GetSkins(), m_nightSkins, m_skinIndex, night, const_cast<Pirate*>(this)->m_nightListReported,
                  GetCreatureName().Text().c_str());
}

void Pirate::LoadLookAnimations(BaseMob& mob, bool night)
{
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    TiXmlElement* const* found = loader ? loader->creatureIndex.Find(mob.GetCreatureName()) : nullptr;
    const TiXmlElement* definition = found ? *found : nullptr;
    if (!definition)
        return;
    // Playing and looping are read before the entries are cleared, because clearing may release
    // the animation this pointer refers to.
    const IAnimation* before = mob.GetCurrentAnimation();
    const bool playing = before && before->IsPlaying();
    const bool looping = before && before->IsLooping();
    // The list fills only empty entries: the entries of the other look go first.
    for (Ref<IAnimation>& animation : mob.GetAnimations())
        animation = nullptr;
    mob.LoadAnimationList(definition, night ? kNightAnimations : kDayAnimations);
    // The day list comes second at night, so it only fills the gaps the night list left; in the
    // reverse order the day animations would win.
    if (night)
        mob.LoadAnimationList(definition, kDayAnimations);
    // The current entry was replaced: the new one goes on as the old one did.
    if (IAnimation* current = mob.GetCurrentAnimation(); current && playing)
        current->Play(looping);
}

void Pirate::ApplyLook(bool night)
{
    // Recorded even when no skin is found: Update compares this flag with the phase and would
    // otherwise schedule a change again and again.
    m_nightSkin = night;
    // The animations first, so that the skin reaches the skeletons a list may have made.
    LoadLookAnimations(*this, night);
    const String skin = SkinFor(night);
    if (!skin.empty())
    {
        SetSkin(skin);
        ApplySkin();
    }
}

// The health fraction is taken first and restored after scaling and capping. At level 3 with both
// factors 0.5 the multiplier is 2: health 50 of 100 becomes 100 of 200 (if the cap allows it) and
// damage 10 becomes 20. Level 1 changes nothing except through the cap.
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
        // Only an index of -1 is drawn at random; one that is already set is kept.
        if (m_skinIndex == -1)
            m_skinIndex = Random::Int(static_cast<int>(GetSkins().size()));
        ApplyLook(IsNightNow());
    }
    const float level = Blackboard::GetValue(HashString(kShipLevel)).AsFloat(0.0f);
    float maxHealth = GetMaxHealth();
    float health = GetHealth();
    float damage = GetAttack();
    // A pirate loaded from a save keeps its maximum health, apart from the cap, but its damage is
    // scaled either way.
    ScaleByLevel(level, m_levelupHealth, m_levelupDamage, !IsLoadedFromSave(), maxHealth, health, damage);
    SetMaxHealth(maxHealth);
    SetHealth(health);
    SetAttack(damage);
    m_tasks = new TaskBehaviour();
    // Start creates this behaviour for loaded pirates as well, so it stays out of the save.
    m_tasks->SetSaveable(false);
    AddComponent(m_tasks);
    // Covers a doom that came before Start or was loaded from a record: the pirate dies at once,
    // without a new delay.
    if (m_doomed)
        Die();
}

void Pirate::Update(float dt)
{
    BaseMob::Update(dt);
    // A pirate that died in its frame has dropped its behaviours, the task behaviour with them.
    if (IsDead())
    {
        m_tasks = nullptr;
        return;
    }
    // The pending flag keeps the following frames from scheduling the same change again while the
    // delay runs.
    if (m_tasks && m_skinIndex >= 0 && m_skinIndex < static_cast<int32_t>(GetSkins().size()) && !m_changePending &&
        m_nightSkin != IsNightNow())
    {
        m_changePending = true;
        const int32_t delay = Random::Range(kChangeMinMs, kChangeMaxMs);
        // Both tasks use the one drawn delay, so the effect starts kTransformLeadMs before the
        // look changes. The shortest delay must therefore not be below that lead.
        m_tasks->GetScheduler().Schedule([delay] { return std::chrono::milliseconds(delay - kTransformLeadMs); },
                                         [this](tsc::TaskContext) { PlayTransformEffect(); });
        m_tasks->GetScheduler().Schedule([delay] { return std::chrono::milliseconds(delay); },
                                         [this](tsc::TaskContext) {
                                             m_changePending = false;
                                             // The phase is read again when the task fires, so the
                                             // look fits the current phase even if it turned back
                                             // during the wait.
                                             ApplyLook(IsNightNow());
                                         });
    }
    if (m_effect < 0)
        return;
    Effecter* effects = Effecter::InstanceIfExists();
    // The effect is followed while it plays: once it stops, its slot may soon be another's.
    if (!effects || effects->IsFinished(m_effect))
        m_effect = -1;
    else
        effects->SetPositionStatic(m_effect, GetTransform()->GetPosition());
}

void Pirate::PlayTransformEffect()
{
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects)
        return;
    const vec2f at = GetTransform()->GetPosition();
    m_effect = effects->Play(kTransformEffect, &at, false, false, kTransformEffectLife, kTransformEffectLayer, 0.0f,
                             false, false, 0.0f, 0.0f);
}

IEnemyBase* Pirate::FindTarget() { return FindDwarfInArea(*this, m_aggroArea); }

// It is the mob that must stand inside the area; a dwarf outside it can still be chosen. Among the
// living, reachable dwarves found, the nearest by cell distance wins, and on a tie the first one
// scanned.
IEnemyBase* Pirate::FindDwarfInArea(const BaseMob& mob, const BBox& area)
{
    const vec2f position = mob.GetTransform()->GetPosition();
    if (!area.IsValid() || !area.Contains(position))
        return nullptr;
    EnemyManager::Instance();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    const IGameWorld* world = IGameWorld::Of(mob.GetWorld());
    if (!tree || !world)
        return nullptr;
    const int32_t size = world->GetCellSize() > 0 ? world->GetCellSize() : 60;
    const vec2i cell = mob.GetCell();
    // The circle is centred on the middle of the cell: cell (4, 2) at size 60 gives (270, 150),
    // and a radius of 5 cells becomes 300.
    const vec2f centre((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(size),
                       (static_cast<float>(cell.y) + 0.5f) * static_cast<float>(size));
    s_pirateScan.clear();
    tree->QueryRadius(centre, static_cast<float>(mob.GetRadius() * size), s_pirateScan, kDwarfMask);
    IEnemyBase* best = nullptr;
    // Starting from the reach makes it a strict limit: a dwarf at exactly this squared distance is
    // not taken.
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

void Pirate::UpdateMovement()
{
    if (!StartStraightJump(*this))
        BaseMob::UpdateMovement();
}

// Starts a jump when the path's next point lies in the same column at a smaller y. From (5, 8)
// with next (5, 7), a following point (5, 6) or the path's end allows the jump, while (6, 7)
// leaves the step to the base movement. The ladder flag is cleared even when no jump follows.
bool Pirate::StartStraightJump(BaseMob& mob)
{
    mob.ClearLadderFlag();
    if (mob.GetState() != kStateWalking || !mob.IsOnGround())
        return false;
    const vec2i cell = mob.GetCell();
    const PathContainer* path = mob.GetPath();
    const PathPoint* next = path->GetPointAt(mob.GetPathIndex() + 1);
    if (!next || next->Cell().x != cell.x || next->Cell().y >= cell.y)
        return false;
    const PathPoint* after = path->GetPointAt(mob.GetPathIndex() + 2);
    if (after && after->Cell().y == next->Cell().y && after->Cell().x != next->Cell().x)
        return false;
    if (cell == mob.GetPathGoal())
        return false;
    mob.StartJump();
    return true;
}

// Repeated calls do nothing, so only one kill is ever scheduled. Without a task behaviour the flag
// alone is set, and Start acts on it.
void Pirate::Doom()
{
    if (IsGone() || m_doomed)
        return;
    m_doomed = true;
    if (!m_tasks)
        return;
    const int32_t delay = Random::Range(kDoomMinMs, kDoomMaxMs);
    m_tasks->GetScheduler().Schedule([delay] { return std::chrono::milliseconds(delay); },
                                     [this](tsc::TaskContext) { Kill(); });
}

void Pirate::SaveState(IByteStream& stream)
{
    BaseMob::SaveState(stream);
    // The byte follows the base record, and LoadState must read in the same order. Only the flag
    // is kept, not the time left.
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
