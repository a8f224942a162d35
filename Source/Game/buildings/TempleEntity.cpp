// The temples' list, their guardians, activation, monks, water, state blob and record.
#include "Source/Game/buildings/TempleEntity.h"

#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/IShrineHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/FileUtils.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

// Drives an elemental temple from dormant to active through two clocks. The one-second tick
// discovers the temple, draws up guardians when a dwarf comes near, drops dead ones and activates
// once none are pending or alive; the frame update lets pending guardians out and runs the timers.
// Both work on m_pending and m_guardianIds: a guardian leaves the first and enters the second in
// the same step. Network copies run neither side of this and only follow the state and sound. A
// static list of raw pointers, kept by constructor and destructor, serves the searches and the
// count that scales the guardians.
REGISTER_GAME_OBJECT(TempleEntity)

const std::array<const char*, TempleEntity::kElementCount> TempleEntity::kElementNames = {"air", "fire", "ground",
                                                                                          "water"};
// The tables are indexed by the element number, so their order must stay the same. The third
// element is "ground" in kElementNames but "earth" here and in the events, so one table's text
// cannot be built from another's.
const std::array<const char*, TempleEntity::kElementCount> TempleEntity::kMonkKeys = {"air_monk", "fire_monk",
                                                                                      "earth_monk", "water_monk"};
const std::array<const char*, TempleEntity::kElementCount> TempleEntity::kEventKinds = {
    "event_temple_air", "event_temple_fire", "event_temple_earth", "event_temple_water"};

// These states are separate from m_activated: the flag is set as soon as Activate runs, while the
// magic ban and the ambient sound wait for "active".
const HashString TempleEntity::kDisabled("disabled");
const HashString TempleEntity::kActivate("activate");
const HashString TempleEntity::kActive("active");

namespace
{
// The hidden (unexplored) flag of a cell.
constexpr uint16_t kTempleHiddenFlag = 0x2;
// The dwarf's three type codes.
constexpr int32_t kTempleDwarfTypes[] = {1, 0x8C22, 41};
// The box around a dormant temple in which a dwarf wakes it, in cells (width by height).
constexpr float kDwarfBoxWidth = 9.0f;
constexpr float kDwarfBoxHeight = 7.0f;
// A guardian waits this long while it is the last of the list.
constexpr float kGuardianDelay = 1.0f;
// Guardians come out only while the temple's cell holds less water than this (fifths).
constexpr int32_t kReleaseWaterLimit = 3;
constexpr int32_t kTempleEffectLayer = 97;
constexpr float kTempleAmbientFade = 2.0f;
// This is both the level the flood writes and the level below which a dormant water temple wakes
// its cell.
constexpr int32_t kFullWater = 5;
constexpr float kMonkFade = 2.0f;

// Without a level or its header the difficulty counts as 2.
int32_t TempleDifficulty()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && level->GetHeader() ? level->GetHeader()->difficulty : 2;
}

// Halves round up: 2.5 gives 3 and 2.4 gives 2.
int32_t RoundGuardianCount(float x) { return static_cast<int32_t>(std::floor(x + 0.5f)); }

// Adds at the back, which is the end ReleaseGuardians takes from; a count of zero adds nothing.
void AppendGuardians(std::vector<TempleEntity::PendingGuardian>& list, const char* kind, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        list.push_back({kind, kGuardianDelay});
}
} // namespace

TempleEntity::TempleEntity() { s_all.push_back(this); }

TempleEntity::~TempleEntity()
{
    // The sound is faded out before the temple goes. Leaving the list matters just as much,
    // because the static searches dereference every pointer in it.
    StopAmbientSound();
    s_all.erase(std::remove(s_all.begin(), s_all.end(), this), s_all.end());
}

bool TempleEntity::IsNearInactiveTemple(const CellPos& cell)
{
    for (const TempleEntity* temple : s_all)
    {
        // The test is on the state, not on m_activated, so a temple still going through "activate"
        // keeps its ban.
        if (temple->IsState(kActive))
            continue;
        const vec2i& at = temple->GetCellPos();
        if (std::abs(cell.x - at.x) <= kNoMagicReach && std::abs(cell.y - at.y) <= kNoMagicReach)
            return true;
    }
    return false;
}

