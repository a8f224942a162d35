// The farm block: the runs follow it, and the run's spawn column shows an animation.
#include "Source/Game/items/Farm.h"

#include "Source/Game/items/FarmManager.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/Color4i.h"

namespace
{
const String kMain("main");
const String kArrive("arrive");
const String kDestroy("destroy");

Ref<BlockInstance> MakeFarm(const CellPos& cell, int32_t blockType)
{
    return Ref<BlockInstance>(new Farm(cell, blockType));
}

// The blocks manager makes farms of this class from program start on.
const bool kFarmMakerInstalled = (BlocksManager::SetFarmMaker(&MakeFarm), true);

vec2i At(const CellPos& cell) { return vec2i(cell.x, cell.y); }

// The type whose pictures the farm shows: the base type when the block type imports one.
const BlockType* PictureType(const World& world, int32_t blockType)
{
    const BlockType* type = world.GetBlockType(blockType);
    if (type && type->GetBase())
        return type->GetBase();
    return type;
}
} // namespace

Farm::Farm(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType)
{
    (void)kFarmMakerInstalled;
    m_owner = BlocksManager::InstanceIfExists();
    FarmManager::Instance()->AddFarm(At(m_cell), m_blockType);
}

Farm::~Farm()
{
    // The manager that holds the farm outlives it: it releases its instances in its destructor,
    // after marking itself as being torn down (which a replacement by the next world's manager
    // does too).
    FarmManager* farms = FarmManager::InstanceIfExists();
    if (farms && m_owner)
    {
        if (!m_owner->IsDestroying())
            farms->RemoveFarm(At(m_cell), m_blockType);
        else
            farms->ForgetRuns();
    }
    m_animation.Release();
}

void Farm::Update(float dt)
{
    if (!m_active || !m_animation)
        return;
    m_animation->Update(dt, true);
    if (m_leaving && m_animation->IsAnimationFinished())
    {
        m_animation.Release();
        m_active = 0;
        m_leaving = 0;
    }
}

void Farm::Tick(float elapsed)
{
    (void)elapsed;
    Refresh();
}

void Farm::SetCell(const CellPos& oldCell, const CellPos& newCell)
{
    FarmManager* farms = FarmManager::Instance();
    farms->RemoveFarm(At(oldCell), m_blockType);
    m_cell = newCell;
    farms->AddFarm(At(m_cell), m_blockType);
}

void Farm::Refresh()
{
    const FarmManager* farms = FarmManager::InstanceIfExists();
    const Farms* run = farms ? farms->FindRun(At(m_cell)) : nullptr;
    if (run && run->spawnColumn == m_cell.x)
    {
        if (!m_animation)
        {
            const World* world = CurrentWorld;
            const BlockType* type = world ? PictureType(*world, m_blockType) : nullptr;
            SpineAnimator* animator = SpineAnimator::InstanceIfExists();
            if (type && animator && type->GetLayers().size() >= 2 && !type->GetLayers()[1].file.empty())
                m_animation = animator->CreateEntity(HashString(type->GetLayers()[1].file), 1);
        }
        // An animation that already shows the column (not leaving) goes on as it is: the
        // once-a-second refresh does not make it arrive again.
        const bool showing = m_active && !m_leaving;
        if (m_animation && !showing)
        {
            if (m_firstRefresh)
                m_animation->SetAnimationByName(kMain, true);
            else
            {
                m_animation->SetAnimationByName(kArrive, false);
                m_animation->AddAnimationByName(kMain, true);
            }
        }
        m_leaving = 0;
        m_active = 1;
        return;
    }
    if (!m_active || m_leaving)
        return;
    if (m_animation)
    {
        m_leaving = 1;
        m_animation->SetAnimationByName(kDestroy, false);
    }
    else
        m_active = 0;
}

void Farm::Draw(float x, float y, int32_t pass)
{
    World* world = CurrentWorld;
    if (pass != 0 || !world)
        return;
    if (m_firstRefresh)
    {
        Refresh();
        m_firstRefresh = 0;
    }
    if (!m_active)
        return;
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (!frustum || !frustum->IsCellVisible(At(m_cell)))
        return;
    const BlockType* type = PictureType(*world, m_blockType);
    if (!type || type->GetLayers().size() < 3)
        return;
    const Color3i light = world->GetLightAtCell(m_cell, world->GetCellFlagsAt(m_cell), m_blockType);
    const Color4i tint(light.r, light.g, light.b, 255);
    const float size = static_cast<float>(world->GetCellSize());
    Render* render = Render::Instance();
    if (engImage* picture = type->GetLayers()[2].firstImage)
        render->PushImage(kPictureLayer,
                          vec2f(static_cast<float>(m_cell.x) * size + x, static_cast<float>(m_cell.y) * size + y),
                          vec2f(size, size), false, picture, true, 0.0f, tint);
    if (!m_animation)
        return;
    const float zoom = Scale::GetZoom();
    const vec2f position(((static_cast<float>(m_cell.x) + 0.5f) * size + x) * zoom,
                         ((static_cast<float>(m_cell.y) + 1.0f) * size + y) * zoom);
    // The drawer keeps the skeleton alive until the layer is drawn.
    PushFnDrawer(
        kSkeletonLayer,
        [skeleton = m_animation, position, zoom] {
            skeleton->SetScale(zoom);
            skeleton->Draw(position);
        },
        tint);
}
