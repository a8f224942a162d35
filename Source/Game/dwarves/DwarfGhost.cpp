// The ghost's flight to the soul keeper, its fade and end, and its record.
#include "Source/Game/dwarves/DwarfGhost.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"
#include "core/SimpleVariant.h"

#include <algorithm>
#include <cmath>

// Carries a dead dwarf's spirit to its target and then removes it. Update drives the whole life:
// the first pass enters "arrive" and picks a target, later passes step the animations and the
// state, and while the state is "fly" it calls Fly to steer and move. Fly sets m_done near the
// target, or at once when there is no target; from then on Update asks MayLeave, and when that
// agrees it destroys the ghost and posts "soul_keep" to the dwarf known by m_dwarfId.
REGISTER_GAME_OBJECT(DwarfGhost)

const HashString DwarfGhost::kArrive("arrive");
const HashString DwarfGhost::kFly("fly");

namespace
{
// Degrees in one radian: Fly multiplies by it after acos and divides by it before sin and cos.
constexpr float kDegrees = 57.29578f;
// Within this squared distance (whole units) the ghost hovers.
constexpr int64_t kHoverDistance2 = 101;
// 170 * 170 = 28900, compared with a squared distance so that the fade test needs no root.
constexpr int64_t kFadeDistance2 = static_cast<int64_t>(DwarfGhost::kFadeDistance * DwarfGhost::kFadeDistance);
constexpr float kTurnSlack = 5.0f;
// A target straight above, for a ghost with nowhere to go.
constexpr float kRiseTo = -100.0f;

float Sign(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }
} // namespace

DwarfGhost::~DwarfGhost() = default;

void DwarfGhost::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->states);
}

// Without a world or a soul keeper the target stays at (0, 0), which Fly reads as nowhere to go.
// On a biome level, home x 10 with cells of 40 gives 10 * 40 + 20 = 420.
void DwarfGhost::PickTarget()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return;
    if (GameSession::IsBiome())
    {
        const float size = static_cast<float>(world->GetCellSize());
        const CellPos& home = world->GetHomeCell();
        m_target =
            vec2f(static_cast<float>(home.x) * size + size * 0.5f, static_cast<float>(home.y) * size + size * 0.5f);
    }
    else if (const ItemEntity* keeper = world->FindItemEntity(Prop_soul_keep))
        m_target = keeper->GetTransform()->GetPosition();
}

void DwarfGhost::Update(float dt)
{
    if (IsDestroyed())
        return;
    // A ghost that already has a current or pending state keeps it and is not sent back to
    // "arrive".
    if (!m_started && GetCurrentState().Text().empty() && GetPendingState().Text().empty())
    {
        SetState(kArrive);
        PickTarget();
        m_velocity = vec2f(0.0f, kSpeed);
    }
    m_started = true;
    UpdateAnimations(dt);
    ItemEntity::Update(dt);
    SyncAnimationState();
    if (IsState(kFly))
        Fly(dt);
    if (!m_done || !MayLeave())
        return;
    GameObject::Destroy(this);
    // The cast gives null when the id finds nothing or something that takes no messages; the ghost
    // then goes without telling anyone.
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        if (auto* dwarf = dynamic_cast<MsgExchange*>(enemies->FindByIdRef(m_dwarfId)))
            dwarf->Post(String("soul_keep"));
}

float DwarfGhost::GetHeading() const { return GetTransform()->GetRotation(); }

