// The running game's answers to the second layer's client: its network world, tutorial, profile
// and the world the transfer fills and whose pending changes go out once a frame.
// Not yet done here: the level file, level configuration, outline, fauna, recipes and mana of
// the settings' world set-up (the client keeps the settings; the camera and the revealed cells
// around the home follow them), removing a leaving player's objects and queueing the
// end-of-game statistics window; they come with the server side of the layer.
#include "Source/Game/app/GameHlkClientHost.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/net/PlayerColorTable.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldDropChanges.h"
#include "Source/Game/world/WorldFrameState.h"
#include "Source/Game/worldgen/WorldBuilder.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "framework/engTimer.h"
#include "framework/engTimerManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace
{
World* RunningWorld()
{
    Game* game = Game::InstanceIfExists();
    return game ? game->GetWorld() : nullptr;
}

// A placed entity reads its own state of a message 34: a spell its creation record, an
// attackable entity its extra state.
void ApplyOwnState(ItemEntity& entity, const uint8_t* state, uint32_t size)
{
    if (auto* spell = dynamic_cast<MTimeredSpell*>(&entity))
        spell->ReadSpawnData(state, size);
    else if (auto* attackable = dynamic_cast<IEnemyBase*>(&entity))
        attackable->ReadNetState(state, size);
}

// Slots of the players of a game (-1: nobody's).
bool IsSlot(int32_t slot) { return slot >= -1 && slot < 16; }

// The template property that keeps another player's entity under this machine's control on a
// joined client.
constexpr int32_t kJoinedClientControlled = 349;
} // namespace

void GameHlkWorldChanges::PlaceBlock(World& world, const HLK_BlockPlacement& placement)
{
    if (!world.IsInside(placement.x, placement.y))
        return;
    const CellPos cell{placement.x, placement.y};
    const BlockType* type = placement.blockIndex >= 0 ? world.GetBlockType(placement.blockIndex) : nullptr;
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    if (placement.instanceOnly)
    {
        // Only the cell's block instance is made again for the type; the grid stays.
        if (blocks)
        {
            blocks->OnBlockRemoved(cell, true);
            if (type)
                blocks->OnBlockPlaced(cell, placement.blockIndex, true);
        }
    }
    else if (!type || !type->item)
    {
        // A type that stands for a placed entity comes with the entity's own message.
        if (placement.front)
        {
            world.SetFrontBlock(placement.x, placement.y, placement.blockIndex, true);
            if (placement.variant >= 0)
                if (const WorldCell* c = world.GetCell(placement.x, placement.y))
                    world.SetCellVariant(placement.x, placement.y,
                                         static_cast<uint8_t>((c->variants & 0x0F) | (placement.variant << 4)));
        }
        else
            world.SetBackBlock(placement.x, placement.y, placement.blockIndex);
    }
    if (AIManager* jobs = AIManager::InstanceIfExists())
        jobs->OnCellChanged(cell);
    if (!type)
        return;
    if (type->HasProperty(Prop_door))
        world.SetCellFlags(placement.x, placement.y, CellFlags::kAlternate);
    if (type->HasProperty(Prop_light))
    {
        world.AddBlockLight(cell, *type);
        world.RebuildStaticLightsTree();
    }
}

bool GameHlkWorldChanges::ApplyDroppedState(World& world, uint64_t id, float x, float y, const uint8_t* record,
                                            uint32_t size, bool create, int32_t createdOwner)
{
    DynamicEntity* entity = world.FindDroppedByGuid(id);
    if (!entity)
    {
        if (!create || (createdOwner != kKeepOwner && !IsSlot(createdOwner)))
            return false;
        const int32_t resource = static_cast<int32_t>(NetMessages::GetU32(record + 58));
        entity = world.SpawnDroppedResource(resource, vec2f(x, y), -1);
        if (!entity)
            return false;
        if (createdOwner != kKeepOwner)
            entity->SetOwner(createdOwner);
    }
    entity->SetIdentifier(id);
    entity->SyncPosition(vec2f(x, y));
    return entity->ApplyNetState(record, size);
}

