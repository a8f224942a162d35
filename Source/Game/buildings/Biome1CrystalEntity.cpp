// The biome crystal's damage stages, its events, its death, its shape and the spell ban around it,
// its light, record and state blob.
#include "Source/Game/buildings/Biome1CrystalEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

// Runs the crystal as a small state machine over a table of animations. Falling health is turned
// into "damage" messages that move m_state on, and a state that plays once passes to the next
// number when its animation ends; OnCrash enters the death branch. All changes of m_state go
// through SetState, which needs the media ready, so a state loaded earlier waits in m_loadedState
// for Update. The static s_current ties the refusal of spells to one crystal, and kCrystalShape
// serves both the cell test and the clearing of front blocks.
REGISTER_GAME_OBJECT(Biome1CrystalEntity)

namespace
{
struct CrystalState
{
    const char* key;
    bool loops;
};
// The order matters: state n is entry n - 1, and an entry that plays once is followed by the one
// it leads to, so 2 goes to 3, 4 to 5 and 6 to 7.
constexpr CrystalState kCrystalStates[Biome1CrystalEntity::kStateCount] = {
    {"idle", true},         {"damage1", false}, {"damage1_idle", true}, {"damage2", false},
    {"damage2_idle", true}, {"death", false},   {"death_idle", true},
};

// The crystal's shape, top row first, columns from 3 left of its cell to 3 right.
constexpr const char* kCrystalShape[Biome1CrystalEntity::kShapeHeight] = {
    "..###..", ".####..", "######.", "######.", "#######", "#######", "#######",
    "#######", "#######", ".######", ".#####.", ".#####.", "#######",
};

// The view shake of the earthquake: frequency, amplitude, duration.
constexpr float kShakeFrequency = 10.0f;
constexpr float kShakeAmplitude = 7.0f;
constexpr float kShakeTime = 0.3f;
// The cells around the dead crystal that are revealed.
constexpr int32_t kRevealRadius = 4;
// The game event of the crystal's death for the peers.
constexpr int32_t kDeathEvent = 2;
// The back effect stands this far below its bone.
constexpr float kBackEffectDrop = 30.0f;

int32_t CellSizeOf(const World* world) { return world ? world->GetCellSize() : Transform::ConfiguredCellSize(); }
} // namespace

Biome1CrystalEntity::Biome1CrystalEntity() : DLight(kLightRange, 1.0f, Color3i(255, 255, 255), true)
{
    s_current = this;
}

Biome1CrystalEntity::~Biome1CrystalEntity()
{
    // A newer crystal may already have taken over as the current one, so the pointer is cleared
    // only by the crystal that still holds it.
    if (s_current == this)
        s_current = nullptr;
    StopBackEffect();
}

void Biome1CrystalEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    if (!item)
        return;
    const float health = item->properties.GetFloat(Prop_healt, 0.0f, 50.0f);
    SetHealth(health);
    SetMaxHealth(health);
    // The last health starts equal to the health, so the first Update sees no fall and sends no
    // damage.
    m_lastHealth = health;
}

const char* Biome1CrystalEntity::StateKey(int32_t state)
{
    return state >= 1 && state <= kStateCount ? kCrystalStates[state - 1].key : "";
}

bool Biome1CrystalEntity::StateLoops(int32_t state)
{
    return state >= 1 && state <= kStateCount && kCrystalStates[state - 1].loops;
}

void Biome1CrystalEntity::SetState(int32_t state)
{
    if (!PrecacheMedia())
        return;
    CoreServices::Log(CoreServices::kDebug, "cryst state: " + std::to_string(state));
    // Only the table's states: another number would pick an animation outside it.
    if (state == m_state || state < 1 || state > kStateCount)
        return;
    // Reached only for a real change, so the reveal, the camera move and the messages below happen
    // once per entry into a state.
    m_state = state;
    if (SpineAniWrapper* skeleton = GetSkeleton())
    {
        const Item* item = GetItem();
        skeleton->SetAnimationName(item ? item->GetParam(HashString(StateKey(state))) : String());
        skeleton->Play(StateLoops(state));
    }
    const vec2i cell = GetCellPos();
    if (state == kStateDeath)
    {
        if (World* world = GetWorld())
            world->RevealCells(CellPos{cell.x, cell.y}, kRevealRadius);
        if (IGameCamera* camera = IGameCamera::Get())
        {
            const float size = static_cast<float>(CellSizeOf(GetWorld()));
            camera->ScrollCameraTo(
                vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size), false);
        }
        if (GameSession::IsNetworkGame())
            NetworkHelper::SendGameEvent(kDeathEvent, static_cast<float>(cell.x), static_cast<float>(cell.y), 0);
    }
    else if (state == kStateDeathIdle)
        StopBackEffect();
    // The peers of a game with a lobby hear the new state.
    if (GameSession::IsNetworkPeerWithLobby())
        SendStateMessage();
}

