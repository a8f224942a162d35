// The crops.
#include "Source/Game/environment/Wheat.h"

#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engDraw.h"

#include <cmath>

namespace
{
// A stored byte below this holds no stage yet.
constexpr uint8_t kFirstStageByte = 32;
// A stored byte below this (stage 2 at most) still grows in the morning.
constexpr uint8_t kGrowingByte = 96;
// The day phase in which crops grow.
constexpr int32_t kCropDayPhase = 0;
// The layer pass that draws crops.
constexpr int32_t kCropPass = 1;
} // namespace

// A stage counts as stored once the byte reaches 32, that is, when one of bits 5 to 7 is set. A
// fresh crop stores stage 1 while m_stage is still 0, so a crop saved during its planting resumes
// at stage 1 and does not play the planting again. The world pointer is kept as a plain pointer,
// so the world must outlive the crop.
Wheat::Wheat(World* world, const CellPos& cell, int32_t blockIndex) : BlockInstance(cell, blockIndex), m_world(world)
{
    const IGameWorld* game = IGameWorld::Of(m_world);
    if (const BlockType* type = game ? game->GetBlockType(m_blockType) : nullptr)
        m_entity = SpineAnimator::Instance()->CreateEntity(HashString(type->properties.GetString(Prop_param1)), 0);
    const uint8_t stored = StoredByte();
    if (stored < kFirstStageByte)
    {
        const float cs = game ? static_cast<float>(game->GetCellSize()) : 0.0f;
        m_barHeight = 0.0f;
        m_drawX = static_cast<float>(m_cell.x) * cs;
        // The strip starts without height on the cell's lower edge; Tick moves its top up as the
        // crop grows.
        m_drawY = static_cast<float>(m_cell.y) * cs + std::floor(cs + 0.5f);
        Store(static_cast<uint8_t>((stored & ~kStageMask) | (1 << kStageShift)));
        SetStage(0);
    }
    else
        SetStage(stored >> kStageShift);
}

Wheat::~Wheat() = default;

// Without a game or a cell the result is 0, which reads as no stage stored.
uint8_t Wheat::StoredByte() const
{
    const IGameWorld* game = IGameWorld::Of(m_world);
    const WorldCell* cell = game ? game->GetCell(m_cell) : nullptr;
    return cell ? cell->extraFlags : 0;
}

void Wheat::Store(uint8_t value)
{
    if (IVegetationHost* host = IVegetationHost::Get(); host && m_world)
        host->SetCellExtraFlags(*m_world, m_cell, value);
}

void Wheat::SetStage(int32_t stage)
{
    // Set before the checks below, so that the stage is tracked for a crop without a skeleton too.
    m_stage = stage;
    if (!m_entity)
        return;
    const IGameWorld* game = IGameWorld::Of(m_world);
    const BlockType* type = game ? game->GetBlockType(m_blockType) : nullptr;
    if (!type)
        return;
    // The properties for stages 0 to 4 must follow one another in the enum: stage 2 gives
    // Prop_param2 + 2, which is param4. The three stored bits can hold up to 7, and a stage past 4
    // takes the animation of stage 1.
    const int32_t property = stage >= 0 && stage <= kFrozenStage ? Prop_param2 + stage : Prop_param3;
    m_entity->SetAnimationByName(type->properties.GetString(static_cast<PropertyEnum>(property)), stage != 0);
    // The random advance keeps neighbouring crops from moving in step. The planting is left out,
    // because it has to play from its beginning.
    if (stage != 0)
        m_entity->Update(3.0f * Random::Float(), true);
}

void Wheat::Update(float dt)
{
    if (!m_entity)
        return;
    if (Scale::Instance()->IsCloseZoom() && Frustum::Instance()->IsCellVisible(vec2i(m_cell.x, m_cell.y)))
        m_entity->Update(dt, true);
    // The planting advances only through the call above, so it waits while the cell is out of view
    // or the zoom is far. Morning growth in Tick can still replace it before it ends.
    if (m_stage == 0 && m_entity->IsAnimationFinished())
        SetStage(1);
}

bool Wheat::IsUnderColdShower() const
{
    const IGameWorld* game = IGameWorld::Of(m_world);
    const Weather* weather = Weather::InstanceIfExists();
    if (!game || !weather || !Weather::IsRaining() || !IWeatherHost::CurrentClimate().cold)
        return false;
    const vec2i bounds = weather->GetPrecipitationBounds();
    const float cs = static_cast<float>(game->GetCellSize());
    if (cs <= 0.0f)
        return false;
    // The bounds carry the left edge in x and the right edge in y, and both are rounded to the
    // nearest column. With cells of 60, edges at 100 and 400 give columns 2 and 7, both included.
    const float left = std::floor(static_cast<float>(bounds.x) / cs + 0.5f);
    const float right = std::floor(static_cast<float>(bounds.y) / cs + 0.5f);
    const float x = static_cast<float>(m_cell.x);
    if (x < left || x > right)
        return false;
    // Walks up from the crop's own cell: at row 3 it tests rows 3, 2 and 1. A crop in row 0 has
    // nothing to test and counts as open.
    for (int32_t row = m_cell.y; row >= 1; --row)
        if (game->IsCellBlocked(m_cell.x, row, false, false, CellPos{m_cell.x, row - 1}))
            return false;
    return true;
}

