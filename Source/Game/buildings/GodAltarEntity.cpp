// The god altar's waking, countdown, offerings, mood, visit, messages and record.
#include "Source/Game/buildings/GodAltarEntity.h"

#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/IShrineHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>

// Runs an altar that sleeps until the colony is far enough on, then counts down to a god's visit.
// Update advances the clock and derives the stage from it; Think queues the waking or the visit
// once the task queue is empty, and the queued messages come back through OnMessage, which carries
// out each step. Offerings are not held in a member: they are looked up in the world by cell and
// rest mark, and their worth both advances the clock and sets the mood. While m_godBlocked is set,
// clock and stage stand still, and AddOffering releases them.
REGISTER_GAME_OBJECT(GodAltarEntity)

namespace
{
constexpr const char* kLevelChangeEvent = "Hearthlink_OneOfPlayerLevelChange";
constexpr float kWakeDelay = 2.0f;
constexpr float kRefreshDelay = 100.0f;
constexpr float kPumpPeriod = 0.3f;
// The altar pumps water at its cell from one fifth on.
constexpr int32_t kPumpWater = 1;
// Each further row holds one place less, so the first two rows, 5 and 4, take exactly the 9
// offerings of kMaxOfferings.
constexpr int32_t kFirstPileRow = 5;

// The worth of one unit: its shop cost over its shop count; nothing for a resource without a
// shop count.
float OfferingWorth(const VoduvResource& resource)
{
    return resource.shopCount > 0 ? static_cast<float>(resource.shopCost) / static_cast<float>(resource.shopCount)
                                  : 0.0f;
}
} // namespace

GodAltarEntity::GodAltarEntity() : m_period(static_cast<float>(Random::Range(kFirstPeriodMin, kPeriodMax)))
{
    // The listener holds a raw pointer to this altar and is registered with it as owner, the key
    // by which the destructor removes it.
    AddGlobalEventListener(
        HashString(kLevelChangeEvent),
        GlobalEventListener{new Container<GodAltarEntity, void(int)>(this, &GodAltarEntity::OnPlayerLevelChange),
                            this});
}

GodAltarEntity::~GodAltarEntity() { RemoveGlobalEventListeners(this); }

CellPos GodAltarEntity::Cell() const
{
    const vec2i& at = GetCellPos();
    return CellPos{at.x, at.y};
}

ItemEntity* GodAltarEntity::FindCaveGod() const
{
    const World* world = GetWorld();
    return world ? world->FindItemEntity(Prop_cave_god) : nullptr;
}

std::vector<DynamicEntity*> GodAltarEntity::Offerings() const
{
    std::vector<DynamicEntity*> offerings;
    if (const World* world = GetWorld())
        world->FindDroppedAt(Cell(), kOfferingMark, offerings);
    return offerings;
}

void GodAltarEntity::OnPlayerLevelChange(int level)
{
    if (!m_activated && level >= kWakeLevel)
        QueueActivation();
}

// The waking goes through the queue, so the message reaches Activate two seconds later, and Think
// plans nothing meanwhile because the queue is not empty.
void GodAltarEntity::QueueActivation()
{
    Add(new AI_TaskWait(kWakeDelay));
    Add(new AI_TaskSendMessage(this, String("activate")));
}

void GodAltarEntity::Think()
{
    if (!IsEmpty())
        return;
    if (!m_activated)
    {
        // Visibility is tested here and again in Activate, since the view can move during the
        // queued wait.
        if (NetworkHelper::IsHlkGameRunning() || IShrineHost::ColonyLevel() < kWakeLevel || IsVisible())
            return;
        QueueActivation();
        return;
    }
    // Update computes the stage, so the visit waits until the full clock has also been turned into
    // the last stage.
    if (m_elapsed >= m_period && m_stage == kStages)
        Visit();
}

// The tasks run in the order they are added: the closing animation, the clock's restart, the god's
// call, then 100 seconds before the refresh. That wait keeps the queue filled, so Think cannot
// plan another visit in between. The camera call at the end is not queued and acts at once.
void GodAltarEntity::Visit()
{
    if (m_firstVisitPending)
    {
        IShrineHost::NormalSpeed();
        IShrineHost::Bestiary("takmak");
    }
    // From here on an empty altar has mood 0 instead of 0.5, so it turns "angry" at the next skin
    // update.
    m_firstVisitPending = 0;
    Add(new AI_TaskSpineAndWaitForDone(GetSkeleton(), String("&4_to_5,final")));
    Add(new AI_TaskSendMessage(this, String("reset")));
    Add(new AI_TaskSendMessage(this, String("spawn_god")));
    Add(new AI_TaskWait(kRefreshDelay));
    Add(new AI_TaskSendMessage(this, String("refresh")));
    MoveCameraToAltar();
}

void GodAltarEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "add_res")
        AddOffering(value.AsInt(-1));
    else if (message == "spawn_god")
        NotifyFirstWithProperty(Prop_cave_god, String("spawn"));
    else if (message == "reset")
        Reset();
    else if (message == "refresh")
    {
        // A god that answers no, or gives no answer, stops the countdown; with no god in the world
        // the flag stays as it was.
        if (ItemEntity* god = FindCaveGod(); god && !god->Query(String("can_arrive")).AsBool(false))
            m_godBlocked = 1;
        UpdateMoodSkin();
    }
    else if (message == "activate")
        Activate();
}

SimpleVariant GodAltarEntity::Query(const String& message)
{
    if (message == "chance")
        return SimpleVariant(GetMood());
    if (message == "time_left")
        return SimpleVariant(m_period - m_elapsed);
    return SimpleVariant();
}

// Restarts only the clock. The stage follows in the next Update that is not blocked: it falls from
// 5 to 0, and as that is no step upward the plain "0" is shown without a transition.
void GodAltarEntity::Reset()
{
    m_elapsed = 0.0f;
    m_period = static_cast<float>(Random::Range(kPeriodMin, kPeriodMax));
    UpdateStageAnimation();
}

void GodAltarEntity::Activate()
{
    // Waking in view would show the shaman appear from nothing; Think asks again later.
    if (IsVisible())
        return;
    IShrineHost::MakeCreature("altar_shaman", Cell());
    m_activated = 1;
    UpdateMoodSkin();
    UpdateStageAnimation();
    MoveCameraToAltar();
}

void GodAltarEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    // The tasks change the world, so a peer's copy leaves its queue alone.
    if (!IsCopy())
        AI_TaskManagerV2::Update(dt);
    if (GameSession::IsNetworkGame())
        SendDirtyParams();
    // A skeleton that has no animation yet gets its skin and sequence here, repeated each frame
    // until one is set.
    if (SpineAniWrapper* skeleton = GetSkeleton(); skeleton && !skeleton->GetAnimation())
        OnWorldLoaded();
    if (m_activated && !m_godBlocked)
    {
        // A queued animation task waits for the skeleton to finish, which a paused one would not
        // do.
        if (!IsEmpty())
            if (SpineAniWrapper* skeleton = GetSkeleton())
                skeleton->SetPaused(false);
        // The clock stops growing once it has passed the period, so it overshoots by one frame at
        // most.
        if (!(m_elapsed > m_period))
            m_elapsed += dt;
        // With 1500 of 3000 seconds gone the share is 0.5, and 0.5 * 5 = 2.5 is cut to stage 2.
        // Stage 5 needs the full period; a period of 0 counts as full.
        const float share = m_period > 0.0f ? std::clamp(m_elapsed / m_period, 0.0f, 1.0f) : 1.0f;
        m_stage = static_cast<int32_t>(share * static_cast<float>(kStages));
        if (m_stage != m_shownStage)
            UpdateStageAnimation();
        // Set after the animation call, because StageSequence needs the old shown stage to name
        // the transition.
        m_shownStage = m_stage;
    }
    if (!IsCopy())
        UpdateWaterPump(dt);
}

// The timer runs only while the cell holds enough water. It starts at 0, so the first such frame
// wakes the cell at once, and later ones do so every 0.3 seconds.
void GodAltarEntity::UpdateWaterPump(float dt)
{
    World* world = GetWorld();
    if (!world || !Water::HasWater(*world, Cell(), kPumpWater))
        return;
    m_pumpTimer -= dt;
    if (m_pumpTimer > 0.0f)
        return;
    m_pumpTimer = kPumpPeriod;
    // The water of the cell is woken as a body of its own. Stand-in: the flowing simulation's
    // bodies come with the environment; the wake is what it sees of them today.
    Water::ActivateCell(*world, Cell());
}

void GodAltarEntity::OnWorldLoaded()
{
    UpdateMoodSkin();
    UpdateStageAnimation();
}