void Biome1CrystalEntity::ApplyLoadedState(int32_t state)
{
    if (state < 1 || state > kStateCount)
        return;
    // SetState returns without a result while the media are missing, so m_state is compared
    // afterwards to learn whether it took effect.
    SetState(state);
    // Not applied while the media are not ready: the first update applies it.
    m_loadedState = m_state == state ? 0 : state;
}

int32_t Biome1CrystalEntity::StageOf(float health) const
{
    const float maximum = GetMaxHealth();
    if (!(maximum > 0.0f))
        return 0;
    // The ratio is counted in steps of 0.33 and cut to a whole number: with a maximum of 50,
    // health 40 gives 2.42 and stage 2, 20 gives 1.21 and stage 1, 10 gives 0.61 and stage 0. The
    // clamp holds health above the maximum at 2 and negative health at 0.
    const float stage = std::clamp(health / maximum / 0.33f, 0.0f, 2.0f);
    return static_cast<int32_t>(stage);
}

bool Biome1CrystalEntity::OccupiesCell(const vec2i& cell) const
{
    const vec2i at = GetCellPos();
    // The crystal's cell is the middle of the bottom row. For a crystal at (100, 50), cell (99,
    // 38) gives column 2 of row 0, a "#", while (98, 38) gives column 1 and is outside. The sums
    // use 64 bits so that extreme coordinates cannot overflow.
    const int64_t column = static_cast<int64_t>(cell.x) - at.x + 3;
    const int64_t row = static_cast<int64_t>(cell.y) - at.y + (kShapeHeight - 1);
    if (column < 0 || column >= kShapeWidth || row < 0 || row >= kShapeHeight)
        return false;
    return kCrystalShape[row][column] == '#';
}

bool Biome1CrystalEntity::IsForbidden(const vec2f& point) const
{
    if (s_current != this)
        return false;
    const float size = static_cast<float>(CellSizeOf(GetWorld()));
    // A plain cast would round toward zero and put points just left of or above the origin in cell
    // 0 instead of -1.
    const vec2i cell(static_cast<int32_t>(std::floor(point.x / size)),
                     static_cast<int32_t>(std::floor(point.y / size)));
    if (OccupiesCell(cell))
        return true;
    const vec2i at = GetCellPos();
    const int64_t dx = static_cast<int64_t>(cell.x) - at.x;
    const int64_t dy = static_cast<int64_t>(cell.y) - at.y;
    // Strictly below 49: a cell 7 to the side is allowed, one 5 across and 4 up (41) is not. The
    // shape test above is still needed, since the shape reaches 12 rows up.
    return dx * dx + dy * dy < kNoMagicDistance2;
}

void Biome1CrystalEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "damage")
    {
        // Idle, or no state yet, goes to the first damage, and 2 or 3 to the second. From 4 on the
        // message changes nothing, so damage messages alone never start the death.
        if (m_state < kStateDamage1)
            SetState(kStateDamage1);
        else if (m_state < kStateDamage2)
            SetState(kStateDamage2);
        return;
    }
    if (message == "clear")
    {
        World* world = GetWorld();
        if (!world)
            return;
        const vec2i at = GetCellPos();
        for (int32_t row = 0; row < kShapeHeight; ++row)
            for (int32_t column = 0; column < kShapeWidth; ++column)
                if (kCrystalShape[row][column] == '#')
                {
                    const int32_t x = at.x - 3 + column;
                    const int32_t y = at.y - (kShapeHeight - 1) + row;
                    // Near the edge of the world part of the shape can lie outside; those cells
                    // are skipped.
                    if (world->IsInside(x, y))
                        world->SetFrontBlock(x, y, -1, false);
                }
        return;
    }
    BattleEntity::OnMessage(message, value);
}

bool Biome1CrystalEntity::OnCrash()
{
    if (IEnemyBase::IsAlive())
    {
        MarkDead();
        if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
            enemies->RemoveActive(this);
        SetState(kStateDeath);
    }
    return false;
}

void Biome1CrystalEntity::Update(float dt)
{
    // State 0 means that nothing has been played yet. The start is tried each frame until the
    // media are ready, and a loaded state goes before idle.
    if (m_state == 0)
        SetState(m_loadedState != 0 ? m_loadedState : kStateIdle);
    if (m_state != 0)
        m_loadedState = 0;
    BattleEntity::Update(dt);
    if (SpineAniWrapper* skeleton = GetSkeleton())
    {
        // Events are handled before the state may move on, since SetState starts another
        // animation. The bound below keeps state 7 from stepping out of the table.
        HandleSkeletonEvent();
        if (!skeleton->IsLooping() && skeleton->IsFinished() && m_state < kStateCount)
            SetState(m_state + 1);
    }
    const float health = GetHealth();
    if (m_lastHealth > health)
    {
        const int32_t before = StageOf(m_lastHealth);
        const int32_t now = StageOf(health);
        if (before != now)
        {
            // One message per stage lost: a drop from stage 2 to 0 in one frame sends two, which
            // take an idle crystal through damage1 straight to damage2.
            for (int32_t i = 0; i < std::abs(now - before); ++i)
                OnMessage(String("damage"), SimpleVariant());
            // Lowered only when a stage is lost and not raised by healing here, so a stage
            // regained and lost again sends no second message.
            m_lastHealth = health;
        }
    }
}

