// The elf mine table's offered resources, work time, deposit scan, light and record.
#include "Source/Game/buildings/ElfMineTableBehaviour.h"

#include "Source/Game/buildings/IElfMineTableHost.h"
#include "Source/Game/buildings/MiningScannerBehaviour.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MLight.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/SafeRef.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <typeinfo>

// Trades one unit of a clicked resource for a timed job that ends by lighting the nearest scanned
// cell. A click stores the choice, puts the animation into its on state and starts a scan; the
// active state, reported by the animation behaviour, lets Update count time. Running out of time
// sets the off state, whose listener marks the job done, and a later Update casts the light once
// no scan is pending. The operator elf, kept by identifier, selects the shorter or longer duration
// by its distance. The choice, the elapsed time and the identifier are saved; durations and scan
// results are worked out again after loading.
REGISTER_GAME_BEHAVIOUR(ElfMineTableBehaviour)

const HashString ElfMineTableBehaviour::kOff("off");
const HashString ElfMineTableBehaviour::kOn("on");
const HashString ElfMineTableBehaviour::kIdle("idle");
const HashString ElfMineTableBehaviour::kActive("active");

namespace
{
// An empty parameter reads as 0. For a duration this means the work can end on the first active
// Update.
float ParamFloat(const GameBehaviour& behaviour, const char* name)
{
    const String& text = behaviour.GetParam(HashString(name));
    return text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
}

IEnemyBase* AttackablePart(GameObject* object) { return IEnemyBase::Of(object); }

// Coordinates are widened to 64 bits before subtracting, so cells far apart don't wrap in 32 bits.
// Squares order cells as distances do, so no root is taken: an offset of 3 and 4 gives 25.
int64_t DistanceSq(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
} // namespace

ElfMineTableBehaviour::ElfMineTableBehaviour() { SetSaveable(true); }

ElfMineTableBehaviour::~ElfMineTableBehaviour() = default;

void ElfMineTableBehaviour::Awake()
{
    m_elfNearDuration = ParamFloat(*this, "elf_near_duration");
    m_commonDuration = ParamFloat(*this, "common_duration");
    m_operatorRadius = ParamFloat(*this, "operator_radius");
    m_operatorTag = GetParam(HashString("operator_tag"));
    m_operatorError = GetParam(HashString("operator_error"));
    m_operatorHint = GetParam(HashString("operator_hint"));
    m_lightMagic = GetParam(HashString("light_magic"));
    m_slot = GetParam(HashString("slots"));
    m_validResources.clear();
    std::vector<String> names;
    GetParam(HashString("valid_resources")).Split(',', names);
    // Names that match no resource are skipped. Indices are kept, since OnClickCell compares the
    // offered resource by index.
    for (const String& name : names)
        if (const VoduvResource* resource = VoduvResource::FindByName(HashString(name)))
            m_validResources.push_back(resource->index);

    // Takes the first behaviour whose exact type is AnimationBehaviour; typeid passes over
    // subclasses. With none, InState is false for every state, so Update never counts work time.
    m_animation = nullptr;
    if (GameObject* owner = GetOwner())
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (typeid(*behaviour) == typeid(AnimationBehaviour))
            {
                m_animation = static_cast<AnimationBehaviour*>(behaviour);
                break;
            }
    if (m_animation)
    {
        // The listener goes through a SafeRef and tests it on each call, so a state change
        // arriving after the table is gone does nothing.
        auto self = std::make_shared<SafeRef<ElfMineTableBehaviour>>(this);
        m_animation->AddStateChangedListener(
            AnimationBehaviour::StateChangedListener([self](const HashString&, const HashString& current) {
                if (ElfMineTableBehaviour* table = self->Get())
                    table->OnAnimationState(current);
            }));
    }
}

void ElfMineTableBehaviour::Start()
{
    if (GameObject* owner = GetOwner())
    {
        // The owner itself may be the item entity; otherwise the first of its behaviours that is
        // one gets used.
        ItemEntity* entity = dynamic_cast<ItemEntity*>(owner);
        for (size_t i = 0; !entity && i < owner->GetBehaviours().size(); ++i)
            entity = dynamic_cast<ItemEntity*>(owner->GetBehaviours()[i]);
        if (entity)
        {
            entity->SetDrawLayer(kDrawLayer);
            entity->AddTag(HashString("dig_obstacle"));
            SpineAniWrapper* skeleton = entity->GetSkeleton();
            if (SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr)
            {
                auto self = std::make_shared<SafeRef<ElfMineTableBehaviour>>(this);
                instance->AddSlotListener(
                    std::string_view(m_slot.c_str()),
                    [self](SpineAnimationEntity::SlotGeom* geom) {
                        if (ElfMineTableBehaviour* table = self->Get())
                            table->DrawChosenIcon(*geom);
                    },
                    true);
            }
        }
    }
    // Does something only when a resource is already chosen, as after loading, and no scan is
    // running.
    StartScanner();
    // Repeated scans run for as long as a resource is chosen. Each result replaces the one before,
    // so the light goes by the latest.
    GetScheduler().Schedule([] { return DelayOfSeconds(kScanPeriod); },
                            [this](tsc::TaskContext context) {
                                StartScanner();
                                context.Repeat();
                            });
    GetScheduler().Schedule([] { return DelayOfSeconds(kHintPeriod); },
                            [this](tsc::TaskContext context) {
                                if (InState(kIdle))
                                    Say(m_operatorHint, false);
                                context.Repeat();
                            });
    GetScheduler().Schedule([] { return DelayOfSeconds(kOperatorPeriod); },
                            [this](tsc::TaskContext context) {
                                CheckOperator();
                                context.Repeat();
                            });
    if (m_animation)
        m_animation->SetState(kIdle);
    // An identifier restored from a record is kept; 0 means no operator yet. If no tagged object
    // is near at this moment, the table stays without an operator, because the search isn't
    // repeated.
    if (m_operatorId == 0)
        if (GameObject* elf = FindOperator())
            if (const BaseIdentifierItem* identity = elf->GetIdentity())
                m_operatorId = identity->GetIdentifier();
}

void ElfMineTableBehaviour::DrawChosenIcon(const SpineAnimationEntity::SlotGeom& geom) const
{
    MaskSprite* icon = m_chosen ? m_chosen->icon.Get() : nullptr;
    // The scales are divisors below, so a slot scaled to zero must be left undrawn.
    if (!icon || geom.scaleX == 0.0f || geom.scaleY == 0.0f)
        return;
    const vec2i size = icon->GetSize();
    const float larger = static_cast<float>(std::max(size.x, size.y));
    // Icons are only shrunk, never enlarged: one whose longer side is twice kIconSide draws at
    // 0.5, a smaller one at 1.
    icon->SetZoomedScale(larger > kIconSide ? kIconSide / larger : 1.0f, false);
    icon->SetPosition(vec2f(geom.x / geom.scaleX, geom.y / geom.scaleY));
    icon->SetAngle(geom.rotation);
    icon->Draw(false);
    // The sprite belongs to the resource, not to this table, so the slot's rotation must not stay
    // on it.
    icon->SetAngle(0.0f);
}

bool ElfMineTableBehaviour::InState(const HashString& state) const
{
    return m_animation && m_animation->GetCurrentState().Hash() == state.Hash();
}

CellPos ElfMineTableBehaviour::TableCell() const
{
    const Transform* transform = GetTransform();
    if (!transform)
        return InvalidCellPosition;
    const vec2i& cell = transform->GetCell();
    return CellPos{cell.x, cell.y};
}

// True means the click was meant for this table, even when it is refused. The checks come before
// the stock change, so a busy table or an unsuitable resource costs nothing.
bool ElfMineTableBehaviour::OnClickCell(const CellPos& cell, int32_t resource)
{
    if (resource == -1 || !(cell == TableCell()))
        return false;
    if (m_animation && !InState(kIdle))
        return true;
    VoduvResource* offered = VoduvResource::Get(resource);
    if (!offered)
        return true;
    if (std::find(m_validResources.begin(), m_validResources.end(), offered->index) == m_validResources.end())
    {
        Say(m_operatorError, true);
        return true;
    }
    if (!offered->ChangeStock(-1, true))
        return true;
    // The choice must be set before the calls below: StartScanner returns without it, and
    // ComputeDurations would count a cost of 1.
    m_chosen = offered;
    if (m_animation)
        m_animation->SetState(kOn);
    StartScanner();
    ComputeDurations();
    return true;
}

bool ElfMineTableBehaviour::IsActive() { return InState(kActive); }

// The result can jump when the operator comes or goes: with totals of 20 and 50 and 15 elapsed, it
// is 5 or 35.
float ElfMineTableBehaviour::GetRemaining() { return (m_elfNear ? m_nearTotal : m_commonTotal) - m_elapsed; }

// With a near duration of 2, a common one of 10 and a cost of 5, the totals are 10 and 20. At a
// cost of 1 they are 2 and 10, as the surcharge applies only above 1.
void ElfMineTableBehaviour::ComputeDurations()
{
    const float cost = m_chosen ? static_cast<float>(m_chosen->shopCost) : 1.0f;
    m_nearTotal = m_elfNearDuration * cost;
    m_commonTotal = m_commonDuration;
    if (cost > 1.0f)
        m_commonTotal += m_elfNearDuration * cost;
}

void ElfMineTableBehaviour::StartScanner()
{
    GameObject* owner = GetOwner();
    if (m_scanning || !m_chosen || !owner)
        return;
    // Allows one scanner at a time. Only OnScanDone clears the flag, and Update holds back the
    // finished job until then.
    m_scanning = true;
    auto* scanner = new MiningScannerBehaviour(m_chosen->index);
    owner->AddComponent(scanner);
    auto self = std::make_shared<SafeRef<ElfMineTableBehaviour>>(this);
    scanner->AddResultCallback([self](const std::vector<CellPos>& cells) {
        if (ElfMineTableBehaviour* table = self->Get())
            table->OnScanDone(cells);
    });
}

void ElfMineTableBehaviour::OnScanDone(const std::vector<CellPos>& cells)
{
    m_scanning = false;
    m_found = cells;
}

// The off state counts as a finished job only while a resource is chosen.
void ElfMineTableBehaviour::OnAnimationState(const HashString& state)
{
    if (state.Hash() == kActive.Hash())
    {
        // A loaded table goes on with the time it had spent.
        if (!m_loaded)
            m_elapsed = 0.0f;
        m_loaded = false;
    }
    else if (state.Hash() == kOff.Hash() && m_chosen)
        m_done = true;
}

GameObject* ElfMineTableBehaviour::FindOperator() const
{
    const Transform* transform = GetTransform();
    const World* world = GetOwner() ? GetOwner()->GetWorld() : CurrentWorld;
    if (!transform || m_operatorTag.empty())
        return nullptr;
    // The search radius is in world units, so cells are multiplied by the cell size, or by 60
    // without a world. The first tagged object in query order is returned, not necessarily the
    // nearest.
    const float cellSize = world ? static_cast<float>(IGameWorld::Of(world)->GetCellSize()) : 60.0f;
    QuadTrees::QuadTree::PointList found;
    GameObjectManager::GetQuadTree()->QueryRadius(transform->GetPosition(), kOperatorSearchCells * cellSize, found,
                                                  kOperatorMask);
    const HashString tag(m_operatorTag);
    for (QuadTrees::IQuadTreePoint* point : found)
    {
        auto* at = dynamic_cast<Transform*>(point);
        GameObject* object = at ? at->GetOwner() : nullptr;
        if (object && object->HasTag(tag))
            return object;
    }
    return nullptr;
}

// Looked up afresh on each call instead of keeping a pointer, so an elf that can't be found simply
// gives null.
GameObject* ElfMineTableBehaviour::OperatorById() const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    IEnemyBase* elf = enemies && m_operatorId != 0 ? enemies->FindByIdRef(m_operatorId) : nullptr;
    return elf ? const_cast<GameObject*>(elf->GetGameObject()) : nullptr;
}

