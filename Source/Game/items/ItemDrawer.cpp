// Ghost previews of item templates, kept per cell between frames.
#include "Source/Game/items/ItemDrawer.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"

// Keeps ghost entities in one function-static vector, so a drawer can pick up the entity another
// one made at its cell. Draw looks up, makes, draws and then evicts, in that order, so a preview
// is drawn before the view test can drop it.
std::vector<Ref<ItemEntity>>& ItemDrawer::PreviewCache()
{
    static std::vector<Ref<ItemEntity>> s_cache;
    return s_cache;
}

void ItemDrawer::Draw()
{
    std::vector<Ref<ItemEntity>>& cache = PreviewCache();
    for (size_t i = 0; i < cache.size(); ++i)
    {
        if (cache[i]->GetCellPos() != m_cell)
            continue;
        if (cache[i]->GetItem() == m_item)
            m_preview = cache[i].Get();
        else
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    if (!m_preview && m_world && m_item)
    {
        Ref<ItemEntity> made = m_world->NewEntityForTemplate(m_item);
        if (made)
        {
            made->OnPlaced();
            made->SetSecondFlag(0);
            made->SetCellXY(m_cell.x, m_cell.y);
            cache.push_back(made);
            m_preview = made.Get();
        }
    }
    if (m_preview)
    {
        const vec2f& at = m_preview->GetTransform()->GetPosition();
        // DrawImage adds its offset to the entity's own position, so an entity at (90, 90) wanted
        // at (100, 80) gets (10, -10).
        m_preview->DrawImage(m_position.x - at.x, m_position.y - at.y, 0);
    }
    const Frustum* frustum = Frustum::InstanceIfExists();
    for (size_t i = 0; i < cache.size();)
    {
        if (!frustum || frustum->IsCellVisible(cache[i]->GetCellPos()))
        {
            // The index advances only past a kept entry, because an erase moves the next one into
            // this slot.
            ++i;
            continue;
        }
        if (cache[i].Get() == m_preview)
            m_preview = nullptr;
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