void Biome1CrystalEntity::HandleSkeletonEvent()
{
    SpineAniWrapper* skeleton = GetSkeleton();
    const Item* item = GetItem();
    if (!skeleton || !item || skeleton->GetEvent().empty())
        return;
    const String event = skeleton->GetEvent();
    const vec2f position = GetTransform()->GetPosition();
    if (event == item->GetParam(HashString("earthquake_event")))
    {
        skeleton->ClearEvent();
        if (IGameCamera* camera = IGameCamera::Get())
            camera->GetCameraAnimation().AddAnimation(new AniShake(kShakeFrequency, kShakeAmplitude, kShakeTime, 0));
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("earthquake"), position, vec2f(0.0f, 0.0f));
    }
    else if (event == item->GetParam(HashString("prize_event")))
    {
        skeleton->ClearEvent();
        if (s_gameEnd)
            s_gameEnd(position);
    }
}

void Biome1CrystalEntity::DrawImage(float dx, float dy, int32_t index)
{
    BattleEntity::DrawImage(dx, dy, index);
    SpineAniWrapper* skeleton = GetSkeleton();
    Effecter* effects = Effecter::InstanceIfExists();
    const Item* item = GetItem();
    // Drawing comes round again and again, so an effect is started only while none is held; -1
    // stands for none.
    if (m_backEffect != -1 || m_state == kStateDeathIdle || !skeleton || !effects || !item)
        return;
    const String bone = item->GetParam(HashString("back_effect_bone"));
    const vec2f offset = skeleton->GetBonePosition(std::string_view(bone.c_str()), 1, 1.0f);
    const vec2f position = GetTransform()->GetPosition();
    const vec2f at(position.x + offset.x, position.y + offset.y + kBackEffectDrop);
    m_backEffect = effects->Play(item->GetParam(HashString("back_effect")).c_str(), &at, true, false, 0.0f,
                                 GetDrawLayer() - 1, 0.0f, false, false, 0.0f, 0.0f);
}

void Biome1CrystalEntity::StopBackEffect()
{
    if (m_backEffect == -1)
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Stop(m_backEffect);
    m_backEffect = -1;
}

vec2i Biome1CrystalEntity::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    const vec2i at = GetCellPos();
    return vec2i(at.x, at.y - kLightRowsUp);
}

vec2f Biome1CrystalEntity::GetPosition(int32_t cellSize) const
{
    const vec2i cell = GetCell(cellSize);
    const float size = static_cast<float>(cellSize);
    // The result is the centre of the light's cell: with cell size 32, a crystal at (10, 20)
    // shines from cell (10, 12), at (336, 400).
    return vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
}

void Biome1CrystalEntity::SaveState(IByteStream& stream)
{
    // A loaded state that waits for the media is still the crystal's.
    const int32_t state = m_state != 0 ? m_state : m_loadedState;
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(state));
    FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(m_lastHealth));
    BattleEntity::SaveState(stream);
}

bool Biome1CrystalEntity::LoadState(IByteStream& stream)
{
    uint32_t state = 0;
    uint32_t lastHealth = 0;
    // The order must match SaveState. A stream that ends here fails before a member is changed.
    if (!FileUtils::ReadRaw32(stream, state) || !FileUtils::ReadRaw32(stream, lastHealth))
        return false;
    m_lastHealth = std::bit_cast<float>(lastHealth);
    ApplyLoadedState(static_cast<int32_t>(state));
    return BattleEntity::LoadState(stream);
}

size_t Biome1CrystalEntity::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (!buffer || size < kNetStateSize)
        return 0;
    FileUtils::Detail::Put32(buffer, std::bit_cast<uint32_t>(GetHealth()));
    // This is 0 until a first state has been set. ReadNetState then still takes the health, but
    // ApplyLoadedState passes over the 0 and the receiver keeps its own state.
    FileUtils::Detail::Put32(buffer + 4, static_cast<uint32_t>(m_state));
    return kNetStateSize;
}

bool Biome1CrystalEntity::ReadNetState(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < kNetStateSize)
        return false;
    SetHealth(std::bit_cast<float>(FileUtils::Detail::Get32(buffer)));
    ApplyLoadedState(static_cast<int32_t>(FileUtils::Detail::Get32(buffer + 4)));
    return true;
}