void ElfMineTableBehaviour::CheckOperator()
{
    if (!InState(kActive))
        return;
    GameObject* elf = OperatorById();
    IEnemyBase* attackable = elf ? AttackablePart(elf) : nullptr;
    if (!attackable)
        return;
    const CellPos table = TableCell();
    const int64_t distance = attackable->CellDistanceSqTo(vec2i(table.x, table.y));
    // The comparison is strict: with a radius of 3, a squared distance of 8 is near and 9 is not.
    // If the operator can't be found, the last answer stands.
    m_elfNear = static_cast<double>(m_operatorRadius) * m_operatorRadius > static_cast<double>(distance);
    // One cell to the left or the right of the table.
    const int32_t side = Random::Int(2);
    if (IElfMineTableHost* host = IElfMineTableHost::Get())
        host->SetTargetCell(*elf, CellPos{table.x + 2 * side - 1, table.y});
}

void ElfMineTableBehaviour::Say(const String& text, bool force)
{
    GameObject* elf = OperatorById();
    IEnemyBase* attackable = elf ? AttackablePart(elf) : nullptr;
    if (!attackable)
        return;
    const CellPos table = TableCell();
    // The limit is already squared; an elf exactly at it still speaks.
    if (attackable->CellDistanceSqTo(vec2i(table.x, table.y)) > kSpeechDistanceSq)
        return;
    if (IElfMineTableHost* host = IElfMineTableHost::Get())
        host->Say(*elf, text, force);
}