bool GameHlkWorldChanges::CreateItemEntity(World& world, const HLK_ItemEntitySpawn& spawn)
{
    if ((!spawn.alwaysRemote && !IsSlot(spawn.owner)) || world.FindItemEntityByGuid(spawn.id))
        return false;
    Item* item = world.FindItem(HashString::FromHash(spawn.templateHash));
    const CellPos cell = world.PointToCell(vec2f(spawn.x, spawn.y));
    if (!item || !world.IsInside(cell))
        return false;
    // The value names the block the entity stands for; one this table lacks is none.
    const int32_t block = spawn.value >= 0 && world.GetBlockType(spawn.value) ? spawn.value : -1;
    ItemEntity* entity = world.CreateItemEntity(item, cell, nullptr, block);
    if (!entity)
        return false;
    if (!spawn.alwaysRemote)
        entity->SetOwner(spawn.owner);
    entity->SetPosition(vec2f(spawn.x, spawn.y));
    entity->SetIdentifier(spawn.id);
    ApplyOwnState(*entity, spawn.state, spawn.stateSize);
    if (!spawn.alwaysRemote && NetworkHelper::IsLocalPlayer(spawn.owner) &&
        (!NetworkHelper::IsRemoteClient() || !entity->HasProperty(kJoinedClientControlled)))
        return true;
    entity->SetFlag(1);
    return true;
}

std::array<uint8_t, 82> GameHlkWorldChanges::EntityRecord(const World& world, const WorldEntityChange& change)
{
    // Bytes 1-82 of message 34: owner, id, template, position, block, action, own state.
    std::array<uint8_t, 82> record{};
    uint8_t* out = record.data();
    float x = change.x;
    float y = change.y;
    int32_t value = change.value;
    if (const ItemEntity* entity = change.id != 0 ? world.FindItemEntityByGuid(change.id) : nullptr)
    {
        x = entity->GetTransform()->GetPosition().x;
        y = entity->GetTransform()->GetPosition().y;
        value = entity->GetBlockIndex();
        uint8_t* state = out + kEntityStateAt;
        if (const auto* spell = dynamic_cast<const MTimeredSpell*>(entity))
            spell->WriteSpawnData(state, kEntityStateSize);
        else if (const auto* attackable = dynamic_cast<const IEnemyBase*>(entity))
            attackable->WriteNetState(state, kEntityStateSize);
    }
    const int32_t owner =
        change.kind == WorldEntityChange::kCreated ? change.owner : NetworkHelper::GetLocalPlayerIndex();
    NetMessages::PutU32(out + 0, static_cast<uint32_t>(owner));
    NetMessages::PutU64(out + 4, change.id);
    NetMessages::PutU32(out + 12, change.templateHash);
    NetMessages::PutF32(out + 16, x);
    NetMessages::PutF32(out + 20, y);
    NetMessages::PutU32(out + 24, static_cast<uint32_t>(value));
    NetMessages::PutU32(out + 28, static_cast<uint32_t>(change.kind));
    return record;
}

bool GameHlkWorldChanges::RemoveItemEntity(World& world, uint64_t id)
{
    ItemEntity* entity = world.FindItemEntityByGuid(id);
    if (!entity)
        return false;
    // Removed by the network: its removal is not announced again.
    entity->SetLocalOnly(true);
    entity->SetRemovalDelay(0.0f);
    entity->MarkRemoved();
    return true;
}

bool GameHlkWorldChanges::ChangeItemEntity(World& world, uint64_t id, float x, float y, const uint8_t* state,
                                           uint32_t size)
{
    ItemEntity* entity = world.FindItemEntityByGuid(id);
    if (!entity)
        return false;
    entity->SetPosition(vec2f(x, y));
    ApplyOwnState(*entity, state, size);
    return true;
}

namespace
{
class GameHlkClientWorld final : public IHLK_ClientWorld
{
public:
    int32_t GetWidth() const override { return RunningWorld() ? RunningWorld()->GetWidth() : 0; }
    int32_t GetHeight() const override { return RunningWorld() ? RunningWorld()->GetHeight() : 0; }
    int32_t GetCellSize() const override { return RunningWorld() ? RunningWorld()->GetCellSize() : 60; }
    void Resize(int32_t width, int32_t height) override
    {
        if (World* world = RunningWorld())
            world->Resize(width, height);
    }
    WorldCell* CellAt(int32_t index) override
    {
        World* world = RunningWorld();
        if (!world || world->GetWidth() <= 0 || index < 0)
            return nullptr;
        return world->GetCell(index % world->GetWidth(), index / world->GetWidth());
    }
    WorldCell* CellRun(int32_t first, int32_t count) override
    {
        World* world = RunningWorld();
        if (!world || first < 0 || count < 1 ||
            static_cast<size_t>(first) + static_cast<size_t>(count) > world->GetCells().size())
            return nullptr;
        return world->GetCellByIndex(first);
    }
    BackgroundCell* BackgroundAt(int32_t index) override
    {
        World* world = RunningWorld();
        if (!world || world->GetBackgroundWidth() <= 0 || index < 0)
            return nullptr;
        return world->GetBackgroundCell(index % world->GetBackgroundWidth(), index / world->GetBackgroundWidth());
    }
    void AssignCellFlags(int32_t x, int32_t y, uint16_t flags) override
    {
        if (World* world = RunningWorld())
            world->AssignCellFlags(x, y, flags);
    }
    void CrashBlock(int32_t x, int32_t y, int32_t blockIndex, uint64_t digger, uint64_t entity, bool credited) override
    {
        if (World* world = RunningWorld())
            world->CrashBlock(x, y, blockIndex, digger, entity, credited, false);
    }
    bool ApplyDroppedMotion(uint64_t id, float x, float y, const uint8_t* motion, uint32_t size) override
    {
        World* world = RunningWorld();
        DynamicEntity* entity = world && id != 0 ? world->FindDroppedByGuid(id) : nullptr;
        if (!entity)
            return false;
        entity->SyncPosition(vec2f(x, y));
        return entity->ApplyNetMotion(motion, size);
    }
    bool ApplyEntityState(uint64_t id, uint32_t stateHash) override
    {
        World* world = RunningWorld();
        auto* entity = world && id != 0 ? dynamic_cast<StateEntity*>(world->FindItemEntityByGuid(id)) : nullptr;
        return entity && entity->ApplyStateHash(stateHash);
    }
    bool ApplyEntityParam(uint64_t id, const uint8_t* data, uint32_t size) override
    {
        World* world = RunningWorld();
        auto* params =
            world && id != 0 ? dynamic_cast<NetworkParamsManager*>(world->FindItemEntityByGuid(id)) : nullptr;
        // The entity was found by the message's own id; the list takes a checked value.
        NetParamMessage message;
        if (!params || !NetParamMessage::Read(data, size, message) ||
            message.ownerKind != NetParamMessage::kOwnerItemEntity)
            return false;
        params->SetParam(message.paramId, message.value, message.force);
        return true;
    }
    bool ApplyWaterEffect(const uint8_t* data, uint32_t size) override
    {
        World* world = RunningWorld();
        return world && Water::For(*world).ApplyNetworkEffect(data, size);
    }
    int32_t GetBlockTypeCount() const override
    {
        const World* world = RunningWorld();
        return world ? static_cast<int32_t>(world->GetBlockTypes().size()) : 0;
    }
    void PlaceBlock(const HLK_BlockPlacement& placement) override
    {
        if (World* world = RunningWorld())
            GameHlkWorldChanges::PlaceBlock(*world, placement);
    }
    bool ApplyBlockInstanceMessage(const uint8_t* data, uint32_t size) override
    {
        BlocksManager* blocks = BlocksManager::InstanceIfExists();
        return blocks && blocks->ApplyMoveMessage(data, size);
    }
    bool ApplyPositionSample(uint64_t id, const uint8_t* data, uint32_t size) override
    {
        World* world = RunningWorld();
        ItemEntity* entity = world ? world->FindItemEntityByGuid(id) : nullptr;
        NetPositionSync* sync = entity ? entity->GetPositionSync() : nullptr;
        return sync && sync->OnMessage(data, size);
    }
    bool ApplyDroppedState(uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create) override
    {
        World* world = RunningWorld();
        return world && GameHlkWorldChanges::ApplyDroppedState(*world, id, x, y, record, size, create);
    }
    bool ApplyOwnedDroppedState(uint64_t id, float x, float y, const uint8_t* record, uint32_t size, bool create,
                                int32_t owner) override
    {
        World* world = RunningWorld();
        return world && GameHlkWorldChanges::ApplyDroppedState(*world, id, x, y, record, size, create, owner);
    }
    bool CreateNetItemEntity(const HLK_ItemEntitySpawn& spawn) override
    {
        World* world = RunningWorld();
        return world && GameHlkWorldChanges::CreateItemEntity(*world, spawn);
    }
    bool RemoveNetItemEntity(uint64_t id) override
    {
        World* world = RunningWorld();
        return world && GameHlkWorldChanges::RemoveItemEntity(*world, id);
    }
    bool ChangeNetItemEntity(uint64_t id, float x, float y, const uint8_t* state, uint32_t size) override
    {
        World* world = RunningWorld();
        return world && GameHlkWorldChanges::ChangeItemEntity(*world, id, x, y, state, size);
    }
    IEnemyBase* CreateNetCreature(const HLK_CreatureSpawn& spawn) override
    {
        World* world = RunningWorld();
        MonstersManager* creatures = MonstersManager::InstanceIfExists();
        if (!world || !creatures || !IsSlot(spawn.owner))
            return nullptr;
        const CellPos cell = world->PointToCell(vec2f(spawn.x, spawn.y));
        // The sender already mapped the kind; it is made as named.
        Creature* creature =
            creatures->CreateCreature(String(spawn.kind.c_str()), vec2i(cell.x, cell.y), false, nullptr);
        if (!creature)
            return nullptr;
        creature->SetNetworkReplica(true);
        creature->SetOwnerPlayerIndex(spawn.owner);
        creature->SetPosition(vec2f(spawn.x, spawn.y));
        creature->UpdateBoundsOnGround();
        return creature;
    }
    IEnemyBase* SpawnNetDwarf(bool female, int32_t colour, bool start, uint64_t id) override
    {
        AIManager* jobs = AIManager::InstanceIfExists();
        if (!jobs)
            return nullptr;
        const PlayerColorTable::Colour c = PlayerColorTable::Get(colour);
        return jobs->SpawnWorker(female, InvalidCellPosition, id, Color3i(c.r, c.g, c.b), colour, start, -1);
    }
    // Message 78, read and checked by the client (HLK_ClientMessages::ReadReturningDwarf) from the
    // slots the server's builder fills (GameHlkServerHost): a new dwarf of this colony from the
    // job system, then its skills, its body's values, the appearance record message 31 carries,
    // its place, its owner slot and last its look's refresh. An appearance record with unknown
    // resources leaves the new dwarf's own look.
    bool CreateReturningDwarf(const HLK_ReturningDwarf& sent) override
    {
        static_assert(HLK_ReturningDwarf::kAppearanceSize == Worker::kAppearanceRecordSize);
        AIManager* jobs = AIManager::InstanceIfExists();
        World* world = RunningWorld();
        if (!jobs || !world)
            return false;
        Worker* dwarf =
            jobs->CreateWorker(String(sent.female ? AIManager::kFemaleWorkerDefinition : AIManager::kWorkerDefinition),
                               InvalidCellPosition, false);
        if (!dwarf)
            return false;
        Skills& skills = dwarf->GetSkills();
        skills.Clear();
        for (size_t i = 0; i < HLK_ReturningDwarf::kSkills; ++i)
            skills.AddOrImproveByHash(static_cast<int32_t>(sent.skillHashes[i]), sent.skillValues[i]);
        dwarf->SetSoulState(sent.soulState, dwarf->GetSoulCountdown());
        dwarf->SetHealth(sent.health, sent.maxHealth);
        dwarf->SetWaitingToRespawn(sent.waiting);
        dwarf->SetDeathNumber(sent.deathNumber);
        dwarf->SetAge(static_cast<float>(sent.age));
        dwarf->ApplyAppearanceRecord(sent.appearance.data(), sent.appearance.size());
        const vec2f at(sent.x, sent.y);
        const CellPos cell = world->PointToCell(at);
        dwarf->SetCell(cell.x, cell.y);
        dwarf->SetPosition(at);
        dwarf->SetOwnerPlayerIndex(sent.owner);
        dwarf->ApplyRemoteAppearance();
        return true;
    }
    void RevealCells(int32_t x, int32_t y, int32_t radius) override
    {
        if (World* world = RunningWorld())
            world->RevealCells(CellPos{x, y}, radius);
    }
    void SetCellWater(int32_t index, int32_t fifths) override
    {
        if (World* world = RunningWorld())
            Water::SetCellWater(*world, world->IndexToCell(index), fifths);
    }
    void AttackBlock(IEnemyBase* attacker, int32_t x, int32_t y) override
    {
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnAttack(attacker, CellPos{x, y});
    }
    bool ApplyBlockEffect(const uint8_t* data, uint32_t size) override
    {
        World* world = RunningWorld();
        return world && world->GetBlockEffects().ApplyEffectMessage(data, size);
    }
    int32_t FindBlockIndex(uint32_t nameHash) const override
    {
        const World* world = RunningWorld();
        return world ? world->FindBlockTypeIndex(HashString::FromHash(nameHash)) : -1;
    }
    void SetWorldState(int32_t dayPhase, float dayTime, int32_t landTop, int32_t shopX, int32_t shopY, int32_t homeX,
                       int32_t homeY) override
    {
        World* world = RunningWorld();
        if (!world)
            return;
        world->SetLandTopRow(landTop);
        world->SetDayPhase(dayPhase);
        world->SetDayTime(dayTime);
        world->SetShopCell(CellPos{shopX, shopY});
        world->SetHomeCell(CellPos{homeX, homeY});
    }
    void SetDayClock(float dayTime, int32_t dayPhase) override
    {
        if (World* world = RunningWorld())
        {
            world->SetDayPhase(dayPhase);
            world->SetDayTime(dayTime);
        }
    }
    // A host's parallax region (message 10) joins this world's regions with the set it draws
    // there. A region already held with the same box and set is the same one sent again (a
    // player joining anew), so it is not added twice.
    void AddBackgroundRegion(float left, float top, float right, float bottom, int32_t background) override
    {
        World* world = RunningWorld();
        if (!world)
            return;
        BBox box;
        box.SetMinMax(vec2f(left, top), vec2f(right, bottom));
        const std::vector<BBox>& regions = world->GetParallaxRegions();
        for (size_t i = 0; i < regions.size(); ++i)
            if (regions[i].GetMin() == box.GetMin() && regions[i].GetMax() == box.GetMax() &&
                world->GetParallaxRegionSet(i) == background)
                return;
        world->AddParallaxRegion(box, background);
    }
    // The host's portal-area cells (message 96) join this world's list; the searches that start
    // at them walk the grid, so a cell outside it is left out.
    void AddPortalCell(int32_t x, int32_t y) override
    {
        if (World* world = RunningWorld(); world && world->IsInside(CellPos{x, y}))
            world->GetLairs().push_back(CellPos{x, y});
    }
    // A host's tree (message 103): the id's low half is its trunk's column, the high half the
    // row of its lowest trunk cell, as the host's two numbers lie in the message. It joins this
    // world's trees when the received cells hold a tree's trunk there; its height is the trunk
    // it finds. A cell outside the grid or without a trunk names no tree.
    void AddTreeId(uint64_t id) override
    {
        World* world = RunningWorld();
        Trees* trees = world ? world->GetTrees() : nullptr;
        const CellPos cell{static_cast<int32_t>(static_cast<uint32_t>(id)),
                           static_cast<int32_t>(static_cast<uint32_t>(id >> 32))};
        if (!trees || !world->IsInside(cell))
            return;
        // A trunk cell may hold one of its tree's column blocks: the tree is that block's base type.
        const BlockType* type = world->GetFrontBlock(cell.x, cell.y);
        int32_t top = 0;
        int32_t bottom = 0;
        if (!type || !type->HasPropertyOrBase(Prop_tree) || !world->GetColumnSpan(cell.x, cell.y, top, bottom))
            return;
        const int32_t index = type->GetBase() ? type->GetBase()->id : type->id;
        const int32_t height = cell.y - top + 1;
        int32_t tallest = height;
        for (const TreeKind& kind : trees->GetKinds())
            if (kind.blockIndex == index)
                tallest = std::max(tallest, kind.maxHeight);
        trees->RegisterTree(TreeRec{cell.x, cell.y, tallest, height, index});
    }
    void TakePending(HLK_PendingBatches& batches) override
    {
        World* world = RunningWorld();
        if (!world)
            return;
        std::vector<CellFlagsChange>& queue = world->GetCellFlagsQueue();
        for (const CellFlagsChange& change : queue)
            batches.cellFlags.push_back({change.x, change.y, change.value, 0, change.sent != 0});
        queue.clear();
        std::vector<WorldEntityChange>& entities = world->GetEntityChangeQueue();
        for (const WorldEntityChange& change : entities)
            batches.itemEntities.push_back(GameHlkWorldChanges::EntityRecord(*world, change));
        entities.clear();
        std::vector<BAEContainer::PendingEffect>& effects = world->GetBlockEffects().GetEffectsToSend();
        for (const BAEContainer::PendingEffect& effect : effects)
            batches.blockEffects.push_back({effect.x, effect.y, effect.kind});
        effects.clear();
        TakeDroppedChanges(*world, batches);
        // The attacks on block cells (message 32's 40-byte records) and the positioned sounds
        // (message 38) that this machine started.
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        {
            for (const BlocksManager::PendingAttack& attack : blocks->GetPendingAttacks())
                batches.blockAttacks.push_back(AttackRecord(attack));
            blocks->GetPendingAttacks().clear();
        }
        if (Sounds* sounds = Sounds::InstanceIfExists())
        {
            for (const Sounds::NetworkSound& sound : sounds->GetPendingNetworkSounds())
                batches.sounds.push_back({sound.nameHash, sound.x, sound.y});
            sounds->GetPendingNetworkSounds().clear();
        }
    }
    // This machine's drops go out with their state (message 25: the record and the resource) or
    // their motion (message 24). The current layer takes them by id from the world's lists of the
    // drops made and moved, so that a drop that left its cell since is still found; a drop gone
    // since is skipped. The older layer takes the drops lying in the cells queued for new drops
    // or, for a cell only of the second queue, for moving ones. Both sources are emptied.
    static void TakeDroppedChanges(World& world, HLK_PendingBatches& batches)
    {
        std::vector<CellPos>& createdCells = world.GetDropCellQueue();
        std::vector<CellPos>& movedCells = world.GetDynamicCellQueue();
        WorldDropChanges& byId = world.GetFrameState().dropChanges;
        if (batches.dropsById)
        {
            for (uint64_t id : byId.created)
                if (const DynamicEntity* dropped = world.FindDroppedByGuid(id); dropped && !dropped->IsRemoved())
                    batches.droppedCreated.push_back(StateRecord(*dropped));
            for (uint64_t id : byId.moved)
                if (const DynamicEntity* dropped = world.FindDroppedByGuid(id))
                    batches.droppedMoved.push_back(dropped->GetNetMotion());
        }
        else if (!createdCells.empty() || !movedCells.empty())
        {
            const auto queued = [](const std::vector<CellPos>& cells, const CellPos& cell) {
                return std::find(cells.begin(), cells.end(), cell) != cells.end();
            };
            for (const Ref<DynamicEntity>& dropped : world.GetDroppedEntities())
            {
                if (!dropped || dropped->IsRemoved() || !NetworkHelper::IsLocalPlayer(dropped->GetOwner()))
                    continue;
                const CellPos cell = world.PointToCell(dropped->GetTransform()->GetPosition());
                if (queued(createdCells, cell))
                    batches.droppedCreated.push_back(StateRecord(*dropped));
                else if (queued(movedCells, cell))
                    batches.droppedMoved.push_back(dropped->GetNetMotion());
            }
        }
        createdCells.clear();
        movedCells.clear();
        byId.Clear();
    }
    // Bytes 1-95 of message 25: the drop's network record and its resource.
    static std::array<uint8_t, 95> StateRecord(const DynamicEntity& dropped)
    {
        std::array<uint8_t, 95> record{};
        const std::array<uint8_t, DynamicEntity::kNetStateSize> state = dropped.GetNetState();
        std::copy(state.begin(), state.end(), record.begin());
        NetMessages::PutU32(record.data() + DynamicEntity::kNetStateSize, static_cast<uint32_t>(dropped.GetResource()));
        return record;
    }
    // The record as message 32 carries it: the attacker's position, 8 zero bytes, the cell, 16
    // spare bytes, each word little-endian.
    static std::array<uint8_t, 40> AttackRecord(const BlocksManager::PendingAttack& attack)
    {
        std::array<uint8_t, 40> record{};
        const uint32_t words[10] = {attack.attacker[0],
                                    attack.attacker[1],
                                    static_cast<uint32_t>(attack.zero[0]),
                                    static_cast<uint32_t>(attack.zero[1]),
                                    static_cast<uint32_t>(attack.cellX),
                                    static_cast<uint32_t>(attack.cellY),
                                    attack.spare[0],
                                    attack.spare[1],
                                    attack.spare[2],
                                    attack.spare[3]};
        for (size_t i = 0; i < 10; ++i)
            NetMessages::PutU32(record.data() + 4 * i, words[i]);
        return record;
    }
    bool GetOwnView(NetworkHelper::PlayerView& view) const override
    {
        const World* world = RunningWorld();
        if (!world)
            return false;
        const vec2f centre = world->GetScreenCenterWorld();
        view.x = centre.x;
        view.y = centre.y;
        view.width = world->GetViewSize().x;
        view.height = world->GetViewSize().y;
        return true;
    }
};

// Shows the end-of-game statistics of a hosted game once its delay has passed. One timer name:
// a second end queued meanwhile replaces the first.
class EndStatisticsTimer final : public engTimer
{
public:
    explicit EndStatisticsTimer(const HLK_EndStatisticsData& data)
        : engTimer(HashString("hlk_end_statistics")), m_data(data)
    {
    }
    void OnTimer() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowHostedEndStatistics(m_data);
    }

private:
    HLK_EndStatisticsData m_data;
};

