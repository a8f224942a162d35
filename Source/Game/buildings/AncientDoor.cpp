// The ancient door's runes, golem, opening, treasure, crash and record.
#include "Source/Game/buildings/AncientDoor.h"

#include "Source/Game/buildings/IShrineHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFields.h"

#include <cstdlib>

// Runs a door that opens once the back and front blocks of three rune cells around it match. The
// first host update lays out the runes and may add a golem; the test once a second then compares
// the two layers in the world grid and moves the door from closed to open. While it is open, the
// host waits for the animation event that drops the treasure. The puzzle is kept in the grid, not
// in the door, and a copy's rune test changes only the tile variants.
REGISTER_GAME_OBJECT(AncientDoor)

const HashString AncientDoor::kClosed("closed");
const HashString AncientDoor::kOpen("open");
const HashString AncientDoor::kOpened("opened");

namespace
{
// Tested on the door's own cell; while it is set, the rune test does not run, so a hidden door
// cannot open.
constexpr uint16_t kDoorHiddenFlag = 0x2;
// The columns beside the door where a golem may stand.
constexpr int32_t kGolemColumns[] = {-2, -1, 1, 2, 3, 4};

const VoduvResource* FindDoorResource(const std::string& name)
{
    return VoduvResource::FindByName(HashString(name.c_str()));
}
} // namespace

AncientDoor::AncientDoor() { AddTag(HashString("dig_obstacle")); }

AncientDoor::~AncientDoor() = default;

// The base class takes the item first; a null item adds no states.
void AncientDoor::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->states);
}

std::array<CellPos, 3> AncientDoor::RuneCells(const CellPos& door)
{
    return {CellPos{door.x - 1, door.y - 1}, CellPos{door.x, door.y - 2}, CellPos{door.x + 1, door.y - 1}};
}

// Unknown or disabled names are skipped, so the result can be shorter than the list or empty. A
// name listed twice gives its block twice, and so is drawn more often.
std::vector<int32_t> AncientDoor::RuneBlocks(const std::string& names)
{
    std::vector<int32_t> blocks;
    for (const std::string& name : SplitTrimmed(names, ','))
        if (const VoduvResource* resource = FindDoorResource(name); resource && resource->enabled != 0)
            blocks.push_back(resource->blockIndex);
    return blocks;
}

CellPos AncientDoor::DoorCell() const
{
    const vec2i& at = GetCellPos();
    return CellPos{at.x, at.y};
}

std::string AncientDoor::Param(const char* key) const
{
    const Item* item = GetItem();
    return item ? std::string(item->GetParam(HashString(key)).c_str()) : std::string();
}

// Without a world the door counts as not hidden, so callers check the world themselves.
bool AncientDoor::IsDoorHidden() const
{
    const World* world = GetWorld();
    const CellPos door = DoorCell();
    return world && (world->GetCellFlags(door.x, door.y) & kDoorHiddenFlag) != 0;
}

String AncientDoor::FrameEvent() const
{
    const SpineAniWrapper* skeleton = GetSkeleton();
    return skeleton ? skeleton->GetEvent() : String();
}

void AncientDoor::OnFirstUpdate(float dt)
{
    (void)dt;
    World* world = GetWorld();
    if (!world)
        return;
    const CellPos door = DoorCell();
    world->SetFrontBlock(door.x, door.y, -1, false);
    world->SetFrontBlock(door.x, door.y - 1, -1, false);
}

// Copies stop after the animation sync; laying out runes and dropping treasure belong to the host.
// The event is read only in the open state, so events of other states are ignored.
void AncientDoor::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    if (IsCopy())
        return;
    if (!m_flag)
        PlaceRunes();
    if (IsState(kOpen))
        if (const String event = FrameEvent(); !event.empty())
            OnOpeningEvent(event);
}