int32_t TempleEntity::CountActivated()
{
    return static_cast<int32_t>(
        std::count_if(s_all.begin(), s_all.end(), [](const TempleEntity* t) { return t->IsActivated(); }));
}

TempleEntity* TempleEntity::FindById(uint64_t id)
{
    for (TempleEntity* temple : s_all)
        if (temple->GetIdentifier() == id)
            return temple;
    return nullptr;
}

TempleEntity* TempleEntity::FindWithoutMonk()
{
    // Temples are tried in the order they were made, so the oldest activated one without a monk
    // gets the next monk.
    for (TempleEntity* temple : s_all)
        if (temple->IsActivated() && temple->m_monkId == 0)
            return temple;
    return nullptr;
}

void TempleEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    AddStates(item->states);
    // The entity starts in the first state its template describes ("disabled", dormant): a
    // temple without a state would never call its guardians out nor activate.
    if (GetCurrentState().Hash() == 0 && !item->states.empty())
        SetState(item->states.front().name);
    // A template of one element names it; the world generator may choose another afterwards.
    const String named = item->GetParam(HashString("element"));
    // An empty or unknown name matches nothing and leaves the element as it was. Only the number
    // is set here; the skin follows in OnWorldLoaded.
    for (int32_t element = 0; element < kElementCount; ++element)
        if (named == kElementNames[static_cast<size_t>(element)])
            m_element = element;
}

void TempleEntity::SetElement(int32_t element)
{
    if (element < 0 || element >= kElementCount)
        return;
    // The element is kept before the media test, so a choice made too early is not lost:
    // OnWorldLoaded calls this again with the stored value to set the skin.
    m_element = element;
    if (!PrecacheMedia())
        return;
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->SetSkinByName(kElementNames[static_cast<size_t>(element)]);
}

void TempleEntity::OnWorldLoaded() { SetElement(m_element); }

void TempleEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message != "element" || value.type != SimpleVariant::String)
        return;
    for (int32_t element = 0; element < kElementCount; ++element)
        if (value.text == kElementNames[static_cast<size_t>(element)])
            SetElement(element);
}

bool TempleEntity::IsForbidden(const vec2f& point) const
{
    const World* world = GetWorld();
    const float size = world ? static_cast<float>(IGameWorld::Of(world)->GetCellSize()) : 60.0f;
    // A size of zero or less must not reach the divisions below.
    if (size <= 0.0f || IsState(kActive))
        return false;
    // Floor keeps points left of or above the origin in the right cell: with cells of 60, x = -10
    // falls in cell -1, where plain truncation would give 0.
    const CellPos cell{static_cast<int32_t>(std::floor(point.x / size)),
                       static_cast<int32_t>(std::floor(point.y / size))};
    const vec2i& at = GetCellPos();
    // The reach includes its edge: a temple at column 10 forbids columns 5 to 15.
    return std::abs(cell.x - at.x) <= kNoMagicReach && std::abs(cell.y - at.y) <= kNoMagicReach;
}

uint64_t TempleEntity::IdOf(const GameObject* object)
{
    // Gives 0 for a null object as well as for one without an identity.
    const BaseIdentifierItem* identity = object ? object->GetIdentity() : nullptr;
    return identity ? identity->GetIdentifier() : 0;
}

void TempleEntity::Tell(GameObject* creature, const char* message)
{
    // The cast yields null for a null creature or one that takes no messages, and then nothing is
    // sent.
    if (auto* receiver = dynamic_cast<MsgExchange*>(creature))
        receiver->Post(String(message));
}

void TempleEntity::RaiseInitialGuardians()
{
    if (m_element == kAir)
    {
        const float k = static_cast<float>(TempleDifficulty() / 5);
        const int32_t count = RoundGuardianCount(2.0f * (1.0f - k) + 5.0f * k);
        const vec2i& at = GetCellPos();
        for (int32_t i = 0; i < count; ++i)
            if (GameObject* guardian = IShrineHost::MakeCreature("gargoyley", CellPos{at.x, at.y}))
            {
                Tell(guardian, "TempleGuardian");
                // Gargoyles raised here count like released guardians: they get the guard orders
                // and must be dead before the temple can activate.
                m_guardianIds.push_back(IdOf(guardian));
            }
    }
    // Called for every element; the flood itself returns at once unless this is a water temple.
    FloodWaterTemple();
}