class GameHlkClientHost final : public IHLK_ClientHost
{
public:
    // The session's clock is the running game's world clock: the clock that stamps forwarded blows
    // and positions and that a joined game takes over from the host's clock answer.
    float GetSessionClock() override { return WorldClock; }
    void SetSessionClock(float clock) override { WorldClock = clock; }
    void StartNetworkWorld() override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        // The host's own client, granted its slot while the game waits after hosting from the
        // set-up window: the hosted game begins (its world made or loaded here). A joining client
        // gets an empty world that the host fills.
        if (game->GetScreenState() == GameScreens::kScreenNetworkWait && HLK_Server::Running())
            game->BeginMultiplayerGame();
        else
            game->StartNetworkWorld(false);
    }
    void ShowTutorial(const std::string& name) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowTutorial(String(name.c_str()));
    }
    std::string GetVersionText() override { return FormatVersionString(); }
    void SaveRunningGame() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->SaveGame();
    }
    void ShowJoinWaitScreen() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->FadeInWaitScreen(0.0f, 0.0f, true);
    }
    void QueueEndStatistics(const HLK_EndStatisticsData& data, float delay) override
    {
        engTimerManager::Instance()->StartTimer(new EndStatisticsTimer(data), delay, 1, true);
    }
    void ShowHostWaitScreen() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->FadeInWaitScreen(0.0f, 1.0f, true);
    }
    void EnterRecentGame(uint64_t key) override
    {
        Profile* profile = Profile::InstanceIfExists();
        if (!profile)
            return;
        std::vector<uint64_t>& games = profile->GetRecentGames();
        std::erase(games, key);
        games.insert(games.begin(), key);
        if (games.size() > 5)
            games.resize(5);
        profile->Save();
    }
    void ApplySettings(const ServerInfo& settings, bool playerSaveFound, bool host) override
    {
        (void)playerSaveFound;
        // Settings of the lowest difficulty call off an armed wave countdown.
        if (settings.difficulty == 0)
            if (HLK_MonstersWaves* waves = HLK_MonstersWaves::InstanceIfExists(); waves && waves->IsCountdownArmed())
                waves->Cancel();
        World* world = RunningWorld();
        if (host || !world)
            return;
        // The land outline for the received world, below the host's land top row (message 14).
        WorldBuilder::BuildJoinedOutline(*world);
        // A joined colony plays in the permanent-death mode: its ordinary dwarves come only as
        // the dwarves it is owed.
        if (LevelConfig* level = LevelConfig::InstanceIfExists(); level && level->GetHeader())
        {
            level->GetHeader()->secondValue = 1;
            // The joined colony researches by the host's technology mode.
            level->GetHeader()->gameKind = settings.technologyMode;
        }
        PrepareJoinedRecipes();
        world->CenterCameraOnCell(world->GetHomeCell().x, world->GetHomeCell().y);
        world->RevealCells(world->GetHomeCell(), 5);
    }
    void RemovePlayerEntities(int32_t slot) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->RemovePlayerEntities(slot);
    }
    void OnWorldComplete(bool host) override
    {
        World* world = RunningWorld();
        if (!world || host)
            return;
        // The background cells and caves came with the world: its ready step keeps them.
        world->KeepReceivedBackgrounds();
        world->OnWorldReady();
        // The server found no saved state of this player (which would have sent its dwarves):
        // the new member's colony is owed its first dwarves.
        if (const HLK_Client* client = HLK_Client::Instance(); client && !client->IsPlayerSaveFound())
            DwarfSpawner::OweStartingDwarves();
    }
    void SetGameSpeed(float speed) override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        game->SetGameSpeed(speed);
        if (FastPanelDialog* hud = game->GetHud())
            hud->UpdateSpeedIndicator();
    }
    void SetQuickSlots(const std::array<int32_t, 18>& slots) override
    {
        Game* game = Game::InstanceIfExists();
        FastPanelDialog* hud = game ? game->GetHud() : nullptr;
        if (!hud)
            return;
        for (size_t i = 0; i < slots.size(); ++i)
            hud->SetSlotQuietly(static_cast<int32_t>(i), slots[i]);
        hud->UpdateCharacterPanel();
    }
    void SetCurrentMana(float mana) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->SetMana(mana);
    }
    IHLK_ClientWorld* GetWorld() override { return RunningWorld() ? &m_world : nullptr; }

private:
    // The joined colony's recipes and technology tree made afresh for the technology mode, as a
    // new game makes them, the first colony level's technologies explored. Quiet: every player's
    // machine starts its own tree so, and the server hears of a technology once it is researched.
    static void PrepareJoinedRecipes()
    {
        PushNetworkSendSwitch();
        Reciper* book = Reciper::Instance();
        Reciper::ApplyLevelRestrictions();
        book->Init();
        book->PrepareLevelStart();
        if (Reciper::Services().GetTechMode() == RecipeServices::kOpenedTechTree)
            book->OpenAllTechnologies();
        if (Reciper::IsTechTreeMode())
            book->ExploreTechnology(1);
        PopNetworkSendSwitch();
    }

    GameHlkClientWorld m_world;
};

GameHlkClientHost s_clientHost;
const bool s_clientHostInstalled = (IHLK_ClientHost::Set(&s_clientHost), true);
} // namespace
