// What the minimap reads of the running game: the current world's grid and view, the colony's
// dwarves and portals, and the camera moves of the running game. Installed before the program's
// entry runs, so the minimap always reads the game that is current.
// Not yet here: the home cell, the base cells and the job manager's second list of
// creatures, whose owners do not keep them yet (the map shows none of them), and the level's
// default background colour (hidden cells show black).
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

namespace
{
class GameMiniMapWorld final : public IMiniMapWorld
{
public:
    int32_t GetMapWidth() const override { return CurrentWorld->GetWidth(); }
    int32_t GetMapHeight() const override { return CurrentWorld->GetHeight(); }
    int32_t GetMapCellSize() const override { return CurrentWorld->GetCellSize(); }
    int32_t GetMapHorizonRow() const override { return CurrentWorld->GetHorizonRow(); }
    Cell GetMapCell(int32_t x, int32_t y) const override
    {
        const World* world = CurrentWorld;
        Cell cell;
        cell.hidden = world->TestCellFlags(x, y, CellFlags::kHidden);
        if (const BlockType* front = world->GetFrontBlock(x, y); front && !front->through)
        {
            cell.solidFront = true;
            cell.iceFront = front->HasAnyPropertyOrBase({Prop_ice, Prop_biome_ice});
        }
        if (const BlockType* back = world->GetBackBlock(x, y); back && !back->through)
            cell.solidBack = true;
        return cell;
    }
    Color3i GetMapHiddenColour() const override { return Color3i(0, 0, 0); }
    vec2f GetMapCameraOffset() const override { return CurrentWorld->GetCameraOffset(); }
    vec2f GetMapViewSize() const override { return CurrentWorld->GetViewSize(); }
    bool GetMapHomeCell(vec2i& cell) const override
    {
        (void)cell;
        return false;
    }
    bool GetMapBaseCell(int32_t index, vec2i& cell) const override
    {
        (void)index, (void)cell;
        return false;
    }
    bool IsMapNetworkGame() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game && game->IsNetworkGame();
    }
    bool HasMapAuthority() const override { return !NetworkHelper::IsRemoteClient(); }
    void CollectMapCreatures(std::vector<Creature>& creatures) const override { (void)creatures; }
    void CollectMapDwarves(std::vector<Creature>& dwarves) const override
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        if (!jobs)
            return;
        for (const Worker* worker : jobs->GetWorkers())
            if (worker)
            {
                Creature dwarf;
                dwarf.position = worker->GetTransform()->GetPosition();
                dwarf.activity = worker->GetActivity();
                dwarves.push_back(dwarf);
            }
    }
    void CollectMapTemples(std::vector<vec2f>& temples) const override
    {
        for (const TempleEntity* temple : TempleEntity::GetAll())
            if (temple->IsOnMap() && temple->GetWorld() == CurrentWorld)
                temples.push_back(temple->GetTransform()->GetPosition());
    }
    void CollectMapPortals(std::vector<vec2i>& portals) const override
    {
        for (const Ref<ItemEntity>& entity : CurrentWorld->GetItemEntities())
            if (entity && entity->HasProperty(Prop_hell_portal))
                portals.push_back(entity->GetCellPos());
    }
    void ScrollMapCameraTo(const vec2f& point, bool force) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ScrollCameraTo(point, force);
    }
    void CenterMapCameraAt(const vec2f& point) override { CurrentWorld->CenterCameraAt(point); }
};

IMiniMapWorld* CurrentMiniMapWorld()
{
    static GameMiniMapWorld s_world;
    return CurrentWorld ? &s_world : nullptr;
}

[[maybe_unused]] const bool s_installed = (MiniMap::SetWorldSource(&CurrentMiniMapWorld), true);
} // namespace
