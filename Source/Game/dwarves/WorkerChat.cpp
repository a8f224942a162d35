// The idle chat: an idle dwarf whose chat cool-down has run out looks for the nearest other idle
// dwarf within 7 cells, walks over unless it stands next to it, and the two talk; any activity
// other than the chat ends it.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/Random.h"

namespace
{
// The coordinates are widened to 64 bits before subtracting, so cells far apart cannot overflow.
// The result stays squared: a cell one across and one down gives 1 + 1 = 2.
int64_t ChatDistance2(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Day phases in which the day wishes are shown.
bool ChatIsDayPhase(int32_t phase) { return phase == 0 || phase == 1 || phase == 5; }
} // namespace

// A chat at a distance takes several calls: standing, waiting for the path, walking, arrived, then
// standing again to talk. The partner reference and the chat activity must hold together
// throughout; the checks at the end drop whichever is left alone.
void Worker::UpdateChat()
{
    const auto startTalk = [this]() {
        // Only the sideways speed is stopped; the vertical speed is kept.
        SetVelocity(vec2f(0.0f, GetVelocity().y));
        if (GetActivity() != kActivityChat)
            SetActivity(kActivityChat);
        SetState(kStateStanding);
        if (m_record.talkPartner)
            m_record.talkPartner->StartTalkWith(this);
        m_frame.talking = true;
        RemoveWishes(true);
        // Without a world the day wishes are used, as in phases 0, 1 and 5.
        const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
        const std::vector<Ref<Wish>>& wishes =
            world && !ChatIsDayPhase(world->GetDayPhase()) ? m_record.nightWishes : m_record.dayWishes;
        if (!wishes.empty())
            AddWish(wishes[static_cast<size_t>(Random::Int(static_cast<int>(wishes.size())))].Get(), 1, true, -1);
    };

    if (GetState() == kStateStanding)
    {
        if (GetActivity() == kActivityChat && m_record.talkPartner)
        {
            // The difference is positive when the partner's column is the larger one, and 0 in the
            // same column.
            const int32_t column = m_record.talkPartner->GetOccupiedCell().x - GetOccupiedCell().x;
            SetFacing(static_cast<int8_t>(column));
        }
        else if (!m_record.talkPartner && m_record.chatCooldown <= 0.0f)
        {
            // Renewed before the search, so a dwarf that finds nobody also waits instead of
            // searching again on the next call.
            m_record.chatCooldown = static_cast<float>(Random::Range(20, 40));
            AIManager* manager = AIManager::InstanceIfExists();
            m_record.talkPartner.Set(manager ? manager->FindNearestDwarfInState(this, kChatRadius, kStateStanding)
                                             : nullptr);
            if (m_record.talkPartner)
            {
                const vec2i partner = m_record.talkPartner->GetOccupiedCell();
                // The same cell (0) or a direct neighbour (1) talks at once; a diagonal neighbour
                // (2) still asks for a path.
                if (ChatDistance2(GetOccupiedCell(), partner) > 1)
                {
                    CancelRequests();
                    Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
                    PathInstance* request =
                        AddRequest(maker.Get(), GetOccupiedCell(), partner, PathContainer::kBesideGoal);
                    if (request)
                    {
                        request->requester = this;
                        request->onFinishedFn = [this](bool found, PathMaker& search) {
                            // The dwarf may have turned to something else before the answer came;
                            // a late path must not disturb that.
                            if (GetActivity() != kActivityChat || GetState() != kStateWaitingForPath)
                                return;
                            if (found && search.GetContainer())
                            {
                                m_frame.walkedCells = 0.0f;
                                SetPath(search.GetContainer());
                                SetState(kStateWalking);
                                return;
                            }
                            // No path was found, so the dwarf is idle again and the partner is
                            // forgotten.
                            SetState(kStateStanding);
                            SetActivity(kActivityNone);
                            m_record.talkPartner.Set(nullptr);
                            m_frame.stateTime = 0.0f;
                        };
                    }
                    // Set in this same call, because the check at the end would otherwise clear
                    // the partner just chosen.
                    SetActivity(kActivityChat);
                    SetState(kStateWaitingForPath);
                }
                else
                    startTalk();
            }
        }
    }
    else if (m_record.talkPartner)
    {
        // The state is left alone here, since it now belongs to the other activity.
        if (GetActivity() != kActivityChat)
        {
            m_record.talkPartner.Set(nullptr);
            m_frame.talking = false;
            return;
        }
        if (GetState() == kStateArrived)
            startTalk();
    }
    if (GetActivity() != kActivityChat)
    {
        m_record.talkPartner.Set(nullptr);
        m_frame.talking = false;
    }
    else if (!m_record.talkPartner)
    {
        // The partner is gone, which ends the chat even in the middle of the walk.
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
}
