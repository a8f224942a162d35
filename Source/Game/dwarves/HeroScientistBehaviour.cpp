// The scientist hero: portals along long walks and the collecting spell.
#include "Source/Game/dwarves/HeroScientistBehaviour.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/PropertyEnum.h"

// Watches the hero's walks and the dropped items around it, and answers with a pair of portals or
// a collecting spell. Update tries the portals while the hero is moving, and a repeating task from
// Start calls CheckCollecting. Each ability has its own timer, run down in Update and wound up
// only when the ability is used. Both look up the item to cast by a name from the parameters.
REGISTER_GAME_BEHAVIOUR(HeroScientistBehaviour)

HeroScientistBehaviour::HeroScientistBehaviour() = default;

HeroScientistBehaviour::~HeroScientistBehaviour() = default;

void HeroScientistBehaviour::Awake()
{
    m_portalCooldown = heroes::ParamFloat(*this, "cooldown", 120.0f);
    // The radii are given in cells and turned into world units here; the path length and offset
    // stay counts of path points.
    m_enemyRadius = heroes::ParamFloat(*this, "enemy_radius", 7.0f) * heroes::kCellUnits;
    m_minPathLength = heroes::ParamInt(*this, "min_path_lenght", 10);
    m_pathOffset = heroes::ParamInt(*this, "path_offset", 4);
    m_collectTrigger = heroes::ParamInt(*this, "resources_collect_trigger", 10);
    m_collectRadius = heroes::ParamFloat(*this, "resources_collect_radius", 10.0f) * heroes::kCellUnits;
    m_collectCooldown = heroes::ParamFloat(*this, "resources_collect_cooldown", 120.0f);
}

void HeroScientistBehaviour::Start()
{
    m_dwarf = heroes::FindWorkerInParents(GetOwner());
    GetScheduler().Schedule([] { return DelayOfSeconds(kCollectCheckSeconds); },
                            [this](tsc::TaskContext context) {
                                CheckCollecting();
                                context.Repeat();
                            });
}

void HeroScientistBehaviour::Update(float dt)
{
    if (!m_dwarf)
        return;
    TaskBehaviour::Update(dt);
    m_collectTimer -= dt;
    // The collecting timer and the scheduled tasks are handled above this return, so a portal
    // cooldown does not hold them up.
    if (m_portalTimer > 0.0f)
    {
        m_portalTimer -= dt;
        return;
    }
    if (Worker::IsActiveMovementState(m_dwarf->GetState()))
        TryPortals();
}

bool HeroScientistBehaviour::IsGuarded(const vec2i& cell) const
{
    for (GameObject* object : heroes::ObjectsAround(heroes::CellCentre(cell), m_enemyRadius, heroes::kLayerCreatures))
    {
        // The search returns objects of the whole creature layer; only a living monster of the one
        // foe kind makes the cell guarded.
        const IEnemyBase* foe = heroes::AttackablePart(object);
        if (foe && foe->IsAlive() && foe->IsType(IEnemyBase::kCategoryMonster) && foe->GetKind() == kFoeKind)
            return true;
    }
    return false;
}

bool HeroScientistBehaviour::TryPortals()
{
    const PathContainer* path = m_dwarf ? m_dwarf->GetPath() : nullptr;
    if (!path)
        return false;
    const int32_t points = static_cast<int32_t>(path->GetPoints().size());
    const int32_t cur = path->index;
    // The rest of the path must hold the minimum length and an offset at both ends. With the
    // defaults 10 and 4, more than 18 points must remain. This also makes lo smaller than h at the
    // start of the search below.
    if (!(m_minPathLength + 2 * m_pathOffset < points - cur))
        return false;
    const int32_t lo = cur + m_pathOffset + m_minPathLength;
    // The far end is sought backwards, so the longest possible shortcut wins. With 40 points,
    // index 5 and the defaults, h starts at 36 and may go down to 20, while the near portal lies
    // at point 9.
    int32_t h = points - m_pathOffset;
    for (; lo < h; --h)
    {
        const PathPoint* point = path->GetPointAt(h);
        if (point && !IsGuarded(point->Cell()))
            break;
    }
    // The loop ran out without an open point. No cooldown is set, so the next update in motion
    // searches again.
    if (lo >= h)
        return false;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    Item* portal = world ? world->FindItem(HashString(GetParam(HashString("effect_portal_entity")))) : nullptr;
    if (s_castPortal && portal)
        for (const PathPoint* point : {path->GetPointAt(cur + m_pathOffset), path->GetPointAt(h)})
            if (point)
                s_castPortal(CellPos{point->x, point->y}, portal, true);
    // The cooldown starts once a stretch has been chosen; a missing cast handler, item or point
    // only skips the casting.
    m_portalTimer = m_portalCooldown;
    return true;
}

bool HeroScientistBehaviour::CheckCollecting()
{
    if (m_collectTimer > 0.0f || !m_dwarf)
        return false;
    int32_t count = 0;
    for (GameObject* object :
         heroes::ObjectsAround(m_dwarf->GetExactPosition(), m_collectRadius, heroes::kLayerDropped))
    {
        const auto* drop = dynamic_cast<DynamicEntity*>(object);
        if (!drop || drop->GetCollectState() != 0)
            continue;
        // Counting stops at the trigger: with 10, nine loose drops end in false and the tenth
        // casts at once, without looking at the rest.
        if (++count < m_collectTrigger)
            continue;
        World* world = CurrentWorld;
        Item* spell =
            world ? IGameWorld::Of(world)->FindItem(HashString(GetParam(HashString("resources_collect_entity"))))
                  : nullptr;
        // A spell can only have been found through a world, so the world pointer is valid here.
        if (spell)
            SpellCasts::CastAt(Prop_magic_collect, *world,
                               CellPos{m_dwarf->GetOccupiedCell().x, m_dwarf->GetOccupiedCell().y}, spell);
        m_collectTimer = m_collectCooldown;
        return true;
    }
    return false;
}