void TempleEntity::FloodWaterTemple()
{
    World* world = GetWorld();
    if (m_element != kWater || !world)
        return;
    const vec2i& at = GetCellPos();
    // The block is not centred in height: it spans three rows towards smaller y and one towards
    // larger y, with two columns on each side, 25 cells in all.
    for (int32_t y = at.y - 3; y <= at.y + 1; ++y)
        for (int32_t x = at.x - 2; x <= at.x + 2; ++x)
            Water::SetCellWater(*world, CellPos{x, y}, kFullWater);
    // Difficulty 2 gives 3 * 2 + 2 = 8 attempts. An attempt without a fish kind is skipped, so
    // fewer fish may come.
    const int32_t count = 3 * TempleDifficulty() + 2;
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string kind = IShrineHost::FishKind();
        if (kind.empty())
            continue;
        // The fish are told to guard, but their ids are not kept, so living fish do not hold back
        // the activation.
        if (GameObject* fish = IShrineHost::MakeCreature(kind, CellPos{at.x, at.y}, IShrineHost::Entrance::kAppear))
            Tell(fish, "TempleGuardian");
    }
}

void TempleEntity::PrepareGuardians()
{
    // Set before the count below so that this temple is included and n is at least 1.
    m_guardiansPrepared = 1;
    // The temples that prepared theirs, this one counted: each temple's flag is saved with it.
    const float n = static_cast<float>(
        std::count_if(s_all.begin(), s_all.end(), [](const TempleEntity* t) { return t->AreGuardiansPrepared(); }));
    // Difficulty blends two counts, m weighting the easy one and k the hard one, and n multiplies
    // the result. At difficulty 2, k is 0.4 and m is 0.6: the first air temple gets 2.8 rounded to
    // 3 gargoyles and 0.4 rounded to no witch, the second gets 5.6 rounded to 6 and 0.8 rounded to
    // 1.
    const float k = static_cast<float>(TempleDifficulty()) / 5.0f;
    const float m = 1.0f - k;
    m_pending.clear();
    switch (m_element)
    {
    case kAir:
        AppendGuardians(m_pending, "gargoyley", RoundGuardianCount((2.0f * m + 4.0f * k) * n));
        AppendGuardians(m_pending, "temple_witch", RoundGuardianCount(k * n));
        break;
    case kFire: AppendGuardians(m_pending, "dragon_guard", RoundGuardianCount((m + 3.0f * k) * n)); break;
    case kGround:
        AppendGuardians(m_pending, "temple_golem", RoundGuardianCount(k * n));
        AppendGuardians(m_pending, "cave_beast", RoundGuardianCount((2.0f * m + 3.0f * k) * n));
        break;
    // This is the water temple, since m_element is kept within 0 to 3.
    default:
        AppendGuardians(m_pending, "temple_golem", RoundGuardianCount(k * n));
        AppendGuardians(m_pending, "fish_beast", RoundGuardianCount((2.0f * m + 3.0f * k) * n));
        break;
    }
    // The list is emptied from its back, so without the shuffle all guardians of the kind added
    // last would come out first.
    ShuffleList(m_pending);
}

bool TempleEntity::SpawnMonk()
{
    if (!s_monkHandler)
        return false;
    const vec2i& at = GetCellPos();
    // The handler makes the monk and links it to this temple's id. On 0 the method leaves before
    // anything is stored, shown or played, so the temple stays available to FindWithoutMonk.
    const uint64_t monk = s_monkHandler(m_element, CellPos{at.x, at.y}, GetIdentifier());
    if (monk == 0)
        return false;
    m_monkId = monk;
    IShrineHost::NewMonk(monk);
    const World* world = GetWorld();
    const float size = world ? static_cast<float>(IGameWorld::Of(world)->GetCellSize()) : 60.0f;
    // The middle of the temple's cell in world units: column 4 with cells of 60 gives 4 * 60 + 30
    // = 270.
    const vec2f centre(static_cast<float>(at.x) * size + size * 0.5f, static_cast<float>(at.y) * size + size * 0.5f);
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play("portal_telep", &centre, false, false, kMonkFade, kTempleEffectLayer, 0.0f, false, false, 0.0f,
                      0.0f);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("population_up"), centre, vec2f(0.0f, 0.0f));
    IShrineHost::Bestiary(kMonkKeys[static_cast<size_t>(m_element)]);
    return true;
}