void AncientDoor::PlaceRunes()
{
    if (IsCopy() || m_flag)
        return;
    // Set before the work and saved with the door, so a loaded door keeps its puzzle and gets no
    // second golem.
    m_flag = 1;
    World* world = GetWorld();
    if (!world)
        return;
    const std::vector<int32_t> runes = RuneBlocks(Param("runes"));
    const int n = static_cast<int>(runes.size());
    const CellPos door = DoorCell();
    if (n > 0)
    {
        // One of the three cells is picked to be redrawn until its runes differ; the other two
        // take whatever comes and may match from the start.
        const int wrong = Random::Int(3);
        int i = 0;
        for (const CellPos& cell : RuneCells(door))
        {
            const int32_t back = runes[static_cast<size_t>(Random::Int(n))];
            world->SetBackBlock(cell.x, cell.y, back);
            world->SetCellFlags(cell.x, cell.y, kRuneFlag);
            world->ClearCellFlags(cell.x, cell.y, kRuneMatchFlag);
            int32_t front = runes[static_cast<size_t>(Random::Int(n))];
            // With a single usable rune no redraw could differ, so it is skipped and each cell
            // gets the same block twice.
            if (i == wrong && n > 1)
            {
                // At most n draws while the rune equals its wall; then one more as it comes.
                int draws = 1;
                // The first draw counts as one. With two runes there is one redraw here and one
                // more below, three draws in all, so the cell can still end up matching.
                while (front == back && draws < n)
                {
                    front = runes[static_cast<size_t>(Random::Int(n))];
                    ++draws;
                }
                if (front == back)
                    front = runes[static_cast<size_t>(Random::Int(n))];
            }
            world->SetFrontBlock(cell.x, cell.y, front, false);
            // Each cell starts with the wrong look, even one that matches by chance; the next rune
            // test corrects it.
            world->SetCellVariant(cell.x, cell.y, kVariantWrong);
            world->UpdateNeighbourMasks(cell.x, cell.y);
            ++i;
        }
    }
    if (Random::Float() <= kGolemChance)
        PlaceGolem(door);
}

// Tries the columns in random order and puts one golem in the first cell that can be stood on and
// has the cell above it free. If no column fits, no golem is made.
void AncientDoor::PlaceGolem(const CellPos& door)
{
    const World* world = GetWorld();
    std::vector<int32_t> columns(std::begin(kGolemColumns), std::end(kGolemColumns));
    ShuffleList(columns);
    ShuffleList(columns);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
    {
        const CellPos cell{door.x + *it, door.y};
        if (!IsStandableCell(world, cell) || world->IsCellBlockedAt(cell.x, cell.y - 1))
            continue;
        IShrineHost::MakeCreature("golem", cell);
        return;
    }
}

void AncientDoor::OnSecondTick(float elapsed)
{
    (void)elapsed;
    CheckRunes();
}

void AncientDoor::CheckRunes()
{
    World* world = GetWorld();
    // Leaving the closed state ends the test, so the runes open the door once.
    if (!world || IsDoorHidden() || !IsState(kClosed))
        return;
    // The loop does not stop at a mismatch, since each cell's look and flag must be refreshed on
    // every pass.
    bool all = true;
    for (const CellPos& cell : RuneCells(DoorCell()))
    {
        const bool match = world->GetBackBlockIndex(cell.x, cell.y) == world->GetFrontBlockIndex(cell.x, cell.y);
        if (match)
        {
            if (!IsCopy())
                world->AssignCellFlags(cell.x, cell.y, kRuneFlag | kRuneMatchFlag);
            world->SetCellVariant(cell.x, cell.y, kVariantRight);
        }
        else
        {
            if (!IsCopy())
                world->ClearCellFlags(cell.x, cell.y, kRuneMatchFlag);
            world->SetCellVariant(cell.x, cell.y, kVariantWrong);
            all = false;
        }
    }
    if (all && !IsCopy())
        SetState(kOpen);
}

