// The portal shard: its number and skin, glow, fall and bounce, activation and record.
#include "Source/Game/buildings/PortalShardEntity.h"

#include "Source/Game/ai/CollideBoxWithCells.h"
#include "Source/Game/buildings/GreatePortalEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/Color3i.h"
#include "core/FileUtils.h"
#include "core/Random.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// Runs a numbered stone whose number travels by message, network parameter and save record, and
// ends as a chunk index in the great portal. Each frame Update syncs the animation, publishes the
// number, starts or moves the glow and then calls Move, which works on the velocity set by
// gravity, pushes and bounces. A click only changes the state; the portal gets its chunk later,
// when the state machine reaches the "_remove" state. The skin name is kept apart from the
// skeleton because the number can arrive before the media are loaded.
REGISTER_GAME_OBJECT(PortalShardEntity)

const HashString PortalShardEntity::kActivate("activate");
const HashString PortalShardEntity::kRemove("_remove");
const HashString PortalShardEntity::kSetChunkParam("NET_PARAM_SET_CHUNK");

namespace
{
constexpr float kShardCell = 60.0f;

// The cell of a world point, each coordinate divided by the cell side and truncated.
vec2i ShardCellOf(const vec2f& point)
{
    // The cast truncates towards zero: x = 150 gives column 2, while 30 and -30 both give column
    // 0.
    return vec2i(static_cast<int32_t>(point.x / kShardCell), static_cast<int32_t>(point.y / kShardCell));
}

// A number written in decimal; 0 for a text that does not start with one.
int32_t ParseShardNumber(const std::string& text)
{
    int32_t number = 0;
    // On failure from_chars leaves the number untouched, so "abc" or a value too large for 32 bits
    // yields 0, while "7a" yields 7.
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}
} // namespace

PortalShardEntity::PortalShardEntity() : DLight(1, 1.0f, Color3i(255, 255, 255), true)
{
    SetDrawLayer(kDrawLayer);
    SetActivatable(true);
}

PortalShardEntity::~PortalShardEntity() = default;

void PortalShardEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->GetStates());
}

void PortalShardEntity::SetNumber(int32_t number, const std::string& skin)
{
    // Number and skin name are stored before the media check, so a call that comes too early is
    // not lost: OnFirstUpdate applies the stored name to the skeleton.
    m_number = number;
    m_skinName = skin;
    if (!GetItem() || !PrecacheMedia())
        return;
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetSkinByName(m_skinName);
}

void PortalShardEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "skin")
    {
        if (value.type == SimpleVariant::String)
        {
            const std::string text(value.text.c_str());
            // The text itself becomes the skin name, even where it does not parse as a number.
            SetNumber(ParseShardNumber(text), text);
        }
        else
        {
            const int32_t number = value.AsInt(-1);
            SetNumber(number, std::to_string(number));
        }
    }
    else if (message == "add_random_velocity")
    {
        const float r1 = Random::Float();
        const float r2 = Random::Float();
        // This replaces the current velocity instead of adding to it. Negative y is up, since
        // gravity adds to y: r1 = 0.25 and r2 = 0.5 give (80, -160).
        m_velocity = vec2f((1.0f - 2.0f * r1) * kPushSideways, -kPushUp * r2);
    }
}

void PortalShardEntity::OnActivated()
{
    if (m_glow >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_glow);
    SetState(kActivate);
}

bool PortalShardEntity::IsClickedAt(const vec2f& point) { return ShardCellOf(point) == GetCellPos(); }

void PortalShardEntity::OnStateChanged(const HashString& name)
{
    // Every other state, "activate" included, passes without effect here.
    if (name.Hash() != kRemove.Hash())
        return;
    MarkRemoved();
    GreatePortalEntity* portal = GreatePortalEntity::Find(GetWorld());
    if (!portal)
        return;
    // Shard numbers start at 1 and chunk indices at 0, so shard 1 fills chunk 0. The count is read
    // after the chunk is added, so it includes this shard.
    portal->AddChunk(m_number - 1);
    const int32_t count = portal->GetChunkCount();
    // The camera glides to the portal only for the first chunk and for the one that completes it.
    if (count == 1 || count == GreatePortalEntity::kChunkCount)
        if (IGameCamera* camera = IGameCamera::Get())
            camera->ScrollCameraTo(portal->GetTransform()->GetPosition(), true);
}

void PortalShardEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    SetIntParam(kSetChunkParam.Hash(), m_number, false);
    SendDirtyParams();
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f at = GetTransform()->GetPosition();
        // A negative handle means no glow has been started. It is created here because the
        // Effecter may not exist earlier; from the next frame on it follows the "stone" bone, 30
        // units lower.
        if (m_glow < 0)
            m_glow = effects->Play(kGlow, &at, true, false, -1.0f, kGlowLayer, 0.0f, false, false, 0.0f, 0.0f);
        else
        {
            SpineAniWrapper* skeleton = GetSkeleton();
            SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
            const vec2f bone = instance ? instance->GetBonePosition("stone", 1, 1.0f) : vec2f(0.0f, 0.0f);
            effects->SetPosition(m_glow, at + bone + vec2f(0.0f, 30.0f));
        }
    }
    Move(dt);
}

void PortalShardEntity::Move(float dt)
{
    const World* world = GetWorld();
    if (!world)
        return;
    // Gravity enters the velocity before the step is computed, so a resting shard is pressed into
    // the floor each frame and the sweep below keeps finding the contact.
    m_velocity.y += kGravity * dt;
    vec2f step = m_velocity * dt;
    const vec2f position = GetTransform()->GetPosition();
    const vec2i cell = GetCellPos();
    const vec2i next = ShardCellOf(position + step);
    if (next != cell && IGameWorld::Of(world)->IsCellBlocked(next.x, next.y, false, false, CellPos{cell.x, cell.y}))
    {
        // Never more than half the box in one step into a blocked cell.
        const float sy = std::fabs(step.y) > 0.0f ? std::fabs(step.y) : 1.0f;
        const float sx = std::fabs(step.x) > 0.0f ? std::fabs(step.x) : 1.0f;
        const float scale = std::min(kBoxHeight * 0.5f / sy, kBoxWidth * 0.5f / sx);
        if (scale < 1.0f)
            step = step * scale;
    }
    Translate(step);
    const BBox box(GetTransform()->GetPosition(), vec2f(kBoxWidth, kBoxHeight), vec2f(0.5f, 0.0f));
    vec2i sign;
    vec2f push;
    // A contact without any push depth counts as none, so neither friction nor bounce applies in
    // free flight.
    if (!SweepBoxAgainstGrid(box, m_velocity, sign, push, *world) || (push.x == 0.0f && push.y == 0.0f))
        return;
    Translate(vec2f(-push.x * static_cast<float>(sign.x), -push.y * static_cast<float>(sign.y)));
    const float speed = std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y);
    const float friction = kFriction * dt;
    // Friction takes a fixed amount off the speed while keeping the direction: at dt = 0.016 it is
    // 32, so a speed of 100 drops to 68. Anything slower than that amount stops dead, which also
    // keeps friction from reversing the motion.
    if (speed * speed < friction * friction)
        m_velocity = vec2f(0.0f, 0.0f);
    else
        m_velocity = m_velocity * ((speed - friction) / speed);
    if (push.x != 0.0f)
        m_velocity.x = -m_velocity.x;
    // A vertical hit faster than 80 rebounds at exactly 80, so 268 downwards becomes -80. Slower
    // hits keep their sign and are left to friction, which lets the shard settle.
    if (push.y != 0.0f && std::fabs(m_velocity.y) > kMaxBounce)
        m_velocity.y = m_velocity.y > 0.0f ? -kMaxBounce : kMaxBounce;
}

void PortalShardEntity::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetSkinByName(m_skinName);
}

void PortalShardEntity::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    // An unchanged value is ignored, so a copy gets its push only when the number really changes.
    if (nameHash != kSetChunkParam.Hash() || !IsCopy() || value == m_number)
        return;
    SetNumber(value, std::to_string(value));
    Post(String("add_random_velocity"));
}

void PortalShardEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (m_glow >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->DrawEffect(m_glow);
    ItemEntity::DrawImage(dx, dy, index);
}

vec2f PortalShardEntity::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return GetTransform()->GetPosition();
}

void PortalShardEntity::SaveState(IByteStream& stream)
{
    // LoadState reads in this same order: number, state record, entity record. The cast to
    // unsigned and back keeps -1 intact.
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_number));
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool PortalShardEntity::LoadState(IByteStream& stream)
{
    uint32_t number = 0;
    if (!FileUtils::ReadRaw32(stream, number))
        return false;
    m_number = static_cast<int32_t>(number);
    // Only the name is set here; the skeleton takes it in OnFirstUpdate.
    m_skinName = std::to_string(m_number);
    if (!StateEntity::LoadState(stream))
        return false;
    return ItemEntity::LoadState(stream);
}

IAnimation* PortalShardEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String PortalShardEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    // The template can map a state to another animation through a parameter named after the state;
    // without one the state's own name is played.
    return named.empty() ? state.Text() : named;
}

bool PortalShardEntity::IsStateOwnerReady() { return PrecacheMedia(); }

bool PortalShardEntity::IsStateOwnerAwaitingServer() const { return IsCopy(); }

uint64_t PortalShardEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }
