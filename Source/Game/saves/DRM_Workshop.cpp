// The workshop downloads.
#include "Source/Game/saves/DRM_Workshop.h"

void DRM_Workshop::QuerySubscribedItems(std::function<void(const Items&)> callback)
{
    Store::QuerySubscribedItems(std::move(callback));
}

float DRM_Workshop::UpdateDownloads(const Items& items)
{
    if (items.empty())
        return 1.0f;
    size_t installed = 0;
    for (const Store::WorkshopItem& item : items)
        if (!item.folder.empty())
            ++installed;
    return static_cast<float>(installed) / static_cast<float>(items.size());
}