float GodAltarEntity::GetMood() const
{
    const World* world = GetWorld();
    float sum = 0.0f;
    for (const DynamicEntity* offering : Offerings())
        if (const VoduvResource* resource = world ? world->GetResource(offering->GetResource()) : nullptr)
            sum += OfferingWorth(*resource);
    // Offerings without worth count here like an empty altar.
    if (m_firstVisitPending && sum == 0.0f)
        return 0.5f;
    // A colony below level 1 counts as level 1.
    const int32_t level = std::max(1, IShrineHost::ColonyLevel());
    // At level 6 a worth of 6 gives 6 / 12 = 0.5, and 12 gives 1.0. The result has no upper bound.
    return sum / (2.0f * static_cast<float>(level));
}

const char* GodAltarEntity::MoodSkin(float mood)
{
    if (mood < 0.2f)
        return "angry";
    if (mood > 0.8f)
        return "good";
    return "neutral";
}

std::string GodAltarEntity::StageSequence(bool activated, int32_t shownStage, int32_t stage)
{
    if (!activated)
        return "disabled";
    // The last stage has no sequence of its own, so the caller leaves the skeleton as it is and
    // Visit plays the closing one.
    if (stage > kStages - 1)
        return std::string();
    // From shown stage 1 to stage 2 this gives "&1_to_2,2": the transition first, then the stage's
    // own animation.
    if (shownStage < stage)
        return "&" + std::to_string(shownStage) + "_to_" + std::to_string(stage) + "," + std::to_string(stage);
    return std::to_string(stage);
}

float GodAltarEntity::OfferingAdvance(float worth, float secondsLeft)
{
    // The advance grows with the time left: with 1800 seconds left a worth of 2 gives 36 seconds,
    // while a worth of 10 would give 180 and is cut to 120. A clock already past its period gives
    // 0, not a step back.
    return std::clamp(worth * secondsLeft / 100.0f, 0.0f, kMaxAdvance);
}

void GodAltarEntity::UpdateMoodSkin()
{
    m_shownSkin = MoodSkin(GetMood());
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetSkinByName(m_shownSkin);
}

void GodAltarEntity::UpdateStageAnimation()
{
    if (!PrecacheMedia())
        return;
    const std::string sequence = StageSequence(m_activated != 0, m_shownStage, m_stage);
    if (sequence.empty())
        return;
    m_shownSequence = sequence;
    if (SpineAniWrapper* skeleton = GetSkeleton())
    {
        skeleton->SetAnimationName(String(sequence.c_str()));
        skeleton->Play(true);
    }
}

void GodAltarEntity::MoveCameraToAltar()
{
    // The trigger goes out before the visibility test, so peers are told even when this machine's
    // own view already shows the altar.
    if (NetNotifyFlag)
        SetIntParam(HashString(kMoveCameraParam).Hash(), 1, true);
    World* world = GetWorld();
    if (!world || IsVisible())
        return;
    const float c = static_cast<float>(world->GetCellSize());
    const CellPos cell = Cell();
    const vec2f old = world->GetCameraOffset();
    // Puts the centre of the altar's cell in the middle of the view: with a view 1280 wide, cells
    // of 60 and the altar at x 10, the offset is 640 - (600 + 30) = 10.
    const vec2f offset(world->GetViewSize().x * 0.5f - (c * static_cast<float>(cell.x) + 0.5f * c),
                       world->GetViewSize().y * 0.5f - (c * static_cast<float>(cell.y) + 0.5f * c));
    world->SetCameraOffset(offset);
    // The offset has already jumped, so Glide is handed the difference between the old and the new
    // view.
    IShrineHost::Glide(vec2f(old.x - offset.x, old.y - offset.y));
}

void GodAltarEntity::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    (void)value;
    if (nameHash != HashString(kMoveCameraParam).Hash())
        return;
    // Sending is switched off around the call, so that MoveCameraToAltar does not send the trigger
    // on again.
    PushNetworkSendSwitch();
    MoveCameraToAltar();
    PopNetworkSendSwitch();
}

