// Block destruction: the one operation that takes a block out of the grid, with the blocks that
// depend on it, its drops and every consequence of a dig (rewards, light, events), and the dig
// history it keeps.
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldQuestEvents.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Sound.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/AffectBlock.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/DiggerBonus.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/IWorldCrashHistory.h"
#include "Source/Game/world/IWorldDigListener.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/IWorldJobHooks.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/world/WorldLighting.h"
#include "Source/Game/world/WorldMessages.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace
{
// Breaks a block and carries out what follows from it. CrashBlock tells the peers, picks the front
// or back layer, fells dependent neighbours, drops the yield, clears the grid and then settles
// rewards, lights, furniture, events and quest reports. It calls itself for neighbours, so each
// running crash borrows its own work lists through CrashListsLease. Digs are recorded by RecordDig
// and read back by CountDeepDigs, which therefore has to run after it.
constexpr uint8_t kCrashMessage = 22;
// One byte for the message kind, three 4-byte numbers, two 8-byte ids and three flag bytes: 1 + 12
// + 16 + 3 = 32.
constexpr size_t kCrashMessageSize = 32;
// The cancel mask of the jobs of a cell that a column or row takes away.
constexpr uint32_t kChainCancelMask = 0x6ffff;
// A dig history entry is kept at least this long.
constexpr float kDigHistorySeconds = 300.0f;
constexpr int32_t kPyramidAchievementCount = 10;
// The growth stages of a plant that yield nothing.
constexpr std::array<int32_t, 3> kBarrenStages = {1, 2, 4};
// The growth stage sits in the top three bits of the extra flags, so it ranges from 0 to 7 after a
// shift by five.
constexpr uint8_t kGrowthStageMask = 0xE0;
// The category of the on-screen line that counts down to the next coin.
constexpr int32_t kCoinMessageCategory = 4;

// These two counts belong to the process, not to a World object, so worlds in the same process
// share them.
int32_t s_pyramidBlocks = 0;
int32_t s_builtDevices = 0;

// Writes the low N bytes of the value, least significant first, whatever the byte order of the
// machine: 258 with N = 4 becomes 2, 1, 0, 0. The caller must leave N bytes free from the given
// offset.
template <size_t N>
void PutLe(std::array<uint8_t, kCrashMessageSize>& buffer, size_t at, uint64_t value)
{
    for (size_t i = 0; i < N; ++i)
        buffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offsets are fixed and leave no gaps, so a reader has to use the same ones. Negative numbers
// go through uint32_t: a block index of -1 travels as four bytes of 255.
void SendCrashMessage(int32_t x, int32_t y, int32_t blockIndex, uint64_t diggerId, uint64_t entityId, bool credited,
                      bool drop, bool hostOnly)
{
    std::array<uint8_t, kCrashMessageSize> message{};
    message[0] = kCrashMessage;
    PutLe<4>(message, 1, static_cast<uint32_t>(x));
    PutLe<4>(message, 5, static_cast<uint32_t>(y));
    PutLe<4>(message, 9, static_cast<uint32_t>(blockIndex));
    PutLe<8>(message, 13, diggerId);
    PutLe<8>(message, 21, entityId);
    message[29] = credited ? 1 : 0;
    message[30] = drop ? 1 : 0;
    message[31] = hostOnly ? 1 : 0;
    NetworkHelper::SendMessage(message.data(), message.size(), false);
}

// The type itself or a type based on it.
bool IsBaseOrSelf(const BlockType* type, const BlockType* shape)
{
    // Only one level of base is looked at. A null type gives false, which ends the column and row
    // walks of CrashBlock.
    return type && (type == shape || type->GetBase() == shape);
}

// An index of -1 accepts whatever block is there, but not an empty layer. A block also answers to
// the index of its base, so asking for the base breaks a variant of it too.
bool MatchesIndex(const BlockType* type, int32_t blockIndex)
{
    if (!type)
        return false;
    return blockIndex == -1 || type->id == blockIndex || (type->GetBase() && type->GetBase()->id == blockIndex);
}

// The crash lists of the running crash, taken from the frame state at its depth and emptied
// again (their storage kept) when the crash ends.
class CrashListsLease
{
public:
    // Takes the list set at the current depth: the outermost crash gets set 0, one started inside
    // it set 1. A new set is made only when the depth goes beyond what earlier crashes needed.
    explicit CrashListsLease(WorldFrameState& frame) : m_frame(frame)
    {
        // The sets are held by pointer, so when a nested crash makes this vector grow, the
        // references the outer crash holds to its lists stay valid.
        if (frame.crashDepth == frame.crashLists.size())
            frame.crashLists.push_back(std::make_unique<WorldCrashLists>());
        m_lists = frame.crashLists[frame.crashDepth++].get();
    }
    // Leases have to end in the reverse order of their start, which holds as long as each is a
    // local variable of its crash. Clearing keeps the vectors' capacity for the next crash at this
    // depth.
    ~CrashListsLease()
    {
        m_lists->droppedEntities.clear();
        m_lists->droppedResources.clear();
        m_lists->reportValues.clear();
        --m_frame.crashDepth;
    }
    // A copy would lower the depth a second time when destroyed.
    CrashListsLease(const CrashListsLease&) = delete;
    CrashListsLease& operator=(const CrashListsLease&) = delete;
    WorldCrashLists& Lists() { return *m_lists; }

private:
    WorldFrameState& m_frame;
    WorldCrashLists* m_lists = nullptr;
};

} // namespace

int32_t World::GetPyramidBlockCount() { return s_pyramidBlocks; }
int32_t World::GetBuiltDeviceCount() { return s_builtDevices; }
// A negative count is stored as 0, the same floor that CrashBlock keeps when a built device goes.
void World::SetBuiltDeviceCount(int32_t count) { s_builtDevices = std::max(count, 0); }

// Only marks the anchor and leaves it in the list. Stopping at the first match is enough, because
// PlayCellSound refuses a second anchor for the same cell.
void World::ReleaseSoundAnchor(int32_t x, int32_t y)
{
    for (WorldSoundAnchor& anchor : m_frame->soundAnchors)
        if (anchor.x == x && anchor.y == y)
        {
            anchor.release = 1;
            return;
        }
}

// Activates the eight neighbours and skips the cell itself, which CrashBlock activates at its end,
// after the grid has changed. Positions are not checked here, so at an edge some lie outside the
// grid.
void World::WakeWaterAround(int32_t x, int32_t y)
{
    for (int32_t j = y - 1; j <= y + 1; ++j)
        for (int32_t i = x - 1; i <= x + 1; ++i)
            if (i != x || j != y)
                IWorldEnvironment::Get().ActivateCell(*this, CellPos{i, j});
}

// Appends the dig, then drops at most the one oldest entry. Entries are added in clock order, so
// the front is the oldest. The cell is stored as an index, from which CountDeepDigs gets the row
// by dividing by the grid width.
void World::RecordDig(int32_t x, int32_t y, uint64_t diggerId)
{
    if (!IsInside(x, y))
        return;
    std::vector<WorldDigRecord>& history = m_level.running.digHistory;
    history.push_back(WorldDigRecord{CellToIndex(x, y), WorldClock});
    // The history is kept as long as its listener reads back, and never shorter than 300 s.
    const float keep = std::max(kDigHistorySeconds, IWorldDigListener::HistorySeconds());
    if (!history.empty() && WorldClock - history.front().time > keep)
        history.erase(history.begin());
    IWorldDigListener::OnDig(*this, diggerId);
}

// A blockIndex of -1 breaks the front block, or the back one if there is no front. A non-zero
// entityId that is found breaks that item entity instead, and the blocks are then left alone. The
// call does nothing outside the grid. It can run nested, so state changed here may already have
// been changed by an inner crash when that returns.
void World::CrashBlock(int32_t x, int32_t y, int32_t blockIndex, uint64_t diggerId, uint64_t entityId, bool credited,
                       bool drop)
{
    if (!IsInside(x, y))
        return;
    // Done before the message goes out, so the peers get the corrected value too.
    if (GameSession::IsUnlimitedResources())
        drop = false;
    // Both types are read before anything changes. The resource check near the end still needs to
    // know what stood here after the cell has been emptied.
    BlockType* front = GetFrontBlock(x, y);
    BlockType* back = GetBackBlock(x, y);
    const CellPos cell{x, y};
    // A crash without a digger still counts for the colony when it is marked as credited.
    const bool byColony = diggerId != 0 || credited;

    // The peers hear of the crash first; a block that only the host may break is left to it.
    if (NetNotifyFlag && GameSession::IsNetworkGame())
    {
        // Only the front block decides this. For such a block a remote client sends a request and
        // leaves its own grid alone, while the host carries on without sending this message. Any
        // other block is announced and then broken locally at once.
        const bool hostOnly = front && front->HasProperty(Prop_spawn_resource);
        if (!hostOnly)
            SendCrashMessage(x, y, blockIndex, diggerId, entityId, credited, drop, false);
        else if (NetworkHelper::IsRemoteClient())
        {
            SendCrashMessage(x, y, blockIndex, diggerId, entityId, credited, drop, true);
            return;
        }
    }
    // The jobs whose path runs through the cell, and those near it, plan again.
    if (IWorldJobHooks* jobs = IWorldJobHooks::Get())
        jobs->OnCellChanged(cell);

    if (entityId != 0)
    {
        // An id that finds no entity falls through, and the block in the cell is broken as if no
        // id had been given.
        if (ItemEntity* entity = FindItemEntityByGuid(entityId))
        {
            if (!entity->CanBeCrashed() || !entity->GetItem())
                return;
            // The entity's block index and properties are still read after Destroy, so this
            // reference has to hold it until the branch returns.
            Ref<ItemEntity> keep(entity);
            entity->CollectIntoStock(drop);
            GameObject::Destroy(entity);
            // The instance that the entity's block got goes with the entity.
            if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
                if (const Ref<BlockInstance>& instance = blocks->GetInstanceAt(cell);
                    instance && instance->GetBlockType() == entity->GetBlockIndex())
                    blocks->RemoveInstance(cell, true);
            if (entity->HasProperty(Prop_warehouse))
                m_entities->SetWarehouses(CollectItemEntities(Prop_warehouse));
            return;
        }
    }

    // The layer to destroy.
    BlockType* type = nullptr;
    // From here on this decides which lock bit is tested, which layer is cleared and whether the
    // barren plant stages apply.
    bool frontChosen = false;
    if (front)
    {
        if (front->HasProperty(Prop_pyramid_block) && ++s_pyramidBlocks >= kPyramidAchievementCount)
            StoreAchievements::SetAchievement("ACH_PERSISTENCE");
        if (front->HasProperty(Prop_device) && TestCellFlags(x, y, CellFlags::kBuilt))
            s_builtDevices = std::max(s_builtDevices - 1, 0);
    }
    // The front is tried first. With block 12 in front and 3 behind, index 3 breaks the back,
    // unless 12 is based on 3.
    if (MatchesIndex(front, blockIndex))
    {
        type = front;
        frontChosen = true;
    }
    else if (MatchesIndex(back, blockIndex))
        type = back;
    else
        return;
    // Only the lock of the chosen layer counts: a locked back does not protect the front.
    if (type->HasProperty(Prop_no_break) ||
        TestCellFlags(x, y, frontChosen ? CellFlags::kFrontLocked : CellFlags::kBackLocked))
        return;
    // The block's own id, even if the caller passed -1 or the id of its base; the drops, the event
    // and the quest report use it.
    const int32_t chosenIndex = type->id;
    const bool isTree = type->HasProperty(Prop_tree);

    // Blocks that cannot stand without this one go first.
    if (!isTree)
    {
        // Rows grow downwards, so y - 1 is above. The inner crash does the same for its own upper
        // neighbour, so a stack goes from the top: breaking row 10 under such blocks in rows 9 and
        // 8 clears 8, then 9, then 10.
        if (const BlockType* above = GetFrontBlock(x, y - 1);
            above && (above->nodigunder || above->HasProperty(Prop_tree)))
            CrashBlock(x, y - 1, -1, diggerId, 0, credited, drop);
        if (const BlockType* below = GetFrontBlock(x, y + 1); below && below->HasPropertyOrBase(Prop_tree_down))
            CrashBlock(x, y + 1, -1, diggerId, 0, credited, drop);
    }
    // A broken trunk fells its tree.
    if (Trees* trees = isTree ? GetTrees() : nullptr)
        IWorldEnvironment::Get().RemoveTreeAt(*trees, CellPos{x, y});
    if (type->item)
        for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
            if (entity->GetCellPos() == vec2i(x, y))
            {
                if (entity->CanBeCrashed())
                    GameObject::Destroy(entity.Get());
                // Leaving the loop straight after Destroy matters, since destroying an entity may
                // alter the list being walked.
                break;
            }
    WakeWaterAround(x, y);

    // Columns and rows are compared by base, so a variant in the middle of a column does not cut
    // it in two.
    const BlockType* shape = type->GetBase() ? type->GetBase() : type;
    // Taken after the support crashes above, so those have already given their lists back. The
    // later nested crashes run while this lease is held and get a deeper set.
    CrashListsLease lease(*m_frame);
    std::vector<DynamicEntity*>& droppedEntities = lease.Lists().droppedEntities;
    std::vector<int32_t>& droppedResources = lease.Lists().droppedResources;
    std::vector<int32_t>& reportValues = lease.Lists().reportValues;
    const int32_t cellSize = m_grid.cellSize;
    // The drop comes first because DropCellBlock is given only the coordinates and needs the block
    // still in the cell. The instance's answer is ignored here: unlike in the single-cell case, it
    // cannot keep the block in place.
    auto clearChainCell = [&](int32_t cx, int32_t cy) {
        if (drop)
            DropCellBlock(droppedEntities, cx, cy);
        // Each push needs its pop, so no return may be added between the two.
        PushNetworkSendSwitch();
        if (frontChosen)
        {
            SetFrontBlock(cx, cy, -1, false);
            if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
                blocks->OnBlockRemoved(CellPos{cx, cy}, false);
        }
        else
            SetBackBlock(cx, cy, -1);
        PopNetworkSendSwitch();
        if (IWorldJobHooks* jobs = IWorldJobHooks::Get())
            jobs->CancelJobsAt(CellPos{cx, cy}, kChainCancelMask);
    };
    // The defaults are opposite: a column falls as a whole unless a property forbids it, a row
    // only if a property asks for it.
    const bool column = shape->shapeKind == BlockType::kShapeColumn && !type->HasPropertyOrBase(Prop_no_chain_crash);
    const bool row = shape->shapeKind == BlockType::kShapeRow && type->HasPropertyOrBase(Prop_row_crash);
    if (column)
    {
        // The walks start from the struck cell and stop at the first block of another kind. With
        // matching blocks in rows 4 to 7 and a hit on 6, top becomes 4 and bottom 7, and rows 7,
        // 6, 5 and 4 are cleared.
        int32_t top = y;
        int32_t bottom = y;
        while (IsBaseOrSelf(GetFrontBlock(x, top - 1), shape))
            --top;
        while (IsBaseOrSelf(GetFrontBlock(x, bottom + 1), shape))
            ++bottom;
        for (int32_t j = bottom; j >= top; --j)
            clearChainCell(x, j);
        if (IsInside(x, top))
            AddCellEffect(CellToIndex(x, top), 1, 0, 0);
        if (m_level.running.digHistorySwitch && diggerId != 0)
            RecordDig(x, y, diggerId);
    }
    else if (row)
    {
        int32_t left = x;
        int32_t right = x;
        while (IsBaseOrSelf(GetFrontBlock(left - 1, y), shape))
            --left;
        while (IsBaseOrSelf(GetFrontBlock(right + 1, y), shape))
            ++right;
        for (int32_t i = right; i >= left; --i)
            clearChainCell(i, y);
        if (m_level.running.digHistorySwitch && diggerId != 0)
            RecordDig(x, y, diggerId);
    }
    else
    {
        // The drops come first: a block whose instance keeps it (a regrowing deposit) still
        // yields its current stage's resources at each break.
        const bool returnsIngredients = type->HasProperty(Prop_back_voduv_oncrash);
        // This takes the place of the normal drop below, which is skipped for such a block.
        if (returnsIngredients)
            ReturnIngredients(*type, x, y, drop, droppedEntities);
        const uint8_t stage = static_cast<uint8_t>((GetCellExtraFlags(x, y) & kGrowthStageMask) >> 5);
        // Extra flags of 0x40 give stage 2, which yields nothing; 0x60 gives stage 3, which does.
        // The bits are ignored for anything but a plant in front.
        const bool barren = frontChosen && type->HasProperty(Prop_plant) &&
                            std::find(kBarrenStages.begin(), kBarrenStages.end(), stage) != kBarrenStages.end();
        if (drop && !returnsIngredients && !barren)
        {
            DropBlockAtCell(droppedEntities, x, y, chosenIndex, !type->HasProperty(Prop_no_parent_res),
                            &droppedResources);
            // A dwarf's ore bonus: each dropped resource may yield one unit more.
            if (byColony && type->HasProperty(Prop_resource))
                if (const float chance = DiggerBonus::ChanceOf(diggerId); chance > 0.0f)
                    for (size_t i = 0, dropped = droppedResources.size(); i < dropped; ++i)
                        if (Random::Float() < chance)
                        {
                            // The loop's limit was read before it started, so the units appended
                            // here get no roll of their own: two drops can become four at most.
                            const int32_t resource = droppedResources[i];
                            DropResourceAtCell(droppedEntities, x, y, resource);
                            droppedResources.push_back(resource);
                        }
            if (byColony)
                for (const int32_t resource : droppedResources)
                {
                    // One report per unit, bonus units included, since they were appended to the
                    // same list.
                    reportValues.assign({resource, x, y});
                    WorldQuestEvents::Report(WorldQuestEvents::kDigResource, reportValues);
                }
        }
        PushNetworkSendSwitch();
        if (frontChosen)
        {
            // Then the block instance is asked; one that refuses keeps the block in place.
            bool removable = true;
            // Without a blocks manager the block goes. A refusal only keeps the block and its
            // flags: the rewards, events and records below still follow.
            if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
                removable = blocks->OnBlockRemoved(cell, false);
            if (removable)
            {
                SetFrontBlock(x, y, -1, false);
                ClearCellFlags(x, y, CellFlags::kAlternate | CellFlags::kPlayerOrientation);
            }
        }
        else
        {
            SetBackBlock(x, y, -1);
            ClearCellFlags(x, y, CellFlags::kGrass | CellFlags::kGenerated);
            if (IsInside(x, y + 1))
                StampCellTime(CellToIndex(x, y + 1), WorldClock);
        }
        PopNetworkSendSwitch();
        // A front block that needs a backing falls once the back is gone. Its drop is asked for
        // even if this crash drops nothing, though unlimited resources turn it off again inside
        // the nested call.
        if (!frontChosen)
            if (const BlockType* standing = GetFrontBlock(x, y); standing && standing->backneed)
                CrashBlock(x, y, standing->id, diggerId, 0, credited, true);
        // Must come after the drops, which read the stage. The low five bits stay: 0x65 becomes
        // 0x05.
        if (WorldCell* c = GetCell(x, y))
            c->extraFlags = static_cast<uint8_t>(c->extraFlags & ~kGrowthStageMask);
    }
    // The row is rebuilt with the base block, so a variant such as one with an inclusion comes
    // back plain.
    if (shape->shapeKind == BlockType::kShapeRow && type->HasPropertyOrBase(Prop_reconstruct_row_on_crash))
        PlaceRowBlock(x, y, shape->id, false);

    if (byColony)
    {
        IColonyExperience::Report("crash_block");
        if (type->GetBase())
            IColonyExperience::Report("dig_inclusion");
        // Counts crashes, not cells: a column of four adds one here.
        ++m_edits.dugBlocks;
        // Blocks in cells flagged as built do not move the coin counter.
        if (!TestCellFlags(x, y, CellFlags::kBuilt) && type->HasAnyPropertyOrBase({Prop_dirt, Prop_sand, Prop_stone}))
            UpdateCoinReward(x, y, drop);
        Sound* sound = type->sounds[BlockType::kSoundBreak].Get();
        if (!sound && type->GetBase())
            sound = type->GetBase()->sounds[BlockType::kSoundBreak].Get();
        if (sound)
            if (Sounds* sounds = Sounds::InstanceIfExists())
                sounds->PlaySound(sound,
                                  vec2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) *
                                      static_cast<float>(cellSize),
                                  vec2f(0.0f, 0.0f));
        if (m_edits.dugBlocks % WorldQuestEvents::kStepBlocks == 0)
            WorldQuestEvents::Step();
    }

    if (type->HasProperty(Prop_light))
    {
        std::vector<StaticLight>& lights = m_lights->GetStaticLights();
        lights.erase(
            std::remove_if(lights.begin(), lights.end(), [&](const StaticLight& l) { return l.x == x && l.y == y; }),
            lights.end());
        // Needed after the list has changed, so that the tree does not go on describing the
        // removed light.
        RebuildStaticLightsTree();
    }
    else if (type->HasProperty(Prop_table))
    {
        // What lay on the table falls, and its room loses the table.
        for (const Ref<DynamicEntity>& entity : m_entities->droppedEntities)
            if (entity->GetRestState() == 1 && PointToCell(entity->GetTransform()->GetPosition()) == cell)
            {
                entity->SetRestState(0);
                entity->SetRandomSpeed();
            }
    }
    if (type->HasProperty(Prop_table) || type->HasProperty(Prop_bed))
        if (IRoomRegistry* rooms = GetRoomRegistry())
            rooms->RemoveFurniture(cell);
    // A workplace's crafting jobs go with it; the dwarves' beds come with the houses.
    if (type->HasProperty(Prop_device))
        if (IWorldJobHooks* jobs = IWorldJobHooks::Get())
            jobs->OnBlockRemoved(cell, type->id);

    // Unlike the support checks further up, these two come after the clearing step.
    if (const BlockType* below = GetFrontBlock(x, y + 1); below && below->HasProperty(Prop_crash_up))
        CrashBlock(x, y + 1, -1, diggerId, 0, credited, drop);
    if (const BlockType* above = GetFrontBlock(x, y - 1); above && above->HasProperty(Prop_crash_down))
        CrashBlock(x, y - 1, -1, diggerId, 0, credited, drop);

    if (TestCellFlags(x, y, CellFlags::kAreaCell) && !TestCellFlags(x, y, CellFlags::kBuilt) &&
        type->HasProperty(Prop_give_prize))
        DropPrizes(*type, x, y, drop, droppedEntities);

    if (type->HasProperty(Prop_replace_with))
    {
        const int32_t resource = FindResourceIndex(HashString(type->properties.GetString(Prop_replace_with)));
        if (BlockType* replacement = GetBlockTypeOfResource(resource))
        {
            // Has to follow the light removal above, which erases every light of this cell and
            // would take the new block's light with it.
            PlaceBlock(x, y, replacement->id, true);
            if (replacement->HasProperty(Prop_light))
            {
                AddBlockLight(cell, *replacement);
                RebuildStaticLightsTree();
                if (IWorldEnvironment::Get().HasWater(*this, cell, 3))
                    SetCellFlags(x, y, CellFlags::kAlternate);
            }
        }
    }

    // Runs after the replacement, so the masks reflect the block that finally stands here.
    UpdateNeighbourMasks(x, y);
    AddCellEffect(CellToIndex(x, y), 1, 0, 0);
    if (IsInside(x - 1, y + 1))
        AddCellEffect(CellToIndex(x - 1, y + 1), 1, 0, 0);
    if (IsInside(x + 1, y + 1))
        AddCellEffect(CellToIndex(x + 1, y + 1), 1, 0, 0);
    // A column or row dig is recorded twice, as it always was: the deep-dig count reads it.
    if (m_level.running.digHistorySwitch && diggerId != 0)
        RecordDig(x, y, diggerId);
    // The event's name is made once: its text is too long to be held without an allocation.
    static const HashString kCrashBlockEvent("World_CrashBlock");
    SendGlobalEvent(kCrashBlockEvent, Arguments2<vec2i, int32_t>(vec2i(x, y), chosenIndex));
    // The dig has to be recorded first, as the newest history entry sets the row that is compared.
    if (m_level.running.digHistorySwitch && diggerId != 0)
        CountDeepDigs();
    ReleaseSoundAnchor(x, y);
    IWorldEnvironment::Get().ActivateCell(*this, cell);

    // The search walks the whole grid, so it is made only when a resource block stood in this cell
    // before the crash.
    if ((front && front->HasProperty(Prop_resource)) || (back && back->HasProperty(Prop_resource)))
        if (!AnyResourceBlockLeft())
            StoreAchievements::SetAchievement("ACH_MINER_MASTER");
    if (byColony && !TestCellFlags(x, y, CellFlags::kBuilt))
        NotifyResourceFound(cell, type->firstDropResourceIndex, String());
    RemoveFallingBlocksFrom(cell);
    if (byColony)
    {
        // Reusing the list is fine although crashes were nested in between, because each of them
        // had its own set.
        reportValues.assign({chosenIndex, x, y});
        WorldQuestEvents::Report(WorldQuestEvents::kDigBlock, reportValues);
        IWorldCrashHistory::RecordCrash(*this, cell);
    }
}

