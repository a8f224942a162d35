// The sphinx altar's appearing, the boss's ride up, the fireball volleys and the hiding.
#include "Source/Game/creatures/ScorpioBaseEntity.h"

#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Takes an altar through the states show, idle and hide. Start either brings back an altar that
// has appeared or schedules Appear, which sets show and wakes the children. Update carries the
// boss along during show and, in idle, sets hide once no child has the boss tag; OnStateChanged
// destroys the object on hide. Alongside, a repeating task calls Attack, which in idle notes
// target positions from a sensor and starts a second task throwing one fireball per run. Both work
// on m_targets and m_shotsLeft. Update does nothing until m_activated is set.
REGISTER_GAME_OBJECT(ScorpioBaseEntity)

const HashString ScorpioBaseEntity::kShow("show");
const HashString ScorpioBaseEntity::kIdle("idle");
const HashString ScorpioBaseEntity::kHide("hide");
const HashString ScorpioBaseEntity::kBossTag("sphinx_boss");

namespace
{
float HalfBlock()
{
    const Config* config = Config::InstanceIfExists();
    // Without a config this is half of the 60 units that CellSize falls back to.
    return config ? static_cast<float>(config->blocksize) * 0.5f : 30.0f;
}

float CellSize(const World* world)
{
    const IGameWorld* game = IGameWorld::Of(world);
    return game ? static_cast<float>(game->GetCellSize()) : 60.0f;
}
} // namespace

ScorpioBaseEntity::ScorpioBaseEntity() = default;
ScorpioBaseEntity::~ScorpioBaseEntity() = default;

void ScorpioBaseEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->states);
}

void ScorpioBaseEntity::Awake()
{
    ItemEntity::Awake();
    // Made here so that Start already has a scheduler to put its tasks on.
    m_tasks = new TaskBehaviour();
    AddComponent(m_tasks);
}

std::vector<GameObject*> ScorpioBaseEntity::Children() const
{
    // Builds a new list of object pointers, so callers can activate or notify children without
    // walking the transform's own list.
    std::vector<GameObject*> out;
    for (const Transform* child : GetTransform()->GetChildren())
        if (GameObject* object = child ? child->GetOwner() : nullptr)
            out.push_back(object);
    return out;
}

void ScorpioBaseEntity::SetChildrenActive(bool active)
{
    for (GameObject* child : Children())
        child->SetActive(active);
}

void ScorpioBaseEntity::Start()
{
    ItemEntity::Start();
    // An altar restored after it appeared skips the delay, the camera shake and the sound, and
    // shows its children at once.
    if (m_activated != 0)
    {
        SetFirstFlag(1);
        SetChildrenActive(true);
    }
    else
    {
        SetFirstFlag(0);
        SetChildrenActive(false);
        if (m_tasks)
            m_tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kAppearDelay); },
                                             [this](tsc::TaskContext) { Appear(); });
    }
    if (PrecacheMedia())
        if (SpineAniWrapper* skeleton = GetSkeleton())
        {
            skeleton->SetWorldLit(true);
            const Item* item = GetItem();
            std::vector<String> slots;
            // The parameter is a comma-separated list of slot names: "eye,gem" would switch the
            // slot colour on for both.
            if (item)
                item->GetParam(HashString("self_luminate")).Split(',', slots);
            if (SpineAnimationEntity* instance = skeleton->GetInstance())
                for (const String& slot : slots)
                    instance->SetSlotColorEnabled(HashString(slot), true);
        }
    float interval = GetParam(HashString("attack_interval"), 0.0f);
    // A missing parameter also reads as 0, and a zero delay would repeat the attack with no pause.
    if (interval == 0.0f)
        interval = kDefaultAttackInterval;
    // The task runs from the start, even before the altar has appeared; Attack itself returns in
    // any state but idle.
    if (m_tasks)
        m_tasks->GetScheduler().Schedule([interval] { return TaskBehaviour::DelayOfSeconds(interval); },
                                         [this](tsc::TaskContext context) {
                                             Attack();
                                             context.Repeat();
                                         });
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
    {
        auto* sensor = static_cast<EnemySensorBehaviour*>(
            manager->CreateObjectWithBehaviour(new EnemySensorBehaviour(), String(), false));
        // The sensor gets an object of its own, so its search area can be larger or smaller than
        // the altar. It is attached after SetChildrenActive above, so a waiting altar does not
        // switch it off here with the other children.
        if (GameObject* holder = sensor ? sensor->GetOwner() : nullptr)
        {
            holder->SetWorld(GetWorld());
            GetTransform()->AddChild(holder->GetTransform());
            holder->GetTransform()->SetPosition(GetTransform()->GetPosition());
            const float cell = CellSize(GetWorld());
            holder->GetSizeRect().SetSize(kSensorWidthCells * cell, kSensorHeightCells * cell);
            holder->SyncSizeToTransform();
            m_sensor = sensor;
        }
    }
}