// The block is lifted before the resource is checked, so a refused offering also restarts the
// countdown. Magic, infinite, staging and achievement resources are refused, and so are those
// whose recipe has random groups.
void GodAltarEntity::AddOffering(int32_t resourceIndex)
{
    m_godBlocked = 0;
    World* world = GetWorld();
    const VoduvResource* resource = world ? world->GetResource(resourceIndex) : nullptr;
    if (!resource || resource->HasProperty(Prop_magic) || resource->HasProperty(Prop_infinity_count) ||
        resource->HasProperty(Prop_staging) || resource->HasProperty(Prop_achievement))
        return;
    if (resource->recipe && !resource->recipe->randomGroups.empty())
        return;
    std::vector<DynamicEntity*> offerings = Offerings();
    bool added = false;
    if (static_cast<int32_t>(offerings.size()) < kMaxOfferings)
        if (DynamicEntity* offering = world->SpawnDroppedResource(resourceIndex, vec2f(0.0f, 0.0f), -1))
        {
            const float third = static_cast<float>(world->GetCellSize() / 3);
            offering->SetTableFlags(true);
            // Offerings() finds the piece again by this rest mark; without it the piece would
            // count neither for the mood nor for the limit.
            offering->SetRestState(kOfferingMark);
            offering->SetDrawLayer(kOfferingLayer);
            offering->GetSizeRect().SetSize(third, third);
            // Stock is charged only after the spawn succeeded, so a full altar or a failed spawn
            // costs nothing.
            world->ChangeResourceStock(resourceIndex, -1, true);
            offerings.push_back(offering);
            added = true;
        }
    // Reached by the ninth offering, and again by each further attempt on a full altar.
    if (static_cast<int32_t>(offerings.size()) >= kMaxOfferings)
        NotifyFirstWithProperty(Prop_cave_god, String("ready"));
    LayOutOfferings(offerings);
    if (!added)
        return;
    m_elapsed += OfferingAdvance(OfferingWorth(*resource), m_period - m_elapsed);
    UpdateMoodSkin();
    UpdateStageAnimation();
}

// Places the list from its end, so the piece just added takes the first place of the bottom row.
// With cells of 60, neighbours stand 12 pixels apart, and the second row is shifted 5 pixels in x
// and 7 in y. The divisions are whole-number ones.
void GodAltarEntity::LayOutOfferings(const std::vector<DynamicEntity*>& offerings) const
{
    const World* world = GetWorld();
    if (!world)
        return;
    const int32_t c = world->GetCellSize();
    const CellPos cell = Cell();
    int32_t col = 0;
    int32_t row = 0;
    int32_t places = kFirstPileRow;
    for (auto it = offerings.rbegin(); it != offerings.rend(); ++it)
    {
        const float x = static_cast<float>((c * col) / 5 + row * 5 + 5 + c * cell.x);
        const float y =
            static_cast<float>(-((c * row) / 8)) + 0.35f * static_cast<float>(c) + static_cast<float>(c * cell.y);
        (*it)->GetTransform()->SetPosition(x, y);
        if (++col == places)
        {
            col = 0;
            ++row;
            --places;
        }
    }
}

// LoadState reads the fields in this same order; a new field needs a version test there, as
// m_godBlocked has.
void GodAltarEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteFloat32(stream, m_elapsed);
    FileUtils::WriteFloat32(stream, m_period);
    FileUtils::WriteRaw8(stream, m_activated);
    FileUtils::WriteRaw8(stream, m_firstVisitPending);
    FileUtils::WriteInt(stream, m_stage);
    FileUtils::WriteInt(stream, m_shownStage);
    FileUtils::WriteRaw8(stream, m_godBlocked);
    ItemEntity::SaveState(stream);
}

bool GodAltarEntity::LoadState(IByteStream& stream)
{
    if (!FileUtils::ReadFloat32(stream, m_elapsed) || !FileUtils::ReadFloat32(stream, m_period) ||
        !FileUtils::ReadRaw8(stream, m_activated) || !FileUtils::ReadRaw8(stream, m_firstVisitPending) ||
        !FileUtils::ReadInt(stream, m_stage) || !FileUtils::ReadInt(stream, m_shownStage))
        return false;
    // Older files lack the byte, so their altar loads with the countdown released.
    m_godBlocked = 0;
    if (FileUtils::GetLoadVersion() >= SaveVersion::kAltarGodBlocked && !FileUtils::ReadRaw8(stream, m_godBlocked))
        return false;
    // An expired countdown (or one that is no number) starts over with a new period.
    if (!(m_elapsed < m_period))
    {
        m_elapsed = 0.0f;
        m_period = static_cast<float>(Random::Range(kPeriodMin, kPeriodMax));
    }
    return ItemEntity::LoadState(stream);
}