// Finds the recipes that make this block's first drop and gives back their ingredients, less a
// random lost share. A recipe that makes several units at once returns the block's normal drop
// instead and ends the search.
void World::ReturnIngredients(const BlockType& type, int32_t x, int32_t y, bool drop, std::vector<DynamicEntity*>& out)
{
    const int32_t product = type.firstDropResourceIndex;
    for (const Recipe& recipe : GetRecipes())
    {
        // The negative test keeps a block without a drop resource from matching a recipe that has
        // no product either.
        if (recipe.product != product || product < 0)
            continue;
        if (recipe.produceCount > 1)
        {
            if (drop)
                DropBlockAtCell(out, x, y, type.id, !type.HasProperty(Prop_no_parent_res));
            return;
        }
        const size_t entries = recipe.ingredients.size();
        // A "lost" share above 1 loses every entry, never more than there are.
        const float share = std::clamp(type.properties.GetFloat(Prop_lost, 1.0f, 0.0f), 0.0f, 1.0f);
        // Rounds halves up: three entries with a share of 0.5 give floor(1.5 + 0.5) = 2 lost, one
        // kept.
        const size_t lostCount =
            std::min(entries, static_cast<size_t>(std::floor(static_cast<float>(entries) * share + 0.5f)));
        std::vector<size_t> order(entries);
        for (size_t i = 0; i < entries; ++i)
            order[i] = i;
        // A shuffle stopped early: step i swaps in an entry from position i or later, so the first
        // lostCount places hold different entries. With five entries, step 0 picks among 0 to 4
        // and step 1 among 1 to 4.
        for (size_t i = 0; i < lostCount; ++i)
            std::swap(order[i], order[i + static_cast<size_t>(Random::Int(static_cast<int>(entries - i)))]);
        std::vector<bool> lost(entries, false);
        for (size_t i = 0; i < lostCount; ++i)
            lost[order[i]] = true;
        // Tested after the shuffle, so the same random numbers are used up whether or not anything
        // drops.
        if (!drop)
            continue;
        for (size_t i = 0; i < entries; ++i)
            if (!lost[i])
                DropResourceAtCell(out, x, y, recipe.ingredients[i].resource);
    }
}

