// The workshop items that the loading sequence waits for: a counter and the item records.
#pragma once

#include "Tarnex/libs/store/StoreClient.h"

#include <cstdint>
#include <vector>

class WorkshopDownloads
{
public:
    // Destroys every record and empties the list.
    void Clear() { m_records.clear(); }
    std::vector<Store::WorkshopItem>& GetRecords() { return m_records; }
    const std::vector<Store::WorkshopItem>& GetRecords() const { return m_records; }
    int32_t counter = 0;

private:
    std::vector<Store::WorkshopItem> m_records;
};
