// Resources laid on tables in small piles, and the player using a cell: doors, the animal trap and
// the static portal standing there, and the crasher-mode cheat.
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldQuestEvents.h"

#include "Source/Game/buildings/StaticPortalEntity.h"
#include "Source/Game/creatures/AnimalTrapEntity.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cmath>

namespace
{
// The state value of an entity lying in a pile.
constexpr int32_t kPileState = 76;
constexpr int32_t kFirstRowLength = 5;

// How many items a table of the "table" value holds.
int32_t TableCapacity(const BlockType& type)
{
    const int32_t value = static_cast<int32_t>(type.properties.GetFloat(Prop_table, 0.0f, 3.0f));
    if (value == 1)
        return 5;
    return value == 3 ? 12 : 9;
}

// The height of the resource's picture fitted to the entity's larger side (when that side is
// smaller than the picture's larger side), rounded; 0 without a picture.
int32_t FittedHeight(const DynamicEntity& entity)
{
    const VoduvResource* resource = VoduvResource::Get(entity.GetResource());
    qoMPImage* image = resource ? resource->GetImage(0) : nullptr;
    if (!image || !image->Precache())
        return 0;
    const vec2i own = image->GetSize();
    const float larger = static_cast<float>(std::max(own.x, own.y));
    const float side = std::max(entity.GetSizeRect().GetWidth(), entity.GetSizeRect().GetHeight());
    const float height = static_cast<float>(own.y);
    if (larger <= 0.0f || side >= larger)
        return static_cast<int32_t>(std::lround(height));
    return static_cast<int32_t>(std::lround(height * side / larger));
}

// Lays the pile out from its last entity to its first: rows of 5, 4, 3 ... places, each row
// 5 units further right and an eighth of a cell higher than the one before.
void LayOutPile(const std::vector<DynamicEntity*>& pile, const CellPos& cell, int32_t size)
{
    int32_t row = 0;
    int32_t place = 0;
    int32_t rowLength = kFirstRowLength;
    for (auto it = pile.rbegin(); it != pile.rend(); ++it)
    {
        DynamicEntity* entity = *it;
        entity->SetStateValue(kPileState);
        // The picture's height lifts the item: fitted to the entity's larger side when that is
        // smaller than the picture's larger side; flat without a picture.
        const int32_t h = FittedHeight(*entity);
        const float x = static_cast<float>((size * place) / 5 + (row * 5 + 5) + size * cell.x);
        const float y = static_cast<float>((size * row) / -8) + static_cast<float>(size) * 0.5f -
                        static_cast<float>(h / 2) + static_cast<float>(size * cell.y);
        entity->GetTransform()->SetPosition(x, y);
        if (++place == rowLength)
        {
            place = 0;
            ++row;
            --rowLength;
        }
    }
}
} // namespace

std::vector<DynamicEntity*>& World::FindDroppedAt(const CellPos& cell, int32_t restState,
                                                  std::vector<DynamicEntity*>& out) const
{
    for (const Ref<DynamicEntity>& entity : m_entities->droppedEntities)
        if (entity->GetRestState() == restState && PointToCell(entity->GetTransform()->GetPosition()) == cell)
            out.push_back(entity.Get());
    return out;
}

bool World::PlaceOnTable(const CellPos& cell, int32_t resourceIndex)
{
    const VoduvResource* resource = GetResource(resourceIndex);
    if (!resource || resource->GetStockCount() <= 0)
        return false;
    const BlockType* table = GetFrontBlock(cell.x, cell.y);
    if (!table || !table->HasProperty(Prop_table))
        return false;
    std::vector<DynamicEntity*> pile;
    FindDroppedAt(cell, 1, pile);
    bool laid = false;
    if (static_cast<int32_t>(pile.size()) < TableCapacity(*table))
        if (DynamicEntity* entity = SpawnDroppedResource(resourceIndex, vec2f(0.0f, 0.0f), -1))
        {
            const float third = static_cast<float>(m_grid.cellSize / 3);
            entity->SetTableFlags(true);
            // It lies on the table from now on (the items' own physics would settle it there).
            entity->SetRestState(1);
            entity->SetStateValue(kPileState);
            entity->GetSizeRect().SetSize(third, third);
            ChangeResourceStock(resourceIndex, -1, true);
            pile.push_back(entity);
            WorldQuestEvents::Report(WorldQuestEvents::kFoodToTable, {});
            laid = true;
        }
    LayOutPile(pile, cell, m_grid.cellSize);
    return laid;
}

void World::ArrangePile(const CellPos& cell)
{
    std::vector<DynamicEntity*> pile;
    FindDroppedAt(cell, 1, pile);
    LayOutPile(pile, cell, m_grid.cellSize);
}

void World::UseCell(int32_t x, int32_t y)
{
    const CellPos cell{x, y};
    const bool mayAct = GameSession::CanActAtCellOf(GetCellPlayer(x, y)) ||
                        (NetworkHelper::IsHlkGameRunning() && NetworkHelper::IsRemoteClient());
    if (mayAct)
    {
        const BlockType* type = GetBlockAt(x, y);
        if (type && type->HasProperty(Prop_door))
        {
            const bool open = TestCellFlags(x, y, CellFlags::kAlternate);
            if (open)
            {
                ClearCellFlags(x, y, CellFlags::kAlternate);
                SetCellFlags(x, y, CellFlags::kPlayerOrientation);
            }
            else
            {
                SetCellFlags(x, y, CellFlags::kAlternate);
                ClearCellFlags(x, y, CellFlags::kPlayerOrientation);
            }
            Sound* sound = type->sounds[open ? BlockType::kSoundClose : BlockType::kSoundOpen].Get();
            if (sound)
                if (Sounds* sounds = Sounds::InstanceIfExists())
                {
                    const float size = static_cast<float>(m_grid.cellSize);
                    sounds->PlaySound(
                        sound,
                        vec2f(static_cast<float>(x) * size + size * 0.5f, static_cast<float>(y) * size + size * 0.5f),
                        vec2f(0.0f, 0.0f));
                }
            // Water flows through the changed door.
            for (int32_t j = y - 1; j <= y + 1; ++j)
                for (int32_t i = x - 1; i <= x + 1; ++i)
                    IWorldEnvironment::Get().ActivateCell(*this, CellPos{i, j});
            return;
        }
        if (IsInside(cell))
        {
            if (AnimalTrapEntity* trap = FindAnimalTrapAtCell(vec2i(cell.x, cell.y)))
                trap->Reopen();
            for (StaticPortalEntity* portal : StaticPortalEntity::GetAll())
                if (portal->IsCellInside(cell))
                {
                    portal->Toggle();
                    break;
                }
        }
    }
    if (!GameSession::IsCrasherMode())
        return;
    ClearCellFlags(x, y, CellFlags::kMarked);
    if (TestCellFlags(x, y, CellFlags::kJob))
    {
        ClearCellFlags(x, y, CellFlags::kJob | CellFlags::kOrdered);
        m_edits.crasherCells.push_back({x, y, 0});
    }
    CrashBlock(x, y, -1, 0, 0, false, true);
}
