// Digging one cell.
#include "Source/Game/ai/AI_TaskDig.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

// Digs one cell by striking it in time with the creature's animation. Start turns down a cell that
// is not blocked and hands the others to a tracker; Update holds the creature in the digging state
// and strikes through that tracker at each attack event, until the block is broken or gone.
int32_t AI_TaskDig::Start()
{
    World* world = owner ? owner->GetMoveWorld() : nullptr;
    if (!world || !world->IsCellBlockedAt(cell.x, cell.y))
        return kDoneAtOnce;
    owner->SetState(CanDigs::kStateDigging);
    tracker = new CanDigs(owner);
    tracker->AddDigCell(cell);
    return kStarted;
}

int32_t AI_TaskDig::Update(float dt)
{
    if (!owner || !tracker)
        return kEndFailed;
    tracker->Update(dt);
    owner->SetState(CanDigs::kStateDigging);
    // Only the horizontal speed is stopped; the vertical one is kept.
    owner->SetVelocity(vec2f(0.0f, owner->GetVelocity().y));
    if (owner->GetState() == CanDigs::kStateDigging)
    {
        IAnimation* animation = owner->GetCurrentAnimation();
        // Without an animation or an attack event the task just waits, with no strike.
        if (!animation || animation->GetEvent() != kAttackEvent)
            return kRunning;
        World* world = owner->GetMoveWorld();
        // Read before the strike, so a null here means the block had already gone; that ends the
        // task below.
        const BlockType* block = world ? world->GetFrontBlock(cell.x, cell.y) : nullptr;
        bool broke = false;
        if (world)
        {
            world->GetBlockEffects().AddEffect(CellPos{cell.x, cell.y}, Ref<BlocksAniEffect>(new BAEQuake(0)));
            if (block)
                if (Sound* sound = block->sounds[BlockType::kSoundHit].Get())
                    if (Sounds* sounds = Sounds::InstanceIfExists())
                        sounds->PlaySound(sound, owner->GetExactPosition(), vec2f(0.0f, 0.0f));
            broke = tracker->StrikeBlock(static_cast<float>(strikeStrength));
        }
        // Cleared once handled, so that the same event does not count as another strike in the
        // next update.
        animation->ClearEvent();
        if (owner->GetState() == CanDigs::kStateDigging && !broke && block)
            return kRunning;
    }
    owner->SetState(stateAfter);
    return kEndFailed;
}