void ScorpioBaseEntity::Appear()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        skeleton->Stop();
    SetFirstFlag(1);
    // Opens up Update and goes into the record, so that a restored altar does not appear a second
    // time.
    m_activated = 1;
    SetState(kShow);
    SetChildrenActive(true);
    if (AnimationContainer* camera = EarthQuakeBehaviour::GetCamera())
        camera->AddAnimation(new AniShake(10.0f, 5.0f, 10.0f, 0));
    const Item* item = GetItem();
    const String sound = item ? item->GetParam(HashString("appear_sound")) : String();
    if (!sound.empty())
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(sound, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

// Takes the name of an item parameter, whose value is the bone's name. The bone's offset is added
// to the altar's position plus half a block in y, and a negative x scale asks for the mirrored
// side. Without an item or a skeleton the plain point is returned.
vec2f ScorpioBaseEntity::BonePoint(const char* boneParam) const
{
    vec2f point = GetTransform()->GetPosition() + vec2f(0.0f, HalfBlock());
    const Item* item = GetItem();
    const SpineAniWrapper* skeleton = GetSkeleton();
    if (item && skeleton)
    {
        const int32_t direction = GetTransform()->GetScale().x < 0.0f ? -1 : 1;
        point = point + skeleton->GetBonePosition(item->GetParam(HashString(boneParam)).c_str(), direction, 1.0f);
    }
    return point;
}

void ScorpioBaseEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    if (m_activated == 0)
        return;
    SyncAnimationState();
    if (IsState(kShow))
    {
        // Read anew on each update, so that the boss follows the bone while the show animation
        // moves it.
        const vec2f lift = BonePoint("elevator_bone");
        for (GameObject* child : Children())
            if (child->HasTag(kBossTag))
                child->GetTransform()->SetPosition(lift);
    }
    else if (IsState(kIdle))
    {
        const std::vector<GameObject*> children = Children();
        // Other children, the sensor's object among them, do not keep the altar up; with no
        // children at all it hides as well.
        if (std::none_of(children.begin(), children.end(), [](GameObject* c) { return c->HasTag(kBossTag); }))
            SetState(kHide);
    }
}

void ScorpioBaseEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() == kShow.Hash())
    {
        // The hook is optional and is called for each child, not just the boss.
        if (s_riderShow)
            for (GameObject* child : Children())
                s_riderShow(child);
    }
    else if (name.Hash() == kHide.Hash())
        GameObject::Destroy(this);
}

void ScorpioBaseEntity::Attack()
{
    if (!IsState(kIdle))
        return;
    // The origin and the target positions are taken once per attack, so later shots of the volley
    // still go to where the enemies stood at this moment.
    const vec2f origin = BonePoint("attack_bone");
    m_targets.clear();
    if (m_sensor)
    {
        std::vector<IEnemyBase*> found;
        m_sensor->FindEnemiesNear(found, kTargetMask);
        for (const IEnemyBase* enemy : found)
            if (const GameObject* object = enemy->GetGameObject())
                m_targets.push_back(object->GetTransform()->GetPosition());
    }
    if (m_targets.empty())
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const Item* item = GetItem();
    Item* spell =
        world && item ? world->FindItem(HashString(item->GetParam(HashString("attack_magic_item")))) : nullptr;
    if (!spell)
        return;
    // The count is cut to a whole number, and 0 or a missing value becomes 1.
    int32_t count = static_cast<int32_t>(GetParam(HashString("attack_magic_count"), 0.0f));
    if (count == 0)
        count = 1;
    // Never more shots than targets: a count of 5 with 3 targets gives 3. A negative count makes
    // the task end on its first run.
    m_shotsLeft = std::min(static_cast<int32_t>(m_targets.size()), count);
    if (!m_tasks)
        return;
    // The first shot also waits one interval. With three shots left the task runs four times, the
    // fourth finding none and ending it.
    m_tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kShotInterval); },
                                     [this, spell, origin](tsc::TaskContext context) {
                                         if (ThrowFireball(spell, origin))
                                             context.Repeat();
                                     });
}