void TempleEntity::OnMonkDied(uint64_t templeId, uint64_t monkId)
{
    if (templeId == 0)
        return;
    // Both ids must match, so a late report about an earlier monk does not free a temple that
    // already has a new one.
    if (TempleEntity* temple = FindById(templeId); temple && temple->m_monkId == monkId)
        temple->m_monkId = 0;
}

bool TempleEntity::IsCellHidden() const
{
    // Without a world the cell counts as not hidden.
    const World* world = GetWorld();
    const vec2i& at = GetCellPos();
    return world && (IGameWorld::Of(world)->GetCellFlags(at.x, at.y) & kTempleHiddenFlag) != 0;
}

bool TempleEntity::IsDwarfNear() const
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return false;
    // The box is measured in the cells the temple's own position is measured in.
    const float size = static_cast<float>(GetTransform()->GetCellSize());
    const vec2f& at = GetTransform()->GetPosition();
    // The box is centred on the temple's position and reaches 4.5 cells to each side and 3.5 up
    // and down, which is 270 and 210 units with cells of 60.
    const float halfWidth = kDwarfBoxWidth * size * 0.5f;
    const float halfHeight = kDwarfBoxHeight * size * 0.5f;
    const BBox box =
        BBox::FromPoints(vec2f(at.x - halfWidth, at.y - halfHeight), vec2f(at.x + halfWidth, at.y + halfHeight));
    for (int32_t type : kTempleDwarfTypes)
        if (registry->FindLiveOfTypeInBox(box, type))
            return true;
    return false;
}

void TempleEntity::OnSecondTick(float elapsed)
{
    (void)elapsed;
    if (IsCopy())
    {
        // A copy never runs Activate, so it derives the flag from its state.
        if (IsState(kActive))
            m_activated = 1;
        return;
    }
    // While the cell is unexplored the whole tick is skipped: no discovery, no dwarf test, no
    // removal of dead guardians and no activation.
    if (IsCellHidden())
        return;
    const vec2i& at = GetCellPos();
    const CellPos cell{at.x, at.y};
    if (!m_discovered)
    {
        // Raised once per temple; the flag is saved, so loading a game does not raise it again.
        IShrineHost::Event(kEventKinds[static_cast<size_t>(m_element)], cell);
        m_discovered = 1;
    }
    // Once Activate has changed the state this return stops the rest, so a temple does not
    // activate a second time.
    if (!IsState(kDisabled))
        return;
    // Visibility is tested first, so the tutorial is not asked for while the temple is off screen.
    if (IsVisible() && IShrineHost::Tutorial("first_temple"))
    {
        s_activationTutorial = 0;
        IShrineHost::ScrollTo(cell);
        IShrineHost::Activate("activate_temple");
    }
    if (IsDwarfNear())
    {
        // The flag makes the list be drawn up once, however often dwarves come and go.
        if (!m_guardiansPrepared)
            PrepareGuardians();
        // The timer starts at 0, so the first dwarf seen triggers an order at once. Update counts
        // it down, and the next order goes out at the first tick after 30 seconds with a dwarf
        // near. Guardians let out in between wait for that one.
        if (m_guardOrderTimer <= 0.0f)
        {
            m_guardOrderTimer = kGuardOrderPeriod;
            if (const EnemyManager* registry = EnemyManager::InstanceIfExists())
                for (uint64_t id : m_guardianIds)
                    if (IEnemyBase* guardian = registry->FindByIdRef(id))
                    {
                        if (auto* receiver = dynamic_cast<MsgExchange*>(guardian))
                            receiver->Post(String("GuardTemple"));
                    }
        }
    }
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    for (size_t i = 0; i < m_guardianIds.size();)
    {
        // An id the registry does not find is treated like a dead guardian.
        const IEnemyBase* guardian = registry ? registry->FindByIdRef(m_guardianIds[i]) : nullptr;
        if (guardian && guardian->IsAlive())
        {
            ++i;
            continue;
        }
        // The last id fills the gap and i stays put, so the moved id is checked next. The order of
        // the ids is not kept.
        m_guardianIds[i] = m_guardianIds.back();
        m_guardianIds.pop_back();
    }
    // The prepared flag is essential: before any dwarf came both lists can be empty too, and the
    // temple would activate by itself.
    if (m_guardiansPrepared && m_pending.empty() && m_guardianIds.empty())
        Activate();
}

