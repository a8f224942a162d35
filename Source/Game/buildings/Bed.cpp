// The bed's skeleton, its sign and its drawing.
#include "Source/Game/buildings/Bed.h"

#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"

namespace
{
const HashString kSignSlot("sign");

Ref<BlockInstance> MakeBed(const CellPos& cell, int32_t blockType)
{
    return Ref<BlockInstance>(new Bed(cell, blockType));
}

// The blocks manager makes beds of this class from program start on.
const bool kBedMakerInstalled = (BlocksManager::SetBedMaker(&MakeBed), true);
} // namespace

Bed::Bed(const CellPos& cell, int32_t blockType) : BlockInstance(cell, blockType)
{
    (void)kBedMakerInstalled;
    m_kindByte = kKindByte;
}

void Bed::Update(float dt)
{
    const bool free = IHouseHost::BedFree(m_cell);
    // m_free changes only together with the sign. While there is no skeleton it stays as it is, so
    // an owner who came earlier still shows up as a change once the skeleton exists.
    if (free != m_free && m_skeleton)
    {
        m_free = free;
        m_skeleton->SetSlotVisible(kSignSlot, !free);
    }
    if (m_skeleton)
        m_skeleton->Update(dt, false);
}

void Bed::Draw(float x, float y, int32_t pass)
{
    World* world = CurrentWorld;
    if (pass != 0 || !world)
        return;
    const Frustum* frustum = Frustum::Instance();
    if (!frustum || !frustum->IsCellVisible(vec2i(m_cell.x, m_cell.y)))
        return;
    // Made here rather than in the constructor, so a bed that never comes into view costs no
    // skeleton. If the type, the animator or the resource is missing, m_skeleton stays null and a
    // later Draw tries again.
    if (!m_skeleton)
    {
        const BlockType* type = world->GetBlockType(m_blockType);
        SpineAnimator* animator = SpineAnimator::InstanceIfExists();
        if (!type || !animator)
            return;
        if (type->spineSkeleton)
            m_skeleton = animator->CreateEntityFromResource(type->spineSkeleton, 1);
        if (m_skeleton)
        {
            // A client of the second multiplayer layer shows the multiplayer skin, with the
            // colour of the player owning the cell on the "color_f" and "color_b" slots.
            const bool client = NetworkHelper::IsHlkGameRunning() && !NetworkHelper::HasAuthority();
            // The condition covers both tests: a client whose block type has no multiplayer skin
            // falls back to the ordinary one and still gets its slots coloured below.
            const String& skin = client && !type->spineSkinMp.empty() ? type->spineSkinMp : type->spineSkin;
            if (!skin.empty())
                m_skeleton->SetSkinByName(std::string_view(skin.c_str()));
            if (client)
            {
                const NetworkHelper::Colour colour = NetworkHelper::GetPlayerColorAt(m_cell.x, m_cell.y);
                for (const char* slot : {"color_f", "color_b"})
                    m_skeleton->SetSlotColor(HashString(slot), colour[0], colour[1], colour[2]);
            }
            m_skeleton->SetAnimationByName(type->spineAnimation, true);
            // Flag and sign start as free together; an owned bed gets its sign from the next
            // Update, which finds the two values different.
            m_free = true;
            m_skeleton->SetSlotVisible(kSignSlot, false);
        }
    }
    if (!m_skeleton)
    {
        m_drawn = false;
        return;
    }
    const Scale* scale = Scale::InstanceIfExists();
    // While details are hidden the skeleton is kept and only not queued, so it need not be made
    // again.
    if (!scale || !scale->IsDetailVisible())
    {
        m_drawn = false;
        return;
    }
    const Color3i light = world->GetLightAtCell(m_cell, world->GetCellFlagsAt(m_cell), m_blockType);
    const float size = static_cast<float>(world->GetCellSize());
    const float zoom = Scale::GetZoom();
    // The point is the middle of the cell's bottom edge, with the offset added before the zoom.
    // Cell (3, 5) with cell size 32, no offset and zoom 2 gives (3.5 * 32 * 2, 6 * 32 * 2) = (224,
    // 384).
    const vec2f position(((static_cast<float>(m_cell.x) + 0.5f) * size + x) * zoom,
                         ((static_cast<float>(m_cell.y) + 1.0f) * size + y) * zoom);
    const bool mirror = world->TestCellFlags(m_cell.x, m_cell.y, CellFlags::kMirrored);
    ::Render* render = ::Render::Instance();
    render->PushDrawer(kDrawLayer, render->NewDrawer<SpineSimplyDrawer>(m_skeleton.Get(), position, 1.0f, mirror, 0, 0),
                       Color4i(light.r, light.g, light.b, 255));
    m_drawn = true;
}
