// The toad's tree and states, its frame, the jump choice and impulse, its death animation and its
// class row.
#include "Source/Game/races/Toad.h"

#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Color4i.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace
{
using namespace Behaviour;

// Runs a hopping creature through a behaviour tree over a two-state machine. LoadParams builds
// both, and a live frame in Update ticks the tree, then the machine, then moves the body. The idle
// branch hands over to the jumping branch by setting the state and then jump_phase to 1; phases 1,
// 2 and 3 lead through take-off, flight and landing. At take-off ApplyJumpForce takes the heights
// found by CollectJumpHeights, picks one and turns its JumpSpeedOf row into a velocity before the
// physics step of that frame.
[[maybe_unused]] const bool s_toadRow = MonstersManager::RegisterSpecies(
    Toad::kKind, [](const String& kind, World* world) -> Creature* { return new Toad(kind, world); });

// The sound slot of "sounds/action1", the croak.
constexpr int32_t kToadCroakSlot = 9;

template <class... Nodes>
std::vector<NodePtr> ToadNodes(Nodes&&... nodes)
{
    // The nodes are pushed one by one because a braced list would copy its elements, and unique
    // pointers can only be moved. The comma fold keeps the argument order, which is the order of
    // the steps in a sequence.
    std::vector<NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}
} // namespace

Toad::Toad(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeToad);
    // Defaults the definition may override.
    SetWaterImmune(true);
    SetCanSwim(false);
    SetDiving(true);
    // The toad moves only by its own jumps.
    SetWalks(false);
}

Toad::~Toad()
{
    m_root.reset();
    m_machine.reset();
}

TiXmlElement* Toad::LoadParams()
{
    // Until this has run, the tree and the machine are null, which is why Update and
    // OnNetParamChanged test them. Another call starts again in Idle.
    BuildBehaviourTree();
    return Monster::LoadParams();
}

void Toad::BuildBehaviourTree()
{
    // The old root holds a raw pointer to the old machine, so it must go before the machine is
    // replaced.
    m_root.reset();
    m_machine = std::make_unique<StateMachine<ToadState>>(this);
    m_machine->Reset(ToadState::Idle, kStateCount);
    // The names are in the order of the ToadState values; a new state needs its name at the same
    // index and a higher kStateCount.
    static const char* const kNames[] = {"Idle", "Jumping"};
    m_machine->SetStateNames(kNames);
    const int32_t idle = static_cast<int32_t>(ToadState::Idle);
    const int32_t jumping = static_cast<int32_t>(ToadState::Jumping);
    const auto phase = [](int32_t value) { return SimpleVariant(value); };

    // The floor check stands after the wait, so a toad that is off the ground when the wait ends
    // does not start a jump. Phase 1 is set here because the jumping branch has no other way into
    // its first step.
    auto idleBranch = std::make_unique<Sequence>(
        "idle", ToadNodes(std::make_unique<CheckState>(idle), std::make_unique<UsingAni>(this, kAnimIdle, true),
                          std::make_unique<Wait>("idle wait", 3.0f, 2.7f),
                          std::make_unique<Condition>("check floor", [this] { return IsOnGround(); }),
                          std::make_unique<Behaviour::SetState>(jumping),
                          std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(1))));

    // Phase 1: the impulse waits for the animation's "jump_begin" event, so the body leaves the
    // ground in step with the picture.
    auto takeOff = std::make_unique<Sequence>(
        "Sequence", ToadNodes(std::make_unique<CheckVariable>(kJumpPhase, phase(1), kEqual),
                              std::make_unique<WaitForAniEvent>(this, kAnimJump, String("jump_begin")),
                              std::make_unique<Action>("apply force", [this] { ApplyJumpForce(); }),
                              std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(2))));
    // Phase 2: at "jump_end" the animation is paused, which holds the pose for however long the
    // flight lasts.
    auto inAir = std::make_unique<Sequence>(
        "Sequence", ToadNodes(std::make_unique<CheckVariable>(kJumpPhase, phase(2), kEqual),
                              std::make_unique<WaitForAniEvent>(this, kAnimJump, String("jump_end")),
                              std::make_unique<Action>("pause ani", [this] { PauseAnimation(true); }),
                              std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(3))));
    // Phase 3: touching down releases the paused animation, and its end returns the toad to Idle.
    // Without the release the animation would never finish.
    auto landing = std::make_unique<Sequence>(
        "Sequence",
        ToadNodes(std::make_unique<CheckVariable>(kJumpPhase, phase(3), kEqual),
                  std::make_unique<Condition>("check landing", [this] { return IsLanding() || IsOnGround(); }),
                  std::make_unique<Action>("continue ani", [this] { PauseAnimation(false); }),
                  std::make_unique<WaitForAniDone>(this, kAnimJump), std::make_unique<Behaviour::SetState>(idle)));
    // Take-off and flight are wrapped in Continue because their phase checks fail once the phase
    // has moved on, and the landing step must still be reached.
    auto jumpingBranch = std::make_unique<Sequence>(
        "move/jumping",
        ToadNodes(std::make_unique<CheckState>(jumping), std::make_unique<UsingAni>(this, kAnimJump, false),
                  std::make_unique<Action>("",
                                           [this, idle] {
                                               // A jump animation that has already finished sends
                                               // the toad back to Idle here, whatever the phase is.
                                               const IAnimation* current = GetCurrentAnimation();
                                               if (current && current->IsFinished() && m_machine)
                                                   m_machine->SetState(idle);
                                           }),
                  std::make_unique<Continue>(std::move(takeOff)), std::make_unique<Continue>(std::move(inAir)),
                  std::move(landing)));

    // The two branches test opposite states, so at most one of them gets past its CheckState at a
    // time.
    auto parallel = std::make_unique<Parallel>("", ToadNodes(std::move(idleBranch), std::move(jumpingBranch)), 1, 1);
    // Random::Int(2) gives 0 or 1, so the facing becomes -1 or 1 and never 0, which would cancel
    // the forward reach and speed of a jump.
    auto service = std::make_unique<Service>(
        "change move way", std::move(parallel), [this] { SetFacing(static_cast<int8_t>(Random::Int(2) * 2 - 1)); },
        20.0f, 10.0f);
    m_root = std::make_unique<Root>(std::move(service), m_machine.get());
}