void AncientDoor::OnOpeningEvent(const String& event)
{
    World* world = GetWorld();
    if (event != "spawn" || !world)
        return;
    const CellPos door = DoorCell();
    std::vector<DynamicEntity*> dropped;
    // A draw without a product returns a negative index and is skipped, so fewer pieces than the
    // count may drop.
    const int count = Random::Range(10, 15);
    for (int i = 0; i < count; ++i)
        if (const int32_t product = Reciper::PickRandomDropProduct(); product >= 0)
            world->DropResourceAtCell(dropped, door.x, door.y, product);
    // One rune from the door's own list drops as a resource, hence its index here and not the
    // block index used in the layout.
    const std::vector<std::string> runes = SplitTrimmed(Param("runes"), ',');
    if (!runes.empty())
        if (const VoduvResource* rune =
                FindDoorResource(runes[static_cast<size_t>(Random::Int(static_cast<int>(runes.size())))]))
            world->DropResourceAtCell(dropped, door.x, door.y, rune->index);
    RollLoot();
}

// A base of 50 gives 50 at level 0, about 33 at level 1 and 50 / 2.5 = 20 at level 2. Level 0 is
// kept apart because dividing by 0.5 would double the base.
float AncientDoor::LootChance(float base, int32_t level)
{
    return level > 0 ? base / (static_cast<float>(level) + 0.5f) : base;
}

void AncientDoor::RollLoot()
{
    World* world = GetWorld();
    if (!world)
        return;
    // A missing "baseChance" reads as 0, and the strict comparison below then drops nothing.
    const float base = static_cast<float>(std::atof(Param("baseChance").c_str()));
    const CellPos door = DoorCell();
    std::vector<DynamicEntity*> dropped;
    for (const std::string& name : SplitTrimmed(Param("drop"), ','))
    {
        const VoduvResource* resource = FindDoorResource(name);
        if (!resource)
            continue;
        const int32_t level = static_cast<int32_t>(resource->properties.GetFloat(Prop_level, 0.0f, 0.0f));
        if (LootChance(base, level) > Random::Float() * 100.0f)
            world->DropResourceAtCell(dropped, door.x, door.y, resource->index);
    }
}

void AncientDoor::DropCrashList()
{
    const std::string list = Param("crash_drop");
    if (!list.empty())
        VoduvResource::RollAmountList(DoorCell(), VoduvResource::ParseAmountList(String(list.c_str())));
}

// The argument is ignored: the crash list drops either way. Both layers and both rune flags are
// cleared, so no runes stay behind without their door.
void AncientDoor::CollectIntoStock(bool drop)
{
    (void)drop;
    if (World* world = GetWorld())
        for (const CellPos& cell : RuneCells(DoorCell()))
        {
            world->ClearCellFlags(cell.x, cell.y, kRuneFlag | kRuneMatchFlag);
            world->SetBackBlock(cell.x, cell.y, -1);
            world->SetFrontBlock(cell.x, cell.y, -1, false);
        }
    DropCrashList();
}

bool AncientDoor::IsRemovable() { return IsState(kOpened); }

// The order must match LoadState, which stops at the first part that fails.
void AncientDoor::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw8(stream, m_flag);
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool AncientDoor::LoadState(IByteStream& stream)
{
    if (!FileUtils::ReadRaw8(stream, m_flag) || !StateEntity::LoadState(stream))
        return false;
    return ItemEntity::LoadState(stream);
}

IAnimation* AncientDoor::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

// The item can rename a state's animation with a parameter named after the state, such as "open";
// without one the state's own name is used.
String AncientDoor::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}

bool AncientDoor::IsStateOwnerReady() { return PrecacheMedia(); }

// A copy does not change state by itself; it waits for the host.
bool AncientDoor::IsStateOwnerAwaitingServer() const { return IsCopy(); }

uint64_t AncientDoor::GetStateOwnerNetworkId() const { return GetIdentifier(); }