void TempleEntity::Activate()
{
    // Set before the loop at the end, which looks for temples not yet activated and must not find
    // this one.
    m_activated = 1;
    SetState(kActivate);
    const std::string element = kElementNames[static_cast<size_t>(m_element)];
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String((element + "_temple").c_str()), GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
    if (!IShrineHost::Tutorial("first_temple_activate_1"))
    {
        // The counter runs 1, 2, 3, 4 and then back to 1. It is shared by all temples, so
        // successive activations show successive tutorials.
        s_activationTutorial = s_activationTutorial > 3 ? 1 : s_activationTutorial + 1;
        IShrineHost::Tutorial("temple_activate_" + std::to_string(s_activationTutorial));
    }
    IShrineHost::Complete("activate_temple");
    // Completed before the loop, which activates the same entry again while another temple
    // remains.
    IShrineHost::Complete("activate_other_temple");
    for (const TempleEntity* temple : s_all)
        if (!temple->IsActivated())
        {
            IShrineHost::Activate("activate_other_temple");
            break;
        }
}

void TempleEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    // Done before the copy test, so copies play the ambient sound too.
    UpdateAmbientSound();
    if (IsCopy())
        return;
    World* world = GetWorld();
    const vec2i& at = GetCellPos();
    const CellPos cell{at.x, at.y};
    // The timer starts at 0, so the first check comes on the first dormant frame and then every 3
    // seconds. A cell already at the full level is left alone.
    if (world && m_element == kWater && IsState(kDisabled))
    {
        m_waterTimer -= dt;
        if (m_waterTimer <= 0.0f)
        {
            m_waterTimer = kWaterPeriod;
            if (Water::GetWaterLevel(*world, cell) < kFullWater)
                Water::ActivateCell(*world, cell);
        }
    }
    ReleaseGuardians(dt);
    if (m_guardOrderTimer > 0.0f)
        m_guardOrderTimer -= dt;
}

void TempleEntity::ReleaseGuardians(float dt)
{
    if (m_pending.empty())
        return;
    const World* world = GetWorld();
    const vec2i& at = GetCellPos();
    const CellPos cell{at.x, at.y};
    // This return comes before the delay is counted, so guardians of a flooded temple wait, with
    // their timers stopped, until the level falls below 3.
    if (world && Water::GetWaterLevel(*world, cell) >= kReleaseWaterLimit)
        return;
    // Only the last entry's delay runs. The next one starts its own second after this one is
    // removed, so three guardians take a little over three seconds to come out.
    PendingGuardian& last = m_pending.back();
    if (last.delay > 0.0f)
    {
        last.delay -= dt;
        return;
    }
    // A kind the registry cannot make stays last and is tried again next frame.
    GameObject* guardian = IShrineHost::MakeCreature(last.kind, cell);
    if (!guardian)
        return;
    Tell(guardian, "TempleGuardian");
    // The id is recorded in the same call that removes the pending entry, so the activation test
    // never sees both lists empty while this guardian is on its way.
    m_guardianIds.push_back(IdOf(guardian));
    m_pending.pop_back();
    const float size = world ? static_cast<float>(IGameWorld::Of(world)->GetCellSize()) : 60.0f;
    const vec2f centre(static_cast<float>(at.x) * size + size * 0.5f, static_cast<float>(at.y) * size + size * 0.5f);
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play("portal_telep", &centre, false, false, kMonkFade, kTempleEffectLayer, 0.0f, false, false, 0.0f,
                      0.0f);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("monster_teleport"), centre, vec2f(0.0f, 0.0f));
}

void TempleEntity::UpdateAmbientSound()
{
    // Runs every frame, so the sound stops as soon as the temple leaves the screen and starts anew
    // when it returns.
    const bool wanted = IsState(kActive) && IsVisible() && !IsCellHidden();
    if (!wanted)
    {
        StopAmbientSound();
        return;
    }
    const vec2f& at = GetTransform()->GetPosition();
    // m_sound marks a sound already started: later frames only move it instead of starting another
    // on top.
    if (m_sound)
    {
        m_sound->SetPosition(at);
        return;
    }
    if (Sounds* sounds = Sounds::InstanceIfExists())
        m_sound =
            sounds->Play(String((std::string(kElementNames[static_cast<size_t>(m_element)]) + "_temple_bg").c_str()),
                         at, vec2f(0.0f, 0.0f));
}