void Wheat::Tick(float elapsed)
{
    (void)elapsed;
    const IGameWorld* game = IGameWorld::Of(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host)
        return;
    // Death: no hold, or something foreign stands on the crop. A crop that needs a block over it
    // (a cave mushroom, built only under a ceiling) hangs from that block, as its build check
    // asks; every other crop stands on the ground below.
    const BlockType* type = game->GetBlockType(m_blockType);
    const bool held = type && type->topneed ? game->IsCellBlocked(m_cell.x, m_cell.y - 1, false, false, m_cell)
                                            : game->IsCellBlocked(m_cell.x, m_cell.y + 1, false, false, CellPos{0, 0});
    if (!held || host->HasForeignEntityAt(*m_world, m_cell))
    {
        host->SetFrontBlock(*m_world, m_cell, -1, false);
        // With the stage bits cleared the cell counts as fresh again, so the next crop here starts
        // with its planting instead of taking over this one's stage.
        Store(static_cast<uint8_t>(StoredByte() & ~kStageMask));
        SetDead();
        return;
    }
    if (m_stage == kFrozenStage)
        return;
    // One stage each morning after a night was seen.
    if (game->GetDayPhase() != kCropDayPhase)
        m_sawNight = 1;
    else if (m_sawNight)
    {
        // The flag lives only in this object and starts at 0, so a newly planted or loaded crop
        // must first see another day phase before it can grow.
        m_sawNight = 0;
        const uint8_t stored = StoredByte();
        const int32_t stage = stored >> kStageShift;
        // Growth goes by the stored byte, because m_stage may still be 0 for the planting. Stage 1
        // (32 to 63) and stage 2 (64 to 95) pass whatever the low five bits hold; stage 3 starts
        // at 96 and stays.
        if (stored < kGrowingByte)
        {
            const float cs = static_cast<float>(game->GetCellSize());
            // The height comes from the stage before this step, and the strip's bottom stays on
            // the cell's lower edge: with cells of 60, growing from 1 to 2 gives a height of 20
            // and an offset of 40.
            m_barHeight = static_cast<float>(stage) * cs / 3.0f;
            m_drawX = static_cast<float>(m_cell.x) * cs;
            m_drawY = static_cast<float>(m_cell.y) * cs + std::floor(cs - m_barHeight + 0.5f);
            Store(static_cast<uint8_t>((stored & ~kStageMask) | ((stage + 1) << kStageShift)));
            SetStage(stage + 1);
        }
    }
    // Tested after growth, so a crop can grow and freeze in the same tick. The byte is read again
    // below because growth may just have changed it; stage 4 is stored as 128, past the growing
    // limit.
    if (IsUnderColdShower())
    {
        SetStage(kFrozenStage);
        Store(static_cast<uint8_t>((StoredByte() & ~kStageMask) | (kFrozenStage << kStageShift)));
    }
}

void Wheat::Draw(float x, float y, int32_t pass)
{
    if (pass != kCropPass || !Frustum::Instance()->IsCellVisible(vec2i(m_cell.x, m_cell.y)))
        return;
    const IGameWorld* game = IGameWorld::Of(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host)
        return;
    const float cs = static_cast<float>(game->GetCellSize());
    if (m_entity && Scale::Instance()->IsCloseZoom())
    {
        const Color3i light = host->GetLightAtCell(*m_world, m_cell, m_blockType);
        engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
        const float zoom = Scale::GetZoom();
        m_entity->SetScale(zoom);
        // The skeleton is placed at the middle of the cell's lower edge, and the offset is added
        // before zooming: column 4 with cells of 60, an offset of -100 and a zoom of 2 gives (270
        // - 100) * 2 = 340.
        m_entity->Draw(vec2f(((static_cast<float>(m_cell.x) + 0.5f) * cs + x) * zoom,
                             ((static_cast<float>(m_cell.y) + 1.0f) * cs + y) * zoom));
    }
    if (game->GetBlockType(m_blockType))
    {
        const Color3i light = host->GetLightAtCell(*m_world, m_cell, m_blockType);
        engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
        host->DrawCellPicture(*m_world, m_cell, m_blockType, m_drawX + x, m_drawY + y, cs, m_barHeight);
    }
}