void DwarfGhost::Fly(float dt)
{
    const vec2f position = GetTransform()->GetPosition();
    // Setting m_done here makes the fade test further down fail and lets Update ask MayLeave in
    // the same pass.
    if (m_target.x == 0.0f && m_target.y == 0.0f)
    {
        // Nowhere to go: up and away, without a fade.
        m_target = vec2f(position.x, kRiseTo);
        m_done = 1;
    }
    const vec2f d(m_target.x - position.x, m_target.y - position.y);
    const float distance2 = d.x * d.x + d.y * d.y;
    const float distance = std::sqrt(distance2);

    float r = GetTransform()->GetRotation();
    if (distance > 0.0f)
    {
        // Up is negative y. The clamp keeps a rounding error from taking acos outside its range,
        // which would give NaN. A target straight to the right has d.y = 0, so 90, negated to -90
        // and wrapped to 270.
        float h = std::acos(std::clamp(-d.y / distance, -1.0f, 1.0f)) * kDegrees;
        if (d.x > 0.0f)
            h = -h;
        if (h < 0.0f)
            h += 360.0f;
        const float gap = std::fabs(r - h);
        if (gap > kTurnSlack)
        {
            // The shorter way round.
            const float direction = std::fabs(h - r) <= 180.0f ? Sign(h - r) : Sign(r - h);
            // The turn slows as the gap closes: from a gap of 20 degrees upwards the rate is the
            // full 30 per second, at 10 it is 15. From 350 towards 10 the difference is 340, so
            // the direction flips to positive and 0.1 seconds gives 353.
            const float rate = std::min(1.5f * gap, kMaxTurnRate);
            const float step = std::min(dt * rate, gap);
            r += direction * step;
            if (r < 0.0f)
                r += 360.0f;
            else if (r > 360.0f)
                r = std::fmod(r, 360.0f);
            GetTransform()->SetRotation(r);
        }
    }

    // Converting a float beyond the range of int64 is undefined, so a huge distance is capped
    // first.
    const int64_t whole = distance2 < 9.0e18f ? static_cast<int64_t>(distance2) : INT64_MAX;
    if (whole >= kHoverDistance2 && dt > 0.0f)
    {
        // The step is never longer than the remaining distance. It follows the current heading,
        // not the line to the target, so the ghost flies a curve while it turns.
        const float length = std::min(std::sqrt(static_cast<float>(whole)), kSpeed * dt);
        const float radians = r / kDegrees;
        m_velocity = vec2f(length / dt * -std::sin(radians), length / dt * -std::cos(radians));
    }
    else
        m_velocity = vec2f(0.0f, 0.0f);
    // m_done also keeps the fade from being added again on later updates.
    if (!m_done && whole < kFadeDistance2)
    {
        m_done = 1;
        AddAnimation(new AniFadeOut(kFadeTime));
    }
    SetPosition(vec2f(position.x + m_velocity.x * dt, position.y + m_velocity.y * dt));
}

// Without a Frustum the ghost counts as out of view and may leave at once.
bool DwarfGhost::MayLeave() const
{
    const Frustum* view = Frustum::InstanceIfExists();
    const bool inView = view && view->IsPointInView(GetTransform()->GetPosition(), kViewMargin);
    return !inView || IsEmptied();
}

void DwarfGhost::OnMessage(const String& message, const SimpleVariant& value) { SetValue(message, value); }

void DwarfGhost::SetValue(const String& name, const SimpleVariant& value)
{
    if (name == "id")
        m_dwarfId = value.AsUInt64(0);
}

bool DwarfGhost::Draw(const vec2f& offset)
{
    const Color4i* colour = GetColor();
    SetColour({static_cast<float>(colour->r) / 255.0f, static_cast<float>(colour->g) / 255.0f,
               static_cast<float>(colour->b) / 255.0f, static_cast<float>(colour->a) / 255.0f});
    return ItemEntity::Draw(offset);
}

// LoadState reads the same three parts in this order, so a change here needs the same change
// there.
void DwarfGhost::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw64(stream, m_dwarfId);
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool DwarfGhost::LoadState(IByteStream& stream)
{
    // Read into a local first, so a failed read leaves m_dwarfId as it was.
    uint64_t id = 0;
    if (!FileUtils::ReadId64(stream, id))
        return false;
    m_dwarfId = id;
    return StateEntity::LoadState(stream) && ItemEntity::LoadState(stream);
}

IAnimation* DwarfGhost::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

// The template's parameter named like the state holds the animation name; without an item the name
// is empty.
String DwarfGhost::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(state) : String();
}

bool DwarfGhost::IsStateOwnerReady() { return PrecacheMedia(); }

bool DwarfGhost::IsStateOwnerAwaitingServer() const { return GetFlag() != 0; }