// Gives count random products of enabled recipes, then one rune on top if any rune exists. The
// draws are independent, so the same prize can come twice.
void World::DropPrizes(const BlockType& type, int32_t x, int32_t y, bool drop, std::vector<DynamicEntity*>& out)
{
    const int32_t count = static_cast<int32_t>(type.properties.GetFloat(Prop_give_prize, 1.0f, 1.0f));
    std::vector<int32_t> candidates;
    for (const Recipe& recipe : GetRecipes())
    {
        const VoduvResource* result = GetResource(recipe.product);
        if (!recipe.enabled || !result)
            continue;
        if (result->HasProperty(Prop_vip) || result->HasProperty(Prop_no_shop) || result->HasProperty(Prop_magic) ||
            result->HasProperty(Prop_exclusive))
            continue;
        // A product made by two recipes is listed twice and is twice as likely.
        candidates.push_back(recipe.product);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t prize =
            candidates.empty() ? -1 : candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
        if (drop)
            DropResourceAtCell(out, x, y, prize);
    }
    if (!drop)
        return;
    const std::vector<int32_t> runes = FindResourcesWithProperty(Prop_rune);
    if (!runes.empty())
        DropResourceAtCell(out, x, y, runes[static_cast<size_t>(Random::Int(static_cast<int>(runes.size())))]);
}

// Advances the count towards the next coin and pays it when the threshold, shortened by the coin
// devices, is reached.
void World::UpdateCoinReward(int32_t x, int32_t y, bool drop)
{
    WorldRunningState& running = m_level.running;
    ++running.coinCounter;
    const int32_t threshold = running.coinThreshold;
    // Built, explored coin devices shorten the way to the next coin: the first by its strength,
    // each further one by half the one before.
    float devices = 0.0f;
    float last = 0.0f;
    for (const AffectBlock* instance : AffectBlock::GetList())
    {
        const BlockType* device = GetBlockType(instance->GetBlockType());
        if (!device || !device->HasProperty(Prop_drop_money_chance))
            continue;
        const uint16_t flags = GetCellFlags(instance->GetCell().x, instance->GetCell().y);
        if ((flags & CellFlags::kBuilt) == 0 || (flags & CellFlags::kHidden) != 0)
            continue;
        // Only the first device's own strength matters, so the order of the list does too.
        // Strengths starting at 5 add 5, then 2.5, making 7.5; a threshold of 40 becomes 40 / 8.5,
        // cut to 4.
        last = last == 0.0f ? device->properties.GetFloat(Prop_drop_money_chance, 1.0f, 5.0f) : last / 2.0f;
        devices += last;
    }
    int32_t effective = threshold;
    // 1 / (D / T + 1 / T), computed as T / (D + 1) so that whole quotients stay whole.
    if (devices > 0.0f)
        effective = static_cast<int32_t>(static_cast<float>(threshold) / (devices + 1.0f));
    const bool reached = running.coinCounter >= effective;
    if (reached)
    {
        running.coinThreshold = Random::Range(20, 50);
        // With no devices, a threshold of -1 acts as none drawn yet. The count passes it at once,
        // a real one is drawn, say 34, and the second test below compares with that, so no coin
        // falls on this dig.
        if (effective == -1)
            effective = running.coinThreshold;
    }
    WorldMessages::Add(String("To drop coin elapsed ") +
                           String(std::to_string(effective - running.coinCounter).c_str()) + String(" blocks left."),
                       -1, kCoinMessageCategory);
    if (!(running.coinCounter >= effective))
        return;
    const vec2f centre(static_cast<float>(x * m_grid.cellSize) + 0.5f * static_cast<float>(m_grid.cellSize),
                       static_cast<float>(y * m_grid.cellSize) + 0.5f * static_cast<float>(m_grid.cellSize));
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("drop_money"), centre, vec2f(0.0f, 0.0f));
    // The count starts again and the sound plays even when drop is off; only the coin itself is
    // withheld.
    running.coinCounter = 0;
    if (drop)
    {
        std::vector<DynamicEntity*> coins;
        DropResourceAtCell(coins, x, y, FindFirstResourceWithProperty(Prop_money));
    }
}