bool ScorpioBaseEntity::ThrowFireball(Item* spell, const vec2f& origin)
{
    if (m_shotsLeft <= 0 || m_targets.empty())
        return false;
    --m_shotsLeft;
    // Each shot draws afresh, so one position can be hit twice while another is passed over.
    const vec2f target = m_targets[static_cast<size_t>(Random::Int(static_cast<int>(m_targets.size())))];
    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    const float cell = CellSize(GetWorld());
    // floor rather than a bare cast, so that negative coordinates land in the right cell: -30 / 60
    // gives -1, not 0.
    const CellPos at{static_cast<int32_t>(std::floor(origin.x / cell)),
                     static_cast<int32_t>(std::floor(origin.y / cell))};
    ItemEntity* entity = world ? world->CreateItemEntity(spell, at, nullptr, -1) : nullptr;
    // The shot is already counted and the volley goes on even when the item yields no MFireball.
    if (auto* fireball = dynamic_cast<MFireball*>(entity))
    {
        fireball->SetAttacker(nullptr);
        const float distance = std::hypot(target.x - origin.x, target.y - origin.y);
        // Time grows in step with distance, so a target twice as far takes twice as long and the
        // speed stays the same.
        fireball->SetFlightTime(distance / kFlightUnits * kFlightFactor);
        fireball->SetTarget(target);
        // Creation only took a cell; this moves the fireball to the exact point of the bone before
        // the launch.
        fireball->GetTransform()->SetPosition(origin);
        fireball->SetArcHeight(0.0f);
        fireball->SetPower(1.0f);
        MFlyMagicBase::Launch(*fireball);
    }
    return true;
}

void ScorpioBaseEntity::DrawImage(float dx, float dy, int32_t index)
{
    // While the altar rises or sinks, drawing is cut to its own rectangle. The rectangle is
    // shifted first and scaled after: a left edge of 100 with dx 20 and zoom 2 gives 240.
    const bool clip = IsState(kShow) || IsState(kHide);
    engDraw* draw = clip ? engDraw::Instance() : nullptr;
    if (draw)
    {
        const BBox& size = GetSizeRect();
        const float zoom = Scale::GetZoom();
        draw->SetClipRect(static_cast<int32_t>((size.GetMin().x + dx) * zoom),
                          static_cast<int32_t>((size.GetMin().y + dy) * zoom),
                          static_cast<int32_t>(size.GetSize().x * zoom), static_cast<int32_t>(size.GetSize().y * zoom));
    }
    ItemEntity::DrawImage(dx, dy, index);
    // Set only when a clip was set above; a clip left in place would cut whatever is drawn next.
    if (draw)
        draw->ClearClipRect();
}

void ScorpioBaseEntity::SaveState(IByteStream& stream)
{
    bool activated = m_activated != 0;
    // The flag stands before the base class's part, and LoadState has to read it in that place.
    RecordIo::Writer(stream).Flag(activated);
    ItemEntity::SaveState(stream);
}

bool ScorpioBaseEntity::LoadState(IByteStream& stream)
{
    bool activated = false;
    if (!RecordIo::Reader(stream).Flag(activated).Ok())
        return false;
    // Start chooses between shown and waiting by this value, so loading has to come before Start.
    m_activated = activated ? 1 : 0;
    return ItemEntity::LoadState(stream);
}

IAnimation* ScorpioBaseEntity::GetStateAnimation()
{
    // The skeleton takes precedence; the frame animation serves altars without one.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String ScorpioBaseEntity::GetStateAnimationName(const HashString& state) const
{
    // The state's name doubles as an item parameter: if "show" holds "rise", then "rise" is
    // played. A missing or empty value falls back to the state's own name.
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}
