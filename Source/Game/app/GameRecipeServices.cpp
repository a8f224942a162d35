// The running game's services for the recipe book: the level's values, the quests, the messages,
// the drops, the notifications, the job manager's crafting queue and the library building,
// installed at program start; the world's answers to the frost folk; and the running game's side
// of the hosted game's waves.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/LibraryBehaviour.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NewTechEvent.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/SafeRef.h"
#include "core/SimpleVariant.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include <algorithm>

namespace
{
// Holds no state of its own: the level, the quests and the world are looked up anew on each call,
// so an answer follows whatever is current. Queries have a neutral answer for a missing owner, and
// actions that need one then do nothing.
class GameRecipeServices final : public RecipeServices
{
public:
    // Either the level or its header may be missing, and both cases fall back to the craft tree.
    int32_t GetTechMode() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
        return header ? header->gameKind : kCraftTree;
    }
    String GetLevelText(const char* key) const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? level->GetText(key) : String();
    }
    float GetLevelFloat(const char* key) const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level ? level->GetFloat(key) : 0.0f;
    }
    bool IsBiomeLevel() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        return level && level->Has("params/isBiome");
    }
    // Counts as level 1 while no level, or no header, is there to tell the number.
    int32_t GetLevelNumber() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
        return header ? header->levelNumber : 1;
    }
    int32_t GetCellSize() const override { return CurrentWorld ? CurrentWorld->GetCellSize() : 1; }
    void OnQuestEvent(int32_t code, const std::vector<int32_t>& arguments) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->OnEvent(code, arguments);
    }
    void StartQuest(const RecipeQuest& quest) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->StartGeneratedTask(quest);
    }
    void ActivateTechQuests(const String& key) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->ActivateTechTasks(key);
    }
    bool IsRecipeQuestActive(int32_t recipeIndex) const override
    {
        const QuestsManager* quests = QuestsManager::InstanceIfExists();
        return quests && quests->IsRecipeTaskActive(recipeIndex);
    }
    // The event is created only once there is a log to receive it, so none is left without a
    // taker.
    void NotifyNewTechnology() override
    {
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new NewTechEvent());
    }
    void AddMessage(const String& text) override { Messager::AddMessage(text, -1); }
    // A null action is passed on as an empty name, so the levels object never receives a null
    // pointer from here.
    void AddExperience(const char* action) override
    {
        if (CharLevels* levels = CharLevels::InstanceIfExists())
            levels->AddExperience(action ? action : "", -1, 1.0f);
    }
    // An index the world has no resource for drops nothing. The list of created entities is
    // demanded by the call and is not used afterwards.
    void DropResource(int32_t resourceIndex, int32_t variant, float x, float y) override
    {
        if (!CurrentWorld || !CurrentWorld->GetResource(resourceIndex))
            return;
        std::vector<DynamicEntity*> dropped;
        CurrentWorld->DropResourcesAt(dropped, resourceIndex, variant, 1, x, y, 4);
    }
    int32_t CountQueuedCrafts(int32_t product) const override
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        return jobs ? jobs->CountVoduvOrders(product) : 0;
    }
    bool HasLibrary() const override { return LibraryBehaviour::Find() != nullptr; }
    float GetLibraryRate(const TechNode& node) const override { return LibraryBehaviour::RateFor(node); }
    void ResearchLibraryNode(TechNode& node) override { LibraryBehaviour::ResearchNode(node); }
    void DropTechTreeLayout() override { TechTreeDialog::ReleaseLayout(); }
};

GameRecipeServices s_gameRecipeServices;
const bool s_recipeServicesInstalled = (Reciper::SetServices(&s_gameRecipeServices), true);

// The frost folk's world: the phase clock, the colony stock, the dropped resources, the level.
bool InstallFrostlingWorld()
{
    // These functions capture nothing and look at CurrentWorld each time they are called. That is
    // why they can be installed before any world exists and stay valid when the world is replaced.
    FrostlingWorld& folk = FrostlingWorld::Get();
    folk.phaseSeconds = [] { return CurrentWorld ? CurrentWorld->GetDayNight().GetClock().phaseTimer : 0.0f; };
    // The order of the tests matters: the stock is changed only in the last one, after the world
    // and the resource are known to exist. The answer is true only when that change by -1
    // succeeded.
    folk.takeFromStock = [](int32_t resource) {
        return CurrentWorld && CurrentWorld->GetResource(resource) &&
               CurrentWorld->ChangeResourceStock(resource, -1, true);
    };
    folk.dropAtCell = [](const vec2i& cell, int32_t resource) {
        if (!CurrentWorld || !CurrentWorld->GetResource(resource))
            return;
        std::vector<DynamicEntity*> dropped;
        CurrentWorld->DropResourceAtCell(dropped, cell.x, cell.y, resource);
        // One call may create several entities, so each of them gets owner -1 and an owner-only
        // time of 0.
        for (DynamicEntity* entity : dropped)
        {
            entity->SetOwner(-1);
            entity->SetOwnerOnlyTime(0.0f);
        }
    };
    // Gives the upper bound for the indices of freeDropCell: with 5 drops these run from 0 to 4.
    // An index is a place in the current list and not a lasting name for a drop.
    folk.dropCount = [] { return CurrentWorld ? static_cast<int32_t>(CurrentWorld->GetDroppedEntities().size()) : 0; };
    // Writes the cell only when it returns true; on false the caller's value is untouched. The
    // index is checked again here because the list may have shrunk since dropCount was asked.
    folk.freeDropCell = [](int32_t index, vec2i& cell) {
        if (!CurrentWorld || index < 0 || static_cast<size_t>(index) >= CurrentWorld->GetDroppedEntities().size())
            return false;
        const DynamicEntity* drop = CurrentWorld->GetDroppedEntities()[static_cast<size_t>(index)].Get();
        // An empty reference, an inactive entity or a collect state other than 0 rules the drop
        // out, so a false answer does not mean that the end of the list is reached.
        if (!drop || drop->GetCollectState() != 0 || !drop->IsActive())
            return false;
        const CellPos where = CurrentWorld->PointToCell(drop->GetTransform()->GetPosition());
        cell = vec2i(where.x, where.y);
        return true;
    };
    // Returns the index of the first resource collected, or -1 when there was nothing to take or
    // no world. The container list has to be passed but is not read.
    folk.takeDropAt = [](const vec2i& cell, const vec2f& hand) {
        if (!CurrentWorld)
            return -1;
        std::vector<int32_t> resources;
        std::vector<int32_t> containers;
        CurrentWorld->CollectDroppedAt(cell.x, cell.y, resources, containers, 1, hand);
        return resources.empty() ? -1 : resources.front();
    };
    folk.colonyLevel = [] {
        const CharLevels* levels = CharLevels::InstanceIfExists();
        return levels ? levels->GetLevel() : 1;
    };
    return true;
}
// The function returns true only so that it can initialise this constant, which is what makes it
// run at program start.
const bool s_frostlingWorldInstalled = InstallFrostlingWorld();
} // namespace

// The running game's side of the hosted game's waves: the grid, the day cycle, the players and
// the settings the controller reads, and the portals, creatures, effects and HUD it acts on. The
// HUD's wave bar, the living dwarves, the event log's notice, the peers' game event and the
// dwarves' cheering go through the single-player waves' services, which the game registers.
namespace
{
// Shared by the teleport effect and the portal fog, so both are drawn on the same layer.
constexpr int32_t kHlkWavesEffectLayer = 97;

CellPos HlkWavesAt(int32_t x, int32_t y) { return CellPos{x, y}; }

// The controller's counted handle on a wave creature. The object manager may destroy a creature
// at any time; the safe reference then reads as null, and the creature counts as gone where it
// last stood.
class HlkWaveCreature final : public ReferenceCount
{
public:
    // The cell is recorded at once, so that a creature destroyed before the first Get still has a
    // last cell. A null creature starts at (0, 0).
    explicit HlkWaveCreature(Creature* creature)
        : m_ref(creature), m_lastCell(creature ? creature->GetCell() : vec2i(0, 0))
    {
    }
    // Each successful call also refreshes the last cell, which is why it is not const. The cell is
    // only as recent as the last call: seen at (12, 40), then walking to (15, 40) and destroyed
    // there, the creature is still reported at (12, 40).
    Creature* Get()
    {
        Creature* creature = m_ref.Get();
        if (creature)
            m_lastCell = creature->GetCell();
        return creature;
    }
    const vec2i& LastCell() const { return m_lastCell; }

private:
    // The reference does not keep the creature alive. Counting references to this handle governs
    // the lifetime of the handle alone.
    SafeRef<Creature> m_ref;
    vec2i m_lastCell;
};

// Gives null for a null object, for an object that is not a creature handle and for a creature
// already destroyed, so callers need a single test. Going through Get, it also refreshes the
// handle's last cell.
Creature* HlkWavesCreature(ReferenceCount* object)
{
    auto* handle = dynamic_cast<HlkWaveCreature*>(object);
    return handle ? handle->Get() : nullptr;
}

// Half a cell is added to the cell's corner: with cells of 64, cell (3, 2) gives 3 * 64 + 32 = 224
// and 2 * 64 + 32 = 160.
vec2f HlkWavesCentre(const World& world, const vec2i& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    return vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
}

const LevelConfig* HlkWavesLevel() { return LevelConfig::InstanceIfExists(); }

// Connects the wave controller to the running game. The controller sees creatures and portals only
// as counted objects: a creature is wrapped in HlkWaveCreature, while a portal is the ItemEntity
// itself. Methods that take such an object back cast it to the type they need, so the two kinds
// must not be mixed up.
class GameHlkWaves final : public IHLK_WavesWorld
{
public:
    // Both must hold: the game plays the client's role and a client is actually running.
    bool HasClient() const override { return NetworkHelper::IsHLKClient() && HLK_Client::Running() != nullptr; }
    bool IsHost() const override { return HLK_Server::Instance() != nullptr; }
    bool IsCreativeGame() const override { return HLK_Client::IsCreativeGame(); }
    bool IsLowestDifficulty() const override
    {
        const LevelConfig* level = HlkWavesLevel();
        return level && level->GetHeader() && level->GetHeader()->difficulty == 0;
    }
    int32_t WaveDays() const override
    {
        // The host plays the wave frequency its host page chose.
        if (const HLK_Server* server = HLK_Server::Instance())
            return server->GetServerInfo().WaveFrequency();
        // The parameter is looked for before it is read, so that its absence gives 5 days: a level
        // that sets 3 has a wave every 3 days, and one without the entry every 5. This is reached
        // only when no server runs here.
        const LevelConfig* level = HlkWavesLevel();
        const int32_t days =
            level && level->Has("params/monstersWaveTime") ? level->GetInt("params/monstersWaveTime") : 5;
        return days;
    }
    // Only the host has the players' data, so anywhere else the list is empty.
    std::vector<int32_t> ActivePlayerLevels() const override
    {
        std::vector<int32_t> levels;
        if (const HLK_Server* server = HLK_Server::Instance())
            for (const HLK_PlayerData& player : server->GetActivePlayerData())
                levels.push_back(player.level);
        return levels;
    }
    void DayCycle(float& day, float& night, float& riseFall) const override
    {
        const Config* config = Config::Instance();
        day = config->daytime;
        night = config->nighttime;
        riseFall = config->risefalltime;
    }
    // The seconds are written on both paths, so the caller's variable is always set. Without a
    // world they are 0 and so is the phase.
    int32_t DayPhase(float& secondsInPhase) const override
    {
        const World* world = CurrentWorld;
        secondsInPhase = world ? world->GetDayNight().GetClock().phaseTimer : 0.0f;
        return world ? world->GetDayPhase() : 0;
    }
    int32_t Width() const override { return CurrentWorld ? CurrentWorld->GetWidth() : 0; }
    int32_t Height() const override { return CurrentWorld ? CurrentWorld->GetHeight() : 0; }
    int32_t Horizon() const override { return CurrentWorld ? CurrentWorld->GetHorizonRow() : 0; }
    vec2i HomeCell() const override
    {
        if (!CurrentWorld)
            return {0, 0};
        const CellPos home = CurrentWorld->GetHomeCell();
        return {home.x, home.y};
    }
    bool IsCellFilled(int32_t x, int32_t y) const override { return CurrentWorld && CurrentWorld->IsCellFilled(x, y); }
    // Without a world each cell counts as blocked, whereas IsCellFilled and HasFrontBlock answer
    // false. Nothing can then be taken for a free place to stand.
    bool IsCellBlocked(int32_t x, int32_t y) const override
    {
        return !CurrentWorld || CurrentWorld->IsCellBlocked(x, y, false, false, HlkWavesAt(x, y));
    }
    bool HasFrontBlock(int32_t x, int32_t y) const override
    {
        return CurrentWorld && CurrentWorld->HasFrontBlock(x, y);
    }
    bool InRoom(int32_t x, int32_t y) const override
    {
        const Houses* houses = CurrentWorld ? CurrentWorld->GetHouses() : nullptr;
        return houses && houses->FindRoomAt(HlkWavesAt(x, y)) != nullptr;
    }
    // Asks for built rooms only, while InRoom accepts whatever room FindRoomAt finds at the cell.
    bool InBuiltRoom(int32_t x, int32_t y) const override
    {
        const Houses* houses = CurrentWorld ? CurrentWorld->GetHouses() : nullptr;
        return houses && houses->FindBuiltRoomAt(HlkWavesAt(x, y)) != nullptr;
    }
    int32_t WaterFifths(int32_t x, int32_t y) const override
    {
        return CurrentWorld ? Water::GetWaterLevel(*CurrentWorld, HlkWavesAt(x, y)) : 0;
    }
    // Without a world the cell comes back unchanged, so the result alone does not prove that the
    // cell is free.
    vec2i NearestFreeCell(const vec2i& cell, int32_t radius) const override
    {
        if (!CurrentWorld)
            return cell;
        const CellPos found = FindNearestFreeCell(CurrentWorld, HlkWavesAt(cell.x, cell.y), static_cast<float>(radius));
        return {found.x, found.y};
    }
    // The level's pair is read as x for the low bound and y for the high one, and is passed on
    // unsorted. Without the entry the range is 20 to 30.
    void PortalOffset(int32_t& low, int32_t& high) const override
    {
        const LevelConfig* level = HlkWavesLevel();
        const vec2i offset = level && level->Has("params/monstersWavePortalOffset")
                                 ? level->GetVec2i("params/monstersWavePortalOffset")
                                 : vec2i(20, 30);
        low = offset.x;
        high = offset.y;
    }
    // Collects the warehouses first and the fake ones after them, so the order of the list also
    // shows which kind comes first.
    std::vector<vec2i> WarehouseCells() const override
    {
        std::vector<vec2i> cells;
        if (!CurrentWorld)
            return cells;
        for (int32_t property :
             {static_cast<int32_t>(Prop_hearthlink_warehouse), static_cast<int32_t>(Prop_hearthlink_warehouse_fake)})
            for (const ItemEntity* entity : CurrentWorld->CollectItemEntities(property))
                cells.push_back(entity->GetCellPos());
        return cells;
    }
    // The entries store a cell as a single index, which only the current world can turn back into
    // a column and a row. Without a world the history is therefore empty even if entries exist.
    std::vector<std::pair<float, vec2i>> CrashHistory() const override
    {
        std::vector<std::pair<float, vec2i>> history;
        const CrashVisitHistory* crashes = CrashVisitHistory::InstanceIfExists();
        if (!crashes || !CurrentWorld)
            return history;
        for (const CrashVisitHistory::Entry& entry : crashes->GetEntries())
        {
            const CellPos cell = CurrentWorld->IndexToCell(entry.index);
            history.emplace_back(entry.time, vec2i(cell.x, cell.y));
        }
        return history;
    }
    float GameTime() const override { return WorldClock; }
    // The services of the single-player waves are optional function objects. Calling an empty
    // std::function throws, so each is tested first; here an unset one gives level 1.
    int32_t ColonyLevel() const override
    {
        return MonstersWaves::GetServices().colonyLevel ? MonstersWaves::GetServices().colonyLevel() : 1;
    }
    int32_t PlanetId() const override
    {
        const LevelConfig* level = HlkWavesLevel();
        return level ? level->GetPlanetIndex() : -1;
    }
    bool IsCreatureEnabled(const String& kind) const override
    {
        return MonstersManager::Instance()->IsCreatureEnabled(HashString(kind));
    }
    // The definition stays null when there is no loader or the kind is unknown, and 0 is the
    // default for the speed. SpawnCreature treats 0 as an order to leave the creature's speed
    // alone.
    int32_t CreatureWalkSpeed(const String& kind) const override
    {
        XmlLoader* loader = XmlLoader::InstanceIfExists();
        const TiXmlElement* definition = nullptr;
        if (loader)
            if (TiXmlElement* const* found = loader->creatureIndex.Find(HashString(kind)))
                definition = *found;
        return XmlParam::ReadInt(definition, "params/walk_speed", 0);
    }
    bool IsBloodMoon() const override { return Blackboard::GetValue(HashString("bloodmoon_active")).AsBool(false); }
    int32_t CountLivingWorkers() const override
    {
        return MonstersWaves::GetServices().countLivingWorkers ? MonstersWaves::GetServices().countLivingWorkers() : 0;
    }
    // Returns a new handle that nothing here holds on to, so the caller has to take the reference.
    // Null means that no creature was created.
    ReferenceCount* SpawnCreature(const String& kind, const vec2i& cell, int32_t walkSpeed, float lifeTime,
                                  const vec2i& target) override
    {
        Creature* creature = MonstersManager::Instance()->CreateCreature(kind, cell, false, nullptr);
        if (!creature)
            return nullptr;
        // A speed of 0 or less keeps the one the creature was created with.
        if (walkSpeed > 0)
            creature->SetWalkSpeed(walkSpeed);
        creature->SetBornInPortal(true);
        creature->SetLifeTime(lifeTime);
        // The target is used twice: it is stored as the creature's portal target, and the walk
        // towards it starts at once.
        creature->SetPortalTarget(target);
        creature->WalkTo(target, true);
        return new HlkWaveCreature(creature);
    }
    bool IsCreatureGone(ReferenceCount* object) const override
    {
        const Creature* creature = HlkWavesCreature(object);
        if (!creature || creature->IsDying())
            return true;
        const float left = creature->GetLifeTime();
        // A creature close to its end already counts as gone: with 2.5 left it is gone, with 3.0
        // it is not. The value -1 has to be excluded first, since it is below 3 as well and would
        // make such a creature gone from the start.
        return left != -1.0f && left < 3.0f;
    }
    vec2i CreatureCell(ReferenceCount* object) const override
    {
        auto* handle = dynamic_cast<HlkWaveCreature*>(object);
        if (!handle)
            return {0, 0};
        // Called only for its side effect: it updates the last cell if the creature still exists.
        // For a destroyed creature the cell seen last is returned.
        handle->Get();
        return handle->LastCell();
    }
    // A creature that is already dying is left to finish, and one that no longer exists is
    // skipped.
    void DismissCreature(ReferenceCount* object) override
    {
        if (Creature* creature = HlkWavesCreature(object); creature && !creature->IsDying())
            creature->Dismiss();
    }
    void PlayTeleport(const vec2i& cell) override
    {
        if (!CurrentWorld)
            return;
        const vec2f centre = HlkWavesCentre(*CurrentWorld, cell);
        Effecter::Instance()->Play("portal_telep", &centre, false, false, 2.0f, kHlkWavesEffectLayer, 0.0f, false,
                                   false, 0.0f, 0.0f);
        Sounds::Instance()->Play(String("monster_teleport"), centre, vec2f(0.0f, 0.0f));
    }
    // The returned entity and the fog number are separate results. If the world has no portal item
    // the entity is null, yet the fog, the sound, the notice and the game event still happen, so
    // null does not mean that nothing was started.
    ReferenceCount* OpenPortal(const vec2i& cell, float fogLife, float fogEnd, int32_t& fog) override
    {
        World* world = CurrentWorld;
        // Set before the first return, so that the caller never reads an unset number when there
        // is no world.
        fog = -1;
        if (!world)
            return nullptr;
        ItemEntity* entity = nullptr;
        if (Item* portal = world->FindItemWithProperty(Prop_hell_portal))
            entity = world->CreateItemEntity(portal, HlkWavesAt(cell.x, cell.y), nullptr, -1);
        fog = PlayFog(*world, cell, fogLife, fogEnd);
        Sounds::Instance()->Play(String("monster_portal"), HlkWavesCentre(*world, cell), vec2f(0.0f, 0.0f));
        if (MonstersWaves::GetServices().announceGroup)
            MonstersWaves::GetServices().announceGroup(cell);
        NetworkHelper::HostSendGameEvent(4, static_cast<float>(cell.x), static_cast<float>(cell.y), 0);
        return entity;
    }
    // Finds a portal that already stands in the cell instead of creating one. Only the fog is
    // started again; the sound, the notice and the game event of OpenPortal are not repeated. The
    // fog plays even when no portal is found and null is returned.
    ReferenceCount* ReattachPortal(const vec2i& cell, float fogLife, float fogEnd, int32_t& fog) override
    {
        World* world = CurrentWorld;
        fog = -1;
        if (!world)
            return nullptr;
        fog = PlayFog(*world, cell, fogLife, fogEnd);
        for (ItemEntity* entity : world->CollectItemEntities(Prop_hell_portal))
            if (entity->GetCellPos() == cell)
                return entity;
        return nullptr;
    }
    // Expects the number that OpenPortal or ReattachPortal wrote to its fog argument.
    void StopFog(int32_t fog) override
    {
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->StopWithFade(fog, 0, 3);
    }
    // A null object fails the cast and is ignored, so the result of OpenPortal can be passed on
    // without a test.
    void VanishPortal(ReferenceCount* object) override
    {
        if (ItemEntity* entity = dynamic_cast<ItemEntity*>(object))
            entity->Vanish();
    }
    void RemovePortal(ReferenceCount* object) override
    {
        if (ItemEntity* entity = dynamic_cast<ItemEntity*>(object))
            entity->MarkRemoved();
    }
    void DropRune(const vec2i& cell) override
    {
        World* world = CurrentWorld;
        const std::vector<VoduvResource*> runes = VoduvResource::ListWithProperty(Prop_rune);
        // The empty list has to be ruled out before the draw, because the random index must lie
        // below the size: with 4 runes it may be 0 to 3, and with none there is no valid index.
        if (!world || runes.empty())
            return;
        const VoduvResource* rune = runes[static_cast<size_t>(Random::Int(static_cast<int>(runes.size())))];
        std::vector<DynamicEntity*> dropped;
        world->DropResourceAtCell(dropped, cell.x, cell.y, rune->index);
    }
    void SetWaveBar(bool visible, float seconds, float fill) override
    {
        if (MonstersWaves::GetServices().setWaveBar)
            MonstersWaves::GetServices().setWaveBar(visible, seconds, fill);
    }
    void OnWaveRepelled() override
    {
        if (MonstersWaves::GetServices().cheerWorkers)
            MonstersWaves::GetServices().cheerWorkers();
    }
    void SetWaveAchievement() override { StoreAchievements::SetAchievement("ACH_MONSTERS_WAVE"); }
    void Log(const std::string& line) override { CoreServices::Log(2, line); }
    std::vector<vec2i> TotemTargets() const override
    {
        std::vector<vec2i> targets;
        if (const World* world = CurrentWorld)
            MonstersWaves::AppendTotemTargets(*world, targets);
        return targets;
    }
    // The counterpart of CreatureForSavedIndex: one turns a handle into an index for the save, the
    // other turns the index back into a handle. A creature that no longer exists gives -1.
    int32_t SavedIndexOf(ReferenceCount* object) const override
    {
        const Creature* creature = HlkWavesCreature(object);
        return creature ? MonstersManager::Instance()->SavedIndexOf(creature) : -1;
    }
    // Makes a new handle on each call, so two handles may stand for the same creature and
    // comparing their pointers does not tell whether the creature is the same.
    ReferenceCount* CreatureForSavedIndex(int32_t index) const override
    {
        Creature* creature = MonstersManager::Instance()->CreatureForSavedIndex(index);
        return creature ? new HlkWaveCreature(creature) : nullptr;
    }

private:
    // Returns the effect's number, which is what StopFog needs later to end this fog.
    static int32_t PlayFog(const World& world, const vec2i& cell, float life, float end)
    {
        const vec2f centre = HlkWavesCentre(world, cell);
        return Effecter::Instance()->Play("fog", &centre, false, false, life, kHlkWavesEffectLayer, 0.0f, false, false,
                                          0.0f, end);
    }
};

GameHlkWaves s_hlkWavesWorld;
// Registers the object during static initialisation. The controller keeps a plain pointer to it,
// which is fine because the object lives until the program ends.
[[maybe_unused]] const bool s_hlkWavesInstalled = (HLK_MonstersWaves::SetWorld(&s_hlkWavesWorld), true);
} // namespace