// Counts the recorded digs lying exactly one row above the newest. The whole history is read on
// each call, so an old dig counts again for every later one in the row below it.
void World::CountDeepDigs()
{
    WorldRunningState& running = m_level.running;
    const std::vector<WorldDigRecord>& history = running.digHistory;
    if (history.empty() || m_grid.width <= 0)
        return;
    // Whole division gives the row: with a width of 100, index 1205 is row 12, and records 1100 to
    // 1199 count.
    const int32_t newestRow = history.back().index / m_grid.width;
    // Every deep dig counts toward the recipes whose requirement names it.
    Reciper* book = Reciper::Instance();
    for (const WorldDigRecord& record : history)
        if (record.index / m_grid.width == newestRow - 1)
        {
            ++running.deepDigCount;
            book->CountRequirementEvent(String("any"), String("deep"));
        }
    // A first dig has no earlier one to compare with, so it counts as deep by itself.
    if (running.deepDigCount == 0 && history.size() == 1)
    {
        running.deepDigCount = 1;
        book->CountRequirementEvent(String("any"), String("deep"));
    }
}

// Stops at the first find, so it costs a full walk only when nothing is left. The third layer is
// not looked at.
bool World::AnyResourceBlockLeft() const
{
    for (const WorldCell& c : m_grid.cells)
    {
        const BlockType* f = GetBlockType(c.front);
        const BlockType* b = GetBlockType(c.back);
        if ((f && f->HasProperty(Prop_resource)) || (b && b->HasProperty(Prop_resource)))
            return true;
    }
    return false;
}