// ---- The frame ----

void Toad::UpdateLifeTime(float dt)
{
    // A life time of exactly -1 means no limit. Otherwise 0.01 s left and a frame of 0.016 s give
    // -0.006, and the toad dies. The state test keeps a corpse, whose time still runs down, from
    // dying again.
    const float left = GetLifeTime();
    if (left == -1.0f)
        return;
    SetLifeTime(left - dt);
    if (left - dt <= 0.0f && GetState() != kStateDead)
        Die();
}

void Toad::Update(float dt)
{
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    SendNetState(dt);
    UpdateIdleCountdown(dt);
    OnAnimationEvent(dt);
    // The corpse goes once its animations have ended.
    if (GetState() == kStateDead && !IsRemovable() && !IsAnyPlaying())
        AI::Die();
    UpdateMissileHits();
    UpdateLifeTime(dt);
    // Life time is counted just above, so a toad that expires in this frame stops here too and
    // neither thinks nor moves.
    if (GetState() == kStateDead)
        return;

    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const float size = CellSize();
    if (world)
    {
        const vec2i own = AI::GetCell();
        if (Collides() && IsDiesInBlocks() &&
            world->IsCellBlocked(own.x, own.y, true, false, CellPos{kNoCell.x, kNoCell.y}))
        {
            Die();
            return;
        }
        // Rows grow downwards, so a larger row than the horizon's lies below it.
        if (own.y > world->GetHorizonRow())
        {
            Die();
            return;
        }
    }

    // The event is cleared once it is read; otherwise the croak would start again on each frame
    // until the event changed.
    if (IAnimation* current = GetCurrentAnimation(); current && current->GetEvent() == "frog")
    {
        current->ClearEvent();
        if (SoundInstance* croak = GetSound(kToadCroakSlot))
            croak->Start(GetPosition(), -1.0f, false);
    }

    if (m_root)
        m_root->Tick(TickContext{dt, nullptr, nullptr});
    if (m_machine)
        m_machine->Update();

    // The cell is derived from the position before the physics step: with 60-unit cells, x = 130.7
    // becomes 130 / 60 = column 2. The tests at the top of the next frame use this cell.
    const vec2f at = GetExactPosition();
    const int32_t cellSize = static_cast<int32_t>(size);
    if (cellSize > 0)
        AI::SetCell(static_cast<int32_t>(at.x) / cellSize, static_cast<int32_t>(at.y) / cellSize);
    SetExactPosition(at);
    // The body moves on the clamped frame time, as every creature's does, so that a long frame
    // never carries it through the floor.
    UpdatePhysics(std::min(dt, kMaxMoveStep));
    EnergyUI::SetValue(dt, GetHealth());
    // On the ground the sideways speed is dropped, so a landed toad does not slide. A fresh jump
    // keeps its speed only because ApplyJumpForce clears the ground flag first.
    if (IsOnGround())
        SetPhysicsVelocity(vec2f(0.0f, GetPhysicsVelocity().y));
    if (GetHealth() <= 0.0f)
        Die();
}

void Toad::OnAnimationEvent(float dt)
{
    (void)dt;
    // The index test lets the death animation start once; restarting it each frame would keep it
    // playing, and Update would never remove the corpse.
    if (GetState() == kStateDead && GetAnimationIndex() != kAnimDiesEnd)
    {
        SetAnimation(kAnimDiesEnd);
        if (GetCurrentAnimation())
            PlayCurrentAnimation(false);
    }
    // The refresh also replays a current animation that stopped; a jump or death that played
    // once stays ended, so that the tree (or the removal) sees it finished.
    const IAnimation* current = GetCurrentAnimation();
    if (!current || current->IsLooping() || !current->IsFinished())
        RefreshEquipmentSlots(false);
}

void Toad::Draw(const vec2f& offset)
{
    Monster::Draw(offset);
    if (!IsSelected())
        return;
    // The body box in blue; the drawing colour is put back for what follows.
    engDraw* draw = engDraw::Instance();
    const Color4i previous = draw->GetColor();
    draw->SetColorRGBA(0, 0, 255, 255);
    GetBounds().Draw(offset.x, offset.y, true);
    draw->SetColor(previous);
}

// ---- Jumps ----

std::vector<int32_t> Toad::FindJumpHeights() const
{
    JumpHeights heights{};
    const size_t count = CollectJumpHeights(heights);
    // Only the first count entries are real; the zeros behind them would read as extra level hops.
    return std::vector<int32_t>(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(count));
}

size_t Toad::CollectJumpHeights(JumpHeights& heights) const
{
    size_t count = 0;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world)
        return count;
    const int32_t size = world->GetCellSize();
    if (size <= 0)
        return count;
    const vec2f at = GetExactPosition();
    // With x = 150, facing 1 and 60-unit cells the column is 210 / 60 = 3; facing -1 it is 90 / 60
    // = 1.
    const int32_t column = static_cast<int32_t>(at.x + static_cast<float>(GetFacing()) * kJumpReach) / size;
    const vec2i own = AI::GetCell();
    for (int32_t d = 0; d <= kMaxJumpHeight; ++d)
    {
        const int32_t row = own.y - d;
        const bool open = !world->IsCellBlocked(column, row, false, false, CellPos{own.x, row});
        if (open && (d == 0 || CanEnterCell(column, row, false, true)))
            heights[count++] = d;
        // A ceiling over the toad's own column ends the search, since it could not rise past it.
        // From row 10 with a block at row 8, heights 0 and 1 are tested and 2 is not.
        if (world->IsCellBlocked(own.x, row - 1, false, false, CellPos{own.x, row}))
            break;
    }
    return count;
}

vec2f Toad::JumpSpeedOf(int32_t height)
{
    // One row per height, forward speed then vertical speed, negative being up. Heights outside
    // the table are clamped: -2 uses row 0 and 7 uses row 3.
    static constexpr float kSpeeds[kMaxJumpHeight + 1][2] = {
        {180.0f, -100.0f}, {50.0f, -210.0f}, {40.0f, -300.0f}, {40.0f, -390.0f}};
    const int32_t row = height < 0 ? 0 : (height > kMaxJumpHeight ? kMaxJumpHeight : height);
    return vec2f(kSpeeds[row][0], kSpeeds[row][1]);
}

void Toad::ApplyJumpForce()
{
    JumpHeights heights{};
    const size_t count = CollectJumpHeights(heights);
    if (count == 0)
    {
        SetFacing(static_cast<int8_t>(-GetFacing()));
        return;
    }
    const int32_t pick = heights[static_cast<size_t>(Random::Int(static_cast<int32_t>(count)))];
    const vec2f speed = JumpSpeedOf(pick);
    // Height 1 facing left gives -50 * 1.312 = -65.6 sideways and -210 * 1.312 = -275.52 upwards.
    SetPhysicsVelocity(vec2f(static_cast<float>(GetFacing()) * speed.x * kJumpFactor, speed.y * kJumpFactor));
    // The take-off leaves the ground, so that the landing test waits for the next touch-down.
    SetOnGround(false);
}

// ---- Network ----

void Toad::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    Monster::OnNetParamChanged(nameHash, value);
    if (m_machine)
        m_machine->OnNetworkParam(nameHash, value);
}
