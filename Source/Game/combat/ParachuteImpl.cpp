// The parachute: its skeleton, the glide with its drift, the landing and the replica's following.
#include "Source/Game/combat/ParachuteImpl.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>

namespace
{
// Slows the owner's fall with a parachute skeleton and passes its state on through one integer
// parameter of the owner. UpdateFall does the simulation: it falls freely while the ground is far,
// then glides with a sideways drift, and plays the landing on touchdown. Update instead follows
// the state it receives and moves nothing. Both advance the skeleton through AdvanceSkeleton,
// where the end of the landing animation becomes the folded state. GetAnchorPosition draws the
// parachute and answers the offset of its end bone.
const HashString kStateParamHash(ParachuteImpl::kStateParam);
const char* const kEndBone = "end";
} // namespace

ParachuteImpl::ParachuteImpl(Battle* owner) : m_owner(owner) {}

ParachuteImpl::~ParachuteImpl() = default;

SpineAnimationEntity* ParachuteImpl::GetSkeleton() const { return m_skeleton.Get(); }

// Must run before EnsureSkeleton first succeeds: the entity is made from m_resource once and then
// kept. Each name has a default for a definition that leaves it out.
void ParachuteImpl::LoadParams(const TiXmlElement* definition)
{
    m_idleAnimation = XmlParam::ReadString(definition, "params/parachute/spine/idle", String("main"));
    m_landingAnimation = XmlParam::ReadString(definition, "params/parachute/spine/landing", String("landing"));
    m_resource = XmlParam::ReadString(definition, "params/parachute/spine", String("parashute"));
}

bool ParachuteImpl::EnsureSkeleton()
{
    if (m_skeleton)
        return true;
    if (SpineAnimator* skeletons = SpineAnimator::InstanceIfExists())
        m_skeleton = skeletons->CreateEntity(HashString(m_resource), 1);
    // UpdateFall tests m_active before it calls here, so after a failed creation it does nothing
    // until a call from elsewhere, such as Update, succeeds.
    m_active = m_skeleton.Get() != nullptr;
    // The landing and the folding send the state later, in frames of play: the owner's list of
    // parameters makes its room now, with the skeleton.
    if (m_active && m_owner)
        m_owner->KeepRoomFor(kStateParamHash.Hash());
    return m_active;
}

// Idle means that no animation is set, not that the idle animation plays. A missing skeleton
// counts as idle too, which lets GetAnchorPosition use the pointer after this test.
bool ParachuteImpl::IsIdle() const { return !m_skeleton || !m_skeleton->HasAnimation(); }

void ParachuteImpl::PlayIdle()
{
    if (m_skeleton)
        m_skeleton->SetAnimationByName(m_idleAnimation, true);
    m_state = kGliding;
}

void ParachuteImpl::PlayLanding()
{
    if (m_skeleton)
        m_skeleton->SetAnimationByName(m_landingAnimation, false);
    m_state = kLanding;
}

void ParachuteImpl::SendState()
{
    if (m_owner)
        m_owner->SetIntParam(kStateParamHash.Hash(), m_state, false);
}

void ParachuteImpl::AdvanceSkeleton(float dt, bool send)
{
    if (!m_skeleton || !m_skeleton->HasAnimation())
        return;
    m_skeleton->Update(dt, true);
    // The gliding loop never ends here; only a finished one-shot such as the landing does.
    // Clearing the tracks makes IsIdle true again, so a later glide can start its animation.
    if (m_skeleton->IsAnimationFinished() && !m_skeleton->IsLooping())
    {
        m_skeleton->ClearTracks();
        m_state = kFolded;
        if (send)
            SendState();
    }
}

