// The tentacles: set-up with the sensor child, the start that breaks the ground it grows from,
// the lash at one target per event on its side, death, retraction and the spawner's death places.
#include "Source/Game/races/Tentacles.h"

#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "core/Random.h"
#include "framework/engXmlNode.h"

#include <tinyxml.h>

#include <algorithm>

REGISTER_GAME_OBJECT(Tentacles)

namespace
{
// A class name for which the factory returns null is skipped, and the object goes on without that
// component.
void AddNamedComponent(GameObject& object, const char* className, const char* config)
{
    if (GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(className)))
        object.AddComponent(behaviour, String(config));
}

float BlockSize()
{
    const Config* config = Config::InstanceIfExists();
    // A missing or non-positive configured size falls back to the transform's cell size, so the
    // sensor's box is not built from a zero block.
    const int32_t size = config && config->blocksize > 0 ? config->blocksize : Transform::ConfiguredCellSize();
    return static_cast<float>(size);
}
} // namespace

Tentacles::Tentacles()
{
    SetSaveable(false);
    SetDiesWhenBlocked(true);
}

void Tentacles::Instantiate()
{
    AddTag(HashString(kNoDigUnderTag));
    MobGameObject::Instantiate();

    AddNamedComponent(*this, "EnergyUIBehaviour", kHealthBarConfig);
    AddNamedComponent(*this, "ClickListenerBehaviour", "");
    AddNamedComponent(*this, "MissileCatchBehaviour", "");
    // The component is attached before its states are loaded. When no definition is found it stays
    // without states, skeleton or listener.
    m_animation = new AnimationBehaviour();
    AddComponent(m_animation);

    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
    {
        // The sensor lives on an object of its own, parented to the tentacle. FindTargets looks
        // through it, so without an object manager there is no sensor and no target is found.
        auto* sensor = new EnemySensorBehaviour();
        objects->CreateObjectWithBehaviour(sensor, String(), false);
        m_sensor = sensor;
        if (GameObject* object = sensor->GetOwner())
        {
            object->SetSaveable(false);
            Transform* own = object->GetTransform();
            own->SetParent(GetTransform());
            own->SetPosition(GetTransform()->GetPosition());
            // The box keeps its pivot: only its size changes.
            const float block = BlockSize();
            // The area is three blocks wide and one high: with a block of 60 it measures 180 by
            // 60.
            object->GetSizeRect().SetSize(3.0f * block, block);
            object->GetSizeRect().SetPosition(GetTransform()->GetPosition());
        }
    }

    if (SpineAnimationEntity* skeleton = GetSpineEntity())
    {
        skeleton->SetWorldLit(true);
        // The tentacle plays its tracks through its animation states, not through animation
        // adapters: its skeleton advances every frame, or no state would ever end.
        skeleton->SetAlwaysUpdate(true);
    }

    if (const TiXmlElement* definition = FindDefinition())
    {
        if (const TiXmlElement* states = definition->FirstChildElement("animation_states"))
            m_animation->LoadStates(engXmlNode(states));
        m_animation->SetSkeleton(GetSpineEntity());
        // This listener is what completes Hide: OnStateEnded destroys the object once the hiding
        // state has ended.
        m_animation->AddStateEndedListener([this](const HashString& state) { OnStateEnded(state); });
    }
}

void Tentacles::Start()
{
    MobGameObject::Start();
    if (m_animation)
        m_animation->SetState(HashString(kShow));
    SyncSizeToTransform();

    World* worldPtr = GetWorld();
    const IGameWorld* world = IGameWorld::Of(worldPtr);
    if (!world)
        return;
    // A copy is shrunk, so the tentacle's own box keeps its size.
    BBox box = GetSizeRect();
    const vec2f size = box.GetSize();
    // The inset is taken off both sides of each axis, so a neighbouring cell that the box barely
    // touches is not broken. The clamp keeps a small box from getting a negative size.
    box.SetSize(std::max(0.0f, size.x - 2.0f * kBreakInset), std::max(0.0f, size.y - 2.0f * kBreakInset));
    static std::vector<vec2i> s_cells;
    // The list is shared by all tentacles and still holds the cells of the last start.
    s_cells.clear();
    box.GetCells(s_cells);
    // The bounds test comes first, so the blocked query and the crash are made only for cells
    // inside the world.
    for (const vec2i& cell : s_cells)
        if (world->IsInside(cell.x, cell.y) && world->IsCellBlocked(cell.x, cell.y, false, false, CellPos{0, 0}))
            GroundShaping::CrashBlock(*worldPtr, cell, true);
}

bool Tentacles::InState(const char* name) const
{
    return m_animation && m_animation->GetCurrentState() == HashString(name);
}

void Tentacles::FindTargets()
{
    // The list is rebuilt at each use, so pointers to targets found on an earlier frame are not
    // followed.
    m_targets.clear();
    if (!m_sensor)
        return;
    m_sensor->FindEnemiesNear(m_targets, kTargetLayer);
    // The shuffle makes the choice random: Update takes the front target when picking a side, and
    // the first one on that side when lashing.
    ShuffleList(m_targets);
}

void Tentacles::Update(float dt)
{
    MobGameObject::Update(dt);
    if (!m_animation)
        return;
    const float x = GetTransform()->GetPosition().x;

    if (InState(kIdle))
    {
        // Idle only chooses a side; no damage is done until the attack animation raises its event.
        // With the tentacle at x 300, a target at 299 starts the left attack and one at 300 the
        // right.
        FindTargets();
        if (!m_targets.empty())
            m_animation->SetState(HashString(x > m_targets.front()->GetPosition().x ? kAttackLeft : kAttackRight));
    }
    else if (const bool left = InState(kAttackLeft); left || InState(kAttackRight))
    {
        const SpineAnimationEntity* skeleton = GetSpineEntity();
        if (m_sensor && skeleton && skeleton->GetCurrentEvent() == String(kAttackEvent))
        {
            // Targets are searched again when the event comes, since those seen in idle may have
            // moved or gone. If none is on the side being struck, the lash hits nothing.
            FindTargets();
            // A target level with the tentacle counts as on its right.
            for (IEnemyBase* target : m_targets)
            {
                const float tx = target->GetPosition().x;
                if (left ? tx < x : tx >= x)
                {
                    target->ApplyDamage(this, GetDamage(), 0);
                    // One lash hurts one target, however many stand on that side.
                    break;
                }
            }
        }
    }

    // The death steps run once: a definition without a "die" state (or one that refuses it)
    // would otherwise drop the loot and restart the removal time every frame.
    if (!m_deathDone && !InState(kDie) && GetHealt() <= 0.0f)
    {
        m_deathDone = true;
        m_animation->SetState(HashString(kDie));
        // Removal after death rests on this life time and not on the end of the "die" state, which
        // OnStateEnded ignores.
        SetLifeTime(kDeathLifeTime);
        DropResources();
        // The cell is handed over while the tentacle still exists, as the place is read from its
        // transform.
        ReleasePlace();
    }
}

// Only starts the retraction. Unlike a death, this path drops no resources and gives the spawner
// no place.
void Tentacles::Hide()
{
    if (m_animation)
        m_animation->SetState(HashString(kHide));
}

void Tentacles::ReleasePlace()
{
    GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    // Without an object manager or a spawner in the world, the place is simply not recorded.
    if (auto* spawner = objects ? objects->FindObjectOfType<TentaclesSpawner>() : nullptr)
        spawner->AddPlace(GetTransform()->GetCell());
}

void Tentacles::OnStateEnded(const HashString& state)
{
    // The ends of all other states are ignored here, so a move such as attack back to idle has to
    // come from the loaded state definitions.
    if (state == HashString(kHide))
        GameObject::Destroy(this);
}
