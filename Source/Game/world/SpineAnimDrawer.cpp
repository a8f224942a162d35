// The block drawer of skeletal blocks and the per-type cache of their cells' skeletons.
#include "Source/Game/world/SpineAnimDrawer.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <string_view>
#include <vector>

SpineAnimDrawer::SpineAnimDrawer(World& world, const BlockType& type, const vec2i& cell, const vec2f& origin,
                                 bool animate)
    : m_origin(origin), m_type(&type), m_cell(cell), m_world(&world)
{
    Prepare(animate);
}

// Finds the cell's skeleton in the list kept on the block type, which drawers of that type share,
// or builds one and adds it. Skin and starting time are set only when building; a cached skeleton
// is merely started or stopped.
void SpineAnimDrawer::Prepare(bool animate)
{
    const BlockType& type = *m_type;
    for (const BlockType::SpineCell& cached : type.spineCells)
    {
        if (cached.x != m_cell.x || cached.y != m_cell.y)
            continue;
        m_adapter = cached.adapter;
        if (!m_adapter)
            return;
        if (animate)
        {
            // A running animation is left alone, so preparing the cell again does not throw it
            // back to its beginning.
            if (m_adapter->IsPlaying() && !m_adapter->IsFinished())
                return;
            m_adapter->Play(false);
            // A step of zero seconds updates the restarted skeleton without moving its time on.
            if (SpineAnimationEntity* instance = m_adapter->GetInstance())
                instance->Update(0.0f, true);
        }
        else if (m_adapter->IsPlaying())
        {
            m_adapter->Stop();
        }
        return;
    }

    const Item* item = type.item.Get();
    SpineAnimation* resource = type.spineSkeleton;
    String animation = type.spineAnimation;
    // The item's skeleton is used only when the type has none, and its animation name then
    // replaces the type's as well.
    if (!resource && item && !item->spine.empty())
    {
        resource = SpineAnimator::Instance()->FindResource(HashString(item->spine));
        animation = item->spineAni;
    }
    Ref<SpineAnimationEntity> instance = SpineAnimator::Instance()->CreateEntityFromResource(resource, 0);
    m_adapter = SpineAniWrapperMulti::Create(instance.Get(), animation, true);
    // Nothing is cached on failure, so the next drawer for this cell tries again.
    if (!m_adapter)
        return;

    if (type.HasProperty(Prop_spine_skin_by_idx))
    {
        // The cell's variant picks from the list by remainder: variant 4 of "a|b|c" gives "b". An
        // empty list sets no skin, and the other skin sources are not consulted.
        const String list = type.properties.GetString(Prop_spine_skin_by_idx);
        std::vector<String> skins;
        list.Split('|', skins);
        if (!skins.empty())
        {
            const size_t variant = static_cast<size_t>(m_world->GetCellVariant(m_cell.x, m_cell.y));
            instance->SetSkinByName(std::string_view(skins[variant % skins.size()]));
        }
    }
    else
    {
        String skin;
        // The first skin name that is not empty wins; the multiplayer one counts only while a
        // client exists that is not yet set up.
        if (NetworkHelper::HlkClientExists() && !NetworkHelper::IsHlkClientSetUp() && !type.spineSkinMp.empty())
            skin = type.spineSkinMp;
        else if (!type.spineSkin.empty())
            skin = type.spineSkin;
        else if (item && !item->spineSkin.empty())
            skin = item->spineSkin;
        else if (type.HasProperty(Prop_skin))
            skin = type.properties.GetString(Prop_skin);
        if (!skin.empty())
            instance->SetSkinByName(std::string_view(skin));
    }

    type.spineCells.push_back({m_cell.x, m_cell.y, m_adapter});
    if (animate && !m_adapter->IsPlaying())
        m_adapter->Play(false);
    if ((item && item->properties.HasFlag(Prop_random_time)) || type.HasProperty(Prop_random_time))
        instance->AdvanceByFraction(Random::Float());
    if (type.HasProperty(Prop_ani_time_offset))
    {
        // Neighbouring columns start at staggered points: with an offset of 0.25, column 3 starts
        // at 0.75, while column 5 would reach 1.25 and is held at 1.
        float f = static_cast<float>(m_cell.x) * type.properties.GetFloat(Prop_ani_time_offset, 1.0f, 0.0f);
        // Written as a negated comparison so that a NaN also becomes 0.
        if (!(f > 0.0f))
            f = 0.0f;
        if (!(f < 1.0f))
            f = 1.0f;
        instance->AdvanceByFraction(f);
    }
}

void SpineAnimDrawer::Draw()
{
    if (!m_adapter)
        return;
    const float s = static_cast<float>(m_world->GetCellSize());
    // The drawing point is the middle of the cell's bottom edge: cell (2, 3) of size 60 gives
    // (150, 240) plus the origin.
    m_adapter->Draw(vec2f(m_origin.x + s * (static_cast<float>(m_cell.x) + 0.5f),
                          m_origin.y + s * (static_cast<float>(m_cell.y) + 1.0f)),
                    1.0f, false, 0);
    // Each draw also sweeps the type's whole list and drops cells out of view. Such a cell gets a
    // newly built skeleton when it is next prepared.
    std::vector<BlockType::SpineCell>& cells = m_type->spineCells;
    const Frustum* frustum = Frustum::Instance();
    size_t i = 0;
    while (i < cells.size())
    {
        if (frustum->IsCellVisible(vec2i(cells[i].x, cells[i].y)))
        {
            ++i;
            continue;
        }
        // The last record takes the place of the one that leaves, and is looked at next.
        Ref<SpineAniWrapperMulti> leaving = std::move(cells[i].adapter);
        // Skipped for the last record, which would be moved onto itself. The order of the list
        // changes, which is harmless because Prepare searches by coordinates.
        if (i + 1 < cells.size())
            cells[i] = std::move(cells.back());
        cells.pop_back();
    }
}
