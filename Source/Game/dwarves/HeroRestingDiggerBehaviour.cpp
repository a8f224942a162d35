// The resting digger hero: rest at home and the diggers' buff.
#include "Source/Game/dwarves/HeroRestingDiggerBehaviour.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"

#include <cmath>
#include <memory>

// Sends a hero that has stood idle too long to a resting place, heals it there in its action
// state, and buffs the surroundings while it works. Update decides between resting on the spot and
// requesting a path home; the answer to the search comes back through OnRestPath, which picks the
// next state. The healing itself is a repeating task from Start that looks only at the hero's
// state, so whatever puts the hero into kStateAction also heals it.
REGISTER_GAME_BEHAVIOUR(HeroRestingDiggerBehaviour)

HeroRestingDiggerBehaviour::HeroRestingDiggerBehaviour() = default;

HeroRestingDiggerBehaviour::~HeroRestingDiggerBehaviour() = default;

void HeroRestingDiggerBehaviour::Awake()
{
    m_recover = heroes::ParamFloat(*this, "recover", 0.0f);
    m_buffCooldown = heroes::ParamFloat(*this, "buff_cooldown", 0.0f);
    m_buffRadius = heroes::ParamFloat(*this, "buff_radius", 0.0f);
    m_buff = heroes::LoadTemplate(*this, "buff");
}

void HeroRestingDiggerBehaviour::Start()
{
    m_dwarf = heroes::FindWorkerInParents(GetOwner());
    GetScheduler().Schedule([] { return DelayOfSeconds(kHealSeconds); },
                            [this](tsc::TaskContext context) {
                                // The parameter is health per second: a recover of 2 gives 10
                                // health every 5 seconds. Repeat stands outside the test so that
                                // the task survives the times when the hero is not resting.
                                if (m_dwarf && m_dwarf->GetState() == kStateAction)
                                    m_dwarf->Heal(m_recover * kHealSeconds, 1.0f, String());
                                context.Repeat();
                            });
}

bool HeroRestingDiggerBehaviour::IsAtRestingPlace() const
{
    // The dwarf is used without a check, so callers must make sure there is one, as Update does.
    const vec2i cell = m_dwarf->GetOccupiedCell();
    AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return false;
    for (const Ref<CharTask>& job : jobs->GetTasks())
    {
        if (!job || job->GetType() != kDigJob || !job->active)
            continue;
        const float dx = static_cast<float>(job->GetCell().x - cell.x);
        const float dy = static_cast<float>(job->GetCell().y - cell.y);
        // Straight-line distance in cells: a job 4 across and 4 down (about 5.7) counts, one 5
        // across and 4 down (about 6.4) does not.
        if (std::sqrt(dx * dx + dy * dy) <= kDigJobCells)
            return true;
    }
    return jobs->IsShelterCell(CellPos{cell.x, cell.y});
}

void HeroRestingDiggerBehaviour::Update(float dt)
{
    if (!m_dwarf)
        return;
    TaskBehaviour::Update(dt);
    if (m_dwarf->GetState() == Worker::kStateStanding && m_dwarf->GetStandingTime() > kIdleSeconds)
    {
        if (IsAtRestingPlace())
        {
            // A hero in full health simply stays standing here and asks for no path.
            if (m_dwarf->NeedsHealing())
                m_dwarf->SetState(kStateAction);
        }
        else
        {
            CellPos home = m_dwarf->FindShelter();
            // Cell (0, 0) is taken as no shelter found, and the world's start cell is used instead
            // if there is a world.
            if (home == CellPos{0, 0})
                if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
                    home = world->GetStartCell();
            m_dwarf->SetActivity(kActivityGoHome);
            m_dwarf->CancelRequests();
            Ref<PathContainer> container(new PathContainer());
            Ref<PathMaker> maker(new PathWorker(m_dwarf, container.Get(), Worker::kPathTime));
            if (PathInstance* request = m_dwarf->AddRequest(maker.Get(), m_dwarf->GetOccupiedCell(),
                                                            vec2i(home.x, home.y), PathContainer::kOnGoal))
            {
                request->requester = this;
                // The behaviour may end before the search: the answer then goes nowhere.
                auto self = std::make_shared<SafeRef<HeroRestingDiggerBehaviour>>(this);
                request->onFinishedFn = [self](bool found, PathMaker& search) {
                    HeroRestingDiggerBehaviour* behaviour = self->Get();
                    if (!behaviour || !behaviour->m_dwarf)
                        return;
                    // The path is handed over before OnRestPath switches to walking, so that the
                    // walk has a route to follow.
                    if (found && search.GetContainer())
                        behaviour->m_dwarf->SetPath(search.GetContainer());
                    behaviour->OnRestPath(found);
                };
            }
            m_dwarf->SetState(Worker::kStateWaitingForPath);
        }
    }
    // The timer runs down in other states too, so the buff may be ready the moment work begins.
    m_buffTimer -= dt;
    if (m_dwarf->GetState() == Worker::kStateWorking && m_buffTimer <= 0.0f && m_buff)
        if (heroes::BuffWave(m_dwarf->GetExactPosition(), m_buffRadius, m_buff.get()))
            m_buffTimer = m_buffCooldown;
}

void HeroRestingDiggerBehaviour::OnRestPath(bool found)
{
    if (!m_dwarf)
        return;
    // Without a route a hurt hero rests where it is, even though this is not a resting place.
    if (found)
        m_dwarf->SetState(Worker::kStateWalking);
    else if (m_dwarf->NeedsHealing())
        m_dwarf->SetState(kStateAction);
}