void TempleEntity::StopAmbientSound()
{
    if (!m_sound)
        return;
    m_sound->Stop(kTempleAmbientFade);
    // Dropping the reference makes repeated calls harmless and lets UpdateAmbientSound start a new
    // sound later.
    m_sound = nullptr;
}

size_t TempleEntity::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < kNetStateSize)
        return 0;
    FileUtils::Detail::Put32(buffer, static_cast<uint32_t>(m_element));
    return kNetStateSize;
}

bool TempleEntity::ReadNetState(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kNetStateSize)
        return false;
    // Read as signed, so a byte of 0xFF becomes -1 and is refused by the range test rather than
    // used as an index.
    const int32_t element = static_cast<int8_t>(buffer[0]);
    if (element < 0 || element >= kElementCount)
        return false;
    m_element = element;
    // Applies the received element's skin, if the media are ready.
    OnWorldLoaded();
    return true;
}

void TempleEntity::SaveState(IByteStream& stream)
{
    // LoadState reads in exactly this order, so a new field needs a version test there. The guard
    // order and water timers are not saved.
    FileUtils::WriteInt(stream, m_element);
    FileUtils::WriteRaw8(stream, m_activated);
    FileUtils::WriteRaw8(stream, m_discovered);
    FileUtils::WriteRaw8(stream, m_guardiansPrepared);
    FileUtils::WriteRaw64(stream, m_monkId);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_pending.size()));
    for (const PendingGuardian& guardian : m_pending)
    {
        FileUtils::WriteString(stream, guardian.kind);
        FileUtils::WriteFloat32(stream, guardian.delay);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_guardianIds.size()));
    for (uint64_t id : m_guardianIds)
        FileUtils::WriteRaw64(stream, id);
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool TempleEntity::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // An id is 8 bytes from 414 on, 4 before.
    const int idBytes = version >= SaveVersion::kObjectId64 ? 8 : 4;
    int32_t element = 0;
    // Any failed read returns at once, leaving the fields read so far changed.
    if (!FileUtils::ReadInt(stream, element) || !FileUtils::ReadRaw8(stream, m_activated))
        return false;
    // An element outside the table is ignored: the temple keeps the one it has.
    if (element >= 0 && element < kElementCount)
        m_element = element;
    // A field that the file's version lacks is not read and keeps its present value.
    if (version >= SaveVersion::kTempleDiscovered && !FileUtils::ReadRaw8(stream, m_discovered))
        return false;
    if (version >= SaveVersion::kTempleGuardiansPrepared && !FileUtils::ReadRaw8(stream, m_guardiansPrepared))
        return false;
    if (!FileUtils::ReadId64(stream, m_monkId, version))
        return false;
    int32_t count = 0;
    // Each pending record is at least a length, a zero and a delay.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 9))
        return false;
    m_pending.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        PendingGuardian guardian;
        if (!FileUtils::ReadString(stream, guardian.kind) || !FileUtils::ReadFloat32(stream, guardian.delay))
            return false;
        m_pending.push_back(std::move(guardian));
    }
    if (version >= SaveVersion::kTempleGuardianIds)
    {
        // The count is checked against the remaining bytes before the loop, with the id width of
        // the file's version, so a damaged count is refused early.
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, idBytes))
            return false;
        m_guardianIds.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            uint64_t id = 0;
            if (!FileUtils::ReadId64(stream, id, version))
                return false;
            m_guardianIds.push_back(id);
        }
    }
    if (!StateEntity::LoadState(stream))
        return false;
    return ItemEntity::LoadState(stream);
}

IAnimation* TempleEntity::GetStateAnimation()
{
    // The skeleton is preferred; the frame animation serves temples without one.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String TempleEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    // A template parameter named after the state chooses the animation; without one the state's
    // own name is used.
    return named.empty() ? state.Text() : named;
}

bool TempleEntity::IsStateOwnerReady() { return PrecacheMedia(); }

bool TempleEntity::IsStateOwnerAwaitingServer() const { return IsCopy(); }

uint64_t TempleEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }
