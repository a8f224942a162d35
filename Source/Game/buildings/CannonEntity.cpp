// The cannon building: its aim at the densest group, its refill job, its panel and warning light.
#include "Source/Game/buildings/CannonEntity.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/combat/CannonBehaviour.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/GridGeometry.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Aims a cannon on a timer, keeps it supplied and shows its condition. Awake reads the limits from
// the template; Start makes the light, the panel and two repeating tasks. AimTask searches only
// while the animation is idle and hands the chosen position to the CannonBehaviour; Service asks
// for ammunition when that behaviour has run dry, and Refill fills it up. Update reads the
// behaviours back each frame for the panel, the facing and the warning light, which the
// animation's events switch.
REGISTER_GAME_OBJECT(CannonEntity)

namespace
{
constexpr float kCannonDegreesPerRadian = 57.29578f;
const HashString kCannonIdle("idle");
const HashString kCannonWarning("warning");

float CannonParamNumber(const String& text)
{
    const float value = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    // Infinity and NaN become 0, which Awake takes as not set and replaces by a default. A NaN
    // would slip through that test and make later comparisons with it false.
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

CannonEntity::CannonEntity() { SetHoverEnabled(true); }

CannonEntity::~CannonEntity() = default;

String CannonEntity::TemplateParam(const char* key) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(HashString(key)) : String();
}

void CannonEntity::Awake()
{
    ItemEntity::Awake();
    AddTag(HashString("dig_obstacle"));
    m_maxAngle = CannonParamNumber(TemplateParam("max_angle"));
    if (m_maxAngle == 0.0f)
        m_maxAngle = kDefaultMaxAngle;
    // The value stays a float and FindAim compares the number of candidates with it, so 2.5 would
    // need three of them.
    m_minEnemyCount = CannonParamNumber(TemplateParam("min_enemy_count"));
    if (m_minEnemyCount == 0.0f)
        m_minEnemyCount = 1.0f;
}

void CannonEntity::Start()
{
    ItemEntity::Start();
    // 1.
    m_light = std::make_unique<DLightPos>(vec2f(0.0f, 0.0f), 3, 0.5f, Color3i(255, 0, 0), true);
    m_light->SetActive(false);
    // 2.
    const String ammo = TemplateParam("ammunition_refil_item");
    if (const VoduvResource* resource = ammo.empty() ? nullptr : VoduvResource::FindByName(HashString(ammo)))
        m_refillItem = resource->index;
    // 3. The panel stands for the object's info panel: the template names its layout.
    m_cannonBehaviour = GetComponent<CannonBehaviour>();
    if (const String panel = TemplateParam("panel"); !panel.empty() && !m_panel)
    {
        m_panel = std::make_unique<ItemEntityInfoPanel>(std::string(panel.c_str()));
        m_panel->Awake();
        m_panel->Start();
    }
    if (m_cannonBehaviour && m_panel)
        m_panel->SetEntry("ammo", static_cast<int32_t>(m_cannonBehaviour->GetMaxAmmunition()));
    // 4.
    if (PrecacheMedia())
    {
        // Looked up only when the media are ready at this point. Without it AimTask and the light
        // part of Update do nothing.
        m_animationBehaviour = GetComponent<AnimationBehaviour>();
        if (m_animationBehaviour && GetSkeleton())
            m_animationBehaviour->SetSkeleton(GetSkeleton()->GetInstance());
    }
    // 5. An interval below a second would aim every frame: it is held at one second.
    m_tasks = new TaskBehaviour();
    AddComponent(m_tasks);
    const long interval = std::max<long>(1, EngStrToInt(TemplateParam("interval").c_str(), 10));
    const auto every = std::chrono::seconds(std::min<long>(interval, 86400));
    // Both tasks capture this, so their scheduler must not run on after the entity is gone. Repeat
    // books the next run; without it a task would run once.
    m_tasks->GetScheduler().Schedule([every] { return every; },
                                     [this](tsc::TaskContext context) {
                                         AimTask();
                                         context.Repeat();
                                     });
    m_tasks->GetScheduler().Schedule([] { return std::chrono::seconds(1); },
                                     [this](tsc::TaskContext context) {
                                         Service();
                                         context.Repeat();
                                     });
}

void CannonEntity::AimTask()
{
    if (m_animationBehaviour && m_animationBehaviour->GetCurrentState() == kCannonIdle)
        FindAim();
}

bool CannonEntity::WithinAngle(float dx, float dy, float maxAngle)
{
    // A target straight above or below is refused whatever the limit. The test also keeps dx and
    // dy both 0 away from the division below.
    if (dx == 0.0f)
        return false;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The angle is measured from the horizontal and is the same to both sides: dx 10 or -10 with
    // dy 10 gives 45 degrees. The clamp keeps a ratio rounded above 1 out of acos, which would
    // return NaN.
    return std::acos(std::clamp(std::fabs(dx) / length, -1.0f, 1.0f)) * kCannonDegreesPerRadian <= maxAngle;
}

int32_t CannonEntity::DensestIndex(const std::vector<IEnemyBase*>& candidates)
{
    int32_t best = -1;
    int32_t bestCount = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        int32_t count = 0;
        // The limit takes in the same cell and the four directly beside it; a diagonal neighbour
        // has 1 + 1 = 2 and is left out.
        for (size_t j = i; j < candidates.size(); ++j)
            if (candidates[i]->CellDistanceSqTo(candidates[j]->GetCell()) < 2)
                ++count;
        // Strictly greater, so the earlier candidate wins a tie. An empty list leaves the result
        // at -1.
        if (count > bestCount)
        {
            best = static_cast<int32_t>(i);
            bestCount = count;
        }
    }
    return best;
}

void CannonEntity::FindAim()
{
    if (!m_cannonBehaviour)
        return;
    // 1.
    if (m_cannonBehaviour->GetAmmunition() <= 0.0f)
    {
        // The warning state also holds off further searches, since AimTask needs idle, and lets
        // Update run the light.
        if (m_animationBehaviour)
            m_animationBehaviour->SetState(kCannonWarning);
        return;
    }
    // 2.
    m_cannonBehaviour->SetTarget(vec2f(0.0f, 0.0f));
    // 3.
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // From here on an early return leaves the target at (0, 0), so a search without result does
    // not keep the last aim.
    if (!tree || !world)
        return;
    const vec2f own = GetTransform()->GetPosition();
    m_found.clear();
    tree->QueryRadius(own, kSearchCells * static_cast<float>(world->GetCellSize()), m_found, ~0u);
    // 4.
    const vec2i cell = GetCellPos();
    // Sight starts one cell above the cannon's own; y grows downwards.
    const CellPos above{cell.x, cell.y - 1};
    m_candidates.clear();
    for (QuadTrees::IQuadTreePoint* point : m_found)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        auto* candidate = transform ? dynamic_cast<IEnemyBase*>(transform->GetOwner()) : nullptr;
        // The casts give null for a point that is no Transform or an owner that is no enemy, so
        // such finds drop out here.
        if (!candidate || !candidate->IsType(kMonsterCategory) || !candidate->IsAlive())
            continue;
        const vec2i at = candidate->GetCell();
        if (!HasCellLineOfSight(GetWorld(), above, CellPos{at.x, at.y}))
            continue;
        const vec2f there = candidate->GetPosition();
        if (!WithinAngle(there.x - own.x, there.y - own.y, m_maxAngle))
            continue;
        m_candidates.push_back(candidate);
    }
    // 5.
    if (static_cast<float>(m_candidates.size()) < m_minEnemyCount)
        return;
    if (const int32_t best = DensestIndex(m_candidates); best >= 0)
        m_cannonBehaviour->SetTarget(m_candidates[static_cast<size_t>(best)]->GetPosition());
}

void CannonEntity::Service()
{
    AIManager* jobs = AIManager::InstanceIfExists();
    const vec2i at = GetCellPos();
    const CellPos cell{at.x, at.y};
    bool asked = false;
    // 1.
    if (jobs)
        for (CharTask* job : jobs->TasksAt(cell, CharTask::kServeDevice))
        {
            job->holdTime = std::min(job->holdTime, kMaxHoldTime);
            // A job already waiting for this resource keeps the block below from adding another
            // one every second.
            asked = asked || job->placeResource == m_refillItem;
        }
    // A cannon without a CannonBehaviour does not count as empty: it asks for nothing and its
    // alerts are cleared.
    const bool empty = m_cannonBehaviour && m_cannonBehaviour->GetAmmunition() <= 0.0f;
    // 2, 3.
    if (empty)
    {
        if (!asked && jobs)
            jobs->AddDeviceServiceTask(cell, m_refillItem, 1);
        if (m_panel)
            m_panel->AddAlert("ammo");
    }
    else if (m_panel)
        m_panel->ClearAlerts();
}