void ElfMineTableBehaviour::Update(float dt)
{
    Clear();
    TaskBehaviour::Update(dt);
    // A scan still running delays the ending, so its cells are taken into account.
    if (m_done && !m_scanning && m_chosen)
    {
        const CellPos table = TableCell();
        CellPos nearest = InvalidCellPosition;
        // Starting from the maximum lets the first cell win; on a tie the earlier cell stays.
        int64_t best = std::numeric_limits<int64_t>::max();
        for (const CellPos& cell : m_found)
            if (const int64_t d = DistanceSq(cell, table); d < best)
            {
                best = d;
                nearest = cell;
            }
        World* world = GetOwner() && GetOwner()->GetWorld() ? GetOwner()->GetWorld() : CurrentWorld;
        if (!(nearest == InvalidCellPosition) && world)
        {
            // The light is cast by the table itself, wherever the deposit lies.
            MLight::Cast(*world, nearest, IGameWorld::Of(world)->FindItem(HashString(m_lightMagic)), true);
            if (IElfMineTableHost* host = IElfMineTableHost::Get())
                host->ScrollCameraToCell(nearest);
        }
        // The job ends even when no cell was found. Clearing the choice also stops further scans
        // and the icon.
        m_chosen = nullptr;
        m_done = false;
        m_found.clear();
    }
    if (InState(kActive))
    {
        m_elapsed += dt;
        // An operator stepping near can finish the work at once, if the time already spent exceeds
        // the shorter total.
        if (m_elapsed >= (m_elfNear ? m_nearTotal : m_commonTotal))
        {
            // The off listener sets the done flag, which is handled at the top of a later Update,
            // not in this one.
            m_animation->SetState(kOff);
            m_elapsed = 0.0f;
        }
    }
}

