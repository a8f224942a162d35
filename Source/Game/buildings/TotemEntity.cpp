// The totem: its room, its hint and moods, and its attackable answers.
#include "Source/Game/buildings/TotemEntity.h"

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/World.h"
#include "core/SaveVersion.h"
#include "core/TextFormat.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <cmath>
#include <string>

// Ties a placed totem to the room at its cell and shows that room's comfort. The first update
// looks the room up or starts a search; a timed check then refreshes the hint, searches again
// while there is no room, lets go of a room the registry has dropped and switches the mood
// animation. Comfort is the room's rating times 100, and it feeds both hint and mood. The last
// comfort and mood are remembered, so text and animation change only when they do.
REGISTER_GAME_OBJECT(TotemEntity)

namespace
{
// The template's health when it names none.
constexpr float kDefaultHealth = 50.0f;

// Half a cell is added to reach the centre: with a cell size of 60, cell (2, 3) gives (150, 210).
// Without a world the initial cell size stands in, because the constructor may run before there is
// one.
vec2f CellCentreOf(const World* world, const vec2i& cell)
{
    const float size = world ? static_cast<float>(world->GetCellSize()) : static_cast<float>(kInitialWorldCellSize);
    return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
}
} // namespace

TotemEntity::TotemEntity()
{
    s_all.push_back(this);
    // Without an effecter m_glow stays -1, the value the other methods test before touching the
    // glow.
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f at = CellCentreOf(CurrentWorld, GetCellPos());
        m_glow = effects->Play("totem_glow", &at, true, false, -1.0f, kGlowLayer, 0.0f, false, false, 0.0f, 0.0f);
    }
}

TotemEntity::~TotemEntity()
{
    if (m_glow >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_glow);
    // The cell's text is cleared only if this totem has written one.
    if (!m_hintText.empty())
    {
        const vec2i at = GetCellPos();
        IHouseHost::CellText(CellPos{at.x, at.y}, std::u16string());
    }
    m_room = nullptr;
    // The list holds raw pointers, so an entry left behind would dangle.
    std::erase(s_all, this);
}

void TotemEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    // Current and maximum health get the same value, so setting the item again also refills a
    // damaged totem.
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

void TotemEntity::SetCellXY(int32_t x, int32_t y)
{
    BattleEntity::SetCellXY(x, y);
    if (m_glow >= 0)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->SetPosition(m_glow, CellCentreOf(GetWorld(), vec2i(x, y)));
}

int32_t TotemEntity::GetClan() const
{
    const bool multiplayer = GameSession::IsNetworkGame();
    if (!multiplayer)
        return 4;
    // The condition before the question mark is the whole "or": flag 0 or authority gives 1, and
    // only a flagged totem without authority gives 2.
    return GetFlag() == 0 || NetworkHelper::HasAuthority() ? 1 : 2;
}

bool TotemEntity::ContainsCell(const vec2i& cell) const
{
    const vec2i at = GetCellPos();
    // A totem at (5, 8) covers (5, 7) and (5, 8).
    return cell.x == at.x && cell.y >= at.y - 1 && cell.y <= at.y;
}

bool TotemEntity::OnCrash()
{
    if (GetHealth() <= 0.0f && GetFlag() == 0)
        CollectIntoStock(true);
    return true;
}

bool TotemEntity::LoadState(IByteStream& stream) { return LoadBattleRecord(stream, SaveVersion::kTotemHealth); }

int32_t TotemEntity::MoodLevelFor(float comfort)
{
    if (comfort < 20.0f)
        return 0;
    if (comfort <= 35.0f)
        return 1;
    if (comfort <= 50.0f)
        return 2;
    if (comfort <= 70.0f)
        return 3;
    return 4;
}

const char* TotemEntity::ComfortWordKey(float comfort)
{
    // Exactly 0 has a word of its own although it shares mood 0 with everything below 20.
    if (comfort == 0.0f)
        return "ComfortNone";
    if (comfort < 20.0f)
        return "ComfortPoor";
    if (comfort <= 35.0f)
        return "ComfortMod";
    if (comfort <= 50.0f)
        return "ComfortAvg";
    if (comfort <= 70.0f)
        return "ComfortGood";
    return "ComfortEx";
}

void TotemEntity::OnFirstUpdate()
{
    const vec2i at = GetCellPos();
    World* world = GetWorld();
    if (Houses* houses = world ? world->GetHouses() : nullptr)
    {
        m_room = houses->FindRoomAt(CellPos{at.x, at.y});
        if (!m_room)
            houses->StartSearch(CellPos{at.x, at.y}, true);
    }
    UpdateHint();
}

void TotemEntity::UpdateHint()
{
    if (!m_room)
        return;
    const float comfort = m_room->rating * 100.0f;
    // The remembered comfort starts at -1, so even a room with comfort 0 gets its first hint.
    if (comfort == m_shownComfort)
        return;
    m_shownComfort = comfort;
    if (!IHouseHost::CellHints())
        return;
    std::u16string word = Localize(ComfortWordKey(comfort));
    // The word and number are joined first, then put into the localized sentence as one argument.
    // A rating of 0.456 shows 45, since the cast cuts the fraction off, while the word is chosen
    // from the uncut value.
    std::u16string filled = u"%1 %2%";
    ReplaceArgW(filled, word);
    ReplaceArgIntW(filled, static_cast<int32_t>(comfort));
    std::u16string text = Localize("TotemHint");
    ReplaceArgW(text, filled);
    m_hintText = text;
    const vec2i at = GetCellPos();
    IHouseHost::CellText(CellPos{at.x, at.y}, m_hintText);
}

void TotemEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    if (!m_firstUpdateDone)
    {
        m_firstUpdateDone = true;
        OnFirstUpdate();
    }
    // The timer starts at 0, so the first periodic check runs in the same frame as OnFirstUpdate.
    m_timer -= dt;
    if (m_timer > 0.0f)
        return;
    m_timer = kCheckInterval;
    UpdateHint();
    World* world = GetWorld();
    Houses* houses = world ? world->GetHouses() : nullptr;
    if (!houses)
        return;
    const vec2i at = GetCellPos();
    if (!m_room)
    {
        houses->StartSearch(CellPos{at.x, at.y}, true);
        return;
    }
    // The reference keeps the room object alive after the registry has dropped it, so a non-null
    // m_room does not prove that the room still exists. The search for a new one waits for the
    // next check.
    if (!houses->IsRegistered(m_room.Get()))
    {
        m_room = nullptr;
        return;
    }
    const int32_t mood = MoodLevelFor(m_room->rating * 100.0f);
    SpineAniWrapper* skeleton = GetSkeleton();
    // Without a skeleton the new mood is not stored, so the change is tried again at the next
    // check instead of being lost.
    if (mood == m_moodLevel || !skeleton)
        return;
    m_moodLevel = mood;
    const std::string key = "mood" + std::to_string(mood);
    const Item* item = GetItem();
    // The template can name its own animation under "mood0" to "mood4"; otherwise the key itself
    // is the animation name.
    String name = item ? item->GetParam(HashString(key)) : String();
    if (name.empty())
        name = String(key.c_str());
    skeleton->SetAnimationName(name);
}
