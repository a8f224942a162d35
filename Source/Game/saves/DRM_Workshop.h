// The workshop's subscribed content items and their downloads.
// Stand-in over the offline store client: the query answers with no items at the next callback
// pump, and with nothing to download the progress is complete; downloading and installing items
// come with the workshop.
#pragma once

#include "Tarnex/libs/store/StoreClient.h"
#include "core/Singleton.h"

#include <functional>
#include <vector>

class DRM_Workshop : public IInstance<DRM_Workshop>
{
public:
    using Items = std::vector<Store::WorkshopItem>;

    // Asks the store for the user's subscribed items; the callback gets the list once.
    static void QuerySubscribedItems(std::function<void(const Items&)> callback);
    // Advances the downloads of the items; the progress from 0 to 1 (1 when there is nothing to
    // download).
    static float UpdateDownloads(const Items& items);
};
