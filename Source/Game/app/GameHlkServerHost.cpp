// The running game's answers to the second layer's server: the stock of the shared warehouse,
// the game speed the host asks for, the creatures' network messages, the wave controller's
// timers, the tutorial, a player's rain spell, the scheduling of a wave, the wave level and
// whether the wave countdown runs; the creatures and dwarves, the burning cells and the game speed
// a joining player is sent; a player's dwarves in its player file; which player runs a creature.
// Not yet done here: the weather's and water's pending event lists, water
// raised by a game event, placing entities by template hash, the lobby's play time and the
// extra-dwarf allowance; the world and its managers keep none of these yet, so the server asks
// and nothing answers.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameHlkClientHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/NetAnnouncements.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldEditState.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{
// The creatures of this type category are not sent with the world.
constexpr int32_t kSentWithoutCategory = 0x2000;
// The most units a removed player's belongings drop as.
constexpr size_t kMostDroppedUnits = 1000000;
// A dropped entity: its id, its 91-byte state record and its resource.
constexpr uint8_t kDroppedEntity = 25;
constexpr uint32_t kDroppedEntitySize = 96;
// A placed entity made: its id and its 82-byte record.
constexpr uint8_t kPlacedEntity = 34;
constexpr uint32_t kPlacedEntitySize = 83;
// A returning player's dwarf, made on that player's machine.
constexpr uint8_t kPlayerDwarf = 78;
constexpr uint32_t kPlayerDwarfSize = 205;
// The skills a returning dwarf carries.
constexpr size_t kSentSkills = 3;

class GameHlkServerHost final : public IHLK_ServerHost
{
public:
    bool TakeSpeedChange(float& speed) override
    {
        Game* game = Game::InstanceIfExists();
        if (!game || game->GetRequestedSpeed() == game->GetGameSpeed())
            return false;
        speed = game->GetRequestedSpeed();
        game->SetGameSpeed(speed);
        return true;
    }
    // The answer to a clock request: the world clock that stamps damage and position messages,
    // with the time spent in the world's day phase and the phase.
    void GetClock(float& clock, float& phaseTime, int32_t& dayPhase) override
    {
        clock = WorldClock;
        const World* world = CurrentWorld;
        phaseTime = world ? world->GetDayNight().GetClock().phaseTimer : 0.0f;
        dayPhase = world ? world->GetDayPhase() : 0;
    }
    bool GetWorldSnapshot(HLK_WorldSnapshot& out) override
    {
        World* world = CurrentWorld;
        if (!world || world->GetWidth() < 1 || world->GetHeight() < 1)
            return false;
        // The client finds each block type by its name's hash.
        for (const std::shared_ptr<BlockType>& type : world->GetBlockTypes())
            out.blockTypes.push_back(type ? type->name.Hash() : 0);
        out.width = world->GetWidth();
        out.height = world->GetHeight();
        out.cells = world->GetCells().data();
        out.cellCount = world->GetCells().size();
        out.background = world->GetBackgroundCells().data();
        out.backgroundCount = world->GetBackgroundCells().size();
        float clock = 0.0f;
        GetClock(clock, out.phaseTime, out.dayPhase);
        out.dayPhase = world->GetDayPhase();
        // A row below 0 or past 255 does not fit the byte: the nearest that does.
        out.landTop = static_cast<uint8_t>(std::clamp(world->GetLandTopRow(), 0, 255));
        out.secondX = world->GetShopCell().x;
        out.secondY = world->GetShopCell().y;
        out.homeX = world->GetHomeCell().x;
        out.homeY = world->GetHomeCell().y;
        // The parallax regions with the set each draws, for the joiner's background caves.
        const std::vector<BBox>& regions = world->GetParallaxRegions();
        for (size_t i = 0; i < regions.size(); ++i)
        {
            const BBox& box = regions[i];
            out.regions.push_back(HLK_WorldRegion{box.GetMin().x, box.GetMin().y, box.GetMax().x, box.GetMax().y,
                                                  world->GetParallaxRegionSet(i)});
        }
        // The portal-area cells, each a message 96.
        for (const CellPos& cell : world->GetLairs())
            out.pairs.emplace_back(cell.x, cell.y);
        // The trees, each a message 103 naming its trunk's column and lowest row: the joiner
        // finds the trunk in the cells it was sent.
        if (const Trees* trees = world->GetTrees())
            for (const TreeRec& tree : trees->GetRecords())
                out.trees.emplace_back(tree.x, tree.y);
        for (const VoduvResource& resource : world->GetResources())
            out.resources.push_back(HLK_WorldStock{resource.index, resource.GetStockCount()});
        return true;
    }
    // The creatures as made here (43) with their packed state (50) and network parameters (58),
    // the dwarves with their appearance (31), state (29) and position (28), the dropped entities
    // (25) and the placed entities (34). A creature's state goes with it only when its state index
    // lies inside its list of state objects; the creatures keep their states as codes, with no
    // such list, so none goes.
    void CollectWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out) override
    {
        std::vector<int32_t> sendTypes;
        CollectTypedWorldObjects(slot, out, sendTypes);
    }
    void CollectTypedWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out,
                                  std::vector<int32_t>& sendTypes) override
    {
        if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (Creature* creature : creatures->GetCreatures())
            {
                if (!creature || creature->IsType(kSentWithoutCategory))
                    continue;
                const uint64_t id = creature->GetNetworkId();
                const vec2f at = creature->GetPosition();
                out.push_back(NetAnnouncements::CreatureMade(id, creature->GetCreatureName().Text().c_str(),
                                                             NetworkHelper::GetLocalPlayerIndex(), at.x, at.y));
                uint8_t packed[NetAnnouncements::kCreatureStateBytes] = {};
                const size_t length = creature->WriteNetState(packed, sizeof packed);
                if (NetMessages::Buffer state = NetAnnouncements::CreatureState(id, packed, length); state.bytes)
                    out.push_back(std::move(state));
                creature->CollectParamMessages(out);
            }
        const float clock = WorldClock;
        // The colony's dwarves, then the copies of the other joined players' dwarves. A copy of
        // the joining player's own dwarf stays back: that player's file brings the dwarf itself,
        // and a copy of the same id made first would leave it with two.
        if (const AIManager* jobs = AIManager::InstanceIfExists())
            for (const std::vector<Worker*>* list : {&jobs->GetWorkers(), &jobs->GetRemoteWorkers()})
                for (Worker* dwarf : *list)
                {
                    if (!dwarf || (list != &jobs->GetWorkers() && dwarf->GetOwnerPlayerIndex() == slot))
                        continue;
                    const uint64_t id = dwarf->GetNetworkId();
                    std::array<uint8_t, Worker::kAppearanceRecordSize> record{};
                    // Made on the receiver, as the dwarf's own first announcement is.
                    dwarf->FillAppearanceRecord(1, 0, record);
                    out.push_back(NetAnnouncements::DwarfAppearance(id, record.data()));
                    // The dwarf's state, reported running as every character's is.
                    out.push_back(NetAnnouncements::ObjectState(id, static_cast<uint8_t>(dwarf->GetState()), true));
                    const vec2f at = dwarf->GetPosition();
                    out.push_back(NetAnnouncements::PositionRecord(clock, id, at.x, at.y));
                }
        if (const World* world = CurrentWorld)
        {
            // The dropped entities: each one's state record and its resource.
            for (const Ref<DynamicEntity>& dropped : world->GetDroppedEntities())
            {
                if (!dropped || dropped->IsRemoved())
                    continue;
                NetMessages::Buffer message = NetMessages::MakeMessage(kDroppedEntity, kDroppedEntitySize);
                const std::array<uint8_t, DynamicEntity::kNetStateSize> state = dropped->GetNetState();
                std::copy(state.begin(), state.end(), message.bytes.get() + 1);
                NetMessages::PutU32(message.bytes.get() + 1 + DynamicEntity::kNetStateSize,
                                    static_cast<uint32_t>(dropped->GetResource()));
                out.push_back(std::move(message));
            }
            sendTypes.resize(out.size(), Store::kSendReliable);
            CollectPlacedEntities(*world, slot, out, sendTypes);
        }
        sendTypes.resize(out.size(), Store::kSendReliable);
    }
    // The placed entities (34) as the joining slot's player sees them: its own copies under the
    // template's own name, another player's under the "_fake" copy, each under its own name when
    // no such template exists; signs, warnings and the opponent's home stay here.
    // Each goes buffered but the one of the list's last entry, which flushes the run; each sent
    // entity is marked as sent.
    static void CollectPlacedEntities(const World& world, int32_t slot, std::vector<NetMessages::Buffer>& out,
                                      std::vector<int32_t>& sendTypes)
    {
        static const HashString kEnemyHome("home_enemy");
        const std::vector<Ref<ItemEntity>>& entities = world.GetItemEntities();
        for (size_t i = 0; i < entities.size(); ++i)
        {
            const Ref<ItemEntity>& entity = entities[i];
            const Item* item = entity ? entity->GetItem() : nullptr;
            if (!item || entity->IsRemoved() || item->HasProperty(Prop_sign) || item->HasProperty(Prop_beware) ||
                item->name == kEnemyHome)
                continue;
            const std::string own(item->name.Text().c_str());
            std::string shown = own + "_fake";
            if (entity->GetOwner() == slot)
            {
                const size_t fake = own.rfind("_fake");
                shown = fake == std::string::npos ? own : own.substr(0, fake);
            }
            const Item* template_ = world.FindItem(HashString(shown.c_str()));
            WorldEntityChange change;
            change.id = entity->GetIdentifier();
            change.kind = WorldEntityChange::kCreated;
            change.owner = entity->GetOwner();
            change.templateHash = (template_ ? template_->name : item->name).Hash();
            change.x = entity->GetTransform()->GetPosition().x;
            change.y = entity->GetTransform()->GetPosition().y;
            change.value = entity->GetBlockIndex();
            const std::array<uint8_t, 82> record = GameHlkWorldChanges::EntityRecord(world, change);
            NetMessages::Buffer message = NetMessages::MakeMessage(kPlacedEntity, kPlacedEntitySize);
            std::copy(record.begin(), record.end(), message.bytes.get() + 1);
            entity->SetNetSent(true);
            out.push_back(std::move(message));
            sendTypes.push_back(i + 1 == entities.size() ? Store::kSendReliable : Store::kSendReliableWithBuffering);
        }
    }
    // The leaving player's copies of portals go, and the creatures its machine ran are run here.
    void OnPlayerLeft(int32_t slot) override
    {
        if (const World* world = CurrentWorld)
            for (const Ref<ItemEntity>& entity : world->GetItemEntities())
                if (entity && entity->GetOwner() == slot && entity->HasProperty(Prop_magic_portal_fake))
                    entity->MarkRemoved();
        if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (Creature* creature : creatures->GetCreatures())
                if (creature && creature->IsNetworkReplica() && creature->GetOwnerPlayerIndex() == slot)
                    ReleaseControl(*creature);
    }
    // A creature that another player's machine ran (a network copy here, under that player's
    // index) is given up by that player: this machine runs it from now on.
    static void ReleaseControl(Creature& creature)
    {
        creature.SetNetworkReplica(false);
        creature.SetOwnerPlayerIndex(NetworkHelper::GetLocalPlayerIndex());
    }
    // A removed player's warehouses, staging and portals go, and what it held drops as packs at
    // its last warehouse, else at the home cell's centre. Not done yet: the return of the slot's
    // blocks of kind 34 (the block registry keeps no such kind).
    void RemovePlayerBelongings(int32_t slot, const std::vector<HLK_PersonalResource>& resources) override
    {
        const World* world = CurrentWorld;
        if (!world)
            return;
        const float size = static_cast<float>(world->GetCellSize());
        vec2f drop(static_cast<float>(world->GetHomeCell().x) * size + size * 0.5f,
                   static_cast<float>(world->GetHomeCell().y) * size + size * 0.5f);
        for (const Ref<ItemEntity>& entity : world->GetItemEntities())
        {
            if (!entity || entity->GetOwner() != slot)
                continue;
            if (entity->HasProperty(Prop_hearthlink_warehouse) || entity->HasProperty(Prop_hearthlink_warehouse_fake))
            {
                drop = entity->GetTransform()->GetPosition();
                entity->MarkRemoved();
            }
            else if (entity->HasProperty(Prop_staging) || entity->HasProperty(Prop_magic_portal))
                entity->MarkRemoved();
        }
        std::vector<int32_t> units;
        for (const HLK_PersonalResource& entry : resources)
        {
            const VoduvResource* resource = VoduvResource::Get(entry.resourceId);
            if (!resource || resource->HasProperty(Prop_comfort) || resource->HasProperty(Prop_skill_scroll) ||
                resource->HasProperty(Prop_magic) || resource->HasProperty(Prop_infinity_count) ||
                resource->HasProperty(Prop_hearthlink_warehouse))
                continue;
            // A count a peer sent is bounded by what one drop can hold.
            const size_t room = kMostDroppedUnits - units.size();
            const size_t count = std::min(static_cast<size_t>(std::max(entry.count, 0)), room);
            if (count < static_cast<size_t>(std::max(entry.count, 0)))
                CoreServices::Log(CoreServices::kError, "A removed player's stock beyond one drop is not dropped");
            units.insert(units.end(), count, resource->index);
        }
        if (!units.empty())
            HLK_CargoController::Get().ThrowExports(std::move(units), drop);
    }
    // Each dwarf the slot's player owns: its kind (the definition it was made from), then its
    // own saved record. Another player's dwarves are this machine's copies of them, kept in the
    // job system's list of remote dwarves.
    int32_t WritePlayerDwarves(int32_t slot, IByteStream& out) override
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (!jobs)
            return 0;
        int32_t count = 0;
        for (const std::vector<Worker*>* list : {&jobs->GetWorkers(), &jobs->GetRemoteWorkers()})
            for (Worker* dwarf : *list)
            {
                if (!dwarf || dwarf->GetOwnerPlayerIndex() != slot)
                    continue;
                if (!FileUtils::WriteString(out, std::string(dwarf->GetCreatureName().Text().c_str())))
                    return -1;
                dwarf->SaveState(out);
                ++count;
            }
        return count;
    }
    // A dwarf of a player file: a dwarf of the kind, not listed with the colony's, reads its own
    // record and gives the message that makes it on the player's machine; it goes again at once.
    bool ReadPlayerDwarf(const std::string& kind, IByteStream& in, int32_t slot, NetMessages::Buffer& message) override
    {
        World* world = CurrentWorld;
        if (!world || kind.empty())
            return false;
        auto* dwarf = new Worker(String(kind), world);
        // As a dwarf of the world file: the kind's parameters (a kind without a definition keeps
        // the dwarf's defaults), then the record.
        dwarf->LoadParams();
        const bool ok = dwarf->LoadState(in);
        if (ok)
            message = PlayerDwarfMessage(*dwarf, slot);
        else
            CoreServices::Log(CoreServices::kError, "A dwarf of kind \"" + kind + "\" in a player file does not read");
        // The object manager deletes what it holds; without one the dwarf is nobody's.
        if (GameObjectManager::InstanceIfExists())
            GameObject::Destroy(dwarf);
        else
            delete dwarf;
        return ok;
    }
    // Message 78: the dwarf's id; its body (soul state, health, greatest health, whether it waits
    // to come back, and 1.0); its death number and whole age; its appearance record (the one
    // message 31 carries) as the slot's; its position; its first three skills (name hash and
    // value); the owner slot.
    static NetMessages::Buffer PlayerDwarfMessage(Worker& dwarf, int32_t slot)
    {
        NetMessages::Buffer message = NetMessages::MakeMessage(kPlayerDwarf, kPlayerDwarfSize);
        uint8_t* m = message.bytes.get();
        NetMessages::PutU64(m + 1, dwarf.GetNetworkId());
        NetMessages::PutU32(m + 17, static_cast<uint32_t>(dwarf.GetSoulState()));
        NetMessages::PutF32(m + 21, dwarf.GetHealth());
        NetMessages::PutF32(m + 25, dwarf.GetMaxHealth());
        m[29] = dwarf.IsWaitingToRespawn() ? 1 : 0;
        NetMessages::PutF32(m + 33, 1.0f);
        NetMessages::PutU32(m + 41, static_cast<uint32_t>(dwarf.GetDeathNumber()));
        NetMessages::PutU32(m + 45, static_cast<uint32_t>(static_cast<int32_t>(dwarf.GetAge())));
        dwarf.SetOwnerPlayerIndex(slot);
        std::array<uint8_t, Worker::kAppearanceRecordSize> record{};
        dwarf.FillAppearanceRecord(1, 0, record);
        std::copy(record.begin(), record.end(), m + 49);
        const vec2f at = dwarf.GetPosition();
        NetMessages::PutF32(m + 169, at.x);
        NetMessages::PutF32(m + 173, at.y);
        const std::vector<SkillEntry>& skills = dwarf.GetSkills().GetEntries();
        for (size_t i = 0; i < kSentSkills && i < skills.size(); ++i)
        {
            const SkillDefinition* definition = skills[i].definition;
            NetMessages::PutU32(m + 177 + 4 * i, definition ? HashName(definition->name) : 0);
            NetMessages::PutF32(m + 189 + 4 * i, skills[i].value.Get());
        }
        NetMessages::PutU32(m + 201, static_cast<uint32_t>(slot));
        return message;
    }
    void CollectBurningCells(std::vector<NetMessages::Buffer>& out) override
    {
        const FireManager* fires = FireManager::InstanceIfExists();
        if (!fires)
            return;
        std::vector<FireManager::GameEvent> events;
        fires->AppendWorldEvents(events);
        for (const FireManager::GameEvent& event : events)
        {
            NetMessages::Buffer message = NetMessages::MakeMessage(
                FireManager::kGameEventMessage, static_cast<uint32_t>(FireManager::kGameEventMessageSize));
            FireManager::WriteGameEvent(event, message.bytes.get());
            out.push_back(std::move(message));
        }
    }
    float GetAppliedSpeed() override
    {
        const Game* game = Game::InstanceIfExists();
        return game ? game->GetGameSpeed() : IHLK_ServerHost::GetAppliedSpeed();
    }
    bool GetStock(int32_t index, int32_t& stock, int32_t& resourceId) override
    {
        const VoduvResource* resource = VoduvResource::Get(index);
        if (!resource)
            return false;
        stock = resource->GetStockCount();
        resourceId = resource->index;
        return true;
    }
    void SetStock(int32_t index, int32_t stock) override
    {
        if (VoduvResource* resource = VoduvResource::Get(index))
            resource->SetStockCount(stock);
    }
    bool ApplyCreatureMessage(uint64_t creatureId, const uint8_t* data, uint32_t size) override
    {
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        IEnemyBase* creature = registry && creatureId != 0 ? registry->FindById(creatureId) : nullptr;
        return creature && creature->HandleNetMessage(data, size);
    }
    // A creature is under a player's control while it is a network copy here: that player's
    // machine runs it.
    HLK_CreatureControl GetCreatureControl(uint64_t creatureId) override
    {
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        IEnemyBase* found = registry && creatureId != 0 ? registry->FindById(creatureId) : nullptr;
        HLK_CreatureControl control;
        control.found = found != nullptr;
        if (const auto* creature = dynamic_cast<const Creature*>(found))
        {
            control.networked = creature->IsNetworkReplica();
            control.ownerSlot = creature->GetOwnerPlayerIndex();
        }
        return control;
    }
    void ReleaseCreatureControl(uint64_t creatureId) override
    {
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        if (auto* creature =
                dynamic_cast<Creature*>(registry && creatureId != 0 ? registry->FindById(creatureId) : nullptr))
            ReleaseControl(*creature);
    }
    void ScheduleWave() override { HLK_MonstersWaves::Instance()->ScheduleWave(); }
    bool IsWaveArmed() override
    {
        const HLK_MonstersWaves* waves = HLK_MonstersWaves::InstanceIfExists();
        return waves && waves->IsCountdownArmed();
    }
    // The colony level from which waves come: the level description's; none without one.
    int32_t GetWaveLevel() override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? level->GetInt("params/monstersWaveLevel") : IHLK_ServerHost::GetWaveLevel();
    }
    void GetWaveCountdown(float& timeLeft, float& length) override
    {
        const HLK_MonstersWaves* waves = HLK_MonstersWaves::InstanceIfExists();
        timeLeft = waves ? waves->GetNextWaveTime() : -1.0f;
        length = waves ? waves->GetSecondTimer() : 0.0f;
    }
    void ShowTutorial(const std::string& name) override { IHLK_ClientHost::Get().ShowTutorial(name); }
    // The weather refuses a short spell or one outside the grid (and logs it).
    void SummonRain(const uint8_t* data, uint32_t size) override
    {
        if (Weather* weather = Weather::InstanceIfExists())
            weather->ApplySpellMessage(data, size);
    }
};

GameHlkServerHost s_serverHost;
[[maybe_unused]] const bool kServerHostInstalled = (IHLK_ServerHost::Set(&s_serverHost), true);
} // namespace