void ParachuteImpl::UpdateFall(float dt)
{
    if (!m_active || !EnsureSkeleton() || !m_owner)
        return;
    Battle& owner = *m_owner;
    if (owner.GetState() == AI::kStateDead || owner.IsDestroyed())
        m_active = false;
    AdvanceSkeleton(dt, true);

    const World* world = owner.GetMoveWorld();
    const vec2i cell = owner.GetOccupiedCell();
    // Once landed, the parachute stays shut until the owner falls with more than kReopenCells open
    // cells in its column, so small drops do not open it. The step that unlatches it still
    // returns, and a glide can begin on the next one.
    if (m_landed)
    {
        if (owner.GetState() == AI::kStateFalling && owner.CountOpenCellsInColumn(cell, kReopenCells) > kReopenCells)
        {
            m_landed = false;
            m_landedMark = 0;
        }
        return;
    }

    // The glide sets the push velocity to zero on each step, so a push seen while gliding has come
    // since the last one and ends the glide.
    const bool touchedDown = owner.GetState() == AI::kStateClimbing || owner.IsHeld() || owner.IsOnGround() ||
                             owner.IsInLiquid() || owner.IsDead() || !(owner.GetPushVelocity() == vec2f(0.0f, 0.0f));
    if (m_gliding && touchedDown)
    {
        // The owner moves by the end bone's offset, read before PlayLanding puts another animation
        // on the skeleton. The path index is matched afterwards, from the new position.
        if (m_skeleton)
            owner.PlaceAtPoint(owner.GetExactPosition() + m_skeleton->GetBonePosition(kEndBone, 1, 1.0f));
        owner.SetGravity(true);
        owner.ResyncPathIndex();
        m_landed = true;
        m_landedMark = 1;
        m_gliding = false;
        PlayLanding();
        SendState();
        return;
    }

    if (owner.CountOpenCellsInColumn(cell, kOpenCells) > kOpenCells)
    {
        // Far from the ground the creature falls as it would without a parachute.
        owner.SetGravity(true);
        // The landing branch asks for m_gliding, so a touchdown straight out of this free fall
        // does not play the landing.
        m_gliding = false;
        return;
    }

    // The animation is started and the state sent only when nothing plays; otherwise the loop
    // would restart on each step.
    if (IsIdle())
    {
        PlayIdle();
        SendState();
    }
    m_gliding = true;
    // State, gravity and fall speed are set again on each gliding step, which keeps the descent
    // constant. The fall distance goes back to 0, so the glide adds nothing to it.
    owner.SetState(AI::kStateFalling);
    owner.SetGravity(false);
    owner.SetVelocity(vec2f(owner.GetVelocity().x, kGlideSpeed));
    owner.SetPushVelocity(vec2f(0.0f, 0.0f));
    owner.SetFallDistance(0.0f);

    if (m_driftEnabled && world)
        Drift(dt);
    if (m_driftDirection != 0.0f && std::fabs(m_driftSpeed) < kDriftCap)
        m_driftSpeed += dt * m_driftDirection * kDriftAcceleration;
    // The drift goes straight into the position; the owner's own sideways velocity is kept apart
    // from it.
    owner.SetExactPosition(owner.GetExactPosition() + vec2f(m_driftSpeed * dt, 0.0f));
}

void ParachuteImpl::Drift(float dt)
{
    m_driftTimer -= dt;
    if (m_driftTimer > 0.0f)
        return;
    const World* world = m_owner->GetMoveWorld();
    const vec2i cell = m_owner->GetOccupiedCell();
    // High up, both downward diagonals are looked along. If exactly one is clear the drift turns
    // to that side and the choice is made again after 1 s; with both or neither clear the random
    // choice below decides and replaces the timer.
    if (cell.y < IGameWorld::Of(world)->GetHorizonRow() - kHighRows)
    {
        m_driftTimer = 1.0f;
        const CellPos from{cell.x, cell.y};
        const bool left = HasCellLineOfSight(world, from, CellPos{cell.x - kLookCells, cell.y + kLookCells});
        const bool right = HasCellLineOfSight(world, from, CellPos{cell.x + kLookCells, cell.y + kLookCells});
        if (left && !right)
        {
            m_driftDirection = Random::Float() * 0.5f - 1.0f;
            return;
        }
        if (right && !left)
        {
            m_driftDirection = Random::Float() * 0.5f + 1.0f;
            return;
        }
    }
    // The draw of 0 or 1 becomes -1 or 1, and the direction holds for 2 to 4 s.
    m_driftDirection = static_cast<float>(Random::Int(2) * 2 - 1);
    m_driftTimer = 2.0f + Random::Float() * 2.0f;
}

void ParachuteImpl::Update(float dt)
{
    if (!EnsureSkeleton() || !m_owner)
        return;
    // The last seen value is the fallback, so a parameter that was never sent reads as no change.
    const int32_t received = m_owner->GetIntParam(kStateParamHash.Hash(), m_seenState);
    if (received != m_seenState)
    {
        m_seenState = received;
        // A state already reached here, such as folded after the local landing ended, must not
        // start its animation again.
        if (received != m_state)
        {
            if (received == kGliding)
            {
                PlayIdle();
                m_landed = false;
            }
            else if (received == kLanding)
            {
                PlayLanding();
                m_landed = true;
            }
            else
                m_state = received;
        }
    }
    // Sending is off, so the following side folds by itself without writing the parameter it
    // reads.
    AdvanceSkeleton(dt, false);
}

vec2f ParachuteImpl::GetAnchorPosition(float x, float y, const vec2f& creaturePosition)
{
    if (IsIdle())
        return vec2f(0.0f, 0.0f);
    const vec2f anchor = m_skeleton->GetBonePosition(kEndBone, 1, 1.0f);
    const float zoom = Scale::GetZoom();
    m_skeleton->SetScale(zoom);
    // The place is scaled as a whole: a creature at (100, 50) with an offset of (0, 10) and a zoom
    // of 2 is drawn at (200, 120). The answered anchor is not multiplied by the zoom here.
    m_skeleton->Draw((creaturePosition + vec2f(x, y)) * zoom, false, 0.0f);
    return anchor;
}