void CannonEntity::Update(float dt)
{
    // 1.
    ItemEntity::Update(dt);
    // 2.
    if (m_panel && m_cannonBehaviour)
    {
        m_panel->SetValue("ammo", static_cast<int32_t>(m_cannonBehaviour->GetAmmunition()));
        if (IsHoverEnabled() && IsHovered())
            m_panel->Show();
        m_panel->Update(dt);
    }
    // 3.
    if (m_cannonBehaviour && m_cannonBehaviour->HasTarget())
        m_facingLeft = GetTransform()->GetPosition().x > m_cannonBehaviour->GetTarget().x ? 1 : 0;
    // 4.
    if (!m_animationBehaviour || !m_light)
        return;
    const HashString& state = m_animationBehaviour->GetCurrentState();
    if (state == kCannonIdle)
        return;
    if (!(state == kCannonWarning))
    {
        // Once the warning gives way to another state that is not idle, the light goes out at
        // once, without waiting for the animation's off event.
        m_light->SetActive(false);
        return;
    }
    SpineAniWrapper* skeleton = GetSkeleton();
    const vec2f own = GetTransform()->GetPosition();
    const float cellSize = static_cast<float>(GetTransform()->GetCellSize());
    // The view points into a temporary String, which lives until the end of this statement and so
    // outlasts the call.
    const vec2f bone = skeleton
                           ? skeleton->GetBonePosition(std::string_view(TemplateParam("light_bone").c_str()), 1, 1.0f)
                           : vec2f(0.0f, 0.0f);
    m_light->SetPosition(vec2f(own.x + bone.x, own.y + cellSize * 0.5f + bone.y));
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (!instance || instance->GetCurrentEvent().empty())
        return;
    const String event = instance->GetCurrentEvent();
    // Only a matching event is cleared; another one stays on the skeleton.
    if (event == TemplateParam("light_on_event"))
    {
        instance->ClearCurrentEvent();
        m_light->SetActive(true);
    }
    else if (event == TemplateParam("light_off_event"))
    {
        instance->ClearCurrentEvent();
        m_light->SetActive(false);
    }
}

void CannonEntity::Render()
{
    ItemEntity::Render();
    if (!m_panel || !Render::InstanceIfExists())
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2f offset = world ? world->GetCameraOffset() : vec2f(0.0f, 0.0f);
    const vec2f at = GetTransform()->GetPosition();
    // The drawer is queued, so it carries the point by value. It holds the panel as a raw pointer,
    // so the panel must live until the drawer has run.
    PushFnDrawer(kPanelLayer, [panel = m_panel.get(), point = vec2f(at.x + offset.x, at.y + offset.y - kPanelRise)] {
        panel->DrawAt(point);
    });
}

void CannonEntity::DrawImage(float dx, float dy, int32_t index)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton || GetFirstFlag() == 0)
    {
        ItemEntity::DrawImage(dx, dy, index);
        return;
    }
    DrawSkeletonFacing(*skeleton, dx, dy, m_facingLeft != 0);
}

int32_t CannonEntity::Refill(int32_t resource, int32_t count)
{
    if (resource != m_refillItem || count < 1 || !m_cannonBehaviour)
        return 0;
    // One unit fills the cannon completely, however much was missing: the result is 1 for a count
    // of 1 or 5 alike.
    m_cannonBehaviour->SetAmmunition(m_cannonBehaviour->GetMaxAmmunition());
    return 1;
}

CellPos CannonEntity::GetRefillCell() const
{
    // The same cell under which Service looks up and adds its jobs, so the ammunition is brought
    // to where it was asked for.
    const vec2i& at = GetCellPos();
    return CellPos{at.x, at.y};
}