void ElfMineTableBehaviour::SaveState(IByteStream& stream)
{
    TaskBehaviour::SaveState(stream);
    int64_t id = static_cast<int64_t>(m_operatorId);
    int32_t chosen = m_chosen ? m_chosen->index : -1;
    // The order must match LoadState: identifier, resource index with -1 for none, then elapsed
    // time.
    RecordIo::Writer(stream).Int64(id).Int(chosen).Float(m_elapsed);
}

bool ElfMineTableBehaviour::LoadState(IByteStream& stream)
{
    if (!TaskBehaviour::LoadState(stream))
        return false;
    uint64_t id = 0;
    if (!FileUtils::ReadId64(stream, id))
        return false;
    int32_t chosen = -1;
    float elapsed = 0.0f;
    if (!RecordIo::Reader(stream).Int(chosen).Float(elapsed).Ok())
        return false;
    // Members are assigned only after the whole record was read, so a short record leaves these
    // three unchanged.
    m_operatorId = id;
    m_elapsed = elapsed;
    m_chosen = chosen == -1 ? nullptr : VoduvResource::Get(chosen);
    if (m_chosen)
    {
        if (m_animation)
            m_animation->SetState(kOn);
        StartScanner();
        ComputeDurations();
        // Tells the next active state to keep the restored elapsed time; it is used up by that one
        // change.
        m_loaded = true;
    }
    return true;
}
