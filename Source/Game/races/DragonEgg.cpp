// The dragon egg's growth stages, hatching under the little dragons' limit and record.
#include "Source/Game/races/DragonEgg.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <cmath>

// Runs an egg entity through a countdown and then through repeated hatching attempts. SetItem
// takes the hatch time from the template, Update spends it frame by frame and then calls TryHatch,
// which counts the existing dragons against a limit before it creates one. Once m_hatched is set,
// Update does no more than the base step. DrawImage derives the growth stage from the same
// countdown, so drawing and hatching cannot drift apart.
REGISTER_GAME_OBJECT(DragonEgg)

void DragonEgg::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    // Whole seconds: a time of 90.7 hatches after 90.
    m_hatchTime = item ? std::trunc(item->properties.GetFloat(Prop_time, 0.0f, kDefaultHatchTime)) : kDefaultHatchTime;
    // Setting an item restarts the countdown in full, so a value set or loaded earlier is lost.
    m_countdown = m_hatchTime;
}

int32_t DragonEgg::StageFor(float countdown, float hatchTime)
{
    if (hatchTime <= 0.0f)
        return 2;
    // With a time of 60, 45 left gives 0.75 and stage 0, 30 left gives 1.5 and stage 1, 15 left
    // gives 2.25 and stage 2. At zero or below the product is 3 or more, which the clamp holds at
    // 2.
    return std::clamp(static_cast<int32_t>((1.0f - countdown / hatchTime) * 3.0f), 0, 2);
}

void DragonEgg::Update(float dt)
{
    ItemEntity::Update(dt);
    if (m_hatched)
        return;
    if (m_countdown > 0.0f)
    {
        // The frame that uses up the countdown returns as well, so the first attempt falls in a
        // later update.
        m_countdown -= dt;
        return;
    }
    if (m_retryTimer > 0.0f)
    {
        m_retryTimer -= dt;
        return;
    }
    // Armed before the attempt, so a failure waits out the full time. The result can be ignored
    // because a success sets m_hatched.
    m_retryTimer = kRetryTime;
    TryHatch();
}

bool DragonEgg::TryHatch()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!world || !creatures)
        return false;
    const CharLevels* levels = CharLevels::InstanceIfExists();
    const int32_t limit = LittleDragon::Limit(world->GetWidth(), levels ? levels->GetLevel() : 0);
    std::vector<Creature*> dragons;
    creatures->CollectCreaturesOfType(LittleDragon::kTypeLittleDragon, dragons);
    if (static_cast<int32_t>(dragons.size()) >= limit)
        return false;
    const vec2i cell = GetCellPos();
    creatures->CreateCreature(String(LittleDragon::kKind), cell, true, nullptr);
    if (world->IsCellHidden(cell.x, cell.y))
        MarkRemoved();
    else if (world->IsInside(cell.x, cell.y + 1))
    {
        // The ground the egg lay on goes down: a fall of the block below it is queued (the fall
        // step calls it off when the way down is taken).
        const int32_t size = world->GetCellSize();
        // An egg at (10, 20) queues the block at (10, 21) to fall to (10, 22). The cells are grid
        // positions, while x and y are scaled by the cell size.
        WorldFallingBlock fall;
        fall.x = static_cast<float>(cell.x * size);
        fall.y = static_cast<float>((cell.y + 1) * size);
        fall.source = CellPos{cell.x, cell.y + 1};
        fall.target = CellPos{cell.x, cell.y + 2};
        fall.chainRow = cell.y + 1;
        fall.timer = 0.0f;
        fall.effect = -1;
        fall.blockIndex = world->GetFrontBlockIndex(cell.x, cell.y + 1);
        world->GetFalling().GetFalling().push_back(fall);
    }
    m_hatched = true;
    if (world->IsInside(cell.x, cell.y + 1))
        world->ClearCellFlags(cell.x, cell.y + 1, kEggSupportFlag);
    return true;
}

bool DragonEgg::CanBeCrashed()
{
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const vec2i cell = GetCellPos();
    if (world && world->IsInside(cell.x, cell.y + 1))
        world->ClearCellFlags(cell.x, cell.y + 1, kEggSupportFlag);
    return true;
}

bool DragonEgg::LayAt(World& world, const vec2i& cell)
{
    Item* egg = world.FindItemWithProperty(Prop_dragon_egg);
    if (!egg || !world.IsInside(cell.x, cell.y) || !world.IsInside(cell.x, cell.y + 1))
        return false;
    world.CreateItemEntity(egg, CellPos{cell.x, cell.y}, nullptr, -1);
    world.SetFrontBlock(cell.x, cell.y + 1, world.FindBlockTypeIndex(HashString(LittleDragon::kEggGround)), true);
    world.AssignCellFlags(cell.x, cell.y + 1, LittleDragon::kEggGroundFlags);
    return true;
}

void DragonEgg::DrawImage(float dx, float dy, int32_t index)
{
    const int32_t stage = StageFor(m_countdown, m_hatchTime);
    // m_stage starts at -1, which StageFor never returns, so the first draw always picks an
    // animation.
    if (stage != m_stage)
    {
        m_stage = stage;
        if (Item* item = GetItem(); item && GetFrameAnimation())
            SwitchFrameAnimation(HashString(item->GetParam(HashString(StageKey(stage).c_str()))));
    }
    ItemEntity::DrawImage(dx, dy, index);
}

void DragonEgg::SaveState(IByteStream& stream)
{
    FileUtils::WriteFloat32(stream, m_countdown);
    FileUtils::WriteRaw8(stream, m_hatched ? 1 : 0);
    ItemEntity::SaveState(stream);
}

bool DragonEgg::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Files from the versions in between lack both values; for them the countdown and the flag
    // stay as they are.
    if (version < SaveVersion::kSmallCreatureRecordsMissing || version >= SaveVersion::kSmallCreatureRecords)
    {
        uint8_t hatched = 0;
        if (!FileUtils::ReadFloat32(stream, m_countdown) || !FileUtils::ReadRaw8(stream, hatched))
            return false;
        m_hatched = hatched != 0;
    }
    // The retry timer is not saved, so a loaded egg whose time is up tries again without waiting.
    m_retryTimer = 0.0f;
    m_stage = -1;
    return ItemEntity::LoadState(stream);
}
