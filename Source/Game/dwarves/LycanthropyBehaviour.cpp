// The werewolf disease: infection, the night's roll and the change and back.
#include "Source/Game/dwarves/LycanthropyBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"

#include <algorithm>

// Carries an infection between 0 and 1 and turns it into a nightly chance of becoming a werewolf.
// The night event only sets a pending flag; a repeating scheduler task then makes the roll, and
// the change follows as a delayed task behind its effect. Daybreak, or an infection falling to 0,
// starts the way back. Whether a werewolf exists is looked up on the transform each time rather
// than kept in a field.
REGISTER_GAME_BEHAVIOUR(LycanthropyBehaviour)

namespace
{
// The length of a whole day and night; 0 without tuning values.
float LycanthropyDayLength()
{
    // The rise and fall time counts twice in one cycle: 300 of day, 200 of night and 50 of rise or
    // fall make 600. The 0 without a configuration makes Update skip the growth instead of
    // dividing by it.
    const Config* config = Config::InstanceIfExists();
    return config ? config->daytime + config->nighttime + 2.0f * config->risefalltime : 0.0f;
}

bool LycanthropyInRoom(const vec2i& cell)
{
    // Without a world or a room registry the answer is false, so the dwarf counts as outside and
    // the night's roll can go ahead.
    const World* world = CurrentWorld;
    const IRoomRegistry* rooms = world ? world->GetRoomRegistry() : nullptr;
    return rooms && rooms->IsRoomCell(CellPos{cell.x, cell.y});
}
} // namespace

LycanthropyBehaviour::LycanthropyBehaviour() { SetSaveable(true); }

LycanthropyBehaviour::~LycanthropyBehaviour() { RemoveGlobalEventListeners(this); }

void LycanthropyBehaviour::Awake()
{
    m_incrementSpeed = heroes::ParamFloat(*this, "increment_speed", 0.0f);
    m_settings = werewolf::ReadSettings(*this);
}

void LycanthropyBehaviour::Start()
{
    // Both listeners are registered with this object as their owner and hold a raw pointer to it,
    // so they must be removed under the same owner before it goes.
    AddGlobalEventListener(
        HashString("NightHasCome"),
        GlobalEventListener{new Container<LycanthropyBehaviour, void()>(this, &LycanthropyBehaviour::OnNight), this});
    AddGlobalEventListener(
        HashString("DayHasCome"),
        GlobalEventListener{new Container<LycanthropyBehaviour, void()>(this, &LycanthropyBehaviour::OnDay), this});
    GetScheduler().Schedule([] { return DelayOfSeconds(kNightCheckSeconds); },
                            [this](tsc::TaskContext context) {
                                CheckNight();
                                context.Repeat();
                            });
    m_dwarf = dynamic_cast<Worker*>(GetOwner());
    if (m_dwarf && werewolf::FindWerewolf(GetTransform()))
        m_dwarf->SetCreatureActive(false);
}

void LycanthropyBehaviour::OnDay()
{
    // Cleared first, so a night check that comes after daybreak cannot start a change from last
    // night's flag.
    m_nightPending = false;
    RevertTransformation();
}

void LycanthropyBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    Behaviour::Debugger::Clear();
    // Growth needs an infection above 0, so a healthy dwarf never falls ill by itself. A speed of
    // 0.1 adds 0.1 over one whole day, whatever the frame rate.
    if (m_infection > 0.0f)
    {
        const float day = LycanthropyDayLength();
        if (day > 0.0f)
            AddInfection(m_incrementSpeed * dt / day);
    }
    // A dwarf that is already dead leaves here, so its werewolf's death is not passed on a second
    // time.
    Worker* dwarf = heroes::WorkerOf(GetOwner());
    if (!dwarf || dwarf->GetState() == Worker::kStateDead || dwarf->IsDead())
        return;
    Battle* creature = werewolf::FindWerewolfCreature(GetTransform());
    if (creature && werewolf::IsDead(*creature))
    {
        dwarf->Die();
        dwarf->GetTransform()->DetachChildren();
    }
}

void LycanthropyBehaviour::LateUpdate(float dt)
{
    (void)dt;
    if (m_dwarf)
        m_lastCell = m_dwarf->GetOccupiedCell();
}

void LycanthropyBehaviour::OnDestroy() { RemoveGlobalEventListeners(this); }

void LycanthropyBehaviour::SaveState(IByteStream& stream) { FileUtils::WriteFloat32(stream, m_infection); }

bool LycanthropyBehaviour::LoadState(IByteStream& stream) { return FileUtils::ReadFloat32(stream, m_infection); }

void LycanthropyBehaviour::AddInfection(float delta)
{
    // Only a fall from above 0 turns the dwarf back. An infection of 0.3 changed by -0.5 is
    // clamped to exactly 0 and reverts; the same change on a healthy dwarf does nothing.
    const bool was = m_infection > 0.0f;
    m_infection = std::clamp(m_infection + delta, 0.0f, 1.0f);
    if (was && m_infection == 0.0f)
        RevertTransformation();
}

void LycanthropyBehaviour::CheckNight()
{
    // Leaving here keeps the flag set, so a dwarf inside a room is checked again later and still
    // gets its roll if it steps out the same night.
    if (m_infection <= 0.0f || !m_nightPending || !m_dwarf || LycanthropyInRoom(m_dwarf->GetOccupiedCell()))
        return;
    if (m_infection == 1.0f || Random::Float() <= m_infection)
        StartTransformation();
    // Cleared whether or not the roll succeeded, which limits the dwarf to one roll for each night
    // event.
    m_nightPending = false;
}

void LycanthropyBehaviour::StartTransformation()
{
    if (werewolf::FindWerewolf(GetTransform()))
        return;
    if (m_dwarf && m_dwarf->GetState() == Worker::kStateSleeping)
    {
        // The retry runs the whole method again, so it also ends if a werewolf has appeared
        // meanwhile and waits once more if the dwarf still sleeps.
        GetScheduler().Schedule([] { return DelayOfSeconds(kSleepRetrySeconds); },
                                [this](tsc::TaskContext) { StartTransformation(); });
        return;
    }
    werewolf::PlayEffect(m_settings, m_dwarf, 5.0f);
    GetScheduler().Schedule([] { return DelayOfSeconds(kChangeDelaySeconds); },
                            [this](tsc::TaskContext) { werewolf::Spawn(m_settings, GetTransform(), m_dwarf); });
}

void LycanthropyBehaviour::RevertTransformation()
{
    if (!werewolf::FindWerewolf(GetTransform()))
        return;
    werewolf::PlayEffect(m_settings, m_dwarf, 5.0f);
    GetScheduler().Schedule([] { return DelayOfSeconds(kChangeDelaySeconds); },
                            [this](tsc::TaskContext) { werewolf::TransformBack(m_settings, GetTransform(), m_dwarf); });
}
