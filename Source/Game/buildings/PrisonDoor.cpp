// The prison door's trigger, opening sounds, prisoners and rich flag.
#include "Source/Game/buildings/PrisonDoor.h"

#include "Source/Game/buildings/IShrineHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/BBox.h"
#include "core/Random.h"
#include "core/TextFields.h"

#include <algorithm>

// Opens a closed prison door when a dwarf of one of the listed types comes near, then lets the
// opening animation drive the rest. The second tick tests for dwarves and sets the open state;
// Update then forwards the animation's frame events, which play sounds and release the prisoners.
// Whether one skeleton or a whole crowd with loot comes out depends on the flag drawn when the
// template is first set. Copies neither test for dwarves nor handle the events.
REGISTER_GAME_OBJECT(PrisonDoor)

namespace
{
constexpr int32_t kPrisonDwarfTypes[] = {1, 0x8C22, 41};
// The box of the dwarf test around the door's position, in world units.
constexpr float kReachSide = 240.0f;
constexpr float kReachUp = 120.0f;
constexpr float kReachDown = 30.0f;

int32_t PrisonDifficulty()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // Without a level or its header the difficulty counts as 2.
    return level && level->GetHeader() ? level->GetHeader()->difficulty : 2;
}

std::vector<std::string> PrisonKindList(const std::string& text, const std::vector<std::string>& fallback)
{
    std::vector<std::string> kinds = SplitTrimmed(text, ',');
    // A missing or blank parameter falls back to the default kinds, so the list is not empty when
    // a random index is drawn from it.
    return kinds.empty() ? fallback : kinds;
}
} // namespace

const std::vector<std::string>& PrisonDoor::DefaultLowMonsters()
{
    static const std::vector<std::string> s_kinds{"skeleton", "zombie", "zombie_solder"};
    return s_kinds;
}

const std::vector<std::string>& PrisonDoor::DefaultHighMonsters()
{
    static const std::vector<std::string> s_kinds{"zombie_boost", "zombie"};
    return s_kinds;
}

PrisonDoor::PrisonDoor() = default;

PrisonDoor::~PrisonDoor() = default;

float PrisonDoor::RichChance(int32_t difficulty)
{
    const float d = std::clamp(static_cast<float>(difficulty) * 0.25f, 0.0f, 1.0f);
    // The chance runs from 5% at difficulty 0 to certainty at 4 and above: difficulty 2 gives d =
    // 0.5 and 0.5 * 0.05 + 0.5 = 0.525.
    return (1.0f - d) * 0.05f + d;
}

void PrisonDoor::SetItem(Item* item)
{
    // Must be read before the base call, which sets the item; afterwards a first assignment could
    // not be told from a later one.
    const bool first = GetItem() == nullptr;
    AncientDoor::SetItem(item);
    // Drawn once, for a door made from its template; a loaded door reads its flag back.
    if (item && first)
    {
        const float p = RichChance(PrisonDifficulty());
        m_flag = (p >= 1.0f || p >= Random::Float()) ? 1 : 0;
    }
}

void PrisonDoor::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    // Frame events count only in the open state, so events of other animations cannot release
    // prisoners.
    if (IsCopy() || !IsState(kOpen))
        return;
    if (const String event = FrameEvent(); !event.empty())
        OnOpeningEvent(event);
}

void PrisonDoor::OnSecondTick(float elapsed)
{
    (void)elapsed;
    CheckDwarves();
}

void PrisonDoor::CheckDwarves()
{
    // Requiring the closed state keeps an already opened door from being triggered again.
    if (IsCopy() || IsDoorHidden() || !IsState(kClosed))
        return;
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return;
    const vec2f& at = GetTransform()->GetPosition();
    // Smaller y is higher: a door at (1000, 500) covers x from 760 to 1240 and y from 380 to 530.
    const BBox box =
        BBox::FromPoints(vec2f(at.x - kReachSide, at.y - kReachUp), vec2f(at.x + kReachSide, at.y + kReachDown));
    for (int32_t type : kPrisonDwarfTypes)
        if (registry->FindLiveOfTypeInBox(box, type))
        {
            SetState(kOpen);
            return;
        }
}

void PrisonDoor::OnOpeningEvent(const String& event)
{
    Sounds* sounds = Sounds::InstanceIfExists();
    if (event == "knock")
    {
        if (sounds)
            sounds->Play(String("prison_door_knock"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        return;
    }
    if (event == "door_open")
    {
        if (sounds)
            sounds->Play(String("prison_door_open"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        return;
    }
    if (event != "spawn")
        return;
    const CellPos door = DoorCell();
    if (!IsRich())
    {
        IShrineHost::MakeCreature("skeleton", door, IShrineHost::Entrance::kReleased);
        return;
    }
    const std::vector<std::string> low = PrisonKindList(Param("low_monsters"), DefaultLowMonsters());
    const std::vector<std::string> high = PrisonKindList(Param("high_monsters"), DefaultHighMonsters());
    // The threshold is the chance of the high list, drawn anew for each creature: a roll of 0.5
    // picks high at difficulty 3 but low at difficulty 2.
    const float threshold = PrisonDifficulty() > 2 ? 0.7f : 0.3f;
    const int count = Random::Range(10, 15);
    for (int i = 0; i < count; ++i)
    {
        const std::vector<std::string>& list = threshold >= Random::Float() ? high : low;
        IShrineHost::MakeCreature(list[static_cast<size_t>(Random::Int(static_cast<int>(list.size())))], door,
                                  IShrineHost::Entrance::kReleased);
    }
    // Loot is rolled once, after the whole crowd, and only for a rich door, since the plain one
    // has returned above.
    RollLoot();
}

void PrisonDoor::CollectIntoStock(bool drop)
{
    (void)drop;
    // The crash list drops whatever the argument says.
    DropCrashList();
}
